// IrCOMM 9-wire cooked service: the IrDA peer is the DTE, the terminal
// adapter behind its port the DCE. User data goes through two FIFOs; the
// peer's control parameters become port events and the adapter's line
// changes become DCE line settings for the peer. Everything runs in
// IRDA_TASK but the port callbacks, which run in the adapter's task and
// only queue data (semaphore 5), set the passing flag (semaphore 10) and
// post events.
#include "ircomm.h"

#include <cstring>

#include "SimTrace.h"
#include "fifo_buffer.h"
#include "host/fatal.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "mon_trace.h"
#include "os.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "terminal_adapter.h"
#include "tinytp.h"

namespace {

// Guards the uplink FIFO, which the adapter's task fills and flushes while IRDA_TASK sends from
// it. It is never held together with kSemPassing in this file: each path releases one before
// taking the other.
constexpr os_sem_id kSemUplink = 5;
constexpr os_sem_id kSemPassing = 10;
// Line levels are 0 or 1, so 2 can stand for an entry with no change waiting.
constexpr std::uint8_t kNothing = 2;  // no pending level
constexpr std::uint8_t kTypeIrcomm = 1;  // media-module slot type
constexpr std::uint8_t kMgrUser = 5;
constexpr std::uint16_t kUplinkHeader = 1;
constexpr std::uint16_t kDownlinkHeader = TA_HEADER_ROOM;
// Uplink thresholds in FIFO entries, not bytes. The append that makes 25 entries stops the
// adapter, and it starts again only when a send leaves 5 or fewer; the gap keeps it from being
// switched at every block.
constexpr std::uint32_t kStopAbove = 24;
constexpr std::uint32_t kRestartBelow = 6;
// Downlink thresholds in entries: from 10 on the peer is stopped, from 40 on the oldest entry is
// also dropped for each PDU received.
constexpr std::uint32_t kDownStop = 10;
constexpr std::uint32_t kDownDrop = 40;
constexpr unsigned kDceEntries = 5;
constexpr unsigned kBreakEntry = 4;

// Parameter identifiers.
constexpr std::uint8_t PI_SERVICE_TYPE = 0x00;
constexpr std::uint8_t PI_DATA_RATE = 0x10;
constexpr std::uint8_t PI_DATA_FORMAT = 0x11;
constexpr std::uint8_t PI_FLOW_CONTROL = 0x12;
constexpr std::uint8_t PI_BREAK = 0x16;
constexpr std::uint8_t PI_DTE_LINES = 0x20;
constexpr std::uint8_t PI_DCE_LINES = 0x21;
constexpr std::uint8_t PI_POLL = 0x22;

// The parameters the phone sends once the adapter is ready: port type,
// 19200 bit/s, 8 bits no parity one stop bit, flow control, XON/XOFF and
// ENQ/ACK characters, DCE lines CTS and DSR on.
constexpr std::uint8_t kInitialParams[] = {26,   0x01, 0x01, 0x01, 0x10, 0x04, 0x00, 0x00, 0x4B, 0x00,
                                           0x11, 0x01, 0x03, 0x12, 0x01, 0x3F, 0x13, 0x02, 0x11, 0x13,
                                           0x14, 0x02, 0x13, 0x11, 0x21, 0x01, 0x30};
static_assert(sizeof kInitialParams == 27);

using Handler = void (*)(char);

// Filled by ircomm_connect; state_idle takes peer and own from it to report the connection once
// the service type is accepted.
struct Saved {
    std::uint32_t peer;
    std::uint8_t dest, own;
    tinytp_capacity capacity;  // a copy: the caller's record does not outlive the indication
    std::uint32_t extra;
};

// The one IrCOMM connection. The *_pending fields hold kNothing or a level that still has to be
// passed on, the *_changed flags do the same for format and flow control. In the dce arrays,
// entries 0 to 3 are lines and entry 4 is the break.
struct State {
    std::uint8_t state;
    Handler handler;
    std::uint8_t initialised;
    std::uint8_t service;
    Saved saved;
    TerminalAdapter* port;
    std::uint8_t port_open;
    std::uint8_t downlink_enabled;
    std::uint8_t uplink_enabled;
    // 1 while the adapter may send, 0 after it was told to stop; changed under kSemPassing because
    // both tasks write it.
    std::uint8_t passing;
    fifo_buffer* up;
    fifo_buffer* down;
    std::uint8_t rate, char_length, stop_bits, parity, format_changed;
    std::uint8_t in_flow, out_flow, flow_changed;
    std::uint8_t dtr_pending, rts_pending, dtr, rts;
    std::uint8_t break_pending;
    std::uint8_t dce_pending[kDceEntries];
    std::uint8_t dce_sent[kDceEntries];
    std::uint8_t poll;
    // 0 from the moment ircomm_rx stops the peer until resume_flow, so that downlink_deliver
    // restarts the flow once and not at every block.
    std::uint8_t flow_restarted;
};
// Starts zeroed, with no handler set; ircomm_event runs ircomm_init on the first event if nothing
// else has.
State s{};

void report(const char* text, int line) { host::assert_report(text, "ircomm", line); }

// Does not wait for room in the queue: an event that does not fit is traced and lost.
void post(os_task_id task, SimWord value) {
    if (!os_msg_send_no_wait(task, value)) {
        SimTraceWritef("ircomm: message %lu to task %u not queued", static_cast<unsigned long>(value),
                       static_cast<unsigned>(task));
    }
}
// The step through unsigned char keeps a negative char from being sign-extended into a large
// message value.
void post_event(char e) { post(IRDA_TASK, static_cast<SimWord>(static_cast<unsigned char>(e))); }

bool timer_running(os_timer_id id) { return os_timer_records[id].state == OS_TIMER_RUNNING; }
// A running timer keeps its expiry, so frequent calls cannot push it further away.
void timer_start_unless_running(os_timer_id id, std::uint16_t ticks) {
    if (!timer_running(id)) os_timer_start(id, ticks);
}

std::uint32_t entries(const fifo_buffer* b) { return fifo_buffer_count(b, FIFO_COUNT_ENTRIES); }


// An entry of the uplink FIFO without its header byte (a block that
// already carries its control length).
void up_append_whole(const std::uint8_t* data, std::uint16_t length) {
    // Call with kSemUplink held. The header room is switched off for this one append, and user
    // data queued by the adapter's task in between would be stored without its header byte.
    if (s.up == nullptr) return;
    fifo_buffer_configure(s.up, FIFO_OPT_HEADER_SPACE, 0);
    fifo_buffer_append(s.up, const_cast<std::uint8_t*>(data), length);
    fifo_buffer_configure(s.up, FIFO_OPT_HEADER_SPACE, kUplinkHeader);
}

// The argument means stop while the flag means go, hence the inversion. The port is called after
// the release, so it never runs under the semaphore.
void passing_set(std::uint8_t stop) {
    os_sem_reserve(kSemPassing);
    s.passing = stop ? 0 : 1;
    os_sem_release(kSemPassing);
    ta_port_ind_c023(s.port, stop);
}

void state_idle(char e);
void state_connected(char e);
void state_data(char e);

// Sets number and handler together; an unknown number is reported and leaves both as they were.
void state_set(std::uint8_t state) {
    switch (state) {
    case 0: s.handler = state_idle; break;
    case 1: s.handler = state_connected; break;
    case 2: s.handler = state_data; break;
    default: report("Invalid state change request", __LINE__); return;
    }
    s.state = state;
}

void resume_flow() {
    s.flow_restarted = 1;
    tinytp_flow_start();
}

// ---- Towards the peer ----

void close_slots() { irda_mm_close_types(kTypeIrcomm); }

// '-': the connection ends from this side.
void disconnect() {
    // The oldest uplink entry, if there is one, travels as user data of the disconnect request. It
    // is unlinked under the semaphore, so from then on it belongs to this function, which frees it
    // after the request.
    std::uint16_t n = 0;
    os_sem_reserve(kSemUplink);
    std::uint8_t* first = fifo_buffer_peek(s.up, &n);
    if (first != nullptr) fifo_buffer_remove(s.up);
    os_sem_release(kSemUplink);
    if (first != nullptr) {
        tinytp_disconnect_request(first, n);
        os_block_dealloc(first);
    } else {
        tinytp_disconnect_request(nullptr, 0);
    }
}

// Sends at most one entry per call and relies on the timer for the rest, so a long queue does not
// hold up IRDA_TASK.
void uplink_send() {
    if (s.up == nullptr || entries(s.up) == 0 || !s.uplink_enabled) return;
    // 0 lets the entry go out. 10 starts a longer wait, 46 ticks if more than 6 downlink entries
    // are queued and otherwise 20, and resumes the peer's flow. 9 tries again with a timer of 0
    // ticks. Other values schedule nothing.
    const std::uint8_t ready = irda_mgr_data_ready(kMgrUser);
    if (ready == 0) {
        // The head entry stays under the lock until it is sent or kept: a
        // flush from the adapter cannot free it meanwhile.
        os_sem_reserve(kSemUplink);
        std::uint16_t n = 0;
        std::uint8_t* first = fifo_buffer_peek(s.up, &n);
        // A refused request leaves the entry at the head, so order is kept and the next attempt
        // sends the same data.
        if (first == nullptr || tinytp_data_request(first, n) != 0) {
            os_sem_release(kSemUplink);
            return;
        }
        fifo_buffer_remove(s.up);
        os_block_dealloc(first);
        const std::uint32_t left = entries(s.up);
        os_sem_release(kSemUplink);
        os_sem_reserve(kSemPassing);
        // Test and change happen in one hold of the semaphore, and the port is told only after it.
        // With the adapter stopped, a send that leaves 6 entries changes nothing; one that leaves
        // 5 sets the flag and restarts it.
        const bool restart = left < kRestartBelow && s.passing == 0;
        if (restart) s.passing = 1;
        os_sem_release(kSemPassing);
        if (restart) ta_port_ind_c023(s.port, 0);
        if (left != 0) timer_start_unless_running(IRDA_IRCOMM_TTP_TX_TIMER, 0);
    } else if (ready == 10) {
        timer_start_unless_running(IRDA_IRCOMM_TTP_TX_TIMER, entries(s.down) > 6 ? 46 : 20);
        resume_flow();
    } else if (ready == 9) {
        timer_start_unless_running(IRDA_IRCOMM_TTP_TX_TIMER, 0);
    }
}

// Hands one block to the port per call; while the downlink is disabled or the port not open,
// blocks simply stay queued.
void downlink_deliver() {
    // Without a port (it closed, its end not yet handled) nothing is handed
    // on: the block would have no owner.
    if (s.down == nullptr || entries(s.down) == 0 || !s.downlink_enabled || !s.port_open) return;
    if (s.port == nullptr) return;
    // Counted before the removal: more than 1 means something is still left for the timer, and 2
    // or fewer means at most one block remains, which is when a stopped peer is started again.
    const std::uint32_t waiting = entries(s.down);
    std::uint16_t n = 0;
    std::uint8_t* block = fifo_buffer_peek(s.down, &n);
    fifo_buffer_remove(s.down);
    if (block != nullptr && n >= kDownlinkHeader) {
        // The port gets a pointer past the header room, and the block goes with it: only a block
        // too short to have that room is freed here.
        ta_port_data_ind(s.port, block + kDownlinkHeader, static_cast<std::uint16_t>(n - kDownlinkHeader));
    } else if (block != nullptr) {
        os_block_dealloc(block);
    }
    if (waiting > 1) timer_start_unless_running(IRDA_IRCOMM_DCE_TX_TIMER, 0);
    if (waiting <= 2 && !s.flow_restarted) resume_flow();
}

// '1': DCE line settings (and a break) for the peer.
void dce_lines_send() {
    std::uint8_t pv = 0;
    bool changed = false;
    for (unsigned n = 0; n < 4; ++n) {
        const bool pending = s.dce_pending[n] != kNothing;
        const std::uint8_t level = pending ? s.dce_pending[n] : s.dce_sent[n];
        if (pending) {
            pv |= static_cast<std::uint8_t>(1u << n);
            changed = true;
        }
        if (level == 1) pv |= static_cast<std::uint8_t>(1u << (n + 4));
    }
    const bool brk = s.dce_pending[kBreakEntry] != kNothing;
    // A poll is answered even when no line changed; pv then has its low four bits clear and
    // carries levels only.
    if (!changed && s.poll == kNothing && !brk) return;
    // Byte 0 is the control length, which does not count itself: 3 for the lines alone in a 4-byte
    // PDU, 6 with the break in a 7-byte one.
    std::uint8_t pdu[7] = {3, PI_DCE_LINES, 0x01, pv, PI_BREAK, 0x01, 0};
    std::uint16_t length = 4;
    if (brk) {
        pdu[0] = 6;
        pdu[6] = s.dce_pending[kBreakEntry] == 1 ? 1 : 0;
        length = 7;
    }
    // On refusal the pending levels and the poll are left alone, so a later '1' builds the PDU
    // again from the levels of that time.
    if (tinytp_data_request(pdu, length) != 0) return;
    // Only now do the levels count as known to the peer; line_change compares new levels with
    // dce_sent.
    for (unsigned n = 0; n < kDceEntries; ++n) {
        if (s.dce_pending[n] != kNothing) {
            s.dce_sent[n] = s.dce_pending[n];
            s.dce_pending[n] = kNothing;
        }
    }
    s.poll = kNothing;
}

// '2': what the peer set goes to the adapter.
void params_apply() {
    // Settings that arrive before the port is open stay marked; ircomm_port_ready posts another
    // '2' when the adapter gets ready in state 1.
    if (!s.port_open) return;
    if (s.format_changed) {
        s.format_changed = 0;
        ta_port_ind_c021(s.port, s.char_length, s.stop_bits, s.rate, s.parity);  // packed p1 p2 p4 p3
    }
    if (s.flow_changed) {
        s.flow_changed = 0;
        ta_port_flow_set(s.port, s.in_flow, s.out_flow, 5);
    }
    if (s.dtr_pending != kNothing) {
        s.dtr = s.dtr_pending;
        s.dtr_pending = kNothing;
        ta_port_ind_c022(s.port, s.dtr);
    }
    // RTS is only recorded here, no port call goes with it.
    if (s.rts_pending != kNothing) {
        s.rts = s.rts_pending;
        s.rts_pending = kNothing;
    }
    if (s.break_pending != kNothing) {
        s.break_pending = kNothing;
        ta_port_ind_c020(s.port, 100);
    }
}

void line_change(unsigned entry, std::uint8_t level) {
    // A line that returns to the level the peer already knows cancels its waiting change. Sent 1,
    // then 0, then 1 again before '1' is handled: the entry is back at kNothing and dce_lines_send
    // has nothing to say about it.
    if (level == s.dce_sent[entry]) {
        s.dce_pending[entry] = kNothing;
        if (entry != kBreakEntry) return;
        s.dce_pending[entry] = level;  // every break is sent
        post_event('1');
        return;
    }
    // An event '1' was already posted for this entry, so only the level is replaced and the peer
    // gets the latest one.
    if (s.dce_pending[entry] != kNothing) {
        s.dce_pending[entry] = level;
        return;
    }
    s.dce_pending[entry] = level;
    post_event('1');
}

// ---- States ----

void state_idle(char e) {
    switch (e) {
    case '*': {
        // Only after a connect (which made the FIFOs): a stray event must not
        // accept a connection that is not there.
        if (s.down == nullptr) {
            SimTraceWrite("ircomm: accept without a connection ignored");
            return;
        }
        // Has to come before the service check: the '-' posted for a wrong service must reach
        // state_connected, which sends a disconnect request, while '-' in idle only resets.
        state_set(1);
        // Assumed unless the connect data names another service, so a peer that sends no service
        // type is accepted.
        s.service = 4;
        if (s.down != nullptr && entries(s.down) != 0) {
            std::uint16_t n = 0;
            std::uint8_t* block = fifo_buffer_peek(s.down, &n);
            fifo_buffer_remove(s.down);
            if (block != nullptr && n > 0) {
                // Byte 0 of the entry is the control length and the parameters follow. With 5
                // bytes and a control length of 9, left is 4 and only 4 bytes are parsed.
                const std::uint16_t left = static_cast<std::uint16_t>(n - 1);
                // A control length past the entry reads what is there.
                const std::uint16_t have = left > 255 ? 255 : left;
                const std::uint8_t length = block[0] <= have ? block[0] : static_cast<std::uint8_t>(have);
                if (length != 0) ircomm_params_parse(length, block + 1);
            }
            if (block != nullptr) os_block_dealloc(block);
        }
        if (s.service != 4) {
            post_event('-');
        } else {
            irda_mgr_connect_ind(s.saved.peer, s.saved.own, nullptr);
        }
        return;
    }
    case '-': ircomm_init(); return;
    default: return;
    }
}

// Connected, but the adapter is not ready yet. '+' opens the data phase; data and line events are
// ignored until then, which is why ircomm_port_ready posts them after '+'.
void state_connected(char e) {
    switch (e) {
    case '+':
        // If TinyTP refuses the first parameters they are queued as an uplink entry instead. The
        // posted '/' is handled only after this function returns, when state_data is in place to
        // send them.
        if (tinytp_data_request(kInitialParams, sizeof kInitialParams) != 0) {
            os_sem_reserve(kSemUplink);
            up_append_whole(kInitialParams, sizeof kInitialParams);
            os_sem_release(kSemUplink);
            post_event('/');
        }
        state_set(2);
        return;
    case '-':
        // Must precede ircomm_init, which destroys the FIFO whose first entry goes out with the
        // request.
        disconnect();
        close_slots();
        post(IRDA_MGR_TASK, IRDA_MGR_IRCOMM_ENDED);
        ircomm_init();
        return;
    case '.':
        close_slots();
        post(IRDA_MGR_TASK, IRDA_MGR_IRCOMM_ENDED);
        // The connection is gone: back to idle, so that nothing is sent
        // into it when the adapter gets ready afterwards.
        state_set(0);
        return;
    default: return;
    }
}

void state_data(char e) {
    switch (e) {
    case '-':
        disconnect();
        post(IRDA_MGR_TASK, IRDA_MGR_IRCOMM_ENDED);
        ircomm_init();
        return;
    case '.':
        // Last chance for a waiting block: after the change to idle a '0' is ignored.
        downlink_deliver();
        post(IRDA_MGR_TASK, IRDA_MGR_IRCOMM_ENDED);
        close_slots();
        state_set(0);
        return;
    case '/': uplink_send(); return;
    case '0': downlink_deliver(); return;
    case '1': dce_lines_send(); return;
    case '2': params_apply(); return;
    default: return;
    }
}

// ---- Port callbacks (the adapter's task) ----

void cb_ta_data(SimWord, std::uint8_t* data, std::uint16_t length) {
    if (s.state != 0 && data != nullptr) {
        os_sem_reserve(kSemUplink);
        fifo_buffer_append(s.up, data, length);
        const bool full = entries(s.up) > kStopAbove;
        os_sem_release(kSemUplink);
        // The count is taken under kSemUplink but acted on after its release, as passing_set takes
        // the other semaphore.
        if (full) passing_set(1);
        post_event('/');
    }
    // The adapter's block starts TA_HEADER_ROOM before the data; it is freed here whether or not
    // its bytes were queued.
    if (data != nullptr) os_block_dealloc(data - TA_HEADER_ROOM);
}
void cb_break(SimWord, std::uint8_t level) { line_change(kBreakEntry, level); }
void cb_flush(SimWord) {
    os_sem_reserve(kSemUplink);
    fifo_buffer_flush(s.up);
    os_sem_release(kSemUplink);
}
void cb_ta_ready(SimWord, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {
    s.downlink_enabled = 1;
    ircomm_port_ready(1);
}
// Only stops uplink_send from taking entries; what is queued stays, and cb_ta_resume posts '/' to
// go on with it.
void cb_ta_stop(SimWord) { s.uplink_enabled = 0; }
void cb_ta_resume(SimWord) {
    s.uplink_enabled = 1;
    post_event('/');
}
// XOFF (0x13) merely holds the downlink blocks in their FIFO; XON (0x11) enables delivery and
// posts '0' to get it moving.
void cb_flow_char(SimWord, std::uint8_t c) {
    if (c == 0x11) {
        s.downlink_enabled = 1;
        ircomm_port_ready(1);
        post_event('0');
    } else if (c == 0x13) {
        s.downlink_enabled = 0;
    } else {
        report("Unrecognised Flow Control Character received!!", __LINE__);
    }
}
void cb_c024(SimWord) { ta_port_ind_c024(s.port); }
void cb_line0(SimWord, std::uint8_t level) {
    if (level != 0) {
        s.downlink_enabled = 1;
        ircomm_port_ready(1);
        post_event('0');
    } else {
        s.downlink_enabled = 0;
    }
    line_change(0, level != 0 ? 1 : 0);
}
void cb_line3(SimWord, std::uint8_t level) { line_change(3, level != 0 ? 1 : 0); }
void cb_line1(SimWord, std::uint8_t level) { line_change(1, level != 0 ? 1 : 0); }
void cb_line2(SimWord, std::uint8_t level) { line_change(2, level != 0 ? 1 : 0); }
// Builds the flow-control bits that ircomm_params_parse decodes: input uses bits 0 and 2, output
// bits 1 and 3. Input 3 with output 1 gives 0x05 | 0x02 = 0x07; any value outside 1 to 3 sets no
// bit.
void cb_flow_setting(SimWord, std::uint8_t output, std::uint8_t input) {
    std::uint8_t pv = 0;
    switch (input) {
    case 1: pv |= 0x01; break;
    case 2: pv |= 0x04; break;
    case 3: pv |= 0x05; break;
    default: break;
    }
    switch (output) {
    case 1: pv |= 0x02; break;
    case 2: pv |= 0x08; break;
    case 3: pv |= 0x0A; break;
    default: break;
    }
    const std::uint8_t block[4] = {0x03, PI_FLOW_CONTROL, 0x01, pv};
    // Sent through the uplink FIFO, so the setting keeps its place behind user data queued
    // earlier.
    os_sem_reserve(kSemUplink);
    up_append_whole(block, sizeof block);
    os_sem_release(kSemUplink);
    post_event('/');
}
void cb_port_closed(SimWord) {
    // Cleared before '-' is posted: a '0' handled in between finds no port and leaves its block in
    // the FIFO.
    s.port = nullptr;
    irda_mm_release_types(kTypeIrcomm);
    post_event('-');
}
std::uint8_t cb_dtr_get(SimWord) { return s.dtr; }

const ta_port_callbacks kCallbacks = {
    cb_ta_data,   cb_break, cb_flush, cb_ta_ready, cb_ta_stop,      cb_ta_resume,   cb_flow_char, cb_c024,
    nullptr,      cb_line0, cb_line3, cb_line1,    cb_line2,        cb_flow_setting, cb_port_closed, cb_dtr_get,
};

}  // namespace

// Back to idle with empty FIFOs and default settings. Runs before each connect as well as after an
// end, so nothing queued for one connection reaches the next.
void ircomm_init() {
    mon_trace_point(IRCOMM_TRACE_INIT);
    os_sem_reserve(kSemUplink);
    fifo_buffer_destroy(&s.up);
    os_sem_release(kSemUplink);
    fifo_buffer_destroy(&s.down);
    s.initialised = 1;
    state_set(0);
    s.service = 0;
    s.downlink_enabled = 0;
    s.passing = 1;
    s.uplink_enabled = 1;
    s.rts = 0;
    s.dtr = 0;
    s.flow_restarted = 1;
    for (unsigned n = 0; n < kDceEntries; ++n) s.dce_pending[n] = kNothing;
    s.poll = kNothing;
    s.break_pending = kNothing;
    // DTR and RTS start as pending 1 over a current 0, so the first params_apply raises DTR at the
    // port unless the peer has set another level before.
    s.dtr_pending = 1;
    s.rts_pending = 1;
    s.port = nullptr;
    s.rate = 0;
    s.char_length = 2;
    s.stop_bits = 1;
    s.parity = 1;
    s.format_changed = 0;
    s.flow_changed = 0;
    s.port_open = 0;
}

void ircomm_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity* capacity,
                    std::uint32_t extra, const std::uint8_t* data, std::uint16_t length) {
    mon_trace_point(IRCOMM_TRACE_CONNECT);
    ircomm_init();
    const std::uint16_t max_sdu = capacity != nullptr ? capacity->max_sdu : 0;
    s.up = fifo_buffer_create(max_sdu);
    fifo_buffer_configure(s.up, FIFO_OPT_HEADER_SPACE, kUplinkHeader);
    // With this option a peek gives the stored block itself, so whoever removes an entry must free
    // it or pass it on.
    fifo_buffer_configure(s.up, FIFO_OPT_READ_NO_COPY, 1);
    s.down = fifo_buffer_create(0);
    fifo_buffer_configure(s.down, FIFO_OPT_HEADER_SPACE, kDownlinkHeader);
    fifo_buffer_configure(s.down, FIFO_OPT_READ_NO_COPY, 1);
    s.saved = Saved{peer, dest, own, tinytp_capacity{max_sdu}, extra};
    if (data != nullptr && length != 0) {
        // Connect data with a control length is stored without header room, because state_idle
        // looks for that length in the entry's first byte.
        if (data[0] != 0) fifo_buffer_configure(s.down, FIFO_OPT_HEADER_SPACE, 0);
        fifo_buffer_append(s.down, const_cast<std::uint8_t*>(data), length);
        fifo_buffer_configure(s.down, FIFO_OPT_HEADER_SPACE, kDownlinkHeader);
    }
    post_event('*');
}

void ircomm_disconnect_indication() {
    mon_trace_point(IRCOMM_TRACE_DISCONNECT_IND);
    post_event('.');
}

// A PDU is a control length, that many bytes of parameters, then user data. With 10 bytes and a
// control length of 3, bytes 1 to 3 are parsed and the last 6 are queued.
void ircomm_rx(const std::uint8_t* data, std::uint16_t length) {
    mon_trace(length, IRCOMM_TRACE_RX, data);
    if (data == nullptr || length == 0) return;
    const std::uint16_t left = static_cast<std::uint16_t>(length - 1);
    std::uint16_t control = data[0];
    if (control > left) {
        SimTraceWritef("ircomm: control length %u past the %u bytes of the PDU", control, left);
        // Everything after the first byte then counts as parameters and no user data remains.
        control = left;
    }
    // Parsed before the data is queued, so '2' is posted ahead of '0' and new settings reach the
    // adapter before the data that came with them.
    if (control != 0) ircomm_params_parse(static_cast<std::uint8_t>(control), data + 1);
    const std::uint16_t user = static_cast<std::uint16_t>(left - control);
    if (s.down == nullptr) return;
    if (user != 0) {
        fifo_buffer_append(s.down, const_cast<std::uint8_t*>(data + 1 + control), user);
        post_event('0');
    }
    if (entries(s.down) >= kDownStop) {
        // Dropping one entry at 40 leaves 39, which bounds the queue even if the peer goes on
        // sending after the stop.
        if (entries(s.down) >= kDownDrop) {
            std::uint16_t n = 0;
            std::uint8_t* oldest = fifo_buffer_peek(s.down, &n);
            fifo_buffer_remove(s.down);
            if (oldest != nullptr) os_block_dealloc(oldest);
            SimTraceWrite("ircomm: downlink full, oldest data dropped");
        }
        tinytp_flow_stop();
        s.flow_restarted = 0;
        if (entries(s.up) != 0) timer_start_unless_running(IRDA_IRCOMM_TTP_TX_TIMER, 0);
    }
}

// Walks identifier, length, value triples and only records what they say; the '2' posted at the
// end has params_apply pass it to the port.
void ircomm_params_parse(std::uint8_t length, const std::uint8_t* params) {
    if (params == nullptr) length = 0;
    unsigned at = 0;
    while (at + 1 < length) {
        const std::uint8_t pi = params[at];
        const std::uint8_t pl = params[at + 1];
        // A value that would run past the block ends the walk; parameters read before it stay in
        // effect.
        if (at + 2u + pl > length) {
            SimTraceWritef("ircomm: parameter 0x%02X of %u bytes runs past its block", pi, pl);
            break;
        }
        // Only the first value byte is used, and an empty value reads as 0.
        const std::uint8_t pv = pl != 0 ? params[at + 2] : 0;
        switch (pi) {
        case PI_SERVICE_TYPE:
            // Bit 0x04 is tested first, so a peer offering several services gets service 4; with
            // one of the others state_idle ends the connection.
            if (pv & 0x04) {
                s.service = 4;
            } else if (pv & 0x02) {
                s.service = 2;
                report("Cannot connect to 3 wire services !!", __LINE__);
            } else if (pv & 0x01) {
                s.service = 1;
                report("Cannot connect to 3 wire services !!", __LINE__);
            }
            break;
        case PI_DATA_RATE:
            s.rate = 0;
            s.format_changed = 1;
            break;
        case PI_DATA_FORMAT: {
            // Indexed by the two low bits. A pv of 0x1B gives index 3 and so length code 2, one
            // stop bit as 0x04 is clear, and parity code 3 from 0x18.
            static constexpr std::uint8_t kLength[4] = {3, 4, 1, 2};
            s.char_length = kLength[pv & 0x03];
            s.stop_bits = (pv & 0x04) ? 2 : 1;
            switch (pv & 0x38) {
            case 0x08: s.parity = 2; break;
            case 0x18: s.parity = 3; break;
            case 0x28: s.parity = 4; break;
            case 0x38: s.parity = 5; break;
            // Without bit 0x08 parity is off, whatever the two bits above it say.
            default: s.parity = 1; break;
            }
            s.format_changed = 1;
            break;
        }
        case PI_FLOW_CONTROL: {
            // Code 1 is the first method alone, 2 the second alone, 3 both and 4 neither. A pv of
            // 0x05 gives in 2, then 3, while out stays 4.
            std::uint8_t in = (pv & 0x04) ? 2 : 4;
            std::uint8_t out = (pv & 0x08) ? 2 : 4;
            if (pv & 0x01) in = in == 2 ? 3 : 1;
            if (pv & 0x02) out = out == 2 ? 3 : 1;
            s.in_flow = in;
            s.out_flow = out;
            s.flow_changed = 1;
            break;
        }
        case PI_BREAK: s.break_pending = pv & 0x01; break;
        case PI_DTE_LINES:
            // Bits 0 and 1 say which line changed, bits 2 and 3 give the levels. For 0x05, DTR
            // becomes pending 1 and RTS is untouched.
            if (pv & 0x01) s.dtr_pending = (pv >> 2) & 0x01;
            if (pv & 0x02) s.rts_pending = (pv >> 3) & 0x01;
            break;
        case PI_POLL:
            s.poll = 1;
            post_event('1');
            break;
        default: break;
        }
        at += 2u + pl;
    }
    post_event('2');
}

void ircomm_event(char event) {
    mon_trace(1, IRCOMM_TRACE_EVENT, &event);
    if (!s.initialised) ircomm_init();
    if (s.handler == nullptr) {
        report("Invalid state change request", __LINE__);
        return;
    }
    s.handler(event);
}

void ircomm_port_attach(TerminalAdapter* port) {
    // The callbacks are in place before the port is stored in the state.
    ta_port_init(port, &kCallbacks, 0);
    s.port = port;
}

void ircomm_port_ready(std::uint8_t flag) {
    if (flag == 1) {
        s.port_open = 1;
        if (s.state == 1) {
            // The order matters: '+' enters the data phase, which alone handles the other two, and
            // '2' applies the peer's settings before '0' delivers data.
            post_event('+');
            post_event('2');
            post_event('0');
        }
    } else if (flag == 0) {
        s.port_open = 0;
    }
}

bool ircomm_active() { return s.state == 1 || s.state == 2; }
std::uint8_t ircomm_state() { return s.state; }
std::uint32_t ircomm_fifo_entries(std::uint8_t downlink) { return entries(downlink ? s.down : s.up); }
