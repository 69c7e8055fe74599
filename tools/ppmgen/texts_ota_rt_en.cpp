// English texts of the received ringing tones: the announcement, the
// options list, the preview and save titles, the discard query and the
// notes.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_ota_rt_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 633, "Not allowed during a call");
    put_if_untold(texts, 924, "Ringing tone");
    put_if_untold(texts, 925, "Ringing tone");
    put_if_untold(texts, 947, "Cannot play tone");
    put_if_untold(texts, 2357, "Tone not saved");
    put_if_untold(texts, 2358, "Discard");
    put_if_untold(texts, 2359, "Discard tone?");
    put_if_untold(texts, 2360, "Tone discarded");
    put_if_untold(texts, 2361, "Ringing tone");
    put_if_untold(texts, 2364, "Play");
    put_if_untold(texts, 2365, "Ringing tone");
    put_if_untold(texts, 2367, "Save");
    put_if_untold(texts, 2369, "Ringing tone received");
}

}  // namespace ppmgen
