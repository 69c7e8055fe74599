/*
 * Plays the part of the phonebook and the security server in tests by answering requests from
 * scripted queues. Both share the handler In, which copies and records a request, then picks a
 * queued reply, a default one or none, and passes it to Answer. The queues, the held requests and
 * the record are shared between the UI task and the test's own thread, so they are touched under
 * g_lock. UpWith empties them before it registers the servers, so a test scripts its answers after
 * that call. The functions at the end build replies as plain bytes for those queues.
 */
#include "erase_servers.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "pb_protocol.h"

namespace erase_test {
namespace {

struct Server {
    ConnLayer cl;
    std::uint8_t resource;
};
struct Held {
    void* sender;
    Bytes payload;
};

std::mutex g_lock;
std::vector<Request> g_requests;
std::map<std::uint8_t, std::deque<Bytes>> g_pb, g_sec;
std::set<std::uint8_t> g_hold;
std::map<std::uint8_t, std::deque<Held>> g_held;
Server g_phonebook, g_security;

// Consumes n: the node is freed even when the build fails, so a caller must not use it afterwards.
// A failed build gives an empty vector, which Answer does not send.
Bytes Of(kmf_msg_node* n) {
    std::uint8_t* m = nullptr;
    Bytes out;
    if (kmf_msg_build(n, &m) && m) {
        out.assign(m, m + kmf_payload_available(m));
        CM_KMFMes_Free(m);
    }
    kmf_msg_node_free(n);
    return out;
}

// The reply comes by value because byte 0 is overwritten with the request's own tid; scripted
// replies can therefore carry 0 there. An empty reply means the request stays unanswered.
void Answer(Server* self, void* sender, Bytes reply, std::uint8_t tid) {
    if (reply.empty() || !sender) return;
    reply[0] = tid;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()));
    std::memcpy(m, reply.data(), reply.size());
    // Sent with the server's resource, so that a peer in another task reads
    // it with this resource's key.
    ConnLayer_SendWithResource(sender, self, self->resource, m);
}

Bytes Default(std::uint8_t id) {
    kmf_msg_node* n = kmf_msg_node_new(pb_answer_id(id));
    // Without a node the answer is made by hand, with the answer id in byte 1, the place where In
    // reads a request's id.
    if (!n) return {0, pb_answer_id(id), 0, 0};
    return Of(n);
}

OocWord In(void* o, std::uint16_t, OocWord sender, OocWord a2, OocWord) {
    auto* self = static_cast<Server*>(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    Bytes req(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    // Shorter messages have no id in byte 1. They are dropped unrecorded, which lets PbIds read
    // payload[1] unchecked.
    if (req.size() < 2) return 0;
    Bytes reply;
    bool hold = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back({self->resource, req});
        auto& answers = self->resource == 3 ? g_pb : g_sec;
        // Holding comes before the queue: a scripted answer stays queued for Release to use.
        // Security requests are not held, even with the same id.
        if (self->resource == 3 && g_hold.count(req[1])) {
            g_held[req[1]].push_back({ooc_as<void>(sender), req});
            hold = true;
        } else if (!answers[req[1]].empty()) {
            reply = answers[req[1]].front();
            answers[req[1]].pop_front();
        } else if (self->resource == 3) {
            reply = Default(req[1]);
        }
    }
    // Sent after the lock's block has ended, since g_lock is not recursive and must not be held if
    // the send leads back here.
    if (!hold) Answer(self, ooc_as<void>(sender), reply, req[0]);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, In}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(Server), "EraseTestServer"};

void Register(Server& s, std::uint16_t object, std::uint8_t resource) {
    // The server objects are static and used again by each UpWith, so the connection part starts
    // afresh as unregistered.
    s.cl = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    s.resource = resource;
    CM_ComMgr_Register(&s, object, resource);
    CM_ComMgr_SetReady(&s);
}

}  // namespace

// Remembers what UpWith registered, so that Down leaves g_phonebook alone when only the security
// server was up.
bool g_phonebook_up = false;

void UpWith(bool phonebook) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.clear();
        g_pb.clear();
        g_sec.clear();
        g_hold.clear();
        g_held.clear();
    }
    g_phonebook_up = phonebook;
    if (phonebook) Register(g_phonebook, 0x45, 3);
    Register(g_security, 0x47, 8);
}

void Up() { UpWith(true); }

void SecuritySettingTell(std::uint8_t setting) {
    void* phonebook = CM_ComMgr_FindServer(3);
    if (!phonebook) return;
    std::uint8_t* m = CM_KMFMes_Alloc(5);
    const std::uint8_t answer[5] = {0, 0x12, 0, 0, setting};
    std::memcpy(m, answer, sizeof answer);
    ConnLayer_SendWithResource(phonebook, &g_security, 8, m);
}

void Down() {
    if (g_phonebook_up) CM_ComMgr_Unregister(&g_phonebook);
    CM_ComMgr_Unregister(&g_security);
}

void PbAnswer(std::uint8_t id, Bytes reply) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_pb[id].push_back(std::move(reply));
}
void PbHold(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold.insert(id);
}
void Release(std::uint8_t id) {
    Held h;
    Bytes reply;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The hold ends even if nothing was kept. With two requests held, the first Release
        // answers the older one, the second needs another Release, and a new request in between is
        // answered at once.
        g_hold.erase(id);
        if (g_held[id].empty()) return;
        h = g_held[id].front();
        g_held[id].pop_front();
        if (!g_pb[id].empty()) {
            reply = g_pb[id].front();
            g_pb[id].pop_front();
        }
    }
    // An empty scripted reply also becomes the default here, whereas In would leave the request
    // unanswered.
    if (reply.empty()) reply = Default(id);
    Answer(&g_phonebook, h.sender, reply, h.payload[0]);
}
void SecAnswer(std::uint8_t id, Bytes reply) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_sec[id].push_back(std::move(reply));
}

std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}
std::vector<std::uint8_t> PbIds() {
    std::vector<std::uint8_t> out;
    for (const Request& r : Requests())
        if (r.resource == 3) out.push_back(r.payload[1]);
    return out;
}
std::vector<std::uint8_t> RecoveryStates() {
    std::vector<std::uint8_t> out;
    // The state is byte 2, so a request of only two bytes is passed over.
    for (const Request& r : Requests())
        if (r.resource == 3 && r.payload[1] == PB_RECOVERY_STATE_SET_REQ && r.payload.size() > 2)
            out.push_back(r.payload[2]);
    return out;
}

Bytes MemStatus(std::uint16_t capacity, std::uint16_t used, std::uint8_t percent) {
    kmf_msg_node* n = kmf_msg_node_new(PB_MEMORY_STATUS_RESP);
    kmf_sb_node* sb = kmf_sb_new(PB_SB_MEMORY_STATUS);
    std::uint8_t* b = kmf_sb_bytes(sb);
    std::memcpy(b + PB_MST_CAPACITY, &capacity, 2);
    std::memcpy(b + PB_MST_USED, &used, 2);
    b[PB_MST_PERCENT] = percent;
    kmf_sb_append(n, sb);
    return Of(n);
}
Bytes CallLogUsed(std::uint8_t used) {
    kmf_msg_node* n = kmf_msg_node_new(PB_MEMORY_STATUS_RESP);
    kmf_sb_node* sb = kmf_sb_new(PB_SB_CALL_LOG_INFO);
    kmf_sb_bytes(sb)[PB_CLI_USED] = used;
    kmf_sb_append(n, sb);
    return Of(n);
}
Bytes Status(std::uint8_t reply_id, std::uint8_t status) {
    kmf_msg_node* n = kmf_msg_node_new(reply_id);
    kmf_sb_node* sb = kmf_sb_new(PB_SB_STATUS);
    kmf_sb_bytes(sb)[PB_SB_VALUE] = status;
    kmf_sb_append(n, sb);
    return Of(n);
}
Bytes Setting(std::uint8_t value) {
    kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_GET_RESP);
    kmf_sb_node* sb = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
    kmf_sb_bytes(sb)[PB_SB_VALUE] = value;
    kmf_sb_append(n, sb);
    return Of(n);
}
Bytes Availability(std::uint8_t physical, std::uint8_t memory, std::uint8_t available) {
    kmf_msg_node* n = kmf_msg_node_new(PB_LIST_MEMORIES_RESP);
    kmf_sb_node* sb = kmf_sb_new(PB_SB_MEMORY_INFO);
    kmf_sb_bytes(sb)[PB_MSEL_PHYSICAL] = physical;
    kmf_sb_bytes(sb)[PB_MSEL_MEMORY] = memory;
    kmf_sb_bytes(sb)[PB_MINFO_AVAILABLE] = available;
    kmf_sb_append(n, sb);
    return Of(n);
}

}  // namespace erase_test
