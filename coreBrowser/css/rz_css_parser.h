// The style-sheet grammar: a CSS 2 subset for mobile pages (type, class, id
// and attribute-equality selectors, pseudo-classes, the descendant
// combinator, @import and @media for "all", "screen" and "handheld"), read
// through an embedded reader and reported to an event listener: one event
// per selector of every rule set (its text in the buffer, the element name
// of its last simple selector, its specificity) and one per accepted
// @import. Nothing is stored: the rule list keeps pointers into the buffer,
// and the matcher and the declaration handling read the stored text again
// with the operations below.
#pragma once

#include "rz_css_reader.h"

// ---- The event listener ----

struct RZ_CSS_EventListener_t {
    RZ_Object_Core_t core;
    RZ_Uint32 encoding;  // the sheet being parsed, set before the first event
};
struct RZ_CSS_EventListener_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*slot1)(RZ_CSS_EventListener_t* listener);
    RZ_Status_t (*slot2)(RZ_CSS_EventListener_t* listener);
    RZ_Status_t (*selector)(RZ_CSS_EventListener_t* listener, RZ_Uint8* selectorText,
                            const RZ_CSS_Token_t* elementToken, RZ_Uint32 specificity);
    RZ_Status_t (*import)(RZ_CSS_EventListener_t* listener, const RZ_CSS_Token_t* urlToken);
    RZ_Status_t (*slot5)(RZ_CSS_EventListener_t* listener);
};
extern const RZ_CSS_EventListener_Class_t RZ_CSS_EventListener_Class;
// The defaults of the slots: success.
RZ_Status_t RZ_CSS_EventListener_Nothing(RZ_CSS_EventListener_t* listener);
RZ_Status_t RZ_CSS_EventListener_Selector(RZ_CSS_EventListener_t* listener, RZ_Uint8* selectorText,
                                          const RZ_CSS_Token_t* elementToken, RZ_Uint32 specificity);
RZ_Status_t RZ_CSS_EventListener_Import(RZ_CSS_EventListener_t* listener, const RZ_CSS_Token_t* urlToken);

// ---- Records ----

struct RZ_CSS_SimpleSelector_t {
    RZ_CSS_Token_t namespacePrefix;  // parsed, never matched
    RZ_CSS_Token_t elementName;      // empty for none or "*"
    RZ_Uint32 specificity;
    RZ_Uint8* conditions;            // the first condition, null for none
};

// Condition types: 1 id, 2 class, 3 attribute equality, 18 to 22 the
// pseudo-classes.
enum : RZ_Uint8 {
    RZ_CSS_CONDITION_ID = 1,
    RZ_CSS_CONDITION_CLASS = 2,
    RZ_CSS_CONDITION_ATTRIBUTE = 3,
};

struct RZ_CSS_LexicalValue_t {
    RZ_CSS_Token_t token;
    RZ_Uint8 kind;   // 3 hash, 28 identifier, 29 to 38 numbers, 39 URI, 40 rgb(, 41 string
    RZ_Uint8* next;  // where the next value of the declaration starts, null for the last
};

// ---- The parser ----

struct RZ_CSS_TextParser_t {
    RZ_Object_Core_t core;
    RZ_CSS_EventListener_t* eventListener;  // borrowed, set while parsing
    RZ_CSS_Reader_t reader;
};
extern const RZ_Object_DynamicClass_t RZ_CSS_TextParser_Class;

RZ_Status_t RZ_CSS_TextParser_Initialize(RZ_CSS_TextParser_t* parser, RZ_Uint8* buffer, RZ_Uint32 length,
                                         RZ_Uint32 encoding);
// The byte-order mark and "@charset" rule read; the encoding afterwards.
RZ_Uint32 RZ_CSS_TextParser_GetEncoding(RZ_CSS_TextParser_t* parser);
// The whole sheet from the reader's position; 1 when its end was reached.
RZ_Status_t RZ_CSS_TextParser_Parse(RZ_CSS_TextParser_t* parser, RZ_CSS_EventListener_t* listener);
// 22 after one simple selector; 23 when a "," or "{" comes next (given
// back); 21; 0.
RZ_Status_t RZ_CSS_TextParser_ReadSimpleSelector(RZ_CSS_TextParser_t* parser, RZ_CSS_SimpleSelector_t* record);
// 22 after one condition; 23 at white space, "," or "{" (given back); 21; 0.
RZ_Status_t RZ_CSS_TextParser_ParseCondition(RZ_CSS_TextParser_t* parser, RZ_Uint8* type, RZ_CSS_Token_t* value1,
                                             RZ_CSS_Token_t* value2);
// One declaration, at most `capacity` values kept; 22 after it, 23 at "}"
// or a NUL character, 0 otherwise.
RZ_Status_t RZ_CSS_TextParser_ParseDeclaration(RZ_CSS_TextParser_t* parser, RZ_CSS_Token_t* propertyName,
                                               RZ_CSS_LexicalValue_t* values, RZ_Uint32* count, RZ_Uint32 capacity,
                                               bool* important);
RZ_Status_t RZ_CSS_TextParser_ParsePropertyValue(RZ_CSS_TextParser_t* parser, RZ_CSS_LexicalValue_t* value);
// The three arguments of "rgb(" from the reader's position, each with its
// number token and kind (255 when no number); true when the separators and
// the closing ")" were found.
bool RZ_CSS_TextParser_ReadRgbArguments(RZ_CSS_TextParser_t* parser, RZ_CSS_LexicalValue_t* red,
                                        RZ_CSS_LexicalValue_t* green, RZ_CSS_LexicalValue_t* blue);
