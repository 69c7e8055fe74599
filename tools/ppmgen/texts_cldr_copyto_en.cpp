// English texts of the copy to calendar: its outcome notes, the date
// editor's title and prompt, and the default names of the calendar's note
// types (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_copyto_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1612, "Calendar full");
    put_if_untold(texts, 1617, "Note not saved");
    put_if_untold(texts, 1624, "Saved to calendar");
    put_if_untold(texts, 1630, "Copy to calendar");
    put_if_untold(texts, 2010, "Date");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2731, "Back");
}

}  // namespace ppmgen
