// English texts of the own numbers: the browser's title and soft keys, the
// notes and the number view's placeholder name.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_ownnum_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2093, "Own numbers");
    put_if_untold(texts, 1146, "Back");
    put_if_untold(texts, 2731, "View");
    put_if_untold(texts, 2491, "No numbers");
    put_if_untold(texts, 2471, "Phonebook busy");
    put_if_untold(texts, 2372, "Not available");
    put_if_untold(texts, 2310, "No number");
    put_if_untold(texts, 929, "No name");
}

}  // namespace ppmgen
