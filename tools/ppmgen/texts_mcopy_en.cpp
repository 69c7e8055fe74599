// English texts of copying phonebook entries between the phone memory and
// the SIM: the keep-or-move list and the copy's notes, the copy menu's
// lists, question, progress and results.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_mcopy_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2217, "Keep original");
    put_if_untold(texts, 2216, "Move original");
    put_if_untold(texts, 929, "(no name)");
    put_if_untold(texts, 2486, "Number too long, max. %N digits");
    put_if_untold(texts, 1841, "Memory full");
    put_if_untold(texts, 2379, "Security code needed");
    put_if_untold(texts, 801, "Copy");
    // The copy sub-menu's two rows (their menu codes are 931 and 932).
    put_if_untold(texts, 2951, "Phone to SIM");
    put_if_untold(texts, 2952, "SIM to phone");
    // The copy menu: its lists, question, progress, result panel and notes.
    put_if_untold(texts, 2069, "Copy");
    put_if_untold(texts, 1798, "One by one");
    put_if_untold(texts, 1797, "All");
    put_if_untold(texts, 1793, "All, first numbers only");
    put_if_untold(texts, 2071, "Copy one by one");
    put_if_untold(texts, 2070, "Copy all");
    put_if_untold(texts, 1794, "Copy all entries?");
    put_if_untold(texts, 2269, "Move all entries?");
    put_if_untold(texts, 2765, "Yes");
    put_if_untold(texts, 2736, "Copy");
    put_if_untold(texts, 1800, "Copying...");
    put_if_untold(texts, 2271, "Moving...");
    put_if_untold(texts, 2770, "Stop");
    put_if_untold(texts, 2339, "1 entry copied");
    put_if_untold(texts, 2340, "1 entry moved");
    put_if_untold(texts, 2296, "%N entries copied");
    put_if_untold(texts, 2297, "%N entries moved");
    put_if_untold(texts, 2341, "1 entry not copied");
    put_if_untold(texts, 2342, "1 entry not moved");
    put_if_untold(texts, 2298, "%N entries not copied");
    put_if_untold(texts, 2299, "%N entries not moved");
    put_if_untold(texts, 1791, "Copied");
    put_if_untold(texts, 1792, "Copied, name shortened");
    put_if_untold(texts, 2270, "Moved, name shortened");
    put_if_untold(texts, 2477, "Moved");
    put_if_untold(texts, 2468, "No entries");
    put_if_untold(texts, 2231, "Busy, try later");
}

}  // namespace ppmgen
