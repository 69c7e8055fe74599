// TimerWidget.
#include "wgt_timer.h"

#include <cstring>

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "panel.h"
#include "panel_server.h"
#include "zn.h"

namespace {

// Keeps a single one-shot framework timer per widget and re-arms it after an expiry, so that the
// parent hears of a first period and then of repeats. TIMER_START picks the period from the
// attributes and hands it to TIMER_START_MS; the expiry reports to the parent and sends
// TIMER_START again unless the widget was stopped meanwhile. The flags first_done, running and
// stopped carry the state between these events. With the deferred attribute set, the expiry first
// passes through the panel server's queue and comes back as TIMER_DEFERRED.
constexpr AttrWord kDefaults[] = {
    6, attr_long(ATTR_TIMER_FIRST), 0, attr_long(ATTR_TIMER_REPEAT), 0, attr_short(ATTR_TIMER_DEFERRED, 0)};
constexpr OocWord kForced = 123;  // the expiry came through the panel server's queue

// The record the deferred expiry asks the parent panel to act on: forward
// event 0x7285 to the child with this widget's id.
const UI_EVENT_REC kForward = {0x7255, 0, 0, 0, 0};

TimerWidget* T(void* o) { return static_cast<TimerWidget*>(o); }

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    ooc_send_super(&TimerWidget_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id,
                   ooc_ptr(e->attributes));
    TimerWidget* t = T(o);
    t->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    t->first_done = 0;
    t->running = 0;
    t->stopped = 0;
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (T(o)->timer) CM_Timer_Delete(T(o)->timer);
    T(o)->timer = 0;
    return ooc_send_super(&TimerWidget_Class.base, o, id, a1, a2, a3);
}

OocWord Reset(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T(o)->first_done = 0;
    T(o)->running = 0;
    return 1;
}

// The stopped flag outlives the reset: it keeps Expiry from re-arming when the parent stops the
// timer from inside the notification, and lets Deferred drop an expiry still in the queue.
OocWord Stop(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T(o)->stopped = 1;
    if (T(o)->timer) CM_Timer_Stop(T(o)->timer);
    ooc_send0(o, TIMER_RESET);
    return 1;
}

// With first 500 and repeat 2000 the periods run 500, 2000, 2000. With repeat 0 the second start
// finds no period and stops; the reset in that stop clears first_done, so a later TIMER_START
// begins with 500 again. A start while running returns -1 and leaves the countdown alone.
OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    TimerWidget* t = T(o);
    t->stopped = 0;
    if (widget_attribute(o, ATTR_ACTIVE) == 0) {
        ooc_send0(o, TIMER_STOP);
        return static_cast<OocWord>(-1);
    }
    const OocWord first = widget_attribute(o, ATTR_TIMER_FIRST);
    const OocWord repeat = widget_attribute(o, ATTR_TIMER_REPEAT);
    if (t->running) return static_cast<OocWord>(-1);
    OocWord period = first;
    if (first == 0 || t->first_done) {
        period = repeat;
        if (repeat == 0) {
            ooc_send0(o, TIMER_STOP);
            return static_cast<OocWord>(-1);
        }
    }
    t->running = 1;
    ooc_send1(o, TIMER_START_MS, period);
    return 1;
}

OocWord StartMs(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // A tick is 5 ms and the division rounds down: 1003 ms gives 200 ticks. The cap of 65535
    // ticks, about 327 seconds, keeps a longer period from wrapping in the 16-bit argument.
    const OocWord ticks = a1 / 5;
    if (T(o)->timer) CM_Timer_Start(T(o)->timer, static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks));
    return 0;
}

// Halts the countdown only: first_done, running and stopped keep their values, unlike with
// TIMER_STOP.
OocWord StopFramework(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (T(o)->timer) CM_Timer_Stop(T(o)->timer);
    return 0;
}

// Passes the expiry through the panel server's queue: message 0x00 with
// event 0x7006 to the parent panel, whose forward record sends 0x7285 to
// this widget.
void Defer(void* o) {
    MessageParser* s = PanelServer_get();
    const std::uint32_t panel = PanelServer_handle_of(T(o)->core.parent);
    if (!s || panel == 0) return;
    auto* m = reinterpret_cast<PANEL_MSG_EVENT*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_EVENT)));
    if (!m) return;
    std::memset(m, 0, sizeof *m);
    m->id = PANEL_MSG_ID_EVENT;
    ps_put16(m->event, PANEL_HANDLE_EVENT);
    ps_put32(m->handle, panel);
    m->a1 = ooc_ptr(&kForward);
    m->a2 = T(o)->core.id;
    m->a3 = TIMER_DEFERRED;
    CLProxy proxy;
    CLProxy_Init(&proxy, &CLProxyAuto_Class, PANEL_SERVER_OBJECT, PANEL_SERVER_RESOURCE, 0, ZN_DEV_OWN);
    ConnLayer_SendWithResource(&proxy, s, PANEL_SERVER_RESOURCE, reinterpret_cast<std::uint8_t*>(m));
}

OocWord Expiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    TimerWidget* t = T(o);
    if (widget_attribute(o, ATTR_TIMER_DEFERRED) == 1 && a1 != kForced) {
        Defer(o);
        return 0;
    }
    std::uint16_t code = TIMER_NOTIFY_REPEAT;
    if (widget_attribute(o, ATTR_TIMER_FIRST) != 0 && !t->first_done) {
        t->first_done = 1;
        code = TIMER_NOTIFY_FIRST;
    }
    CoreWidget_Report(o, code, 0);
    // Cleared only after the report, and before TIMER_START, which would otherwise refuse to arm
    // the timer.
    t->running = 0;
    if (t->stopped == 0) ooc_send0(o, TIMER_START);
    t->stopped = 0;
    return 0;
}

OocWord Deferred(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (T(o)->stopped == 1) return 1;
    Expiry(o, CM_TIMER_EXPIRY, kForced, 0, 0);
    return 1;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},     {TIMER_START, Start},
    {TIMER_STOP, Stop},         {TIMER_RESET, Reset},         {TIMER_START_MS, StartMs},
    {TIMER_STOP_FRAMEWORK, StopFramework}, {CM_TIMER_EXPIRY, Expiry}, {TIMER_DEFERRED, Deferred},
    {0, nullptr},
};

}  // namespace

const WidgetClass TimerWidget_Class = {
    {&TimerWidget_Class.base, &CoreWidget_Class.base, kEvents, 9, sizeof(TimerWidget), "TimerWidget"},
    kDefaults, nullptr, 0, 0, nullptr};
