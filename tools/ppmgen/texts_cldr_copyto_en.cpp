// English texts of the copy to calendar.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_copyto_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

}  // namespace ppmgen
