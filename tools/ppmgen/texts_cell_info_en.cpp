// English texts of the cell info display: the values of its setting, the
// notes of a change and the note about packet data.
#include <string>

#include "texts_en.h"

namespace ppmgen {

namespace {

void put(std::vector<std::u16string>& texts, unsigned id, const char* t) {
    const std::string s = t;
    texts[id] = std::u16string(s.begin(), s.end());
}

}  // namespace

void add_cell_info_texts(std::vector<std::u16string>& texts) {
    put(texts, 0x0895, "Off");
    put(texts, 0x0896, "Cell info display off");
    put(texts, 0x0897, "On");
    put(texts, 0x0898, "Cell info display on");
    put(texts, 0x0423, "Cell info may not show during packet data");
}

}  // namespace ppmgen
