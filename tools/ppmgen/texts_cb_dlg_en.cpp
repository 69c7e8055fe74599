// English texts of the cell broadcast routing dialog.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cb_dlg_texts(std::vector<std::u16string>& texts) {
    // A routing the SMS server refused.
    put_if_untold(texts, 2317, "Not done");
}

}  // namespace ppmgen
