// English texts of the information numbers: the note of a card without
// entries, the premium-service format and the list's soft keys.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_infonum_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 722, "No information numbers");
    put_if_untold(texts, 2153, "%U $");
    put_if_untold(texts, 2732, "Call");
    put_if_untold(texts, 2776, "Select");
}

}  // namespace ppmgen
