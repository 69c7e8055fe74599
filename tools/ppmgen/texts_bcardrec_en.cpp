// English texts of the business card reception: the announcement, the
// entry view's labels, the discard query and its note, the name editor, the
// replace question and the saved note.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_bcardrec_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1513, "Business card received");
    put_if_untold(texts, 929, "No name");
    put_if_untold(texts, 1508, "Discard business card?");
    put_if_untold(texts, 1509, "Business card discarded");
    put_if_untold(texts, 1514, "Business card saved");
    put_if_untold(texts, 2278, "Name already in use");
    put_if_untold(texts, 2378, "Phone memory full");
    put_if_untold(texts, 2774, "Save");
    put_if_untold(texts, 2746, "Discard");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2478, "Name:");
    put_if_untold(texts, 2487, "Replace entry?");
}

}  // namespace ppmgen
