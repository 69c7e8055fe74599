// English texts of the phonebook's memory settings: the memory in use (its
// three values, the notes after a change, the warning before the SIM card
// is left, the failure note) and the list view (its three values and the
// note after a choice); a text already given stays.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mselect_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1452, "SIM card");
    put_if_untold(texts, 1501, "Phone");
    put_if_untold(texts, 938, "Phone and SIM");
    put_if_untold(texts, 2531, "SIM card in use");
    put_if_untold(texts, 2380, "Phone memory in use");
    put_if_untold(texts, 937, "Phone and SIM in use");
    put_if_untold(texts, 2379, "Security code needed");
    put_if_untold(texts, 928, "Not changed");
    put_if_untold(texts, 2233, "Names list");
    put_if_untold(texts, 2234, "Name and number");
    put_if_untold(texts, 2235, "Large font");
    put_if_untold(texts, 2236, "View changed");
}

}  // namespace ppmgen
