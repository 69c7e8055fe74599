// Stand-in for the document layer's DOM helper (the document layer comes
// later): attribute values of the markup library's DOM as UCS-2 strings,
// with character entity references replaced from the helper's entity set
// when its resolve flag is 1 (no variable substitution), and the tag token
// of an element, the text of text nodes (entities replaced the same way),
// elements found by token, token names and the debug dump of a tree. Pages
// resolve with the XHTML entity set (rz_xhtml_entityset.h).
#pragma once

#include "rz_dom.h"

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
    void* variableContext;                // not used by the stand-in
    RZ_Uint8 resolveReferences;           // 1: entity references are replaced
};

// The attribute's value as a new UCS-2 string (freed with
// RZ_String_deleteStorage): 1; 20 when the attribute is absent or empty;
// 190 for a node that is neither an element nor a processing instruction;
// 10 when out of memory.
RZ_Status_t RZ_HED_DomHelper_GetAttributeValue(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint16 token,
                                               RZ_String_t* value);
// The element's page-qualified tag token; the token of "zzzunknown" for a
// name the dictionary does not know (0 without one).
RZ_Uint16 RZ_HED_DomHelper_GetElementToken(RZ_DOM_Node_t* element);

// A text node's text, or a style element's text child: a new UCS-2 string
// (entities replaced when the helper says so) and its encoding (1000): 1;
// 190 for another node; 10 when out of memory.
RZ_Status_t RZ_HED_DomHelper_GetText(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint32 flags,
                                     RZ_String_t* text, RZ_Uint32* encoding);
// Every text child of the element joined, as a new UCS-2 string: 1, 20 when
// it has none, 10.
RZ_Status_t RZ_HED_DomHelper_GetChildrenText(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* element, RZ_String_t* text);
// The first element (pre-order, the node itself excluded) at most `depth`
// levels below the node with the tag token and, when the attribute token is
// not 0, that attribute equal to the value (UCS-2, null: present); null.
RZ_DOM_Node_t* RZ_HED_DomHelper_FindElement(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint32 depth,
                                            RZ_Uint16 elementToken, RZ_Uint16 attributeToken, const RZ_Ucs2* value);
// The IANA MIB of the node's document.
RZ_Uint32 RZ_HED_DomHelper_GetCharacterEncoding(RZ_DOM_Node_t* node);
// The dictionary's name of an attribute token (bit 31 set, or a 16-bit
// attribute token with `attribute`), or of a tag token, as a new UCS-2
// string: 1, 20 when the dictionary has none, 10.
RZ_Status_t RZ_HED_DomHelper_GetTokenName(RZ_DOM_Node_t* node, RZ_Uint32 token, RZ_Bool attribute, RZ_String_t* name);
// Logs the tree below the node at level 3, one line a node.
void RZ_HED_DomHelper_PrintDomTree(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node);
