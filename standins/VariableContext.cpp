#include "VariableContext.h"

#include <new>

namespace {

RZ_Status_t Construct(RZ_Object_t* object, va_list*) {
    auto* context = reinterpret_cast<RZ_HED_Context_t*>(object);
    context->variables = new (std::nothrow) std::map<std::u16string, std::u16string>();
    return context->variables ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void Destruct(RZ_Object_t* object) {
    auto* context = reinterpret_cast<RZ_HED_Context_t*>(object);
    delete context->variables;
    context->variables = nullptr;
}

std::u16string Of(const RZ_Ucs2* text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u""; }

}  // namespace

const RZ_Object_DynamicClass_t RZ_HED_Context_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_Context_t),
    Construct,
    Destruct};

RZ_HED_Context_t* RZ_HED_Context_New() { return static_cast<RZ_HED_Context_t*>(RZ_Object_New(&RZ_HED_Context_Class)); }

RZ_Status_t RZ_HED_Context_Clear(RZ_HED_Context_t* context) {
    if (!context) return RZ_STAT_BAD_INPUT_PARAM;
    context->variables->clear();
    return RZ_STAT_SUCCESS;
}

const RZ_Ucs2* RZ_HED_Context_GetValue(RZ_HED_Context_t* context, const RZ_Ucs2* name) {
    if (!context || !name) return nullptr;
    auto it = context->variables->find(Of(name));
    return it == context->variables->end() ? nullptr : reinterpret_cast<const RZ_Ucs2*>(it->second.c_str());
}

RZ_Status_t RZ_HED_Context_SetVariable(RZ_HED_Context_t* context, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    if (!context || !name) return RZ_STAT_BAD_INPUT_PARAM;
    (*context->variables)[Of(name)] = Of(value);
    return RZ_STAT_SUCCESS;
}
