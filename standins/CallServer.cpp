/*
 * Records the requests sent to the call server and answers some of them from a test's script: the
 * call list, the tone requests and, when switched on, the release 0x08. MessageIn is the entry for
 * all of them. A tone request may be left open: Dtmf then keeps the requester, and
 * call_server_standin_dtmf_finish answers it later. The indicate functions send messages that no
 * request asked for and need the server to be registered.
 */
#include "CallServer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "StandinServer.h"

namespace {

// Guards the recorded requests, the call records and the scripted answers. The waiting tone
// requester is not under it, so whatever changes g_dtmf_waiting must not overlap with MessageIn.
std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
std::vector<CallRecord> g_calls;
std::atomic<std::uint8_t> g_active{0};
ConnLayer g_server;
std::vector<std::string> g_dtmf;
bool g_dtmf_sending = true;
std::uint8_t g_dtmf_status = CALL_DTMF_STATUS_OK, g_dtmf_cause = 0, g_stop_status = CALL_DTMF_STATUS_OK;
bool g_release_answer = false;
void* g_dtmf_waiting = nullptr;  // the requester of the tones being sent (a reference of ours)
std::uint8_t g_dtmf_transaction = 0;

std::uint8_t* Short(std::uint8_t transaction, std::uint8_t id, std::uint8_t b2, std::uint8_t b3) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return nullptr;
    m[0] = transaction, m[1] = id, m[2] = b2, m[3] = b3;
    return m;
}

// Takes m over: it is sent when there is a requester, else freed. Both arguments may be null, so
// callers need not check the result of Short.
void Reply(void* to, std::uint8_t* m) {
    if (to && m) ConnLayer_SendResponse(to, &g_server, m);
    else if (m) CM_KMFMes_Free(m);
}

void DropWaiting() {
    if (g_dtmf_waiting) ooc_send0(g_dtmf_waiting, CL_RELEASE);
    g_dtmf_waiting = nullptr;
}

// An unreadable request is recorded as an empty string and answered with zeros. With sending off,
// the scripted pair answers at once: transaction 9, status 5 and cause 7 give {9, CALL_DTMF_RESP,
// 5, 7}. Otherwise the answer waits for call_server_standin_dtmf_finish.
void Dtmf(void* sender, const std::uint8_t* p) {
    std::uint8_t value = 0;
    CALL_DTMF_RECORD r{};
    const bool ok = call_msg_unpack1(p, &value, &r);
    bool sending;
    std::uint8_t status, cause;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_dtmf.emplace_back(ok ? std::string(r.tones, r.count) : std::string());
        sending = g_dtmf_sending;
        status = g_dtmf_status;
        cause = g_dtmf_cause;
    }
    if (!ok || !sending) {
        Reply(sender, Short(p[0], CALL_DTMF_RESP, ok ? status : 0, ok ? cause : 0));
        return;
    }
    DropWaiting();
    // The duplicate is a reference that lasts beyond this message. An earlier waiter has just been
    // released without an answer.
    if (sender) g_dtmf_waiting = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
    g_dtmf_transaction = p[0];
    call_server_standin_indicate(CALL_DTMF_SENDING_IND);
}

constexpr std::uint32_t kListHeader = 4;

// The call list answer: the header, then the records.
std::uint8_t* CallList(std::uint8_t transaction) {
    std::vector<CallRecord> calls;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        calls = g_calls;
    }
    // Two records take 4 + 2 * 212 = 428 bytes. Without records only the header goes out, even
    // when g_active makes its count 1.
    const auto size = static_cast<std::uint32_t>(kListHeader + calls.size() * CALL_SERVER_RECORD_SIZE);
    std::uint8_t* answer = CM_KMFMes_Alloc(size);
    if (!answer) return nullptr;
    answer[0] = transaction;
    answer[1] = 0x21;
    answer[2] = calls.empty() ? g_active.load() : static_cast<std::uint8_t>(calls.size());
    answer[3] = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        std::memcpy(answer + kListHeader + i * CALL_SERVER_RECORD_SIZE, calls[i].data(), CALL_SERVER_RECORD_SIZE);
    return answer;
}

// The payload is recorded before it is examined, so a test also sees requests that get no answer.
// It is freed here at the end, so the handlers must take what they need from it before they
// return.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t length = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + length);
    }
    void* sender = reinterpret_cast<void*>(a1);
    if (length >= 2 && p[1] == 0x20 && a1) {
        if (std::uint8_t* answer = CallList(p[0])) ConnLayer_SendResponse(sender, o, answer);
    }
    if (length >= 2 && p[1] == CALL_DTMF_SEND_REQ) Dtmf(sender, p);
    if (length >= 2 && p[1] == CALL_DTMF_STOP_REQ) {
        // The stopped tones get no answer of their own, and a later
        // call_server_standin_dtmf_finish returns false.
        DropWaiting();
        std::uint8_t status;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            status = g_stop_status;
        }
        Reply(sender, Short(p[0], CALL_DTMF_RESP, status, 0));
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

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass CallStandin_Class = {&CallStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                    "CallServer"};

}  // namespace

void* call_server_standin_create(std::uint16_t object) {
    return standin_conn_start(&g_server, &CallStandin_Class, object, CALL_SERVER_RESOURCE);
}

void call_server_standin_delete() {
    DropWaiting();
    standin_conn_stop(&g_server);
}

bool call_server_standin_indicate(std::uint8_t indication) {
    switch (indication) {
    case 0x03: case 0x04: case 0x05: case 0x09: case 0x53: case 0x54: case 0x59: case 0x5E: break;
    default: return false;
    }
    if (g_server.app_index == COMMMGR_NOT_REGISTERED_INDEX) return false;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return false;
    std::memset(m, 0, 4);
    m[1] = indication;
    // The result true means that the message was handed on, not that a subscriber took it.
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

bool call_server_standin_call_indicate(bool start) {
    if (g_server.app_index == COMMMGR_NOT_REGISTERED_INDEX) return false;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return false;
    std::memset(m, 0, 4);
    m[1] = 0x0C;
    m[2] = start ? 1 : 0;
    // Set before the indication goes out, so a subscriber that then asks for the call list already
    // gets the new count, unless call records are set.
    g_active.store(start ? 1 : 0);
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

void call_server_standin_active_set(std::uint8_t active) { g_active.store(active); }

void call_server_standin_calls_set(const std::vector<CallRecord>& calls) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls = calls;
}

CallRecord call_server_standin_record(std::uint8_t kind) {
    CallRecord r{};
    r[4] = kind;
    return r;
}

std::vector<std::vector<std::uint8_t>> call_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

// A waiting tone requester stays in place; its reference is given back by the finish, a stop, a
// newer tone request or the deletion.
void call_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_calls.clear();
    g_active.store(0);
    g_dtmf.clear();
    g_dtmf_sending = true;
    g_dtmf_status = g_stop_status = CALL_DTMF_STATUS_OK;
    g_dtmf_cause = 0;
    g_release_answer = false;
}

namespace {
constexpr std::uint32_t kSubBlockAt = 2;
constexpr std::uint32_t kSubBlockHead = 4;  // id, 0, u16 length
}  // namespace

// After transaction and id comes a block of value, 0, length, tone count, tones and flag. The
// length includes the block's own head: three tones give 4 + 1 + 3 + 1 = 9, in a message of 11
// bytes. Tones beyond CALL_DTMF_TONES_MAX are cut off.
std::uint8_t* call_msg_pack1(std::uint8_t value, const CALL_DTMF_RECORD* record) {
    if (!record) return nullptr;
    const std::uint32_t count = std::min<std::uint32_t>(record->count, CALL_DTMF_TONES_MAX);
    const auto length = static_cast<std::uint16_t>(kSubBlockHead + 1 + count + 1);
    std::uint8_t* m = CM_KMFMes_Alloc(kSubBlockAt + length);
    if (!m) return nullptr;
    m[0] = record->transaction;
    m[1] = record->id;
    std::uint8_t* sb = m + kSubBlockAt;
    sb[0] = value;
    sb[1] = 0;
    std::memcpy(sb + 2, &length, 2);
    sb[4] = static_cast<std::uint8_t>(count);
    std::memcpy(sb + 5, record->tones, count);
    sb[5 + count] = record->flag;
    return m;
}

// Writes to the caller's record and value only after every check has passed, so both are unchanged
// on false. Bytes after the block are accepted.
bool call_msg_unpack1(const std::uint8_t* payload, std::uint8_t* value, CALL_DTMF_RECORD* record) {
    if (!payload || !record) return false;
    const std::uint32_t n = kmf_payload_available(payload);
    // The shortest block has no tones: 2 + 4 + 1 + 1 = 8 bytes, enough to read the length and
    // count below.
    if (n < kSubBlockAt + kSubBlockHead + 2) return false;
    const std::uint8_t* sb = payload + kSubBlockAt;
    std::uint16_t length;
    std::memcpy(&length, sb + 2, 2);
    const std::uint32_t count = sb[4];
    if (count > CALL_DTMF_TONES_MAX || length != kSubBlockHead + 1 + count + 1 || kSubBlockAt + length > n)
        return false;
    *record = CALL_DTMF_RECORD{};
    record->transaction = payload[0];
    record->id = payload[1];
    record->count = static_cast<std::uint8_t>(count);
    std::memcpy(record->tones, sb + 5, count);
    record->flag = sb[5 + count];
    if (value) *value = sb[0];
    return true;
}

std::vector<std::string> call_server_standin_dtmf_sent() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_dtmf;
}

void call_server_standin_dtmf_script(bool sending, std::uint8_t status, std::uint8_t cause) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_dtmf_sending = sending;
    g_dtmf_status = status;
    g_dtmf_cause = cause;
}

bool call_server_standin_dtmf_finish(std::uint8_t status, std::uint8_t cause) {
    void* to = g_dtmf_waiting;
    if (!to) return false;
    g_dtmf_waiting = nullptr;
    Reply(to, Short(g_dtmf_transaction, CALL_DTMF_RESP, status, cause));
    // Released only after the reply, so our reference still holds the requester while it is
    // answered.
    ooc_send0(to, CL_RELEASE);
    return true;
}

void call_server_standin_dtmf_stop_status_set(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_stop_status = status;
}

void call_server_standin_release_answer_set(bool answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_release_answer = answer;
}
