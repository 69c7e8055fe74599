/*
 * Turns the lexical pieces of a declaration (hash colours, rgb() calls, numbers with units, URLs
 * and keywords) into typed property values. The int-returning setters answer 1 once they have
 * written the value, and 0 with the value left untouched. Most work on their arguments alone, but
 * rgb() goes back to the sheet text through the parser's reader, and images go through the
 * processor's loader.
 */
#include "rz_css_propval.h"

#include "rz_css_processor.h"
#include "rz_text.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// Gives -1 for anything that is not a hex digit, since 0 is a valid digit.
int Hex(RZ_Ucs2 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Converting a float that does not fit is undefined in C++, so NaN becomes 0 and values out of
// range stop at the 32-bit limits. Within range the fraction is dropped towards zero: 3.9 gives 3
// and -3.9 gives -3.
RZ_Int32 RZ_CSS_TruncateToInt(float number) {
    if (!(number == number)) return 0;
    if (number >= 2147483647.0f) return 0x7FFFFFFF;
    if (number <= -2147483648.0f) return static_cast<RZ_Int32>(0x80000000u);
    return static_cast<RZ_Int32>(number);
}

// The string matters only for the hash form; rgb() is read again from its token. Colour names are
// not handled here but in SetKeyword.
int RZ_CSS_PropVal_SetColor(RZ_CSS_TextParser_t* parser, RZ_LMgr_PropertyValue_t* value,
                            const RZ_CSS_LexicalValue_t* lexical, const RZ_Ucs2* string) {
    if (lexical->kind == RZ_CSS_TOKEN_HASH) return RZ_CSS_PropVal_SetHexColor(value, string);
    if (lexical->kind == RZ_CSS_TOKEN_RGB) return RZ_CSS_PropVal_SetRgbColor(parser, value, lexical);
    return 0;
}

// Expects the digits without the '#', which would fail as a non-digit. Six digits are packed as
// they come; with three, each is pushed twice, so "f80" grows from 0xFF through 0xFF88 to
// 0xFF8800.
int RZ_CSS_PropVal_SetHexColor(RZ_LMgr_PropertyValue_t* value, const RZ_Ucs2* digits) {
    if (!digits) return 0;
    const RZ_Uint32 count = RZ_Str_StrlenWide(digits);
    if (count != 3 && count != 6) return 0;
    RZ_Uint32 rgb = 0;
    for (RZ_Uint32 i = 0; i < count; ++i) {
        const int digit = Hex(digits[i]);
        if (digit < 0) return 0;
        rgb = (rgb << 4) | static_cast<RZ_Uint32>(digit);
        if (count == 3) rgb = (rgb << 4) | static_cast<RZ_Uint32>(digit);
    }
    *value = RZ_CSS_Value_Color(rgb);
    return 1;
}

// The component is written only on success. The token's text is a fresh copy that has to be freed
// here.
RZ_Status_t RZ_CSS_PropVal_GetColorComponent(RZ_CSS_TextParser_t* parser, const RZ_CSS_LexicalValue_t* argument,
                                             RZ_Uint8* component) {
    if (argument->kind != RZ_CSS_TOKEN_NUMBER && argument->kind != RZ_CSS_TOKEN_PERCENTAGE) return RZ_STAT_FAILURE;
    RZ_Ucs2* text = RZ_CSS_Token_GetString(&argument->token, parser->reader.encoding);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Ucs2* end = nullptr;
    RZ_Int32 number = RZ_Str_Strtol(text, &end, 10);
    // A number too large for 32 bits counts as far beyond the limit.
    if (!end) number = text[0] == '-' ? -1 : 0x7FFFFFFF;
    RZ_Mem_Free(text);
    // Below zero is zero, as CSS 2 clamps the components.
    if (number < 0) number = 0;
    if (argument->kind == RZ_CSS_TOKEN_NUMBER) {
        if (number > 255) number = 255;
    } else {
        if (number > 100) number = 100;
        number = number * 255 / 100;
    }
    *component = static_cast<RZ_Uint8>(number & 0xFF);
    return RZ_STAT_SUCCESS;
}

// The token marks only where the call starts, so the reader is moved back there, the three
// arguments are read again, and the reader returns to where it was. For rgb(255, 128, 0) the
// result is 0xFF8000.
int RZ_CSS_PropVal_SetRgbColor(RZ_CSS_TextParser_t* parser, RZ_LMgr_PropertyValue_t* value,
                               const RZ_CSS_LexicalValue_t* lexical) {
    RZ_CSS_Reader_t* reader = &parser->reader;
    const RZ_Uint32 saved = reader->position;
    int result = 0;
    RZ_CSS_LexicalValue_t arguments[3]{};
    // A token start before the buffer would wrap to a huge offset in the unsigned cast, so it is
    // refused first.
    if (lexical->token.storage && lexical->token.storage >= reader->buffer &&
        RZ_CSS_Reader_SetPosition(reader, static_cast<RZ_Uint32>(lexical->token.storage - reader->buffer)) ==
            RZ_STAT_SUCCESS &&
        RZ_CSS_TextParser_ReadRgbArguments(parser, &arguments[0], &arguments[1], &arguments[2])) {
        RZ_Uint8 bytes[3] = {};
        result = 1;
        // The first bad component ends the loop, and the colour is stored only when all three are
        // good.
        for (int i = 0; i < 3 && result; ++i)
            if (RZ_CSS_PropVal_GetColorComponent(parser, &arguments[i], &bytes[i]) != RZ_STAT_SUCCESS) result = 0;
        if (result) *value = RZ_CSS_Value_Color((RZ_Uint32{bytes[0]} << 16) | (RZ_Uint32{bytes[1]} << 8) | bytes[2]);
    }
    // Runs on failure as well; otherwise the parser would go on from inside the rgb() call.
    reader->position = saved;
    return result;
}

// Pixels become whole numbers at once; the other units keep their float and their unit, with no
// conversion here. Whether the property accepts the resulting type is not checked.
int RZ_CSS_PropVal_SetNumber(RZ_Uint16 propertyToken, RZ_LMgr_PropertyValue_t* value, RZ_Uint8 unitKind,
                             float number) {
    switch (unitKind) {
        case RZ_CSS_TOKEN_EM: *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_Em, number); return 1;
        case RZ_CSS_TOKEN_EX: *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_Ex, number); return 1;
        case RZ_CSS_TOKEN_PX: *value = RZ_CSS_Value_Px(RZ_CSS_TruncateToInt(number)); return 1;
        case RZ_CSS_TOKEN_IN: *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_In, number); return 1;
        case RZ_CSS_TOKEN_CM: *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_Cm, number); return 1;
        case RZ_CSS_TOKEN_MM: *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_Mm, number); return 1;
        case RZ_CSS_TOKEN_PT: *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_Pt, number); return 1;
        case RZ_CSS_TOKEN_PERCENTAGE: *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, number); return 1;
        case RZ_CSS_TOKEN_PC: *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_Pc, number); return 1;
        case RZ_CSS_TOKEN_NUMBER:
            // These properties accept the integer type but not the number type in the property
            // table, so a bare number is truncated for them. Elsewhere the fraction matters: a
            // line-height of 1.5 must stay 1.5.
            if (propertyToken == RZ_CSS_PROP_WAP_MARQUEE_LOOP || propertyToken == RZ_CSS_PROP_WAP_MARQUEE_SPEED ||
                propertyToken == RZ_CSS_PROP_FONT_WEIGHT)
                *value = RZ_CSS_Value_Integer(RZ_CSS_TruncateToInt(number));
            else
                *value = RZ_CSS_Value_Float(RZ_CSS_ValueType_Number, number);
            return 1;
        default:
            return 0;
    }
}

// A result of 1 does not mean that an image is present: while it loads, the value has the image
// type and a null object. A finished image is a new object that passes to whoever holds the value.
int RZ_CSS_PropVal_SetImage(RZ_LMgr_PropertyValue_t* value, const RZ_Ucs2* url, RZ_CSS_Processor_t* processor) {
    if (!processor || !url) return 0;
    // A text over the caller's characters, not copied; the processor takes
    // the text object.
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(url), 0, 0);
    if (!text) return 0;
    *value = RZ_CSS_Value_Object(RZ_CSS_ValueType_Image, RZ_CSS_Processor_LoadImage(processor, text));
    return 1;
}

// The order of the tests decides what a shared keyword means: medium is 12 px for font-size and
// font, but 2 px for border-width. The box serves only the relative keywords, larger, smaller,
// bolder and lighter.
int RZ_CSS_PropVal_SetKeyword(RZ_Uint16 propertyToken, RZ_LMgr_PropertyValue_t* value, RZ_Uint16 keyword,
                              RZ_LMgr_Box_t* box) {
    if (propertyToken == RZ_CSS_PROP_FONT_SIZE || propertyToken == RZ_CSS_PROP_FONT) {
        const RZ_Int32 size = RZ_CSS_TokenToInt_GetFontSize(&RZ_CSS_TokenToInt, keyword, box);
        if (size >= 0) {
            *value = RZ_CSS_Value_Px(size);
            return 1;
        }
    }
    // For the font shorthand this is reached when the keyword is no size, so bold becomes the
    // integer 700. For other properties normal skips this and stays a token.
    if (propertyToken == RZ_CSS_PROP_FONT_WEIGHT || propertyToken == RZ_CSS_PROP_FONT) {
        const RZ_Int32 weight = RZ_CSS_TokenToInt_GetFontWeight(keyword, box);
        if (weight >= 0) {
            *value = RZ_CSS_Value_Integer(weight);
            return 1;
        }
    }
    // Tried for whatever property is left, as the colour tokens have no other meaning. Zero must
    // pass the test below, because black is 0.
    const RZ_Int32 colour = RZ_CSS_TokenToInt_GetColor(keyword);
    if (colour >= 0) {
        *value = RZ_CSS_Value_Color(static_cast<RZ_Uint32>(colour));
        return 1;
    }
    const RZ_Int32 width = RZ_CSS_TokenToInt_GetBorderWidth(&RZ_CSS_TokenToInt, keyword);
    if (width >= 0) {
        *value = RZ_CSS_Value_Px(width);
        return 1;
    }
    *value = RZ_CSS_Value_Token(keyword);
    return 1;
}
