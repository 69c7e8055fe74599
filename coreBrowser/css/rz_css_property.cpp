/*
 * Holds the constant tables behind style names and keywords, and the code that searches them. A
 * name goes through a linear scan that ignores ASCII case and yields a property entry or a keyword
 * token; a keyword token can then be turned into a colour, weight, size or width, with -1 meaning
 * that the keyword has no such meaning. The value makers build the typed records that carry these
 * results. The tables are reached through the class of the object passed in, and nothing here
 * writes to them, so the lookups keep no state between calls.
 */
#include "rz_css_property.h"

#include <cstdlib>

#include "rz_lmgr_container.h"
#include "rzx_string.h"

namespace {

// Columns are name, property token and accepted value types, with bit n of the mask standing for
// value type n. So 0x1000 (bit 12) takes keyword tokens, 0x2000 (bit 13) colours, 0x0FF8 (bits 3
// to 11) the lengths from px to pc and percentages, and 0x11000 (bits 16 and 12) an image or a
// keyword. Names and tokens are unique here, so row order does not change what a lookup finds.
const RZ_CSS_PropertyEntry kProperties[] = {
    {u"display", 16, 0x1000},
    {u"border", 34, 0x3FF8},
    {u"border-top", 35, 0x3FF8},
    {u"border-right", 36, 0x3FF8},
    {u"border-bottom", 37, 0x3FF8},
    {u"border-left", 38, 0x3FF8},
    {u"border-width", 21, 0x0FF8},
    {u"border-left-width", 22, 0x0FF8},
    {u"border-right-width", 23, 0x0FF8},
    {u"border-top-width", 24, 0x0FF8},
    {u"border-bottom-width", 25, 0x0FF8},
    {u"border-style", 2, 0x1000},
    {u"border-left-style", 30, 0x1000},
    {u"border-right-style", 31, 0x1000},
    {u"border-top-style", 32, 0x1000},
    {u"border-bottom-style", 33, 0x1000},
    {u"border-color", 1, 0x2000},
    {u"border-left-color", 26, 0x2000},
    {u"border-right-color", 27, 0x2000},
    {u"border-top-color", 28, 0x2000},
    {u"border-bottom-color", 29, 0x2000},
    {u"float", 3, 0x1000},
    {u"font", 145, 0x9FF8},
    {u"font-family", 128, 0x8000},
    {u"font-style", 130, 0x1000},
    {u"font-variant", 137, 0x1000},
    {u"font-size", 129, 0x0FF8},
    {u"font-weight", 131, 0x0002},
    {u"list-style", 146, 0x11000},
    {u"list-style-type", 132, 0x1000},
    {u"list-style-image", 133, 0x11000},
    {u"-xyz-noshade", 58, 0x1000},
    {u"padding", 5, 0x0FF8},
    {u"padding-left", 6, 0x0FF8},
    {u"padding-right", 7, 0x0FF8},
    {u"padding-top", 8, 0x0FF8},
    {u"padding-bottom", 9, 0x0FF8},
    {u"margin", 10, 0x1FF8},
    {u"margin-left", 11, 0x1FF8},
    {u"margin-right", 12, 0x1FF8},
    {u"margin-top", 13, 0x1FF8},
    {u"margin-bottom", 14, 0x0FF8},
    {u"page-break-after", 15, 0x1000},
    {u"text-align", 134, 0x1000},
    {u"text-decoration", 144, 0x1002},
    {u"text-indent", 135, 0x0FF8},
    {u"text-transform", 138, 0x1000},
    {u"white-space", 139, 0x1000},
    {u"vertical-align", 143, 0x1FF8},
    {u"height", 17, 0x0FF8},
    {u"width", 18, 0x0FF8},
    {u"color", 136, 0x2000},
    {u"background", 49, 0x2000},
    {u"background-color", 19, 0x2000},
    {u"clear", 20, 0x1000},
    {u"visibility", 140, 0x1000},
    {u"list-style-position", 141, 0x1000},
    {u"caption-side", 41, 0x1000},
    {u"line-height", 142, 0x1FFC},
    {u"overflow", 4, 0x1000},
    {u"-wap-accesskey", 43, 0x4000},
    {u"-wap-marquee-style", 50, 0x1000},
    {u"-wap-marquee-loop", 51, 0x1002},
    {u"-wap-marquee-dir", 52, 0x1000},
    {u"-wap-marquee-speed", 53, 0x1002},
    {u"-xyz-marquee-amount", 54, 0x0FF8},
    {u"-xyz-focus-behavior", 48, 0x1000},
    {u"-wap-input-format", 44, 0x8000},
    {u"-wap-input-required", 45, 0x1000},
    {u"-xyz-imode-quotes", 57, 0x8000},
    {u"-xyz-table-align", 55, 0x1000},
    {u"-xyz-is-body", 60, 0x1000},
};

// Token 0 is a real keyword, "none", so zero cannot stand for "not found". The eight visible
// border styles share token 55, which means the name that was written cannot be recovered from the
// token.
const RZ_CSS_KeywordEntry kKeywords[] = {
    {u"none", 0},         {u"left", 1},          {u"right", 2},
    {u"normal", 3},       {u"disc", 6},          {u"circle", 7},
    {u"square", 8},       {u"decimal", 9},       {u"lower-roman", 10},
    {u"upper-roman", 11}, {u"lower-alpha", 12},  {u"upper-alpha", 13},
    {u"always", 20},      {u"avoid", 21},        {u"center", 22},
    {u"justify", 106},    {u"underline", 24},    {u"blink", 26},
    {u"top", 36},         {u"bottom", 37},       {u"sub", 89},
    {u"super", 90},       {u"baseline", 38},     {u"middle", 88},
    {u"inherit", 39},     {u"auto", 40},         {u"both", 41},
    {u"visible", 43},     {u"hidden", 44},       {u"collapse", 45},
    {u"pre", 46},         {u"nowrap", 47},       {u"capitalize", 48},
    {u"uppercase", 49},   {u"lowercase", 50},    {u"solid", 55},
    {u"double", 55},      {u"dashed", 55},       {u"dotted", 55},
    {u"ridge", 55},       {u"groove", 55},       {u"inset", 55},
    {u"outset", 55},      {u"xx-small", 58},     {u"x-small", 59},
    {u"small", 60},       {u"xx-large", 61},     {u"x-large", 62},
    {u"large", 63},       {u"smaller", 64},      {u"larger", 65},
    {u"medium", 66},      {u"thin", 68},         {u"thick", 69},
    {u"bold", 5},         {u"bolder", 52},       {u"lighter", 53},
    {u"italic", 4},       {u"oblique", 67},      {u"small-caps", 51},
    {u"inside", 70},      {u"outside", 91},      {u"transparent", 71},
    {u"aqua", 72},        {u"black", 73},        {u"blue", 74},
    {u"fuchsia", 75},     {u"gray", 76},         {u"green", 77},
    {u"lime", 78},        {u"maroon", 79},       {u"navy", 80},
    {u"olive", 81},       {u"purple", 82},       {u"red", 83},
    {u"silver", 84},      {u"teal", 85},         {u"white", 86},
    {u"yellow", 87},      {u"scroll", 92},       {u"slide", 93},
    {u"alternate", 94},   {u"infinite", 95},     {u"ltr", 96},
    {u"rtl", 97},         {u"slow", 98},         {u"fast", 99},
    {u"inline", 27},      {u"block", 28},        {u"list-item", 30},
    {u"-wap-marquee", 31}, {u"true", 103},       {u"false", 104},
};

// In table order; medium is the fourth entry.
const RZ_CSS_TokenToIntEntry kFontSizes[] = {
    {RZ_CSS_KW_XX_SMALL, 9}, {RZ_CSS_KW_X_SMALL, 9}, {RZ_CSS_KW_SMALL, 9},    {RZ_CSS_KW_MEDIUM, 12},
    {RZ_CSS_KW_LARGE, 16},   {RZ_CSS_KW_X_LARGE, 23}, {RZ_CSS_KW_XX_LARGE, 23},
};
// Found by token, so order is free here, unlike the font sizes, where larger and smaller step to
// the neighbouring entry.
const RZ_CSS_TokenToIntEntry kBorderWidths[] = {
    {RZ_CSS_KW_THIN, 1},
    {RZ_CSS_KW_MEDIUM, 2},
    {RZ_CSS_KW_THICK, 3},
};

// The 16 colours of HTML 4, by token from 72.
constexpr RZ_Int32 kColors[] = {0x00FFFF, 0x000000, 0x0000FF, 0xFF00FF, 0x808080, 0x008000, 0x00FF00, 0x800000,
                                0x000080, 0x808000, 0x800080, 0xFF0000, 0xC0C0C0, 0x008080, 0xFFFFFF, 0xFFFF00};

// Pixel size that larger and smaller start from when the box is null or yields no size; it equals
// the medium entry.
constexpr RZ_Int32 kDefaultFontSize = 12;
// The same number that the keyword normal gives.
constexpr RZ_Int32 kPresetWeight = 400;

// Whole-name comparison over ASCII letters without regard to case.
// RZ_Str_ToLower, here where the table scans call it for every character.
inline RZ_Ucs2 Lower(RZ_Ucs2 c) { return (c >= 'A' && c <= 'Z') ? static_cast<RZ_Ucs2>(c + 32) : c; }

// The terminating zeros are compared like any other character, so a prefix is no match: "font"
// against "font-size" fails when 0 meets '-'. Both texts must be zero-terminated, and neither may
// be null.
bool SameName(const char16_t* entry, const RZ_Ucs2* name) {
    for (;; ++entry, ++name) {
        const RZ_Ucs2 a = Lower(static_cast<RZ_Ucs2>(*entry));
        const RZ_Ucs2 b = Lower(*name);
        if (a != b) return false;
        if (a == 0) return true;
    }
}

// The table object itself carries only its class pointer; the counts and rows are members of the
// class, so each lookup fetches the class first.
const RZ_CSS_PropertyTable_Class_t* TableClass(const RZ_CSS_PropertyTable_t* table) {
    RZ_ASSERT(table != nullptr);
    return RZ_ClassOf<RZ_CSS_PropertyTable_Class_t>(table);
}

const RZ_CSS_TokenToInt_Class_t* IntClass(const RZ_CSS_TokenToInt_t* table) {
    RZ_ASSERT(table != nullptr);
    return RZ_ClassOf<RZ_CSS_TokenToInt_Class_t>(table);
}

}  // namespace

// The initialisers follow the member order of the class struct. The counts are computed from the
// arrays, so a row added above is searched without any further edit.
const RZ_CSS_PropertyTable_Class_t RZ_CSS_PropertyTable_Class = {
    {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
    sizeof kProperties / sizeof kProperties[0],
    kProperties,
    sizeof kKeywords / sizeof kKeywords[0],
    kKeywords};
const RZ_CSS_PropertyTable_t RZ_CSS_PropertyTable = {{RZ_Class(&RZ_CSS_PropertyTable_Class)}};

const RZ_CSS_TokenToInt_Class_t RZ_CSS_TokenToInt_Class = {
    {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
    sizeof kFontSizes / sizeof kFontSizes[0],
    kFontSizes,
    sizeof kBorderWidths / sizeof kBorderWidths[0],
    kBorderWidths};
const RZ_CSS_TokenToInt_t RZ_CSS_TokenToInt = {{RZ_Class(&RZ_CSS_TokenToInt_Class)}};

// ---- Values ----

RZ_LMgr_PropertyValue_t RZ_CSS_Value_Integer(RZ_Int32 value) {
    // The pointer member is cleared before the narrower one is written. Where pointers are 64 bits
    // wide, the integer covers only half of the union, and the other half would otherwise not be
    // sure to be zero.
    RZ_LMgr_PropertyValue_t v{};
    v.value.object = nullptr;
    v.value.integer = value;
    v.type = RZ_CSS_ValueType_Integer;
    return v;
}

RZ_LMgr_PropertyValue_t RZ_CSS_Value_Px(RZ_Int32 value) {
    // Pixels share the integer member with plain integers, so only the type needs changing.
    RZ_LMgr_PropertyValue_t v = RZ_CSS_Value_Integer(value);
    v.type = RZ_CSS_ValueType_Px;
    return v;
}

// The type is stored as given and the number is not converted: 1.5 with the em type stays 1.5 em.
// The caller must pass a type whose value lives in the float member.
RZ_LMgr_PropertyValue_t RZ_CSS_Value_Float(RZ_Uint8 type, float value) {
    RZ_LMgr_PropertyValue_t v{};
    v.value.object = nullptr;
    v.value.number = value;
    v.type = type;
    return v;
}

RZ_LMgr_PropertyValue_t RZ_CSS_Value_Token(RZ_Uint16 token) {
    RZ_LMgr_PropertyValue_t v{};
    v.value.object = nullptr;
    v.value.bits = token;
    v.type = RZ_CSS_ValueType_Token;
    return v;
}

// Only the low 24 bits are kept, so 0xFF112233 is stored as 0x112233.
RZ_LMgr_PropertyValue_t RZ_CSS_Value_Color(RZ_Uint32 rgb) {
    RZ_LMgr_PropertyValue_t v{};
    v.value.object = nullptr;
    v.value.bits = rgb & 0xFFFFFF;
    v.type = RZ_CSS_ValueType_Color;
    return v;
}

// Stores the bare pointer and the type unchanged, so a caller may include the not-owned bit in the
// type. Null is accepted, as for an image that is still loading.
RZ_LMgr_PropertyValue_t RZ_CSS_Value_Object(RZ_Uint8 type, void* object) {
    RZ_LMgr_PropertyValue_t v{};
    v.value.object = object;
    v.type = type;
    return v;
}

// ---- Lookups ----

const RZ_CSS_PropertyEntry* RZ_CSS_PropertyTable_GetPropertyEntry(const RZ_CSS_PropertyTable_t* table,
                                                                  const RZ_Ucs2* name) {
    const RZ_CSS_PropertyTable_Class_t* cls = TableClass(table);
    // A null name is an ordinary miss, whereas a null table is a programming error caught by the
    // assertion in TableClass.
    if (!name) return nullptr;
    // The result points into the constant table: it stays valid for the whole run and must not be
    // freed.
    for (RZ_Uint32 i = 0; i < cls->propertyCount; ++i)
        if (SameName(cls->properties[i].name, name)) return &cls->properties[i];
    return nullptr;
}

// On a miss the token is left unwritten, so callers must test the status and not the token, whose
// value 0 is a valid keyword.
RZ_Status_t RZ_CSS_PropertyTable_GetKeywordToken(const RZ_CSS_PropertyTable_t* table, const RZ_Ucs2* name,
                                                 RZ_Uint16* token) {
    const RZ_CSS_PropertyTable_Class_t* cls = TableClass(table);
    RZ_ASSERT(token != nullptr);
    if (!name) return RZ_STAT_NOT_FOUND;
    for (RZ_Uint32 i = 0; i < cls->keywordCount; ++i) {
        if (!SameName(cls->keywords[i].name, name)) continue;
        *token = static_cast<RZ_Uint16>(cls->keywords[i].token);
        return RZ_STAT_SUCCESS;
    }
    return RZ_STAT_NOT_FOUND;
}

// The reverse lookup, for code that holds a token and needs its name or its mask of accepted
// types. Tokens are unique in the table, so the first hit is the only one.
const RZ_CSS_PropertyEntry* RZ_CSS_PropertyTable_GetPropertyEntryByToken(const RZ_CSS_PropertyTable_t* table,
                                                                         RZ_Uint16 token) {
    const RZ_CSS_PropertyTable_Class_t* cls = TableClass(table);
    for (RZ_Uint32 i = 0; i < cls->propertyCount; ++i)
        if (static_cast<RZ_Uint16>(cls->properties[i].token) == token) return &cls->properties[i];
    return nullptr;
}

// ---- Keywords to integers ----

RZ_Int32 RZ_CSS_TokenToInt_GetColor(RZ_Uint16 keyword) {
    // The colour tokens run without a gap from 72 to 87, which makes the token less 72 the index:
    // red is 83, index 11, 0xFF0000. Black is 0, so callers must test for a negative result and
    // not for zero. Transparent, 71, falls just outside and gives -1.
    if (keyword < RZ_CSS_KW_AQUA || keyword > RZ_CSS_KW_YELLOW) return -1;
    return kColors[keyword - RZ_CSS_KW_AQUA];
}

// Only bolder and lighter look at the box, which may be null. From 400, bolder gives 500 and
// lighter 300; 900 stays 900 under bolder and 100 stays 100 under lighter.
RZ_Int32 RZ_CSS_TokenToInt_GetFontWeight(RZ_Uint16 keyword, RZ_LMgr_Box_t* box) {
    if (keyword == RZ_CSS_KW_NORMAL) return 400;
    if (keyword == RZ_CSS_KW_BOLD) return 700;
    if (keyword != RZ_CSS_KW_BOLDER && keyword != RZ_CSS_KW_LIGHTER) return -1;
    // Without an ancestor weight the step starts from the preset weight, so
    // that a bolder root text is heavier than normal text.
    RZ_Int32 weight = kPresetWeight;
    // The lookup starts at the parent, since the step is relative to the weight around the box and
    // not to its own. The status is ignored because the weight keeps its preset when nothing is
    // found.
    if (box && box->parent)
        RZ_LMgr_Box_GetPropertyValue(&box->parent->super, RZ_CSS_PROP_FONT_WEIGHT, RZ_CSS_ValueType_Integer, &weight);
    if (keyword == RZ_CSS_KW_BOLDER) return weight < 900 ? weight + 100 : 900;
    return weight > 100 ? weight - 100 : 100;
}

RZ_Int32 RZ_CSS_TokenToInt_GetFontSize(const RZ_CSS_TokenToInt_t* table, RZ_Uint16 keyword, RZ_LMgr_Box_t* box) {
    const RZ_CSS_TokenToInt_Class_t* cls = IntClass(table);
    // Fixed sizes come first and never need the box. Larger and smaller have no row in this table,
    // so they fall through to the relative step.
    for (RZ_Uint32 i = 0; i < cls->fontSizeCount; ++i)
        if (cls->fontSizes[i].token == keyword) return cls->fontSizes[i].value;
    if (keyword != RZ_CSS_KW_LARGER && keyword != RZ_CSS_KW_SMALLER) return -1;
    RZ_Int32 current = kDefaultFontSize;
    // Unlike the weight, the size is read from the box itself; the default stays in place when the
    // lookup writes nothing.
    if (box) RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_ValueType_Px, &current);
    // Snaps the current size to the closest entry, then moves one entry up or down. The strict
    // comparison lets the earlier entry win a tie: 14 is 2 away from both 12 and 16, so it counts
    // as 12, and larger gives 16 while smaller gives 9.
    RZ_Uint32 nearest = 0;
    for (RZ_Uint32 i = 1; i < cls->fontSizeCount; ++i)
        if (std::abs(cls->fontSizes[i].value - current) < std::abs(cls->fontSizes[nearest].value - current))
            nearest = i;
    if (keyword == RZ_CSS_KW_LARGER) {
        // At either end of the table the index stays put, so it never leaves the array.
        if (nearest + 1 < cls->fontSizeCount) ++nearest;
    } else if (nearest > 0) {
        --nearest;
    }
    return cls->fontSizes[nearest].value;
}

// Medium is also a font-size keyword under the same token, 66: here it means 2, in the font table
// 12. The caller must therefore know which property it is setting before it picks a table.
RZ_Int32 RZ_CSS_TokenToInt_GetBorderWidth(const RZ_CSS_TokenToInt_t* table, RZ_Uint16 keyword) {
    const RZ_CSS_TokenToInt_Class_t* cls = IntClass(table);
    for (RZ_Uint32 i = 0; i < cls->borderWidthCount; ++i)
        if (cls->borderWidths[i].token == keyword) return cls->borderWidths[i].value;
    return -1;
}
