// English texts of the new-message notification.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_smssn_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

}  // namespace ppmgen
