// English texts of the user profiles application: the fixed name of the
// first profile, its activation and timed-profile notes and the time
// entry's title (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_upf_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2266, "General");
    put_if_untold(texts, 896, "Saved for %U");
    put_if_untold(texts, 897, "Timed profile ended");
    put_if_untold(texts, 898, "%U set until the chosen time");
    put_if_untold(texts, 901, "Profile ends at");
    put_if_untold(texts, 2261, "%U activated");
}

}  // namespace ppmgen
