// English texts of the SMS reader.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_smsread_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

}  // namespace ppmgen
