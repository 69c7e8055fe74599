// The string list of the card rendering walk: record, nodes and texts in one
// memory segment, released with it.
#include "rz_wml_interp.h"
#include "rzx_memseg_ujx.h"
#include "rzx_string.h"

RZ_Wml_List_t* RZ_Wml_List_New(RZ_Uint32 segment) {
    auto* list = static_cast<RZ_Wml_List_t*>(RZ_MemSeg_Malloc(sizeof(RZ_Wml_List_t), segment));
    // The segment is remembered in the record, so that later nodes come from the same one and are
    // released together with it.
    if (list) *list = RZ_Wml_List_t{nullptr, nullptr, nullptr, segment};
    return list;
}

RZ_Status_t RZ_Wml_List_Append(RZ_Wml_List_t* list, void* text) {
    if (!list) return RZ_STAT_NULL_PARAM;
    auto* node = static_cast<RZ_Wml_ListNode_t*>(RZ_MemSeg_Malloc(sizeof(RZ_Wml_ListNode_t), list->segment));
    if (!node) return RZ_STAT_OUT_OF_MEMORY;
    *node = RZ_Wml_ListNode_t{nullptr, text};
    // The tail pointer saves a walk to the end and keeps the texts in the order they were added.
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    return RZ_STAT_SUCCESS;
}

void* RZ_Wml_List_First(RZ_Wml_List_t* list) {
    if (!list) return nullptr;
    // Restarts the walk. Null comes back for an empty list, but also for a first node whose text
    // is null.
    list->cursor = list->head;
    return list->cursor ? list->cursor->text : nullptr;
}

void* RZ_Wml_List_Next(RZ_Wml_List_t* list) {
    // Once the walk has run off the end it keeps giving null until RZ_Wml_List_First is called
    // again.
    if (!list || !list->cursor) return nullptr;
    list->cursor = list->cursor->next;
    return list->cursor ? list->cursor->text : nullptr;
}

// Asks about the cursor, so it is false before a walk has begun and after it has ended.
RZ_Bool RZ_Wml_List_IsLast(RZ_Wml_List_t* list) { return list && list->cursor && !list->cursor->next; }

RZ_Uint32 RZ_Wml_List_Count(RZ_Wml_List_t* list) {
    RZ_Uint32 count = 0;
    // Counted afresh on each call, without moving the cursor.
    for (const RZ_Wml_ListNode_t* node = list ? list->head : nullptr; node; node = node->next) ++count;
    return count;
}

RZ_Bool RZ_Wml_List_Contains(RZ_Wml_List_t* list, const RZ_Ucs2* text) {
    if (!list || !text) return false;
    for (const RZ_Wml_ListNode_t* node = list->head; node; node = node->next)
        if (node->text && RZ_Str_Strcmp(static_cast<const RZ_Ucs2*>(node->text), text) == 0) return true;
    return false;
}

void RZ_Wml_List_Join(RZ_Ucs2* buffer, RZ_Wml_List_t* list) {
    if (!buffer) return;
    RZ_Ucs2* at = buffer;
    for (const RZ_Wml_ListNode_t* node = list ? list->head : nullptr; node; node = node->next) {
        // A separator is written only once something is in the buffer, so none comes first. "a"
        // and "b" give "a;b", which needs four units with the terminator.
        if (at != buffer) *at++ = ';';
        for (const auto* c = static_cast<const RZ_Ucs2*>(node->text); c && *c; ++c) *at++ = *c;
    }
    *at = 0;
}
