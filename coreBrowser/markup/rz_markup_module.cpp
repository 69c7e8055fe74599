#include "rz_markup_module.h"

#include "rz_hed_domhelper.h"

const RZ_Markup_WBXMLModule_Class_t RZ_Markup_WBXMLModule_Class = {
    {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary}, RZ_Markup_WBXMLModule_getElementHandler, 0, nullptr};
const RZ_Markup_WBXMLModule_t RZ_Markup_WBXMLModule = {{RZ_Class(&RZ_Markup_WBXMLModule_Class)}};

const void* RZ_Markup_WBXMLModule_getElementHandler(const RZ_Markup_WBXMLModule_t* module, RZ_DOM_Node_t* element) {
    const auto* cls = RZ_ClassOf<RZ_Markup_WBXMLModule_Class_t>(module);
    if (!element || !cls->entries) return nullptr;
    const RZ_Uint16 token = RZ_HED_DomHelper_GetElementToken(element);
    for (RZ_Uint32 i = 0; i < cls->count; ++i)
        if (cls->entries[i].token == token) return cls->entries[i].handler;
    return nullptr;
}
