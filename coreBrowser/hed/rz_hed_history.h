// History: the entries of the top-level documents shown (the request that
// loaded a document, a response with its URL and the state its content
// handler saved), reference-counted through a shared holder, and the stack
// of at most 12 of them. The host keeps a mirror of the entries whose pages
// landed: their pushes, the steps back over them and their trims reach it
// through the runtime's history hooks.
#pragma once

#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_shared.h"

struct RZ_ADT_FixedVector_t;

struct RZ_HED_HistoryEntry_t {
    RZ_Object_Core_t core;
    RZ_Object_Shared_t* sharingObject;  // holds the entry; its count is the entry's
    RZ_HED_UrlRequest_t* urlRequest;    // owned
    RZ_HED_UrlResponse_t* urlResponse;  // owned
    RZ_Object_Shared_t* contentData;    // the content handler's saved state; one reference
    RZ_Uint8 told;                      // the host heard of its push
};
extern const RZ_Object_DynamicClass_t RZ_HED_HistoryEntry_Class;

// Takes request and response over (both must be given); reference count 0.
RZ_HED_HistoryEntry_t* RZ_HED_HistoryEntry_New(RZ_HED_UrlRequest_t* request, RZ_HED_UrlResponse_t* response);
// One reference more; and one less, true when that deleted the entry.
RZ_Status_t RZ_HED_HistoryEntry_Reserve(RZ_HED_HistoryEntry_t* entry);
RZ_Bool RZ_HED_HistoryEntry_Release(RZ_HED_HistoryEntry_t* entry);
// The content-data holder, made empty with one reference on first use; 10
// when it cannot be.
RZ_Status_t RZ_HED_HistoryEntry_CreateContentData(RZ_HED_HistoryEntry_t* entry);
RZ_Object_Shared_t* RZ_HED_HistoryEntry_GetContentData(RZ_HED_HistoryEntry_t* entry);
// A new entry over clones of the request and the response, sharing the
// content data; null on failure.
RZ_HED_HistoryEntry_t* RZ_HED_HistoryEntry_Clone(RZ_HED_HistoryEntry_t* entry);

constexpr RZ_Uint32 RZ_HED_HISTORY_CAPACITY = 12;
constexpr RZ_Int8 RZ_HED_HISTORY_NONE = -1;

// Directions: 0 and 3 back, 2 and 4 forward, others the current entry.
enum : RZ_Int32 {
    RZ_HED_HISTORY_BACK = 0,
    RZ_HED_HISTORY_CURRENT = 1,
    RZ_HED_HISTORY_FORWARD = 2,
};
// Where to insert: the front, or (2 and others) the end; 1 is refused.
enum : RZ_Int32 { RZ_HED_HISTORY_FRONT = 0, RZ_HED_HISTORY_END = 2 };

struct RZ_HED_HistoryStack_t {
    RZ_Object_Core_t core;
    RZ_ADT_FixedVector_t* vector;  // of entry pointers, oldest first, one reference each
    RZ_Int8 currentIndex;          // -1 none
};
extern const RZ_Object_DynamicClass_t RZ_HED_HistoryStack_Class;

RZ_HED_HistoryStack_t* RZ_HED_HistoryStack_New();
RZ_Uint32 RZ_HED_HistoryStack_GetCount(RZ_HED_HistoryStack_t* stack);
RZ_Int8 RZ_HED_HistoryStack_GetIndex(RZ_HED_HistoryStack_t* stack, RZ_Int32 direction);
RZ_HED_HistoryEntry_t* RZ_HED_HistoryStack_GetEntry(RZ_HED_HistoryStack_t* stack, RZ_Int32 direction);
RZ_HED_HistoryEntry_t* RZ_HED_HistoryStack_GetEntryAt(RZ_HED_HistoryStack_t* stack, RZ_Int32 index);
// 1 when an entry is there (it becomes current), else 0.
RZ_Status_t RZ_HED_HistoryStack_SetCurrent(RZ_HED_HistoryStack_t* stack, RZ_Int32 direction);
// 1 when the entry is in the stack; going back is reported once a step over
// an entry the host heard of.
RZ_Status_t RZ_HED_HistoryStack_SetCurrentEntry(RZ_HED_HistoryStack_t* stack, RZ_HED_HistoryEntry_t* entry);
RZ_Status_t RZ_HED_HistoryStack_InsertEntry(RZ_HED_HistoryStack_t* stack, RZ_HED_HistoryEntry_t* entry,
                                            RZ_Int32 where);
// Cuts the entries after the current one, appends and reports the push.
RZ_Status_t RZ_HED_HistoryStack_PushEntry(RZ_HED_HistoryStack_t* stack, RZ_HED_HistoryEntry_t* entry);
// As PushEntry, but the host is not told yet: the document root pushes the
// entry of a load before its page is shown, and tells the host only once the
// page landed (TellPushed). The entry of a load that failed stays untold.
RZ_Status_t RZ_HED_HistoryStack_PushEntryUntold(RZ_HED_HistoryStack_t* stack, RZ_HED_HistoryEntry_t* entry);
// Reports the push of an entry of the stack the host has not heard of yet.
void RZ_HED_HistoryStack_TellPushed(RZ_HED_HistoryStack_t* stack, RZ_HED_HistoryEntry_t* entry);
// Reports the steps back from the entry at `fromIndex` to the current one,
// counted over the entries the host heard of: its mirror holds no entry of a
// failed load, so stepping over one is no step of the host's.
void RZ_HED_HistoryStack_TellMovedBack(RZ_HED_HistoryStack_t* stack, RZ_Int32 fromIndex);
// The entry when another holder keeps it alive, else null.
RZ_HED_HistoryEntry_t* RZ_HED_HistoryStack_RemoveEntryAt(RZ_HED_HistoryStack_t* stack, RZ_Int32 index);
RZ_HED_HistoryEntry_t* RZ_HED_HistoryStack_RemoveEntry(RZ_HED_HistoryStack_t* stack, RZ_Int32 direction);
// Removes every entry and reports the history cleared; 1.
RZ_Status_t RZ_HED_HistoryStack_DeleteAll(RZ_HED_HistoryStack_t* stack);
