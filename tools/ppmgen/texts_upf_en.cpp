// English texts of the user profiles application: the fixed name of the
// first profile, its activation and timed-profile notes, the time entry's
// title, the personal settings' values and notes and the name editor's
// title (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_upf_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2266, "General");
    put_if_untold(texts, 896, "Saved for %U");
    put_if_untold(texts, 897, "Timed profile ended");
    put_if_untold(texts, 898, "%U set until the chosen time");
    put_if_untold(texts, 901, "Profile ends at");
    put_if_untold(texts, 2261, "%U activated");
    // The personal settings: value texts and confirmation notes.
    put_if_untold(texts, 2453, "Ringing");
    put_if_untold(texts, 2449, "Ascending");
    put_if_untold(texts, 2452, "Ring once");
    put_if_untold(texts, 2450, "Beep once");
    put_if_untold(texts, 2451, "Off");
    put_if_untold(texts, 2455, "Ringing type set");
    put_if_untold(texts, 1188, "Ringing tone off");
    put_if_untold(texts, 2460, "Level %N");
    put_if_untold(texts, 2461, "Ringing volume set");
    put_if_untold(texts, 2448, "Use the loudest ringing volume?");
    put_if_untold(texts, 2961, "Off");
    put_if_untold(texts, 2960, "On");
    put_if_untold(texts, 2962, "Vibrating alert off");
    put_if_untold(texts, 2963, "Vibrating alert on");
    put_if_untold(texts, 2986, "Off");
    put_if_untold(texts, 2988, "On");
    put_if_untold(texts, 2987, "Switched off");
    put_if_untold(texts, 2989, "Switched on");
    put_if_untold(texts, 2170, "Off");
    put_if_untold(texts, 2169, "Level %N");
    put_if_untold(texts, 1189, "Keypad tones off");
    put_if_untold(texts, 2168, "Keypad tones set");
    put_if_untold(texts, 2253, "All calls");
    put_if_untold(texts, 2254, "Several groups");
    put_if_untold(texts, 2255, "No calls");
    put_if_untold(texts, 2256, "No calls alert");
    put_if_untold(texts, 2257, "Alert for set");
    put_if_untold(texts, 2712, "Off");
    put_if_untold(texts, 2715, "Standard");
    put_if_untold(texts, 2714, "Special");
    put_if_untold(texts, 2710, "Beep once");
    put_if_untold(texts, 2711, "Ascending");
    put_if_untold(texts, 1045, "Tone from file");
    put_if_untold(texts, 824, "Active profile");
    put_if_untold(texts, 1789, "Save the changes?");
    // The name editor's title and the note after a new name is stored.
    put_if_untold(texts, 902, "Name");
    put_if_untold(texts, 2260, "Name saved");
}

}  // namespace ppmgen
