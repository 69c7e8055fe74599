/*
 * Turns presentational attributes of XHTML elements into CSS properties on layout boxes.
 * ApplyStyles runs the kAttributes rows of the element's own token first, then those filed under
 * kUnknown. For each row ApplyEntries fetches the attribute string, skips the row if the box
 * already has the property, converts the string as the row's conversion code says and stores the
 * result. The keyword and colour converters look words up in kValues, where the first match wins,
 * so row order carries meaning in both tables. Links, inputs and textareas also get an access key.
 * The tables are constant, and no state is kept between calls.
 */
#include "rz_xhtml_attributes.h"

#include "rz_css_property.h"
#include "rz_wml1x_eventhandler.h"
#include "rz_xhtml_contenthandler.h"
#include "rz_xhtml_elementhandler.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

using namespace rz_xhtml;

// These lists name the keywords a row accepts. Each ends with 0, which is where Allowed stops, so
// a list without it would be read past its end.
constexpr RZ_Uint32 kAlign3[] = {RZ_CSS_KW_LEFT, RZ_CSS_KW_RIGHT, RZ_CSS_KW_CENTER, 0};
constexpr RZ_Uint32 kClear[] = {RZ_CSS_KW_LEFT, RZ_CSS_KW_RIGHT, RZ_CSS_KW_BOTH, 0};
constexpr RZ_Uint32 kCaptionSide[] = {RZ_CSS_KW_TOP, RZ_CSS_KW_BOTTOM, 0};
constexpr RZ_Uint32 kNoshade[] = {RZ_CSS_KW_TRUE, RZ_CSS_KW_TOP, RZ_CSS_KW_BOTTOM, 0};
// Images have two align rows, one with this list and one with kImgVertical. The lists share no
// keyword, so a given align value sets either the float or the vertical alignment, not both.
constexpr RZ_Uint32 kFloat[] = {RZ_CSS_KW_LEFT, RZ_CSS_KW_RIGHT, 0};
constexpr RZ_Uint32 kVertical[] = {RZ_CSS_KW_TOP, RZ_CSS_KW_MIDDLE, RZ_CSS_KW_BOTTOM, 0};
constexpr RZ_Uint32 kBehavior[] = {RZ_CSS_KW_SCROLL, RZ_CSS_KW_SLIDE, RZ_CSS_KW_ALTERNATE, 0};
constexpr RZ_Uint32 kDirection[] = {RZ_CSS_KW_LTR, RZ_CSS_KW_RTL, 0};
// Used by the second loop row of marquee. "infinite" contains letters, so the integer row before
// it refuses the string and this keyword row takes it.
constexpr RZ_Uint32 kInfinite[] = {RZ_CSS_KW_INFINITE, 0};
// ApplyEntries compares the address of this list and of kBullets to tell the two type rows of li
// apart. Those rows must point to these very arrays; a copy with equal contents would not be
// recognised.
constexpr RZ_Uint32 kNumbering[] = {RZ_CSS_KW_DECIMAL, RZ_CSS_KW_LOWER_ALPHA, RZ_CSS_KW_UPPER_ALPHA,
                                    RZ_CSS_KW_LOWER_ROMAN, RZ_CSS_KW_UPPER_ROMAN, 0};
constexpr RZ_Uint32 kBullets[] = {RZ_CSS_KW_DISC, RZ_CSS_KW_SQUARE, RZ_CSS_KW_CIRCLE, 0};
// The vertical alignment of images adds baseline (img align="bottom").
constexpr RZ_Uint32 kImgVertical[] = {RZ_CSS_KW_TOP, RZ_CSS_KW_MIDDLE, RZ_CSS_KW_BOTTOM, RZ_CSS_KW_BASELINE, 0};

// Companion properties, set after the row's own property has been stored. A caption with
// align="top" gets the caption side top and also centred text; an image with align="left" floats
// left and also becomes a block.
constexpr RZ_XHTML_AttributeExtra_t kCenterText = {RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_CENTER, RZ_CSS_ValueType_Token};
constexpr RZ_XHTML_AttributeExtra_t kBlock = {RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_BLOCK, RZ_CSS_ValueType_Token};
constexpr RZ_XHTML_AttributeExtra_t kSolid = {RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID, RZ_CSS_ValueType_Token};

// Short names for the conversion column of kAttributes; ApplyEntries switches on these codes to
// choose the converter.
constexpr RZ_Uint32 K = RZ_XHTML_CONVERT_KEYWORD, C = RZ_XHTML_CONVERT_COLOR, P = RZ_XHTML_CONVERT_PIXELS,
                    I = RZ_XHTML_CONVERT_INTEGER, L = RZ_XHTML_CONVERT_LENGTH, T = RZ_XHTML_CONVERT_TEXT;

// Rows of one element must stay together, because ApplyEntries starts at the first row with the
// token and stops at the first row with another. One attribute may have several rows: hspace sets
// both the left and the right margin, and caption align is tried as text alignment and then as
// caption side. The last column is the companion property or null, and the column before it is the
// keyword list, which only keyword rows need.
const RZ_XHTML_AttributeEntry_t kAttributes[] = {
    {kUnknown, aId, RZ_CSS_PROP_ANCHOR_ID, T, nullptr, nullptr},
    {kA, aName, RZ_CSS_PROP_ANCHOR_ID, T, nullptr, nullptr},
    {kA, aTabindex, RZ_CSS_PROP_TABINDEX, I, nullptr, nullptr},
    {kBr, aClear, RZ_CSS_PROP_CLEAR, K, kClear, nullptr},
    {kCaption, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kCaption, aAlign, RZ_CSS_PROP_CAPTION_SIDE, K, kCaptionSide, &kCenterText},
    {kDiv, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kH1, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kH2, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kH3, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kH4, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kH5, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kH6, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kHr, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kHr, aSize, RZ_CSS_PROP_HEIGHT, P, nullptr, nullptr},
    {kHr, aWidth, RZ_CSS_PROP_WIDTH, L, nullptr, nullptr},
    {kHr, aNoshade, RZ_CSS_PROP_XYZ_NOSHADE, K, kNoshade, nullptr},
    {kFont, aColor, RZ_CSS_PROP_COLOR, C, nullptr, nullptr},
    {kImg, aAlign, RZ_CSS_PROP_FLOAT, K, kFloat, &kBlock},
    {kImg, aAlign, RZ_CSS_PROP_VERTICAL_ALIGN, K, kImgVertical, nullptr},
    {kImg, aHeight, RZ_CSS_PROP_HEIGHT, P, nullptr, nullptr},
    {kImg, aWidth, RZ_CSS_PROP_WIDTH, P, nullptr, nullptr},
    {kImg, aBorder, RZ_CSS_PROP_BORDER_WIDTH, P, nullptr, &kSolid},
    {kImg, aHspace, RZ_CSS_PROP_MARGIN_LEFT, P, nullptr, nullptr},
    {kImg, aHspace, RZ_CSS_PROP_MARGIN_RIGHT, P, nullptr, nullptr},
    {kImg, aVspace, RZ_CSS_PROP_MARGIN_BOTTOM, P, nullptr, nullptr},
    {kImg, aVspace, RZ_CSS_PROP_MARGIN_TOP, P, nullptr, nullptr},
    {kInput, aTabindex, RZ_CSS_PROP_TABINDEX, I, nullptr, nullptr},
    {kMarquee, aBehavior, RZ_CSS_PROP_WAP_MARQUEE_STYLE, K, kBehavior, nullptr},
    {kMarquee, aDirection, RZ_CSS_PROP_WAP_MARQUEE_DIR, K, kDirection, nullptr},
    {kMarquee, aScrollamount, RZ_CSS_PROP_XYZ_MARQUEE_AMOUNT, P, nullptr, nullptr},
    {kMarquee, aScrolldelay, RZ_CSS_PROP_WAP_MARQUEE_SPEED, I, nullptr, nullptr},
    {kMarquee, aLoop, RZ_CSS_PROP_WAP_MARQUEE_LOOP, I, nullptr, nullptr},
    {kMarquee, aLoop, RZ_CSS_PROP_WAP_MARQUEE_LOOP, K, kInfinite, nullptr},
    {kMarquee, aBgcolor, RZ_CSS_PROP_BACKGROUND_COLOR, C, nullptr, nullptr},
    {kMarquee, aWidth, RZ_CSS_PROP_WIDTH, L, nullptr, nullptr},
    {kMarquee, aHeight, RZ_CSS_PROP_HEIGHT, L, nullptr, nullptr},
    {kLi, aType, RZ_CSS_PROP_LIST_STYLE_TYPE, K, kNumbering, nullptr},
    {kLi, aType, RZ_CSS_PROP_LIST_STYLE_TYPE, K, kBullets, nullptr},
    {kLi, aValue, RZ_CSS_PROP_LIST_VALUE, I, nullptr, nullptr},
    {kLi, aClear, RZ_CSS_PROP_CLEAR, K, kClear, nullptr},
    {kOl, aType, RZ_CSS_PROP_LIST_STYLE_TYPE, K, kNumbering, nullptr},
    {kOl, aStart, RZ_CSS_PROP_LIST_VALUE, I, nullptr, nullptr},
    {kOl, aClear, RZ_CSS_PROP_CLEAR, K, kClear, nullptr},
    {kP, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kSelect, aTabindex, RZ_CSS_PROP_TABINDEX, I, nullptr, nullptr},
    {kTable, aWidth, RZ_CSS_PROP_WIDTH, L, nullptr, nullptr},
    {kTable, aHeight, RZ_CSS_PROP_HEIGHT, L, nullptr, nullptr},
    {kTable, aAlign, RZ_CSS_PROP_XYZ_TABLE_ALIGN, K, kAlign3, nullptr},
    {kTable, aCellpadding, RZ_CSS_PROP_CELLPADDING, L, nullptr, nullptr},
    {kTd, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kTd, aValign, RZ_CSS_PROP_VERTICAL_ALIGN, K, kVertical, nullptr},
    {kTd, aColspan, RZ_CSS_PROP_COLSPAN, I, nullptr, nullptr},
    {kTd, aRowspan, RZ_CSS_PROP_ROWSPAN, I, nullptr, nullptr},
    {kTd, aWidth, RZ_CSS_PROP_WIDTH, L, nullptr, nullptr},
    {kTd, aHeight, RZ_CSS_PROP_HEIGHT, L, nullptr, nullptr},
    {kTextarea, aTabindex, RZ_CSS_PROP_TABINDEX, I, nullptr, nullptr},
    {kTh, aAlign, RZ_CSS_PROP_TEXT_ALIGN, K, kAlign3, nullptr},
    {kTh, aValign, RZ_CSS_PROP_VERTICAL_ALIGN, K, kVertical, nullptr},
    {kTh, aColspan, RZ_CSS_PROP_COLSPAN, I, nullptr, nullptr},
    {kTh, aRowspan, RZ_CSS_PROP_ROWSPAN, I, nullptr, nullptr},
    {kTh, aWidth, RZ_CSS_PROP_WIDTH, L, nullptr, nullptr},
    {kTh, aHeight, RZ_CSS_PROP_HEIGHT, L, nullptr, nullptr},
    {kUl, aType, RZ_CSS_PROP_LIST_STYLE_TYPE, K, kBullets, nullptr},
    {kUl, aClear, RZ_CSS_PROP_CLEAR, K, kClear, nullptr},
};
// Has to be raised or lowered together with the rows, so that one lost in an edit stops the build.
static_assert(sizeof kAttributes / sizeof kAttributes[0] == 65);

// Carries a string literal as a template argument, widened to 16-bit units at compile time. N
// counts the terminating zero, so "none" gives N = 5, and the loop copies that zero too; Equal
// relies on it to find the end. The member must stay public, or the type could no longer be used
// as a template parameter.
template <std::size_t N>
struct W {
    RZ_Ucs2 text[N];
    constexpr W(const char (&s)[N]) : text{} {
        for (std::size_t i = 0; i < N; ++i) text[i] = static_cast<RZ_Ucs2>(s[i]);
    }
};
// The parameter w is an object with static storage, one for each distinct string, so the returned
// pointer stays valid for the whole run and can be kept in kValues.
template <W w>
constexpr const RZ_Ucs2* Str() {
    return w.text;
}

// A row gives the word, the element and attribute it is limited to (0 for no limit), the keyword,
// and whether case counts. Limited rows must stand before the general row for the same word:
// "bottom" means baseline for the align of img and bottom elsewhere, and "left" as a marquee
// direction means right-to-left. Case counts for the list types "a", "A", "i" and "I", as it alone
// separates lower from upper numbering.
const RZ_XHTML_AttributeValueEntry_t kValues[] = {
    {Str<"none">(), 0, 0, RZ_CSS_KW_NONE, 0},
    {Str<"all">(), 0, 0, RZ_CSS_KW_BOTH, 0},
    {Str<"1">(), 0, 0, RZ_CSS_KW_DECIMAL, 0},
    {Str<"a">(), 0, 0, RZ_CSS_KW_LOWER_ALPHA, 1},
    {Str<"A">(), 0, 0, RZ_CSS_KW_UPPER_ALPHA, 1},
    {Str<"i">(), 0, 0, RZ_CSS_KW_LOWER_ROMAN, 1},
    {Str<"I">(), 0, 0, RZ_CSS_KW_UPPER_ROMAN, 1},
    {Str<"disc">(), 0, 0, RZ_CSS_KW_DISC, 0},
    {Str<"square">(), 0, 0, RZ_CSS_KW_SQUARE, 0},
    {Str<"circle">(), 0, 0, RZ_CSS_KW_CIRCLE, 0},
    {Str<"infinite">(), 0, 0, RZ_CSS_KW_INFINITE, 0},
    {Str<"bottom">(), kImg, aAlign, RZ_CSS_KW_BASELINE, 0},
    {Str<"bottom">(), 0, 0, RZ_CSS_KW_BOTTOM, 0},
    {Str<"center">(), 0, 0, RZ_CSS_KW_CENTER, 0},
    {Str<"left">(), kMarquee, aDirection, RZ_CSS_KW_RTL, 0},
    {Str<"left">(), 0, 0, RZ_CSS_KW_LEFT, 0},
    {Str<"middle">(), 0, 0, RZ_CSS_KW_MIDDLE, 0},
    {Str<"right">(), kMarquee, aDirection, RZ_CSS_KW_LTR, 0},
    {Str<"right">(), 0, 0, RZ_CSS_KW_RIGHT, 0},
    {Str<"top">(), 0, 0, RZ_CSS_KW_TOP, 0},
    {Str<"scroll">(), 0, 0, RZ_CSS_KW_SCROLL, 0},
    {Str<"slide">(), 0, 0, RZ_CSS_KW_SLIDE, 0},
    {Str<"alternate">(), 0, 0, RZ_CSS_KW_ALTERNATE, 0},
    {Str<"noshade">(), 0, 0, RZ_CSS_KW_TRUE, 0},
    {Str<"aqua">(), 0, 0, RZ_CSS_KW_AQUA, 0},
    {Str<"black">(), 0, 0, RZ_CSS_KW_BLACK, 0},
    {Str<"blue">(), 0, 0, RZ_CSS_KW_BLUE, 0},
    {Str<"fuchsia">(), 0, 0, RZ_CSS_KW_FUCHSIA, 0},
    {Str<"gray">(), 0, 0, RZ_CSS_KW_GRAY, 0},
    {Str<"green">(), 0, 0, RZ_CSS_KW_GREEN, 0},
    {Str<"lime">(), 0, 0, RZ_CSS_KW_LIME, 0},
    {Str<"maroon">(), 0, 0, RZ_CSS_KW_MAROON, 0},
    {Str<"navy">(), 0, 0, RZ_CSS_KW_NAVY, 0},
    {Str<"olive">(), 0, 0, RZ_CSS_KW_OLIVE, 0},
    {Str<"purple">(), 0, 0, RZ_CSS_KW_PURPLE, 0},
    {Str<"red">(), 0, 0, RZ_CSS_KW_RED, 0},
    {Str<"silver">(), 0, 0, RZ_CSS_KW_SILVER, 0},
    {Str<"teal">(), 0, 0, RZ_CSS_KW_TEAL, 0},
    {Str<"white">(), 0, 0, RZ_CSS_KW_WHITE, 0},
    {Str<"yellow">(), 0, 0, RZ_CSS_KW_YELLOW, 0},
};
static_assert(sizeof kValues / sizeof kValues[0] == 40);

// Both counts are computed from the arrays, so the loops that read the tables through this class
// follow any added row.
const RZ_XHTML_AttributePropertyTable_Class_t kTableClass = {
    {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary}, sizeof kAttributes / sizeof kAttributes[0], kAttributes,
    sizeof kValues / sizeof kValues[0], kValues};

const RZ_XHTML_AttributePropertyTable_Class_t* Table() { return &kTableClass; }

// Folds only the ASCII letters, for example 'A' (65) to 'a' (97). Other characters are compared as
// they are, whatever the locale.
RZ_Ucs2 Lower(RZ_Ucs2 c) { return c >= 'A' && c <= 'Z' ? static_cast<RZ_Ucs2>(c + 32) : c; }

bool Equal(const RZ_Ucs2* a, const RZ_Ucs2* b, bool caseSensitive) {
    for (; *a && *b; ++a, ++b)
        if (caseSensitive ? *a != *b : Lower(*a) != Lower(*b)) return false;
    // The loop ends when either string ends. The strings are equal only if both are at their zero
    // here, so "top" does not match a longer word that begins with it.
    return *a == *b;
}

// The first value entry for the string, element and attribute; null.
const RZ_XHTML_AttributeValueEntry_t* FindValue(const RZ_Ucs2* string, RZ_Uint16 element, RZ_Uint16 attribute) {
    const auto* table = Table();
    for (RZ_Uint32 i = 0; i < table->valueCount; ++i) {
        const RZ_XHTML_AttributeValueEntry_t& v = table->values[i];
        // A 0 in the row's element or attribute matches everything. An image's align="bottom"
        // therefore stops at the limited row, while a table cell's valign="bottom" passes over it
        // to the general one.
        if ((v.element == 0 || v.element == element) && (v.attribute == 0 || v.attribute == attribute) &&
            Equal(string, v.string, v.caseSensitive == 1))
            return &v;
    }
    return nullptr;
}

// A null list allows nothing, so a keyword row without a list would refuse every value.
bool Allowed(const RZ_Uint32* list, RZ_Uint32 keyword) {
    for (; list && *list; ++list)
        if (*list == keyword) return true;
    return false;
}

bool IsSpace(RZ_Ucs2 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A run of digits; no digits give 0.
const RZ_Ucs2* Component(const RZ_Ucs2* p, RZ_Uint32* value) {
    RZ_Uint32 n = 0;
    // Once n is above 100000 further digits are read but not added, which keeps a long run from
    // overflowing; the clamps below bring such a value down anyway.
    for (; *p >= '0' && *p <= '9'; ++p) n = n > 100000 ? n : n * 10 + static_cast<RZ_Uint32>(*p - '0');
    if (*p == '%') {
        ++p;
        // Percentages are cut to 100 before scaling to 0..255, rounding down: "50%" gives 50 * 255
        // / 100 = 127, and "300%" gives 255.
        n = (n > 100 ? 100 : n) * 255 / 100;
    } else if (n > 255) {
        n = 255;
    }
    *value = n;
    return p;
}

int HexDigit(RZ_Ucs2 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A negative result marks a character that is no hex digit, the terminating zero included.
    return -1;
}

}  // namespace

const RZ_XHTML_AttributePropertyTable_t RZ_XHTML_AttributePropertyTable = {{RZ_Class(&kTableClass)}};

// Works in two steps: the word is turned into a keyword for this element and attribute, then the
// keyword must be in the row's list. A known word can thus still fail. For caption align="top" the
// text alignment row fails because top is not in kAlign3, and the caption side row then accepts
// it. The value is written on success only.
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertKeyword(const RZ_Ucs2* string, const RZ_XHTML_AttributeEntry_t* entry,
                                                           RZ_LMgr_PropertyValue_t* value) {
    const RZ_XHTML_AttributeValueEntry_t* found = FindValue(string, entry->element, entry->attribute);
    if (!found || !Allowed(entry->allowed, found->keyword)) return RZ_STAT_FAILURE;
    *value = RZ_CSS_Value_Token(static_cast<RZ_Uint16>(found->keyword));
    return RZ_STAT_SUCCESS;
}

// Accepts three forms, tried in this order: "#" with three or six hex digits, "rgb(" with three
// components, and a colour name from kValues. A string that begins like one of the first two but
// is malformed fails at once and is not looked up as a name.
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertColor(const RZ_Ucs2* string, const RZ_XHTML_AttributeEntry_t* entry,
                                                         RZ_LMgr_PropertyValue_t* value) {
    if (string[0] == '#') {
        RZ_Uint32 n = 0;
        int digits = 0;
        for (const RZ_Ucs2* p = string + 1; *p; ++p, ++digits) {
            const int d = HexDigit(*p);
            // Refuses a seventh digit before it is shifted in, so n never exceeds 24 bits.
            if (d < 0 || digits >= 6) return RZ_STAT_FAILURE;
            n = n << 4 | static_cast<RZ_Uint32>(d);
        }
        // The short form doubles each digit: "#f80" is read as 0xF80 and becomes 0xFF0000 | 0x8800
        // | 0x00 = 0xFF8800. Any count other than 3 or 6 fails, including a lone "#".
        if (digits == 3)
            n = ((n >> 8) & 0xF) * 0x110000 | ((n >> 4) & 0xF) * 0x1100 | (n & 0xF) * 0x11;
        else if (digits != 6)
            return RZ_STAT_FAILURE;
        *value = RZ_CSS_Value_Color(n);
        return RZ_STAT_SUCCESS;
    }
    if (RZ_Str_StrnicmpConst(string, "rgb(", 4) == 0) {
        const RZ_Ucs2* p = string + 4;
        RZ_Uint32 parts[3] = {};
        for (int i = 0; i < 3; ++i) {
            while (IsSpace(*p)) ++p;
            p = Component(p, &parts[i]);
            while (IsSpace(*p)) ++p;
            // The first two components must be followed by a comma and the third by the closing
            // bracket. A minus sign or a decimal point ends the digits and so fails here.
            // "rgb(50%, 300, 0)" gives 127, 255 and 0, that is 0x7FFF00.
            if (*p != (i < 2 ? ',' : ')')) return RZ_STAT_FAILURE;
            ++p;
        }
        *value = RZ_CSS_Value_Color(parts[0] << 16 | parts[1] << 8 | parts[2]);
        return RZ_STAT_SUCCESS;
    }
    const RZ_XHTML_AttributeValueEntry_t* found = FindValue(string, entry->element, entry->attribute);
    if (!found) return RZ_STAT_FAILURE;
    const RZ_Int32 colour = RZ_CSS_TokenToInt_GetColor(static_cast<RZ_Uint16>(found->keyword));
    // kValues also holds words that are no colours, such as "left", so finding an entry is not
    // enough; a negative result from the colour lookup is a failure as well.
    if (colour < 0) return RZ_STAT_FAILURE;
    *value = RZ_CSS_Value_Color(static_cast<RZ_Uint32>(colour));
    return RZ_STAT_SUCCESS;
}

// Reports success whatever the string holds, and the end position is not looked at, so a pixel row
// never falls through to a later row by failing.
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertPixels(const RZ_Ucs2* string, RZ_LMgr_PropertyValue_t* value) {
    const RZ_Ucs2* end = nullptr;
    *value = RZ_CSS_Value_Px(RZ_Str_Strtoul(string, &end, 10));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertInteger(const RZ_Ucs2* string, RZ_LMgr_PropertyValue_t* value) {
    // One ASCII letter anywhere refuses the whole string. This is what lets loop="infinite" go on
    // to the keyword row.
    for (const RZ_Ucs2* p = string; *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) return RZ_STAT_FAILURE;
    const RZ_Int32 n = RZ_Str_Atoi(string);
    // Negative numbers are refused, so an attribute such as tabindex="-1" leaves the property
    // unset.
    if (n < 0) return RZ_STAT_FAILURE;
    *value = RZ_CSS_Value_Integer(n);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertLength(const RZ_Ucs2* string, RZ_LMgr_PropertyValue_t* value) {
    const RZ_Ucs2* end = nullptr;
    // Only the low 16 bits are kept, so the number lies in 0..65535. A percent sign directly after
    // the digits selects the type: "50%" becomes the percentage 50.0 and "120" becomes 120 pixels.
    const RZ_Uint32 n = static_cast<RZ_Uint32>(RZ_Str_Strtoul(string, &end, 10)) & 0xFFFF;
    if (end && *end == '%')
        *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, static_cast<float>(n));
    else
        *value = RZ_CSS_Value_Px(static_cast<RZ_Int32>(n));
    return RZ_STAT_SUCCESS;
}

// Makes a text object, which belongs to the caller until a box accepts it. The copy mode is needed
// because ApplyEntries frees the string right after the conversion.
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertText(const RZ_Ucs2* string, RZ_LMgr_PropertyValue_t* value) {
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(string), RZ_Str_Strlen(string), RZ_TEXT_COPY);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    *value = RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, text);
    return RZ_STAT_SUCCESS;
}

void RZ_XHTML_AttributePropertyTable_ApplyEntries(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                  RZ_Uint16 elementToken, RZ_LMgr_Box_t* box) {
    const auto* table = Table();
    // Finds the first row of the element. For a token without rows the index ends at
    // attributeCount, and the loop over the rows does not run.
    RZ_Uint32 i = 0;
    while (i < table->attributeCount && table->attributes[i].element != elementToken) ++i;
    // Stays 0 when the element has no parent; it is needed only to choose between the type rows of
    // li.
    RZ_Uint16 parentToken = 0;
    if (RZ_DOM_Node_t* parent = RZ_DOM_Node_getParentNode(element))
        parentToken = RZ_HED_DomHelper_GetElementToken(parent);
    for (; i < table->attributeCount && table->attributes[i].element == elementToken; ++i) {
        const RZ_XHTML_AttributeEntry_t& entry = table->attributes[i];
        if (elementToken == kLi && entry.attribute == aType) {
            // Inside ol only the numbering row applies, inside ul only the bullet row. Under any
            // other parent both rows are tried, and the one whose list holds the keyword sets the
            // property.
            if (parentToken == kOl && entry.allowed != kNumbering) continue;
            if (parentToken == kUl && entry.allowed != kBullets) continue;
        }
        RZ_Ucs2* string = nullptr;
        RZ_Status_t got = RZ_XHTML_ElementHandler_GetAttributeString(contentHandler, element, entry.attribute, &string);
        // A cell without its own align or valign takes the attribute from its parent node. The row
        // entry stays that of the cell, so the value is still looked up and checked as a td or th
        // value.
        if (got != RZ_STAT_SUCCESS && (elementToken == kTd || elementToken == kTh) &&
            (entry.attribute == aAlign || entry.attribute == aValign)) {
            if (RZ_DOM_Node_t* row = RZ_DOM_Node_getParentNode(element))
                got = RZ_XHTML_ElementHandler_GetAttributeString(contentHandler, row, entry.attribute, &string);
        }
        if (got != RZ_STAT_SUCCESS) continue;
        RZ_LMgr_PropertyValue_t existing{};
        // A property already on the box wins over the attribute. The string was handed over by the
        // successful fetch, so it has to be freed on this way out too.
        if (RZ_LMgr_Box_GetRawProperty(box, entry.property, &existing) == RZ_STAT_SUCCESS) {
            RZ_Mem_Free(string);
            continue;
        }
        RZ_LMgr_PropertyValue_t value{};
        RZ_Status_t made = RZ_STAT_FAILURE;
        switch (entry.conversion) {
            case RZ_XHTML_CONVERT_KEYWORD: made = RZ_XHTML_AttributePropertyTable_ConvertKeyword(string, &entry, &value); break;
            case RZ_XHTML_CONVERT_COLOR: made = RZ_XHTML_AttributePropertyTable_ConvertColor(string, &entry, &value); break;
            case RZ_XHTML_CONVERT_PIXELS: made = RZ_XHTML_AttributePropertyTable_ConvertPixels(string, &value); break;
            case RZ_XHTML_CONVERT_INTEGER: made = RZ_XHTML_AttributePropertyTable_ConvertInteger(string, &value); break;
            case RZ_XHTML_CONVERT_LENGTH: made = RZ_XHTML_AttributePropertyTable_ConvertLength(string, &value); break;
            case RZ_XHTML_CONVERT_TEXT: made = RZ_XHTML_AttributePropertyTable_ConvertText(string, &value); break;
            default: break;
        }
        // Freed before the result is checked, which covers success and failure alike. A converter
        // must therefore not keep a pointer into the string.
        RZ_Mem_Free(string);
        if (made != RZ_STAT_SUCCESS) continue;
        if (RZ_LMgr_Box_SetProperty(box, entry.property, &value) != RZ_STAT_SUCCESS) {
            // The box did not take the value, so an object made by the text conversion is still
            // owned here and would leak. Plain values need no cleanup.
            if (RZ_CSS_IsObjectType(value.type)) RZ_Object_Delete(value.value.object);
            continue;
        }
        // Reached only when the row's own property was stored, so an image whose align is not left
        // or right does not become a block through this row.
        if (entry.extra) {
            RZ_LMgr_PropertyValue_t extra{};
            extra.value.bits = entry.extra->value;
            extra.type = static_cast<RZ_Uint8>(entry.extra->type);
            RZ_LMgr_Box_SetProperty(box, static_cast<RZ_Uint16>(entry.extra->property), &extra);
        }
    }
    // Runs after the rows and does not depend on their outcome, even if none of them set a
    // property.
    if (elementToken == kA || elementToken == kInput || elementToken == kTextarea)
        RZ_XHTML_AttributePropertyTable_ApplyAccessKey(contentHandler, element, box);
}

void RZ_XHTML_AttributePropertyTable_ApplyStyles(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                 RZ_LMgr_Box_t* box) {
    const RZ_Uint16 token = RZ_HED_DomHelper_GetElementToken(element);
    // The element's own rows go first, so the name of an a element is tried before its id for the
    // anchor property. The check keeps the kUnknown rows from being run twice for an unknown
    // element.
    if (token != kUnknown) RZ_XHTML_AttributePropertyTable_ApplyEntries(contentHandler, element, token, box);
    RZ_XHTML_AttributePropertyTable_ApplyEntries(contentHandler, element, kUnknown, box);
}

void RZ_XHTML_AttributePropertyTable_ApplyAccessKey(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                    RZ_LMgr_Box_t* box) {
    RZ_LMgr_PropertyValue_t existing{};
    // An access key already on the box is kept, and the check comes before anything is allocated.
    if (RZ_LMgr_Box_GetRawProperty(box, RZ_CSS_PROP_WAP_ACCESSKEY, &existing) == RZ_STAT_SUCCESS) return;
    RZ_Text_Abstract_t* keyText = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, element, aAccesskey, nullptr);
    if (!keyText) return;
    RZ_LMgr_AccessKey_t* key = RZ_Wml1x_AccessKey_New();
    if (!key) {
        RZ_Object_Delete(keyText);
        return;
    }
    // keyText stays owned by this function: it is deleted here, when no key could be made, and at
    // the end after success.
    if (RZ_LMgr_AccessKey_AddText(key, keyText) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(key);
        RZ_Object_Delete(keyText);
        return;
    }
    const RZ_Uint16 token = RZ_HED_DomHelper_GetElementToken(element);
    if (token == kA) {
        // Only the first child is looked at for a link's label: a text node gives its text, an
        // image its alt text. Any other first child leaves the label unset here.
        if (RZ_DOM_Node_t* first = RZ_DOM_Node_getFirstChild(element)) {
            if (RZ_DOM_Node_getNodeType(first) == RZ_DOM_TEXT_NODE)
                key->label = RZ_XHTML_ContentHandler_GetTextNodeText(contentHandler, first);
            else if (RZ_DOM_Node_getNodeType(first) == RZ_DOM_ELEMENT_NODE && RZ_HED_DomHelper_GetElementToken(first) == kImg)
                key->label = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, first, aAlt, nullptr);
        }
    } else if (token == kInput) {
        RZ_Ucs2* type = nullptr;
        // The type is compared only after a successful fetch. Inputs of other types, and
        // textareas, get their key without a label from here.
        if (RZ_XHTML_ElementHandler_GetAttributeString(contentHandler, element, aType, &type) == RZ_STAT_SUCCESS &&
            RZ_Str_StricmpConst(type, "submit") == 0) {
            key->label = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, element, aTitle, nullptr);
            // The label is the title, else the value, else the fixed word "Submit"; each step runs
            // only if the one before gave null.
            if (!key->label) key->label = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, element, aValue, nullptr);
            if (!key->label) {
                static const RZ_Ucs2 kSubmit[] = {'S', 'u', 'b', 'm', 'i', 't', 0};
                // The length 6 leaves out the terminating zero.
                key->label = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kSubmit), 6, RZ_TEXT_COPY);
            }
        }
        RZ_Mem_Free(type);
    }
    // On success the key stays with the box. If the box refuses it, the key is still owned here
    // and is deleted.
    if (RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_WAP_ACCESSKEY, RZ_CSS_Value_Object(RZ_CSS_ValueType_AccessKey, key)) !=
        RZ_STAT_SUCCESS)
        RZ_Object_Delete(key);
    RZ_Object_Delete(keyText);
}
