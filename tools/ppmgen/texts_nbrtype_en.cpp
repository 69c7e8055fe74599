// English texts of the number type dialog: the type lists' items and
// soft keys, its titles, the question for SIM entries and its notes.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_nbrtype_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2329, "General");
    put_if_untold(texts, 2327, "Mobile");
    put_if_untold(texts, 2326, "Home");
    put_if_untold(texts, 2328, "Work");
    put_if_untold(texts, 2325, "Fax");
    put_if_untold(texts, 2878, "E-mail");
    put_if_untold(texts, 909, "Note");
    put_if_untold(texts, 2880, "Address");
    put_if_untold(texts, 2879, "Web address");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 929, "Number type");
    put_if_untold(texts, 2743, "Edit name");
    put_if_untold(texts, 2728, "Add");
    put_if_untold(texts, 904, "Move the entry to the phone memory?");
    put_if_untold(texts, 2763, "No");
    put_if_untold(texts, 2795, "Yes");
    put_if_untold(texts, 2324, "No entry chosen");
}

}  // namespace ppmgen
