// English texts of the network time: the settings menu's item with its
// choices, the notes after a change and after a set, and the question about
// a network time (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_nitz_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2289, "Network time");
    put_if_untold(texts, 2292, "Automatic");
    put_if_untold(texts, 2291, "Ask first");
    put_if_untold(texts, 2293, "Off");
    put_if_untold(texts, 2288, "Network time taken automatically");
    put_if_untold(texts, 2287, "Network time taken after a question");
    put_if_untold(texts, 2290, "Network time off");
    put_if_untold(texts, 2294, "Date and time updated");
    put_if_untold(texts, 2295, "Update date and time from the network?");
    put_if_untold(texts, 2088, "Network time received");
}

}  // namespace ppmgen
