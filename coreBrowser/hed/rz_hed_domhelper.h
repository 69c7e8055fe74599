// DOM helpers: the layer through which content handlers read the markup
// DOM. Attribute values and texts come back as UCS-2 strings with character
// entity references resolved from the helper's entity set and "$" variable
// references from its variable context (whose names and values are UCS-2),
// elements are found by token and attribute, and strings of any markup
// encoding are appended into UCS-2 strings. Entity sets are the constant
// tables of entity names a document type knows.
#pragma once

#include "rz_dom.h"
#include "rz_hed_context.h"

struct RZ_HED_EntityEntry_t {
    const char* name;
    RZ_Ucs2 character;
};
struct RZ_HED_EntitySet_Class_t {
    RZ_Object_Class_t core;
    RZ_Uint32 count;
    const RZ_HED_EntityEntry_t* entries;  // sorted by name in byte order
};
struct RZ_HED_EntitySet_t {
    RZ_Object_Core_t core;
};
// The character of a name (case matters), 0 when the set has none.
RZ_Ucs2 RZ_HED_EntitySet_GetEntityChar(const RZ_HED_EntitySet_t* set, const RZ_Ucs2* name);

struct RZ_HED_DomHelper_t {
    const RZ_HED_EntitySet_t* entitySet;  // null: none
    RZ_HED_Context_t* variableContext;    // null: no variable is defined
    RZ_Uint8 resolveReferences;           // 1: references in built values are resolved
};

// Variable conversions (the WBXML extension codes).
constexpr RZ_Uint32 RZ_HED_VAR_ESCAPE = 0x40;
constexpr RZ_Uint32 RZ_HED_VAR_UNESCAPE = 0x41;
constexpr RZ_Uint32 RZ_HED_VAR_NOESCAPE = 0x42;

// Result strings own their storage (freed with RZ_String_deleteStorage); an
// out string is empty after a failure.

// The attribute's value: 1; 20 when absent or empty; 190 for a node that is
// neither an element nor a processing instruction; 10.
RZ_Status_t RZ_HED_DomHelper_GetAttributeValue(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint16 token,
                                               RZ_String_t* value);
// True when the attribute's value equals the UCS-2 value.
RZ_Bool RZ_HED_DomHelper_AttributeEquals(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* element, RZ_Uint16 token,
                                         const RZ_Ucs2* value);
// The element's page-qualified tag token; the token of "zzzunknown" for a
// name the dictionary does not know (0 without one).
RZ_Uint16 RZ_HED_DomHelper_GetElementToken(RZ_DOM_Node_t* element);
// True when the element has the token and, with a value, the attribute
// equal to it.
RZ_Bool RZ_HED_DomHelper_ElementMatches(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint16 elementToken,
                                        RZ_Uint16 attributeToken, const RZ_Ucs2* value);

// A text node's text (a CDATA section's as it stands): 1 with the string
// and its encoding (1000); 0 for another node or no text; 10 or 11.
RZ_Status_t RZ_HED_DomHelper_GetText(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint32 forceResolved,
                                     RZ_String_t* text, RZ_Uint32* encoding);
// Every text below the element joined in document order: 1, 20 when there is
// none, 10.
RZ_Status_t RZ_HED_DomHelper_GetChildrenText(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* element, RZ_String_t* text);
// The node itself when it matches, else the first matching child, else the
// first match in each child's subtree with one level less; `depth` 0 tests
// only the node. Null when none.
RZ_DOM_Node_t* RZ_HED_DomHelper_FindElement(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint32 depth,
                                            RZ_Uint16 elementToken, RZ_Uint16 attributeToken, const RZ_Ucs2* value);
// The IANA MIB of the node's document.
RZ_Uint32 RZ_HED_DomHelper_GetCharacterEncoding(RZ_DOM_Node_t* node);
// The dictionary's name of an attribute token (bit 31 set, or a 16-bit
// attribute token with `attribute`), or of a tag token: 1, 20 when the
// dictionary has none, 10.
RZ_Status_t RZ_HED_DomHelper_GetTokenName(RZ_DOM_Node_t* node, RZ_Uint32 token, RZ_Bool attribute, RZ_String_t* name);
// Logs the elements and texts below the node at level 3, one line each.
void RZ_HED_DomHelper_PrintDomTree(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node);

// Appends a string of any markup encoding to a UCS-2 destination (an empty
// destination becomes a copy): 1 or the conversion's status.
RZ_Status_t RZ_HED_DomHelper_AppendString(RZ_String_t* destination, const RZ_String_t* source, RZ_Uint32 encoding);
RZ_Status_t RZ_HED_DomHelper_AppendText(RZ_String_t* destination, const RZ_Ucs2* text);

// ---- References ----

// The text in its encoding with entity references (with a set) and then
// variable references (with a context) resolved: 1 with a new UCS-2 string;
// 10; 189 when the text does not convert.
RZ_Status_t RZ_HED_DomHelper_ResolveText(const RZ_String_t* text, RZ_Uint32 encoding, const RZ_HED_EntitySet_t* set,
                                         RZ_HED_Context_t* context, RZ_String_t* out);
// Tests: resolve every text of a node or attribute (true), or only one
// that holds a reference the resolution looks for (false, the default).
void RZ_HED_DomHelper_ResolveEveryTextForTest(bool every);
// Each: 1 with a new UCS-2 string when anything was replaced, 189 when
// nothing was (out empty), 10.
RZ_Status_t RZ_HED_DomHelper_ResolveEntities(const RZ_Ucs2* text, const RZ_HED_EntitySet_t* set, RZ_String_t* out);
RZ_Status_t RZ_HED_DomHelper_ResolveVariables(const RZ_Ucs2* text, RZ_HED_Context_t* context, RZ_String_t* out);
// A variable's value with a conversion as a new UCS-2 string; null when the
// variable is undefined (or there is no context).
RZ_Ucs2* RZ_HED_DomHelper_GetVariableValue(RZ_HED_Context_t* context, RZ_Uint32 conversion, const RZ_Ucs2* name);
// "e"/"escape...", "u"/"unesc...", "n"/"noesc..." (any case) as their codes;
// 0 for others. `length` characters of the text are looked at.
RZ_Uint32 RZ_HED_DomHelper_ParseConversion(const RZ_Ucs2* text, RZ_Uint32 length);
