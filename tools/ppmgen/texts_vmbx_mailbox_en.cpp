// English texts of the voice mailbox number delegate and the voice mail
// reader: the number query, the notes of a missing, saved or rejected
// number, the reader's options list, its message title and the name of the
// mailbox call. Ids that have a text elsewhere keep it.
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

void add_vmbx_mailbox_texts(std::vector<std::u16string>& texts) {
    // The voice mailbox number delegate.
    put(texts, 0x0B96, "Voice mailbox number:");
    put(texts, 0x0ABC, "Edit");
    put(texts, 0x0ACD, "OK");
    put(texts, 0x08FF, "No e-mail mailbox number");
    put(texts, 0x0900, "No fax mailbox number");
    put(texts, 0x090A, "No voice mailbox number");
    put(texts, 0x09BB, "Phonebook not available");
    put(texts, 0x086D, "Number not valid");
    put(texts, 0x0744, "Number saved");
    put(texts, 0x09BD, "Voice mailbox number saved");
    put(texts, 0x09B6, "Number too long: at most %N digits");
    put(texts, 0x0390, "(none)");
    // The voice mail reader.
    put(texts, 0x0454, "Message");
    put(texts, 0x0911, "Call");
    put(texts, 0x0AC3, "Call voice mailbox");
    put(texts, 0x0ABF, "Show message");
    put(texts, 0x0ABA, "Exit");
    put(texts, 0x0AD8, "Select");
    put(texts, 0x0AAB, "Back");
    put(texts, 0x0478, "Voice message");
    put(texts, 0x0B95, "Voice mailbox");
}

}  // namespace ppmgen
