// English texts of the SMS folder and message list.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_sms_fcd_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

}  // namespace ppmgen
