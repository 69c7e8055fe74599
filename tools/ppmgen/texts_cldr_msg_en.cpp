// English texts of the calendar's note types: the two names of each entry
// of the note-type icon table (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_msg_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1645, "Meeting");
    put_if_untold(texts, 1611, "Meeting");
    put_if_untold(texts, 1643, "Call");
    put_if_untold(texts, 1580, "Call");
    put_if_untold(texts, 1642, "Birthday");
    put_if_untold(texts, 1578, "Birthday");
    put_if_untold(texts, 1644, "Reminder");
    put_if_untold(texts, 1583, "Reminder");
    put_if_untold(texts, 245, "Reminder note");
    put_if_untold(texts, 242, "Reminder note");
}

}  // namespace ppmgen
