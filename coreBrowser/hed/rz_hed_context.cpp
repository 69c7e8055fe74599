/*
 * Keeps name and value pairs as separately allocated records, with a vector holding the pointers
 * to them. Names are found by a linear scan, which the limit on variables keeps short, and setting
 * a known name replaces its value in place. Access by index goes through one bounds-checked getter
 * that also covers a missing context, and the visitor is just a context pointer with an index on
 * top of that getter. The context owns its records; strings handed out still belong to it.
 */
#include "rz_hed_context.h"

#include <cstdarg>

#include "rzx_mem_ujx.h"

namespace {

// Also takes a half-built record, provided both strings were zeroed before the first copy.
void FreeVariable(RZ_HED_Variable_t* variable) {
    if (!variable) return;
    RZ_String_deleteStorage(&variable->name);
    RZ_String_deleteStorage(&variable->value);
    RZ_Mem_Free(variable);
}

RZ_Status_t Construct(RZ_Object_t* object, va_list*) {
    auto* context = reinterpret_cast<RZ_HED_Context_t*>(object);
    context->vars = RZ_ADT_ResizableVector_New(sizeof(RZ_HED_Variable_t*), 10, 10);
    return context->vars ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void Destruct(RZ_Object_t* object) {
    auto* context = reinterpret_cast<RZ_HED_Context_t*>(object);
    // The vector holds only pointers, so the records must be freed before it is deleted.
    RZ_HED_Context_Clear(context);
    RZ_Object_Delete(context->vars);
    context->vars = nullptr;
}

RZ_Status_t VisitorConstruct(RZ_Object_t* object, va_list* args) {
    auto* visitor = reinterpret_cast<RZ_HED_ContextVisitor_t*>(object);
    auto* context = reinterpret_cast<RZ_HED_Context_t*>(va_arg(*args, RZ_Word));
    // Checked once here, because Next uses the context without testing it.
    if (!RZ_Object_IsInstanceOf(context, &RZ_HED_Context_Class)) return RZ_STAT_BAD_INPUT_PARAM;
    visitor->context = context;
    visitor->index = 0;
    return RZ_STAT_SUCCESS;
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_HED_Context_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_Context_t),
    Construct,
    Destruct};

const RZ_Object_DynamicClass_t RZ_HED_ContextVisitor_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_ContextVisitor_t),
    VisitorConstruct,
    nullptr};

RZ_HED_Context_t* RZ_HED_Context_New() { return static_cast<RZ_HED_Context_t*>(RZ_Object_New(&RZ_HED_Context_Class)); }

// A null context or missing vector counts as empty. GetVariableAt and GetValue lean on this
// instead of checking for themselves.
RZ_Uint32 RZ_HED_Context_GetCount(RZ_HED_Context_t* context) {
    return context && context->vars ? RZ_ADT_Vector_GetSize(context->vars) : 0;
}

RZ_HED_Variable_t* RZ_HED_Context_GetVariableAt(RZ_HED_Context_t* context, RZ_Uint32 index) {
    // The full 32-bit index is compared before it is narrowed for the vector, so a large index
    // cannot wrap round to a valid one.
    if (index >= RZ_HED_Context_GetCount(context)) return nullptr;
    return *static_cast<RZ_HED_Variable_t**>(
        RZ_ADT_Vector_ElementAt(context->vars, static_cast<RZ_ADT_Vector_Metric_t>(index)));
}

// A known name keeps its position and does not count against the limit: with 50 variables stored,
// a new value for one of them is accepted, while a new name gives 0.
RZ_Status_t RZ_HED_Context_SetVariable(RZ_HED_Context_t* context, const RZ_String_t* name,
                                       const RZ_String_t* value) {
    RZ_ASSERT(name != nullptr);
    if (!context || !name) return RZ_STAT_FAILURE;
    const RZ_String_t empty{};
    // A null value is stored as an empty string, so the name is still set and GetValue finds it.
    if (!value) value = &empty;
    const RZ_Uint32 count = RZ_HED_Context_GetCount(context);
    for (RZ_Uint32 i = 0; i < count; ++i) {
        RZ_HED_Variable_t* variable = RZ_HED_Context_GetVariableAt(context, i);
        if (!RZ_String_equals(&variable->name, name)) continue;
        RZ_String_t copy{};
        // The copy is made before the old value is freed. A failure thus leaves the old value in
        // place, and the new value may even be the stored string itself, as GetValue returned it.
        const RZ_Status_t status = RZ_String_deepCopy(&copy, value);
        if (status != RZ_STAT_SUCCESS) return status;
        RZ_String_deleteStorage(&variable->value);
        variable->value = copy;
        return status;
    }
    if (count >= RZ_HED_CONTEXT_MAX_VARIABLES) return RZ_STAT_FAILURE;
    auto* variable = static_cast<RZ_HED_Variable_t*>(RZ_Mem_Malloc(sizeof(RZ_HED_Variable_t)));
    if (!variable) return RZ_STAT_OUT_OF_MEMORY;
    // Zeroed so that FreeVariable can run after either copy has failed.
    variable->name = {};
    variable->value = {};
    // A name must end up with storage, so one that copies to nothing is refused with 10. A value
    // without storage is an error only when its source had some, since empty values are allowed.
    if (RZ_String_deepCopy(&variable->name, name) != RZ_STAT_SUCCESS || !variable->name.storage ||
        RZ_String_deepCopy(&variable->value, value) != RZ_STAT_SUCCESS ||
        (value->storage && !variable->value.storage)) {
        FreeVariable(variable);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The vector takes the pointer, hence the address of the local variable. From here on the
    // record belongs to the context.
    if (!RZ_ADT_DynamicVector_InsertAt(context->vars, &variable, 0xFFFF)) {
        FreeVariable(variable);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

const RZ_String_t* RZ_HED_Context_GetValue(RZ_HED_Context_t* context, const RZ_String_t* name) {
    if (!name) return nullptr;
    const RZ_Uint32 count = RZ_HED_Context_GetCount(context);
    for (RZ_Uint32 i = 0; i < count; ++i) {
        RZ_HED_Variable_t* variable = RZ_HED_Context_GetVariableAt(context, i);
        // Points into the record: RemoveVariableAt and Clear free it, and SetVariable on the same
        // name replaces the characters behind it.
        if (RZ_String_equals(&variable->name, name)) return &variable->value;
    }
    return nullptr;
}

// Later variables move down by one. A visitor standing at index 3 when variable 2 is removed would
// skip the one that was at 3, so do not remove while a visitor walks.
RZ_Status_t RZ_HED_Context_RemoveVariableAt(RZ_HED_Context_t* context, RZ_Uint32 index) {
    RZ_HED_Variable_t* variable = RZ_HED_Context_GetVariableAt(context, index);
    if (!variable) return RZ_STAT_FAILURE;
    const RZ_Status_t status =
        RZ_ADT_DynamicVector_RemoveAt(context->vars, static_cast<RZ_ADT_Vector_Metric_t>(index));
    FreeVariable(variable);
    return status;
}

RZ_Status_t RZ_HED_Context_Clear(RZ_HED_Context_t* context) {
    if (!context || !context->vars) return RZ_STAT_SUCCESS;
    const RZ_Uint32 count = RZ_HED_Context_GetCount(context);
    // Until the vector is cleared below it holds pointers to freed records, so nothing may read
    // the context in between.
    for (RZ_Uint32 i = 0; i < count; ++i) FreeVariable(RZ_HED_Context_GetVariableAt(context, i));
    return RZ_ADT_DynamicVector_Clear(context->vars);
}

RZ_Status_t RZ_HED_ContextVisitor_Initialize(RZ_HED_ContextVisitor_t* visitor, RZ_HED_Context_t* context) {
    return RZ_Object_Initialize(&RZ_HED_ContextVisitor_Class, visitor, context);
}

// The index stays put at the end, so repeated calls keep returning null, and a variable added
// later would still be found. The context must outlive the visitor.
RZ_HED_Variable_t* RZ_HED_ContextVisitor_Next(RZ_HED_ContextVisitor_t* visitor) {
    RZ_HED_Variable_t* variable = RZ_HED_Context_GetVariableAt(visitor->context, visitor->index);
    if (variable) ++visitor->index;
    return variable;
}
