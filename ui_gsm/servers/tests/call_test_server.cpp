/*
 * Plays the call server for tests of its clients: one static ConnLayer object logs requests,
 * answers them as scripted and serves as the server end of the simulated call network. Client
 * messages enter at MessageIn, which logs, answers and then frees them; network events enter at
 * CallIdAlloc, CallEvent and CallIdle. The call_test_server_ functions set the script, send
 * indications and hand out copies of the logs. g_lock guards the logs and the script and is let go
 * before anything is sent, while g_dtmf_waiting and g_dtmf_transaction are used without it and
 * belong to the server's task.
 */
#include "call_test_server.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kavo_cs_call.h"
#include "kavo_cs_ss.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "StandinServer.h"

namespace {

std::mutex g_lock;
// Grows in step with g_request_senders under one lock, so the same index in both means the same
// request.
std::vector<std::vector<std::uint8_t>> g_requests;
std::vector<std::uint16_t> g_request_senders;  // the sender object of each request
std::vector<CallRecord> g_calls;
// Atomic because it is read and set outside g_lock. It counts only while g_calls is empty.
std::atomic<std::uint8_t> g_active{0};
ConnLayer g_server;
std::vector<std::string> g_dtmf;
bool g_dtmf_sending = true;
std::uint8_t g_dtmf_status = CALL_DTMF_STATUS_SENT, g_dtmf_cause = 0, g_stop_status = CALL_DTMF_STATUS_SENT;
bool g_release_answer = false;
bool g_create_connects = true;  // a call request is followed by CALL_CONNECTED_IND
void* g_dtmf_waiting = nullptr;  // the requester of the tones being sent (a reference of ours)
std::uint8_t g_dtmf_transaction = 0;
// The call ids given to the simulated network (1 to 8) and the
// last id given.
bool g_calls_made[CS_SIM_CALL_IDS + 1] = {};
std::uint8_t g_last_call_id = 0;
std::vector<CallServerNetEvent> g_net_events;

// Gives null when no message can be allocated; Reply accepts that and sends nothing.
std::uint8_t* Short(std::uint8_t transaction, std::uint8_t id, std::uint8_t b2, std::uint8_t b3) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return nullptr;
    m[0] = transaction, m[1] = id, m[2] = b2, m[3] = b3;
    return m;
}

// Uses up the message in either case: it is handed to the response, or freed when there is nobody
// to answer.
void Reply(void* to, std::uint8_t* m) {
    if (to && m) ConnLayer_SendResponse(to, &g_server, m);
    else if (m) CM_KMFMes_Free(m);
}

// Gives back the reference taken in Dtmf without answering the requester. Does nothing when none
// waits, so it can be called at any time in the server's task.
void DropWaiting() {
    if (g_dtmf_waiting) ooc_send0(g_dtmf_waiting, CL_RELEASE);
    g_dtmf_waiting = nullptr;
}

// Logs the tones, then either answers at once or keeps the requester for
// call_test_server_dtmf_finish. The caller has checked that at least two bytes are there, so p[0]
// can be read even when decoding fails.
void Dtmf(void* sender, const std::uint8_t* p, std::uint32_t length) {
    CallMsgRecord r;
    const bool ok = call_msg_handle_forward(p, length, &r, 0);
    std::string tones;
    // The digits are copied with their count before call_msg_texts_free releases the decoded
    // texts.
    if (ok && r.dtmf_send.digits) tones.assign(r.dtmf_send.digits, r.dtmf_send.digit_count);
    if (ok) call_msg_texts_free(&r);
    bool sending;
    std::uint8_t status, cause;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A request that could not be decoded is logged too, as an empty string, so the entries
        // still match the requests one to one.
        g_dtmf.emplace_back(tones);
        sending = g_dtmf_sending;
        status = g_dtmf_status;
        cause = g_dtmf_cause;
    }
    if (!ok || !sending) {
        // A request that failed to decode gets status 0 and cause 0, whatever the script says.
        Reply(sender, Short(p[0], CALL_DTMF_SEND_RESP, ok ? status : 0, ok ? cause : 0));
        return;
    }
    // One requester can wait at a time: a new request drops an earlier one, which then gets no
    // answer.
    DropWaiting();
    // The duplicate keeps the requester alive until the tones are finished, after this message is
    // long gone. Without a sender nothing waits, and a later finish returns false.
    if (sender) g_dtmf_waiting = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
    g_dtmf_transaction = p[0];
    call_test_server_indicate(CALL_DTMF_SENDING_IND);
}

// {transaction, indication, 0, 0} to the subscribers; false when the server
// is not registered.
bool Indicate(std::uint8_t transaction, std::uint8_t indication) {
    if (g_server.app_index == COMMMGR_NOT_REGISTERED_INDEX) return false;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return false;
    std::memset(m, 0, 4);
    m[0] = transaction;
    m[1] = indication;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

constexpr std::uint32_t kListHeader = 4;

// The call list answer: the header, then the records.
std::uint8_t* CallList(std::uint8_t transaction) {
    // Works on a copy, so the lock is not held while the answer is allocated and filled. With two
    // 212-byte records the size is 4 + 2 * 212 = 428, and the second record starts at byte 216.
    std::vector<CallRecord> calls;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        calls = g_calls;
    }
    const auto size = static_cast<std::uint32_t>(kListHeader + calls.size() * CALL_SERVER_RECORD_SIZE);
    std::uint8_t* answer = CM_KMFMes_Alloc(size);
    if (!answer) return nullptr;
    answer[0] = transaction;
    answer[1] = 0x21;
    // With no records set the count comes from g_active, so the answer can report one active call
    // and still be only the 4-byte header.
    answer[2] = calls.empty() ? g_active.load() : static_cast<std::uint8_t>(calls.size());
    answer[3] = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        std::memcpy(answer + kListHeader + i * CALL_SERVER_RECORD_SIZE, calls[i].data(), CALL_SERVER_RECORD_SIZE);
    return answer;
}

// Handles one client message; a1 is the sender and a2 the payload. The payload is freed at the
// end, after all branches, so a branch must copy what it wants to keep and must not free it.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t length = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Logged before any answer goes out, so a client that has its answer can count on the
        // request being in the log.
        g_requests.emplace_back(p, p + length);
        g_request_senders.push_back(zn_sobj(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p))));
    }
    void* sender = reinterpret_cast<void*>(a1);
    // The length is checked first because p[1] exists only from two bytes on; shorter messages are
    // logged and freed but not answered.
    if (length >= 2 && p[1] == 0x20 && a1) {
        if (std::uint8_t* answer = CallList(p[0])) ConnLayer_SendResponse(sender, o, answer);
    }
    if (length >= 2 && p[1] == CALL_DTMF_SEND_REQ) Dtmf(sender, p, length);
    if (length >= 2 && p[1] == CALL_DTMF_STOP_REQ) {
        // The stopped send request gets no answer of its own, and a later finish returns false.
        // The response below carries the transaction of the stop request.
        DropWaiting();
        std::uint8_t status;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            status = g_stop_status;
        }
        Reply(sender, Short(p[0], CALL_DTMF_SEND_RESP, status, 0));
    }
    if (length >= 2 && p[1] == CALL_CREATE_REQ) {
        bool connects;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            connects = g_create_connects;
        }
        // Both steps go out as indications to the subscribers, not as a reply to the sender. Only
        // the first carries the request's transaction; the connected indication has 0.
        Indicate(p[0], CALL_CREATE_INITIATED_IND);
        if (connects) Indicate(0, CALL_CONNECTED_IND);
    }
    if (length >= 2 && p[1] == 0x08) {
        bool answer;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            answer = g_release_answer;
        }
        if (answer) Reply(sender, Short(p[0], 0x09, 0, 0));
    }
    CM_KMFMes_Free(p);
    return 0;
}

// ---- Towards the simulated call network ----

OocWord CallIdAlloc(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (std::uint8_t i = 1; i <= CS_SIM_CALL_IDS; ++i) {
        // Starts just after the last id given and wraps from 8 to 1. With 7 given last, i = 1
        // yields (7 + 0) % 8 + 1 = 8 and i = 2 yields (7 + 1) % 8 + 1 = 1. The last id itself is
        // tried at the end, and 0 is never a call id.
        const auto id = static_cast<std::uint8_t>((g_last_call_id + i - 1) % CS_SIM_CALL_IDS + 1);
        if (g_calls_made[id]) continue;
        g_calls_made[id] = true;
        g_last_call_id = id;
        return id;
    }
    return 0;
}

// A missing text reads as an empty string, so the log does not tell the two apart.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// Reads the record of `code` into `e` and frees it with its texts.
void TakeRecord(std::uint32_t code, void* record, CallServerNetEvent& e) {
    // Taken back in the default branch, which returns before the record is freed at the end.
    e.record = true;
    switch (code) {
    case CS_CODE_ALERTING: {
        const auto* r = static_cast<CsAlertRecord*>(record);
        e.record_call_id = r->call_id, e.value = r->value;
        break;
    }
    case CS_CODE_NUMBER: {  // the text is in the record's block
        const auto* r = static_cast<CsNumberRecord*>(record);
        e.record_call_id = r->call_id, e.call_type = r->call_type, e.flag = r->flag, e.number = Text(r->text);
        break;
    }
    // Only the presence of the text is logged. It is a separate block, so it is freed here, before
    // the record that points to it.
    case CS_CODE_RELEASED: {
        const auto* r = static_cast<CsReleaseRecord*>(record);
        e.record_call_id = r->call_id, e.cause = r->cause, e.text = r->text != nullptr;
        os_block_dealloc(r->text);
        break;
    }
    case CS_CODE_INCOMING: {
        const auto* r = static_cast<CsIncomingCallRecord*>(record);
        e.record_call_id = r->call_id, e.number = Text(r->number), e.name = Text(r->name),
        e.extra = Text(r->extra);
        e.name_absent = r->name_absent, e.mode = r->mode, e.line = r->line, e.call_type = r->call_type,
        e.entry_flag = r->entry_flag;
        os_block_dealloc(r->number);
        os_block_dealloc(r->name);
        os_block_dealloc(r->extra);
        break;
    }
    case CS_CODE_DISCONNECT: {
        const auto* r = static_cast<CsDisconnectRecord*>(record);
        e.record_call_id = r->call_id, e.cause = r->cause, e.text = r->text != nullptr;
        os_block_dealloc(r->text);
        break;
    }
    case CS_CODE_CLEARED: {
        const auto* r = static_cast<CsClearRecord*>(record);
        e.record_call_id = r->call_id, e.text = r->text != nullptr;
        os_block_dealloc(r->text);
        break;
    }
    case CS_CODE_REJECTED: {
        const auto* r = static_cast<CsRejectRecord*>(record);
        e.record_call_id = r->call_id, e.reject_cause = r->cause;
        break;
    }
    case CS_CODE_CYCLE:
    case CS_CODE_CYCLE_OTHER: {
        const auto* r = static_cast<CsCycleRecord*>(record);
        e.record_call_id = r->call_id, e.value = r->value;
        break;
    }
    case CS_CODE_SS_NOTIFY: {  // the notification is in the record's block
        const auto* r = static_cast<CsSsNotifyCallRecord*>(record);
        e.record_call_id = r->call_id;
        // The notification may be missing; the three fields then keep their defaults.
        if (r->notification) {
            e.presence = r->notification->present, e.ss_code = r->notification->ss_code,
            e.ss_status = r->notification->ss_status;
        }
        break;
    }
    default:  // a code that carries no record: nothing of ours to free
        e.record = false;
        return;
    }
    os_block_dealloc(record);
}

OocWord CallEvent(void*, std::uint16_t, OocWord code, OocWord call_id, OocWord record) {
    CallServerNetEvent e;
    e.event = CS_CALL_EVENT;
    e.code = static_cast<std::uint32_t>(code);
    e.call_id = static_cast<std::uint8_t>(call_id);
    // An event may come without a record; e.record then stays false and there is nothing to free.
    if (record) TakeRecord(e.code, reinterpret_cast<void*>(record), e);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The entry is stored and the lock released before the call release below, so events
        // raised by that release are logged after this one and can take the mutex, which is not
        // recursive.
        g_net_events.push_back(e);
    }
    // A network disconnect is answered by releasing the call.
    if (e.code == CS_CODE_DISCONNECT) cs_sim_call_release(&e.call_id);
    return 0;
}

OocWord CallIdle(void*, std::uint16_t, OocWord call_id, OocWord, OocWord) {
    CallServerNetEvent e;
    e.event = CS_CALL_IDLE_EVENT;
    e.call_id = static_cast<std::uint8_t>(call_id);
    std::lock_guard<std::mutex> lock(g_lock);
    g_net_events.push_back(e);
    // The id can be given out again from here on. The range check protects the array: an idle
    // event for id 0 or 9 is logged but changes nothing.
    if (e.call_id >= 1 && e.call_id <= CS_SIM_CALL_IDS) g_calls_made[e.call_id] = false;
    return 0;
}

const std::uint16_t kNetworkEvents[] = {CS_CALL_EVENT, CS_CALL_IDLE_EVENT, 0};
const std::uint16_t* const kSubscriptions[] = {kNetworkEvents, nullptr};

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn},
                            {CS_CALL_ID_ALLOC_EVENT, CallIdAlloc},
                            {CS_CALL_EVENT, CallEvent},
                            {CS_CALL_IDLE_EVENT, CallIdle},
                            {0, nullptr}};
const OocClass CallStandin_Class = {&CallStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                    "CallServer"};

}  // namespace

// The network learns of the server last, once it is registered and has its subscriptions, so no
// event reaches a half-made server. As g_server is static, there is one server at a time.
void* call_test_server_create(std::uint16_t object) {
    void* server = standin_conn_start(&g_server, &CallStandin_Class, object, CALL_SERVER_RESOURCE);
    if (!server) return nullptr;
    CM_ComMgr_SetSubscriptions(server, kSubscriptions);
    cs_sim_call_server_set(server);
    return server;
}

// Takes things down in reverse: the kept reference and the network's pointer go before the object
// is stopped.
void call_test_server_delete() {
    DropWaiting();
    cs_sim_call_server_set(nullptr);
    standin_conn_stop(&g_server);
}

// Returns a copy, so events that arrive later do not disturb the caller's list.
std::vector<CallServerNetEvent> call_test_server_net_events() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_net_events;
}

void call_test_server_answer(std::uint8_t call_id) {
    const CsCallRequest request = {0, call_id};
    cs_sim_call_connected(&request);
}

bool call_test_server_call_exists(std::uint8_t call_id) {
    std::lock_guard<std::mutex> lock(g_lock);
    return call_id >= 1 && call_id <= CS_SIM_CALL_IDS && g_calls_made[call_id];
}

// The list keeps a test from sending an indication outside the agreed set. All of them go out with
// transaction 0.
bool call_test_server_indicate(std::uint8_t indication) {
    switch (indication) {
    case 0x03: case 0x04: case 0x05: case 0x09: case 0x53: case 0x54: case 0x59: case 0x5E: break;
    default: return false;
    }
    return Indicate(0, indication);
}

bool call_test_server_call_indicate(bool start) {
    if (g_server.app_index == COMMMGR_NOT_REGISTERED_INDEX) return false;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return false;
    std::memset(m, 0, 4);
    m[1] = 0x0C;
    m[2] = start ? 1 : 0;
    // Set before the indication goes out, so a client that queries the list on receiving it
    // already sees the new count, as long as no records are set.
    g_active.store(start ? 1 : 0);
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

void call_test_server_active_set(std::uint8_t active) { g_active.store(active); }

void call_test_server_calls_set(const std::vector<CallRecord>& calls) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls = calls;
}

CallRecord call_test_server_record(std::uint8_t kind) {
    CallRecord r{};
    r[4] = kind;
    return r;
}

std::vector<std::vector<std::uint8_t>> call_test_server_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

std::vector<std::uint16_t> call_test_server_request_senders() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_request_senders;
}

// Restores the default script and empties the logs and call ids. The server stays registered, and
// a waiting DTMF requester is kept, as it belongs to the server's task.
void call_test_server_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_request_senders.clear();
    g_calls.clear();
    g_active.store(0);
    g_dtmf.clear();
    g_dtmf_sending = true;
    g_dtmf_status = g_stop_status = CALL_DTMF_STATUS_SENT;
    g_dtmf_cause = 0;
    g_release_answer = false;
    g_create_connects = true;
    g_net_events.clear();
    for (bool& made : g_calls_made) made = false;
    g_last_call_id = 0;
}

std::vector<std::string> call_test_server_dtmf_sent() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_dtmf;
}

// Applies to send requests that arrive afterwards; one already waiting still needs
// call_test_server_dtmf_finish.
void call_test_server_dtmf_script(bool sending, std::uint8_t status, std::uint8_t cause) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_dtmf_sending = sending;
    g_dtmf_status = status;
    g_dtmf_cause = cause;
}

bool call_test_server_dtmf_finish(std::uint8_t status, std::uint8_t cause) {
    void* to = g_dtmf_waiting;
    if (!to) return false;
    // Cleared before the reply, so the same request cannot be answered twice. The reference is
    // released only after Reply, which still needs the object.
    g_dtmf_waiting = nullptr;
    Reply(to, Short(g_dtmf_transaction, CALL_DTMF_SEND_RESP, status, cause));
    ooc_send0(to, CL_RELEASE);
    return true;
}

void call_test_server_dtmf_stop_status_set(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_stop_status = status;
}

void call_test_server_release_answer_set(bool answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_release_answer = answer;
}

void call_test_server_create_script(bool connects) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_create_connects = connects;
}
