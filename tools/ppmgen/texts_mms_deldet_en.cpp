// English texts of the MMS delete and details dialogs: the folder list and
// its questions, the wait panel and notes of a deletion, and the header
// lines of a message's details. Ids that have a text elsewhere keep it.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mms_deldet_texts(std::vector<std::u16string>& texts) {
    // Deleting.
    put_if_untold(texts, 1120, "Inbox");
    put_if_untold(texts, 460, "Outbox");
    put_if_untold(texts, 1122, "Sent");
    put_if_untold(texts, 461, "Drafts");
    put_if_untold(texts, 1065, "Delete messages");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2763, "No");
    put_if_untold(texts, 2795, "Yes");
    put_if_untold(texts, 2579, "Delete message?");
    put_if_untold(texts, 398, "Delete all messages in %U?");
    put_if_untold(texts, 1133, "Keep unread messages?");
    put_if_untold(texts, 879, "Keep unsent messages?");
    put_if_untold(texts, 2603, "Deleting message");
    put_if_untold(texts, 1068, "Deleting messages");
    put_if_untold(texts, 2602, "Message deleted");
    put_if_untold(texts, 2624, "Messages deleted");
    put_if_untold(texts, 2317, "Not done");
    // Details.
    put_if_untold(texts, 911, "None");
    put_if_untold(texts, 2182, "hh:mm");
    put_if_untold(texts, 2419, "am");
    put_if_untold(texts, 2424, "pm");
    put_if_untold(texts, 2590, "Report time:\n%U");
    put_if_untold(texts, 1135, "Saved:\n%U");
    put_if_untold(texts, 2716, "Time:\n%U");
    put_if_untold(texts, 2678, "From:\n%U");
    put_if_untold(texts, 890, "To:\n%U");
    put_if_untold(texts, 889, "Class:\n%U");
    put_if_untold(texts, 892, "Subject:\n%U");
    put_if_untold(texts, 891, "Size:\n%N kB");
    put_if_untold(texts, 1108, "MMS");
    put_if_untold(texts, 863, "No subject");
    put_if_untold(texts, 860, "Delete");
    put_if_untold(texts, 2768, "Options");
}

}  // namespace ppmgen
