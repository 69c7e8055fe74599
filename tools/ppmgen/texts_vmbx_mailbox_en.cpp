// English texts of the voice mailbox number delegate and the voice mail
// reader: the number query, the notes of a missing, saved or rejected
// number, the reader's options list, its message title and the name of the
// mailbox call. Ids that have a text elsewhere keep it.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_vmbx_mailbox_texts(std::vector<std::u16string>& texts) {
    // The voice mailbox number delegate.
    put_if_untold(texts, 0x0B96, "Voice mailbox number:");
    put_if_untold(texts, 0x0ABC, "Edit");
    put_if_untold(texts, 0x0ACD, "OK");
    put_if_untold(texts, 0x08FF, "No e-mail mailbox number");
    put_if_untold(texts, 0x0900, "No fax mailbox number");
    put_if_untold(texts, 0x090A, "No voice mailbox number");
    put_if_untold(texts, 0x09BB, "Phonebook not available");
    put_if_untold(texts, 0x086D, "Number not valid");
    put_if_untold(texts, 0x0744, "Number saved");
    put_if_untold(texts, 0x09BD, "Voice mailbox number saved");
    put_if_untold(texts, 0x09B6, "Number too long: at most %N digits");
    put_if_untold(texts, 0x0390, "(none)");
    // The voice mail reader.
    put_if_untold(texts, 0x0454, "Message");
    put_if_untold(texts, 0x0911, "Call");
    put_if_untold(texts, 0x0AC3, "Call voice mailbox");
    put_if_untold(texts, 0x0ABF, "Show message");
    put_if_untold(texts, 0x0ABA, "Exit");
    put_if_untold(texts, 0x0AD8, "Select");
    put_if_untold(texts, 0x0AAB, "Back");
    put_if_untold(texts, 0x0478, "Voice message");
    put_if_untold(texts, 0x0B95, "Voice mailbox");
}

}  // namespace ppmgen
