// English texts of copying phonebook entries between the phone memory and
// the SIM: the keep-or-move list and the copy's notes.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mcopy_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2217, "Keep original");
    put_if_untold(texts, 2216, "Move original");
    put_if_untold(texts, 929, "(no name)");
    put_if_untold(texts, 2486, "Number too long, max. %N digits");
    put_if_untold(texts, 1841, "Memory full");
    put_if_untold(texts, 2379, "Security code needed");
    put_if_untold(texts, 801, "Copy");
    put_if_untold(texts, 931, "Phone to SIM");
    put_if_untold(texts, 932, "SIM to phone");
}

}  // namespace ppmgen
