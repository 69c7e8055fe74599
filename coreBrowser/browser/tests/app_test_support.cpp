/*
 * Fills in the recorders whose contents the browser cases compare. Servers take Keep as their
 * message handler and objects get a class whose default handler is Record; both append to a vector
 * and answer 0. panel_commands later picks the record messages out of a server's raw payloads.
 */
#include "app_test_support.h"

#include <cstring>

#include "kmf_msg.h"
#include "panel_server.h"

namespace bapp {

namespace {

// The cast holds only while server stays the first member of RecordingServer, since self points at
// that member.
std::uint16_t Keep(StandinServer* self, void*, std::uint8_t* p, std::uint16_t key) {
    auto* s = reinterpret_cast<RecordingServer*>(self);
    s->got.push_back({key, std::vector<std::uint8_t>(p, p + kmf_payload_available(p))});
    return 0;
}

OocWord Record(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* r = static_cast<RecordingObject*>(o);
    if (id >= 0xC000) return 0;  // the framework's own events
    r->events->push_back({id, a1, a2, a3});
    return 0;
}

const OocEvent kEvents[] = {{OOC_DEFAULT, Record}, {0, nullptr}};
const OocClass kRecordingClass = {&kRecordingClass, &ConnLayer_Class, kEvents, 1, sizeof(RecordingObject),
                                  "RecordingObject"};

}  // namespace

// Empties got first, so memory reused by a later case starts without old payloads.
void recording_server_create(RecordingServer* memory, std::uint16_t number, std::uint8_t resource) {
    memory->got.clear();
    standin_server_create(&memory->server, number, resource, Keep);
    CM_ComMgr_SetReady(&memory->server);
}

// The vector is borrowed and not cleared here: it must outlive the object. It is set before
// registering, because Record dereferences it for ids below 0xC000.
void recording_object_create(RecordingObject* memory, std::uint16_t number, std::vector<Event>* events) {
    ooc_new(&kRecordingClass, memory, 0, 0);
    memory->events = events;
    CM_ComMgr_Register(memory, number, 0);
    CM_ComMgr_SetReady(memory);
}

// Leaves got untouched, so a second call returns the earlier commands again, in arrival order.
std::vector<PanelCommand> panel_commands(const RecordingServer& panelServer) {
    std::vector<PanelCommand> out;
    for (const Payload& p : panelServer.got) {
        if (p.bytes.size() < sizeof(PANEL_MSG_RECORD) || p.bytes[1] != PANEL_MSG_ID_RECORD) continue;
        PANEL_MSG_RECORD m;
        std::memcpy(&m, p.bytes.data(), sizeof m);
        out.push_back({ps_get16(m.code), m.a, m.b});
    }
    return out;
}

}  // namespace bapp
