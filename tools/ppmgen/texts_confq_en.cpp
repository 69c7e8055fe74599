// English texts of the confirmation query: its default prompt and the
// default labels of its soft keys (the labels are shared with other
// dialogs; a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_confq_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1490, "Are you sure?");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2795, "Yes");
    put_if_untold(texts, 2763, "No");
}

}  // namespace ppmgen
