// English texts of the cell broadcast application.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cb_app_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

}  // namespace ppmgen
