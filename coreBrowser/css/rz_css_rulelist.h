// The rule list: a document's style sheets after parsing. The buffer list
// keeps every sheet's bytes alive in document order with its encoding and
// cascade priority; each rule is a pointer to its selector's text in its
// buffer with the selector's specificity and the buffer's number, grouped
// by the tag token of the element the selector ends with (0 for none, the
// universal group; 0xFFFF for a name the dictionary does not know), each
// group kept from the highest precedence to the lowest. The rule list is
// the grammar's listener; the processor is its subclass.
#pragma once

#include "rz_adt_vector.h"
#include "rz_css_parser.h"
#include "rz_wbxml_dictionary.h"

// ---- The buffer list ----

struct RZ_CSS_BufferEntry_t {
    RZ_Uint8* buffer;  // null while the sheet is loading
    RZ_Uint32 length;
    RZ_Uint32 encoding;
    RZ_Uint8 doNotFree;  // 0: freed with the list
    RZ_Uint8 priority;   // higher wins at equal specificity
};

struct RZ_CSS_BufferList_t {
    RZ_Object_Core_t core;
    RZ_ADT_ResizableVector_t* bufferList;  // entries in order of arrival
};
extern const RZ_Object_DynamicClass_t RZ_CSS_BufferList_Class;

// The most buffers a document holds: numbers and priorities are 8-bit and
// 255 means none.
constexpr RZ_Uint32 RZ_CSS_MAX_BUFFERS = 254;
constexpr RZ_Uint8 RZ_CSS_NO_BUFFER = 255;

RZ_CSS_BufferList_t* RZ_CSS_BufferList_New();
// An entry whose priority is the number of entries before it; 0 when it
// cannot be made or the list is full.
RZ_Status_t RZ_CSS_BufferList_Append(RZ_CSS_BufferList_t* list, RZ_Uint8* buffer, RZ_Uint32 length,
                                     RZ_Uint32 encoding, RZ_Uint8 doNotFree);
RZ_Status_t RZ_CSS_BufferList_SetBuffer(RZ_CSS_BufferList_t* list, RZ_Uint8* buffer, RZ_Uint32 length,
                                        RZ_Uint32 encoding, RZ_Uint32 index);
// The last entry takes entry `index`'s priority; every other entry at or
// above it moves up by one.
RZ_Status_t RZ_CSS_BufferList_InheritPriority(RZ_CSS_BufferList_t* list, RZ_Uint32 index);
RZ_Uint8 RZ_CSS_BufferList_GetPriority(RZ_CSS_BufferList_t* list, RZ_Uint32 index);
RZ_Uint32 RZ_CSS_BufferList_GetEncoding(RZ_CSS_BufferList_t* list, RZ_Uint32 index);
RZ_Uint32 RZ_CSS_BufferList_GetSize(RZ_CSS_BufferList_t* list);
RZ_CSS_BufferEntry_t* RZ_CSS_BufferList_GetEntry(RZ_CSS_BufferList_t* list, RZ_Uint32 index);
// A parser over entry `index`; 0 when there is no such entry.
RZ_Status_t RZ_CSS_BufferList_InitParser(RZ_CSS_BufferList_t* list, RZ_CSS_TextParser_t* parser, RZ_Uint32 index);

// ---- The rule list ----

struct RZ_CSS_Rule_t {
    RZ_Uint8* selectorText;
    RZ_Uint16 specificity;
    RZ_Uint8 bufferIndex;
    RZ_Uint32 readIndex;  // of its parsed forms in the list's side table, RZ_CSS_NO_READ_FORMS for none
};
// The index sits in what was padding: a rule takes no more of the browser
// heap than before.
static_assert(sizeof(RZ_CSS_Rule_t) == sizeof(RZ_Uint8*) + 8, "a rule record stays its size");

// A rule's selector read once, at its first match, and its block read at
// its first match that holds. They live in a side table of the rule list
// outside the browser heap, so that the rules and the pages that fit the
// phone's budget stay as when selectors are read again at each match.
struct RZ_CSS_ParsedSelector_t;
struct RZ_CSS_ParsedDeclarations_t;
struct RZ_CSS_ReadForms_t {
    RZ_CSS_ParsedSelector_t* selector;
    RZ_CSS_ParsedDeclarations_t* declarations;
};
struct RZ_CSS_ReadFormsTable_t;
constexpr RZ_Uint32 RZ_CSS_NO_READ_FORMS = 0xFFFFFFFF;

struct RZ_CSS_ElementEntry_t {
    RZ_Uint16 elementToken;
    RZ_ADT_ResizableVector_t* rules;  // of rule records, in precedence order
};

constexpr RZ_Uint16 RZ_CSS_UNIVERSAL_GROUP = 0;
constexpr RZ_Uint16 RZ_CSS_UNKNOWN_GROUP = 0xFFFF;

struct RZ_CSS_RuleList_t {
    RZ_CSS_EventListener_t super;
    RZ_ADT_ResizableVector_t* elementList;  // of element entries
    RZ_CSS_BufferList_t* bufferList;
    const RZ_WBXML_Dictionary_t* dictionary;  // set by the creator
    RZ_Uint8 currentBufferIndex;              // 255 while none is parsed
    RZ_CSS_ReadFormsTable_t* readForms;       // the rules' parsed forms, outside the browser heap
};

struct RZ_CSS_RuleList_Class_t {
    RZ_CSS_EventListener_Class_t listener;
    RZ_Status_t (*parseBuffer)(RZ_CSS_RuleList_t* ruleList, RZ_Uint8* buffer, RZ_Uint32 length, RZ_Uint32 encoding,
                               RZ_Uint8 doNotFree);
};
extern const RZ_CSS_RuleList_Class_t RZ_CSS_RuleList_Class;

RZ_Status_t RZ_CSS_RuleList_Construct(RZ_Object_t* object, va_list* args);
void RZ_CSS_RuleList_Destruct(RZ_Object_t* object);
RZ_CSS_RuleList_t* RZ_CSS_RuleList_New();
// One more sheet appended and parsed (no character-set detection). With
// doNotFree 0 the list takes the bytes, also when they cannot be appended
// (they are freed then); the parse status, 0 when not appended.
RZ_Status_t RZ_CSS_RuleList_ParseBuffer(RZ_CSS_RuleList_t* ruleList, RZ_Uint8* buffer, RZ_Uint32 length,
                                        RZ_Uint32 encoding, RZ_Uint8 doNotFree);
RZ_Status_t RZ_CSS_RuleList_Selector(RZ_CSS_EventListener_t* listener, RZ_Uint8* selectorText,
                                     const RZ_CSS_Token_t* elementToken, RZ_Uint32 specificity);
RZ_Status_t RZ_CSS_RuleList_AddRule(RZ_CSS_RuleList_t* ruleList, const RZ_CSS_Token_t* elementToken,
                                    RZ_Uint32 encoding, RZ_Uint32 specificity, RZ_Uint8* selectorText);
// The rules of a group, null when there is none.
RZ_ADT_ResizableVector_t* RZ_CSS_RuleList_GetElementRules(RZ_CSS_RuleList_t* ruleList, RZ_Uint16 elementToken);
// The slot of a rule's parsed forms (empty until they are read), null when
// the rule has none.
RZ_CSS_ReadForms_t* RZ_CSS_RuleList_GetReadForms(RZ_CSS_RuleList_t* ruleList, const RZ_CSS_Rule_t* rule);
