// The vocabulary of style on boxes: the typed property value every box
// property list stores, the property and keyword tokens, the constant
// property and keyword tables with their lookups by name and by token, the
// colour keywords and the tables that turn font-size, font-weight and
// border-width keywords into integers.
//
// Property tokens are 16-bit; a token with bit 7 set (128 and above) names
// an inherited property. Keyword tokens are 16-bit too; several keyword
// names share a token (every visible border style is 55).
#pragma once

#include "rz_object.h"

struct RZ_LMgr_Box_t;

// ---- Value types ----

enum : RZ_Uint8 {
    RZ_CSS_ValueType_Integer = 1,
    RZ_CSS_ValueType_Number = 2,
    RZ_CSS_ValueType_Px = 3,
    RZ_CSS_ValueType_Em = 4,
    RZ_CSS_ValueType_Ex = 5,
    RZ_CSS_ValueType_In = 6,
    RZ_CSS_ValueType_Cm = 7,
    RZ_CSS_ValueType_Mm = 8,
    RZ_CSS_ValueType_Pt = 9,
    RZ_CSS_ValueType_Pc = 10,
    RZ_CSS_ValueType_Percentage = 11,
    RZ_CSS_ValueType_Token = 12,
    RZ_CSS_ValueType_Color = 13,
    RZ_CSS_ValueType_AccessKey = 14,
    RZ_CSS_ValueType_Text = 15,
    RZ_CSS_ValueType_Image = 16,
    RZ_CSS_ValueType_Object = 17,
};
// Bit 7 of a stored type: the property list holding the value does not own
// its object.
constexpr RZ_Uint8 RZ_CSS_VALUE_NOT_OWNED = 0x80;
constexpr RZ_Uint8 RZ_CSS_VALUE_TYPE_MASK = 0x7F;

// A typed property value. The value is wide enough for an object pointer;
// integers, float bits, colours and keyword tokens use its low 32 bits.
struct RZ_LMgr_PropertyValue_t {
    union {
        RZ_Int32 integer;   // integer, px
        RZ_Uint32 bits;     // colour, token
        float number;       // number, em, ex, absolute units, percentage
        void* object;       // access key, text, image, font
    } value;
    RZ_Uint8 type;
};

// Types above this hold objects.
constexpr RZ_Uint8 RZ_CSS_ValueType_LastScalar = RZ_CSS_ValueType_Color;
inline bool RZ_CSS_IsObjectType(RZ_Uint8 type) {
    return (type & RZ_CSS_VALUE_TYPE_MASK) > RZ_CSS_ValueType_LastScalar;
}

// Values made whole (every byte of the record set).
RZ_LMgr_PropertyValue_t RZ_CSS_Value_Integer(RZ_Int32 value);
RZ_LMgr_PropertyValue_t RZ_CSS_Value_Px(RZ_Int32 value);
RZ_LMgr_PropertyValue_t RZ_CSS_Value_Float(RZ_Uint8 type, float value);
RZ_LMgr_PropertyValue_t RZ_CSS_Value_Token(RZ_Uint16 token);
RZ_LMgr_PropertyValue_t RZ_CSS_Value_Color(RZ_Uint32 rgb);
RZ_LMgr_PropertyValue_t RZ_CSS_Value_Object(RZ_Uint8 type, void* object);

// ---- Property tokens ----

enum : RZ_Uint16 {
    RZ_CSS_PROP_BORDER_COLOR = 1,
    RZ_CSS_PROP_BORDER_STYLE = 2,
    RZ_CSS_PROP_FLOAT = 3,
    RZ_CSS_PROP_OVERFLOW = 4,
    RZ_CSS_PROP_PADDING = 5,
    RZ_CSS_PROP_PADDING_LEFT = 6,
    RZ_CSS_PROP_PADDING_RIGHT = 7,
    RZ_CSS_PROP_PADDING_TOP = 8,
    RZ_CSS_PROP_PADDING_BOTTOM = 9,
    RZ_CSS_PROP_MARGIN = 10,
    RZ_CSS_PROP_MARGIN_LEFT = 11,
    RZ_CSS_PROP_MARGIN_RIGHT = 12,
    RZ_CSS_PROP_MARGIN_TOP = 13,
    RZ_CSS_PROP_MARGIN_BOTTOM = 14,
    RZ_CSS_PROP_PAGE_BREAK_AFTER = 15,
    RZ_CSS_PROP_DISPLAY = 16,
    RZ_CSS_PROP_HEIGHT = 17,
    RZ_CSS_PROP_WIDTH = 18,
    RZ_CSS_PROP_BACKGROUND_COLOR = 19,
    RZ_CSS_PROP_CLEAR = 20,
    RZ_CSS_PROP_BORDER_WIDTH = 21,
    RZ_CSS_PROP_BORDER_LEFT_WIDTH = 22,
    RZ_CSS_PROP_BORDER_RIGHT_WIDTH = 23,
    RZ_CSS_PROP_BORDER_TOP_WIDTH = 24,
    RZ_CSS_PROP_BORDER_BOTTOM_WIDTH = 25,
    RZ_CSS_PROP_BORDER_LEFT_COLOR = 26,
    RZ_CSS_PROP_BORDER_RIGHT_COLOR = 27,
    RZ_CSS_PROP_BORDER_TOP_COLOR = 28,
    RZ_CSS_PROP_BORDER_BOTTOM_COLOR = 29,
    RZ_CSS_PROP_BORDER_LEFT_STYLE = 30,
    RZ_CSS_PROP_BORDER_RIGHT_STYLE = 31,
    RZ_CSS_PROP_BORDER_TOP_STYLE = 32,
    RZ_CSS_PROP_BORDER_BOTTOM_STYLE = 33,
    RZ_CSS_PROP_BORDER = 34,
    RZ_CSS_PROP_BORDER_TOP = 35,
    RZ_CSS_PROP_BORDER_RIGHT = 36,
    RZ_CSS_PROP_BORDER_BOTTOM = 37,
    RZ_CSS_PROP_BORDER_LEFT = 38,
    RZ_CSS_PROP_ROWSPAN = 39,          // internal
    RZ_CSS_PROP_COLSPAN = 40,          // internal
    RZ_CSS_PROP_CAPTION_SIDE = 41,
    RZ_CSS_PROP_BOX_FLAGS = 42,        // internal
    RZ_CSS_PROP_WAP_ACCESSKEY = 43,
    RZ_CSS_PROP_WAP_INPUT_FORMAT = 44,
    RZ_CSS_PROP_WAP_INPUT_REQUIRED = 45,
    RZ_CSS_PROP_FIRST_BASELINE = 46,   // internal
    RZ_CSS_PROP_LIST_VALUE = 47,       // internal
    RZ_CSS_PROP_XYZ_FOCUS_BEHAVIOR = 48,
    RZ_CSS_PROP_BACKGROUND = 49,
    RZ_CSS_PROP_WAP_MARQUEE_STYLE = 50,
    RZ_CSS_PROP_WAP_MARQUEE_LOOP = 51,
    RZ_CSS_PROP_WAP_MARQUEE_DIR = 52,
    RZ_CSS_PROP_WAP_MARQUEE_SPEED = 53,
    RZ_CSS_PROP_XYZ_MARQUEE_AMOUNT = 54,
    RZ_CSS_PROP_XYZ_TABLE_ALIGN = 55,
    RZ_CSS_PROP_CELLPADDING = 56,      // internal
    RZ_CSS_PROP_XYZ_IMODE_QUOTES = 57,
    RZ_CSS_PROP_XYZ_NOSHADE = 58,
    RZ_CSS_PROP_ANONYMOUS = 59,        // internal
    RZ_CSS_PROP_XYZ_IS_BODY = 60,
    RZ_CSS_PROP_TABINDEX = 62,         // internal
    RZ_CSS_PROP_ANCHOR_ID = 63,        // internal
    RZ_CSS_PROP_FONT_FAMILY = 128,
    RZ_CSS_PROP_FONT_SIZE = 129,
    RZ_CSS_PROP_FONT_STYLE = 130,
    RZ_CSS_PROP_FONT_WEIGHT = 131,
    RZ_CSS_PROP_LIST_STYLE_TYPE = 132,
    RZ_CSS_PROP_LIST_STYLE_IMAGE = 133,
    RZ_CSS_PROP_TEXT_ALIGN = 134,
    RZ_CSS_PROP_TEXT_INDENT = 135,
    RZ_CSS_PROP_COLOR = 136,
    RZ_CSS_PROP_FONT_VARIANT = 137,
    RZ_CSS_PROP_TEXT_TRANSFORM = 138,
    RZ_CSS_PROP_WHITE_SPACE = 139,
    RZ_CSS_PROP_VISIBILITY = 140,
    RZ_CSS_PROP_LIST_STYLE_POSITION = 141,
    RZ_CSS_PROP_LINE_HEIGHT = 142,
    RZ_CSS_PROP_VERTICAL_ALIGN = 143,
    RZ_CSS_PROP_TEXT_DECORATION = 144,
    RZ_CSS_PROP_FONT = 145,
    RZ_CSS_PROP_LIST_STYLE = 146,
    RZ_CSS_PROP_FONT_OBJECT = 147,     // internal
    RZ_CSS_PROP_DIRECTION = 149,       // internal
};
constexpr RZ_Uint16 RZ_CSS_PROP_INHERITED = 0x80;
inline bool RZ_CSS_IsInheritedProperty(RZ_Uint16 token) { return (token & RZ_CSS_PROP_INHERITED) != 0; }

// ---- Keyword tokens ----

enum : RZ_Uint16 {
    RZ_CSS_KW_NONE = 0,
    RZ_CSS_KW_LEFT = 1,
    RZ_CSS_KW_RIGHT = 2,
    RZ_CSS_KW_NORMAL = 3,
    RZ_CSS_KW_ITALIC = 4,
    RZ_CSS_KW_BOLD = 5,
    RZ_CSS_KW_DISC = 6,
    RZ_CSS_KW_CIRCLE = 7,
    RZ_CSS_KW_SQUARE = 8,
    RZ_CSS_KW_DECIMAL = 9,
    RZ_CSS_KW_LOWER_ROMAN = 10,
    RZ_CSS_KW_UPPER_ROMAN = 11,
    RZ_CSS_KW_LOWER_ALPHA = 12,
    RZ_CSS_KW_UPPER_ALPHA = 13,
    RZ_CSS_KW_ALWAYS = 20,
    RZ_CSS_KW_AVOID = 21,
    RZ_CSS_KW_CENTER = 22,
    RZ_CSS_KW_UNDERLINE = 24,
    RZ_CSS_KW_BLINK = 26,
    RZ_CSS_KW_INLINE = 27,
    RZ_CSS_KW_BLOCK = 28,
    RZ_CSS_KW_LIST_ITEM = 30,
    RZ_CSS_KW_WAP_MARQUEE = 31,
    RZ_CSS_KW_TOP = 36,
    RZ_CSS_KW_BOTTOM = 37,
    RZ_CSS_KW_BASELINE = 38,
    RZ_CSS_KW_INHERIT = 39,
    RZ_CSS_KW_AUTO = 40,
    RZ_CSS_KW_BOTH = 41,
    RZ_CSS_KW_VISIBLE = 43,
    RZ_CSS_KW_HIDDEN = 44,
    RZ_CSS_KW_COLLAPSE = 45,
    RZ_CSS_KW_PRE = 46,
    RZ_CSS_KW_NOWRAP = 47,
    RZ_CSS_KW_CAPITALIZE = 48,
    RZ_CSS_KW_UPPERCASE = 49,
    RZ_CSS_KW_LOWERCASE = 50,
    RZ_CSS_KW_SMALL_CAPS = 51,
    RZ_CSS_KW_BOLDER = 52,
    RZ_CSS_KW_LIGHTER = 53,
    RZ_CSS_KW_SOLID = 55,  // and double, dashed, dotted, ridge, groove, inset, outset
    RZ_CSS_KW_XX_SMALL = 58,
    RZ_CSS_KW_X_SMALL = 59,
    RZ_CSS_KW_SMALL = 60,
    RZ_CSS_KW_XX_LARGE = 61,
    RZ_CSS_KW_X_LARGE = 62,
    RZ_CSS_KW_LARGE = 63,
    RZ_CSS_KW_SMALLER = 64,
    RZ_CSS_KW_LARGER = 65,
    RZ_CSS_KW_MEDIUM = 66,
    RZ_CSS_KW_OBLIQUE = 67,
    RZ_CSS_KW_THIN = 68,
    RZ_CSS_KW_THICK = 69,
    RZ_CSS_KW_INSIDE = 70,
    RZ_CSS_KW_TRANSPARENT = 71,
    RZ_CSS_KW_AQUA = 72,
    RZ_CSS_KW_BLACK = 73,
    RZ_CSS_KW_BLUE = 74,
    RZ_CSS_KW_FUCHSIA = 75,
    RZ_CSS_KW_GRAY = 76,
    RZ_CSS_KW_GREEN = 77,
    RZ_CSS_KW_LIME = 78,
    RZ_CSS_KW_MAROON = 79,
    RZ_CSS_KW_NAVY = 80,
    RZ_CSS_KW_OLIVE = 81,
    RZ_CSS_KW_PURPLE = 82,
    RZ_CSS_KW_RED = 83,
    RZ_CSS_KW_SILVER = 84,
    RZ_CSS_KW_TEAL = 85,
    RZ_CSS_KW_WHITE = 86,
    RZ_CSS_KW_YELLOW = 87,
    RZ_CSS_KW_MIDDLE = 88,
    RZ_CSS_KW_SUB = 89,
    RZ_CSS_KW_SUPER = 90,
    RZ_CSS_KW_OUTSIDE = 91,
    RZ_CSS_KW_SCROLL = 92,
    RZ_CSS_KW_SLIDE = 93,
    RZ_CSS_KW_ALTERNATE = 94,
    RZ_CSS_KW_INFINITE = 95,
    RZ_CSS_KW_LTR = 96,
    RZ_CSS_KW_RTL = 97,
    RZ_CSS_KW_SLOW = 98,
    RZ_CSS_KW_FAST = 99,
    RZ_CSS_KW_FOCUS_BORDER = 100,  // internal: a focused box widens its borders
    RZ_CSS_KW_TRUE = 103,
    RZ_CSS_KW_FALSE = 104,
    RZ_CSS_KW_JUSTIFY = 106,
    RZ_CSS_KW_STEPPED = 102,       // internal border style: stepped inward
};

// Bits of an integer text-decoration.
constexpr RZ_Int32 RZ_CSS_DECORATION_UNDERLINE = 1;
constexpr RZ_Int32 RZ_CSS_DECORATION_BLINK = 8;

// ---- The property table ----

struct RZ_CSS_PropertyEntry {
    const char16_t* name;
    RZ_Uint32 token;
    RZ_Uint32 typeMask;  // bit n: values of type n are accepted
};
struct RZ_CSS_KeywordEntry {
    const char16_t* name;
    RZ_Uint32 token;
};

struct RZ_CSS_PropertyTable_Class_t {
    RZ_Object_Class_t core;
    RZ_Uint32 propertyCount;
    const RZ_CSS_PropertyEntry* properties;
    RZ_Uint32 keywordCount;
    const RZ_CSS_KeywordEntry* keywords;
};
struct RZ_CSS_PropertyTable_t {
    RZ_Object_Core_t core;
};
extern const RZ_CSS_PropertyTable_Class_t RZ_CSS_PropertyTable_Class;
extern const RZ_CSS_PropertyTable_t RZ_CSS_PropertyTable;

// The entry of a name, compared without regard to ASCII letter case over
// the whole name; null when there is none.
const RZ_CSS_PropertyEntry* RZ_CSS_PropertyTable_GetPropertyEntry(const RZ_CSS_PropertyTable_t* table,
                                                                  const RZ_Ucs2* name);
// 1 and the token, or 20.
RZ_Status_t RZ_CSS_PropertyTable_GetKeywordToken(const RZ_CSS_PropertyTable_t* table, const RZ_Ucs2* name,
                                                 RZ_Uint16* token);
// Null for a token without entry (every internal property).
const RZ_CSS_PropertyEntry* RZ_CSS_PropertyTable_GetPropertyEntryByToken(const RZ_CSS_PropertyTable_t* table,
                                                                         RZ_Uint16 token);

// ---- Keywords to integers ----

struct RZ_CSS_TokenToIntEntry {
    RZ_Uint32 token;
    RZ_Int32 value;
};
struct RZ_CSS_TokenToInt_Class_t {
    RZ_Object_Class_t core;
    RZ_Uint32 fontSizeCount;
    const RZ_CSS_TokenToIntEntry* fontSizes;
    RZ_Uint32 borderWidthCount;
    const RZ_CSS_TokenToIntEntry* borderWidths;
};
struct RZ_CSS_TokenToInt_t {
    RZ_Object_Core_t core;
};
extern const RZ_CSS_TokenToInt_Class_t RZ_CSS_TokenToInt_Class;
extern const RZ_CSS_TokenToInt_t RZ_CSS_TokenToInt;

// The colour 0xRRGGBB of one of the 16 colour keywords, else -1.
RZ_Int32 RZ_CSS_TokenToInt_GetColor(RZ_Uint16 keyword);
// normal 400, bold 700; bolder and lighter step by 100 from the parent's
// weight (400 when no ancestor of the box has an integer weight), within
// 100 and 900 as the step starts; else -1.
RZ_Int32 RZ_CSS_TokenToInt_GetFontWeight(RZ_Uint16 keyword, RZ_LMgr_Box_t* box);
// A named size in pixels; larger and smaller from the box's current size
// (12 when it has none); else -1.
RZ_Int32 RZ_CSS_TokenToInt_GetFontSize(const RZ_CSS_TokenToInt_t* table, RZ_Uint16 keyword, RZ_LMgr_Box_t* box);
// thin 1, medium 2, thick 3; else -1.
RZ_Int32 RZ_CSS_TokenToInt_GetBorderWidth(const RZ_CSS_TokenToInt_t* table, RZ_Uint16 keyword);
