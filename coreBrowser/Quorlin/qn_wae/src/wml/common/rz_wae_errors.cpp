// The user agent's error texts: text ids of browser error codes and HTTP
// statuses, the loader error code layout, and the WAP stack's error
// reports with their fallback texts.
#include <cstdio>

#include "java_ui_text_ids.h"
#include "rz_wae.h"

namespace {

// Turns error codes into numeric text ids and packs loader errors into one 32-bit value. A code
// with the top bit set goes to the Java loader lookup, other codes go through a fixed switch.
// Stack reports are matched by their bytes: a hit returns the id and sets the text to null, a miss
// returns 0 and points the text into a static buffer, so a caller must copy it before asking
// again.
constexpr RZ_Uint32 kLoaderError = 0x80000000u;
constexpr RZ_Uint32 kKindBits = 0x70000000u;

// A WAP stack report row: bytes to match, the text id (0: none).
struct Row {
    RZ_Uint8 b1, b2, b3;
    RZ_Uint16 text;
};
constexpr RZ_Uint8 kAnyFirst = 0xFF;

// Lookup takes the first match, so the row with the wildcard first byte stays last. Bytes 0x21,
// 0xE6 give 3083, while 0x55, 0x81 fall through to 3094.
const Row kErrorInd[] = {{0x21, 0xE1, 0, 3078}, {0x21, 0xE6, 0, 3083}, {0x80, 0x02, 0, 3074}, {kAnyFirst, 0x81, 0, 3094}};
const Row kHttpError[] = {{0x40, 0, 0, 3080}, {0x44, 0, 0, 3081}, {0x4E, 0, 0, 3075}};
const Row kIcmp[] = {{0x03, 0x00, 0, 3089}};

// The fallback texts share one buffer, valid until the next lookup.
RZ_Ucs2 g_fallback[64];

// snprintf returns the length the full text would have had, so the copy is bounded by the buffer
// as well; a negative return leaves an empty string.
const RZ_Ucs2* Fallback(const char* format, unsigned a, unsigned b) {
    char text[sizeof g_fallback / sizeof g_fallback[0]];
    const int n = std::snprintf(text, sizeof text, format, a, b);
    int i = 0;
    for (; i < n && i < static_cast<int>(sizeof text) - 1; ++i) g_fallback[i] = static_cast<unsigned char>(text[i]);
    g_fallback[i] = 0;
    return g_fallback;
}

template <std::size_t N>
RZ_Uint16 Lookup(const Row (&rows)[N], RZ_Uint8 b1, const RZ_Uint8* b2, const RZ_Uint8* b3, bool anyFirst) {
    // A null b2 or b3 is not compared, and a b3 of 0 matches whatever the row holds.
    for (const Row& row : rows) {
        if (row.b1 != b1 && !(anyFirst && row.b1 == kAnyFirst)) continue;
        if (b2 && row.b2 != *b2) continue;
        if (b3 && *b3 != 0 && row.b3 != *b3) continue;
        return row.text;
    }
    return 0;
}

}  // namespace

RZ_Uint16 RZ_Wae_GetErrorTextId(RZ_Int32 code) {
    const auto bits = static_cast<RZ_Uint32>(code);
    if (bits & kLoaderError) {
        if (bits == kLoaderError) return 0;  // no error
        return java_loader_error_text_id(bits & ~kLoaderError);
    }
    switch (code) {
        case 10: return 3083;
        case 17:
        case 143: return 3084;
        case 26: return 3075;
        case 29: return 3090;
        case 142:
        case 144: return 3088;
        case 148: return 3201;
        default: return 3096;
    }
}

RZ_Uint16 RZ_Wae_GetHttpStatusTextId(RZ_Uint32 httpStatus) { return java_http_status_text_id(httpStatus); }

// Class 0x12, code 0x34 and kind 0x20000000 give 0xA0001234; kind bits outside the mask are
// dropped. RZ_Wae_SplitLoaderError takes the parts out again but does not check the top bit.
RZ_Int32 RZ_Wae_MakeLoaderError(RZ_Uint8 errorClass, RZ_Uint8 code, RZ_Uint32 kindBits) {
    return static_cast<RZ_Int32>(kLoaderError | (kindBits & kKindBits) | (static_cast<RZ_Uint32>(errorClass) << 8) |
                                 code);
}

void RZ_Wae_SplitLoaderError(RZ_Int32 value, RZ_Uint8* errorClass, RZ_Uint8* code, RZ_Uint32* kindBits) {
    const auto bits = static_cast<RZ_Uint32>(value);
    if (errorClass) *errorClass = static_cast<RZ_Uint8>(bits >> 8);
    if (code) *code = static_cast<RZ_Uint8>(bits);
    if (kindBits) *kindBits = bits & kKindBits;
}

RZ_Uint16 RZ_Wae_GetErrorIndText(RZ_Uint8 b1, RZ_Uint8 b2, const RZ_Ucs2** text) {
    const RZ_Uint16 id = Lookup(kErrorInd, b1, &b2, nullptr, true);
    if (text) *text = id ? nullptr : Fallback("Unknown Error Ind (x%02X, x%02X)", b1, b2);
    return id;
}

RZ_Uint16 RZ_Wae_GetAbortText(RZ_Uint8 b1, RZ_Uint8 b2, const RZ_Ucs2** text) {
    // No abort reason has a text of its own.
    if (text) *text = Fallback("Unknown abort (x%02X, x%02X)", b1, b2);
    return 0;
}

RZ_Uint16 RZ_Wae_GetHttpErrorText(RZ_Uint8 b1, const RZ_Ucs2** text) {
    const RZ_Uint16 id = Lookup(kHttpError, b1, nullptr, nullptr, false);
    if (text) *text = id ? nullptr : Fallback("Unknown HTTP error (x%02X)", b1, 0);
    return id;
}

RZ_Uint16 RZ_Wae_GetIcmpText(RZ_Uint8 b1, RZ_Uint8 b2, RZ_Uint8 b3, const RZ_Ucs2** text) {
    const RZ_Uint16 id = Lookup(kIcmp, b1, &b2, &b3, false);
    if (text) *text = id ? nullptr : Fallback("Unknown ICMP/WCMP (x%02X, x%02X)", b1, b2);
    return id;
}
