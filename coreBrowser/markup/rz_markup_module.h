// Markup modules: constant tables that give the element handler of an
// element by its tag token. A module object is one word, its class record,
// which holds the lookup slot and the module's table; the first entry with
// the element's token wins.
#pragma once

#include "rz_dom.h"
#include "rz_object.h"

struct RZ_Markup_ModuleEntry_t {
    RZ_Uint32 token;       // page << 8 | token
    const void* handler;   // the element handler object
};

struct RZ_Markup_WBXMLModule_t {
    RZ_Object_Core_t core;
};
struct RZ_Markup_WBXMLModule_Class_t {
    RZ_Object_Class_t core;
    const void* (*getElementHandler)(const RZ_Markup_WBXMLModule_t* module, RZ_DOM_Node_t* element);
    RZ_Uint32 count;
    const RZ_Markup_ModuleEntry_t* entries;
};
// The base: no entries.
extern const RZ_Markup_WBXMLModule_Class_t RZ_Markup_WBXMLModule_Class;
extern const RZ_Markup_WBXMLModule_t RZ_Markup_WBXMLModule;

// The handler of the element's token in the module's table; null when none.
const void* RZ_Markup_WBXMLModule_getElementHandler(const RZ_Markup_WBXMLModule_t* module, RZ_DOM_Node_t* element);
inline const void* RZ_Markup_WBXMLModule_Lookup(const RZ_Markup_WBXMLModule_t* module, RZ_DOM_Node_t* element) {
    return RZ_ClassOf<RZ_Markup_WBXMLModule_Class_t>(module)->getElementHandler(module, element);
}
