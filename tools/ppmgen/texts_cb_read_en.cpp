// English texts of the cell broadcast reading and topic index.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cb_read_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

}  // namespace ppmgen
