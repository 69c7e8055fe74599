// English texts of the stopwatch: its menus, the display's soft keys, the
// confirmations, the name query, the notes and the saved results' lists (a
// text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

// Supplies the stopwatch's labels, questions and notes to the table shared by the applications,
// one id at a time. General ids such as 2731 and 2765 are also offered by other adders, and the
// text that is told first remains. The ids from 2832 up are offered by no other adder here, so
// their wording does not depend on the order of calls.
void add_stw_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1153, "Delete");
    put_if_untold(texts, 1154, "Options");
    put_if_untold(texts, 1959, "(Empty)");
    put_if_untold(texts, 2157, "Failed");
    put_if_untold(texts, 2426, ":");
    put_if_untold(texts, 2725, "Split");
    put_if_untold(texts, 2731, "Back");
    // add_mslist_texts calls this id "Mark all"; changing the order of the two adders changes
    // which label both screens get.
    put_if_untold(texts, 2745, "Select");
    put_if_untold(texts, 2753, "Lap");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2768, "Options");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 2782, "Start");
    put_if_untold(texts, 2783, "Stop");
    put_if_untold(texts, 2832, "Delete all results?");
    put_if_untold(texts, 2833, "Continue");
    put_if_untold(texts, 2834, "Delete all");
    put_if_untold(texts, 2835, "Delete");
    put_if_untold(texts, 2836, "Delete one");
    put_if_untold(texts, 2837, "Reset stopwatch?");
    put_if_untold(texts, 2838, "Delete this result?");
    put_if_untold(texts, 2839, "Name:");
    put_if_untold(texts, 2840, "Stopwatch");
    put_if_untold(texts, 2842, "All deleted");
    put_if_untold(texts, 2843, "End the running timing?");
    put_if_untold(texts, 2845, "Reset");
    put_if_untold(texts, 2846, "Memory full. Delete a result?");
    put_if_untold(texts, 2847, "Save");
    put_if_untold(texts, 2848, "Lap timing");
    put_if_untold(texts, 2849, "Show last time");
    put_if_untold(texts, 2850, "Split timing");
    put_if_untold(texts, 2851, "Continue");
    put_if_untold(texts, 2852, "Deleted");
    put_if_untold(texts, 2853, "Saved");
    // Two ids carry the same words, as 2833 and 2851 do with "Continue", so a new wording has to
    // be made in both places.
    put_if_untold(texts, 2854, "Saved times");
    put_if_untold(texts, 2855, "Saved times");
}

}  // namespace ppmgen
