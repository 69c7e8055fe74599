// English texts of the calendar's note list: the texts of an empty day and
// of an empty to-do list, the separator between a note's start and end
// times and the soft keys (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_notelist_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2201, "No notes");
    put_if_untold(texts, 2202, "No to-do notes");
    put_if_untold(texts, 2204, "-");
    put_if_untold(texts, 2866, "Options");
    put_if_untold(texts, 2731, "Back");
}

}  // namespace ppmgen
