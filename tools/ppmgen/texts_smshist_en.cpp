// English texts of the chat history view.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_smshist_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

}  // namespace ppmgen
