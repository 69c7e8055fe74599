/*
 * Pairs form control nodes with their values in two parallel vectors: position i of the node
 * vector belongs to position i of the value vector. Nodes are appended in turn, and each takes
 * over the value already waiting at its position or gets an empty slot. Values are then read and
 * replaced by looking up the node's position. The value vector comes from the caller and can be
 * taken back, so that values can outlive the set and meet a new set's nodes in the same order.
 */
#include "rz_xhtml_formliaison.h"

namespace {

constexpr RZ_ADT_Vector_Metric_t kAppend = 0xFFFF;
// Same number as kAppend, but here it is a search result: the node is not in the set.
constexpr RZ_ADT_Vector_Metric_t kNone = 0xFFFF;

RZ_XHTML_ControlSet_t* Of(void* object) { return static_cast<RZ_XHTML_ControlSet_t*>(object); }

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    RZ_XHTML_ControlSet_t* set = Of(object);
    // Ownership of the vector passes to the set here; Destruct deletes it unless it was taken back
    // first.
    set->valueVector = reinterpret_cast<RZ_ADT_DynamicVector_t*>(va_arg(*args, RZ_Word));
    RZ_ASSERT(set->valueVector != nullptr);
    set->nodeVector = RZ_ADT_ResizableVector_New(sizeof(RZ_DOM_Node_t*), set->valueVector->capacity, 5);
    return set->nodeVector ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void Destruct(RZ_Object_t* object) {
    RZ_XHTML_ControlSet_t* set = Of(object);
    if (set->valueVector) RZ_Object_Delete(set->valueVector);
    if (set->nodeVector) RZ_Object_Delete(set->nodeVector);
    set->valueVector = nullptr;
    set->nodeVector = nullptr;
}

RZ_ADT_Vector_Metric_t IndexOf(RZ_XHTML_ControlSet_t* set, RZ_DOM_Node_t* node) {
    return RZ_ADT_Vector_GetElementIndex(set->nodeVector, &node);
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_XHTML_ControlSet_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_XHTML_ControlSet_t),
    Construct,
    Destruct};

RZ_XHTML_ControlSet_t* RZ_XHTML_ControlSet_New(RZ_ADT_DynamicVector_t* valueVector) {
    if (!valueVector) return nullptr;
    return static_cast<RZ_XHTML_ControlSet_t*>(RZ_Object_New(&RZ_XHTML_ControlSet_Class, valueVector));
}

RZ_Status_t RZ_XHTML_ControlSet_AddNode(RZ_XHTML_ControlSet_t* set, RZ_DOM_Node_t* node, RZ_Uint16* index) {
    if (!RZ_ADT_DynamicVector_InsertAt(set->nodeVector, &node, kAppend)) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_ADT_Vector_Metric_t at = static_cast<RZ_ADT_Vector_Metric_t>(RZ_ADT_Vector_GetSize(set->nodeVector) - 1);
    *index = at;
    // With 3 values handed in, nodes 0 to 2 find their slots present; the fourth node has at = 3,
    // equal to the size, so a null slot is added.
    if (at == RZ_ADT_Vector_GetSize(set->valueVector)) {
        RZ_Object_t* empty = nullptr;
        if (!RZ_ADT_DynamicVector_InsertAt(set->valueVector, &empty, kAppend)) return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

// On success the set keeps the value pointer itself; on failure the value is neither stored nor
// deleted, so it stays with the caller.
RZ_Status_t RZ_XHTML_ControlSet_SetValue(RZ_XHTML_ControlSet_t* set, RZ_DOM_Node_t* node, RZ_Object_t* value) {
    const RZ_ADT_Vector_Metric_t at = IndexOf(set, node);
    if (at == kNone || !set->valueVector) return RZ_STAT_FAILURE;
    auto* slot = static_cast<RZ_Object_t**>(RZ_ADT_Vector_ElementAt(set->valueVector, at));
    if (!slot) return RZ_STAT_FAILURE;
    // The truth constants are no dynamic objects: deleting them does nothing.
    if (*slot && *slot != value) RZ_Object_Delete(*slot);
    *slot = value;
    return RZ_STAT_SUCCESS;
}

// Null means an unknown node, a vector already taken, or a slot still empty.
RZ_Object_t* RZ_XHTML_ControlSet_GetValue(RZ_XHTML_ControlSet_t* set, RZ_DOM_Node_t* node) {
    const RZ_ADT_Vector_Metric_t at = IndexOf(set, node);
    if (at == kNone || !set->valueVector) return nullptr;
    auto* slot = static_cast<RZ_Object_t**>(RZ_ADT_Vector_ElementAt(set->valueVector, at));
    return slot ? *slot : nullptr;
}

RZ_DOM_Node_t* RZ_XHTML_ControlSet_GetNode(RZ_XHTML_ControlSet_t* set, RZ_Uint16 index) {
    auto* slot = static_cast<RZ_DOM_Node_t**>(RZ_ADT_Vector_ElementAt(set->nodeVector, index));
    return slot ? *slot : nullptr;
}

RZ_ADT_DynamicVector_t* RZ_XHTML_ControlSet_TakeValueVector(RZ_XHTML_ControlSet_t* set) {
    RZ_ADT_DynamicVector_t* taken = set->valueVector;
    // Clearing the field keeps Destruct from deleting the caller's vector; from here SetValue
    // fails and GetValue gives null.
    set->valueVector = nullptr;
    return taken;
}

RZ_Uint16 RZ_XHTML_ControlSet_GetCount(RZ_XHTML_ControlSet_t* set) {
    return static_cast<RZ_Uint16>(RZ_ADT_Vector_GetSize(set->nodeVector));
}
