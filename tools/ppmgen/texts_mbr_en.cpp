// English texts of the phonebook browser: the heading, the headings of the
// short lists, the empty-memory note, the list's texts for no hits and an
// empty list, and the substitute for a missing number.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mbr_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2086, "Find");
    put_if_untold(texts, 2043, "Dialled numbers");
    put_if_untold(texts, 2078, "Missed calls");
    put_if_untold(texts, 1996, "Received calls");
    put_if_untold(texts, 2491, "No names in phonebook");
    put_if_untold(texts, 934, "No matches");
    put_if_untold(texts, 2726, "(empty)");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2823, "No number");
}

}  // namespace ppmgen
