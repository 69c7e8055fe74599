// English texts of the date and time setting delegate: the date and time
// editors, the clock and date format lists, the query, check and
// confirmation notes (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_rtc_deleg_texts(std::vector<std::u16string>& texts) {
    // The editors (their titles 1582 "Date" and 2425 "Time" are the note
    // editor's field titles too: told there).
    put_if_untold(texts, 2010, "Date");
    put_if_untold(texts, 2099, "Time");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2746, "Exit");
    put_if_untold(texts, 2776, "Select");
    // The lists.
    put_if_untold(texts, 2107, "Time format");
    put_if_untold(texts, 2418, "24-hour");
    put_if_untold(texts, 2416, "12-hour");
    put_if_untold(texts, 2011, "Date format");
    put_if_untold(texts, 1584, "DD-MM-YYYY");
    put_if_untold(texts, 1613, "MM-DD-YYYY");
    put_if_untold(texts, 1659, "YYYY-MM-DD");
    put_if_untold(texts, 2017, "Date separator");
    put_if_untold(texts, 1632, "Dot (.)");
    put_if_untold(texts, 1633, "Slash (/)");
    put_if_untold(texts, 1631, "Dash (-)");
    // The query notes and the read-back's notes.
    put_if_untold(texts, 2428, "Time not set. Set it now?");
    put_if_untold(texts, 433, "Date not set. Set it now?");
    put_if_untold(texts, 434, "Date and time not set. Set them now?");
    put_if_untold(texts, 432, "Date not set");
    put_if_untold(texts, 435, "Date and time not set");
    put_if_untold(texts, 2431, "Date still not set");
    // The confirmations.
    put_if_untold(texts, 2432, "Time set");
    put_if_untold(texts, 1540, "Date set");
    put_if_untold(texts, 230, "Date and time set");
    put_if_untold(texts, 2415, "12-hour clock in use");
    put_if_untold(texts, 2417, "24-hour clock in use");
    put_if_untold(texts, 1539, "Date format changed");
    put_if_untold(texts, 223, "Date separator changed");
}

}  // namespace ppmgen
