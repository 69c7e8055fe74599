// English texts of the media list and the media objects: the options and
// the sort dialog, the soft keys, the wait notes, the fixed folders' names,
// the details verb and its labels (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_media_list_texts(std::vector<std::u16string>& texts) {
    // Options and the sort dialog.
    put_if_untold(texts, 0x23C, "Sort");
    put_if_untold(texts, 0x242, "Name");
    put_if_untold(texts, 0x241, "Date");
    put_if_untold(texts, 0x244, "Type");
    put_if_untold(texts, 0x243, "Size");
    // Soft keys.
    put_if_untold(texts, 0xAD0, "Options");
    put_if_untold(texts, 0xAD8, "Select");
    put_if_untold(texts, 0xAAB, "Back");
    put_if_untold(texts, 0xABA, "Exit");
    put_if_untold(texts, 0xACE, "Open");
    // Wait notes: a read after a new sort order (cancelled with 0xAAD),
    // any other read, and the new order being stored.
    put_if_untold(texts, 0x268, "Sorting...");
    put_if_untold(texts, 0xAAD, "Cancel");
    put_if_untold(texts, 0xA46, "Please wait...");
    put_if_untold(texts, 0x232, "Saving...");
    // Sizes, the number given as a text; the decimal separator.
    put_if_untold(texts, 0x251, "%U kB");
    put_if_untold(texts, 0x252, "%U MB");
    put_if_untold(texts, 0x60A, ".");
    // The fixed folders.
    put_if_untold(texts, 0x239, "Gallery");
    put_if_untold(texts, 0x24F, "Graphics");
    put_if_untold(texts, 0x258, "Tones");
    put_if_untold(texts, 0x228, "Received");
    // The details verb, the labels of the details and the note of an
    // object without any.
    put_if_untold(texts, 0x238, "Details");
    put_if_untold(texts, 0x24C, "Name:");
    put_if_untold(texts, 0x25E, "Size:");
    put_if_untold(texts, 0x248, "Date:");
    put_if_untold(texts, 0x25F, "Time:");
    put_if_untold(texts, 0x233, "No details");
    put_if_untold(texts, 0x38F, "None");
}

}  // namespace ppmgen
