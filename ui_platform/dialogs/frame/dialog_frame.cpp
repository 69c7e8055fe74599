// The common dialogs' frame: construction, the panel life cycle, terminate
// and the timer, shared by every dialog class.
#include "dialog_frame.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "os_mem.h"

namespace {

// Raised by DialogFrame_Create and lowered by Free, so an instance built directly with ooc_new on
// its own memory is not counted.
std::atomic<unsigned> g_live{0};

// A list of indications ends with 0 and the list of lists with null, so this pair reads as one
// empty list.
const std::uint16_t kNoIndications[] = {0};
const std::uint16_t* const kNoSubscriptions[] = {kNoIndications, nullptr};

// Unregisters, runs the final clean-up and frees the instance.
void Free(DialogFrame* d) {
    // The order matters: the dialog leaves the registry first, the hook then still finds all its
    // fields, and the delete comes last because d is gone after it.
    if (d->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    if (d->traits && d->traits->cleanup) d->traits->cleanup(d);
    g_live.fetch_sub(1);
    ooc_send0(d, OOC_DELETE);
}

}  // namespace

void* DialogFrame_Create(const OocClass* cls, std::uint16_t object, void* caller) {
    // The caller is written through a DialogFrame pointer below, so a class smaller than the frame
    // would be written past its end.
    if (!cls || cls->size < sizeof(DialogFrame)) return nullptr;
    void* memory = os_block_alloc(cls->size);
    if (!memory) return nullptr;
    std::memset(memory, 0, cls->size);
    // Stored before ooc_new, because construction may run the start event, and its dispatcher may
    // already report to the caller.
    static_cast<DialogFrame*>(memory)->caller = caller;
    g_live.fetch_add(1);
    return ooc_new(cls, memory, object, 0);
}

OocWord DialogFrame_Construct(void* o, const DialogTraits* traits, const OocClass* cls, OocWord a1, OocWord a2,
                              OocWord a3) {
    ooc_send_super(cls, o, OOC_CONSTRUCT, a1, a2, a3);
    DialogFrame* d = DialogFrame_Of(o);
    d->traits = traits;
    d->state = 0;
    d->depth = 0;
    // The clip keeps DialogFrame_Push inside ids: a stack_capacity of 12 becomes 8.
    d->capacity = std::min<std::uint8_t>(traits->stack_capacity, DLG_STACK_MAX);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), traits->resource);
    CM_ComMgr_SetSubscriptions(o, traits->subscriptions ? traits->subscriptions : kNoSubscriptions);
    d->timer = 0;
    d->timer_state = DLG_TIMER_IDLE;
    // Without a timer the handle stays 0, which StartTimer, StopTimer, TimerExpired and Terminate
    // take as nothing to do.
    if (traits->timer) d->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    d->panel_state = SM_PANEL_NONE;
    d->wanted = 0;
    d->pending_descriptor = nullptr;
    d->pending_argument = 0;
    CM_ComMgr_SetReady(o);
    // Comes last: the dispatcher may request a panel, start the timer or push a continuation, and
    // set-up done after it would wipe that out.
    if (traits->start_at_construct) DialogFrame_Dispatch(d, traits->start_event, a1, a2, a3);
    return ooc_ptr(o);
}

OocWord DialogFrame_PanelOpened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    if (SM_PanelOpened(o, &d->panel_state) != SM_Next::fill) return 0;
    const std::uint8_t wanted = d->wanted;
    // The range test comes before the shift, since shifting a 32-bit value by 32 or more is
    // undefined. With panel_states 0x0C only the wanted states 2 and 3 pass.
    if (wanted == 0 || wanted >= 32 || !(d->traits->panel_states >> wanted & 1)) return 0;
    // Configured before the commands go, so that a release the commands
    // cause finds the panel open.
    d->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    if (d->traits->configure) d->traits->configure(d, wanted);
    return 0;
}

OocWord DialogFrame_PanelNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // PanelApp's own handling (a returned data block) first.
    ooc_send_super(ooc_class_of(o), o, id, a1, a2, a3);
    DialogFrame* d = DialogFrame_Of(o);
    if (d->traits->notified) d->traits->notified(d, static_cast<std::uint16_t>(a1), a2, a3);
    return 0;
}

OocWord DialogFrame_PanelClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    void* pending = d->pending_descriptor;
    // On the end result the local copy is dropped, because Free has released the instance; only a
    // dialog that lives on gets it written back.
    if (SM_PanelClosed(o, &d->panel_state, &pending, &d->pending_argument) == SM_Next::end) {
        Free(d);
        return 0;
    }
    d->pending_descriptor = pending;
    return 0;
}

OocWord DialogFrame_Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    // The timer goes at once even if the panel has yet to close. With the handle at 0, an expiry
    // already on its way is ignored by DialogFrame_TimerExpired.
    if (d->timer != 0) {
        CM_Timer_Delete(d->timer);
        d->timer = 0;
        d->timer_state = DLG_TIMER_IDLE;
    }
    // Read before SM_EndRequested, which gets the panel state by pointer and may change it.
    const std::uint8_t before = d->panel_state;
    if (SM_EndRequested(o, &d->panel_state) == SM_Next::end) {
        Free(d);
        return 0;
    }
    // A repeated terminate, with the end already waiting for the panel, leaves the dialog state as
    // it is.
    if (before != SM_PANEL_OPENING_END && before != SM_PANEL_CLOSING_END) d->state = 0;
    return 0;
}

OocWord DialogFrame_TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    if (!d->traits->timer || d->timer == 0 || d->timer_state == DLG_TIMER_IDLE) return 0;
    // An expiry for another handle is not this dialog's wait and leaves the timer running.
    if (static_cast<std::uint32_t>(a1) != d->timer) return 0;
    const std::uint8_t waited = d->timer_state;
    CM_Timer_Stop(d->timer);
    // Set idle before the hook, so that the hook can start the next wait without having it
    // overwritten here.
    d->timer_state = DLG_TIMER_IDLE;
    if (d->traits->timer_expired) d->traits->timer_expired(d, waited);
    return 0;
}

void DialogFrame_Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    if (d->traits && d->traits->dispatch) d->traits->dispatch(d, event, a1, a2, a3);
}

void DialogFrame_RequestPanel(DialogFrame* d, std::uint8_t operation, std::uint8_t wanting, const void* descriptor,
                              OocWord argument) {
    void* pending = d->pending_descriptor;
    // The request works on a local copy of the pending descriptor, stored back afterwards; the
    // other fields are changed in place.
    SM_PanelRequest(d, operation, wanting, &d->panel_state, const_cast<void*>(descriptor), argument, &pending,
                    &d->pending_argument, &d->wanted);
    d->pending_descriptor = pending;
}

void DialogFrame_Push(DialogFrame* d, std::uint16_t id) {
    if (d->depth < d->capacity) d->ids[d->depth++] = id;
}

std::uint16_t DialogFrame_Pop(DialogFrame* d) { return d->depth == 0 ? 0 : d->ids[--d->depth]; }

OocWord DialogFrame_Report(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    if (!d->caller) return 0;
    return ooc_send(d->caller, event, a1, a2, a3);
}

void DialogFrame_End(DialogFrame* d) {
    // The state is written first because the terminate may free d.
    d->state = 0;
    ooc_send0(d, DLG_TERMINATE);
}

void DialogFrame_StartTimer(DialogFrame* d, std::uint16_t ticks, std::uint8_t waiting) {
    if (d->timer == 0 || waiting == DLG_TIMER_IDLE) return;
    // Set before the start, since an expiry that finds the idle state is ignored. Starting again
    // replaces the state waited for.
    d->timer_state = waiting;
    CM_Timer_Start(d->timer, ticks);
}

void DialogFrame_StopTimer(DialogFrame* d) {
    if (d->timer != 0) CM_Timer_Stop(d->timer);
    d->timer_state = DLG_TIMER_IDLE;
}

unsigned DialogFrame_LiveCount() { return g_live.load(); }
