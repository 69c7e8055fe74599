/*
 * Chooses the alphabet by the high four bits of the coding scheme, and looks at the low bits just
 * in the groups where they matter.
 */
#include "CbDcsAlphabet.h"

std::uint8_t cb_dcs_alphabet(std::uint8_t dcs) {
    const std::uint8_t group = dcs >> 4;
    if (group == 0x1) {
        if (dcs == 0x10) return CB_ALPHABET_GSM7_LANGUAGE;
        if (dcs == 0x11) return CB_ALPHABET_UCS2_LANGUAGE;
        return CB_ALPHABET_GSM7;
    }
    if (group >= 0x4 && group <= 0x7) {
        // 0x48 has bits 3-2 = 10, which is UCS-2; 0x68 has bit 5 as well, so compressed UCS-2.
        const std::uint8_t alphabet = (dcs >> 2) & 3;
        const bool compressed = (dcs & 0x20) != 0;
        switch (alphabet) {
        case 1: return compressed ? CB_ALPHABET_COMPRESSED_8BIT : CB_ALPHABET_8BIT;
        case 2: return compressed ? CB_ALPHABET_COMPRESSED_UCS2 : CB_ALPHABET_UCS2;
        default: return compressed ? CB_ALPHABET_COMPRESSED_GSM7 : CB_ALPHABET_GSM7;
        }
    }
    if (group == 0xE) return CB_ALPHABET_8BIT;
    if (group == 0xF) return (dcs & 0x04) ? CB_ALPHABET_8BIT : CB_ALPHABET_GSM7;
    return CB_ALPHABET_GSM7;
}
