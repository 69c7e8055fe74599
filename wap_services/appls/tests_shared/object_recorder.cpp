/*
 * Implements recorder objects that stand in for other objects and keep what they are sent, by
 * slot. MessageIn takes incoming messages and Any takes the other events; both store a copy under
 * g_lock and then call the test's hook, if one is set. Tests read the lists back as copies, so
 * later traffic doesn't change a result already taken. The file also sends messages and replies,
 * edits the routing table and decodes the notes seen by service_recorder.
 */
#include "object_recorder.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"
#include "ui_types.h"
#include "zn.h"

namespace object_recorder {

namespace {

// The base must stay the first member: the object system handles a recorder as a ConnLayer, and
// the handlers cast the same pointer back to Recorder.
struct Recorder {
    ConnLayer base;
    int slot;
};

// Guards the kept events and messages and both hooks, but not g_recorders or g_routes.
std::mutex g_lock;
Recorder g_recorders[kSlots];
std::vector<Event> g_events[kSlots];
std::vector<Message> g_messages[kSlots];
MessageHook g_message_hook = nullptr;
EventHook g_event_hook = nullptr;
std::uint8_t g_routes[kRoutes];

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const int slot = static_cast<Recorder*>(o)->slot;
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    MessageHook hook;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_messages[slot].push_back({static_cast<std::uint16_t>(a3), std::vector<std::uint8_t>(p, p + n)});
        hook = g_message_hook;
    }
    // Called with the lock released, because the mutex is not recursive and a hook may call
    // Messages or Clear. The payload is freed only afterwards, since the hook reads it in place.
    if (hook) hook(slot, o, a1, p, n);
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Any(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const int slot = static_cast<Recorder*>(o)->slot;
    EventHook hook;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_events[slot].push_back({id, a1, a2, a3});
        hook = g_event_hook;
    }
    return hook ? hook(slot, id, a1, a2, a3) : 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {OOC_DEFAULT, Any}, {0, nullptr}};
// The 2 counts the handlers without the closing null entry, so it changes when a handler is added.
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 2, sizeof(Recorder), "ObjectRecorder"};

}  // namespace

void SetHooks(MessageHook message, EventHook event) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_message_hook = message;
    g_event_hook = event;
}

std::uint16_t Register(int slot, std::uint16_t object, std::uint8_t resource) {
    Recorder& r = g_recorders[slot];
    // The base is rebuilt on each call, so a slot can be registered again; what it has kept stays
    // until Clear. The slot must be from 0 to kSlots - 1, as it indexes the arrays unchecked.
    r.base = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    r.slot = slot;
    const std::uint16_t registered = CM_ComMgr_Register(&r, object, resource);
    CM_ComMgr_SetReady(&r);
    return registered;
}

void* Object(int slot) { return &g_recorders[slot]; }

std::vector<Event> Events(int slot) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_events[slot];
}

std::vector<std::uint16_t> EventIds(int slot) {
    std::vector<std::uint16_t> ids;
    // Events takes the lock and returns a copy, so no lock is held here; taking it around this
    // call would deadlock.
    for (const Event& e : Events(slot)) ids.push_back(e.id);
    return ids;
}

std::vector<Message> Messages(int slot) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_messages[slot];
}

void Clear() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        for (int s = 0; s < kSlots; ++s) {
            g_events[s].clear();
            g_messages[s].clear();
        }
    }
    service_recorder::reset();
}

void SendFrom(void* sender, std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    // When no message can be allocated, nothing is sent and the caller isn't told.
    if (!m) return;
    std::memcpy(m, payload.data(), payload.size());
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, object), sender, resource, m);
}

void Reply(void* self, OocWord sender, const std::uint8_t* request, std::vector<std::uint8_t> answer) {
    // An empty answer must be turned away before its first byte is written below.
    if (answer.empty() || !sender) return;
    answer[0] = request[0];
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
    if (!m) return;
    std::memcpy(m, answer.data(), answer.size());
    // The response goes through a duplicate of the sender, which is released afterwards; the
    // sender passed in is not released here.
    void* to = ooc_as<void>(ooc_send0(ooc_as<void>(sender), CL_DUPLICATE));
    ConnLayer_SendResponse(to, self, m);
    ooc_send0(to, CL_RELEASE);
}

std::uint8_t* Routes() {
    for (std::uint16_t o = 0; o < kRoutes; ++o) g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    return g_routes;
}

void UseRoutes() { zn_object_table_use(g_routes, kRoutes); }

std::vector<Note> Notes() {
    std::vector<Note> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        // Shorter payloads are skipped, so the copy below never reads past the end.
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        // A note taken down (request 3) shows nothing.
        if (ps_get16(m.code) == 3) continue;
        const auto* record = ooc_as<const AttrWord>(m.a2);
        const auto* text = record ? reinterpret_cast<const std::uint16_t*>(record[2]) : nullptr;
        const bool id = text && text_is_id(text);
        // A text id travels as a pointer value, and its distance from TEXT_ID(0) is the number. A
        // real string gives -1 and its pointer, which is not copied and must still be valid when
        // read; a missing text gives -1 and null.
        out.push_back({ooc_as<void>(m.a1), id ? static_cast<int>(text - TEXT_ID(0)) : -1, id ? nullptr : text});
    }
    return out;
}

std::vector<std::uint16_t> NoteTextIds() {
    std::vector<std::uint16_t> out;
    // A 0 here can therefore mean a string, a missing text or text id 0; Notes tells them apart.
    for (const Note& n : Notes()) out.push_back(n.text < 0 ? 0 : static_cast<std::uint16_t>(n.text));
    return out;
}

}  // namespace object_recorder
