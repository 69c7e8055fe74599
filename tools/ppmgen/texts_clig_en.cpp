// English texts of the phonebook's caller groups: the groups' default names
// and titles, the settings list, the logo menu and the notes.
#include <string>

#include "texts_en.h"

namespace ppmgen {

// Fills the caller group entries of the shared text table, which must already hold its
// placeholders. Each call writes only where the id still shows its placeholder, so texts from
// earlier steps of english_texts win. Characters are widened one by one, so these literals must
// stay plain ASCII.
void add_clig_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 417, "Family");
    put_if_untold(texts, 420, "VIP");
    put_if_untold(texts, 418, "Friends");
    put_if_untold(texts, 416, "Business");
    put_if_untold(texts, 419, "Other");
    put_if_untold(texts, 1760, "No group");
    put_if_untold(texts, 2039, "Caller groups");
    put_if_untold(texts, 1759, "Removed from group");
    put_if_untold(texts, 1756, "Added to group");
    put_if_untold(texts, 1841, "Memory full");
    put_if_untold(texts, 944, "Name changed on SIM");
    // AddTextEntry has already put "Select" at 2776, so in english_texts this call changes
    // nothing.
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 1755, "Group name");
    put_if_untold(texts, 1762, "Group tone");
    put_if_untold(texts, 1753, "Group logo");
    put_if_untold(texts, 1764, "Group members");
    put_if_untold(texts, 2911, "No tone");
    put_if_untold(texts, 1768, "On");
    put_if_untold(texts, 1767, "Off");
    put_if_untold(texts, 1769, "View");
    // Same wording as 1753, but a separate id: rewording one leaves the other as it was.
    put_if_untold(texts, 2037, "Group logo");
    put_if_untold(texts, 2038, "Group tone");
    put_if_untold(texts, 1757, "Group name:");
    put_if_untold(texts, 1758, "Name saved");
    put_if_untold(texts, 1734, "Name in use");
    put_if_untold(texts, 1763, "Tone saved");
    put_if_untold(texts, 1765, "Logo on");
    put_if_untold(texts, 1766, "Logo off");
    put_if_untold(texts, 1761, "Remove from group");
    put_if_untold(texts, 1747, "Add to group");
    put_if_untold(texts, 2231, "Busy");
}

}  // namespace ppmgen
