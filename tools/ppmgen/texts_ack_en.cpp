// English texts of the alarm clock and its ringing and snooze screen: the
// alarm item's text while no alarm is on, the ringing and snooze texts and
// buttons, the notes, the switch-on question, the alarm time editor and
// the indicator (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_ack_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1461, "Alarm not changed");
    put_if_untold(texts, 1462, "Off");
    put_if_untold(texts, 1463, "Stop");
    put_if_untold(texts, 1464, "Alarm!");
    put_if_untold(texts, 1465, "Alarm off");
    put_if_untold(texts, 1466, "Alarm on");
    put_if_untold(texts, 1467, "Switch phone on?");
    put_if_untold(texts, 1468, "Off");
    put_if_untold(texts, 1469, "Snooze");
    put_if_untold(texts, 1470, "Alarm time");
    put_if_untold(texts, 1471, "A");
    put_if_untold(texts, 1994, "Set alarm time:");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2763, "No");
    put_if_untold(texts, 2795, "Yes");
}

}  // namespace ppmgen
