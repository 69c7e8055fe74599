// English texts of the phonebook's find: the search panel's prompt and its
// hint, the note of an empty location; a text already given stays.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mfind_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 799, "Find");
    put_if_untold(texts, 2478, "Name:");
    put_if_untold(texts, 2471, "No number");
    put_if_untold(texts, 2310, "No number");
    put_if_untold(texts, 2086, "Find");
}

}  // namespace ppmgen
