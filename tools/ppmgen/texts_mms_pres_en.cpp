// English texts of the MMS message presentation: the information texts of
// a part that cannot be shown and of one the media player could not show,
// the text of a message without content and the viewer's soft keys. Ids
// that have a text elsewhere keep it.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mms_pres_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 893, "Content not supported");
    put_if_untold(texts, 947, "Cannot open content");
    put_if_untold(texts, 2718, "No content");
    put_if_untold(texts, 2768, "Options");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2746, "Exit");
}

}  // namespace ppmgen
