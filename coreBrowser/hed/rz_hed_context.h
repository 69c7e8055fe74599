// Variable contexts: ordered name and value pairs beside the document tree
// (the WML runtime's deck variables, values that pages read and set), at
// most 50 a context, and the visitor that walks them in order.
#pragma once

#include "rz_adt_vector.h"
#include "rz_cxml_string.h"
#include "rz_object.h"

constexpr RZ_Uint32 RZ_HED_CONTEXT_MAX_VARIABLES = 50;

// Name and value, each an owned deep copy.
struct RZ_HED_Variable_t {
    RZ_String_t name;
    RZ_String_t value;
};

struct RZ_HED_Context_t {
    RZ_Object_Core_t core;
    RZ_ADT_ResizableVector_t* vars;  // of RZ_HED_Variable_t*, owned with them
};
extern const RZ_Object_DynamicClass_t RZ_HED_Context_Class;

RZ_HED_Context_t* RZ_HED_Context_New();
// 1; 0 for a null context or a 51st name; 10 when out of memory (the
// context unchanged). Name and value are copied.
RZ_Status_t RZ_HED_Context_SetVariable(RZ_HED_Context_t* context, const RZ_String_t* name,
                                       const RZ_String_t* value);
// The stored value (valid until the variable changes), null when unset.
const RZ_String_t* RZ_HED_Context_GetValue(RZ_HED_Context_t* context, const RZ_String_t* name);
RZ_HED_Variable_t* RZ_HED_Context_GetVariableAt(RZ_HED_Context_t* context, RZ_Uint32 index);
// The vector's status; 0 past the end or for a null context.
RZ_Status_t RZ_HED_Context_RemoveVariableAt(RZ_HED_Context_t* context, RZ_Uint32 index);
RZ_Uint32 RZ_HED_Context_GetCount(RZ_HED_Context_t* context);
RZ_Status_t RZ_HED_Context_Clear(RZ_HED_Context_t* context);

struct RZ_HED_ContextVisitor_t {
    RZ_Object_Core_t core;
    RZ_HED_Context_t* context;  // not owned
    RZ_Uint32 index;            // of the next variable
};
extern const RZ_Object_DynamicClass_t RZ_HED_ContextVisitor_Class;

// A visitor in the caller's memory (ended with RZ_Object_Terminate).
RZ_Status_t RZ_HED_ContextVisitor_Initialize(RZ_HED_ContextVisitor_t* visitor, RZ_HED_Context_t* context);
// The next variable, null at the end.
RZ_HED_Variable_t* RZ_HED_ContextVisitor_Next(RZ_HED_ContextVisitor_t* visitor);
