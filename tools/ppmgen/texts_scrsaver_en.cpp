// English texts of the screen saver: its menu's texts, notes and the time
// editor's (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_scrsaver_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1005, "%N minutes");
    put_if_untold(texts, 822, "Time-out set");
    put_if_untold(texts, 1434, "Screen saver on");
    put_if_untold(texts, 1435, "Screen saver off");
    put_if_untold(texts, 1439, "No image");
    put_if_untold(texts, 1003, "Longest time-out");
    put_if_untold(texts, 1004, "Shortest time-out");
    put_if_untold(texts, 2182, "hh:mm");
    put_if_untold(texts, 2419, "am");
    put_if_untold(texts, 2424, "pm");
    put_if_untold(texts, 829, "Time-out");
    put_if_untold(texts, 2108, "Minutes:seconds");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2731, "Back");
}

}  // namespace ppmgen
