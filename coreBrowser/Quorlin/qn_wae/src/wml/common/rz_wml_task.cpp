// Tasks (go, prev, refresh, noop) of anchors, do elements and onevents, the
// setvar assignments that wait for the next card, and the fixed sequences
// of card entry forward, backward and refresh.
#include "rz_wml_task.h"

#include "SimDevice.h"
#include "rz_wae.h"
#include "rz_wml_agent.h"
#include "rz_wml_bind.h"
#include "rz_wml_history.h"
#include "rz_wml_interp.h"
#include "rz_wml_nav.h"
#include "rz_wml_render.h"
#include "rz_wml_timer.h"
#include "rzx_mem_ujx.h"
#include "rzx_memseg_ujx.h"
#include "rzx_nvpair.h"
#include "rzx_url_utils.h"

using namespace rz_wml_agent;

namespace {

// The host hears of every committed assignment; a missing value as one blank.
void ReportVariable(const RZ_Ucs2* name, const RZ_Ucs2* value) {
    static const RZ_Ucs2 blank[] = {' ', 0};
    SimBrowserContextVarChanged(name, value ? value : blank);
}

// The list's own head counts as an entry here, so an empty list yields the head and ParamList_Set
// can append to it without a special case. The list must not be null.
RZ_Wml_VarEntry_t* LastEntry(RZ_Wml_VarList_t* list) {
    RZ_Wml_VarEntry_t* entry = list;
    while (entry->next) entry = entry->next;
    return entry;
}

// Setvars are collected before the url is judged and stay pending: nothing reaches the variable
// list here, because the entry sequence of the destination card commits them. A go without a
// usable href ends as RZ_STAT_BAD_URL only after that collection.
RZ_Status_t RunGo(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* go) {
    interp->taskType = RZ_WML_TASK_GO;
    RZ_Ucs2* url = nullptr;
    RZ_Status_t status = RZ_Wml_GetElementHref(interp, go, &url);
    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) return status;
    status = RZ_Wml_CollectSetvars(interp, true, go);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Str_Delete(url);
        return status;
    }
    if (!url) return RZ_STAT_BAD_URL;
    status = RZ_Wml_Go(interp, url, go);
    RZ_Str_Delete(url);
    return status;
}

RZ_Status_t RunPrev(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* prev) {
    interp->taskType = RZ_WML_TASK_PREV;
    RZ_Status_t status = RZ_Wml_CollectSetvars(interp, true, prev);
    if (status != RZ_STAT_SUCCESS) return status;
    status = RZ_Wml_Prev(interp);
    // A plain failure of the step back leaves the user on the present card. The setvars collected
    // for the other card are dropped, or the next commit would apply them here, and the task
    // counts as done.
    if (status == RZ_STAT_FAILURE) {
        RZ_Wml_DiscardPendingVars(interp);
        return RZ_STAT_SUCCESS;
    }
    return status;
}

// Unlike go and prev, this commits its own setvars at once, since no other card is entered. The
// order is fixed: collect, commit, rebind the elements to the new values, read the timer value,
// show, and start the timer last.
RZ_Status_t RunRefresh(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* refresh) {
    interp->taskType = RZ_WML_TASK_REFRESH;
    RZ_Uint16 period = 0;
    if (TimerRunning(interp) &&
        RZ_Wml_ReadCardTimer(interp, RZ_WML_TIMER_READ_REMAINING, &period) == RZ_STAT_OUT_OF_MEMORY)
        return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_Wml_CollectSetvars(interp, true, refresh);
    if (status != RZ_STAT_SUCCESS) return status;
    if (RZ_Wml_CommitPendingVars(interp) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_Wml_BindCard(interp) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    // Read after the commit, so a timer whose value comes from a variable gets the value just
    // assigned by this refresh.
    if (RZ_Wml_ReadCardTimer(interp, RZ_WML_TIMER_READ_VALUE, &period) == RZ_STAT_OUT_OF_MEMORY)
        return RZ_STAT_OUT_OF_MEMORY;
    status = RZ_Wml_ShowCard(interp, true);
    // A plain failure to show does not stop the timer from being started; any other status ends
    // the refresh before that.
    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) return status;
    return RZ_Wml_StartCardTimer(interp);
}

}  // namespace

// ---- Tasks ----

RZ_Status_t RZ_Wml_ExecuteTask(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element) {
    // An href on the element itself wins over task children. Without one, the first go, prev,
    // refresh or noop child decides and later ones are ignored; with none of them the call
    // succeeds and does nothing.
    if (!interp || !element || !interp->decoder) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Ucs2* href = nullptr;
    RZ_Status_t status = RZ_Wml_GetElementHref(interp, element, &href);
    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) return status;
    if (href) {
        // Asked before taskType changes, so a refused navigation leaves the interpreter's state as
        // it was. The href copy belongs to this function and is released on both ways out.
        if (RZ_Wae_CheckScriptBusy() == RZ_STAT_WML_SCRIPT_BUSY) {
            RZ_Str_Delete(href);
            return RZ_STAT_WML_SCRIPT_BUSY;
        }
        interp->taskType = RZ_WML_TASK_GO;
        // No go element stands behind a plain href, hence the null; no setvars are collected on
        // this path either.
        status = RZ_Wml_Go(interp, href, nullptr);
        RZ_Str_Delete(href);
        return status;
    }
    // Must come before the walk below, because RunGo and RunPrev replace the pending assignments
    // as they start, and a refused task may not do that.
    if (RZ_Wml_CheckScriptBusy(interp, element) == RZ_STAT_WML_SCRIPT_BUSY) return RZ_STAT_WML_SCRIPT_BUSY;

    RZ_Wml_ChildIter_t iter;
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, element) != RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
        switch (TypeOf(interp, &child)) {
            case RZ_WML_ELEM_GO: return RunGo(interp, &child);
            case RZ_WML_ELEM_PREV: return RunPrev(interp, &child);
            case RZ_WML_ELEM_REFRESH: return RunRefresh(interp, &child);
            case RZ_WML_ELEM_NOOP: interp->taskType = RZ_WML_TASK_NOOP; return RZ_STAT_SUCCESS;
            default: break;
        }
    }
    return RZ_STAT_SUCCESS;
}

// Only go and prev children can be refused, since they leave the card; with just refresh or noop
// the answer is success even while a script runs. Null input and an element without children also
// count as not busy.
RZ_Status_t RZ_Wml_CheckScriptBusy(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element) {
    if (!interp || !interp->decoder || !element) return RZ_STAT_SUCCESS;
    RZ_Wml_ChildIter_t iter;
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, element) != RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
        const RZ_Uint16 token = TypeOf(interp, &child);
        if (token == RZ_WML_ELEM_GO || token == RZ_WML_ELEM_PREV)
            return RZ_Wae_CheckScriptBusy() == RZ_STAT_WML_SCRIPT_BUSY ? RZ_STAT_WML_SCRIPT_BUSY : RZ_STAT_SUCCESS;
    }
    return RZ_STAT_SUCCESS;
}

// With `pending` true the assignments are gathered in param_list for a later commit and replace
// those gathered before; with it false each is set at once through RZ_Wml_SetVar. Running out of
// memory or an invalid name stops the walk, and assignments made up to then stay in place.
RZ_Status_t RZ_Wml_CollectSetvars(RZ_Wml_Interp_t* interp, RZ_Bool pending, const RZ_Wml_Element_t* task) {
    if (!interp || !interp->decoder || !task) return RZ_STAT_BAD_INPUT_PARAM;
    if (pending) RZ_Wml_DiscardPendingVars(interp);
    RZ_Wml_ChildIter_t iter;
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, task) != RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    RZ_Wml_VarList_t* working = nullptr;
    RZ_Status_t result = RZ_STAT_SUCCESS;
    RZ_Wml_Element_t child;
    while (result == RZ_STAT_SUCCESS && RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
        if (TypeOf(interp, &child) != RZ_WML_ELEM_SETVAR) continue;
        RZ_Ucs2* name = nullptr;
        RZ_Status_t status = Attr(interp, &child, RZ_WML_ATTR_NAME, &name);
        if (status == RZ_STAT_OUT_OF_MEMORY) {
            result = status;
            break;
        }
        // A setvar without a name is skipped, while one with an invalid name spoils the whole task
        // as a bad deck.
        if (!name) continue;
        if (!RZ_NVPair_IsValidName(name)) {
            RZ_Str_Delete(name);
            result = RZ_STAT_WML_BAD_DECK;
            break;
        }
        RZ_Ucs2* value = nullptr;
        if (pending) {
            // A scratch copy of the variables, made at the first named setvar, so a task without
            // setvars costs no copy. Later values are expanded against it: with X=1 stored, setvar
            // X=2 followed by setvar Y=$(X) gives Y the text 2, while var_list still holds X=1.
            if (!working) working = RZ_Wml_ParamList_Copy(interp->var_list);
            if (!working) {
                RZ_Str_Delete(name);
                result = RZ_STAT_OUT_OF_MEMORY;
                break;
            }
            status = RZ_Wml_Decoder_GetAttributeString(interp->decoder, &child, RZ_WML_ATTR_VALUE, working, &value);
            if (status == RZ_STAT_OUT_OF_MEMORY) {
                result = status;
            } else {
                const RZ_Ucs2 empty[] = {0};
                const RZ_Ucs2* text = value ? value : empty;
                // Each assignment goes into both lists: the scratch copy on the heap, for the
                // setvars that follow, and param_list in the general segment, whose entries the
                // commit may move into var_list as they are.
                if (RZ_Wml_ParamList_Set(working, 0, name, text) == RZ_STAT_OUT_OF_MEMORY ||
                    RZ_Wml_ParamList_Set(interp->param_list, interp->mem_segment_general, name, text) ==
                        RZ_STAT_OUT_OF_MEMORY)
                    result = RZ_STAT_OUT_OF_MEMORY;
            }
        } else {
            status = Attr(interp, &child, RZ_WML_ATTR_VALUE, &value);
            if (status == RZ_STAT_OUT_OF_MEMORY) {
                result = status;
            } else {
                // A plain failure to set one variable is passed over and the walk goes on; any
                // other failure ends it.
                status = RZ_Wml_SetVar(interp, name, value);
                if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) result = status;
            }
        }
        RZ_Str_Delete(value);
        RZ_Str_Delete(name);
    }
    if (working) RZ_Wml_ParamList_Free(working);
    return result;
}

// Gathers the setvars of the task last marked in prevMarker, a negative marker meaning none. The
// marked element is the parent: its first child that is not text is taken as the task, whatever
// its type.
RZ_Status_t RZ_Wml_CollectActivatedTaskVars(RZ_Wml_Interp_t* interp) {
    if (!interp || interp->prevMarker < 0 || !interp->decoder) return RZ_STAT_SUCCESS;
    const RZ_Int32 index = RZ_Wml_ElementIndex(interp, interp->prevMarker);
    if (index < 0) return RZ_STAT_FAILURE;
    RZ_Wml_Element_t task;
    bool found = RZ_Wml_Decoder_GetFirstChild(interp->decoder, interp->elementTable[index], &task);
    while (found && TypeOf(interp, &task) == RZ_WML_ELEM_TEXT) {
        RZ_Wml_Element_t next;
        found = RZ_Wml_Decoder_GetNextSibling(interp->decoder, &task, &next);
        task = next;
    }
    if (!found) return RZ_STAT_SUCCESS;
    return RZ_Wml_CollectSetvars(interp, true, &task);
}

// Success with a null url means there is no href, so callers must test the pointer as well as the
// status. On success with a url the caller owns it and frees it with RZ_Str_Delete.
RZ_Status_t RZ_Wml_GetElementHref(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Ucs2** url) {
    *url = nullptr;
    RZ_Ucs2* href = nullptr;
    const RZ_Status_t status = Attr(interp, element, RZ_WML_ATTR_HREF, &href);
    // A missing attribute is no error and becomes success; with no text, other statuses such as
    // out of memory pass through.
    if (status == RZ_STAT_FAILURE || !href) return status == RZ_STAT_FAILURE ? RZ_STAT_SUCCESS : status;
    if (status != RZ_STAT_SUCCESS) return status;
    // The file deck's backslashes go before the escape would hide them.
    FileBackslashes(interp, href);
    // The two lengths differ only when some character needs escaping, so the usual href is used
    // without a second allocation.
    if (RZ_Url_GetEscapedLengthQuery(href) != RZ_Str_Strlen(href)) {
        RZ_Ucs2* escaped = RZ_Url_EscapeQueryDup(href);
        RZ_Str_Delete(href);
        if (!escaped) return RZ_STAT_OUT_OF_MEMORY;
        href = escaped;
    }
    const RZ_Status_t resolved = RZ_Wml_ResolveUrl(interp, href, url);
    RZ_Str_Delete(href);
    return resolved;
}

// ---- Card entry ----

RZ_Status_t RZ_Wml_EnterCardForward(RZ_Wml_Interp_t* interp, const RZ_Ucs2* responseUrl) {
    // The flag belongs to the card being left. RZ_Wml_RunPendingScriptNavigation starts a timer
    // only while it is clear, so a stale flag would keep the new card's timer from starting there.
    RZ_Wml_SetTimerStartFlag(interp, 0);
    if (RZ_Wml_CommitPendingVars(interp) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    // Comes after the commit, so a newcontext card also loses the assignments that came with the
    // navigation, and before the binding, so its elements are bound to the emptied variables.
    if (RZ_Wml_CheckNewContext(interp) == RZ_STAT_FAILURE) return RZ_STAT_FAILURE;
    if (RZ_Wml_BindCard(interp) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_Wml_History_SetResponseUrl(interp, responseUrl) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t event = RZ_Wml_FireIntrinsicEvent(interp, RZ_WML_EVENT_ONENTERFORWARD);
    // RZ_STAT_FAILURE is the one answer that lets the entry go on. With any other the event has
    // settled the outcome: the card is not shown and its timer is not read.
    if (event != RZ_STAT_FAILURE) return event;
    RZ_Uint16 period = 0;
    RZ_Status_t status = RZ_Wml_ReadCardTimer(interp, RZ_WML_TIMER_READ_VALUE, &period);
    if (status == RZ_STAT_SUCCESS || status == RZ_STAT_FAILURE) {
        status = RZ_Wml_ShowCard(interp, false);
        if (status == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    }
    // The card could not be shown, so the history steps back off it; the status of the failed show
    // is still what the caller gets.
    if (HasTree(interp)) RZ_Wml_History_Back(interp, nullptr);
    return status;
}

// Differs from the forward entry in three ways: newcontext is not looked at, so variables and
// history survive; a failed show does not move the history; and fewer event results end the entry
// early.
RZ_Status_t RZ_Wml_EnterCardBackward(RZ_Wml_Interp_t* interp, const RZ_Ucs2* responseUrl) {
    RZ_Wml_SetTimerStartFlag(interp, 0);
    if (RZ_Wml_CommitPendingVars(interp) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_Wml_BindCard(interp) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_Wml_History_SetResponseUrl(interp, responseUrl) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t event = RZ_Wml_FireIntrinsicEvent(interp, RZ_WML_EVENT_ONENTERBACKWARD);
    if (event == RZ_STAT_SUCCESS || event == RZ_STAT_OUT_OF_MEMORY) return event;
    RZ_Uint16 period = 0;
    RZ_Status_t status = RZ_Wml_ReadCardTimer(interp, RZ_WML_TIMER_READ_VALUE, &period);
    if (status == RZ_STAT_SUCCESS || status == RZ_STAT_FAILURE) status = RZ_Wml_ShowCard(interp, false);
    // An event result other than success, out of memory or plain failure does not keep the card
    // from being shown, but it outranks the result of showing it.
    if (event != RZ_STAT_FAILURE) return event;
    return status;
}

// Brings the current card up to date after assignments that are already pending. It does not call
// RZ_Wml_ShowCard: the display's cardEnteredHook does the rest, and without a hook the refresh
// simply succeeds.
RZ_Status_t RZ_Wml_RefreshCard(RZ_Wml_Interp_t* interp) {
    if (RZ_Wml_CommitPendingVars(interp) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_Wml_BindCard(interp) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Uint16 period = 0;
    if (TimerRunning(interp) &&
        RZ_Wml_ReadCardTimer(interp, RZ_WML_TIMER_READ_REMAINING, &period) == RZ_STAT_OUT_OF_MEMORY)
        return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_Wml_ReadCardTimer(interp, RZ_WML_TIMER_READ_VALUE, &period) == RZ_STAT_OUT_OF_MEMORY)
        return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Wml_DisplayApi_t* display = Display(interp);
    return display && display->cardEnteredHook ? display->cardEnteredHook(interp->browser_app) : RZ_STAT_SUCCESS;
}

// Moves the pending assignments into the variable list, oldest first, and tells the host of each.
// A missing list counts as nothing to do.
RZ_Status_t RZ_Wml_CommitPendingVars(RZ_Wml_Interp_t* interp) {
    if (!interp || !interp->param_list || !interp->var_list) return RZ_STAT_SUCCESS;
    while (RZ_Wml_VarEntry_t* entry = interp->param_list->next) {
        // Each entry is unlinked before it is used, so if memory runs out midway the list is still
        // sound and holds just the entries not yet reached.
        interp->param_list->next = entry->next;
        entry->next = nullptr;
        if (!entry->name) continue;
        ReportVariable(entry->name, entry->value);
        if (RZ_Wml_VarEntry_t* existing = RZ_Wml_VarList_Find(interp->var_list, entry->name)) {
            if (RZ_Wml_VarEntry_SetValue(existing, entry->value, interp->mem_segment_general) ==
                RZ_STAT_OUT_OF_MEMORY)
                return RZ_STAT_OUT_OF_MEMORY;
        } else {
            // A new name needs no copy: the entry itself changes lists, which is why it had to be
            // cut off from its successor above. For a known name only the value is carried over.
            RZ_Wml_VarList_PushFront(interp->var_list, entry);
        }
    }
    return RZ_STAT_SUCCESS;
}

void RZ_Wml_DiscardPendingVars(RZ_Wml_Interp_t* interp) {
    if (interp && interp->param_list) RZ_Wml_VarList_Clear(interp->param_list);
}

// Failure means there is no current card, and the forward entry gives up on it; success says
// nothing about whether the context was reset.
RZ_Status_t RZ_Wml_CheckNewContext(RZ_Wml_Interp_t* interp) {
    RZ_Wml_Element_t card;
    if (!interp || !CurrentCard(interp, &card)) return RZ_STAT_FAILURE;
    if (AttrIs(interp, &card, RZ_WML_ATTR_NEWCONTEXT, "true")) RZ_Wml_NewContext(interp);
    return RZ_STAT_SUCCESS;
}

// Fails without a current card. The entry sequences stop only when this runs out of memory and
// carry on after a plain failure.
RZ_Status_t RZ_Wml_BindCard(RZ_Wml_Interp_t* interp) {
    RZ_Wml_Element_t card;
    if (!interp || !CurrentCard(interp, &card)) return RZ_STAT_FAILURE;
    return RZ_Wml_BindElements(interp, &card);
}

// ---- Assignment lists ----
// Entries of a list made here live on the browser heap (segment 0); the
// pending assignments use the interpreter's general segment.

RZ_Status_t RZ_Wml_ParamList_Set(RZ_Wml_VarList_t* list, RZ_Uint32 segment, const RZ_Ucs2* name,
                                 const RZ_Ucs2* value) {
    // The list must already have its head, which holds no assignment; entries start at its next. A
    // known name gets its value replaced in place, so each name occurs once: setting A=1, B=2, A=3
    // leaves A=3, B=2.
    if (!list || !name) return RZ_STAT_FAILURE;
    if (RZ_Wml_VarEntry_t* entry = RZ_Wml_VarList_Find(list, name))
        return RZ_Wml_VarEntry_SetValue(entry, value, segment);
    auto* entry = static_cast<RZ_Wml_VarEntry_t*>(RZ_MemSeg_Malloc(sizeof(RZ_Wml_VarEntry_t), segment));
    if (!entry) return RZ_STAT_OUT_OF_MEMORY;
    entry->next = nullptr;
    entry->name = RZ_Str_SegNewcpy(name, segment);
    entry->value = value ? RZ_Str_SegNewcpy(value, segment) : nullptr;
    if (!entry->name || (value && !entry->value)) {
        // Only heap pieces are freed one by one; what was taken from another segment is left in
        // it. The entry is linked in after this check, so the list never shows a half-built one.
        if (segment == 0) {
            RZ_Str_Delete(entry->name);
            RZ_Str_Delete(entry->value);
            RZ_Mem_Free(entry);
        }
        return RZ_STAT_OUT_OF_MEMORY;
    }
    LastEntry(list)->next = entry;
    return RZ_STAT_SUCCESS;
}

// A deep copy on the heap with a fresh head, to be released with RZ_Wml_ParamList_Free. A null
// list gives an empty copy, entries without a value are left out, and null is returned only when a
// copy step fails.
RZ_Wml_VarList_t* RZ_Wml_ParamList_Copy(RZ_Wml_VarList_t* list) {
    auto* copy = static_cast<RZ_Wml_VarList_t*>(RZ_Mem_Malloc(sizeof(RZ_Wml_VarList_t)));
    if (!copy) return nullptr;
    copy->next = nullptr;
    copy->name = nullptr;
    copy->value = nullptr;
    for (RZ_Wml_VarEntry_t* entry = list ? list->next : nullptr; entry; entry = entry->next) {
        if (!entry->name || !entry->value) continue;
        if (RZ_Wml_ParamList_Set(copy, 0, entry->name, entry->value) != RZ_STAT_SUCCESS) {
            RZ_Wml_ParamList_Free(copy);
            return nullptr;
        }
    }
    return copy;
}

// Frees the head too, so it is only for lists held wholly on the heap, such as those of
// RZ_Wml_ParamList_Copy. The pending assignments live in a segment and are emptied with
// RZ_Wml_DiscardPendingVars instead. The successor is read before its holder is freed.
void RZ_Wml_ParamList_Free(RZ_Wml_VarList_t* list) {
    while (list) {
        RZ_Wml_VarEntry_t* next = list->next;
        RZ_Str_Delete(list->name);
        RZ_Str_Delete(list->value);
        RZ_Mem_Free(list);
        list = next;
    }
}

// ---- The WMLScript side ----

RZ_Status_t RZ_Wml_SetPendingGo(RZ_Wml_Interp_t* interp, RZ_Ucs2* url, RZ_Ucs2* params, RZ_HED_Header_t* header) {
    // Ownership of url, params and header passes in on every path, so they are freed even when the
    // call is refused; the caller must not touch them afterwards.
    if (!interp) {
        RZ_Str_Delete(url);
        RZ_Str_Delete(params);
        if (header) RZ_Object_Delete(header);
        return RZ_STAT_BAD_INPUT_PARAM;
    }
    RZ_Str_Delete(interp->pendingGoUrl);
    RZ_Str_Delete(interp->pendingGoParams);
    if (interp->pendingGoHeader) RZ_Object_Delete(interp->pendingGoHeader);
    interp->pendingGoUrl = url;
    interp->pendingGoParams = params;
    interp->pendingGoHeader = header;
    // A pending go and a pending prev exclude each other: the later request wins, here and in
    // RZ_Wml_SetPendingPrev.
    interp->pendingPrev = 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_SetPendingPrev(RZ_Wml_Interp_t* interp) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    interp->pendingPrev = 1;
    RZ_Str_Delete(interp->pendingGoUrl);
    RZ_Str_Delete(interp->pendingGoParams);
    interp->pendingGoUrl = nullptr;
    interp->pendingGoParams = nullptr;
    return RZ_STAT_SUCCESS;
}

// Starts a fresh browser context: the history shrinks to the current entry and the variables are
// emptied. Pending assignments are not touched, so a caller that wants them gone too has to commit
// them first, as the forward entry does.
RZ_Status_t RZ_Wml_NewContext(RZ_Wml_Interp_t* interp) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    if (HasTree(interp)) RZ_Wml_History_KeepCurrentOnly(interp);
    if (interp->var_list) RZ_Wml_VarList_Clear(interp->var_list);
    RZ_EvLog_Log(nullptr, 3);
    RZ_EvLog_Log(nullptr, 4);
    SimBrowserContextVarsCleared();
    return RZ_STAT_SUCCESS;
}

// Carries out what a script asked for once it has finished. The request counts only if the script
// ended normally or by exit; after any other status the current card is shown again. A non-empty
// go url comes first, then prev, and with neither the card is likewise shown again.
RZ_Status_t RZ_Wml_RunPendingScriptNavigation(RZ_Wml_Interp_t* interp, RZ_Status_t scriptStatus) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    const bool ended = scriptStatus == RZ_STAT_SUCCESS || scriptStatus == RZ_STAT_WML_SCRIPT_EXIT;
    RZ_Status_t result = RZ_STAT_SUCCESS;
    if (ended && interp->pendingGoUrl && *interp->pendingGoUrl) {
        interp->taskType = RZ_WML_TASK_GO;
        if (interp->pendingGoParams && *interp->pendingGoParams) {
            // Each name/value pair of the parameter string becomes a pending
            // assignment, in the order written.
            RZ_Uint32 count = 0;
            RZ_Wml_Param_t* pairs = nullptr;
            result = RZ_Wml_ParseParamString(interp->pendingGoParams, &count, interp->mem_segment_general, &pairs);
            if (result == RZ_STAT_SUCCESS && pairs) {
                for (RZ_Uint32 i = 0; i < count && result == RZ_STAT_SUCCESS; ++i) {
                    // These are added to what is already pending, so a parameter with the same
                    // name as an earlier assignment replaces its value.
                    const RZ_Status_t set = RZ_Wml_ParamList_Set(interp->param_list, interp->mem_segment_general,
                                                                 pairs[i].name, pairs[i].value);
                    if (set == RZ_STAT_OUT_OF_MEMORY) result = set;
                }
            }
            // A parameter string that cannot be parsed does not stop the navigation.
            if (result == RZ_STAT_FAILURE) result = RZ_STAT_SUCCESS;
        }
        RZ_Ucs2* absolute = nullptr;
        if (result == RZ_STAT_SUCCESS) {
            result = RZ_Wml_ResolveUrl(interp, interp->pendingGoUrl, &absolute);
            if (result == RZ_STAT_SUCCESS && absolute) {
                RZ_HED_Header_t* header = interp->pendingGoHeader;
                // The header is handed over to RZ_Wml_GoFromScript; clearing the field first keeps
                // the cleanup at the end from deleting it a second time. The absolute url stays
                // here and is freed below.
                interp->pendingGoHeader = nullptr;
                result = RZ_Wml_GoFromScript(interp, absolute, header != nullptr, header, nullptr, nullptr);
            }
        }
        RZ_Str_Delete(absolute);
    } else if (!ended || !interp->pendingPrev) {
        interp->taskType = RZ_WML_TASK_REFRESH;
        result = RZ_Wml_ShowCard(interp, false);
        // The timer starts only if it has not been started for this card and no images are still
        // loading.
        if ((result == RZ_STAT_SUCCESS || result == RZ_STAT_FAILURE) && !RZ_Wml_GetTimerStartFlag(interp) &&
            interp->pendingImageLoads == 0)
            result = RZ_Wml_StartCardTimer(interp);
    } else {
        interp->taskType = RZ_WML_TASK_PREV;
        result = RZ_Wml_Prev(interp);
    }
    // Runs for every outcome, so a request is carried out at most once and the next script begins
    // with nothing pending.
    interp->pendingPrev = 0;
    RZ_Str_Delete(interp->pendingGoUrl);
    RZ_Str_Delete(interp->pendingGoParams);
    interp->pendingGoUrl = nullptr;
    interp->pendingGoParams = nullptr;
    if (interp->pendingGoHeader) RZ_Object_Delete(interp->pendingGoHeader);
    interp->pendingGoHeader = nullptr;
    return result;
}
