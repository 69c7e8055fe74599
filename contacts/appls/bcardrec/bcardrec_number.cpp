// The cleaning of a received card's numbers.
#include "bcardrec.h"

unsigned bcardrec_clean_number(ucs2_char* text, unsigned capacity) {
    if (!text || !capacity) return 0;
    unsigned out = 0;
    for (unsigned in = 0; in < capacity && text[in]; ++in) {
        ucs2_char c = text[in];
        if (c == ',' || c == 'P') c = 'p';
        else if (c == 'W') c = 'w';
        const bool kept = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == 'p' || c == 'w';
        if (kept) text[out++] = c;
    }
    // The terminator goes after what stays; a text that filled the capacity
    // without one and kept every unit ends at the capacity's last unit.
    if (out == capacity) --out;
    text[out] = 0;
    return out;
}
