// wait_delegApplication: the event table and the state machine of the outer
// delegate (the delay and the owner's end) and the inner one (the note and
// its minimum display time).
#include "wait_deleg.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sm_runtime.h"

namespace {

using D = wait_delegApplication;

D* Self(void* o) { return static_cast<D*>(o); }

void Trace(const char* text) { std::fprintf(stderr, "WAIT_DELEG : %s\n", text); }

// Converts milliseconds to timer ticks, rounding down: 250 gives 250 / 5 = 50, and 1203 gives 240.
// Zero selects the fallback, which is already in ticks and is not divided.
std::uint16_t Ticks(std::uint16_t ms, std::uint16_t fallback) {
    return ms == 0 ? fallback : static_cast<std::uint16_t>(ms / WAIT_MS_PER_TICK);
}

bool Delaying(const D* d) { return d->state == WAIT_DELAYING || d->state == WAIT_DELAYING_PARENT; }
bool Shown(const D* d) { return d->state == WAIT_SHOWN || d->state == WAIT_SHOWN_LONG; }

// ---- Timer and panel ----

void StartTimer(D* d, std::uint16_t ticks) {
    // Remembers which state this run belongs to, so TimerExpiry can drop an expiry that arrives
    // after the state has moved on. Callers must therefore set d->state before they call
    // StartTimer.
    d->timer_state = d->state;
    if (d->timer) CM_Timer_Start(d->timer, ticks);
}

void StopTimer(D* d) {
    if (d->timer) CM_Timer_Stop(d->timer);
    // Zero can mark a stopped timer because its only state value, WAIT_ENDED, never has a timer
    // started in it. An expiry already on its way is then ignored by TimerExpiry.
    d->timer_state = 0;
}

// d->state travels with the request, and Opened later reads open_panel to tell the note from the
// waiting panel. The new state must be set before this call.
void Open(D* d, const PANEL_DEFINITION* panel, OocWord parent) {
    SM_PanelRequest(d, SM_REQUEST_OPEN_ANEW, d->state, &d->panel_state, const_cast<PANEL_DEFINITION*>(panel), parent,
                    &d->pending_descriptor, &d->pending_parent, &d->open_panel);
}

void Close(D* d) {
    SM_PanelRequest(d, SM_REQUEST_GIVE_UP, 0, &d->panel_state, nullptr, 0, &d->pending_descriptor, &d->pending_parent,
                    &d->open_panel);
}

// Stops the timer and deletes the delegate (once its panel has closed),
// after telling the owner `event` when it is not 0: the owner's handler
// finds it ended already. Touch nothing of it afterwards.
void End(D* d, std::uint16_t event = 0) {
    StopTimer(d);
    // The state changes before the owner is told, so a Done or Abandon that the owner sends from
    // its handler finds WAIT_ENDED and does nothing, and the delegate is not ended twice.
    d->state = WAIT_ENDED;
    Close(d);
    if (event && d->owner) ooc_send0(d->owner, event);
    ooc_send0(d, WAIT_DELEG_DELETE);
}

// ---- Outer delegate ----

void OuterStart(D* d, const WaitNoteStart* s) {
    d->start = s;
    // Without a block, or with show 0, no note will follow. The zero-tick timer only moves the
    // delegate from WAIT_DISABLED to WAIT_IDLE, where it waits for the owner's abandon.
    if (!s || s->show == 0) {
        d->state = WAIT_DISABLED;
        StartTimer(d, 0);
        Open(d, &wait_deleg_waiting_panel, 0);
        return;
    }
    // Only the word is copied. If it refers to a string, that string has to last until the inner
    // delegate's Opened has sent it to the note panel.
    d->text = s->text;
    d->value = s->value;
    d->display_ticks = s->display_ms;  // kept in ms: the inner delegate converts it
    d->delay_ticks = Ticks(s->delay_ms, WAIT_DEFAULT_DELAY_TICKS);
    if (s->may_cancel) d->flags |= WAIT_FLAG_MAY_CANCEL;
    // Stay counts only with parent 0. With parent 1 the delegate ends on 0x8870 even when the
    // block asks it to stay.
    if (s->stay && s->parent == 0) d->flags |= WAIT_FLAG_STAY;
    d->state = s->parent == 1 ? WAIT_DELAYING_PARENT : WAIT_DELAYING;
    StartTimer(d, d->delay_ticks);
    Open(d, &wait_deleg_waiting_panel, s->parent == 1 ? WAIT_PARENT_HANDLE : 0);
}

void ShowInner(D* d) {
    d->expiry_mark = 0;
    // The block is a member and not a local variable, so the pointer sent to the inner delegate
    // stays valid after this function returns.
    d->inner_start = WaitNoteInnerStart{d->text, d->value, d->display_ticks,
                                        static_cast<std::uint8_t>((d->flags & WAIT_FLAG_MAY_CANCEL) ? 1 : 0)};
    d->state = WAIT_SHOWING_INNER;
    // The outer delegate passes itself as owner, which is how the inner one's
    // WAIT_DELEG_NOTE_CANCELLED gets back to NoteCancelled.
    d->inner = wait_delegApplication_create(0, d);
    // The state stays WAIT_SHOWING_INNER with a null inner. Done and Abandon still work from
    // there, because SendInner skips a null pointer.
    if (!d->inner) {
        Trace("no inner delegate; the wait goes on without a note");
        return;
    }
    ooc_send1(d->inner, WAIT_DELEG_START_INNER, ooc_ptr(&d->inner_start));
}

// The owner is done: with the stay flag the delegate waits in Idle for the
// owner's 0x8874, else it ends.
void OuterDone(D* d) {
    if (d->flags & WAIT_FLAG_STAY) {
        d->state = WAIT_IDLE;
    } else {
        End(d);
    }
}

// Clears the pointer before sending, since the inner delegate may delete itself while it handles
// the event. After this the outer delegate can't reach it again.
void SendInner(D* d, std::uint16_t event) {
    void* inner = d->inner;
    d->inner = nullptr;
    if (inner) ooc_send0(inner, event);
}

// ---- Inner delegate ----

void InnerStart(D* d, const WaitNoteInnerStart* s) {
    if (!s) return;
    d->text = s->text;
    d->value = s->value;
    if (s->may_cancel) d->flags |= WAIT_FLAG_MAY_CANCEL;
    d->display_ticks = Ticks(s->display_ms, WAIT_DEFAULT_DISPLAY_TICKS);
    d->state = WAIT_SHOWN;
    // The minimum display time starts with the request to open the note, not when Opened reports
    // the panel.
    StartTimer(d, d->display_ticks);
    Open(d, &wait_deleg_note_panel, WAIT_PARENT_HANDLE);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&wait_delegApplication_Class, o, id, a1, a2, a3);
    D* d = Self(o);
    void* owner = d->owner;
    // Clears all fields behind the PanelApp part. The owner was stored by
    // wait_delegApplication_create before construction, so it is saved and put back around the
    // memset.
    std::memset(reinterpret_cast<std::uint8_t*>(d) + sizeof(PanelApp), 0, sizeof(D) - sizeof(PanelApp));
    d->owner = owner;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    static const std::uint16_t kIndications[] = {0xFFFF, 0x0E54, 0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    d->timer = static_cast<std::uint16_t>(CM_Timer_Create(CM_TIMER_ONESHOT, 1, o));
    d->flags = WAIT_FLAG_VISIBLE;
    d->state = WAIT_WAIT_START;
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    // A delegate takes one start only. This event makes it an outer delegate and 0x8873 an inner
    // one; either moves it out of WAIT_WAIT_START, so a second start is ignored.
    if (d->state == WAIT_WAIT_START) OuterStart(d, ooc_as<const WaitNoteStart>(a1));
    return 0;
}

OocWord StartInner(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state == WAIT_WAIT_START) InnerStart(d, ooc_as<const WaitNoteInnerStart>(a1));
    return 0;
}

OocWord Done(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    switch (d->state) {
        case WAIT_DELAYING:
        case WAIT_DELAYING_PARENT:
            // The operation beat the delay, so the inner delegate is never created and the user
            // sees no note.
            StopTimer(d);
            OuterDone(d);
            break;
        case WAIT_SHOWING_INNER:
            // The note outlives this call if its minimum time is still running. The outer delegate
            // does not wait for it and may end first.
            SendInner(d, WAIT_DELEG_END_AFTER_MIN);
            OuterDone(d);
            break;
        case WAIT_ENDED: break;
        default: d->flags |= WAIT_FLAG_END_REQUESTED; break;
    }
    return 0;
}

OocWord Abandon(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    switch (d->state) {
        case WAIT_DELAYING:
        case WAIT_DELAYING_PARENT:
        case WAIT_IDLE:
        case WAIT_DISABLED: End(d); break;
        case WAIT_SHOWING_INNER:
            SendInner(d, WAIT_DELEG_END_NOW);
            End(d);
            break;
        default: break;
    }
    return 0;
}

OocWord EndAfterMinimum(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    // Before the minimum time is over the request is only noted, and TimerExpiry acts on it. With
    // 250 ms delay and 800 ms display, an owner done at 400 ms has the note closed at about 1050
    // ms; one done at 2000 ms finds WAIT_SHOWN_LONG and closes it at once.
    if (d->state == WAIT_SHOWN) d->flags |= WAIT_FLAG_END_REQUESTED;
    else if (d->state == WAIT_SHOWN_LONG) End(d);
    return 0;
}

OocWord EndNow(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (Shown(d)) End(d);
    return 0;
}

OocWord NoteCancelled(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state == WAIT_SHOWING_INNER) {
        d->inner = nullptr;  // it has ended itself
        End(d, WAIT_DELEG_CANCELLED);
    } else if (d->state == WAIT_IDLE) {
        End(d);
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // Only indication 0x0E54 is turned into a panel-state event, with the payload and its
    // available length. The message goes on to the superclass in either case.
    if (p && static_cast<std::uint16_t>(a3) == 0x0E54)
        ooc_send(o, WAIT_DELEG_PANEL_STATE, a2, kmf_payload_available(p), 0);
    return ooc_send_super(&wait_delegApplication_Class, o, id, a1, a2, a3);
}

// The panel server's panel-state indication: its byte 45 pauses (0x93) or
// resumes (0x91) the waiting panel's animation. A short indication is
// logged and dropped.
OocWord PanelState(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    D* d = Self(o);
    if (d->state != WAIT_IDLE && d->state != WAIT_DISABLED && d->state != WAIT_DELAYING &&
        d->state != WAIT_SHOWING_INNER)
        return 0;
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // Byte 45 is the 46th byte, so a length of 45 is still too short and 46 is the least accepted.
    if (!p || a2 <= WAIT_PANEL_STATE_BYTE) {
        Trace("short panel-state indication dropped");
        return 0;
    }
    if (p[WAIT_PANEL_STATE_BYTE] == 1 && !(d->flags & WAIT_FLAG_VISIBLE)) {
        d->flags |= WAIT_FLAG_VISIBLE;
        PanelApp_SendPanelCommand0(d, WAIT_CMD_PAUSE);
    } else if (d->flags & WAIT_FLAG_VISIBLE) {
        d->flags &= static_cast<std::uint8_t>(~WAIT_FLAG_VISIBLE);
        PanelApp_SendPanelCommand0(d, WAIT_CMD_RESUME);
    }
    return 0;
}

OocWord TimerExpiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    // The expiry must carry this delegate's own timer handle and find a run in progress. Clearing
    // timer_state below makes each run count once.
    if (static_cast<std::uint32_t>(a1) != d->timer || d->timer_state == 0) return 0;
    const std::uint8_t waited = d->timer_state;
    d->timer_state = 0;
    // The state has changed since the timer was started, so the expiry is stale and must not drive
    // the new state.
    if (waited != d->state) return 0;
    switch (waited) {
        case WAIT_DISABLED:
            d->state = WAIT_IDLE;
            break;
        case WAIT_DELAYING:
        case WAIT_DELAYING_PARENT: ShowInner(d); break;
        case WAIT_SHOWN:
            // The minimum time is over. If the owner was already done the note ends now; otherwise
            // WAIT_SHOWN_LONG lets a later end request take effect immediately.
            if (d->flags & WAIT_FLAG_END_REQUESTED) End(d);
            else d->state = WAIT_SHOWN_LONG;
            break;
        default: break;
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    if (code == WAIT_NTF_KEY && Delaying(d)) {
        if (!(d->flags & WAIT_FLAG_MAY_CANCEL)) return 0;
        End(d, WAIT_DELEG_CANCELLED);
    } else if (code == WAIT_NTF_END_KEY && Shown(d)) {
        if (!(d->flags & WAIT_FLAG_MAY_CANCEL)) return 0;
        // The outer delegate has already passed on the owner's end and may be deleted, so the note
        // closes without sending anything to d->owner.
        if (d->flags & WAIT_FLAG_END_REQUESTED) {
            End(d);
            return 0;
        }
        End(d, WAIT_DELEG_NOTE_CANCELLED);
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (SM_PanelOpened(d, &d->panel_state) != SM_Next::fill) return 0;
    // The text and value go only to the note panel, and only once it is open. The waiting panel
    // has nothing to fill.
    if (d->open_panel == WAIT_SHOWN) {
        PanelApp_SendPanelCommand1(d, WAIT_CMD_TEXT, d->text);
        PanelApp_SendPanelCommand1(d, WAIT_CMD_VALUE, d->value);
        PanelApp_SendPanelCommand0(d, WAIT_CMD_SHOW);
    }
    d->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

// Last step of deletion, reached from Delete when no panel has to close first, or else from
// Closed. Unregistering is skipped for a delegate that never got an index.
void Free(D* d) {
    if (d->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    ooc_send0(d, OOC_DELETE);
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (SM_PanelClosed(d, &d->panel_state, &d->pending_descriptor, &d->pending_parent) == SM_Next::end) Free(d);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->timer) CM_Timer_Delete(d->timer);
    // With the handle at zero, StartTimer, StopTimer and a repeated Delete leave the deleted timer
    // alone.
    d->timer = 0;
    d->timer_state = 0;
    d->state = WAIT_ENDED;
    if (SM_EndRequested(d, &d->panel_state) == SM_Next::end) Free(d);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {WAIT_DELEG_START, Start},
    {WAIT_DELEG_START_INNER, StartInner},
    {WAIT_DELEG_DONE, Done},
    {WAIT_DELEG_ABANDON, Abandon},
    {WAIT_DELEG_END_AFTER_MIN, EndAfterMinimum},
    {WAIT_DELEG_END_NOW, EndNow},
    {WAIT_DELEG_NOTE_CANCELLED, NoteCancelled},
    {CL_MESSAGE_IN, MessageIn},
    {WAIT_DELEG_PANEL_STATE, PanelState},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {WAIT_DELEG_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing {0, nullptr} entry, hence the minus one. New events go
// above that entry and are counted automatically.
const OocClass wait_delegApplication_Class = {&wait_delegApplication_Class, &PanelApp_Class, kEvents,
                                              static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                              sizeof(wait_delegApplication), "wait_delegApplication"};

void* wait_delegApplication_create(OocWord, void* owner) {
    auto* d = static_cast<D*>(os_block_alloc(sizeof(D)));
    if (!d) return nullptr;
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    // Zeroed memory would not show that the delegate is unregistered, so the index gets its marker
    // explicitly. Free depends on it.
    d->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    d->owner = owner;
    ooc_new(&wait_delegApplication_Class, d, 0, 0);
    return d;
}
