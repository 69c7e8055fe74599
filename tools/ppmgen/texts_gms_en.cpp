// English texts of the picture message receiver: the text a received
// message is given in place of what could not be shown. Text 0x0A9E (a
// datagram that is no picture message) already has its text in the main
// table and keeps it.
#include <string>

#include "texts_en.h"

namespace ppmgen {

namespace {

void put(std::vector<std::u16string>& texts, unsigned id, const char* t) {
    const std::string s = t;
    texts[id] = std::u16string(s.begin(), s.end());
}

}  // namespace

void add_gms_texts(std::vector<std::u16string>& texts) {
    // A picture message with items this phone does not support.
    put(texts, 0x0465, "Message content not supported");
}

}  // namespace ppmgen
