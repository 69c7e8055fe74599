// English texts of the business card: the ways of sending, what of the
// entry goes, the recipient query, the sending panel and the notes.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_bcard_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 216, "Via infrared");
    put_if_untold(texts, 217, "Via text message");
    put_if_untold(texts, 1516, "Whole entry");
    put_if_untold(texts, 1517, "Name and number");
    put_if_untold(texts, 1518, "Card not sent");
    put_if_untold(texts, 1519, "Sending card");
    put_if_untold(texts, 1520, "Card sent");
    put_if_untold(texts, 2164, "Sending cancelled");
    put_if_untold(texts, 2629, "Phone number:");
    put_if_untold(texts, 2748, "Search");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 2731, "Back");
}

}  // namespace ppmgen
