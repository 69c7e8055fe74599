/*
 * Panel messages are built here and passed on with their ownership, owner references are taken,
 * compared and released, and incoming payloads are copied out after a length check. Events and
 * commands go to the panel server through ToPanelServer, while notify_owner answers in that
 * server's name. The log has its own lock.
 */
#include "service_msgs.h"

#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ui_types.h"
#include "zn.h"

namespace uisvc {

namespace {

// Takes over msg: it is freed when no panel server is found, otherwise handed to the connection
// layer. The server reference from the lookup is released after sending.
void ToPanelServer(void* from, std::uint8_t* msg) {
    void* server = CM_ComMgr_FindServer(PANEL_SERVER_RESOURCE);
    if (!server) {
        CM_KMFMes_Free(msg);
        return;
    }
    ConnLayer_SendRequest(server, from, msg);
    ooc_send0(server, CL_RELEASE);
}

// Zeroing lets callers fill in just the fields they need; a failed allocation gives null.
template <class T>
T* NewMessage(std::uint8_t id) {
    auto* m = reinterpret_cast<T*>(CM_KMFMes_Alloc(sizeof(T)));
    if (m) {
        std::memset(m, 0, sizeof(T));
        m->id = id;
    }
    return m;
}

}  // namespace

void send_event(void* from, std::uint32_t handle, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    if (std::uint8_t* m = panel_msg_event_new(event, handle, a1, a2, a3)) ToPanelServer(from, m);
}

void send_command(void* from, std::uint32_t handle, std::uint16_t code, OocWord a, OocWord b, OocWord c) {
    if (std::uint8_t* m = panel_msg_command_new(handle, code, a, b, c)) ToPanelServer(from, m);
}

// Subscriptions are set before the service is marked ready. Without a communication manager
// nothing is registered and the caller is not told.
void register_service(void* o, std::uint16_t object, const std::uint16_t* const* subscriptions) {
    if (!CM_ComMgr_Instance()) return;
    CM_ComMgr_Register(o, object, 0);
    if (subscriptions) CM_ComMgr_SetSubscriptions(o, subscriptions);
    CM_ComMgr_SetReady(o);
}

void notify_owner(void* owner, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3, std::uint32_t handle) {
    MessageParser* server = PanelServer_get();
    if (!owner || !server) return;
    // An owner of this task is the object itself, not a counted reference:
    // one that has ended meanwhile (an application deleted while its note
    // was still shown) is no longer registered and hears nothing.
    if (!CL_IsProxy(owner) && static_cast<ConnLayer*>(owner)->app_index == COMMMGR_NOT_REGISTERED_INDEX) {
        std::fprintf(stderr, "UI services: notice %X to an owner that has ended dropped\n", code);
        return;
    }
    auto* m = NewMessage<PANEL_MSG_NOTIFY>(PANEL_MSG_ID_NOTIFY);
    if (!m) return;
    ps_put16(m->code, code);
    ps_put32(m->handle, handle);
    m->a1 = a1, m->a2 = a2, m->a3 = a3;
    ConnLayer_SendResponse(owner, server, reinterpret_cast<std::uint8_t*>(m));
}

void send_to_resource(void* from, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::memcpy(m, bytes.begin(), bytes.size());
    CM_ComMgr_SendToResource(resource, from, m);
}

// Keep the returned reference, not the sender, and give it back through owner_release.
void* owner_take(void* sender) {
    if (!sender) return nullptr;
    return reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE));
}

void owner_release(void* owner) {
    if (owner) ooc_send0(owner, CL_RELEASE);
}

// Two proxies for one object can differ as pointers, so their addresses are compared. Two nulls
// count as the same.
bool owner_same(void* a, void* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return ooc_send0(a, CL_ADDRESS) == ooc_send0(b, CL_ADDRESS);
}

bool from_this_device(void* sender) {
    if (!sender) return false;
    if (!CL_IsProxy(sender)) return true;
    // The mask drops the two low bits of the device number before the comparison.
    return (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN;
}

bool read_request(const std::uint8_t* payload, std::uint32_t length, PANEL_MSG_SERVICE* out) {
    if (!payload || length < sizeof(PANEL_MSG_SERVICE)) return false;
    std::memcpy(out, payload, sizeof *out);
    return true;
}

bool read_screen_state(const std::uint8_t* payload, std::uint32_t length, ScreenState* out) {
    if (!payload || length < sizeof out->bytes) return false;
    std::memcpy(out->bytes, payload, sizeof out->bytes);
    return true;
}

bool read_call_list(const std::uint8_t* payload, std::uint32_t length, CallList* out) {
    *out = CallList{0, 0, false};
    if (!payload || length < 3) return false;
    out->count = payload[2];
    // The test for a short header keeps the unsigned subtraction from wrapping. With count 5 and
    // 428 bytes, (428 - 4) / 212 gives 2 records, while count stays 5.
    const std::uint32_t held = length < CALL_LIST_HEADER ? 0 : (length - CALL_LIST_HEADER) / CALL_RECORD_SIZE;
    out->records = static_cast<std::uint8_t>(held < out->count ? held : out->count);
    for (unsigned i = 0; i < out->records; ++i) {
        const std::uint8_t kind = payload[CALL_LIST_HEADER + i * CALL_RECORD_SIZE + 4];
        if (kind == 1 || kind == 3) out->kind_1_or_3 = true;
    }
    return true;
}

void Log::add(std::string line) {
    void (*hook)() = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // A full log loses its oldest 1024 lines at once, so it holds at most 4096.
        if (lines_.size() >= 4096) lines_.erase(lines_.begin(), lines_.begin() + 1024);
        lines_.push_back(std::move(line));
        hook = hook_;
    }
    // Called after the lock is released, so a hook may itself read or clear the log without a
    // deadlock.
    if (hook) hook();
}

std::vector<std::string> Log::lines() {
    std::lock_guard<std::mutex> lock(lock_);
    return lines_;
}

void Log::clear() {
    std::lock_guard<std::mutex> lock(lock_);
    lines_.clear();
}

void Log::hook_set(void (*hook)()) {
    std::lock_guard<std::mutex> lock(lock_);
    hook_ = hook;
}

std::string hex(unsigned value) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", value);
    return b;
}

}  // namespace uisvc
