// cipher_appApplication: the ciphering indicator over the SIM's setting and
// the network server's ciphering indications. The messages it takes become
// its own events (0x8464 indication, 0x8465 SIM answer), handled by state;
// the base handler frees them.
#include "cipher_app.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "net_server.h"

const PANEL_CHILD_ENTRY* indicator_cipher_off() { return indicator_descriptor(CIPHER_INDICATOR_ID); }

namespace {

using A = cipher_appApplication;

constexpr std::uint8_t kSimResource = 9, kNetResource = NET_SERVER_RESOURCE;
// The network server's ciphering indication (byte 2: 0 not ciphered, 1
// ciphered, another value no information).
constexpr std::uint8_t kCipheringInd = NET_CAUSE_IND;
constexpr std::uint8_t kTimerUser = 1;

cipher_appApplication g_app;
bool g_created = false;

A* Self(void* o) { return static_cast<A*>(o); }
void Trace(const char* text) { std::fprintf(stderr, "CIPHER : %s\n", text); }

// Setting the purpose to NONE also disarms an expiry that is already on its way: TimerEvent then
// finds no purpose and does nothing. A timer of 0 means that none could be created.
void StopTimer(A* a) {
    if (a->timer) CM_Timer_Stop(a->timer);
    a->timer_purpose = CIPHER_TIMER_NONE;
}

void StartTimer(A* a, std::uint16_t ticks, std::uint8_t purpose) {
    // One timer serves both waits, so the purpose is recorded before the start for TimerEvent to
    // tell them apart.
    a->timer_purpose = purpose;
    if (!a->timer || CM_Timer_Start(a->timer, ticks) == 0) Trace("the timer did not start");
}

void IndicatorShow(A* a) { ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator_cipher_off()), 0, 0); }
void IndicatorRemove(A* a) { ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator_cipher_off()), 0, 0); }

// SIM_QUERY: {0, 0x60, 0xFA, 0}.
void SimQuery(A* a) {
    a->sim_request = CM_KMFMes_Alloc(4);
    if (a->sim_request) {
        const std::uint8_t r[4] = {0, CIPHER_SIM_REQ, CIPHER_SIM_SUB, 0};
        std::memcpy(a->sim_request, r, sizeof r);
        // The framework takes the request over.
        if (CM_ComMgr_SendToResource(kSimResource, a, a->sim_request) < 0) Trace("no SIM server for the request");
        // The pointer is dropped right after sending, because the message no longer belongs to the
        // application.
        a->sim_request = nullptr;
    } else {
        Trace("no memory for the SIM request");
    }
    a->state = CIPHER_SIM_WAIT;
}

// Decides whether indications matter at all. In CIPHER_USED they are taken; a SIM that is not
// ready is asked again after a delay; an unknown setting counts as not used, a state in which
// IndicationEvent ignores what arrives.
void SimAnswer(A* a, std::uint8_t setting) {
    switch (setting) {
    case CIPHER_SIM_USED: a->state = CIPHER_USED; break;
    case CIPHER_SIM_NOT_READY:
        a->state = CIPHER_SIM_RETRY;
        StartTimer(a, CIPHER_SIM_RETRY_TICKS, CIPHER_TIMER_SIM_RETRY);
        break;
    default: a->state = CIPHER_NOT_USED; break;
    }
}

// CIPHERING: byte 2 of the indication.
void Ciphering(A* a, std::uint8_t value) {
    switch (value) {
    // The indicator is not shown at once: TimerEvent shows it if the delay runs out. With 0
    // followed by 1 before that, the timer is stopped and the user sees nothing; a repeated 0
    // starts the full delay again.
    case 0:
        a->state = CIPHER_DELAY;
        StartTimer(a, CIPHER_UNCIPHERED_TICKS, CIPHER_TIMER_DELAY);
        break;
    case 1:
        IndicatorRemove(a);
        a->state = CIPHER_CIPHERED;
        break;
    // Without information the indicator goes away, but CIPHER_USED still accepts the next
    // indication.
    default:
        IndicatorRemove(a);
        a->state = CIPHER_USED;
        break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&cipher_appApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // Clears what lies behind the superclass's part. It has to come before the timer is created,
    // or the handle would be lost.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kIndications[] = {0xFFFF, kNetResource << 8 | kCipheringInd,
                                                 kSimResource << 8 | CIPHER_SIM_RESP, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->timer = CM_Timer_Create(CM_TIMER_ONESHOT, kTimerUser, o);
    if (!a->timer) Trace("no framework timer");
    a->timer_purpose = CIPHER_TIMER_NONE;
    a->state = CIPHER_CONSTRUCTED;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&cipher_appApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // The query belongs to the first start; a later one must not disturb a state that has already
    // moved on.
    if (a->state == CIPHER_CONSTRUCTED) SimQuery(a);
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // A null message counts as length 0 and so falls into the dropped cases below.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (key == (kSimResource << 8 | CIPHER_SIM_RESP)) {
        // The length checks here are what lets the event handlers read byte 3 of the answer and
        // byte 2 of the indication without testing again.
        if (n >= 4) ooc_send1(o, CIPHER_EV_SIM_ANSWER, a2);
        else Trace("a SIM answer too short, dropped");
    } else if (key == (kNetResource << 8 | kCipheringInd)) {
        if (n >= 3) ooc_send1(o, CIPHER_EV_INDICATION, a2);
        else Trace("a ciphering indication too short, dropped");
    }
    // The events above carry a pointer into the message, so the base handler, which frees it, has
    // to run after them.
    return ooc_send_super(&cipher_appApplication_Class, o, id, a1, a2, a3);
}

OocWord SimAnswerEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // An answer is taken just while a query is open; a late or repeated one cannot change the
    // state.
    if (a->state != CIPHER_SIM_WAIT) return 0;
    a->sim_answer = ooc_as<std::uint8_t>(a1);
    const std::uint8_t setting = a->sim_answer[3];
    a->sim_answer = nullptr;  // the base handler frees it
    SimAnswer(a, setting);
    return 0;
}

OocWord IndicationEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    switch (a->state) {
    // The wait must end before the new value is handled, or the old expiry could show the
    // indicator over a connection that is ciphered by now.
    case CIPHER_DELAY: StopTimer(a); [[fallthrough]];
    case CIPHER_SHOWN:
    case CIPHER_CIPHERED:
    case CIPHER_USED: {
        a->ciphering_message = ooc_as<std::uint8_t>(a1);
        const std::uint8_t value = a->ciphering_message[2];
        a->ciphering_message = nullptr;  // the base handler frees it
        Ciphering(a, value);
        break;
    }
    default: break;  // 0, 3, 5, 6: not taken
    }
    return 0;
}

OocWord TimerEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // An expiry that does not carry this application's timer handle is ignored.
    if (static_cast<std::uint32_t>(a1) != a->timer) return 0;
    switch (a->timer_purpose) {
    case CIPHER_TIMER_DELAY:
        // The one-shot timer has run out already; the call resets the purpose so that the same
        // expiry cannot act twice.
        StopTimer(a);
        IndicatorShow(a);
        a->state = CIPHER_SHOWN;
        break;
    case CIPHER_TIMER_SIM_RETRY:
        // The purpose is cleared before the new query, whose answer may start the timer again for
        // another retry.
        StopTimer(a);
        SimQuery(a);
        break;
    default: break;
    }
    return 0;
}

// The superclass entries and the application's own events share this table; the null entry ends it
// and is not counted in the class.
const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {CIPHER_EV_INDICATION, IndicationEvent},
    {CIPHER_EV_SIM_ANSWER, SimAnswerEvent},
    {CM_TIMER_EXPIRY, TimerEvent},
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {0, nullptr},
};

}  // namespace

const OocClass cipher_appApplication_Class = {&cipher_appApplication_Class, &PanelApp_Class, kEvents,
                                              static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                              sizeof(cipher_appApplication), "cipher_appApplication"};

void cipher_appApplication_create(std::uint16_t object) {
    // Does nothing for an instance that is created and still registered; otherwise the static
    // object is cleared and constructed again.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&cipher_appApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

cipher_appApplication* cipher_appApplication_get() { return g_created ? &g_app : nullptr; }

void cipher_appApplication_destroy() {
    if (!g_created) return;
    // The timer goes first, so that it cannot expire for an object that is no longer registered.
    if (g_app.timer) CM_Timer_Delete(g_app.timer);
    g_app.timer = 0;
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
