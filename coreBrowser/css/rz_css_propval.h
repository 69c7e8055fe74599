// The value converters: one lexical value of a declaration (a hash colour,
// an rgb() function, a number with its unit, a "url(" image, a keyword)
// into a property value. Each gives 1 when it made a value, 0 when the
// lexical value cannot become one (the declaration is then dropped).
#pragma once

#include "rz_css_parser.h"
#include "rz_css_property.h"

struct RZ_CSS_Processor_t;

// A number truncated toward zero, held within the 32-bit range.
RZ_Int32 RZ_CSS_TruncateToInt(float number);

// A hash value (kind 3, `string` its digits) or an rgb() function (kind 40).
int RZ_CSS_PropVal_SetColor(RZ_CSS_TextParser_t* parser, RZ_LMgr_PropertyValue_t* value,
                            const RZ_CSS_LexicalValue_t* lexical, const RZ_Ucs2* string);
// Three or six hexadecimal digits.
int RZ_CSS_PropVal_SetHexColor(RZ_LMgr_PropertyValue_t* value, const RZ_Ucs2* digits);
// The three arguments read again from the lexical value's text; the
// reader's position is kept.
int RZ_CSS_PropVal_SetRgbColor(RZ_CSS_TextParser_t* parser, RZ_LMgr_PropertyValue_t* value,
                               const RZ_CSS_LexicalValue_t* lexical);
// One component: 1 and its byte, 0 for a kind other than a number or a
// percentage, 10 when out of memory.
RZ_Status_t RZ_CSS_PropVal_GetColorComponent(RZ_CSS_TextParser_t* parser, const RZ_CSS_LexicalValue_t* argument,
                                             RZ_Uint8* component);
int RZ_CSS_PropVal_SetNumber(RZ_Uint16 propertyToken, RZ_LMgr_PropertyValue_t* value, RZ_Uint8 unitKind,
                             float number);
// The image of a URL from the processor (null while it loads).
int RZ_CSS_PropVal_SetImage(RZ_LMgr_PropertyValue_t* value, const RZ_Ucs2* url, RZ_CSS_Processor_t* processor);
int RZ_CSS_PropVal_SetKeyword(RZ_Uint16 propertyToken, RZ_LMgr_PropertyValue_t* value, RZ_Uint16 keyword,
                              RZ_LMgr_Box_t* box);
