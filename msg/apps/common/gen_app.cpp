// The skeleton's creation, construction, panel life cycle and termination.
#include "gen_app.h"

#include <atomic>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "os_mem.h"

namespace {

// GenApp_Create raises this for each instance and Free lowers it, so the two must stay paired.
std::atomic<unsigned> g_live{0};

// Unregisters and frees the instance, clearing the class's single-instance
// flag; the kind's last words first.
void Free(GenApp* a) {
    const GenAppKind* kind = a->kind;
    if (kind && kind->freeing) kind->freeing(a);
    if (a->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
    // Cleared only after the freeing hook has run: a hook that creates another instance of the
    // same single kind still gets null.
    if (kind && kind->single) *kind->single = false;
    g_live.fetch_sub(1);
    ooc_send0(a, OOC_DELETE);
}

}  // namespace

void* GenApp_Create(const GenAppKind* kind, std::uint16_t object, void* owner) {
    if (!kind || !kind->cls) return nullptr;
    if (kind->single && *kind->single) return nullptr;
    const std::size_t size = kind->cls->size;
    auto* a = static_cast<GenApp*>(os_block_alloc(static_cast<std::uint32_t>(size)));
    if (!a) return nullptr;
    std::memset(static_cast<void*>(a), 0, size);
    // Must follow the memset: Free unregisters an instance whose index differs from this marker,
    // and a zeroed index would pass for a registered one.
    a->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    a->kind = kind;
    a->owner = owner;
    // Flag and count are set before ooc_new because construction already runs the initial event; a
    // hook asking for a second instance of a single kind in there is refused.
    if (kind->single) *kind->single = true;
    g_live.fetch_add(1);
    ooc_new(kind->cls, a, object, 0);
    return a;
}

OocWord GenApp_Construct(void* o, const GenAppKind* kind, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(kind->cls, o, OOC_CONSTRUCT, a1, a2, a3);
    GenApp* a = GenApp_Of(o);
    a->kind = kind;
    a->state = 0;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    static const std::uint16_t* const kEmpty[] = {kNoEvents, nullptr};
    CM_ComMgr_SetSubscriptions(o, kind->subscriptions ? kind->subscriptions : kEmpty);
    // The application's own fields, its stack among them.
    const std::size_t size = kind->cls->size;
    // Clears only the bytes behind the GenApp part, so the kind and the owner stored by
    // GenApp_Create survive. It has to come before the stack's depth and capacity are written.
    if (size > sizeof(GenApp)) std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(GenApp), 0, size - sizeof(GenApp));
    a->stack = nullptr;
    // The stack takes 2 bytes of header and 2 per entry: capacity 11 needs 24 bytes between the
    // offset and the instance's end. Offset 0 lies inside the GenApp part and fails the first
    // test. Without a stack, pushes are dropped and pops give 0.
    if (kind->stack_offset >= sizeof(GenApp) && kind->stack_capacity > 0 &&
        kind->stack_offset + 2 + 2 * std::size_t{kind->stack_capacity} <= size) {
        a->stack = reinterpret_cast<SM_StateStack*>(reinterpret_cast<std::uint8_t*>(a) + kind->stack_offset);
        a->stack->depth = 0;
        a->stack->capacity = kind->stack_capacity;
    }
    a->timer = kind->timer ? CM_Timer_Create(CM_TIMER_ONESHOT, 1, o) : 0;
    a->timer_purpose = 0;
    a->panel_state = SM_PANEL_NONE;
    a->panel_owner = 0;
    a->answer = 0;
    a->pending_descriptor = nullptr;
    a->pending_parent = 0;
    CM_ComMgr_SetReady(o);
    // Comes last because the dispatcher may push a state, start the timer or request a panel, and
    // the fields for these are set up above.
    if (kind->initial_event) GenApp_Dispatch(a, kind->initial_event);
    return ooc_ptr(o);
}

OocWord GenApp_PanelOpened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    GenApp* a = GenApp_Of(o);
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    if (a->kind->fill) a->kind->fill(a, a->panel_owner);
    // Any filled_state other than SM_PANEL_OPEN_REPLACEABLE, 0 included, counts as releasable.
    a->panel_state = a->kind->filled_state == SM_PANEL_OPEN_REPLACEABLE ? SM_PANEL_OPEN_REPLACEABLE
                                                                         : SM_PANEL_OPEN_RELEASABLE;
    return 0;
}

OocWord GenApp_PanelNotified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    GenApp* a = GenApp_Of(o);
    if (a->panel_owner == 0 || !a->kind->notified) return 0;
    // The hook may finish the application and so free it; nothing of the instance is touched after
    // the call.
    a->kind->notified(a, static_cast<std::uint16_t>(a1 & 0xFFFF), a2, a3);
    return 0;
}

OocWord GenApp_PanelClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    GenApp* a = GenApp_Of(o);
    if (SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_parent) == SM_Next::end) Free(a);
    return 0;
}

OocWord GenApp_Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    GenApp* a = GenApp_Of(o);
    // The owner's terminate from inside its result handler: the report's
    // own terminate follows once the handler has returned.
    if (a->reporting) {
        a->state = 0;
        return 0;
    }
    if (a->panel_state == SM_PANEL_OPENING_END || a->panel_state == SM_PANEL_CLOSING_END) return 0;
    if (a->timer) CM_Timer_Delete(a->timer);
    // With the handle at 0, a late expiry is ignored and GenApp_StartTimer does nothing while the
    // instance waits for its panel to close.
    a->timer = 0;
    a->timer_purpose = 0;
    a->state = 0;
    // With a panel still up the instance lives on, and GenApp_PanelClosed frees it.
    if (SM_EndRequested(a, &a->panel_state) == SM_Next::end) Free(a);
    return 0;
}

OocWord GenApp_TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    GenApp* a = GenApp_Of(o);
    if (a->timer == 0 || static_cast<std::uint32_t>(a1) != a->timer || a->timer_purpose == 0) return 0;
    const std::uint8_t purpose = a->timer_purpose;
    CM_Timer_Stop(a->timer);
    // Cleared before the hook runs, so that the hook can start the timer again with a new purpose;
    // clearing it afterwards would make the next expiry be dropped.
    a->timer_purpose = 0;
    if (a->kind->timer_expired) a->kind->timer_expired(a, purpose);
    return 0;
}

void GenApp_Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    if (a->kind->dispatch) a->kind->dispatch(a, event, x1, x2, x3);
}

void GenApp_RequestPanel(GenApp* a, std::uint8_t operation, std::uint8_t owner_state, const void* descriptor,
                         OocWord parent) {
    SM_PanelRequest(a, operation, owner_state, &a->panel_state, const_cast<void*>(descriptor), parent,
                    &a->pending_descriptor, &a->pending_parent, &a->panel_owner);
}

void GenApp_ReleasePanel(GenApp* a) { SM_PanelRelease(a, &a->panel_state, &a->pending_descriptor, &a->panel_owner); }

void GenApp_Push(GenApp* a, std::uint16_t id) {
    if (a->stack) SM_StatePush(a->stack, id);
}

std::uint16_t GenApp_Pop(GenApp* a) { return a->stack ? SM_StatePop(a->stack) : 0; }

void GenApp_StartTimer(GenApp* a, std::uint16_t ticks, std::uint8_t purpose) {
    // Purpose 0 is refused because GenApp_TimerExpired reads it as not running and would drop the
    // expiry.
    if (!a->timer || purpose == 0) return;
    a->timer_purpose = purpose;
    CM_Timer_Start(a->timer, ticks);
}

void GenApp_StopTimer(GenApp* a) {
    if (a->timer) CM_Timer_Stop(a->timer);
    a->timer_purpose = 0;
}

void GenApp_Finish(GenApp* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    if (a->owner) {
        // While this is set, GenApp_Terminate only zeroes the state, so the instance still exists
        // when the owner's handler returns and the flag is reset.
        a->reporting = 1;
        ooc_send(a->owner, event, x1, x2, x3);
        a->reporting = 0;
    }
    GenApp_End(a);
}

void GenApp_End(GenApp* a) {
    a->state = 0;
    // Sent through the class's event table, which therefore needs the GenApp_Terminate entry.
    // Without a panel this frees the instance at once, so it stays the last statement.
    ooc_send0(a, GEN_APP_TERMINATE);
}

unsigned GenApp_LiveCount() { return g_live.load(); }
