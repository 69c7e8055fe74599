// English texts of the phonebook's erase menu: the memory list's items and
// title.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_merase_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1879, "Phone memory");
    put_if_untold(texts, 1874, "SIM card");
    put_if_untold(texts, 2066, "Erase from");
    put_if_untold(texts, 1490, "Are you sure?");
    put_if_untold(texts, 1746, "Erasing...");
    put_if_untold(texts, 2377, "Phonebook empty");
    put_if_untold(texts, 2745, "Select");
    put_if_untold(texts, 2731, "Back");
}

}  // namespace ppmgen
