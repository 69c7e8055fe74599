// English texts of the countdown timer and its interval timer sets: the
// countdown's menu lines, the time editor and note query, the notes, the
// alarm's soft notification, the auto-continue setting, the list of sets,
// the name editors, the confirmations and the set list panel (a text
// already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cdtimer_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 467, "Auto-continue on");
    put_if_untold(texts, 468, "Auto-continue off");
    put_if_untold(texts, 469, "Timer deleted:\n%U");
    put_if_untold(texts, 470, "Timer started:\n%U");
    put_if_untold(texts, 471, "Saved:\n%U");
    put_if_untold(texts, 472, "Set deleted:\n%U");
    put_if_untold(texts, 474, "Time:");
    put_if_untold(texts, 475, "Interval sets");
    put_if_untold(texts, 476, "Timer name:");
    put_if_untold(texts, 479, "Start from");
    put_if_untold(texts, 480, "Set name:");
    put_if_untold(texts, 481, "Set has no timers");
    put_if_untold(texts, 482, "No sets left");
    put_if_untold(texts, 483, "Not a valid time");
    put_if_untold(texts, 484, "Time cannot be zero");
    put_if_untold(texts, 485, "Set is empty");
    put_if_untold(texts, 486, "Interval set running");
    put_if_untold(texts, 487, "(No sets)");
    put_if_untold(texts, 488, "Delete set?");
    put_if_untold(texts, 489, "On");
    put_if_untold(texts, 490, "Off");
    put_if_untold(texts, 499, "Time's up:\n%U");
    put_if_untold(texts, 500, "Name of timer %N");
    put_if_untold(texts, 501, "Time of timer %N");
    put_if_untold(texts, 502, "Set name");
    put_if_untold(texts, 503, "Delete timer %U?");
    put_if_untold(texts, 504, "Delete set %U?");
    put_if_untold(texts, 505, "Set is full. Delete a timer?");
    put_if_untold(texts, 506, "Six sets stored. Delete a set?");
    put_if_untold(texts, 509, "No");
    put_if_untold(texts, 1801, "Go on with the next timer?");
    put_if_untold(texts, 1802, "Time's up!");
    put_if_untold(texts, 1803, "Countdown");
    put_if_untold(texts, 1804, "Not running");
    put_if_untold(texts, 1805, "Countdown started");
    put_if_untold(texts, 1808, "Countdown stopped");
    put_if_untold(texts, 2515, "Note:");
    put_if_untold(texts, 2516, "Countdown time");
    put_if_untold(texts, 2782, "Start");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 243, "Save");
    put_if_untold(texts, 2745, "Select");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 3096, "An error occurred");
}

}  // namespace ppmgen
