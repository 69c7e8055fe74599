// English texts of the calendar-object reception: the announcement, the
// discard query and the notes, the options list of a received note (a text
// already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_vcalrx_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2351, "Calendar note received");
    put_if_untold(texts, 2902, "To-do note received");
    put_if_untold(texts, 2355, "Discard note?");
    put_if_untold(texts, 1185, "Discard to-do?");
    put_if_untold(texts, 2350, "Note discarded");
    put_if_untold(texts, 1177, "To-do discarded");
    put_if_untold(texts, 1624, "Saved to calendar");
    put_if_untold(texts, 2908, "Saved to to-do list");
    put_if_untold(texts, 1612, "Calendar full");
    put_if_untold(texts, 2899, "To-do list full");
    put_if_untold(texts, 2014, "Calendar note");
    put_if_untold(texts, 2132, "To-do note");
    put_if_untold(texts, 2352, "Save");
    put_if_untold(texts, 2349, "Discard");
    put_if_untold(texts, 1617, "Note not saved");
}

}  // namespace ppmgen
