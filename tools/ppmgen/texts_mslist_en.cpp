// English texts of the multiple-selection list.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mslist_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

}  // namespace ppmgen
