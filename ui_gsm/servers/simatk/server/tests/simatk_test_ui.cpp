/*
 * Plays the user interface's side towards the SIM toolkit server: a connection-layer object
 * records each message it receives, then replies if the message came from ZN_SIM_ATK. The reply
 * comes from the function scripted for the message id, or else from a fixed default, and an empty
 * reply sends nothing. Registration through create has to come first, because the send functions
 * use that same object as the sender.
 */
#include "simatk_test_ui.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_hw.h"
#include "srv_simatk_msg.h"
#include "zn.h"

namespace simatk_test_ui {

namespace {

struct Provider {
    // Stays the first member: &g_provider is handed to the communication manager as the object,
    // while callers get &g_provider.cl.
    ConnLayer cl;
};

// Guards g_kept and g_scripts only; g_provider and g_made are used without it.
std::mutex g_lock;
std::vector<Got> g_kept;
std::map<std::uint8_t, Answer> g_scripts;
Provider g_provider;
bool g_made = false;

std::uint8_t* Msg(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (m && !b.empty()) std::memcpy(m, b.data(), b.size());
    return m;
}

// Returns a copy, so the lock is free again before the script runs; a script may itself call
// script() or kept() without blocking on the mutex.
Answer ScriptOf(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = g_scripts.find(id);
    return it == g_scripts.end() ? Answer{} : it->second;
}

OocWord In(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const auto* header = reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p));
    // Header and payload are both read out before the free below, after which p is no longer
    // valid.
    const Bytes bytes(p, p + kmf_payload_available(p));
    const std::uint8_t resource = zn_resource(header);
    CM_KMFMes_Free(p);
    // A payload under two bytes is still kept, with id 0 in its key, but gets no answer.
    const std::uint8_t id = bytes.size() >= 2 ? bytes[1] : 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_kept.push_back({static_cast<std::uint16_t>(resource << 8 | id), bytes, os_hw_time_ms_get() / OS_TICK_MS});
    }
    if (resource != ZN_SIM_ATK || bytes.size() < 2) return 0;
    const Answer script = ScriptOf(id);
    const Bytes answer = script ? script(bytes) : default_answer(bytes);
    if (!answer.empty()) send(answer);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, In}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(Provider), "SimatkTestUi"};

}  // namespace

ConnLayer* create(std::uint16_t object, std::uint8_t tid) {
    g_provider.cl = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_provider, object, 0) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_provider);
    g_made = true;
    send({tid, SIMATK_UI_REG_REQ});
    return &g_provider.cl;
}

ConnLayer* provider() { return g_made ? &g_provider.cl : nullptr; }

void script(std::uint8_t id, Answer answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (answer)
        g_scripts[id] = std::move(answer);
    else
        g_scripts.erase(id);
}

void script_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_scripts.clear();
}

void send(const Bytes& payload) { send_to(ZN_SIM_ATK, payload); }

void send_to(std::uint8_t resource, const Bytes& payload) {
    CM_ComMgr_SendToResource(resource, &g_provider, Msg(payload));
}

Bytes response(std::uint8_t tid, std::uint8_t id, std::uint8_t result, std::uint8_t info) {
    return {tid, id, SIMATK_NO_SERVICE_TYPE, result, info};
}

// For tid 5, id 0x4C, result 0 and u"1" the bytes are 05 4C FA 00 00 01 00 31. The count is a
// single byte, so it holds at most 255 UTF-16 units.
Bytes text_response(std::uint8_t tid, std::uint8_t id, std::uint8_t result, const std::u16string& text) {
    Bytes b = response(tid, id, result);
    b.push_back(static_cast<std::uint8_t>(text.size()));
    for (const char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

// Needs at least two bytes in got, which the message handler checks before calling.
Bytes default_answer(const Bytes& got) {
    const std::uint8_t tid = got[0], id = got[1];
    switch (id) {
    case 0x41: case 0x44: case 0x46: case 0x49: case 0x4A:
        return response(tid, static_cast<std::uint8_t>(id + SIMATK_CONSULTATION_RESP_OFFSET), 0);
    case 0x42: return text_response(tid, 0x4C, 0, u"1");
    case 0x43: return text_response(tid, 0x4D, 0, u"1234567");
    case 0x45: return response(tid, 0x4F, 0, 2);  // the item in the information byte
    case SIMATK_SETUP_CALL_REQ: return response(tid, SIMATK_SETUP_CALL_RESP, 0);
    default: return {};
    }
}

std::vector<Got> kept() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_kept;
}

void clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_kept.clear();
}

}  // namespace simatk_test_ui
