// English texts of the phonebook's speed dials: the list's lines, the
// number entry and view, the options, the questions and the notes (the
// soft keys and the phonebook notes shared with other applications are
// theirs).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_spdmem_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2809, "Key %N%S");
    put_if_untold(texts, 2804, "(empty)");
    put_if_untold(texts, 2126, "Speed dials");
    put_if_untold(texts, 2125, "Speed dial %N");
    put_if_untold(texts, 2124, "Key %N");
    put_if_untold(texts, 2802, "Number assigned to key %N");
    put_if_untold(texts, 2803, "Speed dial %N deleted");
    put_if_untold(texts, 2801, "Delete speed dial %N?");
    put_if_untold(texts, 2808, "Replace speed dial?");
    put_if_untold(texts, 2800, "Number already on key %N");
    put_if_untold(texts, 2807, "View number");
    put_if_untold(texts, 2805, "Change");
    put_if_untold(texts, 2806, "Delete");
    put_if_untold(texts, 1150, "Activate speed dialling?");
    put_if_untold(texts, 2337, "Speed dialling on");
    put_if_untold(texts, 541, "No number");
    put_if_untold(texts, 2123, "Find number");
    put_if_untold(texts, 2730, "Assign");
    put_if_untold(texts, 2767, "Options");
}

}  // namespace ppmgen
