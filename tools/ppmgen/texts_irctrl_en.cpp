// English texts of the IrDA control application: its notes (a text already
// given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_irctrl_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2160, "Infrared could not be started");
    put_if_untold(texts, 2161, "Infrared is blocked by a cable");
    put_if_untold(texts, 2162, "Infrared on");
    put_if_untold(texts, 2163, "Infrared is busy");
}

}  // namespace ppmgen
