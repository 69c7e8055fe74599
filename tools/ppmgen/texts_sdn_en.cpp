// English texts of the service numbers: the browser's title and soft keys,
// the entry view's key, the options and the notes.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_sdn_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2114, "Service numbers");
    put_if_untold(texts, 2738, "Options");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2767, "Options");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 929, "No name");
    put_if_untold(texts, 2384, "View number");
    put_if_untold(texts, 930, "View name");
    put_if_untold(texts, 933, "Copy to contacts");
    put_if_untold(texts, 2203, "Assign speed dial");
    put_if_untold(texts, 2229, "Send message");
    put_if_untold(texts, 1515, "Send business card");
    put_if_untold(texts, 1151, "Service numbers not available");
    put_if_untold(texts, 2339, "Copied");
    put_if_untold(texts, 2341, "Not copied");
    put_if_untold(texts, 2673, "Messages busy");
    put_if_untold(texts, 1518, "Sending failed");
    put_if_untold(texts, 2231, "Busy");
    put_if_untold(texts, 928, "Failed");
}

}  // namespace ppmgen
