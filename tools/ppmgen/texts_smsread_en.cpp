// English texts of the SMS reader.
#include <string>

#include "texts_en.h"

namespace ppmgen {

// Gives the message reader its texts for ids still without one, so earlier adders take precedence.
void add_smsread_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1119, "E-mail");
    // The folder list's adder has "Unknown sender" for 1121, and the earlier call wins.
    put_if_untold(texts, 1121, "Message");
    put_if_untold(texts, 1140, "Opening message");
    put_if_untold(texts, 1142, "Receiving message");
    // The line break puts whatever replaces %U on a line below the label.
    put_if_untold(texts, 2581, "Delivered to:\n%U");
    put_if_untold(texts, 2584, "Failed to:\n%U");
    put_if_untold(texts, 2585, "Pending to:\n%U");
    put_if_untold(texts, 2661, "To:\n%U");
    put_if_untold(texts, 2678, "From:\n%U");
    put_if_untold(texts, 2718, "No content");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2768, "Options");
}

}  // namespace ppmgen
