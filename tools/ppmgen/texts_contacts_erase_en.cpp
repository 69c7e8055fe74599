// English texts of the memory erase delegates and the memory status: the
// questions, wait texts and notes of erasing, the memory status list, its
// panel's titles and its shares and counts.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_contacts_erase_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 928, "Operation failed");
    put_if_untold(texts, 932, "Erasing continues");
    put_if_untold(texts, 939, "Memory status");
    put_if_untold(texts, 940, "Phone memory");
    put_if_untold(texts, 941, "SIM memory");
    put_if_untold(texts, 942, "Phone");
    put_if_untold(texts, 943, "SIM card");
    put_if_untold(texts, 1745, "Erased");
    put_if_untold(texts, 1746, "Erasing...");
    put_if_untold(texts, 1876, "Erase contact?");
    put_if_untold(texts, 1878, "Erase number?");
    put_if_untold(texts, 1895, "Fixed dialling list empty");
    put_if_untold(texts, 1896, "Erasing numbers...");
    put_if_untold(texts, 2187, "Missed calls list empty");
    put_if_untold(texts, 2231, "Phonebook busy");
    put_if_untold(texts, 2250, "Received calls list empty");
    put_if_untold(texts, 2272, "%N%% free");
    put_if_untold(texts, 2273, "%N%% used");
    put_if_untold(texts, 2274, "1% free");
    put_if_untold(texts, 2275, "1% used");
    put_if_untold(texts, 2377, "Phonebook empty");
    put_if_untold(texts, 2379, "Not allowed");
    put_if_untold(texts, 2435, "Dialled numbers list empty");
    put_if_untold(texts, 2469, "1 free");
    put_if_untold(texts, 2470, "%N free");
    put_if_untold(texts, 2472, "1 used");
    put_if_untold(texts, 2473, "%N used");
    put_if_untold(texts, 2491, "No entries");
    put_if_untold(texts, 2532, "SIM card not ready");
    put_if_untold(texts, 2822, "Erase entry?");
}

}  // namespace ppmgen
