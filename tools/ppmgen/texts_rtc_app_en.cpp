// English texts of the clock: the am and pm marks of the idle screen's
// 12-hour clock, the clock settings menu's show and hide rows and the notes
// of the display switches (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_rtc_app_texts(std::vector<std::u16string>& texts) {
    // The am/pm indicator: before noon, from noon.
    put_if_untold(texts, 430, "am");
    put_if_untold(texts, 431, "pm");
    // The menu rows, by what the display is now.
    put_if_untold(texts, 2423, "Hide clock");
    put_if_untold(texts, 2429, "Show clock");
    put_if_untold(texts, 439, "Hide date");
    put_if_untold(texts, 440, "Show date");
    // The notes after a switch.
    put_if_untold(texts, 2422, "Clock hidden");
    put_if_untold(texts, 2430, "Clock shown");
    put_if_untold(texts, 425, "Date hidden");
    put_if_untold(texts, 426, "Date shown");
}

}  // namespace ppmgen
