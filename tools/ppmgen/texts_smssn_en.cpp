// English texts of the new-message notification: its soft notifications
// (one new message, a number of them, the message memory full as the
// memory server says it and as the incoming messages find it).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_smssn_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1046, "Message memory full");
    put_if_untold(texts, 2248, "Memory full. Delete messages");
    put_if_untold(texts, 2620, "%N new messages");
    put_if_untold(texts, 2625, "New message");
}

}  // namespace ppmgen
