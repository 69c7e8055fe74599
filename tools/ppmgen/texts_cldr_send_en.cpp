// English texts of the note sending: its options list, the recipient
// query, the wait panel and its notes, the plain text's words and the
// second names of the calendar's note types (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_send_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1576, "Via infrared");
    put_if_untold(texts, 2508, "Via text message");
    put_if_untold(texts, 1630, "As text");
    put_if_untold(texts, 2016, "Send");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2629, "Phone number:");
    put_if_untold(texts, 2748, "Edit");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 538, "Sending failed");
    put_if_untold(texts, 2733, "Cancel");
    put_if_untold(texts, 2353, "Sending note");
    put_if_untold(texts, 2354, "Note sent");
    put_if_untold(texts, 2903, "Sending to-do");
    put_if_untold(texts, 1172, "To-do sent");
    put_if_untold(texts, 1187, "To-do");
    put_if_untold(texts, 246, "-");
    put_if_untold(texts, 1611, "Meeting");
    put_if_untold(texts, 1580, "Call");
    put_if_untold(texts, 1578, "Birthday");
    put_if_untold(texts, 1583, "Reminder");
    put_if_untold(texts, 242, "Reminder note");
}

}  // namespace ppmgen
