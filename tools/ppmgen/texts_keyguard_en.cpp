// English texts of the keyguard: its settings item and value texts, the
// delay editor's texts and the delay notes (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_keyguard_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2171, "Automatic keyguard");
    put_if_untold(texts, 2172, "Off");
    put_if_untold(texts, 2173, "On");
    put_if_untold(texts, 2176, "Automatic keyguard on");
    put_if_untold(texts, 791, "Automatic keyguard off");
    put_if_untold(texts, 792, "Delay (mm:ss)");
    put_if_untold(texts, 793, "Maximum delay 60:00");
    put_if_untold(texts, 794, "Minimum delay 00:10");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2731, "Back");
}

}  // namespace ppmgen
