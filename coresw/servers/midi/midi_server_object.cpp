// The MIDI server's framework object (object 0x30 of MIDI_TASK, class "MIDI
// Server") and the phone's ports of its core: KMF sends from the object,
// framework timers, the simulated synthesizer, the player layer and the
// parked data sources.
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_source.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "midi_player.h"
#include "midi_server.h"
#include "ooc.h"
#include "SimMidi.h"
#include "SimTrace.h"
#include "zn.h"

extern const OocClass MidiServer_Class;

namespace {

// The one server object, in static storage. An app_index of COMMMGR_NOT_REGISTERED_INDEX means
// that no server is registered; Finalise, midi_server_create and midi_server_object all decide by
// it.
ConnLayer g_server{&MidiServer_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::uint16_t g_number = MIDI_SERVER_OBJECT;
std::uint32_t g_ramp = 0, g_watchdog = 0;
void* g_proxies[256] = {};  // the partners' proxies by resource

// Copies the core's bytes into a new KMF message, so the core keeps its own buffer. Null when the
// allocation fails, and the senders below then send nothing.
std::uint8_t* Message(const std::uint8_t* b, std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (m) std::memcpy(m, b, n);
    return m;
}

void ToClient(void* to, const std::uint8_t* b, std::uint32_t n) {
    if (std::uint8_t* m = Message(b, n)) ConnLayer_SendWithResource(to, &g_server, MIDI_CLIENT_RESOURCE, m);
}
void Indicate(const std::uint8_t* b, std::uint32_t n) {
    if (std::uint8_t* m = Message(b, n)) CM_ComMgr_SendIndWithResource(&g_server, MIDI_CLIENT_RESOURCE, m);
}
// The proxy is looked up on the first message to a resource and kept in g_proxies. A failed lookup
// leaves the slot null, so the next message tries again. The proxy returned still belongs to the
// table, and ReleaseProxies gives it up.
void* ToServer(std::uint8_t resource, const std::uint8_t* b, std::uint32_t n) {
    void*& proxy = g_proxies[resource];
    if (!proxy) proxy = CM_ComMgr_FindServer(resource);
    if (!proxy) {
        SimTraceWritef("MIDI Server: no server of resource 0x%02X; message 0x%02X dropped", resource, n > 1 ? b[1] : 0);
        return nullptr;
    }
    if (std::uint8_t* m = Message(b, n)) ConnLayer_SendWithResource(proxy, &g_server, resource, m);
    return proxy;
}
// The synthesizer is called directly instead of through a connection, so the message is freed here
// after the call.
void ToSynth(const std::uint8_t* b, std::uint32_t n) {
    std::uint8_t* m = Message(b, n);
    if (!m) return;
    SimMidiSynthMessage(&g_server, m);
    CM_KMFMes_Free(m);
}
void* Keep(void* sender) { return sender ? ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)) : nullptr; }
void Release(void* client) {
    if (client) ooc_send0(client, CL_RELEASE);
}

// Only the ramp timer is made on demand. The watchdog comes from Start, so starting it before
// that, or after DeleteTimers, does nothing.
void TimerStart(std::uint8_t user, std::uint32_t ticks) {
    std::uint32_t& handle = user == MIDI_TIMER_RAMP ? g_ramp : g_watchdog;
    if (!handle && user == MIDI_TIMER_RAMP) handle = CM_Timer_Create(CM_TIMER_PERIODIC, MIDI_TIMER_RAMP, &g_server);
    // The framework takes 16-bit ticks. Without the limit a request of 70000 would wrap to 4464;
    // with it the timer runs 65535.
    if (handle) CM_Timer_Start(handle, static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks));
}
void TimerStop(std::uint8_t user) {
    if (user == MIDI_TIMER_RAMP) {
        // The ramp's timer is made for each play and deleted when it stops.
        if (g_ramp) CM_Timer_Delete(g_ramp);
        // A cleared handle makes the next TimerStart create a new timer and keeps DeleteTimers
        // from deleting this one twice. The watchdog is merely stopped and keeps its handle.
        g_ramp = 0;
    } else if (g_watchdog) {
        CM_Timer_Stop(g_watchdog);
    }
}

std::uint32_t Open(std::uint16_t song, const std::uint8_t* data, std::uint32_t length, std::uint8_t format,
                   std::uint8_t index, std::uint8_t start, std::uint8_t mix, std::uint8_t voices, std::uint8_t rate) {
    return midi_player_open(song, data, length, format, index, start, mix, voices, rate);
}

// The category comes first here, but CM_SourceId takes the index first. After a short read `out`
// keeps its full size, so the result alone tells whether the bytes are valid.
bool SourceRead(std::uint32_t category, std::uint32_t index, std::vector<std::uint8_t>* out) {
    const CM_SourceId id{index, category};
    CM_Source* s = CM_Source_Create(&id);
    if (!s) {
        SimTraceWritef("MIDI Server: no data source {%u, %u}", index, category);
        return false;
    }
    const std::uint32_t length = CM_Source_GetLength(s);
    bool ok = false;
    if (length != CM_SOURCE_UNKNOWN) {
        out->resize(length);
        ok = CM_Source_Read(s, out->data(), length) == length;
    }
    if (!ok) SimTraceWritef("MIDI Server: data source {%u, %u} unreadable (length %u)", index, category, length);
    ooc_send0(s, OOC_DELETE);
    return ok;
}

// Filled by position, so the order must follow MidiServerPorts. Indicate and ToSynth have the same
// signature: swapping them would still compile.
const MidiServerPorts kPorts = {ToClient,   Indicate,  ToServer,         ToSynth,       Keep,
                                Release,    TimerStart, TimerStop,       midi_player_init, Open,
                                midi_player_release_current, midi_player_set_volume, SourceRead};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MidiServer_Class, o, id, a1, a2, a3);
    g_number = static_cast<std::uint16_t>(a2);
    CM_ComMgr_Register(o, g_number, 0);
    // The own object by its link address, released at once.
    if (void* self = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, g_number)))
        if (self != o && CL_IsProxy(self)) ooc_send0(self, CL_RELEASE);
    // The ports go in before the core is constructed, because its construction already calls the
    // player layer's init through them.
    midi_server_ports_set(&kPorts);
    midi_server_core_construct();
    return ooc_ptr(o);
}

// The name is added here and not in Construct, so finding it tells a client that the server has
// been started. A name that can't be added is logged and the start goes on.
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&MidiServer_Class, o, id, a1, a2, a3);
    const CM_ComMgrInstance* inst = CM_ComMgr_Instance();
    const std::uint8_t device = inst ? inst->ComMgr_Dev : ZN_DEV_OWN;
    if (zn_name_add(MIDI_SERVER_NAME, device, g_number, 4) != 0)
        SimTraceWritef("MIDI Server: name 0x%08X not added", MIDI_SERVER_NAME);
    if (!g_watchdog) g_watchdog = CM_Timer_Create(CM_TIMER_ONESHOT, MIDI_TIMER_WATCHDOG, o);
    midi_server_core_start();
    return r;
}

void DeleteTimers() {
    if (g_ramp) CM_Timer_Delete(g_ramp);
    if (g_watchdog) CM_Timer_Delete(g_watchdog);
    g_ramp = g_watchdog = 0;
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DeleteTimers();
    return ooc_send_super(&MidiServer_Class, o, id, a1, a2, a3);
}

void ReleaseProxies() {
    for (void*& p : g_proxies) {
        if (p) ooc_send0(p, CL_RELEASE);
        p = nullptr;
    }
}

// Undoes Start and Construct: the name goes first, then the timers, so neither leads to a server
// half taken down. The core drops its client before the partners' proxies are released.
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    zn_name_remove(MIDI_SERVER_NAME);
    DeleteTimers();
    midi_server_core_finalise();
    ReleaseProxies();
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return ooc_send_super(&MidiServer_Class, o, id, a1, a2, a3);
}

// The KMF header lies directly before the payload, which is where the two object bytes are read.
// The core does not free the message, so it is freed here once, after the core has returned.
OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return 1;
    const std::uint8_t* h = m - KMF_HEADER_SIZE;
    midi_server_core_message(ooc_as<void>(a1), static_cast<std::uint16_t>(a3), m, kmf_payload_available(m),
                             h[offsetof(KMF_HEADER, receiver_obj)], h[offsetof(KMF_HEADER, sender_obj)]);
    CM_KMFMes_Free(m);
    return 1;
}

OocWord Timer(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    midi_server_core_timer(static_cast<std::uint8_t>(a2));
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},  {CL_START, Start},        {CL_DEACTIVATE, Deactivate},
                            {OOC_FINALIZE, Finalise},    {CL_MESSAGE_IN, MessageIn}, {CM_TIMER_EXPIRY, Timer},
                            {0, nullptr}};

}  // namespace

// The 6 counts the handlers in kEvents without the closing null entry and must change with them.
// The instance size is that of a plain ConnLayer, since the server's own state lives in this
// file's globals and in the core.
const OocClass MidiServer_Class = {&MidiServer_Class, &ConnLayer_Class, kEvents, 6, sizeof(ConnLayer), "MIDI Server"};

void midi_server_create(std::uint16_t object) {
    // A server still registered in this task goes first.
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX && CM_ComMgr_Record(&g_server)) {
        ooc_send0(&g_server, OOC_FINALIZE);
    } else {
        // With no live server in this task, handles and proxies left from an earlier run are just
        // forgotten, neither deleted nor released.
        g_ramp = g_watchdog = 0;
        for (void*& p : g_proxies) p = nullptr;
    }
    g_server = ConnLayer{&MidiServer_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    // Ready when its start-up group starts it.
    ooc_new(&MidiServer_Class, &g_server, object, 0);
}

void* midi_server_object() {
    return g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX ? &g_server : nullptr;
}
