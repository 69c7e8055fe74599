// The light server's framework object and the phone's own ports.
#include <array>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "hw_light.h"
#include "kmf_msg.h"
#include "light_server.h"
#include "ooc.h"
#include "os_mem.h"
#include "pmm.h"

// Defined in light_server.cpp, where it sets both the phone's ports and the ports in use, so a
// later light_server_ports_set(nullptr) comes back to the table given here.
void light_server_phone_ports_set(const LightServerPorts* ports);

extern const OocClass LightServer_Class;

namespace {

constexpr std::uint8_t kEnergyResource = 0x17;
constexpr std::uint8_t kTimerUsers[] = {1, 2, 3, 6, 7, 8, 19, 20, 21};

struct LightServerObject {
    ConnLayer cl;
};
LightServerObject g_server;
// Timer handles indexed by user byte. Zero counts as no timer, so a start or stop before the set
// exists does nothing.
std::array<std::uint32_t, 32> g_timers{};

// The caller owns the copy and has to hand it on; null when no memory is left, in which case the
// callers here drop the message without a word.
std::uint8_t* Message(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memcpy(m, bytes, length);
    return m;
}

// The narrowing to 16 bits loses nothing for the server's own times: the longest is a timeout byte
// of 255 times 200, which is 51000 ticks.
void FwTimerStart(std::uint8_t user, std::uint32_t ticks) {
    if (user < g_timers.size() && g_timers[user]) CM_Timer_Start(g_timers[user], static_cast<std::uint16_t>(ticks));
}
void FwTimerStop(std::uint8_t user) {
    if (user < g_timers.size() && g_timers[user]) CM_Timer_Stop(g_timers[user]);
}
void FwIndicate(const std::uint8_t* bytes, std::uint32_t length) {
    if (std::uint8_t* m = Message(bytes, length)) CM_ComMgr_SendInd(&g_server, m);
}
void FwReport(std::uint8_t light, std::uint8_t level) {
    const std::uint8_t request[] = {0, 0x19, light, level};
    // The message is the link's once handed over (freed there when no
    // server takes it).
    if (std::uint8_t* m = Message(request, sizeof request)) CM_ComMgr_SendToResource(kEnergyResource, &g_server, m);
}
void Third(bool on) {
    if (on) hw_light_aux_on();
    else hw_light_aux_off();
}
// The same values stand in light_server.cpp, as kDefaults and as the initialiser of State; all
// three have to change together.
constexpr std::uint8_t kDefaults[LIGHT_SETTINGS_SIZE] = {1, 1, 15, 5, 5, 1, 255, 255, 100, 50, 1, 2, 10, 10, 10};
// False only when a record of the right size cannot be read. light_server_construct then takes its
// own defaults, while the get, set and control requests answer status 1.
bool PmmRead(std::uint8_t* record) {
    std::uint32_t size = 0;
    if (pmm_record_size_get(LIGHT_SETTINGS_GROUP, 0, &size) != PMM_OK || size != LIGHT_SETTINGS_SIZE) {
        // Never written (or not the record's size): the defaults.
        std::memcpy(record, kDefaults, LIGHT_SETTINGS_SIZE);
        return true;
    }
    return pmm_record_read(LIGHT_SETTINGS_GROUP, 0, 0, LIGHT_SETTINGS_SIZE, record) == PMM_OK;
}
// The record passed in is a local array of SettingsSet, so the bytes go into a block that outlives
// the call. The block is not touched here once pmm_record_write has it.
bool PmmWrite(const std::uint8_t* record) {
    void* block = os_block_alloc(LIGHT_SETTINGS_SIZE);
    if (!block) return false;
    std::memcpy(block, record, LIGHT_SETTINGS_SIZE);
    return pmm_record_write(LIGHT_SETTINGS_GROUP, 0, block, LIGHT_SETTINGS_SIZE) == PMM_OK;
}

// Filled by position, so the order must be that of the fields of LightServerPorts. There is no
// entry for the keypad light: its level is only kept and reported.
const LightServerPorts kPhonePorts = {FwTimerStart, FwTimerStop, FwIndicate, FwReport, hw_light_ratio_set,
                                      Third,        PmmRead,     PmmWrite};

const std::uint16_t kSubscribed[] = {0xFFFF, 0x4309, 0};
const std::uint16_t* const kSubscriptions[] = {kSubscribed, nullptr};

OocWord Timer(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    light_server_timer(static_cast<std::uint8_t>(a2));
    return 0;
}

// a1 is the sender, a2 the message and a3 its key. A null message is ignored, and an empty reply
// means that nothing is sent.
OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* msg = ooc_as<std::uint8_t>(a2);
    if (!msg) return 0;
    const std::vector<std::uint8_t> reply =
        light_server_message(static_cast<std::uint16_t>(a3), msg, kmf_payload_available(msg));
    // The reply is a vector of its own, so the message can go before the reply is sent, but not
    // before light_server_message has read it.
    CM_KMFMes_Free(msg);
    void* sender = ooc_as<void>(a1);
    if (sender && !reply.empty())
        if (std::uint8_t* m = Message(reply.data(), static_cast<std::uint32_t>(reply.size())))
            ConnLayer_SendWithResource(sender, &g_server, LIGHT_SERVER_RESOURCE, m);
    return 0;
}

void DeleteTimers() { CM_Timer_DeleteSet(g_timers, kTimerUsers); }

// The ports must be in place before light_server_construct, which reads the settings through them;
// with the empty ports it would get the defaults. The timers can follow, since construction starts
// none.
OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&LightServer_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), LIGHT_SERVER_RESOURCE);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    light_server_phone_ports_set(&kPhonePorts);
    light_server_construct();
    CM_Timer_CreateSet(g_timers, kTimerUsers, o);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DeleteTimers();
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return ooc_send_super(&LightServer_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    light_server_start();
    return ooc_send_super(&LightServer_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    light_server_deactivate();
    return ooc_send_super(&LightServer_Class, o, id, a1, a2, a3);
}

// The class below counts six events; the closing {0, nullptr} is not among them.
const OocEvent kEvents[] = {{CM_TIMER_EXPIRY, Timer}, {CL_MESSAGE_IN, MessageIn}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalise}, {CL_START, Start},          {CL_DEACTIVATE, Deactivate},
                            {0, nullptr}};

}  // namespace

const OocClass LightServer_Class = {&LightServer_Class, &ConnLayer_Class, kEvents, 6, sizeof(LightServerObject),
                                    "LIGHT Server"};

// Uses the one static g_server, so there is one server at a time. The index is marked as not
// registered before construction, so that Finalise and LightServer_delete can tell whether there
// is anything to unregister. Null when no record came of the registration.
void* LightServer_new(std::uint16_t object) {
    g_server = LightServerObject{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&LightServer_Class, &g_server, object, LIGHT_SERVER_RESOURCE);
    if (!server || !CM_ComMgr_Record(server)) return nullptr;
    CM_ComMgr_SetReady(server);
    return server;
}

void LightServer_create(std::uint16_t object) { LightServer_new(object); }

void LightServer_delete() {
    DeleteTimers();
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}
