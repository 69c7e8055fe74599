// The utility layer's small containers outside the object model: a dynamic
// array of pointers with pluggable allocate and free functions (every table
// of the messages, dispatchers and timers), and a singly linked list of
// 32-bit values behind a table of seven operations. Neither owns what it
// holds and neither locks: one task uses them at a time.
#pragma once

#include <cstddef>

#include "rz_status.h"
#include "rz_types.h"

using RZ_DS_Alloc_f = void* (*)(std::size_t bytes);
using RZ_DS_Free_f = void (*)(void* memory);

struct RZ_DS_Array_t {
    RZ_Uint16 size;         // capacity
    RZ_Uint16 numElements;  // elements in use
    void** elements;        // `size` pointers
    RZ_DS_Alloc_f allocHandler;
    RZ_DS_Free_f freeHandler;
};

// Capacity `initialSize`, but 1 below 2; null when out of memory.
RZ_DS_Array_t* RZ_DS_Array_New(RZ_Uint16 initialSize, RZ_DS_Alloc_f fpAlloc, RZ_DS_Free_f fpFree);
// The form every browser module uses: on the browser heap.
RZ_DS_Array_t* RZ_DS_NewList(RZ_Uint16 initialSize);
void RZ_DS_Array_Delete(RZ_DS_Array_t* array);
// Grows a full array first (by half, at least by 1); 1, or 10 with the array
// unchanged.
RZ_Status_t RZ_DS_Array_Append(RZ_DS_Array_t* array, void* element);
// The index must be below the element count: out of range reads null and
// sets nothing (0).
void* RZ_DS_Array_ElementAt(const RZ_DS_Array_t* array, RZ_Uint16 index);
RZ_Status_t RZ_DS_Array_SetElementAt(RZ_DS_Array_t* array, RZ_Uint16 index, void* element);
RZ_Uint16 RZ_DS_Array_GetCount(const RZ_DS_Array_t* array);

// ---- Linked list ----

struct RZ_DS_ListNode_t {
    RZ_DS_ListNode_t* next;
    RZ_Uint32 value;
};

using RZ_DS_Match_f = bool (*)(RZ_Uint32 key, RZ_Uint32 value);
struct RZ_DS_List_t;

// The operation table, in its fixed order.
struct RZ_DS_ListOps_t {
    RZ_Status_t (*append)(RZ_DS_List_t* list, RZ_Uint32 value);
    RZ_Uint32 (*find)(RZ_DS_List_t* list, RZ_Uint32 key, RZ_DS_Match_f match);
    RZ_Uint32 (*remove)(RZ_DS_List_t* list, RZ_Uint32 key, RZ_DS_Match_f match);
    void (*resetIterator)(RZ_DS_List_t* list);
    RZ_Uint32 (*next)(RZ_DS_List_t* list);
    void (*destroy)(RZ_DS_List_t* list);
    bool (*isEmpty)(const RZ_DS_List_t* list);
};

struct RZ_DS_List_t {
    const RZ_DS_ListOps_t* ops;
    RZ_DS_ListNode_t* head;
    RZ_DS_ListNode_t* cursor;
};

extern const RZ_DS_ListOps_t RZ_DS_List_Ops;

RZ_DS_List_t* RZ_DS_List_New();
RZ_Status_t RZ_DS_List_Append(RZ_DS_List_t* list, RZ_Uint32 value);
// The first value for which match(key, value) holds, else 0.
RZ_Uint32 RZ_DS_List_Find(RZ_DS_List_t* list, RZ_Uint32 key, RZ_DS_Match_f match);
// Unlinks and frees that node and returns its value; 0 when none matches.
RZ_Uint32 RZ_DS_List_Remove(RZ_DS_List_t* list, RZ_Uint32 key, RZ_DS_Match_f match);
void RZ_DS_List_ResetIterator(RZ_DS_List_t* list);
// The cursor's value, moving on; 0 at the end.
RZ_Uint32 RZ_DS_List_Next(RZ_DS_List_t* list);
void RZ_DS_List_Delete(RZ_DS_List_t* list);
bool RZ_DS_List_IsEmpty(const RZ_DS_List_t* list);
bool RZ_DS_List_MatchIdentity(RZ_Uint32 key, RZ_Uint32 value);
