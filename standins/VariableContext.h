// Stand-in for the document layer's variable context (the document layer
// comes later): named UCS-2 values that pages and scripts set and read.
#pragma once

#include <map>
#include <string>

#include "rz_object.h"

struct RZ_HED_Context_t {
    RZ_Object_Core_t core;
    std::map<std::u16string, std::u16string>* variables;
};
extern const RZ_Object_DynamicClass_t RZ_HED_Context_Class;

RZ_HED_Context_t* RZ_HED_Context_New();
RZ_Status_t RZ_HED_Context_Clear(RZ_HED_Context_t* context);
// The value of a name (kept by the context, valid until it changes), null
// when unset.
const RZ_Ucs2* RZ_HED_Context_GetValue(RZ_HED_Context_t* context, const RZ_Ucs2* name);
// 1, 10 when out of memory.
RZ_Status_t RZ_HED_Context_SetVariable(RZ_HED_Context_t* context, const RZ_Ucs2* name, const RZ_Ucs2* value);
