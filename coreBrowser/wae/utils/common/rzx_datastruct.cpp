/*
 * Provides a growable array of pointers and a singly linked list of 32-bit values. The array keeps
 * the allocator pair it was made with and uses it for growing and deleting, while the list uses
 * the browser heap. Both free only their own storage, so whatever the elements refer to stays the
 * caller's concern.
 */
#include "rzx_datastruct.h"

#include "rzx_mem_ujx.h"

namespace {

// A capacity of 1, 2 or 3 grows by 1, a larger one by half.
RZ_Uint32 GrownCapacity(RZ_Uint16 size) { return size + (size / 2 > 1 ? size / 2 : 1); }

// Moves the elements to a larger block; starting from 1, the size runs 2, 3, 4, 6, 9. The array is
// changed only after the allocation has succeeded, and the unused slots are set to null.
bool Grow(RZ_DS_Array_t* array) {
    const RZ_Uint32 capacity = GrownCapacity(array->size);
    // The size field has 16 bits, so a larger capacity would be cut off when stored.
    RZ_ASSERT(capacity <= 0xFFFF);
    auto** elements = static_cast<void**>(array->allocHandler(capacity * sizeof(void*)));
    if (!elements) return false;
    for (RZ_Uint32 i = 0; i < capacity; ++i) elements[i] = i < array->numElements ? array->elements[i] : nullptr;
    array->freeHandler(array->elements);
    array->elements = elements;
    array->size = static_cast<RZ_Uint16>(capacity);
    return true;
}

}  // namespace

// Both the record and its element block come from fpAlloc, so fpFree must be its counterpart and
// stay callable for the array's whole life. An initial size of 0 becomes 1.
RZ_DS_Array_t* RZ_DS_Array_New(RZ_Uint16 initialSize, RZ_DS_Alloc_f fpAlloc, RZ_DS_Free_f fpFree) {
    RZ_ASSERT(fpAlloc != nullptr);
    RZ_ASSERT(fpFree != nullptr);
    const RZ_Uint16 size = initialSize < 2 ? 1 : initialSize;
    auto* array = static_cast<RZ_DS_Array_t*>(fpAlloc(sizeof(RZ_DS_Array_t)));
    if (!array) return nullptr;
    array->elements = static_cast<void**>(fpAlloc(size * sizeof(void*)));
    if (!array->elements) {
        fpFree(array);
        return nullptr;
    }
    for (RZ_Uint16 i = 0; i < size; ++i) array->elements[i] = nullptr;
    array->size = size;
    array->numElements = 0;
    array->allocHandler = fpAlloc;
    array->freeHandler = fpFree;
    return array;
}

RZ_DS_Array_t* RZ_DS_NewList(RZ_Uint16 initialSize) {
    return RZ_DS_Array_New(initialSize, RZ_Mem_Malloc, RZ_Mem_Free);
}

void RZ_DS_Array_Delete(RZ_DS_Array_t* array) {
    if (!array) return;
    // The free function is copied out first, because the record that holds it is itself being
    // freed.
    const RZ_DS_Free_f release = array->freeHandler;
    release(array->elements);
    release(array);
}

RZ_Status_t RZ_DS_Array_Append(RZ_DS_Array_t* array, void* element) {
    RZ_ASSERT(array != nullptr);
    // Growth happens only when the array is full. If it fails, the element is not stored and the
    // caller still has it.
    if (array->numElements == array->size && !Grow(array)) return RZ_STAT_OUT_OF_MEMORY;
    array->elements[array->numElements++] = element;
    return RZ_STAT_SUCCESS;
}

void* RZ_DS_Array_ElementAt(const RZ_DS_Array_t* array, RZ_Uint16 index) {
    RZ_ASSERT(array != nullptr);
    // The bound is the number of elements, not the allocated size, so a spare slot cannot be read.
    if (!RZ_CHECK(index < array->numElements)) return nullptr;
    return array->elements[index];
}

// Replaces an existing element only; it cannot extend the array. The old pointer is dropped
// without being freed.
RZ_Status_t RZ_DS_Array_SetElementAt(RZ_DS_Array_t* array, RZ_Uint16 index, void* element) {
    RZ_ASSERT(array != nullptr);
    if (!RZ_CHECK(index < array->numElements)) return RZ_STAT_FAILURE;
    array->elements[index] = element;
    return RZ_STAT_SUCCESS;
}

RZ_Uint16 RZ_DS_Array_GetCount(const RZ_DS_Array_t* array) { return array->numElements; }

// ---- Linked list ----

const RZ_DS_ListOps_t RZ_DS_List_Ops = {RZ_DS_List_Append,        RZ_DS_List_Find, RZ_DS_List_Remove,
                                        RZ_DS_List_ResetIterator, RZ_DS_List_Next, RZ_DS_List_Delete,
                                        RZ_DS_List_IsEmpty};

// The cursor starts null, so RZ_DS_List_Next returns 0 until RZ_DS_List_ResetIterator has been
// called.
RZ_DS_List_t* RZ_DS_List_New() {
    auto* list = static_cast<RZ_DS_List_t*>(RZ_Mem_Malloc(sizeof(RZ_DS_List_t)));
    if (!list) return nullptr;
    *list = {&RZ_DS_List_Ops, nullptr, nullptr};
    return list;
}

RZ_Status_t RZ_DS_List_Append(RZ_DS_List_t* list, RZ_Uint32 value) {
    auto* node = static_cast<RZ_DS_ListNode_t*>(RZ_Mem_Malloc(sizeof(RZ_DS_ListNode_t)));
    if (!node) return RZ_STAT_OUT_OF_MEMORY;
    *node = {nullptr, value};
    // Walks the links rather than the nodes, so an empty list needs no special case. The walk
    // covers the whole list, so the cost grows with its length.
    RZ_DS_ListNode_t** at = &list->head;
    while (*at) at = &(*at)->next;
    *at = node;
    return RZ_STAT_SUCCESS;
}

// Returns the stored value of the first match, not the key. 0 means no match, so a stored 0 cannot
// be told from a miss.
RZ_Uint32 RZ_DS_List_Find(RZ_DS_List_t* list, RZ_Uint32 key, RZ_DS_Match_f match) {
    for (RZ_DS_ListNode_t* n = list->head; n; n = n->next)
        if (match(key, n->value)) return n->value;
    return 0;
}

RZ_Uint32 RZ_DS_List_Remove(RZ_DS_List_t* list, RZ_Uint32 key, RZ_DS_Match_f match) {
    for (RZ_DS_ListNode_t** at = &list->head; *at; at = &(*at)->next) {
        RZ_DS_ListNode_t* node = *at;
        if (!match(key, node->value)) continue;
        *at = node->next;
        // An iteration under way would otherwise continue from a freed node. Since Next has
        // already moved past the value it returned, that value may be removed inside the loop too.
        if (list->cursor == node) list->cursor = node->next;
        const RZ_Uint32 value = node->value;
        RZ_Mem_Free(node);
        return value;
    }
    return 0;
}

void RZ_DS_List_ResetIterator(RZ_DS_List_t* list) { list->cursor = list->head; }

// Returns 0 at the end, so a stored 0 looks like the end to a loop that stops there.
RZ_Uint32 RZ_DS_List_Next(RZ_DS_List_t* list) {
    RZ_DS_ListNode_t* node = list->cursor;
    if (!node) return 0;
    list->cursor = node->next;
    return node->value;
}

void RZ_DS_List_Delete(RZ_DS_List_t* list) {
    if (!list) return;
    for (RZ_DS_ListNode_t* n = list->head; n;) {
        // The link must be read before the node is freed.
        RZ_DS_ListNode_t* next = n->next;
        RZ_Mem_Free(n);
        n = next;
    }
    RZ_Mem_Free(list);
}

bool RZ_DS_List_IsEmpty(const RZ_DS_List_t* list) { return list->head == nullptr; }

// The plain match for lists whose values are their own keys.
bool RZ_DS_List_MatchIdentity(RZ_Uint32 key, RZ_Uint32 value) { return key == value; }
