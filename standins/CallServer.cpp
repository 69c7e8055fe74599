#include "CallServer.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "StandinServer.h"

namespace {

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
std::vector<CallRecord> g_calls;
std::atomic<std::uint8_t> g_active{0};
ConnLayer g_server;

constexpr std::uint32_t kListHeader = 4;

// The call list answer: the header, then the records.
std::uint8_t* CallList(std::uint8_t transaction) {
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
    answer[2] = calls.empty() ? g_active.load() : static_cast<std::uint8_t>(calls.size());
    answer[3] = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        std::memcpy(answer + kListHeader + i * CALL_SERVER_RECORD_SIZE, calls[i].data(), CALL_SERVER_RECORD_SIZE);
    return answer;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t length = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + length);
    }
    if (length >= 2 && p[1] == 0x20 && a1) {
        if (std::uint8_t* answer = CallList(p[0])) ConnLayer_SendResponse(reinterpret_cast<void*>(a1), o, answer);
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

void call_server_standin_delete() { standin_conn_stop(&g_server); }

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

void call_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_calls.clear();
    g_active.store(0);
}

std::uint8_t* call_msg_pack1(std::uint8_t, const CALL_DTMF_RECORD*) { return nullptr; }
bool call_msg_unpack1(const std::uint8_t*, std::uint8_t*, CALL_DTMF_RECORD*) { return false; }
std::vector<std::string> call_server_standin_dtmf_sent() { return {}; }
void call_server_standin_dtmf_script(bool, std::uint8_t, std::uint8_t) {}
bool call_server_standin_dtmf_finish(std::uint8_t, std::uint8_t) { return false; }
void call_server_standin_dtmf_stop_status_set(std::uint8_t) {}
void call_server_standin_release_answer_set(bool) {}
