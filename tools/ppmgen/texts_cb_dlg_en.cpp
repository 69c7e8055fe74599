// English texts of the cell broadcast routing dialog.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cb_dlg_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

}  // namespace ppmgen
