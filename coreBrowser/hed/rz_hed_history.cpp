/*
 * Keeps request and response pairs as a bounded stack with a current position, and reports changes
 * to the host through the SimBrowserHistory calls. Entries are reference-counted, and the stack
 * holds one reference from insertion to removal. A push drops whatever lies ahead of the current
 * position, appends the entry and makes it current. The told flag of an entry records whether the
 * host has heard of it, so that back steps and trims are reported only for such entries.
 */
#include "rz_hed_history.h"

#include <cstdarg>

#include "SimDevice.h"
#include "rz_adt_vector.h"

namespace {

RZ_Status_t EntryConstruct(RZ_Object_t* object, va_list* args) {
    auto* entry = reinterpret_cast<RZ_HED_HistoryEntry_t*>(object);
    auto* request = reinterpret_cast<RZ_HED_UrlRequest_t*>(va_arg(*args, RZ_Word));
    auto* response = reinterpret_cast<RZ_HED_UrlResponse_t*>(va_arg(*args, RZ_Word));
    RZ_ASSERT(request != nullptr && response != nullptr);
    if (!request || !response) return RZ_STAT_BAD_INPUT_PARAM;
    entry->sharingObject = RZ_Object_Shared_New(object);
    if (!entry->sharingObject) return RZ_STAT_OUT_OF_MEMORY;
    // Stored only after the last step that can fail: on failure the request and response remain
    // the caller's, and RZ_HED_HistoryEntry_Clone then deletes them itself.
    entry->urlRequest = request;
    entry->urlResponse = response;
    entry->told = 0;
    return RZ_STAT_SUCCESS;
}

void EntryDestruct(RZ_Object_t* object) {
    auto* entry = reinterpret_cast<RZ_HED_HistoryEntry_t*>(object);
    RZ_Object_Delete(entry->urlRequest);
    RZ_Object_Delete(entry->urlResponse);
    // Gives up only this entry's hold, as a clone may still use the same content.
    RZ_Object_Shared_Release(entry->contentData);
    entry->urlRequest = nullptr;
    entry->urlResponse = nullptr;
    entry->contentData = nullptr;
}

RZ_Status_t StackConstruct(RZ_Object_t* object, va_list*) {
    auto* stack = reinterpret_cast<RZ_HED_HistoryStack_t*>(object);
    stack->currentIndex = RZ_HED_HISTORY_NONE;
    stack->vector = RZ_ADT_FixedVector_New(sizeof(RZ_HED_HistoryEntry_t*), RZ_HED_HISTORY_CAPACITY);
    return stack->vector ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void StackDestruct(RZ_Object_t* object) {
    auto* stack = reinterpret_cast<RZ_HED_HistoryStack_t*>(object);
    if (!stack->vector) return;
    // The entries are reached through the vector, so they have to be released before it is
    // deleted.
    RZ_HED_HistoryStack_DeleteAll(stack);
    RZ_Object_Delete(stack->vector);
    stack->vector = nullptr;
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_HED_HistoryEntry_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_HistoryEntry_t),
    EntryConstruct,
    EntryDestruct};

const RZ_Object_DynamicClass_t RZ_HED_HistoryStack_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_HistoryStack_t),
    StackConstruct,
    StackDestruct};

// ---- Entries ----

RZ_HED_HistoryEntry_t* RZ_HED_HistoryEntry_New(RZ_HED_UrlRequest_t* request, RZ_HED_UrlResponse_t* response) {
    return static_cast<RZ_HED_HistoryEntry_t*>(RZ_Object_New(&RZ_HED_HistoryEntry_Class, request, response));
}

RZ_Status_t RZ_HED_HistoryEntry_Reserve(RZ_HED_HistoryEntry_t* entry) {
    RZ_ASSERT(entry != nullptr);
    return RZ_Object_Shared_Reserve(entry->sharingObject);
}

RZ_Bool RZ_HED_HistoryEntry_Release(RZ_HED_HistoryEntry_t* entry) {
    return entry && RZ_Object_Shared_Release(entry->sharingObject);
}

RZ_Status_t RZ_HED_HistoryEntry_CreateContentData(RZ_HED_HistoryEntry_t* entry) {
    if (entry->contentData) return RZ_STAT_SUCCESS;
    RZ_Object_Shared_t* holder = RZ_Object_Shared_New(nullptr);
    if (!holder) return RZ_STAT_OUT_OF_MEMORY;
    // This hold belongs to the entry and is given back in EntryDestruct.
    RZ_Object_Shared_Reserve(holder);
    entry->contentData = holder;
    return RZ_STAT_SUCCESS;
}

// Creates the holder on first use, so null means no entry or no memory, not an entry without
// content.
RZ_Object_Shared_t* RZ_HED_HistoryEntry_GetContentData(RZ_HED_HistoryEntry_t* entry) {
    if (!entry) return nullptr;
    if (RZ_HED_HistoryEntry_CreateContentData(entry) != RZ_STAT_SUCCESS) return nullptr;
    return entry->contentData;
}

RZ_HED_HistoryEntry_t* RZ_HED_HistoryEntry_Clone(RZ_HED_HistoryEntry_t* entry) {
    RZ_ASSERT(entry != nullptr);
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_Clone(entry->urlRequest);
    RZ_HED_UrlResponse_t* response = request ? RZ_HED_UrlResponse_Clone(entry->urlResponse) : nullptr;
    RZ_HED_HistoryEntry_t* copy = response ? RZ_HED_HistoryEntry_New(request, response) : nullptr;
    if (!copy) {
        RZ_Object_Delete(response);
        RZ_Object_Delete(request);
        return nullptr;
    }
    // The content is shared, not copied, with one more hold for the clone. If the original has no
    // holder yet, each of the two later makes its own.
    if (entry->contentData) {
        copy->contentData = entry->contentData;
        RZ_Object_Shared_Reserve(copy->contentData);
    }
    return copy;
}

// ---- The stack ----

RZ_HED_HistoryStack_t* RZ_HED_HistoryStack_New() {
    return static_cast<RZ_HED_HistoryStack_t*>(RZ_Object_New(&RZ_HED_HistoryStack_Class));
}

RZ_Uint32 RZ_HED_HistoryStack_GetCount(RZ_HED_HistoryStack_t* stack) {
    return stack && stack->vector ? RZ_ADT_Vector_GetSize(stack->vector) : 0;
}

// Works out a position without checking it: from index 2, directions 0 and 3 give 1, 2 and 4 give
// 3, and other values give 2. GetEntryAt turns a position outside the stack into null.
RZ_Int8 RZ_HED_HistoryStack_GetIndex(RZ_HED_HistoryStack_t* stack, RZ_Int32 direction) {
    switch (direction) {
        case 0:
        case 3: return static_cast<RZ_Int8>(stack->currentIndex - 1);
        case 2:
        case 4: return static_cast<RZ_Int8>(stack->currentIndex + 1);
        default: return stack->currentIndex;
    }
}

RZ_HED_HistoryEntry_t* RZ_HED_HistoryStack_GetEntryAt(RZ_HED_HistoryStack_t* stack, RZ_Int32 index) {
    if (index < 0 || static_cast<RZ_Uint32>(index) >= RZ_HED_HistoryStack_GetCount(stack)) return nullptr;
    return *static_cast<RZ_HED_HistoryEntry_t**>(
        RZ_ADT_Vector_ElementAt(stack->vector, static_cast<RZ_ADT_Vector_Metric_t>(index)));
}

RZ_HED_HistoryEntry_t* RZ_HED_HistoryStack_GetEntry(RZ_HED_HistoryStack_t* stack, RZ_Int32 direction) {
    return RZ_HED_HistoryStack_GetEntryAt(stack, RZ_HED_HistoryStack_GetIndex(stack, direction));
}

// Moves the position without telling the host, unlike SetCurrentEntry. With no entry at the target
// the position stays as it was.
RZ_Status_t RZ_HED_HistoryStack_SetCurrent(RZ_HED_HistoryStack_t* stack, RZ_Int32 direction) {
    const RZ_Int8 index = RZ_HED_HistoryStack_GetIndex(stack, direction);
    if (!RZ_HED_HistoryStack_GetEntryAt(stack, index)) return RZ_STAT_FAILURE;
    stack->currentIndex = index;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_HistoryStack_SetCurrentEntry(RZ_HED_HistoryStack_t* stack, RZ_HED_HistoryEntry_t* entry) {
    const RZ_Uint32 count = RZ_HED_HistoryStack_GetCount(stack);
    for (RZ_Uint32 i = 0; i < count; ++i) {
        if (RZ_HED_HistoryStack_GetEntryAt(stack, static_cast<RZ_Int32>(i)) != entry) continue;
        // The old position is saved because TellMovedBack compares it with the new one.
        const RZ_Int32 from = stack->currentIndex;
        stack->currentIndex = static_cast<RZ_Int8>(i);
        RZ_HED_HistoryStack_TellMovedBack(stack, from);
        return RZ_STAT_SUCCESS;
    }
    return RZ_STAT_FAILURE;
}

RZ_Status_t RZ_HED_HistoryStack_InsertEntry(RZ_HED_HistoryStack_t* stack, RZ_HED_HistoryEntry_t* entry,
                                            RZ_Int32 where) {
    RZ_ASSERT(entry != nullptr);
    if (where == 1) return RZ_STAT_FAILURE;
    if (RZ_HED_HistoryStack_GetCount(stack) >= RZ_HED_HISTORY_CAPACITY) {
        // A full stack gives up its oldest entry. The flag is read first, since the removal may
        // destroy the entry.
        const RZ_HED_HistoryEntry_t* oldest = RZ_HED_HistoryStack_GetEntryAt(stack, 0);
        const bool told = oldest && oldest->told;
        RZ_HED_HistoryStack_RemoveEntryAt(stack, 0);
        if (told) SimBrowserHistoryTrimmed();
    }
    const bool front = where == RZ_HED_HISTORY_FRONT;
    if (!RZ_ADT_DynamicVector_InsertAt(stack->vector, &entry, front ? 0 : RZ_ADT_VECTOR_LAST))
        return RZ_STAT_OUT_OF_MEMORY;
    // The entry just added becomes the current one, at 0 or at count - 1. Positions are kept in an
    // RZ_Int8, so the capacity must stay within its range.
    stack->currentIndex = front ? 0 : static_cast<RZ_Int8>(RZ_HED_HistoryStack_GetCount(stack) - 1);
    // The stack's own reference, given back in RemoveEntryAt. It is taken only after the insertion
    // succeeded, so a failure leaves the entry's count alone.
    RZ_HED_HistoryEntry_Reserve(entry);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_HistoryStack_PushEntryUntold(RZ_HED_HistoryStack_t* stack, RZ_HED_HistoryEntry_t* entry) {
    // Going down from the top keeps the remaining indices valid. With five entries and current
    // index 2, entries 4 and 3 go and the new one lands at 3.
    for (RZ_Int32 i = static_cast<RZ_Int32>(RZ_HED_HistoryStack_GetCount(stack)) - 1; i > stack->currentIndex; --i)
        RZ_HED_HistoryStack_RemoveEntryAt(stack, i);
    return RZ_HED_HistoryStack_InsertEntry(stack, entry, RZ_HED_HISTORY_END);
}

RZ_Status_t RZ_HED_HistoryStack_PushEntry(RZ_HED_HistoryStack_t* stack, RZ_HED_HistoryEntry_t* entry) {
    const RZ_Status_t status = RZ_HED_HistoryStack_PushEntryUntold(stack, entry);
    if (status == RZ_STAT_SUCCESS) RZ_HED_HistoryStack_TellPushed(stack, entry);
    return status;
}

void RZ_HED_HistoryStack_TellPushed(RZ_HED_HistoryStack_t*, RZ_HED_HistoryEntry_t* entry) {
    if (!entry || entry->told || !entry->urlRequest) return;
    // Once set, a second call for the same entry sends nothing.
    entry->told = 1;
    SimBrowserHistoryPushed(RZ_HED_UrlResponse_GetRawUrl(entry->urlResponse));
}

// Going from 4 to 1 looks at entries 4, 3 and 2; if 3 was never told, the host gets two back
// steps. A move forward sends none.
void RZ_HED_HistoryStack_TellMovedBack(RZ_HED_HistoryStack_t* stack, RZ_Int32 fromIndex) {
    // The host's mirror stands on the last entry it heard of at or before
    // the stack's own position.
    for (RZ_Int32 i = fromIndex; i > stack->currentIndex; --i) {
        const RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntryAt(stack, i);
        if (entry && entry->told) SimBrowserHistoryBack();
    }
}

RZ_HED_HistoryEntry_t* RZ_HED_HistoryStack_RemoveEntryAt(RZ_HED_HistoryStack_t* stack, RZ_Int32 index) {
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntryAt(stack, index);
    if (!entry) return nullptr;
    RZ_ADT_DynamicVector_RemoveAt(stack->vector, static_cast<RZ_ADT_Vector_Metric_t>(index));
    // The pointer comes back only while someone else still holds the entry. Null therefore stands
    // both for an entry that is gone and for an index without one.
    return RZ_HED_HistoryEntry_Release(entry) ? nullptr : entry;
}

RZ_HED_HistoryEntry_t* RZ_HED_HistoryStack_RemoveEntry(RZ_HED_HistoryStack_t* stack, RZ_Int32 direction) {
    return RZ_HED_HistoryStack_RemoveEntryAt(stack, RZ_HED_HistoryStack_GetIndex(stack, direction));
}

RZ_Status_t RZ_HED_HistoryStack_DeleteAll(RZ_HED_HistoryStack_t* stack) {
    for (RZ_Int32 i = static_cast<RZ_Int32>(RZ_HED_HistoryStack_GetCount(stack)) - 1; i >= 0; --i)
        RZ_HED_HistoryStack_RemoveEntryAt(stack, i);
    // Sent for an empty stack as well, and also when the stack is destroyed.
    SimBrowserHistoryCleared();
    return RZ_STAT_SUCCESS;
}
