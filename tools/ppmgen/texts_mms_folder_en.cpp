// English texts of the MMS folder dialog: the folders' titles and their
// names in the folder choice, the empty folder's item, the row of a
// message without subject and address, the wait texts, and the soft keys.
// Ids that have a text elsewhere keep it.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mms_folder_texts(std::vector<std::u16string>& texts) {
    // Titles of the four folders.
    put_if_untold(texts, 850, "Inbox");
    put_if_untold(texts, 456, "Outbox");
    put_if_untold(texts, 457, "Sent items");
    put_if_untold(texts, 399, "Drafts");
    // The folder choice.
    put_if_untold(texts, 1086, "Select folder");
    put_if_untold(texts, 2610, "Inbox");
    put_if_untold(texts, 462, "Outbox");
    put_if_untold(texts, 464, "Sent items");
    put_if_untold(texts, 463, "Drafts");
    // The list.
    put_if_untold(texts, 1959, "(Empty)");
    put_if_untold(texts, 863, "No subject");
    put_if_untold(texts, 2630, "Please wait...");
    put_if_untold(texts, 1051, "Updating list...");
    put_if_untold(texts, 2317, "Not done");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2746, "Exit");
    put_if_untold(texts, 2765, "OK");
}

}  // namespace ppmgen
