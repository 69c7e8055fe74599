// The IrDA manager (IRDA_MGR_TASK): a coroutine over one state number, the
// place where the task waits for its next message. A message its state does
// not name goes to the common handler and the state stays.
#include "irda_mgr.h"

#include <cstring>

#include "irda_ftd.h"
#include "irda_mm.h"
#include "ircomm.h"
#include "irdial.h"
#include "irzn.h"
#include "SimTrace.h"
#include "host/fatal.h"
#include "irda_hal.h"
#include "irda_ias.h"
#include "irda_sir.h"
#include "irda_tasks.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "irlmp.h"
#include "kavo_irda_mm_04.h"
#include "os.h"
#include "os_mem.h"
#include "tinytp.h"

// Slot n describes the peer in irlap_discovery_log[n]; examine() resets a slot, found() fills it
// from the IAS answers. The zeros given here last only until devices_clear() runs, because LSAP
// selector 0 is a real one (the IAS) and could not mean "not offered".
irda_mgr_device irda_mgr_devices[IRDA_MGR_DEVICES]{};

namespace {

// One "nothing" mark for selectors, log indices and the deferred service. It cannot meet a real
// value: selectors have 7 bits and service numbers stop at 14.
constexpr std::uint8_t kNone = 255;
constexpr std::uint8_t kServiceMax = 14;
constexpr std::uint16_t kIdleTicks = 24000;
// Used on the idle timer for two waits: the pause before a link connect, and the time a link is
// held after a discovery that found one device.
constexpr std::uint16_t kShortWaitTicks = 80;
// Bounds the whole way from a request to an open service or a finished discovery, not the single
// steps. service_open() and become_idle() stop it.
constexpr std::uint16_t kWatchdogTicks = 12000;
constexpr std::uint16_t kConnectionlessWaitTicks = 100;
// irlmp_discovery_request() refuses any other slot count.
constexpr std::uint8_t kDiscoverySlots = 6;
constexpr std::uint8_t kDisconnectReason = 1;

// IAS queries of the discovery.
constexpr std::uint8_t kQueryIrdaObex = 11;
constexpr std::uint8_t kQueryObex = 12;
constexpr std::uint8_t kQueryIrcommLsap = 14;
constexpr std::uint8_t kQueryIrcommParams = 15;
constexpr std::uint8_t kQueryIrlpt = 17;
constexpr std::uint8_t kQueryIrlptUpper = 18;
constexpr std::uint8_t kQueryObexXfer = 22;
constexpr std::uint8_t kQueryGames = 25;
constexpr std::uint8_t kQueryZolari = 28;

// Resume points.
enum : std::uint16_t {
    // The number in an ST_WAIT name is the message that ends the wait, here
    // IRDA_MGR_CL_QUEUE_EMPTY. 0 is a real state, so the start state has to be set explicitly in
    // the manager struct.
    ST_WAIT_392 = 0,
    ST_WAIT_364_MODE5 = 2,
    ST_WAIT_368 = 3,
    ST_WAIT_364_MODE4 = 4,
    ST_WAIT_382 = 5,
    ST_WAIT_370 = 6,
    ST_Q_OBEX = 7,
    ST_Q_IRDA_OBEX = 8,
    ST_Q_OBEX_XFER = 9,
    ST_Q_IRLPT = 10,
    ST_Q_IRLPT_UPPER = 11,
    ST_Q_ZOLARI = 12,
    ST_Q_GAMES = 13,
    ST_Q_IRCOMM_PARAMS = 14,
    ST_Q_IRCOMM_LSAP = 15,
    ST_IAS_CONNECT = 16,
    ST_LINK_CONNECT = 17,
    ST_NEXT_DEVICE = 18,
    ST_ONE_DEVICE = 19,
    ST_SERVICE = 20,
    ST_DISCOVERING = 21,
    ST_START = 22,
    ST_IDLE = 23,
    ST_CLOSED = 24,
    ST_OPENING = 25,
    ST_WAIT_218 = 26,
    ST_PAUSE = 27,
    ST_WAIT_360 = 28,
};

// State of the one manager. The mode says what the manager is working for, the state which message
// it waits for. Both are written only by code that dispatch() runs; the public functions read the
// mode and leave requests in the other fields.
struct manager {
    std::uint16_t state = ST_START;
    std::uint8_t mode = IRDA_MGR_MODE_CLOSED;
    // Turns into the mode when IRDA_MGR_SERVICE is handled, so it has to be set before that
    // message is posted.
    std::uint8_t requested = 0;
    // A single waiting request, kept while the manager is closed or busy and posted by
    // become_idle().
    std::uint8_t deferred = kNone;
    // Address of the device examined last. A later service request connects to it, as nothing but
    // examine() sets it.
    std::uint32_t peer = 0;
    std::uint8_t peer_lsap = 0;
    std::uint8_t attempts = 0;
    std::uint8_t attempts_max = 3;
    std::uint8_t devices = 0;
    // Both the position of the walk through the discovery log and the selected device.
    std::uint8_t entry = kNone;
    irda_mgr_status_callback callback = nullptr;
    std::uint8_t told_connected = 0;
    // Set by irda_mgr_connect_ind() and cleared when the idle state takes the message; indications
    // in between are ignored.
    std::uint8_t ind_busy = 0;
    std::uint32_t ind_value = 0;
    std::uint8_t ind_data[12]{};
    std::uint8_t* cl_data = nullptr;  // connectionless data waiting for 389
    std::uint16_t cl_length = 0;
    char device_name[32]{};
};
manager g;

// Does not wait for room: with a full queue the message is lost, a trace is the only sign, and the
// caller goes on as if it had been sent.
void post(os_task_id task, SimWord value) {
    if (!os_msg_send_no_wait(task, value)) {
        SimTraceWritef("irda_mgr: message %lu to task %u not queued", static_cast<unsigned long>(value),
                       static_cast<unsigned>(task));
    }
}

void devices_clear() {
    for (auto& d : irda_mgr_devices) {
        d = {};
        d.key = kNone;
        d.obex_lsap = d.irlpt_lsap = d.ircomm_lsap = d.zolari_lsap = d.games_lsap = kNone;
    }
}

// Runs the clearing during static initialisation, before a task can read the table. The table has
// a constant initialiser, so its zeros are in place first and cannot overwrite this result.
const bool g_devices_ready = (devices_clear(), true);

// The two directions differ: each connect is reported, a disconnect only if a connect was reported
// before. Callers may therefore tell(0) freely; a cancel does so twice, directly and through
// become_idle(), and the callback gets one 0.
void tell(std::uint8_t connected) {
    if (connected) {
        if (g.callback != nullptr) g.callback(1);
        g.told_connected = 1;
    } else if (g.told_connected) {
        // Cleared before the callback, so that a callback leading back here does not get a second
        // 0.
        g.told_connected = 0;
        if (g.callback != nullptr) g.callback(0);
    }
}

// May be called with nothing held. Clearing the pointer matters, since a non-null cl_data means
// that data is still waiting for message 389.
void cl_free() {
    if (g.cl_data != nullptr) os_block_dealloc(g.cl_data);
    g.cl_data = nullptr;
    g.cl_length = 0;
}

void link_disconnect() { irlmp_link_disconnect_request(kDisconnectReason, nullptr, 0); }

// The common end of services, discoveries and the opening of the stack. The mode changes before
// tell(), so a callback that asks for the mode already sees idle.
void become_idle() {
    g.mode = IRDA_MGR_MODE_IDLE;
    tell(0);
    os_timer_start(IRDA_MGR_IDLE_TIMER, kIdleTicks);
    os_timer_stop(IRDA_MGR_WATCHDOG_TIMER);
    // 2 is the resting value. It becomes 1 when this side starts a connection or a discovery, and
    // the cancel of a service takes down the link only for 1.
    irlap_vars.link_mode = 2;
    g.state = ST_IDLE;
    // A request put off earlier goes through the queue, not straight into a handler, so it meets
    // ST_IDLE like a new one. Emptying the slot lets the next request be put off in turn.
    if (g.deferred != kNone) {
        g.requested = g.deferred;
        g.deferred = kNone;
        post(IRDA_MGR_TASK, IRDA_MGR_SERVICE);
    }
}

// An open service may last as long as it likes, hence the watchdog stops here. The connect waits
// before it remain bounded by that timer.
void service_open() {
    os_timer_stop(IRDA_MGR_WATCHDOG_TIMER);
    g.state = ST_SERVICE;
}

void discovery_finished() { kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESULT); }

// The link is up as primary: the service connection by mode.
void link_connected() {
    // Modes 0, 8 and 9 send their own TinyTP connect to the chosen peer selector and wait for its
    // confirmation. Modes 1 to 5 send nothing here and only wait for the message that reports the
    // connection. The remaining modes count as open as soon as the link is up.
    switch (g.mode) {
    case 0:
        tinytp_connect_svc1(g.peer, g.peer_lsap, IRLMP_LSAP_OBEX, nullptr, 0);
        g.state = ST_WAIT_368;
        return;
    case 1:
    case 2:
    case 3: g.state = ST_WAIT_368; return;
    case 4: g.state = ST_WAIT_364_MODE4; return;
    case 5: g.state = ST_WAIT_364_MODE5; return;
    case 8:
        tinytp_connect_svc4(g.peer, g.peer_lsap, IRLMP_LSAP_LINK_MSG, nullptr, 0);
        g.state = ST_WAIT_370;
        return;
    case 9:
        tinytp_connect_svc6(g.peer, g.peer_lsap, IRLMP_LSAP_GAMES, nullptr, 0);
        irlap_vars.continuous_fast_poll = 1;
        g.state = ST_WAIT_382;
        return;
    default: service_open(); return;
    }
}

// Address 0 marks an unused log entry. With addresses 0, A, 0, B and the rest 0, a search from 0
// gives 1, from 2 gives 3 and from 4 gives kNone.
std::uint8_t first_entry_from(unsigned from) {
    for (unsigned i = from; i < IRLAP_DISCOVERY_ENTRIES; ++i) {
        if (irlap_discovery_log[i].address != 0) return static_cast<std::uint8_t>(i);
    }
    return kNone;
}

// Sends one query and enters the state that reads its answer. If no answer comes, the watchdog
// started with the discovery ends the wait through common().
void query(std::uint8_t index, std::uint16_t next_state) {
    ias_query_send(index);
    g.state = next_state;
}

// Examines a discovery-log entry: link, IAS client, then the queries.
void examine(std::uint8_t index) {
    g.entry = index;
    irda_mgr_device& d = irda_mgr_devices[index];
    // Answers of an earlier discovery are wiped first, because found() only adds flags and a
    // service that is gone would otherwise stay listed.
    d.found = 0;
    d.obex_lsap = d.irlpt_lsap = d.ircomm_lsap = d.zolari_lsap = d.games_lsap = kNone;
    irlap_connect_entry = index;
    g.peer = irlap_discovery_log[index].address;
    irlmp_link_connect_request(g.peer);
    g.state = ST_LINK_CONNECT;
}

// The selector is the low byte of the 32-bit integer that the answer parser left in ias_value:
// 0x00000005 gives 5.
std::uint8_t answered_lsap() { return static_cast<std::uint8_t>(ias_value.integer); }

// The member pointer lets one function record each of the services. Flags add up: OBEX (0x04)
// followed by IrLPT (0x02) leaves 0x06.
void found(std::uint8_t flag, std::uint8_t irda_mgr_device::*lsap) {
    irda_mgr_device& d = irda_mgr_devices[g.entry];
    d.found = static_cast<std::uint8_t>(d.found | flag);
    d.*lsap = answered_lsap();
}

// True when the IrCOMM parameters answer names a 9-wire service type:
// parameter identifier 0 of length 1 with bit 2 set.
bool ircomm_nine_wire() {
    if (ias_value.type != IAS_TYPE_OCTETS || ias_value.value == nullptr) return false;
    const std::uint8_t* p = ias_value.value;
    const unsigned n = ias_value.value_length;
    unsigned at = 0;
    // Both the identifier and the length byte must lie inside the answer before they are read.
    while (at + 2 <= n) {
        const std::uint8_t pi = p[at];
        const std::uint8_t pl = p[at + 1];
        // Checked before the value is touched, as the length byte comes from the peer.
        if (at + 2 + pl > n) {
            SimTraceWrite("irda_mgr: IrCOMM parameter runs past the answer: dropped");
            return false;
        }
        // The first parameter 0 of length 1 decides. The bytes 01 01 01 00 01 04 skip three bytes
        // for parameter 1, then find 04 at offset 5, whose bit 2 is set: true.
        if (pi == 0 && pl == 1) return (p[at + 2] & 0x04) != 0;
        // The two head bytes are counted too, so even a parameter of length 0 moves on and the
        // loop ends.
        at += 2u + pl;
    }
    return false;
}

void entry_done() {
    // The IAS connection is closed in both cases; what differs is whether the link under it stays.
    irlmp_lsap_disconnect_request(0, nullptr, 0, IRLMP_LSAP_IAS_CLIENT);
    // With a single device the result is reported at once and the link is held for 80 ticks, so
    // that a service chosen from the result can use it without connecting again.
    if (g.devices == 1) {
        discovery_finished();
        os_timer_start(IRDA_MGR_IDLE_TIMER, kShortWaitTicks);
        g.state = ST_ONE_DEVICE;
        return;
    }
    // With several devices the link has to go before the next one can be examined. The result is
    // reported only when the walk has passed the last entry.
    link_disconnect();
    irda_mm_link_down();
    g.state = ST_NEXT_DEVICE;
}

void discovery_request() {
    irlmp_discovery_request(kDiscoverySlots);
    g.state = ST_DISCOVERING;
}

// Queries in order; an answer (383 with its value, 384 without) moves on.
bool on_query_answer(std::uint32_t m) {
    // Anything but the two answer messages is left to common(), so a cancel or the watchdog works
    // in the middle of the queries.
    if (m != IRDA_MGR_IAS_VALUE && m != IRDA_MGR_IAS_NO_VALUE) return false;
    const bool value = m == IRDA_MGR_IAS_VALUE;
    switch (g.state) {
    case ST_Q_OBEX:
    case ST_Q_IRDA_OBEX:
    case ST_Q_OBEX_XFER:
        // Three class names are tried for OBEX and the first that answers ends the group. Query 12
        // without a value and 11 with integer 5 store selector 5 and go on to IrLPT; 22 is not
        // sent.
        if (value) {
            found(IRDA_FOUND_OBEX, &irda_mgr_device::obex_lsap);
            query(kQueryIrlpt, ST_Q_IRLPT);
        } else if (g.state == ST_Q_OBEX) {
            query(kQueryIrdaObex, ST_Q_IRDA_OBEX);
        } else if (g.state == ST_Q_IRDA_OBEX) {
            query(kQueryObexXfer, ST_Q_OBEX_XFER);
        } else {
            query(kQueryIrlpt, ST_Q_IRLPT);
        }
        return true;
    case ST_Q_IRLPT:
    case ST_Q_IRLPT_UPPER:
        // Queries 17 and 18 ask the same class and differ only in the letter case of the attribute
        // name.
        if (value) {
            found(IRDA_FOUND_IRLPT, &irda_mgr_device::irlpt_lsap);
            query(kQueryZolari, ST_Q_ZOLARI);
        } else if (g.state == ST_Q_IRLPT) {
            query(kQueryIrlptUpper, ST_Q_IRLPT_UPPER);
        } else {
            query(kQueryZolari, ST_Q_ZOLARI);
        }
        return true;
    case ST_Q_ZOLARI:
        if (value) found(IRDA_FOUND_ZOLARI, &irda_mgr_device::zolari_lsap);
        query(kQueryGames, ST_Q_GAMES);
        return true;
    case ST_Q_GAMES:
        if (value) found(IRDA_FOUND_GAMES, &irda_mgr_device::games_lsap);
        query(kQueryIrcommParams, ST_Q_IRCOMM_PARAMS);
        return true;
    case ST_Q_IRCOMM_PARAMS:
        // The selector is asked for only after the parameters name the 9-wire type; a peer without
        // it gets no IrCOMM flag, and its examination ends here.
        if (value && ircomm_nine_wire()) {
            query(kQueryIrcommLsap, ST_Q_IRCOMM_LSAP);
        } else {
            entry_done();
        }
        return true;
    case ST_Q_IRCOMM_LSAP:
        if (value) found(IRDA_FOUND_IRCOMM, &irda_mgr_device::ircomm_lsap);
        entry_done();
        return true;
    default: return false;
    }
}

// Messages that mean the same in whichever state does not handle them itself. Unknown ones are
// dropped without a change of state.
void common(std::uint32_t m) {
    switch (m) {
    case IRDA_MGR_CANCEL:
    case IRDA_MGR_WATCHDOG_EXPIRED:
        link_disconnect();
        irda_mm_link_down();
        become_idle();
        return;
    // Only the media module is told. The mode and state stay; message 372 is the one that returns
    // the manager to idle.
    case IRDA_MGR_LINK_LOST: irda_mm_link_down(); return;
    case IRDA_MGR_LINK_DISCONNECTED: become_idle(); return;
    case IRDA_MGR_LSAP_ENDED:
        // As secondary the manager is still in ST_IDLE, so the end of the LSAP is what frees the
        // mode. In other modes reaching this handler the message has no effect.
        if (g.mode == IRDA_MGR_MODE_SECONDARY) become_idle();
        return;
    default: return;
    }
}

// Runs once the power-up delay is over. become_idle() comes last because it posts a service that
// was requested while the manager was closed, and that needs the stack set up.
void stack_init() {
    irlap_txq_init();
    irlap_txq_flush();
    irlap_vars.link_mode = 2;
    irlmp_station_event(IRLMP_INIT);
    tinytp_init();
    irlmp_connectionless_abort();
    cl_free();
    post(IRDA_TASK, IRDA_MSG_START);
    irda_mm_start_complete();
    become_idle();
}

void idle_message(std::uint32_t m) {
    switch (m) {
    case IRDA_MGR_SERVICE:
        g.mode = g.requested;
        // The idle timer is stopped and then reused for the short pause. Its message 217 means
        // "connect now" in ST_PAUSE and "idle for long" in ST_IDLE.
        os_timer_stop(IRDA_MGR_IDLE_TIMER);
        os_timer_start(IRDA_MGR_WATCHDOG_TIMER, kWatchdogTicks);
        irlap_vars.link_mode = 1;
        os_timer_start(IRDA_MGR_IDLE_TIMER, kShortWaitTicks);
        g.state = ST_PAUSE;
        return;
    case IRDA_MGR_DISCOVER_MM:
        g.mode = IRDA_MGR_MODE_MM_DISCOVERY;
        os_timer_stop(IRDA_MGR_IDLE_TIMER);
        os_timer_start(IRDA_MGR_WATCHDOG_TIMER, kWatchdogTicks);
        irlap_vars.link_mode = 1;
        g.attempts = 0;
        // With no attempts allowed nothing is sent, but the result event is still given, so
        // whoever waits for the discovery is not left waiting.
        if (g.attempts_max == 0) {
            discovery_finished();
            become_idle();
        } else {
            discovery_request();
        }
        return;
    case IRDA_MGR_CONNECTED_SECONDARY:
        // The state stays ST_IDLE, so the incoming service messages are still taken here. The
        // changed mode makes new service requests wait.
        g.mode = IRDA_MGR_MODE_SECONDARY;
        os_timer_stop(IRDA_MGR_IDLE_TIMER);
        return;
    case IRDA_MGR_IRCOMM_IN:
        g.mode = 5;
        g.ind_busy = 0;
        tell(1);
        os_timer_stop(IRDA_MGR_IDLE_TIMER);
        service_open();
        return;
    case IRDA_MGR_IRMODEM_IN:
        g.mode = 6;
        // The indication is taken as the IrCOMM one is: the next may come.
        g.ind_busy = 0;
        os_timer_stop(IRDA_MGR_IDLE_TIMER);
        tell(1);
        service_open();
        return;
    case IRDA_MGR_ACCEPT:
        g.mode = 7;
        irlmp_service_lsap_event(IRLMP_LSAP_ACCEPT);
        os_timer_stop(IRDA_MGR_IDLE_TIMER);
        service_open();
        return;
    case IRDA_MGR_ZOLARI_IN:
    case IRDA_MGR_OTHER_IN:
    case IRDA_MGR_SERVICE0:
        // Maps 377 to mode 8, 380 to mode 9 and 371 to mode 0.
        g.mode = m == IRDA_MGR_ZOLARI_IN ? 8 : m == IRDA_MGR_OTHER_IN ? 9 : 0;
        os_timer_stop(IRDA_MGR_IDLE_TIMER);
        service_open();
        return;
    // Closing is handled in this state alone; elsewhere the message is dropped. That is why
    // irda_mgr_stack_reset() posts a cancel ahead of it.
    case IRDA_MGR_CLOSE:
        irda_hal_wake();
        irda_hal_close();
        g.mode = IRDA_MGR_MODE_CLOSED;
        os_timer_stop(IRDA_MGR_IDLE_TIMER);
        irda_mm_reset();
        g.state = ST_CLOSED;
        return;
    case IRDA_MGR_IDLE_EXPIRED: irda_mm_idle_notice(); return;
    default: common(m); return;
    }
}

void service_message(std::uint32_t m) {
    switch (m) {
    case IRDA_MGR_CANCEL:
        post(IRDA_TASK, 45);
        tinytp_disconnect_request(nullptr, 0);
        tell(0);
        tinytp_disconnect_request(nullptr, 0);
        // Incoming services are entered from idle with link_mode still 2, so their link is not
        // taken down from this side.
        if (irlap_vars.link_mode == 1) link_disconnect();
        become_idle();
        return;
    // The service has already ended when these arrive, so no disconnect is sent.
    case IRDA_MGR_IRCOMM_ENDED:
    case IRDA_MGR_ENDED_386:
    case IRDA_MGR_LSAP_ENDED: become_idle(); return;
    case IRDA_MGR_IRDIAL_ENDED:
        tell(0);
        become_idle();
        return;
    case IRDA_MGR_ENDED_381:
        tinytp_disconnect_request(nullptr, 0);
        become_idle();
        return;
    case IRDA_MGR_CL_SEND:
        // The data may be gone by now: a second message arriving before this one frees it.
        if (g.cl_data != nullptr) {
            // Only an open IrDIAL service carries the data; with another service it is dropped,
            // and the block is released either way.
            if (tinytp.service == TINYTP_SVC_IRDIAL) tinytp_data_request(g.cl_data, g.cl_length);
            cl_free();
        }
        return;
    case IRDA_MGR_CL_ENDED:
        // Modes 1 to 3 end in two steps, a wait of 100 ticks and then the message that the
        // connectionless queue is empty. The others are idle at once.
        if (g.mode >= 1 && g.mode <= 3) {
            os_timer_start(IRDA_MGR_WAIT_BEFORE_CONNECTIONLESS_TIMER, kConnectionlessWaitTicks);
            g.state = ST_WAIT_218;
        } else {
            become_idle();
        }
        return;
    default: common(m); return;
    }
}

// A case returns when it has handled the message and breaks when the message is not its own, which
// leads to common() at the end. The idle and service handlers call common() themselves.
void dispatch(std::uint32_t m) {
    switch (g.state) {
    case ST_START:
    case ST_CLOSED:
        if (m == IRDA_MGR_OPEN) {
            irda_hal_power_up();
            // The stack is set up from the timer message, which gives the hardware two ticks after
            // power-up.
            os_timer_start(IRDA_INIT_TIMER, 2);
            g.state = ST_OPENING;
            return;
        }
        break;
    case ST_OPENING:
        if (m == IRDA_MGR_INIT_EXPIRED) {
            stack_init();
            return;
        }
        break;
    case ST_IDLE: idle_message(m); return;
    case ST_SERVICE: service_message(m); return;
    case ST_PAUSE:
        if (m == IRDA_MGR_IDLE_EXPIRED) {
            irlmp_link_connect_request(g.peer);
            g.state = ST_WAIT_360;
            return;
        }
        break;
    case ST_WAIT_360:
        if (m == IRDA_MGR_CONNECTED_PRIMARY) {
            link_connected();
            return;
        }
        break;
    case ST_WAIT_368:
        if (m == IRDA_MGR_TTP_CONFIRMED) {
            service_open();
            return;
        }
        break;
    case ST_WAIT_364_MODE4:
    case ST_WAIT_364_MODE5:
        if (m == IRDA_MGR_SERVICE_CONNECTED) {
            tell(1);
            service_open();
            return;
        }
        break;
    case ST_WAIT_370:
        if (m == IRDA_MGR_LSAP5_CONFIRMED) {
            service_open();
            return;
        }
        break;
    case ST_WAIT_382:
        if (m == IRDA_MGR_LSAP7_CONFIRMED) {
            service_open();
            return;
        }
        break;
    case ST_DISCOVERING:
        if (m == IRDA_MGR_DISCOVERY_DONE) {
            // Must come before the check below, which looks up the address through g.entry.
            g.entry = first_entry_from(0);
            if (irda_mgr_selected_device() == -1) {
                ++g.attempts;
                // With the default of 3, the first and second empty discoveries are repeated and
                // the third one reports the result and goes idle.
                if (g.attempts >= g.attempts_max) {
                    discovery_finished();
                    become_idle();
                } else {
                    discovery_request();
                }
                return;
            }
            // The count decides in entry_done() whether the link is kept, so it has to be ready
            // before the first device is examined.
            g.devices = 0;
            for (const auto& e : irlap_discovery_log) {
                if (e.address != 0) ++g.devices;
            }
            examine(g.entry);
            return;
        }
        break;
    case ST_LINK_CONNECT:
        if (m == IRDA_MGR_CONNECTED_PRIMARY) {
            irlmp_lsap_connect_request(g.peer, IRLMP_LSAP_IAS, IRLMP_LSAP_IAS_CLIENT, nullptr, 0);
            g.state = ST_IAS_CONNECT;
            return;
        }
        break;
    case ST_IAS_CONNECT:
        if (m == IRDA_MGR_IAS_CONNECTED) {
            query(kQueryObex, ST_Q_OBEX);
            return;
        }
        break;
    case ST_ONE_DEVICE:
        if (m == IRDA_MGR_IDLE_EXPIRED) {
            link_disconnect();
            irda_mm_link_down();
            become_idle();
            return;
        }
        // The link to the examined device is still up, so the pause and the link connect of the
        // idle path are skipped. The watchdog of the discovery still runs and bounds the service
        // connect.
        if (m == IRDA_MGR_SERVICE) {
            g.mode = g.requested;
            os_timer_stop(IRDA_MGR_IDLE_TIMER);
            link_connected();
            return;
        }
        break;
    case ST_NEXT_DEVICE:
        // Here a cancel or the disconnect message means that the previous link is gone and the
        // walk may go on, so they must not reach common(), which would go idle and end it.
        if (m == IRDA_MGR_CANCEL || m == IRDA_MGR_LINK_DISCONNECTED) {
            const std::uint8_t next = g.entry == kNone ? kNone : first_entry_from(g.entry + 1u);
            if (next == kNone) {
                g.entry = kNone;
                discovery_finished();
                become_idle();
            } else {
                examine(next);
            }
            return;
        }
        break;
    case ST_WAIT_218:
        if (m == IRDA_MGR_WAIT_CL_EXPIRED) {
            if (g.mode >= 1 && g.mode <= 3) {
                g.state = ST_WAIT_392;
            } else {
                become_idle();
            }
            return;
        }
        break;
    case ST_WAIT_392:
        if (m == IRDA_MGR_CL_QUEUE_EMPTY) {
            become_idle();
            return;
        }
        break;
    default:
        if (on_query_answer(m)) return;
        break;
    }
    common(m);
}

}  // namespace

// Handles one message to its end before taking the next. A handler that has to wait sets the state
// and returns; only the receive at the top waits for a message.
void irda_mgr_task() {
    (void)g_devices_ready;
    for (;;) dispatch(static_cast<std::uint32_t>(os_msg_receive()));
}

void IRDA_MGR_TASK_entry() { irda_mgr_task(); }

// Returns 0 when the request is queued or put off, 1 for a number out of range and 7 when another
// request is already waiting. With mode 5 running, a request for 0 is put off, TinyTP is
// disconnected, and the change to idle posts it. Other running modes are left to end by
// themselves.
std::uint8_t irda_mgr_service_request(std::uint8_t service) {
    if (service > kServiceMax) return 1;
    if (g.mode == IRDA_MGR_MODE_IDLE) {
        g.requested = service;
        post(IRDA_MGR_TASK, IRDA_MGR_SERVICE);
        return 0;
    }
    if (g.deferred != kNone) return 7;
    // Stored before irda_mgr_open(), so the request is in place when opening ends in
    // become_idle().
    g.deferred = service;
    if (g.mode == IRDA_MGR_MODE_CLOSED) {
        irda_mgr_open();
    } else if (g.mode == 5) {
        tinytp_disconnect_request(nullptr, 0);
    }
    return 0;
}

std::uint8_t irda_mgr_service_cancel(std::uint8_t service) {
    if (service > kServiceMax) return 1;
    // Only the running service can be cancelled; a request that is still put off is not, and gives
    // 8 unless its number is also the current mode.
    if (service != g.mode) return 8;
    post(IRDA_MGR_TASK, IRDA_MGR_CANCEL);
    return 0;
}

// 0 means ready, 9 that the transmit queue is full and 10 that TinyTP still has parked data.
// Services 4, 7 and from 10 on are not checked against the queue.
std::uint8_t irda_mgr_data_ready(std::uint8_t service) {
    if (service > kServiceMax) return 1;
    switch (service) {
    case 4:
    case 7: return 0;
    default: break;
    }
    if (service >= 10) return 0;
    if (irlap_txq_count() >= IRLAP_TXQ_SIZE) return 9;
    return tinytp_parked_send() == 0 ? 0 : 10;
}

void irda_mgr_connect_ind(std::uint32_t value, std::uint8_t own_lsap, const std::uint8_t* data) {
    if (g.ind_busy) return;
    SimWord message = 0;
    switch (own_lsap) {
    case 3:
    case 4: message = IRDA_MGR_IRCOMM_IN; break;
    case 9: message = IRDA_MGR_IRMODEM_IN; break;
    // The string literal is non-null, so its negation is false and the assertion fires. The return
    // keeps an unknown selector from setting ind_busy.
    default: HOST_ASSERT(!"irda_mgr_connect_ind:Unknown LSAPSEL"); return;
    }
    g.ind_busy = 1;
    g.ind_value = value;
    if (data != nullptr) {
        // Copies a fixed 12 bytes, so a non-null pointer must have that many readable.
        std::memcpy(g.ind_data, data, sizeof g.ind_data);
    } else {
        std::memset(g.ind_data, 0, sizeof g.ind_data);
    }
    post(IRDA_MGR_TASK, message);
}

// 0 means opening is queued or the stack is already idle, in which case the idle time starts
// again; 7 means the manager is busy.
std::uint8_t irda_mgr_open() {
    if (g.mode == IRDA_MGR_MODE_CLOSED) {
        post(IRDA_MGR_TASK, IRDA_MGR_OPEN);
        return 0;
    }
    if (g.mode == IRDA_MGR_MODE_IDLE) {
        os_timer_start(IRDA_MGR_IDLE_TIMER, kIdleTicks);
        return 0;
    }
    return 7;
}

void irda_mgr_stack_reset() {
    if (g.mode == IRDA_MGR_MODE_CLOSED) return;
    post(IRDA_TASK, IRDA_MSG_START);
    post(IRDA_MGR_TASK, IRDA_MGR_CANCEL);
    post(IRDA_MGR_TASK, IRDA_MGR_CLOSE);
}

void irda_mgr_connectionless_data(std::uint16_t length, const std::uint8_t* data) {
    // Data arriving while an earlier message is unsent discards both: the old block is freed and
    // the new data is not taken. The 389 already queued then finds nothing.
    if (g.cl_data != nullptr) {
        cl_free();
        return;
    }
    if (data == nullptr || length == 0) return;
    // The manager keeps its own copy, so the caller may release its buffer on return.
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(length));
    if (copy == nullptr) {
        SimTraceWrite("irda_mgr: no memory for connectionless data");
        return;
    }
    std::memcpy(copy, data, length);
    g.cl_data = copy;
    g.cl_length = length;
    post(IRDA_MGR_TASK, IRDA_MGR_CL_SEND);
}

void irda_mgr_status_callback_set(irda_mgr_status_callback callback) { g.callback = callback; }
std::uint8_t irda_mgr_mode_get() { return g.mode; }
// A status code, not a truth value: 0 when idle and 7 when not. irda_mgr_is_closed() does give 1
// for yes.
std::uint8_t irda_mgr_is_idle() { return g.mode == IRDA_MGR_MODE_IDLE ? 0 : 7; }
std::uint8_t irda_mgr_is_closed() { return g.mode == IRDA_MGR_MODE_CLOSED ? 1 : 0; }
std::uint8_t irda_mgr_serves_comm() { return (g.mode == 5 || g.mode == 6) ? 1 : 0; }
void irda_mgr_idle_restart() { os_timer_start(IRDA_MGR_IDLE_TIMER, kIdleTicks); }

// Returns the previous limit so that a caller can put it back.
std::uint8_t irda_mgr_discovery_attempts_set(std::uint8_t n) {
    const std::uint8_t before = g.attempts_max;
    g.attempts_max = n;
    return before;
}

// Gives the address as a signed number, or -1 for no device. An address with its top bit set is
// negative as well, so compare with -1 and do not test the sign.
std::int32_t irda_mgr_selected_device() {
    if (g.entry >= IRLAP_DISCOVERY_ENTRIES) return -1;
    const std::uint32_t a = irlap_discovery_log[g.entry].address;
    return a == 0 ? -1 : static_cast<std::int32_t>(a);
}

void irda_mgr_device_select(std::uint8_t entry) { g.entry = entry; }

void irda_mgr_device_name_set(const char* text) {
    std::memset(g.device_name, 0, sizeof g.device_name);
    // At most 20 characters go into the 32 zeroed bytes, so the name stays terminated however long
    // the text is.
    if (text != nullptr) std::strncpy(g.device_name, text, 20);
}

void irda_mgr_service_select(std::uint8_t service, std::uint8_t peer_lsap) {
    g.requested = service;
    // Used by link_connected() in modes 0, 8 and 9 as the selector to connect to.
    g.peer_lsap = peer_lsap;
}

// The connectionless user: a whole message is passed on as connectionless
// data (copied for 389); its buffer is freed here.
void irda_mgr_connectionless_start() { SimTraceWrite("irda_mgr: connectionless message started"); }
void irda_mgr_connectionless_failed() { SimTraceWrite("irda_mgr: connectionless message lost"); }
void irda_mgr_connectionless_deliver(std::uint8_t* buffer, std::uint16_t length) {
    if (buffer == nullptr) return;
    // The received message opens a type-8 slot that carries it to the link.
    irda_mm_open_connectionless(buffer, length);
    // Copies the data or drops it, so the buffer can be freed right after, whichever happened.
    irda_mgr_connectionless_data(length, buffer);
    os_block_dealloc(buffer);
}
