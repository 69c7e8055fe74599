/*
 * Plays the network side of phone calls by turning function keys and call server requests into
 * events posted to the UI task. The operations share one state: the current call, a busy flag per
 * call id, the switches and two running counters. Function keys act on the current call, which an
 * incoming call, a set-up, a release or a connect request selects beforehand. Events with a record
 * go through NewRecord and PostRecord, which settle who frees the memory, and all events leave
 * through Post, which does not wait. Ending a call posts its record first and the idle event after
 * it.
 */
#include "kavo_cs_call.h"

#include <cstring>

#include "cm_taskloop.h"
#include "kavo_cs_ss.h"
#include "ooc.h"
#include "os.h"
#include "os_mem.h"

// Numbers of every shape a caller can have: short and long, national and
// international, with dashes between digit groups, and none at all (a
// withheld number). Six callers carry the flag, among them withheld ones.
const CsCaller cs_sim_callers[CS_SIM_CALLERS] = {
    {"0401234567", 0, ""},
    {"+358401234567", 0, "1"},
    {"", 1, ""},
    {"112", 0, ""},
    {"09-876-5432", 0, "4455"},
    {"+44-20-7946-01", 0, ""},
    {"5", 0, "0"},
    {"", 0, ""},
    {"+12025550143", 1, "12025550"},
    {"040-555-1234", 0, ""},
    {"0501112223", 0, "987654321"},
    {"", 1, "123"},
    {"+4930123456", 0, ""},
    {"12345678901234", 0, "1234567890"},
    {"0800-123-45", 0, ""},
    {"", 0, "77"},
    {"+81-3-1234-56", 1, ""},
    {"555", 0, "5"},
    {"0207946001", 0, ""},
    {"+3312345678", 0, "33"},
    {"", 1, ""},
    {"98765", 0, ""},
    {"+46-8-123456", 0, "46812"},
    {"044-1234567", 0, ""},
    {"0400000000", 0, ""},
    {"", 0, ""},
    {"+15551234567", 0, "555"},
    {"01", 0, ""},
    {"0700-111-222", 1, "700"},
    {"+358-9-12345", 0, ""},
    {"1234567", 0, "1234567"},
    {"+7495123456", 0, ""},
    {"0451234", 0, "45"},
};

namespace {

constexpr os_task_id kUiTask = 28;

// The switches reject, line and network are flipped with XOR, so they hold only 0 or 1.
struct State {
    std::uint8_t current_call;
    std::uint8_t slot_busy[CS_SIM_CALL_IDS];
    std::uint8_t reject;
    std::uint8_t line;
    std::uint8_t network;
    std::uint8_t call_type_selector;
    std::uint8_t notify_selector;
    // Runs from 0 to 6 and starts over; it decides which cycle answers are the different ones.
    std::uint8_t answer_counter;
    std::uint32_t caller_cursor;
    // Kept between requests: a reject that does not write its own call id repeats the one stored
    // last, at first CS_CALL_ID_NONE.
    CsRejectRecord reject_record;
};
State g_state = {0, {}, 0, 0, 0, 0, 0, 0, 0, {CS_CALL_ID_NONE, CS_REJECT_CAUSE, 0}};
void* g_call_server = nullptr;

// The slot flags exist for call ids 1 to 8; any other id has none.
void SlotSet(std::uint8_t call_id, std::uint8_t busy) {
    // Ids 0 and 255 do occur as "no call"; without the range test they would index outside the
    // array.
    if (call_id >= 1 && call_id <= CS_SIM_CALL_IDS) g_state.slot_busy[call_id - 1] = busy;
}
bool SlotBusy(std::uint8_t call_id) {
    return call_id >= 1 && call_id <= CS_SIM_CALL_IDS && g_state.slot_busy[call_id - 1] != 0;
}

// A simple event to the UI task without waiting, as the UI task's event
// post makes it: the word with the argument count, the arguments it asks
// for. false when no block could be had or the queue refused it (the block
// is freed then).
bool Post(std::uint16_t word, SimWord a1 = 0, SimWord a2 = 0, SimWord a3 = 0) {
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return false;
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->word = word;
    // The top two bits are the argument count: 0x432A stores one argument, 0x832B two and 0xC32B
    // three. Arguments beyond the count are dropped and stay 0.
    if (word & 0xC000) e->args[0] = a1;
    if (word & 0x8000) e->args[1] = a2;
    if ((word & 0xC000) == 0xC000) e->args[2] = a3;
    if (!os_msg_send_no_wait(kUiTask, reinterpret_cast<SimWord>(e))) {
        os_block_dealloc(e);
        return false;
    }
    return true;
}

void PostCode(std::uint32_t code, std::uint8_t call_id) { Post(CS_CALL_EVENT_WORD, code, call_id); }

// A record that the UI task will own. When the event cannot be posted
// nobody would free it: it goes with its texts here.
template <class Record, class FreeTexts>
void PostRecord(std::uint32_t code, std::uint8_t call_id, Record* record, FreeTexts free_texts) {
    if (!record) return;
    if (!Post(CS_CALL_EVENT_WORD_RECORD, code, call_id, reinterpret_cast<SimWord>(record))) {
        // The texts go first, since their pointers are read from the record.
        free_texts(record);
        os_block_dealloc(record);
    }
}
template <class Record>
void PostRecord(std::uint32_t code, std::uint8_t call_id, Record* record) {
    PostRecord(code, call_id, record, [](Record*) {});
}

template <class Record>
Record* NewRecord(std::uint32_t extra = 0) {
    auto* r = static_cast<Record*>(os_block_alloc(static_cast<std::uint32_t>(sizeof(Record) + extra)));
    // Fields that a caller does not set, such as the reserved ones or a null text, rely on this
    // clearing.
    if (r) std::memset(static_cast<void*>(r), 0, sizeof(Record) + extra);
    return r;
}

char* TextCopy(const char* text) {
    const std::size_t n = std::strlen(text);
    // An empty text still gets a block for its NUL, so null means only that memory ran out, and a
    // withheld number can be freed like any other.
    auto* copy = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

// The call type of an incoming call from the call-type selector; a number
// update knows one more (8).
std::uint8_t CallType(std::uint8_t selector, bool update) {
    // Only selector 8 depends on `update`: 6 for a number update, 5 for an incoming call. Selector
    // 0 takes the default, 5, in both cases.
    switch (selector) {
    case 1: return 1;
    case 2: return 8;
    case 3: return 2;
    case 4: return 10;
    case 5: return 3;
    case 6: return 9;
    case 7: return 4;
    case 8: return update ? 6 : 5;
    default: return 5;
    }
}

// Posts a copy, because the receiver frees what it gets while the stored record must last for
// later rejects.
void PostReject() {
    auto* r = NewRecord<CsRejectRecord>();
    if (!r) return;
    *r = g_state.reject_record;
    PostRecord(CS_CODE_REJECTED, g_state.reject_record.call_id, r);
}

// The SS code of the notification that alerting sends first: 21 while
// unconditional forwarding is active for some group, 4 while only a
// conditional one is, 0 (none sent) without active forwarding.
std::uint16_t ForwardingNotification() {
    // Unconditional forwarding is tested first, so it wins when conditional forwarding is active
    // as well.
    if (ss_sim_forwarding_active(SS_CODE_CFU)) return SS_CODE_CFU;
    if (ss_sim_forwarding_active(SS_CODE_CFB) || ss_sim_forwarding_active(SS_CODE_CFNRY) ||
        ss_sim_forwarding_active(SS_CODE_CFNRC))
        return SS_CODE_ALL_COND_FORWARDING;
    return 0;
}

}  // namespace

void cs_sim_call_server_set(void* call_server) { g_call_server = call_server; }

// ---- Function keys ----

void kavo_cs_mt_call_start() {
    std::uint8_t call_id = 0;
    // Without an id nothing changes: the caller cursor stays, and the same caller is used next
    // time.
    if (!cs_sim_call_id_alloc(&call_id)) return;
    SlotSet(call_id, 1);
    const CsCaller& caller = cs_sim_callers[g_state.caller_cursor % CS_SIM_CALLERS];
    // Steps through the table in order and goes from the last entry, 32, back to 0.
    g_state.caller_cursor = g_state.caller_cursor >= CS_SIM_CALLERS - 1 ? 0 : g_state.caller_cursor + 1;
    auto* r = NewRecord<CsIncomingCallRecord>();
    if (r) {
        r->call_id = call_id;
        r->number = TextCopy(caller.number);
        r->name = TextCopy(CS_SIM_CALLER_NAME);
        r->extra = TextCopy(caller.extra);
        r->name_absent = 0;
        r->mode = 2;
        r->line = g_state.line;
        r->call_type = CallType(g_state.call_type_selector, false);
        r->entry_flag = caller.flag;
        const auto free_texts = [](CsIncomingCallRecord* record) {
            os_block_dealloc(record->number);
            os_block_dealloc(record->name);
            os_block_dealloc(record->extra);
        };
        // All three texts must exist before the record is posted; if one is missing, the record
        // and its texts are given back here and no event goes out.
        if (r->number && r->name && r->extra) {
            PostRecord(CS_CODE_INCOMING, call_id, r, free_texts);
        } else {
            free_texts(r);
            os_block_dealloc(r);
        }
    }
    g_state.current_call = call_id;
}

void kavo_cs_call_connect() { PostCode(CS_CODE_CONNECTED, g_state.current_call); }

void kavo_cs_call_alert() {
    const std::uint8_t call_id = g_state.current_call;
    if (const std::uint16_t ss_code = ForwardingNotification()) {
        // Record and notification share one block, so the receiver frees both at once and no text
        // callback is needed if posting fails.
        auto* r = NewRecord<CsSsNotifyCallRecord>(sizeof(SsNotifyRecord));
        if (r) {
            r->call_id = call_id;
            r->notification = reinterpret_cast<SsNotifyRecord*>(reinterpret_cast<std::uint8_t*>(r) +
                                                                CS_SS_NOTIFY_CALL_RECORD_OFFSET);
            ss_sim_notify_fill(r->notification, ss_code, SS_STATUS_REGISTERED_ACTIVE);
            PostRecord(CS_CODE_SS_NOTIFY, call_id, r);
        }
    }
    // Sent whether or not a notification went before it.
    if (auto* r = NewRecord<CsAlertRecord>()) {
        r->call_id = call_id;
        r->value = 5;
        PostRecord(CS_CODE_ALERTING, call_id, r);
    }
}

void kavo_cs_call_number_update() {
    const std::size_t n = std::strlen(CS_SIM_UPDATE_NUMBER);
    auto* r = NewRecord<CsNumberRecord>(static_cast<std::uint32_t>(n + 1));
    if (!r) return;
    r->call_id = g_state.current_call;
    r->call_type = CallType(g_state.call_type_selector, true);
    // The text starts directly behind the record, in the n + 1 extra bytes requested above, and
    // must not be freed by itself.
    r->text = reinterpret_cast<char*>(r + 1);
    std::memcpy(r->text, CS_SIM_UPDATE_NUMBER, n + 1);
    r->flag = 0;
    PostRecord(CS_CODE_NUMBER, r->call_id, r);
}

// Announces the disconnect only: the slot stays busy and the call current, so a clear or release
// can still follow.
void kavo_cs_call_disconnect() {
    auto* r = NewRecord<CsDisconnectRecord>();
    if (!r) return;
    r->call_id = g_state.current_call;
    r->cause = CS_SIM_RELEASE_CAUSE;
    PostRecord(CS_CODE_DISCONNECT, r->call_id, r);
}

void kavo_cs_call_release() {
    const std::uint8_t call_id = g_state.current_call;
    if (auto* r = NewRecord<CsReleaseRecord>()) {
        r->text = nullptr;
        r->call_id = call_id;
        r->cause = CS_SIM_RELEASE_CAUSE;
        PostRecord(CS_CODE_RELEASED, call_id, r);
    }
    // Runs even when no release record could be had, so the slot is freed in any case.
    kavo_cs_call_idle(call_id);
}

void kavo_cs_call_clear() { cs_sim_call_clear(&g_state.current_call); }

// The selectors have a single position: a step leaves them at 0.
void kavo_cs_call_type_step() { g_state.call_type_selector = 0; }
void kavo_cs_notify_kind_step() { g_state.notify_selector = 0; }

void kavo_cs_notify_send() { Post(CS_NOTIFY_EVENT_WORD, g_state.call_type_selector); }

void kavo_cs_reject_toggle() { g_state.reject ^= 1; }
void kavo_cs_alt_line_toggle() { g_state.line ^= 1; }

void kavo_cs_network_toggle() {
    // The flip comes first, so the event reports the new position.
    g_state.network ^= 1;
    Post(g_state.network ? CS_NETWORK_ON_EVENT : CS_NETWORK_OFF_EVENT);
}

// ---- Call-server operations ----

int cs_sim_call_id_alloc(std::uint8_t* call_id) {
    std::uint8_t id = 0;
    // Without a call server the id stays 0, which callers take as failure.
    if (g_call_server) id = static_cast<std::uint8_t>(ooc_send0(g_call_server, CS_CALL_ID_ALLOC_EVENT));
    if (call_id) *call_id = id;
    return id != 0 ? 1 : 0;
}

// An id outside 1 to 8 becomes current too, but has no slot to mark.
void kavo_cs_call_select(const CsCallSetupRecord* setup) {
    if (!setup) return;
    g_state.current_call = setup->call_id;
    SlotSet(setup->call_id, 1);
}

void cs_sim_call_release(const std::uint8_t* call_id) {
    if (!call_id) return;
    // Unlike a clear, a release does not ask whether the slot is busy.
    g_state.current_call = *call_id;
    kavo_cs_call_release();
}

void cs_sim_call_clear(const std::uint8_t* call_id) {
    if (!call_id) return;
    // The id is copied before use, since the pointer may be to the current call in the shared
    // state itself.
    const std::uint8_t id = *call_id;
    // Going idle frees the slot, so a second clear of the same call posts nothing.
    if (!SlotBusy(id)) return;
    if (auto* r = NewRecord<CsClearRecord>()) {
        r->call_id = id;
        r->text = nullptr;
        PostRecord(CS_CODE_CLEARED, id, r);
    }
    kavo_cs_call_idle(id);
}

void cs_sim_call_connected(const CsCallRequest* request) {
    if (!request) return;
    // Only the low byte is the id: 0x0103 selects call 3.
    g_state.current_call = static_cast<std::uint8_t>(request->call & 0xFF);
    PostCode(CS_CODE_CONNECTED, g_state.current_call);
}

bool cs_sim_request_answer(std::uint8_t message, std::uint8_t call_id) {
    struct Answer {
        std::uint8_t message;
        std::uint32_t code;
        bool own_call;     // the success answer names the request's call
        bool reject_call;  // a reject writes the request's call into the reject record
    };
    // The two flags are independent: for 0x24 the success answer names no call, yet a reject
    // stores the request's call.
    static const Answer kAnswers[] = {
        {0x22, CS_CODE_ANSWER_22, false, false}, {0x24, CS_CODE_ANSWER_24, false, true},
        {0x26, CS_CODE_ANSWER_26, false, false}, {0x28, CS_CODE_ANSWER_28, true, true},
        {0x2A, CS_CODE_ANSWER_2A, true, true},   {0x2C, CS_CODE_ANSWER_2C, false, false},
    };
    for (const Answer& a : kAnswers) {
        if (a.message != message) continue;
        // Tested ahead of the release-all case, so a rejected 0x2C releases no call.
        if (g_state.reject) {
            // After a rejected 0x28 for call 3, a rejected 0x22 or 0x26 also names call 3, because
            // these leave the stored id alone.
            if (a.reject_call) g_state.reject_record.call_id = call_id;
            PostReject();
        } else if (message == 0x2C) {
            kavo_cs_release_all();
        } else {
            PostCode(a.code, a.own_call ? call_id : CS_CALL_ID_NONE);
        }
        return true;
    }
    return false;
}

// Every id gets a release record, busy or not, after the success code. The slot flags and the
// current call are not changed here, and no idle event is posted.
void kavo_cs_release_all() {
    PostCode(CS_CODE_ANSWER_2C, CS_CALL_ID_NONE);
    for (std::uint8_t id = 1; id <= CS_SIM_CALL_IDS; ++id) {
        auto* r = NewRecord<CsReleaseRecord>();
        // Running short of memory for one call skips that call only; the others are still tried.
        if (!r) continue;
        r->text = nullptr;
        r->call_id = id;
        r->cause = CS_SIM_RELEASE_ALL_CAUSE;
        PostRecord(CS_CODE_RELEASED, id, r);
    }
}

void cs_sim_cycle_answer(std::uint8_t value) {
    const std::uint8_t call_id = g_state.current_call;
    auto* r = NewRecord<CsCycleRecord>();
    // The third and sixth of every seven answers are the different ones. Seven requests with value
    // 1 from counter 0 are answered 5, 5, 4, 5, 5, 4, 5; with any other value the 5s become 1s.
    const bool other = g_state.answer_counter == 2 || g_state.answer_counter == 5;
    if (r) {
        r->call_id = call_id;
        r->value = other ? 4 : (value == 1 ? 5 : 1);
        PostRecord(other ? CS_CODE_CYCLE_OTHER : CS_CODE_CYCLE, call_id, r);
    }
    // Advances even when no record could be had, so the pattern follows the requests, not the
    // posted answers.
    g_state.answer_counter = g_state.answer_counter >= 6 ? 0 : g_state.answer_counter + 1;
}

void kavo_cs_dtmf_start() { Post(g_state.reject ? CS_DTMF_REJECTED_EVENT : CS_DTMF_STARTED_EVENT); }
void kavo_cs_dtmf_stop() { Post(CS_DTMF_STOPPED_EVENT); }

// The slot is freed before the event is posted, so the UI task finds it free when it handles the
// event.
void kavo_cs_call_idle(std::uint8_t call_id) {
    SlotSet(call_id, 0);
    Post(CS_CALL_IDLE_EVENT_WORD, call_id);
}

// Returns a copy, so changing the result does not affect the simulation. Of the reject record only
// the call id is given.
CsNetworkState cs_sim_state() {
    CsNetworkState s{};
    s.current_call = g_state.current_call;
    std::memcpy(s.slot_busy, g_state.slot_busy, sizeof s.slot_busy);
    s.reject = g_state.reject;
    s.line = g_state.line;
    s.network = g_state.network;
    s.call_type_selector = g_state.call_type_selector;
    s.notify_selector = g_state.notify_selector;
    s.answer_counter = g_state.answer_counter;
    s.caller_cursor = g_state.caller_cursor;
    s.reject_call_id = g_state.reject_record.call_id;
    return s;
}
