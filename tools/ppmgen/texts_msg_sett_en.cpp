// English texts of the message engine settings application: the values of
// the reading setting and of the MMS settings, and the notes of a save.
#include <string>

#include "texts_en.h"

namespace ppmgen {

namespace {

void put(std::vector<std::u16string>& texts, unsigned id, const char* t) {
    const std::string s = t;
    texts[id] = std::u16string(s.begin(), s.end());
}

}  // namespace

void add_msg_sett_texts(std::vector<std::u16string>& texts) {
    // The values (0x0442 and 0x043A, the reading setting's, and the failed
    // step's 0x090D are the messages application's texts).
    put(texts, 0x0362, "Always");
    put(texts, 0x0360, "In home network");
    put(texts, 0x0361, "Never");
    put(texts, 0x035A, "Retrieve");
    put(texts, 0x035B, "Reject");
    put(texts, 0x026F, "Do not keep");
    put(texts, 0x0270, "Keep");
    // The notes of a save (0x042D, the reading setting's, is shared).
    put(texts, 0x0349, "Reception setting saved");
    put(texts, 0x034B, "Retrieval setting saved");
    put(texts, 0x0348, "Advertisement setting saved");
    put(texts, 0x0344, "Sent messages not kept");
    put(texts, 0x0345, "Sent messages kept");
}

}  // namespace ppmgen
