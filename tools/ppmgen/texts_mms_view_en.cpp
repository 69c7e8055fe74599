// English texts of the MMS viewer: its options (send again, send, delete,
// send to a number or an e-mail address, reply, forward, edit, retrieve,
// drop the notification, details, save the sound or the image), the
// options list's soft key and the notes of a message that could not be
// loaded. Ids that have a text elsewhere keep it.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mms_view_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2648, "Send again");
    put_if_untold(texts, 2650, "Send");
    put_if_untold(texts, 860, "Delete");
    put_if_untold(texts, 870, "Send to number");
    put_if_untold(texts, 869, "Send to e-mail");
    put_if_untold(texts, 2647, "Reply");
    put_if_untold(texts, 862, "Forward to number");
    put_if_untold(texts, 861, "Forward to e-mail");
    put_if_untold(texts, 2640, "Edit");
    put_if_untold(texts, 2649, "Save");
    put_if_untold(texts, 857, "Reject");
    put_if_untold(texts, 2639, "Details");
    put_if_untold(texts, 868, "Save sound");
    put_if_untold(texts, 867, "Save picture");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 458, "Message not available");
    put_if_untold(texts, 2317, "Not done");
}

}  // namespace ppmgen
