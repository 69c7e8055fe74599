// English texts of the MMS compose dialog: its titles, the editor's
// options, the insert menu and contact menu, the queries, the save and
// removal questions and the notes. Ids that have a text elsewhere keep it.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mms_compose_texts(std::vector<std::u16string>& texts) {
    // Titles.
    put_if_untold(texts, 863, "No subject");
    put_if_untold(texts, 1108, "MMS");
    // The editor's options.
    put_if_untold(texts, 2650, "Send");
    put_if_untold(texts, 870, "Send to number");
    put_if_untold(texts, 869, "Send to e-mail");
    put_if_untold(texts, 1989, "Preview");
    put_if_untold(texts, 450, "Insert picture");
    put_if_untold(texts, 2636, "Clear text");
    put_if_untold(texts, 452, "Remove picture");
    put_if_untold(texts, 2649, "Save");
    put_if_untold(texts, 622, "Insert");
    put_if_untold(texts, 2642, "Close");
    // The insert menu and the contact menu.
    put_if_untold(texts, 2612, "Use name");
    put_if_untold(texts, 2154, "Number");
    put_if_untold(texts, 2639, "Details");
    put_if_untold(texts, 1118, "Subject");
    put_if_untold(texts, 2723, "Use number");
    put_if_untold(texts, 2086, "Find");
    // Soft keys.
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2768, "Options");
    put_if_untold(texts, 2748, "Edit");
    put_if_untold(texts, 2763, "No");
    put_if_untold(texts, 2795, "Yes");
    // Queries and the file selection's title.
    put_if_untold(texts, 2155, "Number:");
    put_if_untold(texts, 2599, "Subject:");
    put_if_untold(texts, 798, "Select picture");
    // Questions.
    put_if_untold(texts, 400, "Save message?");
    put_if_untold(texts, 448, "Remove %U?");
    // Notes.
    put_if_untold(texts, 446, "Picture added");
    put_if_untold(texts, 447, "Picture removed");
    put_if_untold(texts, 1101, "Subject set");
    put_if_untold(texts, 2317, "Not done");
    put_if_untold(texts, 574, "Cannot open file");
    put_if_untold(texts, 949, "Not a picture");
    put_if_untold(texts, 449, "Message too large by %U kB");
    put_if_untold(texts, 2468, "Phonebook not available");
}

}  // namespace ppmgen
