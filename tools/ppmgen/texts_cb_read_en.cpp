// English texts of the cell broadcast reading and topic index.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cb_read_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2031, "Read messages");
    put_if_untold(texts, 2030, "Topic index");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2746, "Exit");
    put_if_untold(texts, 2768, "Options");
    put_if_untold(texts, 1057, "No messages");
    put_if_untold(texts, 1034, "Use details");
    put_if_untold(texts, 1729, "Stop receiving this topic");
    put_if_untold(texts, 1725, "Topic no longer received");
    put_if_untold(texts, 1724, "Topic saved");
    put_if_untold(texts, 1702, "Index:");
    put_if_untold(texts, 1703, "Index");
    put_if_untold(texts, 1699, "[End]");
    put_if_untold(texts, 1700, "[Pages missing]");
    put_if_untold(texts, 1052, "Index not available");
    put_if_untold(texts, 2317, "Not done");
}

}  // namespace ppmgen
