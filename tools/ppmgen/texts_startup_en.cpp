// English texts of the start-up presentation: the soft key of its picture
// and text panels (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_startup_texts(std::vector<std::u16string>& texts) { put_if_untold(texts, 2765, "OK"); }

}  // namespace ppmgen
