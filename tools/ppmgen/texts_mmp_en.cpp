// English texts of the media player: the mute notes (a text already given
// stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mmp_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 945, "Sound muted");
    put_if_untold(texts, 946, "Sound on");
}

}  // namespace ppmgen
