// English texts of the voice message indications: the soft notifications
// of waiting voice, fax, e-mail and other messages (%N the count).
#include <string>

#include "texts_en.h"

namespace ppmgen {

namespace {

void put(std::vector<std::u16string>& texts, unsigned id, const char* t) {
    const std::string s = t;
    texts[id] = std::u16string(s.begin(), s.end());
}

}  // namespace

void add_vmbx_texts(std::vector<std::u16string>& texts) {
    put(texts, 0x0B97, "Voice messages waiting on both lines");
    put(texts, 0x0B98, "Voice message waiting on line 1");
    put(texts, 0x0B99, "Voice message waiting on line 2");
    put(texts, 0x0B9A, "%N voice messages waiting on line 1");
    put(texts, 0x0B9B, "%N voice messages waiting on line 2");
    put(texts, 0x0B9D, "Voice message waiting");
    put(texts, 0x0B9F, "%N voice messages waiting");
    put(texts, 0x075C, "Fax message waiting");
    put(texts, 0x075D, "%N fax messages waiting");
    put(texts, 0x074B, "E-mail message waiting");
    put(texts, 0x074C, "%N e-mail messages waiting");
    put(texts, 0x0941, "Message waiting");
    put(texts, 0x0942, "%N messages waiting");
}

}  // namespace ppmgen
