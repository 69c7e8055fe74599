// English texts of the to-do list: its notes, questions and the priority
// list (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

// Fills the to-do list's ids that have no text yet. A deletion takes two ids, one for the question
// and one for the note afterwards: 2895 asks about a single to-do and 2896 reports it gone, while
// 2893 and 2888 do the same for the done ones.
void add_todo_sably_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2908, "To-do saved");
    put_if_untold(texts, 2890, "Deadline saved");
    put_if_untold(texts, 2906, "Priority set");
    put_if_untold(texts, 1173, "Marked as done");
    put_if_untold(texts, 1174, "Marked as not done");
    put_if_untold(texts, 2896, "To-do deleted");
    put_if_untold(texts, 2888, "Done to-dos deleted");
    put_if_untold(texts, 2899, "Memory full. To-do not saved");
    put_if_untold(texts, 1629, "Application busy");
    put_if_untold(texts, 1186, "No subject");
    put_if_untold(texts, 2895, "Delete this to-do?");
    put_if_untold(texts, 2893, "Delete done to-dos?");
    // The ids do not follow the rank: Normal is 2901, not a number between 2897 and 2898, so none
    // can be worked out from another.
    put_if_untold(texts, 2897, "High");
    put_if_untold(texts, 2901, "Normal");
    put_if_untold(texts, 2898, "Low");
    put_if_untold(texts, 2133, "Priority");
    put_if_untold(texts, 2131, "Enter:");
    put_if_untold(texts, 1638, "Subject");
    put_if_untold(texts, 243, "Save");
    put_if_untold(texts, 240, "Search");
}

}  // namespace ppmgen
