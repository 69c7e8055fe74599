// The number and field type table and its lookups, and the kind texts.
#include "pb_notes.h"
#include "text.h"

const pb_type_row pb_type_table[PB_TYPE_ROWS] = {
    // Number types, first set of graphics.
    {1, 2329, 0x8000009E},
    {10, 2329, 0x8000009E},
    {3, 2327, 0x8000009B},
    {2, 2326, 0x80000099},
    {7, 2328, 0x800000A0},
    {6, 2328, 0x800000A0},
    {4, 2325, 0x80000097},
    // The same types, second set.
    {1, 2329, 0x8000009F},
    {10, 2329, 0x8000009F},
    {3, 2327, 0x8000009C},
    {2, 2326, 0x8000009A},
    {7, 2328, 0x800000A1},
    {6, 2328, 0x800000A1},
    {4, 2325, 0x80000098},
    // Text fields by sub-block id.
    {8, 2878, 0x80000096},
    {44, 909, 0x80000085},
    {9, 2880, 0x80000093},
    {10, 2879, 0x8000009D},
};

namespace {

constexpr unsigned kFirstSet = 0, kSecondSet = 7, kFields = 14;

const pb_type_row* Find(std::uint32_t type, unsigned from) {
    for (unsigned i = from; i < PB_TYPE_ROWS; ++i)
        if (pb_type_table[i].key == type) return &pb_type_table[i];
    return nullptr;
}
std::uint32_t Graphic(std::uint32_t type, unsigned from) {
    const pb_type_row* r = Find(type, from);
    return r ? r->graphic : 0;
}
std::uint16_t Text(std::uint32_t type, unsigned from) {
    const pb_type_row* r = Find(type, from);
    return r ? r->text : 0;
}

constexpr std::uint16_t kKindTexts[5] = {1749, 1752, 1750, 1748, 1751};

}  // namespace

std::uint32_t pb_type_graphic(std::uint32_t type) { return Graphic(type, kFirstSet); }
std::uint32_t pb_type_graphic_alt(std::uint32_t type) { return Graphic(type, kSecondSet); }
std::uint32_t pb_field_type_graphic(std::uint32_t type) { return Graphic(type, kFields); }
std::uint16_t pb_type_text(std::uint32_t type) { return Text(type, kFirstSet); }
std::uint16_t pb_field_type_text(std::uint32_t type) { return Text(type, kFields); }

const ucs2_char* pb_kind_text_get(std::uint32_t kind) {
    const auto k = static_cast<std::uint8_t>(kind);
    if (k < 1 || k > 5) return nullptr;
    return text_get(TEXT_ID(kKindTexts[k - 1]), text_current_language);
}
