// English texts of the SMS folder and message list.
#include <string>

#include "texts_en.h"

namespace ppmgen {

// Gives the message list its texts wherever the shared table has none yet for the id.
void add_sms_fcd_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1959, "(Empty)");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2630, "Please wait...");
    // The own numbers word 2491 as "No numbers"; the adder that runs first decides.
    put_if_untold(texts, 2491, "Messages could not be read");
    put_if_untold(texts, 2671, "Delivery report");
    put_if_untold(texts, 2717, "Message");
    put_if_untold(texts, 692, "Picture message");
    put_if_untold(texts, 1121, "Unknown sender");
    put_if_untold(texts, 1119, "E-mail");
}

}  // namespace ppmgen
