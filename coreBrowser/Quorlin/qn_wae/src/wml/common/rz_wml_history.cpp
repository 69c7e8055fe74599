// The WML side of the document root's history stack: entries pushed for
// cards entered within a deck, the step back of prev, the history cut to
// the current page for a new context, the URLs of the current and previous
// entries, and the interpreter's response URL.
#include "rz_wml_history.h"

#include "SimDevice.h"
#include "rz_hed_contenthandler.h"
#include "rz_hed_history.h"
#include "rz_text.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// The owner stored in browser_app is cast without a check, so these functions need an interpreter
// whose owner is a content handler.
RZ_HED_ContentHandler_t* Handler(RZ_Wml_Interp_t* interp) {
    return interp ? static_cast<RZ_HED_ContentHandler_t*>(interp->browser_app) : nullptr;
}

// The stack is looked up from the handler's root node on every call and is not kept in the
// interpreter. Null means there is no interpreter or no handler, and callers test for it.
RZ_HED_HistoryStack_t* Stack(RZ_Wml_Interp_t* interp) {
    RZ_HED_ContentHandler_t* handler = Handler(interp);
    if (!handler) return nullptr;
    return RZ_HED_DocumentRoot_GetHistoryStack(RZ_HED_DocumentNode_GetRootNode(&handler->super));
}

RZ_HED_HistoryEntry_t* Entry(RZ_Wml_Interp_t* interp, RZ_Int32 direction) {
    RZ_HED_HistoryStack_t* stack = Stack(interp);
    return stack ? RZ_HED_HistoryStack_GetEntry(stack, direction) : nullptr;
}

// A text over the string, not copying it.
RZ_Text_Abstract_t* Wrap(const RZ_Ucs2* url) {
    return RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(url), RZ_Str_StrlenWide(url), RZ_TEXT_TERMINATED);
}

// A null URL still gives a holder, with a null string in it. A null result therefore means only
// that memory ran out, and callers report it as such.
RZ_Wml_StringHolder_t* NewHolder(const RZ_Ucs2* url) {
    auto* holder = static_cast<RZ_Wml_StringHolder_t*>(RZ_Mem_Malloc(sizeof(RZ_Wml_StringHolder_t)));
    if (!holder) return nullptr;
    holder->string = url ? RZ_Str_Strdup(url) : nullptr;
    if (url && !holder->string) {
        RZ_Mem_Free(holder);
        return nullptr;
    }
    return holder;
}

}  // namespace

void RZ_Wml_History_Init(RZ_Wml_Interp_t* interp) {
    // Nothing is freed here, so this is for a record that holds no URL yet.
    // RZ_Wml_History_SetResponseUrl replaces an existing one.
    if (interp) interp->responseUrl = nullptr;
}

RZ_Status_t RZ_Wml_History_Push(RZ_Wml_Interp_t* interp, const RZ_Ucs2* requestUrl, const RZ_Ucs2* responseUrl) {
    RZ_HED_ContentHandler_t* handler = Handler(interp);
    RZ_HED_HistoryStack_t* stack = Stack(interp);
    if (!handler || !stack || !requestUrl || !responseUrl) return RZ_STAT_FAILURE;
    RZ_Text_Abstract_t* request = Wrap(requestUrl);
    RZ_Text_Abstract_t* response = Wrap(responseUrl);
    RZ_HED_HistoryEntry_t* entry = nullptr;
    // If either text could not be made, entry stays null and the call ends as out of memory.
    if (request && response)
        entry = RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(handler)->cloneHistoryEntry(handler, request, response);
    // The wrappers go before any result is tested, so every path below is rid of them. The URL
    // strings stay the caller's.
    if (request) RZ_Object_Delete(request);
    if (response) RZ_Object_Delete(response);
    if (!entry) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t pushed = RZ_HED_HistoryStack_PushEntry(stack, entry);
    if (pushed != RZ_STAT_SUCCESS) {
        // Not on the stack: nobody else holds it.
        RZ_HED_HistoryEntry_Reserve(entry);
        RZ_HED_HistoryEntry_Release(entry);
        return pushed;
    }
    // The entry becomes the handler's own only once the push has succeeded. The status returned is
    // that of this last step.
    return RZ_HED_ContentHandler_SetAssociatedHistoryEntry(handler, entry);
}

// Steps back one entry and, if a holder is asked for, hands out the request URL of the page being
// left. The holder is filled even when the step itself then fails, so the caller has to release it
// in both cases.
RZ_Status_t RZ_Wml_History_Back(RZ_Wml_Interp_t* interp, RZ_Wml_StringHolder_t** holder) {
    if (holder) {
        *holder = nullptr;
        // Read before the move, since afterwards the current entry is a different one.
        RZ_HED_HistoryEntry_t* current = Entry(interp, RZ_HED_HISTORY_CURRENT);
        *holder = NewHolder(current ? RZ_HED_UrlRequest_GetRawUrl(current->urlRequest) : nullptr);
        // Out of memory returns before the stack has been touched.
        if (!*holder) return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_HED_HistoryStack_t* stack = Stack(interp);
    // SetCurrent changes currentIndex, so the old index is saved first for the notice that follows
    // a successful move.
    const RZ_Int32 from = stack ? stack->currentIndex : RZ_HED_HISTORY_NONE;
    const RZ_Status_t moved = stack ? RZ_HED_HistoryStack_SetCurrent(stack, RZ_HED_HISTORY_BACK) : RZ_STAT_FAILURE;
    if (moved == RZ_STAT_SUCCESS) RZ_HED_HistoryStack_TellMovedBack(stack, from);
    return moved;
}

void RZ_Wml_History_KeepCurrentOnly(RZ_Wml_Interp_t* interp) {
    RZ_HED_HistoryStack_t* stack = Stack(interp);
    if (!stack || stack->currentIndex == RZ_HED_HISTORY_NONE) return;
    RZ_HED_HistoryEntry_t* current = RZ_HED_HistoryStack_GetEntry(stack, RZ_HED_HISTORY_CURRENT);
    if (!current) return;
    // Held while the stack lets go of every entry.
    RZ_HED_HistoryEntry_Reserve(current);
    // The current entry is taken off before the rest is deleted, then pushed again below as the
    // only one.
    RZ_HED_HistoryStack_RemoveEntry(stack, RZ_HED_HISTORY_CURRENT);
    RZ_HED_HistoryStack_DeleteAll(stack);
    // The host's mirror was cleared: it hears of the entry again, unless it
    // never heard of it (a failed load's).
    const bool told = current->told;
    current->told = 0;
    if (told)
        RZ_HED_HistoryStack_PushEntry(stack, current);
    else
        RZ_HED_HistoryStack_PushEntryUntold(stack, current);
    // Gives back the hold taken above, now that the entry has been pushed again.
    RZ_HED_HistoryEntry_Release(current);
}

// Replaces the stored URL with a copy, and a null url just clears it. The old string is freed
// before the new one is copied, so url must not point at the stored string. If the copy fails, no
// URL is left.
RZ_Status_t RZ_Wml_History_SetResponseUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url) {
    if (!interp) return RZ_STAT_NULL_PARAM;
    RZ_Str_Delete(interp->responseUrl);
    interp->responseUrl = nullptr;
    if (!url) return RZ_STAT_SUCCESS;
    interp->responseUrl = RZ_Str_Strdup(url);
    return interp->responseUrl ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// Having no URL is a success with a null result, so callers must test the pointer as well as the
// status.
RZ_Status_t RZ_Wml_History_GetResponseUrl(RZ_Wml_Interp_t* interp, RZ_Ucs2** url) {
    RZ_ASSERT(url);
    *url = nullptr;
    if (!interp || !interp->responseUrl) return RZ_STAT_SUCCESS;
    *url = RZ_Str_Strdup(interp->responseUrl);
    return *url ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// Takes the URL from the current history entry, not from interp->responseUrl. No entry, no
// response or no URL gives success with null.
RZ_Status_t RZ_Wml_History_GetCurrentResponseUrl(RZ_Wml_Interp_t* interp, RZ_Ucs2** url) {
    RZ_ASSERT(url);
    *url = nullptr;
    RZ_HED_HistoryEntry_t* current = Entry(interp, RZ_HED_HISTORY_CURRENT);
    const RZ_Ucs2* raw = current && current->urlResponse ? RZ_HED_UrlResponse_GetRawUrl(current->urlResponse) : nullptr;
    if (!raw) return RZ_STAT_SUCCESS;
    *url = RZ_Str_Strdup(raw);
    return *url ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t RZ_Wml_History_GetPrevUrl(RZ_Wml_Interp_t* interp, RZ_Ucs2** url) {
    RZ_ASSERT(url);
    *url = nullptr;
    RZ_HED_HistoryEntry_t* previous = Entry(interp, RZ_HED_HISTORY_BACK);
    // Unlike the current entry's getter, a missing entry is a failure here, which tells the caller
    // that there is nothing to go back to.
    if (!previous) return RZ_STAT_FAILURE;
    const RZ_Ucs2* raw = previous->urlResponse ? RZ_HED_UrlResponse_GetRawUrl(previous->urlResponse) : nullptr;
    if (raw) *url = RZ_Str_Strdup(raw);
    return *url ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// A previous entry without a request URL still succeeds, with a null string in the holder.
RZ_Status_t RZ_Wml_History_GetPrevRequestUrl(RZ_Wml_Interp_t* interp, RZ_Wml_StringHolder_t** holder) {
    RZ_ASSERT(holder);
    *holder = nullptr;
    RZ_HED_HistoryEntry_t* previous = Entry(interp, RZ_HED_HISTORY_BACK);
    if (!previous) return RZ_STAT_FAILURE;
    *holder = NewHolder(previous->urlRequest ? RZ_HED_UrlRequest_GetRawUrl(previous->urlRequest) : nullptr);
    return *holder ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}
