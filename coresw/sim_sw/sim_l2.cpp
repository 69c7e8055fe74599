/*
 * Runs the SIM link layer as one endless task that powers up the card, reads its answer to reset,
 * agrees on a speed and then carries commands to it. The task moves between phases by the Next
 * value each phase returns. Every wait goes through sim_l2_receive, which turns a queue message
 * into a kind and leaves its bytes in the shared g_link record; bytes leave through
 * sim_l2_transmit and the character driver. Outcomes become messages to the upper layer in
 * sim_l2_answer, while a lost card or broken start goes through ErrorRestart. An activation must
 * succeed before commands are taken.
 */
#include "sim_l2.h"

#include <algorithm>
#include <cstring>

#include "host/fatal.h"
#include "mon_trace.h"
#include "os.h"
#include "os_cpu.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sim_drv.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_simulator_if.h"
#include "sim_trace.h"

namespace {

// The same limit as the driver's collecting buffer, so a complete driver event fits the received
// record.
constexpr std::size_t kRxMax = SIM_DRV_RX_MAX;
constexpr std::size_t kPrefixMax = 15;
constexpr std::uint16_t kCardEvent = 0x127B;
constexpr std::uint8_t kHwOn = HW_SIM_INTERFACE_ON;
// Words below this are not records (a numbered timer's word, the start
// message).
constexpr SimWord kFirstRecordWord = 0x10000;

// Offsets in the upper layer's command record.
constexpr std::size_t kCmdLength = 2, kCmdKind = 4, kCmdCla = 5, kCmdIns = 6, kCmdP3 = 9, kCmdData = 10;

// Frees a block that held bytes of a command, which may be a code (VERIFY,
// CHANGE, DISABLE, ENABLE, UNBLOCK CHV): zeroed first.
void FreeZeroed(void* block, std::size_t size) {
    // Writing through a volatile pointer keeps the compiler from dropping the stores as dead ones
    // just before the block is freed.
    volatile std::uint8_t* p = static_cast<std::uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
    os_block_dealloc(block);
}

const std::uint8_t kPpsDefault[3] = {0xFF, 0x00, 0xFF};
const std::uint8_t kPps64[4] = {0xFF, 0x10, 0x94, 0x7B};
const std::uint8_t kPps32[4] = {0xFF, 0x10, 0x95, 0x7A};

// All state of the link, set back to these initial values when the task starts. The task itself
// changes it without locks; status and the answer to reset are also handed out by getters, which
// copy them with interrupts off.
struct Link {
    std::uint8_t voltage = SIM_L2_VOLT_1V8;
    // 0 until a STATUS answer has been read, then 3 or 2 as StatusAnswer derives it from the
    // characteristics byte.
    std::uint8_t card_class = 0;
    sim_card_status status{};
    // The highest speed still to be proposed, from 3 down to 1. A refused proposal lowers it, and
    // only the Wait phase raises it to 3 again, so the lower speed lasts across reactivations.
    std::uint8_t speed_level = 3;
    std::uint8_t speed_code = 1;  // of the last completed activation
    std::uint8_t pps_state = SIM_L2_PPS_NONE;
    std::uint8_t pps_length = 0;
    std::uint8_t pps_request[4] = {};
    // Counts failed exchanges across reactivations; AtrLoop clears it only for a fresh activation.
    std::uint8_t pps_attempts = 0;
    // Once set it stays set until the task restarts. From then on a silent card no longer causes
    // the immediate change to 3 V in AtrLoop.
    bool atr_accepted = false;
    std::uint8_t no_answer = 0;
    std::uint8_t bad_atr = 0;
    std::uint16_t waiting_value = 0;
    std::uint8_t clock_stop_mode = 0;
    bool clock_stopped = true;
    // True while this task holds one level of interrupt nesting; sim_l2_receive gives it up while
    // waiting with the clock stopped.
    bool sleep_hold = false;
    std::uint8_t sw1 = 0, sw2 = 0;
    // Lets one 91 status word through as a fetch message. Sending it disarms the flag, so repeated
    // 91 answers announce nothing more until it is armed again.
    bool proactive_armed = false;
    // {16-bit length, bytes}.
    std::uint8_t received[2 + kRxMax] = {};
    std::uint8_t command[SIM_L2_RECORD_SIZE] = {};
    // The instruction of the last command that was not a GET RESPONSE: the
    // command a GET RESPONSE answers.
    std::uint8_t asking_ins = 0;
    // Length byte first, then the bytes. Holds the last accepted answer to reset, since a refused
    // one returns from the parser before the copy.
    std::uint8_t atr[1 + SIM_DRV_ATR_MAX] = {};
    std::uint8_t atr_prefix[1 + kPrefixMax] = {};
    // Set between the reset request and the parse of its answer, so that a time-out in this span
    // still marks the card active.
    bool activation_in_progress = false;
    std::uint16_t clock_stops = 0, clock_starts = 0, sleep_releases = 0;
};

// Shared by all functions here. The received and command records in it are overwritten by later
// waits, so pointers into them hold only until the next sim_l2_receive.
Link g_link;
sim_l2_upper_hooks g_hooks;
sim_l2_answer_fn g_answer_sink = nullptr;

// ---- The upper layer's side ----

bool StartupPending() { return g_hooks.startup_pending ? g_hooks.startup_pending() : true; }
bool CardLost() { return g_hooks.card_lost ? g_hooks.card_lost() : false; }
std::uint8_t CardPhase() { return g_hooks.card_phase ? g_hooks.card_phase() : 0; }
bool ServiceDataRead() { return g_hooks.service_data_read ? g_hooks.service_data_read() : false; }

// ---- Received data ----

std::uint16_t RxLength() {
    std::uint16_t n;
    std::memcpy(&n, g_link.received, sizeof n);
    return n;
}
const std::uint8_t* RxBytes() { return g_link.received + 2; }
// Cuts the length to the buffer. Bytes may be null only when n is 0, the form used to empty the
// record.
void RxSet(const std::uint8_t* bytes, std::uint16_t n) {
    n = static_cast<std::uint16_t>(std::min<std::size_t>(n, kRxMax));
    std::memcpy(g_link.received, &n, sizeof n);
    if (n) std::memcpy(g_link.received + 2, bytes, n);
}

std::uint16_t CmdLength() {
    std::uint16_t n;
    std::memcpy(&n, g_link.command + kCmdLength, sizeof n);
    return n;
}
std::uint8_t CmdIns() { return g_link.command[kCmdIns]; }
// Returns 0 for a bare header, so the envelope checks in StatusWordCode cannot read data left from
// elsewhere.
std::uint8_t CmdFirstData() { return CmdLength() > SIM_APDU_HEADER ? g_link.command[kCmdData] : 0; }

// ---- Traces ----

// The data of the current exchange hold a secret: the codes of a card
// holder verification, a ciphering key written to or read from its file,
// the key in the RUN GSM ALGORITHM response.
bool DataSecret() {
    const std::uint8_t ins = CmdIns();
    if (sim_ins_is_chv(ins)) return true;
    const bool key_file = sim_flags.current_ef == SIM_EF_KC || sim_flags.current_ef == SIM_EF_KC_GPRS;
    if (key_file && (ins == SIM_INS_UPDATE_BINARY || ins == SIM_INS_READ_BINARY)) return true;
    return ins == SIM_INS_GET_RESPONSE && g_link.asking_ins == SIM_INS_RUN_GSM_ALGORITHM;
}

// A data trace: the bytes, or only their count when they hold a secret.
void DataTrace(std::uint32_t id, const std::uint8_t* bytes, std::size_t n, bool secret) {
    if (!mon_trace_data_enabled(id)) return;
    if (secret) {
        const std::uint8_t count = static_cast<std::uint8_t>(std::min<std::size_t>(n, 0xFF));
        mon_trace_data_send(1, id, &count);
        return;
    }
    mon_trace_data_send(static_cast<std::uint32_t>(std::min<std::size_t>(n, MON_TRACE_MAX_DATA)), id, bytes);
}

// Every received message: its length field, kind and, for a command, the
// header's first bytes.
void ReceivedTrace(std::uint16_t length, std::uint8_t kind, const std::uint8_t* message) {
    if (!mon_trace_enabled(SIM_L2_TRACE_RECEIVED)) return;
    std::uint8_t r[6] = {};
    std::memcpy(r, &length, sizeof length);
    r[2] = kind;
    if (kind == SIM_L2_COMMAND && message) std::memcpy(r + 3, message + kCmdCla, 3);
    mon_trace(sizeof r, SIM_L2_TRACE_RECEIVED, r);
}

void CodeTrace(std::uint16_t code, const std::uint8_t* second) {
    // A bare answer on the stack lets a code be traced without sending anything. The struct
    // keyword is needed because the function sim_l2_answer hides the type of the same name.
    const struct sim_l2_answer a{code};
    sim_trace_cmd(&a, second);
}

// ---- Messages ----

void EventPost(std::uint8_t value) { sim_event_post(sim_event_word(kCardEvent, 1), value); }

void PollPeriodRestart() {
    const bool lost = CardLost();
    if (g_hooks.poll_period_set) g_hooks.poll_period_set(lost ? SIM_L2_POLL_LOST_TICKS : SIM_L2_POLL_TICKS);
    if (lost) os_timer_start(SIM_ALIVE_TIMER, SIM_L2_POLL_LOST_TICKS);
}

// Hands the block over to the sink or the upper layer's queue. The receiver may free it at once,
// so the trace comes first and callers must not read the answer afterwards.
void AnswerSend(void* answer, const std::uint8_t* second) {
    sim_trace_cmd(answer, second);
    if (g_answer_sink) return g_answer_sink(answer, true);
    os_fastmsg_send_wait(SIM_UPL_TASK, reinterpret_cast<SimWord>(answer));
}

template <class T>
T* AnswerAlloc(std::uint16_t code) {
    auto* a = static_cast<T*>(os_block_alloc(sizeof(T)));
    if (a) {
        // Zeroed so that fields the card sent no bytes for read as 0. The code goes to the first
        // two bytes of every answer type, which is where sim_l2_answer reads it back.
        std::memset(a, 0, sizeof(T));
        std::memcpy(a, &code, sizeof code);
    }
    return a;
}

// Returns the code even when no block could be had and nothing was sent, so the result tells the
// outcome, not the delivery.
std::uint16_t CodeSend(std::uint16_t code, const std::uint8_t* second = nullptr) {
    if (auto* a = AnswerAlloc<struct sim_l2_answer>(code)) AnswerSend(a, second);
    return code;
}

void ProactiveSend(std::uint8_t length) {
    auto* m = static_cast<sim_l2_proactive_msg*>(os_block_alloc(sizeof(sim_l2_proactive_msg)));
    if (!m) return;
    m->id = SIM_MSG_PROACTIVE_FETCH;
    m->length = length;
    CodeTrace(SIM_ANS_PROACTIVE, nullptr);
    if (g_answer_sink) return g_answer_sink(m, false);
    // Unlike AnswerSend this does not wait for room in the queue, so a refused message is still
    // owned here and must be freed.
    if (!os_msg_send_no_wait(SIM_UPL_TASK, reinterpret_cast<SimWord>(m))) os_block_dealloc(m);
}

void ProactiveCheck(std::uint8_t sw1, std::uint8_t sw2) {
    if (sw1 != 0x91 || !g_link.proactive_armed) return;
    g_link.proactive_armed = false;
    ProactiveSend(sw2);
}

// ---- Session ----

void DriverReset() {
    sim_drv_idle();
    sim_drv_counters_reset();
    g_link.clock_stopped = true;
    sim_flags.card_active = 0;
    sim_flags.card_reachable = 0;
}

void SessionReset() {
    sim_flags.card_reachable = 0;
    // Read before the flag is cleared: the hook learns whether a session was up, and the down
    // event and removal notice go out only if one was. A second reset in a row therefore posts
    // nothing.
    const bool was_active = sim_flags.card_active != 0;
    if (g_hooks.session_reset) g_hooks.session_reset(was_active);
    if (!was_active) return;
    sim_flags.card_active = 0;
    EventPost(SIM_CARD_SESSION_DOWN);
    sim_flags.card_ready = 0;
    sim_card_removed_notice();
}

// The common way out of a failure: ends the session, tells the upper layer the card is lost, stops
// the alive timer and starts the retry timer. It does not change the phase, so each caller returns
// the Next it wants.
void ErrorRestart() {
    SessionReset();
    sim_upl_card_lost_send();
    os_timer_stop(SIM_ALIVE_TIMER);
    os_timer_start(SIM_TIMER, SIM_L2_RETRY_TICKS);
}

// Only selects the supply and resets the driver. The callers follow it with Activate, as the card
// has to answer a reset again at the new voltage.
void Switch3V() {
    DriverReset();
    hw_sim_voltage_set(HW_SIM_3V);
    g_link.voltage = SIM_L2_VOLT_3V;
    g_link.status.voltage = 3;
}

// Waits by starting the character timer and receiving one message, whose kind is dropped. It also
// empties the received record, so bytes still needed must be used before a pause.
void Pause() {
    os_timer_start(SIM_LWL_TIMER, SIM_L2_PAUSE_TICKS);
    os_fastmsg_select();
    sim_l2_receive();
}

void Activate() {
    // Cleared before the pause: with mode 0 sim_l2_receive keeps the interrupt nesting held,
    // although the clock still counts as stopped here.
    g_link.clock_stop_mode = 0;
    Pause();
    // Set after the pause, because the time-out that ends the pause would otherwise already mark
    // the card active.
    g_link.activation_in_progress = true;
    sim_drv_atr_start();
    sim_flags.card_active = 1;
    sim_flags.card_reachable = 1;
}

// ---- Clock ----

void ClockStop() {
    const std::uint8_t mode = g_link.clock_stop_mode;
    if (CardPhase() != 0) {
        if (mode != 0) Pause();
        if (mode == 1 || mode == 3) {
            hw_sim_clock_stop(HW_SIM_CLOCK_OFF_LOW);
        } else if (mode == 2) {
            hw_sim_clock_stop(HW_SIM_CLOCK_OFF_HI);
        } else {
            hw_sim_clock_setup(HW_SIM_CLOCK_SETUP_1MHZ);
        }
    } else if (mode == 1) {
        Pause();
        hw_sim_clock_stop(HW_SIM_CLOCK_OFF_LOW);
    } else {
        hw_sim_clock_setup(HW_SIM_CLOCK_SETUP_1MHZ);
    }
    g_link.clock_stopped = true;
    ++g_link.clock_stops;
}

void ClockStart() {
    const std::uint8_t mode = g_link.clock_stop_mode;
    // True for the same phase and mode pairs in which ClockStop really halted the clock. Those
    // need a start; the others only go from 1 MHz back to 3 MHz. Keep both functions in step.
    const bool running = CardPhase() != 0 ? mode != 0 : mode == 1;
    if (running) {
        hw_sim_clock_start();
    } else {
        hw_sim_clock_setup(HW_SIM_CLOCK_SETUP_3MHZ);
    }
    Pause();
    g_link.clock_stopped = false;
    ++g_link.clock_starts;
}

// ---- The STATUS answer ----

std::uint8_t ClockStopMode(std::uint8_t bits) {
    switch (bits) {
    case 1: case 12: return 1;
    case 4: case 5: return 2;
    case 8: case 9: return 3;
    default: return 0;
    }
}

// The same bits in the form of the card status record, which also tells whether bit 0 was set:
// bits 5 give 4, bits 4 give 3, bits 9 give 2 and bits 8 give 1.
std::uint8_t ClockStopCode(std::uint8_t bits) {
    const bool allowed = bits & 0x01;
    const bool high = bits & 0x04, low = bits & 0x08;
    if (allowed) {
        if (high && low) return 0;
        return high ? 4 : 2;
    }
    if (low) return 1;
    return high ? 3 : 0;
}

// d1 to dn: the data bytes after the procedure byte.
sim_l2_answer_status* StatusAnswer(const std::uint8_t* d, std::size_t n) {
    // Numbers the bytes from 1 and yields 0 past the end, so a short answer fills the remaining
    // fields with zeros instead of reading beyond the data.
    auto byte = [&](unsigned i) -> std::uint8_t { return i >= 1 && i <= n ? d[i - 1] : 0; };
    auto* a = AnswerAlloc<sim_l2_answer_status>(SIM_ANS_STATUS);
    if (!a) return nullptr;
    a->rfu[0] = byte(1);
    a->rfu[1] = byte(2);
    a->free_memory = static_cast<std::uint16_t>(byte(3) << 8 | byte(4));
    for (unsigned i = 0; i < 9; ++i) a->file[i] = byte(5 + i);
    const std::uint8_t c = byte(14);
    a->clock_stop = c & 0x0D;
    a->auth_clock = (c >> 1) & 1;
    a->chv1_disabled = (c >> 7) & 1;
    a->five_volt_only = (c & 0x30) == 0;
    for (unsigned i = 0; i < 4; ++i) a->characteristics[i] = byte(15 + i);
    // Byte 13 decides how many counters are read: 9 gives four, from bytes 19 to 22, while 8 gives
    // two, bytes 19 and 20. Counters not read stay zero in the answer.
    const unsigned counters = byte(13) > 8 ? 4 : 2;
    for (unsigned i = 0; i < counters; ++i) {
        const std::uint8_t v = byte(19 + i);
        a->chv[i].initialised = (v >> 7) & 1;
        a->chv[i].attempts = v & 0x0F;
    }
    // The side effects: clock-stop mode, the card status record, the class.
    Link& l = g_link;
    l.clock_stop_mode = ClockStopMode(a->clock_stop);
    l.card_class = (c & 0x30) == 0x30 ? 3 : 2;
    sim_card_status s{};
    s.unanswered = l.status.unanswered;  // a field of the activation, not of STATUS
    s.clock_stop = ClockStopCode(a->clock_stop);
    s.speed = l.speed_code;
    // Reports 1 only for a class 3 card that is not supplied with 3 V; any other combination
    // reports 3.
    s.voltage = l.voltage == SIM_L2_VOLT_3V || l.card_class != 3 ? 3 : 1;
    for (unsigned i = 0; i < counters; ++i) {
        // Marks as valid only counters the card really sent. With four expected but 20 bytes
        // received, the loop stops at the third and valid is 0x03.
        if (19 + i > n) break;
        s.valid = static_cast<std::uint8_t>(s.valid | 1u << i);
        s.attempts[i] = a->chv[i].attempts;
    }
    // The record is built aside and copied in one go with interrupts off, so
    // sim_l2_card_status_get cannot see a mix of old and new fields.
    os_irq_disable();
    l.status = s;
    os_irq_enable();
    return a;
}

sim_l2_answer_ef* EfAnswer(const std::uint8_t* d, std::size_t n) {
    auto byte = [&](unsigned i) -> std::uint8_t { return i >= 1 && i <= n ? d[i - 1] : 0; };
    auto* a = AnswerAlloc<sim_l2_answer_ef>(SIM_ANS_SELECT_EF);
    if (!a) return nullptr;
    a->rfu[0] = byte(1);
    a->rfu[1] = byte(2);
    a->file_size = static_cast<std::uint16_t>(byte(3) << 8 | byte(4));
    for (unsigned i = 0; i < 11; ++i) a->bytes[i] = byte(5 + i);
    return a;
}

// ---- Answers ----

std::uint16_t StatusWordCode(std::uint8_t ins, std::uint8_t sw1, std::uint8_t sw2) {
    const auto ok = [&] {
        // Plain success has its own code for TERMINAL RESPONSE and for an ENVELOPE whose data
        // begin with 0xD3. Both 90 and 9F end here, except that 9F on an ENVELOPE is answered as
        // waiting.
        if (ins == SIM_INS_TERMINAL_RESPONSE) return SIM_ANS_TERMINAL_RESPONSE_OK;
        if (ins == SIM_INS_ENVELOPE && CmdFirstData() == 0xD3) return SIM_ANS_TERMINAL_RESPONSE_OK;
        return SIM_ANS_OK;
    };
    switch (sw1) {
    case 0x67: return SIM_ANS_WRONG_LENGTH;
    case 0x6F: return SIM_ANS_TECHNICAL;
    case 0x90: return ok();
    case 0x91: return ins == SIM_INS_ENVELOPE && CmdFirstData() == 0xD4 ? SIM_ANS_CALL_CONTROL_91 : SIM_ANS_OK;
    case 0x92: return sw2 == 0x40 ? SIM_ANS_MEMORY : SIM_ANS_OK;
    case 0x93: return SIM_ANS_TOOLKIT_BUSY;
    case 0x94:
        switch (sw2) {
        case 0x00: return SIM_ANS_NO_EF;
        case 0x02: return SIM_ANS_OUT_OF_RANGE;
        case 0x04: return SIM_ANS_NOT_FOUND;
        case 0x08: return SIM_ANS_INCONSISTENT;
        default: return SIM_ANS_ERROR;
        }
    case 0x98:
        switch (sw2) {
        case 0x02: return SIM_ANS_NO_CHV;
        case 0x04: return SIM_ANS_ACCESS;
        case 0x08: return SIM_ANS_CHV_CONTRADICTION;
        case 0x10: return SIM_ANS_INVALIDATION;
        case 0x40: return SIM_ANS_CHV_BLOCKED;
        case 0x50: return SIM_ANS_MAX_REACHED;
        default: return SIM_ANS_ERROR;
        }
    case 0x9E:
        sim_flags.get_response_length = sw2;
        return SIM_ANS_DOWNLOAD_ERROR;
    case 0x9F:
        sim_flags.get_response_length = sw2;
        if (ins == SIM_INS_SELECT && sim_flags.command_class == SIM_CMD_CLASS_SELECT_DF)
            sim_flags.status_length = sw2;
        if (ins == SIM_INS_ENVELOPE) return SIM_ANS_ENVELOPE_WAITING;
        return ok();
    default: return SIM_ANS_ERROR;
    }
}

// The class of the command a GET RESPONSE answers, when it is the command
// the class belongs to.
std::uint8_t AskingClass() {
    const std::uint8_t cls = sim_flags.command_class;
    const std::uint8_t ins = g_link.asking_ins;
    switch (cls) {
    case SIM_CMD_CLASS_SELECT_DF:
    case SIM_CMD_CLASS_SELECT_EF: return ins == SIM_INS_SELECT ? cls : SIM_CMD_CLASS_NONE;
    case SIM_CMD_CLASS_GSM_ALGORITHM: return ins == SIM_INS_RUN_GSM_ALGORITHM ? cls : SIM_CMD_CLASS_NONE;
    case SIM_CMD_CLASS_INCREASE: return ins == SIM_INS_INCREASE ? cls : SIM_CMD_CLASS_NONE;
    case SIM_CMD_CLASS_SMS_PP: return ins == SIM_INS_ENVELOPE ? cls : SIM_CMD_CLASS_NONE;
    default: return SIM_CMD_CLASS_NONE;
    }
}

void* EnvelopeAnswer(std::uint16_t code, const std::uint8_t* d, std::size_t n, std::size_t max) {
    auto* a = AnswerAlloc<sim_l2_answer_envelope>(code);
    if (!a) return nullptr;
    n = std::min(n, max);
    a->length = static_cast<std::uint8_t>(n);
    std::memcpy(a->bytes, d, n);
    return a;
}

// Kind 11: P, the data, SW1 SW2.
void* ProcedureAnswer(std::uint8_t ins, const std::uint8_t* r, std::size_t n) {
    const std::uint8_t* d = r + 1;
    const std::size_t dn = n - 3;
    switch (ins) {
    case SIM_INS_FETCH: {
        auto* a = AnswerAlloc<sim_l2_answer_fetch>(SIM_ANS_FETCH);
        if (!a) return nullptr;
        a->count = static_cast<std::uint16_t>(std::min<std::size_t>(dn, sizeof a->bytes));
        std::memcpy(a->bytes, d, a->count);
        return a;
    }
    case SIM_INS_READ_BINARY:
    case SIM_INS_READ_RECORD: {
        auto* a = AnswerAlloc<sim_l2_answer_data>(ins == SIM_INS_READ_BINARY ? SIM_ANS_READ_BINARY
                                                                              : SIM_ANS_READ_RECORD);
        if (!a) return nullptr;
        const std::size_t k = std::min<std::size_t>(dn, sizeof a->bytes);
        a->length = static_cast<std::uint8_t>(k);
        std::memcpy(a->bytes, d, k);
        // Points into the answer's own block, so the data live as long as the answer and a copy
        // made elsewhere would still point here.
        a->data = a->bytes;
        return a;
    }
    case SIM_INS_STATUS: return StatusAnswer(d, dn);
    case SIM_INS_GET_RESPONSE:
        switch (AskingClass()) {
        case SIM_CMD_CLASS_GSM_ALGORITHM: {
            auto* a = AnswerAlloc<sim_l2_answer_gsm>(SIM_ANS_GSM_ALGORITHM);
            if (!a) return nullptr;
            std::memcpy(a->sres, d, std::min<std::size_t>(dn, 4));
            if (dn > 4) std::memcpy(a->kc, d + 4, std::min<std::size_t>(dn - 4, 8));
            return a;
        }
        case SIM_CMD_CLASS_SELECT_EF: return EfAnswer(d, dn);
        case SIM_CMD_CLASS_INCREASE: {
            auto* a = AnswerAlloc<sim_l2_answer_bytes>(SIM_ANS_INCREASE);
            if (!a) return nullptr;
            std::memcpy(a->bytes, d, std::min<std::size_t>(dn, 6));
            return a;
        }
        case SIM_CMD_CLASS_SMS_PP: return EnvelopeAnswer(SIM_ANS_ENVELOPE_DATA, d, dn, 128);
        // Reached for SELECT_DF and also when the class does not fit the asking command. An
        // ENVELOPE then gets its data back with a code chosen by SW1; everything else is read as a
        // STATUS answer.
        default:
            if (g_link.asking_ins == SIM_INS_ENVELOPE) {
                return EnvelopeAnswer(r[n - 2] == 0x91 ? SIM_ANS_ENVELOPE_DATA_91 : SIM_ANS_ENVELOPE_DATA, d, dn,
                                      256);
            }
            return StatusAnswer(d, dn);
        }
    default: return AnswerAlloc<struct sim_l2_answer>(SIM_ANS_ERROR);
    }
}

// The raw APDU path: the record's copy goes with the answer.
std::uint16_t DirectAnswer(std::uint8_t kind, const std::uint8_t* r, std::uint16_t n) {
    if (kind != SIM_L2_KIND_STATUS && kind != SIM_L2_KIND_PROCEDURE) {
        std::uint16_t code = SIM_ANS_ERROR;
        if (kind == 8 || kind == 14 || kind == 16 || kind == 50) code = SIM_ANS_DIRECT_ERROR;
        if (kind == SIM_L2_KIND_TIMEOUT) code = SIM_ANS_DIRECT_TIMEOUT;
        if (kind == SIM_L2_KIND_NO_CARD) code = SIM_ANS_NO_CARD;
        return CodeSend(code);
    }
    const std::uint16_t code = n > 0 && r[0] == 0x61 ? SIM_ANS_STATUS : SIM_ANS_OK;
    auto* a = AnswerAlloc<sim_l2_answer_direct>(code);
    if (!a) return code;
    a->length = n;
    // One byte is requested for an empty answer, so that a null pointer means only a failed
    // allocation; the length is then set to 0.
    a->data = static_cast<std::uint8_t*>(os_block_alloc(n ? n : 1));
    if (a->data && n) std::memcpy(a->data, r, n);
    if (!a->data) a->length = 0;
    AnswerSend(a, nullptr);
    return code;
}

bool ErrorKind(std::uint8_t kind) {
    switch (kind) {
    case SIM_L2_KIND_NO_ANSWER: case 8: case 14: case 15: case 16: case SIM_L2_KIND_TIMEOUT: case 30: case 50:
        return true;
    default: return false;
    }
}

// ---- Activation ----

enum class Next { Wait, WaitKeepSpeed, Atr, FreshAtr, Commands };

// During start-up the upper layer gets a no-card answer. Later the session is restarted instead,
// with no answer sent.
Next CardAbsent() {
    if (StartupPending()) {
        sim_l2_answer(0, SIM_L2_KIND_NO_CARD, g_link.received);
    } else {
        ErrorRestart();
    }
    return Next::Wait;
}

Next Complete() {
    // These fields are read with interrupts off in sim_l2_card_status_get, so the pair is written
    // under the same guard.
    os_irq_disable();
    g_link.status.unanswered = g_link.no_answer;
    g_link.status.speed = g_link.speed_code;
    os_irq_enable();
    sim_l2_answer(0, SIM_L2_KIND_COMPLETE, g_link.received);
    return Next::Commands;
}

bool RxIs(const std::uint8_t* bytes, std::size_t n) {
    return RxLength() == n && std::memcmp(RxBytes(), bytes, n) == 0;
}

// Returns Atr, not FreshAtr, so pps_attempts and no_answer go on counting; otherwise a card that
// fails each exchange would be reactivated forever.
Next Reactivate() {
    DriverReset();
    Activate();
    return Next::Atr;
}

void PpsRequestSet(const std::uint8_t* request, std::uint8_t n) {
    std::memcpy(g_link.pps_request, request, n);
    g_link.pps_length = n;
}

// The PPS exchange for the default parameters (or the request as it stands).
Next DefaultExchange() {
    Link& l = g_link;
    // The expected answer is as long as the request, because a card that agrees repeats the
    // request byte for byte; RxIs below checks exactly that.
    std::uint8_t kind = sim_l2_transmit(l.pps_length, l.pps_request, l.pps_length, SIM_DRV_MODE_RAW);
    if (kind == SIM_L2_KIND_SENT) {
        // Replaces the character wait that the driver started with the send by the longer or
        // shorter limit set for this exchange.
        os_timer_start(SIM_LWL_TIMER, SIM_L2_PPS_TICKS);
        kind = sim_l2_receive();
    }
    if (kind == SIM_L2_KIND_RAW && RxIs(l.pps_request, l.pps_length)) {
        l.pps_attempts = 0;
        l.speed_code = 1;
        return Complete();
    }
    if (kind == SIM_L2_CARD_LOST) {
        ErrorRestart();
        return Next::WaitKeepSpeed;
    }
    ++l.pps_attempts;
    // The first two failures reset the card and try again. At the third, a silent card is accepted
    // at the default speed, while one that answered something else is reported as failed.
    if (l.pps_attempts < 3) return Reactivate();
    if (kind == SIM_L2_KIND_TIMEOUT) {
        l.speed_code = 1;
        return Complete();
    }
    sim_l2_answer(0, SIM_L2_KIND_FAILED, l.received);
    return Next::Wait;
}

// Runs after an accepted answer to reset and uses the request that sim_l2_atr_parse prepared.
// Either it completes the activation, or it reactivates the card, with a smaller proposal if the
// last one was refused.
Next Pps() {
    Link& l = g_link;
    switch (l.pps_state) {
    case SIM_L2_PPS_NONE: l.speed_code = 1; return Complete();
    case SIM_L2_PPS_DEFAULT: return DefaultExchange();
    default: break;
    }
    // After two failed exchanges the higher speed is given up. DefaultExchange counts on from
    // there, so its first failure is already the third and ends the attempts.
    if (l.pps_attempts >= 2) {
        PpsRequestSet(kPpsDefault, 3);
        return DefaultExchange();
    }
    std::uint8_t kind = sim_l2_transmit(l.pps_length, l.pps_request, l.pps_length, SIM_DRV_MODE_RAW);
    if (kind == SIM_L2_KIND_SENT) {
        os_timer_start(SIM_LWL_TIMER, SIM_L2_PPS_TICKS);
        kind = sim_l2_receive();
    }
    if (kind == SIM_L2_KIND_RAW && RxIs(l.pps_request, l.pps_length)) {
        l.pps_attempts = 0;
        // The interface changes speed only after the card has confirmed; the exchange itself still
        // runs at the old speed.
        hw_sim_uart_setup(l.pps_state == SIM_L2_PPS_32 ? HW_SIM_UART_32E : HW_SIM_UART_64E);
        l.speed_code = l.pps_state == SIM_L2_PPS_32 ? 3 : 2;
        CodeTrace(SIM_L2_TRACE_PPS_DONE, nullptr);
        return Complete();
    }
    if (kind == SIM_L2_CARD_LOST) {
        ErrorRestart();
        return Next::WaitKeepSpeed;
    }
    // The card answered with the default request instead of the proposed one, so the default is
    // sent once more and settled without a reset.
    if (kind == SIM_L2_KIND_RAW && RxIs(kPpsDefault, 3)) {
        PpsRequestSet(kPpsDefault, 3);
        return DefaultExchange();
    }
    if (kind == SIM_L2_KIND_RAW) {
        // Refused: the next activation proposes less.
        if (l.pps_state == SIM_L2_PPS_32) {
            l.pps_state = SIM_L2_PPS_64;
            PpsRequestSet(kPps64, 4);
            // This is what carries the refusal over: the parser sets pps_state and the request
            // anew from speed_level at the next answer to reset.
            l.speed_level = 2;
        } else {
            l.pps_state = SIM_L2_PPS_DEFAULT;
            PpsRequestSet(kPpsDefault, 3);
            l.speed_level = 1;
        }
        return Reactivate();
    }
    ++l.pps_attempts;
    return Reactivate();
}

// Collects answers to reset until one is accepted or a limit is reached, counting silence and
// malformed answers apart. Each retry needs its own Activate before the loop waits again.
Next AtrLoop(bool fresh) {
    Link& l = g_link;
    if (fresh) {
        l.no_answer = 0;
        l.pps_attempts = 0;
    }
    l.bad_atr = 0;
    for (;;) {
        const std::uint8_t kind = sim_l2_receive();
        if (kind == SIM_L2_KIND_ATR) {
            const std::uint8_t r = sim_l2_atr_parse();
            if (r == 1) {
                hw_sim_power(kHwOn);
                l.atr_accepted = true;
                // Must precede Pps, because the exchange already runs with the waiting time this
                // card asked for.
                sim_drv_wwt_set(l.waiting_value);
                return Pps();
            }
            if (r == 30) {
                ++l.bad_atr;
            } else {
                ++l.no_answer;
            }
        } else if (kind == SIM_L2_KIND_TIMEOUT) {
            ++l.no_answer;
            // At 1.8 V the first silence moves straight to 3 V. A card silent throughout counts 1
            // there, then 2 and 3 with a new activation each, and at 4 it is taken as absent.
            if (l.voltage == SIM_L2_VOLT_1V8 && !l.atr_accepted) {
                Switch3V();
                Activate();
                continue;
            }
        } else {
            ErrorRestart();
            return Next::Wait;
        }
        if (l.no_answer > 3) {
            hw_sim_clock_stop(HW_SIM_CLOCK_OFF_LOW);
            l.clock_stop_mode = 1;
            l.clock_stopped = true;
            return CardAbsent();
        }
        // Up to three malformed answers are retried at the same supply. The fourth changes to 3 V
        // with both counters cleared, or restarts the session if 3 V is already selected.
        if (l.bad_atr < 4) {
            DriverReset();
            Activate();
            continue;
        }
        if (l.voltage == SIM_L2_VOLT_1V8 || l.voltage == SIM_L2_VOLT_1V8_CONFIRMED) {
            Switch3V();
            l.no_answer = 0;
            Activate();
            l.bad_atr = 0;
            continue;
        }
        ErrorRestart();
        return Next::Wait;
    }
}

// Anything but an activation request is dropped here, and each such message runs ErrorRestart and
// so starts the retry timer anew.
Next WaitForActivation() {
    for (;;) {
        const std::uint8_t kind = sim_l2_receive();
        if (kind == SIM_L2_ACTIVATE) break;
        ErrorRestart();
    }
    Activate();
    return Next::FreshAtr;
}

// ---- Commands ----

std::uint16_t ExpectedLength(std::uint16_t apdu_length, std::uint8_t ins, std::uint8_t p3) {
    if (apdu_length == SIM_APDU_HEADER && p3 == 0) {
        return ins == SIM_INS_FETCH || ins == SIM_INS_READ_BINARY || ins == SIM_INS_GET_RESPONSE ? 259 : 3;
    }
    if (apdu_length == SIM_APDU_HEADER) return static_cast<std::uint16_t>(p3 + 3);
    return 1;
}

// Sends the header, then the data as the card's procedure bytes ask for them, and passes the
// outcome to sim_l2_answer. If an activation request or a card loss arrives meanwhile, the command
// is dropped without an answer of its own.
Next CommandTransfer() {
    Link& l = g_link;
    const std::uint8_t ins = CmdIns();
    // A GET RESPONSE must not replace it: its answer is decoded, and hidden from traces, by the
    // command before it.
    if (ins != SIM_INS_GET_RESPONSE) l.asking_ins = ins;
    if (l.clock_stopped) ClockStart();
    const std::uint16_t apdu_length = CmdLength();
    std::uint8_t final_kind = SIM_L2_KIND_FAILED;
    if (!HOST_CHECK(apdu_length >= SIM_APDU_HEADER &&
                    apdu_length <= SIM_APDU_HEADER + SIM_APDU_DATA_MAX)) {
        sim_l2_answer(ins, final_kind, l.received);
        return Next::Commands;
    }
    const std::uint8_t* data = l.command + kCmdData;
    const std::uint8_t data_length = static_cast<std::uint8_t>(apdu_length - SIM_APDU_HEADER);
    const std::uint16_t expected = ExpectedLength(apdu_length, ins, l.command[kCmdP3]);
    // Emptied so that a transfer that fails before anything arrives does not report bytes of an
    // earlier exchange.
    RxSet(nullptr, 0);
    if (sim_l2_transmit(SIM_APDU_HEADER, l.command + kCmdCla, expected, SIM_DRV_MODE_T0) == SIM_L2_KIND_SENT) {
        std::uint8_t sent = 0;
        for (;;) {
            const std::uint8_t kind = sim_l2_receive();
            if (kind == SIM_L2_KIND_STATUS || kind == SIM_L2_KIND_TIMEOUT) {
                final_kind = kind;
                break;
            }
            if (kind == SIM_L2_ACTIVATE) {
                DriverReset();
                Activate();
                return Next::FreshAtr;
            }
            if (kind == SIM_L2_CARD_LOST) {
                ErrorRestart();
                return Next::Commands;
            }
            if (kind != SIM_L2_KIND_PROCEDURE || RxLength() == 0) break;
            const std::uint8_t p = RxBytes()[0];
            // Compares while ignoring the lowest bit. For INS 0xA4, the procedure bytes 0xA4 and
            // 0xA5 give 0xA4, which asks for all remaining data; the complement 0x5B gives 0,
            // which asks for one byte.
            const std::uint8_t v = ins & p & 0xFE;
            if (v != 0 && v != ins) break;  // neither INS, INS + 1 nor a complement
            // Without command data the event already holds the procedure byte, the data and the
            // status word, so the transfer is complete.
            if (data_length == 0) {
                final_kind = SIM_L2_KIND_PROCEDURE;
                break;
            }
            std::uint8_t k;
            if (v == 0) {
                // Asking for more than there is counts as failure. After one byte the card may
                // send another procedure byte or a status word; the driver extends its count by
                // itself for the latter.
                k = sent < data_length ? sim_l2_transmit(1, data + sent, 1, SIM_DRV_MODE_T0) : SIM_L2_KIND_FAILED;
                if (k == SIM_L2_KIND_SENT) ++sent;
            } else {
                const std::uint8_t rest = static_cast<std::uint8_t>(data_length - sent);
                k = rest ? sim_l2_transmit(rest, data + sent, 2, SIM_DRV_MODE_T0) : SIM_L2_KIND_FAILED;
                if (k == SIM_L2_KIND_SENT) sent = data_length;
            }
            if (k != SIM_L2_KIND_SENT) break;
        }
    }
    // The answer; a STATUS with the service data read stops the clock.
    const std::uint16_t code = sim_l2_answer(ins, final_kind, l.received);
    if (code != SIM_ANS_ERROR && ins == SIM_INS_STATUS && ServiceDataRead()) ClockStop();
    return Next::Commands;
}

// Serves requests while the card is up. It leaves only when a request changes the card's state; a
// lost card is reported and the loop goes on, until an activation request arrives.
Next CommandLoop() {
    Link& l = g_link;
    for (;;) {
        const std::uint8_t kind = sim_l2_receive();
        switch (kind) {
        case SIM_L2_SWITCH_3V:
            if (l.voltage == SIM_L2_VOLT_3V) {
                sim_l2_answer(0, SIM_L2_KIND_FAILED, l.received);
                break;
            }
            Switch3V();
            Activate();
            return Next::FreshAtr;
        case SIM_L2_VOLTAGE_CHECK:
            CodeTrace(l.card_class == 2 ? SIM_L2_TRACE_VOLTAGE_3V : SIM_L2_TRACE_VOLTAGE_OTHER, nullptr);
            // A class not known yet (no STATUS read) changes nothing.
            if (l.voltage == l.card_class || (l.voltage == SIM_L2_VOLT_1V8 && l.card_class == 3) ||
                l.voltage == SIM_L2_VOLT_3V || l.card_class == 0) {
                // A 1.8 V card at 1.8 V: the voltage is confirmed.
                if (l.voltage == SIM_L2_VOLT_1V8 && l.card_class == 3) l.voltage = SIM_L2_VOLT_1V8_CONFIRMED;
                sim_l2_answer(0, SIM_L2_KIND_COMPLETE, l.received);
                break;
            }
            // A 3 V card at 1.8 V: to 3 V (the voltage state names the supply
            // now selected).
            DriverReset();
            l.voltage = SIM_L2_VOLT_3V;
            hw_sim_voltage_set(HW_SIM_3V);
            Activate();
            return Next::FreshAtr;
        case SIM_L2_ACTIVATE:
            DriverReset();
            Activate();
            return Next::FreshAtr;
        case SIM_L2_DEACTIVATE:
            DriverReset();
            return Next::WaitKeepSpeed;
        case SIM_L2_CARD_LOST: ErrorRestart(); break;
        case SIM_L2_COMMAND: {
            const Next next = CommandTransfer();
            if (next != Next::Commands) return next;
            break;
        }
        default: break;
        }
    }
}

// The kind of a message word: byte 4 of a memory block or of a constant
// record; 0 for a word that is neither.
std::uint8_t KindOf(SimWord word, std::uint32_t* size) {
    const auto* m = reinterpret_cast<const std::uint8_t*>(word);
    if (os_block_known(m)) {
        *size = os_block_requested_size(m);
        return *size > kCmdKind ? m[kCmdKind] : 0;
    }
    *size = 0;
    return word >= kFirstRecordWord ? m[kCmdKind] : 0;
}

}  // namespace

void sim_l2_upper_hooks_set(const sim_l2_upper_hooks& hooks) { g_hooks = hooks; }

void sim_l2_proactive_arm() { g_link.proactive_armed = true; }

void sim_l2_card_status_get(sim_card_status* out) {
    os_irq_disable();
    *out = g_link.status;
    os_irq_enable();
}

// The buffer must hold SIM_DRV_ATR_MAX bytes. The result is 0 until a first answer to reset has
// been accepted.
std::uint8_t sim_l2_atr_get(std::uint8_t* out) {
    os_irq_disable();
    const std::uint8_t n = g_link.atr[0];
    std::memcpy(out, g_link.atr + 1, n);
    os_irq_enable();
    return n;
}

// The buffer must hold up to 15 bytes; the result is 0 if the last parsed answer announced no
// historical bytes.
std::uint8_t sim_l2_atr_prefix_get(std::uint8_t* out) {
    os_irq_disable();
    const std::uint8_t n = g_link.atr_prefix[0];
    std::memcpy(out, g_link.atr_prefix + 1, n);
    os_irq_enable();
    return n;
}

// Returns 1 for an accepted answer, 30 for a malformed one and the no-answer kind for fewer than
// two bytes; AtrLoop counts the last two apart. On success it leaves the speed request, the
// waiting value and the kept bytes in g_link for Pps and the getters.
std::uint8_t sim_l2_atr_parse() {
    Link& l = g_link;
    const std::uint16_t n = RxLength();
    const std::uint8_t* b = RxBytes();
    {
        std::uint8_t second[1 + SIM_DRV_ATR_MAX];
        second[0] = static_cast<std::uint8_t>(std::min<std::uint16_t>(n, SIM_DRV_ATR_MAX));
        std::memcpy(second + 1, b, second[0]);
        CodeTrace(SIM_L2_TRACE_ATR, second);
    }
    l.activation_in_progress = false;
    if (n < 2) return SIM_L2_KIND_NO_ANSWER;
    if (b[0] != 0x3B && b[0] != 0x3F) return 30;
    // TA1 to TD1 from T0, TA2 to TD2 from TD1: two groups.
    const std::uint8_t t0 = b[1];
    std::size_t at = 2;
    int ta1 = -1, tb1 = -1, tc1 = -1, td1 = -1, tc2 = -1;
    auto take = [&](int* into) {
        if (at < n) *into = b[at];
        // Advances even when the byte is missing, so that after both groups a position beyond n
        // shows that announced bytes did not arrive.
        ++at;
    };
    int skip = -1;
    if (t0 & 0x10) take(&ta1);
    if (t0 & 0x20) take(&tb1);
    if (t0 & 0x40) take(&tc1);
    if (t0 & 0x80) take(&td1);
    if (t0 & 0x80 && td1 >= 0) {
        const auto y = static_cast<std::uint8_t>(td1);
        if (y & 0x10) take(&skip);
        if (y & 0x20) take(&skip);
        if (y & 0x40) take(&tc2);
        if (y & 0x80) take(&skip);
    }
    if (at > n) return 30;
    // The prefix: as many bytes from T0 on as the whole chain announces
    // interface bytes.
    std::memset(l.atr_prefix, 0, sizeof l.atr_prefix);
    if (t0 & 0x0F) {
        // Follows the chain through each TD byte. With T0 0x95 and TD1 0x00, T0 announces two
        // bytes, TD1 is found at index 3 and adds none, so count is 2 and the prefix is T0 and
        // TA1.
        std::size_t count = 0, pos = 1;
        std::uint8_t y = t0;
        for (;;) {
            count += static_cast<std::size_t>(__builtin_popcount(y & 0xF0));
            if (!(y & 0x80)) break;
            pos += static_cast<std::size_t>(__builtin_popcount(y & 0x70)) + 1;
            if (pos >= n) break;
            y = b[pos];
        }
        // Bounded by the prefix buffer and by the bytes received after the first one.
        count = std::min({count, kPrefixMax, static_cast<std::size_t>(n - 1)});
        l.atr_prefix[0] = static_cast<std::uint8_t>(count);
        std::memcpy(l.atr_prefix + 1, b + 1, count);
    }
    // The speed.
    if (ta1 < 0 || ta1 == 0x11) {
        l.pps_state = SIM_L2_PPS_NONE;
    } else if (ta1 == 0x94) {
        l.pps_state = l.speed_level < 2 ? SIM_L2_PPS_DEFAULT : SIM_L2_PPS_64;
    } else if (ta1 == 0x95 || ta1 == 0x96) {
        // A proposal the card refused is not made again.
        l.pps_state = l.speed_level == 3 ? SIM_L2_PPS_32 : l.speed_level == 2 ? SIM_L2_PPS_64 : SIM_L2_PPS_DEFAULT;
    } else {
        l.pps_state = SIM_L2_PPS_DEFAULT;
    }
    switch (l.pps_state) {
    case SIM_L2_PPS_32: PpsRequestSet(kPps32, 4); break;
    case SIM_L2_PPS_64: PpsRequestSet(kPps64, 4); break;
    case SIM_L2_PPS_DEFAULT: PpsRequestSet(kPpsDefault, 3); break;
    default: l.pps_length = 0; break;
    }
    if (tb1 >= 0 && (tb1 & 0x1F) != 0 && (tb1 & 0x1F) != 5) return 30;
    if (tc1 >= 0 && tc1 != 0 && tc1 != 0xFF) return 30;
    const bool default_speed = l.pps_state == SIM_L2_PPS_DEFAULT;
    // A value of 10 gives the same result as an absent TC2: 621, or 703 at the default speed. The
    // driver multiplies by 16 and caps at 0xFFFF, so at the other speeds values from 67 on all
    // give the longest wait.
    if (tc2 >= 0) {
        l.waiting_value = static_cast<std::uint16_t>(default_speed ? tc2 * 702 / 10 + 1 : tc2 * 62 + 1);
    } else {
        l.waiting_value = default_speed ? 703 : 621;
    }
    l.proactive_armed = false;
    l.clock_stopped = false;
    const std::uint8_t kept = static_cast<std::uint8_t>(std::min<std::uint16_t>(n, SIM_DRV_ATR_MAX));
    os_irq_disable();
    l.atr[0] = kept;
    std::memcpy(l.atr + 1, b, kept);
    os_irq_enable();
    return 1;
}

// Turns the kind of a finished exchange into a message for the upper layer and returns its code.
// The record is {16-bit length, bytes}. Direct mode is tested first, so raw commands get their
// answer even for kinds that would otherwise restart the card.
std::uint16_t sim_l2_answer(std::uint8_t ins, std::uint8_t kind, const std::uint8_t* record) {
    PollPeriodRestart();
    std::uint16_t n;
    std::memcpy(&n, record, sizeof n);
    n = static_cast<std::uint16_t>(std::min<std::size_t>(n, kRxMax));
    const std::uint8_t* r = record + 2;
    if (sim_flags.direct_apdu) return DirectAnswer(kind, r, n);
    if (ErrorKind(kind)) {
        // After start-up an error sends no answer message; the restart's lost-card notice takes
        // its place. Only during start-up does the upper layer get the error code itself.
        if (!StartupPending()) {
            ErrorRestart();
            return SIM_ANS_ERROR;
        }
        std::uint8_t second[4 + kRxMax];
        const std::uint16_t ff = 0xFF;
        std::memcpy(second, &ff, sizeof ff);
        second[2] = kind;
        const std::uint8_t shown = static_cast<std::uint8_t>(std::min<std::uint16_t>(n, 0xFF));
        second[3] = shown;
        std::memcpy(second + 4, r, shown);
        return CodeSend(SIM_ANS_ERROR, second);
    }
    Link& l = g_link;
    switch (kind) {
    case SIM_L2_KIND_STATUS: {
        // A FETCH answered by a status word alone delivered no command, so the next 91 may be
        // announced again, including the one in this very answer, as the check runs below.
        if (ins == SIM_INS_FETCH) l.proactive_armed = true;
        if (n < 2) return CodeSend(SIM_ANS_ERROR);
        l.sw1 = r[0];
        l.sw2 = r[1];
        const std::uint16_t code = StatusWordCode(ins, l.sw1, l.sw2);
        ProactiveCheck(l.sw1, l.sw2);
        return CodeSend(code);
    }
    case SIM_L2_KIND_PROCEDURE: {
        if (n < 3) return CodeSend(SIM_ANS_ERROR);
        l.sw1 = r[n - 2];
        l.sw2 = r[n - 1];
        ProactiveCheck(l.sw1, l.sw2);
        void* a = ProcedureAnswer(ins, r, n);
        if (!a) return SIM_ANS_ERROR;
        std::uint16_t code;
        // The code is read before sending, since the block belongs to the receiver afterwards.
        std::memcpy(&code, a, sizeof code);
        AnswerSend(a, r);
        return code;
    }
    case SIM_L2_KIND_COMPLETE: return CodeSend(SIM_ANS_OK);
    case SIM_L2_KIND_NO_CARD: return CodeSend(SIM_ANS_NO_CARD);
    default: return CodeSend(SIM_ANS_ERROR);
    }
}

// Waits for one message, copies what it carries into g_link, frees its block and returns its kind.
// The no-answer kind is folded into the time-out, so callers test only for the latter. Every call
// empties the received record first.
std::uint8_t sim_l2_receive() {
    Link& l = g_link;
    RxSet(nullptr, 0);
    // Gives up the held interrupt nesting only while the card's clock is stopped in a mode that
    // allows it. The flag is remembered, so the level is taken again below exactly when it was
    // left here.
    const bool release = l.clock_stopped && l.clock_stop_mode != 0 && l.sleep_hold;
    if (release) {
        interrupt_nest_leave();
        l.sleep_hold = false;
        ++l.sleep_releases;
    }
    std::uint8_t kind = 0;
    for (;;) {
        const SimWord word = os_msg_receive();
        std::uint32_t size = 0;
        kind = KindOf(word, &size);
        auto* m = reinterpret_cast<std::uint8_t*>(word);
        std::uint16_t length = 0;
        if (size >= SIM_DRV_EVENT_HEAD) std::memcpy(&length, m + 2, sizeof length);
        ReceivedTrace(length, kind, size ? m : nullptr);
        if (kind == SIM_L2_KIND_NO_ANSWER) kind = SIM_L2_KIND_TIMEOUT;
        if (kind == SIM_L2_KIND_STATUS_ALIAS) kind = SIM_L2_KIND_STATUS;
        bool again = false;
        switch (kind) {
        case SIM_L2_COMMAND:
            // Cleared first, so that a short command leaves no data bytes of a longer one before
            // it.
            std::memset(l.command, 0, sizeof l.command);
            std::memcpy(l.command, m, std::min<std::size_t>(size, sizeof l.command));
            break;
        // Handled without returning: the flags are set, the event goes out and the wait continues,
        // with the character timer left running.
        case SIM_L2_KIND_RETRY:
            sim_flags.card_reachable = 1;
            sim_flags.card_active = 1;
            EventPost(SIM_CARD_REACHABLE);
            again = true;
            break;
        case SIM_L2_KIND_TIMEOUT:
            if (l.activation_in_progress) sim_flags.card_active = 1;
            os_timer_stop(SIM_LWL_TIMER);
            break;
        case SIM_L2_KIND_ATR:
        case 8:
        case SIM_L2_KIND_RAW:
        case SIM_L2_KIND_STATUS:
        case SIM_L2_KIND_PROCEDURE: {
            os_timer_stop(SIM_LWL_TIMER);
            // The event's bytes, as far as its block holds them.
            const std::size_t held = size > SIM_DRV_EVENT_HEAD ? size - SIM_DRV_EVENT_HEAD : 0;
            // Trusts neither length alone: the count field, the room in the block and the buffer
            // each limit the copy. An event with count 2 takes 7 bytes, 5 of head and 2 held.
            const std::size_t take = std::min<std::size_t>({length, held, kRxMax});
            RxSet(m + SIM_DRV_EVENT_HEAD, static_cast<std::uint16_t>(take));
            DataTrace(SIM_L2_TRACE_DATA_IN, RxBytes(), take, DataSecret());
            break;
        }
        case SIM_L2_KIND_SENT: break;  // the character wait goes on
        default: os_timer_stop(SIM_LWL_TIMER); break;
        }
        // Only memory blocks have a size; constant records and numbered words must not be freed.
        if (size) {
            // The command was copied: its record goes, with what its data held.
            if (kind == SIM_L2_COMMAND) {
                FreeZeroed(m, size);
            } else {
                os_block_dealloc(m);
            }
        }
        if (!again) break;
    }
    if (release) {
        interrupt_nest_enter();
        l.sleep_hold = true;
    }
    return kind;
}

// Sends a counted copy and returns the kind of the first message after it, SENT when all went
// well. The card's answer then needs a further sim_l2_receive. A count of 0 is refused by the
// driver and reported as failed.
std::uint8_t sim_l2_transmit(std::uint8_t count, const std::uint8_t* bytes, std::uint16_t expected,
                             std::uint8_t mode) {
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(count + 1u));
    if (!copy) return SIM_L2_KIND_FAILED;
    copy[0] = count;
    std::memcpy(copy + 1, bytes, count);
    // A command header is never secret; its data may be.
    const bool header = mode == SIM_DRV_MODE_T0 && count == SIM_APDU_HEADER && bytes == g_link.command + kCmdCla;
    DataTrace(SIM_L2_TRACE_DATA_OUT, copy + 1, count, !header && mode == SIM_DRV_MODE_T0 && DataSecret());
    std::uint8_t kind = SIM_L2_KIND_FAILED;
    // A refused send posts nothing to wait for.
    if (sim_drv_send(copy, expected, mode)) {
        os_fastmsg_select();
        kind = sim_l2_receive();
    }
    // The driver drops its pointer to the record before sim_drv_send returns, so the copy can go
    // now. It may have held a code, hence the zeroing.
    FreeZeroed(copy, count + 1u);
    return kind;
}

// Never returns. It starts at 1.8 V with the interrupt nesting held and then runs one phase after
// another, each returning the next.
void sim_l2_task() {
    Link& l = g_link;
    l = Link{};
    interrupt_nest_enter();
    l.sleep_hold = true;
    sim_drv_idle();
    sim_drv_counters_reset();
    hw_sim_voltage_set(HW_SIM_1V8);
    l.voltage = SIM_L2_VOLT_1V8;
    l.card_class = 0;
    l.status.voltage = 0;
    l.atr_accepted = false;
    Next next = Next::Wait;
    for (;;) {
        switch (next) {
        case Next::Wait:
            // Only this path offers the card the top speed again; after a deactivation or a loss
            // during the speed exchange the lowered level is kept.
            l.speed_level = 3;
            [[fallthrough]];
        case Next::WaitKeepSpeed:
            DriverReset();
            next = WaitForActivation();
            break;
        case Next::FreshAtr: next = AtrLoop(true); break;
        case Next::Atr: next = AtrLoop(false); break;
        case Next::Commands: next = CommandLoop(); break;
        }
    }
}

// A copy for inspection. Bytes of pps_request at and beyond pps_length may stem from an earlier,
// longer request.
sim_l2_view sim_l2_view_get() {
    const Link& l = g_link;
    sim_l2_view v{};
    v.voltage = l.voltage;
    v.card_class = l.card_class;
    v.speed_level = l.speed_level;
    v.pps_state = l.pps_state;
    v.pps_length = l.pps_length;
    std::memcpy(v.pps_request, l.pps_request, sizeof v.pps_request);
    v.pps_attempts = l.pps_attempts;
    v.atr_accepted = l.atr_accepted;
    v.no_answer = l.no_answer;
    v.bad_atr = l.bad_atr;
    v.waiting_value = l.waiting_value;
    v.clock_stop_mode = l.clock_stop_mode;
    v.clock_stopped = l.clock_stopped;
    v.sleep_hold = l.sleep_hold;
    v.sw1 = l.sw1;
    v.sw2 = l.sw2;
    v.proactive_armed = l.proactive_armed;
    v.clock_stops = l.clock_stops;
    v.clock_starts = l.clock_starts;
    v.sleep_releases = l.sleep_releases;
    return v;
}

void sim_l2_answer_sink_use(sim_l2_answer_fn fn) { g_answer_sink = fn; }

void sim_l2_received_set(const std::uint8_t* bytes, std::uint16_t length) { RxSet(bytes, length); }

// Copies SIM_L2_RECORD_SIZE bytes whatever the command's length, so the record must be that long.
// The asking instruction follows the same rule as in CommandTransfer.
void sim_l2_command_set(const std::uint8_t* record) {
    std::memcpy(g_link.command, record, sizeof g_link.command);
    if (CmdIns() != SIM_INS_GET_RESPONSE) g_link.asking_ins = CmdIns();
}

// Levels run from 1 to 3; the Wait phase sets the level back to 3.
void sim_l2_speed_level_set(std::uint8_t level) { g_link.speed_level = level; }
