// English texts of the chat history view: the truncation note, the wait
// note for missing parts, the messages' introductions and the missing
// part's mark (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_smshist_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 401, "Oldest messages removed");
    put_if_untold(texts, 415, "Waiting for message parts");
    put_if_untold(texts, 413, "Received:");
    put_if_untold(texts, 414, "Sent:");
    put_if_untold(texts, 2654, "(missing part)");
}

}  // namespace ppmgen
