/*
 * Runs the RM task's request loop and handles the network's answers to what it sent. A request
 * goes from rm_control_task_entry through rm_sim_request to Wrapped or Bare, which forward it to
 * the router, answer it at once or just trace it. An answer enters at rm_sim_rpc_callback, crosses
 * into the phone OS through the installed remote call and ends in rm_sim_network_message, which
 * hands the result to the rm_net functions. Both directions share g_transaction, g_state and the
 * found list, so an answer is reported under the transaction of the request forwarded last.
 */
#include "rm_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "SimConfig.h"
#include "host/fatal.h"
#include "kavo_mm_router.h"
#include "os.h"
#include "os_mem.h"
#include "rm_net.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kStartWaitTicks = 200;  // 1000 ms of 5 ms ticks
// After the start wait the task looks for the network server every 100 ms,
// for a minute at most (a later request looks again).
constexpr std::uint16_t kServerPollTicks = 20;
constexpr int kServerPolls = 600;

// Set by the requests that are forwarded to the network. Requests answered on the spot use their
// own transaction and leave this one for the answer still due.
std::uint8_t g_transaction = 0;
// 4 after any request, unless it was a manual (1), automatic (2) or user (3) selection. It becomes
// the mode byte of the next selection record.
std::uint8_t g_state = 0;
// One row per network found: bytes 0-2 the MCC characters, 3-5 the MNC characters, 6 the band, 7
// the item byte, 8 value A. Rows from g_found_count on are stale.
std::uint8_t g_found[RM_FOUND_MAX][9];
std::size_t g_found_count = 0;
// Latched at the first start, so later selections send no further sample from here.
bool g_signal_started = false;
RmRemoteCall g_remote_call = nullptr;
// Borrowed, not copied: the report must outlive its use here.
const RmSignalReport* g_signal = nullptr;

std::uint16_t Get16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// An ASCII digit keeps its value in the low four bits, and '?' (0x3F) gives 0xF, the filler for a
// two-digit MNC.
std::uint8_t Nibbles(char low, char high) {
    return static_cast<std::uint8_t>(((low - '0') & 0x0F) | (high & 0x0F) << 4);
}

// MCC characters at `mcc`, MNC characters at `mnc` (digit 1, 2, 3).
void Plmn(const std::uint8_t* mcc, const std::uint8_t* mnc, std::uint8_t* plmn) {
    // The third MNC digit shares byte 1 with the third MCC digit. "001" and "02?" give 00 F1 20.
    plmn[0] = Nibbles(static_cast<char>(mcc[0]), static_cast<char>(mcc[1]));
    plmn[1] = Nibbles(static_cast<char>(mcc[2]), static_cast<char>(mnc[2]));
    plmn[2] = Nibbles(static_cast<char>(mnc[0]), static_cast<char>(mnc[1]));
}

// The BCD PLMN at `plmn` as MCC and MNC characters (digit 1, 2, 3): the
// inverse of Plmn, a missing third MNC digit (0xF) giving '?'.
void PlmnCharacters(const std::uint8_t* plmn, std::uint8_t* out) {
    // A nibble of 0xF becomes 0x3F, which is '?', so the filler needs no case of its own.
    const auto c = [](unsigned nibble) { return static_cast<std::uint8_t>('0' + nibble); };
    out[0] = c(plmn[0] & 0x0F);
    out[1] = c(plmn[0] >> 4);
    out[2] = c(plmn[1] & 0x0F);
    out[3] = c(plmn[2] & 0x0F);
    out[4] = c(plmn[2] >> 4);
    out[5] = c(plmn[1] >> 4);
}

// Without a payload the pointer may be null, hence the length test before the copy. The message
// belongs to the router after the send and is not touched again.
void Forward(const char* name, std::uint16_t id, const std::uint8_t* payload, std::size_t length,
             const char* text = "") {
    KavoNWMessage* m = kavo_net_message_new(id, 0, static_cast<std::uint32_t>(length), KAVO_NW_MODULE_RM);
    if (length) std::memcpy(m->Payload, payload, length);
    rm_sim_trace(KAVO_NW_TO_NETWORK, name, text);
    kavo_mm_router_send(m);
}

// Traces the id and sends nothing. Eight bytes hold the longest 16-bit number, "65535", with its
// terminator.
void Unhandled(const char* name, std::uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "%u", id);
    rm_sim_trace(KAVO_NW_TO_NETWORK, name, text);
}

// Once a selection put the mobile in a cell: the signal report begins with
// one sample.
void SignalStart() {
    // The latch is set only once there is a cell, so a selection that leaves the mobile without
    // one does not use up the start.
    if (g_signal_started || rm_net_current().bytes[RM_REC_NO_CELL] != 0) return;
    g_signal_started = true;
    // The installed report is used only when both of its functions are there; otherwise the sample
    // goes out as a plain RM block.
    if (g_signal && g_signal->start && g_signal->sample) {
        g_signal->start();
        g_signal->sample(SimNetworkSignalLevel(), 0);
        return;
    }
    RM_BLOCK* b = rm_block_new(RM_NET_SIGNAL_IND, 0);
    if (!b) return;
    b->cause = SimNetworkSignalLevel();
    b->extra = 0;
    rm_block_send(b);
}

// Bytes 0-1 hold the outer id, 2-3 the wrapped id, byte 4 the transaction, and the parameters
// start at byte 5.
void Wrapped(const std::uint8_t* m, std::size_t) {
    const std::uint16_t id = Get16(m + 2);
    const std::uint8_t transaction = m[4];
    const std::uint8_t* params = m + 5;
    switch (id) {
    case NET_RM_REQUEST_REQ:
        g_transaction = transaction;
        Forward("NET_RM_REQUEST_REQ:CS_POWER_ON", RM_NW_CS_POWER_ON, params, 2);
        return;
    case CS_PLMN_PREPROG_SELECTION:
        g_transaction = transaction;
        g_state = 2;
        Forward("CS_PLMN_PREPROG_SELECTION", RM_NW_AUTOMATIC_SELECTION, nullptr, 0);
        return;
    case CS_SUSPEND:
        g_transaction = transaction;
        Forward("CS_SUSPEND", RM_NW_CS_SUSPEND, nullptr, 0);
        return;
    case CS_RESUME:
        g_transaction = transaction;
        Forward("CS_RESUME", RM_NW_CS_RESUME, nullptr, 0);
        return;
    case NET_RM_USER_RESELECTION_REQ:
        g_transaction = transaction;
        g_state = 3;
        Forward("NET_RM_USER_RESELECTION_REQ", RM_NW_USER_RESELECTION, nullptr, 0);
        return;
    case NET_RM_AVAILABLE_CANCEL_REQ:
        g_transaction = transaction;
        Forward("NET_RM_AVAILABLE_CANCEL_REQ", RM_NW_SEARCH_CANCEL, nullptr, 0);
        return;
    case CS_PLMN_SEARCH_REQ:
        // The network reports its networks one by one, each asked for with
        // the next request; a search starts with an empty list.
        g_transaction = transaction;
        g_found_count = 0;
        Forward("RM_SEARCH_NEXT_NETWORK_REQ", RM_SEARCH_NEXT_NETWORK_REQ, nullptr, 0);
        return;
    case CS_PLMN_MANUAL_SELECTION: {
        g_transaction = transaction;
        g_state = 1;
        // The three BCD bytes travel as six characters: 13 00 62 becomes "310260". The CS value in
        // the fourth parameter byte is not sent.
        std::uint8_t plmn[6];
        PlmnCharacters(params, plmn);
        Forward("CS_PLMN_MANUAL_SELECTION", RM_NW_MANUAL_SELECTION, plmn, sizeof plmn);
        return;
    }
    case CS_PLMN_NO_USER_SELECTION:
    case 5552:
        rm_sim_trace(KAVO_NW_TO_NETWORK, "Unhandelled CS_PLMN_NO_USER_SELECTION", "");
        return;
    case CS_PLMN_SELECTION_MODE:
        rm_sim_trace(KAVO_NW_TO_NETWORK, "Unhandelled CS_PLMN_SELECTION_MODE", "");
        return;
    case NET_RM_REGISTER_TO_INDICATED:
        rm_sim_trace(KAVO_NW_TO_NETWORK, "Unhandelled NET_RM_REGISTER_TO_INDICATED", "");
        return;
    case CS_POWER_OFF:
        // Power-off waits on the CS main task's group: answered at once.
        Unhandled("Unhandelled rm_message_ujx_request:", id);
        // The request's own transaction is passed, not g_transaction, so an answer still due from
        // the network keeps its number.
        rm_net_cs_control_resp(transaction, 0);
        return;
    // The service mode is the distance from RM_SERVICE_MODE_0: 5547 gives 2.
    case 5545:
    case 5546:
    case 5547:
        Unhandled("Unhandelled rm_message_ujx_request:", id);
        rm_net_service(transaction, 0, static_cast<std::uint8_t>(id - RM_SERVICE_MODE_0));
        return;
    case RM_INFO_REQ:
        Unhandled("Unhandelled rm_message_ujx_request:", id);
        rm_net_info(transaction, 0);
        return;
    case 5556: case 5562: case 5563: case 5564: case 5570: case 5571:
        Unhandled("Unhandelled rm_message_ujx_request:", id);
        return;
    default:
        return;
    }
}

// Bare messages carry an id and no transaction, so g_transaction stays as it was.
void Bare(std::uint16_t id) {
    switch (id) {
    case 5541:
    case NET_RM_CS_DATA_INIT_OK:
        rm_sim_trace(KAVO_NW_TO_NETWORK, "Unhandelled NET_RM_CS_DATA_INIT_OK", "");
        return;
    case NET_RM_REGISTER_TO_INDICATED:
        rm_sim_trace(KAVO_NW_TO_NETWORK, "Unhandelled NET_RM_REGISTER_TO_INDICATED", "");
        return;
    case NET_RM_OPER_NAMES_CHANGED_IND:
        rm_sim_trace(KAVO_NW_TO_NETWORK, "Unhandelled NET_RM_OPER_NAMES_CHANGED_IND", "");
        // The names read from the SIM go into a fresh report.
        if (rm_net_current().bytes[RM_REC_NO_CELL] == 0) rm_net_report_again();
        return;
    case 5578:
    case 5579:
        return;
    default:
        Unhandled("Unhandelled rm_control_input_event:", id);
        return;
    }
}

void HandleOnPhone(SimWord argument) { rm_sim_network_message(reinterpret_cast<KavoNWMessage*>(argument)); }

}  // namespace

void rm_sim_request(SimWord message) {
    auto* m = reinterpret_cast<std::uint8_t*>(message);
    if (!m) return;
    // Set before the dispatch, because the selection cases in Wrapped replace it with their own
    // value.
    g_state = 4;
    const std::uint16_t id = Get16(m);
    if (id == RM_WRAPPED_REQUEST)
        Wrapped(m, 0);
    else
        Bare(id);
    // The one place a request is freed; Wrapped and Bare must neither free it nor keep pointers
    // into it.
    os_block_dealloc(m);
}

void rm_control_task_entry() {
    KavoMMRouterRegistration record{};
    std::strncpy(record.GroupName, "GSM", sizeof record.GroupName - 1);
    // strncpy over the whole field: a name that fills it is stored without a terminator.
    std::strncpy(record.ModuleName, KAVO_NW_MODULE_RM, sizeof record.ModuleName);
    record.Callback = rm_sim_rpc_callback;
    kavo_mm_router_register(record);

    // The start wait on a kernel timer of this task, so that the other
    // tasks run meanwhile; requests that come early wait their turn.
    const int timer = os_dynamic_timer_create("RM_START_TIMER", OS_TIMER_FLAG_MESSAGE, RM_CONTROL_TASK_ID);
    std::deque<SimWord> early;
    // Without a timer no timeout would ever end the wait, so requests are then taken from the
    // start.
    bool waited = timer < 0;
    bool reported = false;
    int polls = 0;
    if (timer >= 0) os_timer_start(static_cast<os_timer_id>(timer), kStartWaitTicks);
    // Once the network server has its resource, the record's reset value
    // and "CS data initialised" go to it, before anything else.
    const auto report_start = [&reported] {
        // Tried at each timeout and before each request until the server's resource exists; the
        // flag then keeps the reset from being sent twice.
        if (reported || zn_name_query(NET_RM_RESOURCE) == 0) return;
        reported = true;
        rm_net_reset();
        rm_net_cs_data_init();
    };
    for (;;) {
        SimWord m = 0;
        // Early requests go before anything newly received, which keeps the order of arrival.
        if (waited && !early.empty()) {
            m = early.front();
            early.pop_front();
        } else {
            m = os_msg_receive();
        }
        // Compared before the two tests below, as this word ends the wait and must be neither
        // skipped nor queued.
        if (timer >= 0 && m == os_timeoutmsg_ptr(static_cast<os_timer_id>(timer))) {
            waited = true;
            report_start();
            // The timer is started again up to 600 times: 600 x 20 ticks x 5 ms = 60 s.
            if (!reported && ++polls <= kServerPolls) os_timer_start(static_cast<os_timer_id>(timer), kServerPollTicks);
            continue;
        }
        if (m < 0x1000) continue;  // another timer's word
        if (!waited) {
            early.push_back(m);
            continue;
        }
        report_start();
        rm_sim_request(m);
    }
}

void rm_sim_remote_call_set(RmRemoteCall call) { g_remote_call = call; }
void rm_sim_signal_report_set(const RmSignalReport* report) { g_signal = report; }

void rm_sim_rpc_callback(KavoNWMessage* message) {
    if (!message) return;
    // If the call is accepted, rm_sim_network_message frees the message; if it is refused or none
    // is installed, the answer is dropped and freed here.
    if (!g_remote_call || !g_remote_call(HandleOnPhone, reinterpret_cast<SimWord>(message)))
        kavo_net_message_free(message);
}

void rm_sim_network_message(KavoNWMessage* message) {
    if (!message) return;
    const std::uint32_t length = message->Header.Length;
    // Header.Length counts the frame as well. The comparison keeps a shorter value from wrapping
    // round to a huge payload.
    const std::size_t payload = length > KAVO_NW_EMPTY_LENGTH ? length - KAVO_NW_EMPTY_LENGTH : 0;
    const std::uint8_t* p = message->Payload;
    switch (message->Header.MessageId) {
    case RM_NW_CS_POWER_ON_DONE:
    case RM_NW_CS_SUSPEND_DONE:
    case RM_NW_CS_RESUME_DONE:
        rm_sim_trace(KAVO_NW_TO_MOBILE, "RM_NET_CS_CONTROL_RESP", "");
        rm_net_cs_control_resp(g_transaction, 0);
        break;
    case RM_NW_NETWORK_FOUND:
        if (payload < RM_NW_NETWORK_FOUND_PAYLOAD_BYTES) break;
        // With the list full, further networks are dropped but the next one is still asked for, so
        // the search can run to its completion message.
        if (g_found_count < RM_FOUND_MAX) std::memcpy(g_found[g_found_count++], p, 9);
        Forward("RM_SEARCH_NEXT_NETWORK_REQ", RM_SEARCH_NEXT_NETWORK_REQ, nullptr, 0);
        break;
    case RM_NW_SEARCH_COMPLETE: {
        RM_FOUND_NETWORK* head = nullptr;
        // Appending through the tail pointer keeps the order in which the networks were found.
        RM_FOUND_NETWORK** tail = &head;
        for (std::size_t i = 0; i < g_found_count; ++i) {
            auto* e = static_cast<RM_FOUND_NETWORK*>(os_block_alloc(sizeof(RM_FOUND_NETWORK)));
            // Leaves the loop, not the switch: the networks linked so far are still reported.
            if (!e) break;
            std::memset(e, 0, sizeof *e);
            const std::uint8_t* f = g_found[i];
            Plmn(f, f + 3, e->plmn);
            e->band = f[6];
            e->item = f[7];
            e->value_a = f[8];
            e->index = static_cast<std::uint8_t>(i);
            *tail = e;
            tail = &e->next;
        }
        rm_sim_trace(KAVO_NW_TO_MOBILE, "RM_SEARCH_NETWORK_CNF", "");
        rm_net_search_result(g_transaction, 0, head);
        break;
    }
    case RM_NW_SEARCH_CANCELLED:
        if (payload < 1) break;
        rm_net_search_cancel(g_transaction, p[0]);
        break;
    case RM_NW_SELECTION_DONE: {
        if (payload < RM_NW_SELECTION_DONE_PAYLOAD_BYTES) break;
        auto* r = static_cast<RM_NET_RECORD*>(os_block_alloc(sizeof(RM_NET_RECORD)));
        if (!r) break;
        std::memset(r, 0, sizeof *r);
        // The mode is taken when the answer comes, so a request handled in between changes it.
        r->bytes[RM_REC_MODE] = g_state;
        Plmn(p + 2, p + 5, r->bytes + RM_REC_PLMN);
        r->bytes[RM_REC_BAND] = p[8];
        r->bytes[RM_REC_VALUE_A] = p[10];
        // The simulated cell takes short messages on the circuit side (SMS_TASK
        // answers them): value D, the flag the SMS server reads in the
        // registration state's cell sub-block.
        r->bytes[RM_REC_VALUE_D] = 1;
        // Any result not listed below is reported as 204.
        std::uint8_t cause = 204;
        switch (p[0]) {
        case 0: cause = 0; break;
        case 100: cause = 1; break;
        case 105: cause = 6; break;
        case 110: cause = 5; break;
        case 120: cause = 9; break;
        case 130: cause = 11; break;
        case 140: cause = 13; break;
        case 145: cause = 8; break;
        case 150: cause = 10; break;
        default: break;
        }
        rm_sim_trace(KAVO_NW_TO_MOBILE, "RM_SELECT_NETWORK_CNF", "");
        rm_net_select_result(g_transaction, cause, r);
        // After rm_net_select_result, because SignalStart looks at the current record to see
        // whether there is a cell.
        if (cause == 0) SignalStart();
        break;
    }
    default:
        break;
    }
    // Every case leaves the switch with break, so the message is freed exactly once and p stays
    // valid until here.
    kavo_net_message_free(message);
}

void rm_sim_trace(std::uint8_t direction, const char* name, const char* text) {
    const char* prefix = direction == KAVO_NW_TO_NETWORK ? "RM -> NW" : "NW -> RM";
    char line[300];
    int n;
    if (text && *text)
        n = std::snprintf(line, sizeof line, "%s : %.128s (%.128s)", prefix, name, text);
    else
        n = std::snprintf(line, sizeof line, "%s : %.128s", prefix, name);
    // snprintf returns the untruncated length, hence the clamp. With both strings cut at 128 the
    // longest line is 8 + 3 + 128 + 2 + 128 + 1 = 270 characters.
    if (n > 0) kavo_mm_router_trace(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
}

std::uint8_t rm_sim_transaction() { return g_transaction; }
std::uint8_t rm_sim_state() { return g_state; }
std::size_t rm_sim_found_count() { return g_found_count; }

// The remote call and the signal report stay installed.
void rm_sim_reset_for_test() {
    g_transaction = 0;
    g_state = 0;
    g_found_count = 0;
    g_signal_started = false;
}
