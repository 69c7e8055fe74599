// English texts of the save dialog: the prompts of its queries, its
// questions, the saved notes and the notes of a failed save.
#include <string>

#include "texts_en.h"

namespace ppmgen {

// Offers each English text of the save dialog to the shared table under its numeric id. An id that
// has been given a text earlier keeps it, so these lines act as defaults, not as overrides.
// Because several adders use the same ids, the order in which they run settles the wording.
void add_msave_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 2478, "Name:");
    put_if_untold(texts, 2485, "Number:");
    put_if_untold(texts, 905, "E-mail address:");
    put_if_untold(texts, 907, "Address:");
    put_if_untold(texts, 906, "Note:");
    put_if_untold(texts, 908, "Web address:");
    put_if_untold(texts, 1458, "Text:");
    put_if_untold(texts, 2765, "OK");
    put_if_untold(texts, 2232, "Nothing to save");
    put_if_untold(texts, 2278, "Name already in use");
    put_if_untold(texts, 1459, "Add the number to this entry?");
    put_if_untold(texts, 2487, "Replace this entry?");
    put_if_untold(texts, 2464, "Memory full. Save to the other memory?");
    put_if_untold(texts, 2378, "Phone memory full");
    put_if_untold(texts, 2530, "SIM memory full");
    put_if_untold(texts, 1841, "Memory full");
    put_if_untold(texts, 2479, "Name too long. At most %N characters");
    put_if_untold(texts, 936, "Name too long");
    // The same id is written 0x09B6 in add_vmbx_mailbox_texts (9 * 256 + 182 = 2486), with a colon
    // in place of the full stop.
    put_if_untold(texts, 2486, "Number too long. At most %N digits");
    put_if_untold(texts, 935, "Number too long");
    put_if_untold(texts, 2488, "Entry replaced");
    put_if_untold(texts, 2465, "Saved");
    put_if_untold(texts, 2466, "Saved to the SIM card");
    // add_sdn_texts and add_spdmem_texts word this id as "Options", so "Details" stands only if
    // this adder gets there first.
    put_if_untold(texts, 2767, "Details");
    put_if_untold(texts, 2740, "Back");
}

}  // namespace ppmgen
