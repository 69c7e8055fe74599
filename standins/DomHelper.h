// Stand-in for the document layer's DOM helper (the document layer comes
// later): attribute values of the markup library's DOM as UCS-2 strings,
// with character entity references replaced from the helper's entity set
// when its resolve flag is 1 (no variable substitution), and the tag token
// of an element. The entity set here is a small one of its own until the
// XHTML pages bring theirs.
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
// amp, apos, gt, lt, nbsp, quot.
extern const RZ_HED_EntitySet_t RZ_HED_BasicEntitySet;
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
