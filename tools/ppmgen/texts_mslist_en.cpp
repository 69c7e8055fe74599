// English texts of the multiple-selection list: the confirmation of a
// changed selection, the soft keys and the options list's entries (the
// accepting key's label once the selection has changed, 2740, is the
// pack's already).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mslist_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1790, "Save changes?");
    put_if_untold(texts, 2745, "Mark all");
    put_if_untold(texts, 2751, "Unmark all");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2757, "Mark");
    put_if_untold(texts, 2792, "Unmark");
    put_if_untold(texts, 2795, "Yes");
    put_if_untold(texts, 2763, "No");
}

}  // namespace ppmgen
