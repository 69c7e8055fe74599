// English texts of the MMS application: its soft notifications and notes,
// its questions about a pending notification and the note after a
// retrieval. Ids that have a text elsewhere keep it (the wait panel's
// 1141, the memory question's 613 and 593, the saved note's 1100, the
// query's keys).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mms_app_texts(std::vector<std::u16string>& texts) {
    // The soft notifications and notes.
    put_if_untold(texts, 872, "New multimedia message");
    put_if_untold(texts, 874, "%N new multimedia messages");
    put_if_untold(texts, 873, "Multimedia message waiting");
    put_if_untold(texts, 455, "Sending failed");
    put_if_untold(texts, 459, "Multimedia message sent");
    put_if_untold(texts, 844, "Multimedia messages not available");
    put_if_untold(texts, 834, "Notification deleted");
    // The questions: the viewer's drop, retrieving after the viewer, the
    // notification's right soft key, a menu item while a notification
    // waits.
    put_if_untold(texts, 876, "Delete the notification?");
    put_if_untold(texts, 880, "Delete the notification without retrieving?");
    put_if_untold(texts, 877, "Keep the notification?");
    put_if_untold(texts, 878, "A multimedia message is waiting");
    put_if_untold(texts, 613, "Memory full: %U more needed");
    put_if_untold(texts, 593, "%U kB");
    // After a retrieval; the wait panel.
    put_if_untold(texts, 1100, "Saved in %U");
    put_if_untold(texts, 850, "Inbox");
    put_if_untold(texts, 1141, "Saving...");
    // The questions' keys.
    put_if_untold(texts, 2763, "No");
    put_if_untold(texts, 2795, "Yes");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2733, "Cancel");
}

}  // namespace ppmgen
