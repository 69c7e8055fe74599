// power_iApplication: the start's state query, the power panel, the timed
// and closing panels, the switch-off and switch-on requests and the report
// of the phone's start to the host.
#include "power_i_app.h"

#include <cstring>

#include "SimDevice.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "sm_runtime.h"
#include "srvtone.h"

namespace {

power_iApplication g_app;
// Never null, since power_i_ports_use puts the phone's table in place of a null one; callers use
// it unchecked.
const PowerIPorts* g_ports = &power_i_ports_phone;

power_iApplication* P(void* o) { return static_cast<power_iApplication*>(o); }

// ---- Requests ----

void Request(power_iApplication* a, std::uint8_t id) {
    // The id sits at byte 1, the same place where MessageIn looks for the id of an answer. Once
    // sent, the message belongs to the port and must not be touched here.
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = 0, m[1] = id, m[2] = 0, m[3] = 0;
    g_ports->send(a, POWER_I_MTC_RESOURCE, m);
}

void PlayTone(power_iApplication* a) {
    const TonePlayReq r = {0, POWER_I_TONE, 8, 0, 0, 0xFF, 0, 0, 50, 0, nullptr};
    // If the pack gives no message the tone is left out, and the closing panel still follows in
    // OffAnswered.
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r)) g_ports->send(a, POWER_I_TONE_RESOURCE, m);
}

// ---- Panels ----

void Open(power_iApplication* a, std::uint8_t kind) {
    // Any kind other than 2 or 7 selects the closing panel, both here and for the parent below.
    const PANEL_DEFINITION* def = kind == POWER_I_PANEL_POWER   ? &power_i_power_panel
                                  : kind == POWER_I_PANEL_TIMED ? &power_i_timed_panel
                                                                : &power_i_closing_panel;
    const OocWord parent = kind == POWER_I_PANEL_POWER   ? POWER_I_PARENT_POWER
                           : kind == POWER_I_PANEL_TIMED ? POWER_I_PARENT_TIMED
                                                         : POWER_I_PARENT_CLOSING;
    // A panel still opening is replaced once it is open.
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, kind, &a->panel_state, const_cast<PANEL_DEFINITION*>(def), parent,
                    &a->pending_descriptor, &a->pending_argument, &a->panel_kind);
}

void Close(power_iApplication* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_kind);
}

// Clearing the mark matters as much as stopping the timer: an expiry event already on its way is
// then ignored by TimerExpired.
void StopTimer(power_iApplication* a) {
    g_ports->timer_stop(a->timer);
    a->timer_flag = 0;
}

// ---- Procedures ----

void PowerPanel(power_iApplication* a) {
    a->wait_state = POWER_I_WAIT_POWER_PANEL;
    // A power panel already wanted is not opened again. After a refused switch-off, for instance,
    // panel_kind can still be 2, and only wait_state goes back from 4 to 2.
    if (a->panel_kind != POWER_I_PANEL_POWER) Open(a, POWER_I_PANEL_POWER);
    // The only write of wait_copy outside construction, so it stays 2 after wait_state has moved
    // on. MessageIn tests this copy, not wait_state, for a menu choice.
    a->wait_copy = a->wait_state;
}

void ClosingPanel(power_iApplication* a) {
    a->wait_state = POWER_I_WAIT_CLOSING_PANEL;
    Open(a, POWER_I_PANEL_CLOSING);
}

// ---- Triggers ----

void StartTrigger(power_iApplication* a) {  // 2
    // Set before the request goes out, because MessageIn drops an answer that wait_state does not
    // expect. The other requests keep the same order.
    a->wait_state = POWER_I_WAIT_STATE_ANSWER;
    Request(a, POWER_I_REQ_STATE);
}

// On the boot the server answers the state query before it indicates that
// the switch into the on-state is done (both come from its task, in that
// order), and the indication reports the start. Should the indication come
// first, it finds no power panel up; the answer then reports the start when
// it gives an on-state, or the host would never hear of it.
bool OnState(std::uint8_t state) { return state != POWER_I_MTC_OFF && state != POWER_I_MTC_CHARGING; }

// With early_state 1, an answer of state 1 reports the start, while 0 or 2 does not. The flag is
// cleared either way, and since PowerPanel has set wait_state to 2, later indications report the
// start through StateIndication.
void StateAnswered(power_iApplication* a) {  // 3
    PowerPanel(a);
    if (a->early_state && OnState(a->mtc_state)) g_ports->phone_started();
    a->early_state = 0;
}

void MenuChosen(power_iApplication* a) {  // 4
    a->wait_state = POWER_I_WAIT_OFF_ANSWER;
    Request(a, POWER_I_REQ_OFF);
}

// Status 0 means accepted. Any other status returns to the power panel without a tone.
void OffAnswered(power_iApplication* a) {  // 17
    if (a->off_status == 0) {
        PlayTone(a);
        ClosingPanel(a);
    } else {
        PowerPanel(a);
    }
}

// A refused switch-on brings the closing panel back, and its notification 144 asks again, so the
// request can be repeated.
void OnAnswered(power_iApplication* a) {  // 18
    if (a->on_status == 0) PowerPanel(a);
    else ClosingPanel(a);
}

void AskOn(power_iApplication* a) {
    a->wait_state = POWER_I_WAIT_ON_ANSWER;
    Request(a, POWER_I_REQ_ON);
}

// The same choice means different things by state. While charging (2), choice 0 asks for the
// switch-on and choice 1 keeps the power panel; in any other state choice 1 starts the timed panel
// and choice 0 keeps the power panel.
void ChoiceMade(power_iApplication* a) {  // 15
    if (a->mtc_state == POWER_I_MTC_CHARGING) {
        if (a->choice == 1) PowerPanel(a);
        else AskOn(a);
        return;
    }
    if (a->choice == 1) {
        a->wait_state = POWER_I_WAIT_TIMED_PANEL;
        // 160 ticks of 5 ms give 800 ms. The mark set next is what lets TimerExpired act on the
        // expiry.
        g_ports->timer_start(a->timer, POWER_I_TIMED_TICKS);
        a->timer_flag = POWER_I_TIMER_RUNNING;
        Open(a, POWER_I_PANEL_TIMED);
    } else {
        PowerPanel(a);
    }
}

// Runs after the timed panel has been given up. State 1, for example, leads to request 3, while 0
// and 3 bring back the power panel.
void TimedPanelExpired(power_iApplication* a) {  // 16
    if (a->mtc_state == POWER_I_MTC_OFF || a->mtc_state == POWER_I_MTC_STATE_3) {
        PowerPanel(a);
    } else {
        a->wait_state = POWER_I_WAIT_OFF_ANSWER;
        Request(a, POWER_I_REQ_OFF);
    }
}

// States other than off change neither the panel nor wait_state.
void StateApplied(power_iApplication* a) {  // 12
    if (a->mtc_state == POWER_I_MTC_OFF) ClosingPanel(a);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    power_iApplication* a = P(o);
    // The class pointer must survive the clearing below. It is saved rather than set to
    // power_iApplication_Class because the object may be of a derived class.
    const OocClass* cls = a->base.base.cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    // The base constructor runs after the clearing, or the fields it sets would be wiped.
    ooc_send_super(&power_iApplication_Class, o, id, a1, a2, a3);
    a->wait_state = POWER_I_WAIT_NONE;
    g_ports->register_object(o, static_cast<std::uint16_t>(a2));
    g_ports->subscribe(o);
    a->timer = g_ports->timer_create(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    StartTrigger(P(o));
    return 0;
}

// Answers and indications are outside input: each is taken only with the
// bytes it is read at, and only in the wait state that expects it.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    power_iApplication* a = P(o);
    const auto* p = reinterpret_cast<const std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // A null message counts as length 0, so no byte of it is read.
    const std::uint32_t length = p ? kmf_payload_available(p) : 0;
    // The key's low byte must equal the message's own id: key 0x1565 needs 0x65 at byte 1. On a
    // mismatch the switch gets 0, which matches no case.
    const bool ours = length >= 2 && p[1] == static_cast<std::uint8_t>(key);
    switch (ours ? key : 0) {
        case POWER_I_KEY_STATE_ANSWER:
            // The state is read at byte 3, so four bytes are needed; the two status answers are
            // read at byte 2 and need three.
            if (length >= 4 && a->wait_state == POWER_I_WAIT_STATE_ANSWER) {
                a->mtc_state = p[3];
                StateAnswered(a);
            }
            break;
        case POWER_I_KEY_OFF_ANSWER:
            if (length >= 3 && a->wait_state == POWER_I_WAIT_OFF_ANSWER) {
                a->off_status = p[2];
                OffAnswered(a);
            }
            break;
        case POWER_I_KEY_ON_ANSWER:
            if (length >= 3 && a->wait_state == POWER_I_WAIT_ON_ANSWER) {
                a->on_status = p[2];
                OnAnswered(a);
            }
            break;
        case POWER_I_KEY_STATE_IND:
            // Passed on as an event of the object itself, so StateIndication can judge it by wait
            // state. Byte 3 is not read, so an ordered and a completed switch are handled alike.
            if (length >= 3) ooc_send(o, POWER_I_EV_STATE_IND, p[2], 0, 0);
            break;
        case POWER_I_KEY_MENU_CHOSEN:
            if (a->wait_copy == POWER_I_WAIT_POWER_PANEL) MenuChosen(a);
            break;
        case POWER_I_KEY_MENU_REQUEST: ooc_send0(o, POWER_I_EV_MENU_REQUEST); break;
        case POWER_I_KEY_MENU_CLOSED: ooc_send0(o, POWER_I_EV_MENU_CLOSED); break;
        default: break;
    }
    // Each message goes on to the base class with its arguments unchanged, whether or not a case
    // took it.
    return ooc_send_super(&power_iApplication_Class, o, id, a1, a2, a3);
}

OocWord StateIndication(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    power_iApplication* a = P(o);
    const auto state = static_cast<std::uint8_t>(a1);
    switch (a->wait_state) {
        case POWER_I_WAIT_POWER_PANEL:
            a->mtc_state = state;
            StateApplied(a);
            // Reported for any state, off included, even though StateApplied may just have moved
            // on to the closing panel.
            g_ports->phone_started();
            break;
        case POWER_I_WAIT_TIMED_PANEL:
            StopTimer(a);
            Close(a);
            a->mtc_state = state;
            StateApplied(a);
            break;
        case POWER_I_WAIT_CLOSING_PANEL:
            // Close has to come before StateApplied: for state 0 that opens the closing panel
            // anew, and a later Close would give up the new request.
            Close(a);
            a->mtc_state = state;
            StateApplied(a);
            break;
        case POWER_I_WAIT_STATE_ONLY:
            a->mtc_state = state;
            StateApplied(a);
            break;
        // Only the arrival is noted. The state itself is taken from the answer, which is still to
        // come.
        case POWER_I_WAIT_STATE_ANSWER: a->early_state = 1; break;
        default: break;
    }
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    power_iApplication* a = P(o);
    // Drops an expiry that was under way when StopTimer ran, for example because the user had left
    // the timed panel.
    if (a->timer_flag != POWER_I_TIMER_RUNNING) return 0;
    StopTimer(a);
    Close(a);
    TimedPanelExpired(a);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    power_iApplication* a = P(o);
    const auto code = static_cast<std::uint16_t>(a1);
    // The wanted panel decides what a code means: 144 is choice 1 on the power panel but asks for
    // the switch-on from the closing panel. A code that does not fit the wanted panel is ignored.
    if (a->panel_kind == POWER_I_PANEL_POWER && (code == POWER_I_NOTIFY_YES || code == POWER_I_NOTIFY_NO)) {
        a->choice = code == POWER_I_NOTIFY_YES ? 1 : 0;
        ChoiceMade(a);
    } else if (a->panel_kind == POWER_I_PANEL_CLOSING && code == POWER_I_NOTIFY_YES) {
        Close(a);
        AskOn(a);  // 14
    } else if (a->panel_kind == POWER_I_PANEL_TIMED && code == POWER_I_NOTIFY_LEFT) {
        StopTimer(a);
        Close(a);
        PowerPanel(a);  // 1
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    power_iApplication* a = P(o);
    // There is nothing to fill in on these panels, so the panel is marked at once as open and
    // replaceable.
    if (SM_PanelOpened(a, &a->panel_state) == SM_Next::fill) a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    power_iApplication* a = P(o);
    // Hands over the pending descriptor and argument that Open and Close also pass to
    // SM_PanelRequest, so both sides work on the same record.
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},         {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},         {POWER_I_EV_STATE_IND, StateIndication},
    {CM_TIMER_EXPIRY, TimerExpired},    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},          {PANELAPP_CLOSED, Closed},
    {POWER_I_EV_MENU_REQUEST, Nothing}, {POWER_I_EV_MENU_CLOSED, Nothing},
    {0, nullptr},
};

// ---- The phone's environment ----

const std::uint16_t kIndications[] = {0xFFFF, POWER_I_KEY_STATE_IND, 0};
// The state indication is the message key listed here; the inner and the outer list each end with
// a zero entry.
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

std::uint16_t PhoneRegister(void* o, std::uint16_t number) { return CM_ComMgr_Register(o, number, 0); }
void PhoneSubscribe(void* o) { CM_ComMgr_SetSubscriptions(o, kSubscriptions); }
void PhoneSend(void* app, std::uint8_t resource, std::uint8_t* m) {
    // A failed send is only traced. The port returns nothing, so the application does not learn of
    // it.
    if (CM_ComMgr_SendToResource(resource, app, m) != 0) SimTraceWrite("power_i: a request found no server\n");
}
void PhoneStarted() { DevicePhoneStarted(); }
std::uint32_t PhoneTimerCreate(void* app) { return CM_Timer_Create(CM_TIMER_ONESHOT, POWER_I_TIMER_USER, app); }
void PhoneTimerStart(std::uint32_t t, std::uint16_t ticks) {
    // Handle 0 stands for no timer, so start and stop skip it.
    if (t) CM_Timer_Start(t, ticks);
}
void PhoneTimerStop(std::uint32_t t) {
    if (t) CM_Timer_Stop(t);
}

}  // namespace

const PowerIPorts power_i_ports_phone = {PhoneRegister, PhoneSubscribe,   PhoneSend,     PhoneStarted,
                                         PhoneTimerCreate, PhoneTimerStart, PhoneTimerStop};
// Should be called before the object is constructed, since the object keeps the timer handle it
// got from the ports then in use.
void power_i_ports_use(const PowerIPorts* ports) { g_ports = ports ? ports : &power_i_ports_phone; }

// The 10 counts the entries of kEvents without the closing {0, nullptr}; a handler added there
// must be counted here too.
const OocClass power_iApplication_Class = {&power_iApplication_Class, &PanelApp_Class, kEvents, 10,
                                           sizeof(power_iApplication), "power_iApplication"};

// One instance for the phone's life: a second creation of its group finds
// it registered and leaves it as it is.
void power_iApplication_create(std::uint16_t object) {
    // Before the first creation cls is null in the zeroed g_app, so ooc_new runs. It also runs
    // again for an instance marked as not registered, and Construct then clears all its fields.
    if (g_app.base.base.cls == &power_iApplication_Class &&
        g_app.base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX)
        return;
    ooc_new(&power_iApplication_Class, &g_app, object, 0);
}

// Gives the address even before creation, when the fields are still all zero.
power_iApplication* power_iApplication_get() { return &g_app; }
