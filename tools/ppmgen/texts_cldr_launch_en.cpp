// English texts of the calendar launcher's Organiser menu: the entry and
// its calendar, to-do and notes rows (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_launch_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2514, "Organiser");
    put_if_untold(texts, 2517, "Calendar");
    put_if_untold(texts, 2519, "To-do list");
    put_if_untold(texts, 2520, "Calendar notes");
}

}  // namespace ppmgen
