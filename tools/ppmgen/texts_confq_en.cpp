// English texts of the confirmation query: its default prompt and the
// default labels of its soft keys (the labels are shared with other
// dialogs; a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

namespace {

void put(std::vector<std::u16string>& texts, unsigned id, const char* t) {
    if (id >= texts.size() || texts[id] != placeholder_text(id)) return;
    const std::string s = t;
    texts[id] = std::u16string(s.begin(), s.end());
}

}  // namespace

void add_confq_texts(std::vector<std::u16string>& texts) {
    put(texts, 1490, "Are you sure?");
    put(texts, 2765, "OK");
    put(texts, 2731, "Back");
    put(texts, 2795, "Yes");
    put(texts, 2763, "No");
}

}  // namespace ppmgen
