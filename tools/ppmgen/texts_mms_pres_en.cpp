// English texts of the MMS message presentation: the information texts of
// a part that cannot be shown and of one the media player could not show,
// the text of a message without content and the viewer's soft keys. Ids
// that have a text elsewhere keep it.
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

void add_mms_pres_texts(std::vector<std::u16string>& texts) {
    put(texts, 893, "Content not supported");
    put(texts, 947, "Cannot open content");
    put(texts, 2718, "No content");
    put(texts, 2768, "Options");
    put(texts, 2731, "Back");
    put(texts, 2746, "Exit");
}

}  // namespace ppmgen
