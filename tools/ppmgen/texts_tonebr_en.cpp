// English texts of the tones' lists: the numbered name of a tone, which the
// tone server gives built-in tones in numbered lists and the tone browser
// its free places (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_tonebr_texts(std::vector<std::u16string>& texts) { put_if_untold(texts, 2457, "Tone %N"); }

}  // namespace ppmgen
