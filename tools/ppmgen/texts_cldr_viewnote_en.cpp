// English texts of the calendar's note viewer: the word between a start and
// an end, the note for a note of the day that could not be read and the
// soft keys' texts (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_viewnote_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 0xF6, " -");
    put_if_untold(texts, 0x651, "Note not available");
    put_if_untold(texts, 0xAD0, "Options");
    put_if_untold(texts, 0xACF, "Options");
    put_if_untold(texts, 0xABA, "Exit");
    put_if_untold(texts, 0xAAB, "Back");
}

}  // namespace ppmgen
