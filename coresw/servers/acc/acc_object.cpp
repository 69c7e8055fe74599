// The accessory server's framework object, its field-test context and the
// phone's own ports.
#include <array>
#include <cstring>

#include "acc_server.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "em_adc.h"
#include "host/fatal.h"
#include "hw_kxp.h"
#include "hw_light.h"
#include "kmf_msg.h"
#include "mon_ftd.h"
#include "ooc.h"
#include "os.h"
#include "os_mem.h"
#include "pmm_defrec.h"
#include "rs232_drv.h"
#include "os_cpu.h"
#include "zn.h"

extern const OocClass ACCServer_Class;

namespace {

struct ACCServerObject {
    ConnLayer cl;
};
ACCServerObject g_server;
std::array<std::uint32_t, 32> g_timers{};
void* g_energy = nullptr;
MonFtdEngine g_ftd;

std::uint8_t* Message(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memcpy(m, bytes, length);
    return m;
}

// ---- Field test: 24 items reported every second ----

// Items 0x1B (the vibra state) and 0x1C (its intensity) have values; the
// others report 0. 8-bit items fill byte 3, 16-bit ones bytes 4 and 5.
int Item(std::uint16_t id, std::uint8_t* block, std::uint32_t) {
    const AccServerView v = acc_server_view();
    switch (id) {
        case 0x12: case 0x13: case 0x1F: case 0x20: case 0x21: case 0x22: case 0x23: case 0x25: case 0x26:
            block[4] = 0;
            block[5] = 0;
            return 0;
        default: break;
    }
    block[3] = id == 0x1B ? v.vibra : id == 0x1C ? v.settings[0] : 0;
    return 0;
}
const MonFtdItem kItems[] = {
    {0x10, 0, 7, 1000, Item}, {0x11, 0, 7, 1000, Item}, {0x12, 1, 7, 1000, Item}, {0x13, 1, 7, 1000, Item},
    {0x14, 0, 7, 1000, Item}, {0x15, 0, 7, 1000, Item}, {0x16, 0, 7, 1000, Item}, {0x17, 0, 7, 1000, Item},
    {0x18, 0, 7, 1000, Item}, {0x19, 0, 7, 1000, Item}, {0x1A, 0, 7, 1000, Item}, {0x1B, 0, 7, 1000, Item},
    {0x1C, 0, 7, 1000, Item}, {0x1D, 0, 7, 1000, Item}, {0x1F, 1, 7, 1000, Item}, {0x1E, 0, 7, 1000, Item},
    {0x20, 1, 7, 1000, Item}, {0x21, 1, 7, 1000, Item}, {0x22, 1, 7, 1000, Item}, {0x23, 1, 7, 1000, Item},
    {0x24, 0, 7, 1000, Item}, {0x25, 1, 7, 1000, Item}, {0x26, 1, 7, 1000, Item}, {0x27, 0, 7, 1000, Item},
};

// ---- The settings record ----

const std::uint8_t kSettingsDefault[ACC_SETTINGS_SIZE] = {40, 0, 0};
const pmm_defrec_default kSettingsDefaults[] = {{kSettingsDefault, ACC_SETTINGS_SIZE}};
const pmm_defrec_set kSettingsSet = {
    0, nullptr, kSettingsDefaults, 1, PMM_DEFREC_NO_MARKER, ACC_SETTINGS_GROUP, 0, ZN_OBJ_ACCESSORY_SERV,
    ACC_RESOURCE, 0, {0, 0}};

// ---- Ports ----

void FwTimerStart(std::uint8_t user, std::uint32_t ticks) {
    if (user < g_timers.size() && g_timers[user]) CM_Timer_Start(g_timers[user], static_cast<std::uint16_t>(ticks));
}
void FwTimerStop(std::uint8_t user) {
    if (user < g_timers.size() && g_timers[user]) CM_Timer_Stop(g_timers[user]);
}
std::uint32_t FwTimerRemaining(std::uint8_t user) {
    return user < g_timers.size() && g_timers[user] ? CM_Timer_Remaining(g_timers[user]) : 0;
}
void OsTimerStart(std::uint8_t id, std::uint16_t ticks) { os_timer_start(id, ticks); }
void OsTimerStop(std::uint8_t id) { os_timer_stop(id); }

// Waits `ticks` on ACC_DELAY_TIMER taking only fast messages and timer
// expiries; whatever else arrives meanwhile goes back to the task's fast
// queue, to be handled after the delay.
void Delay(std::uint16_t ticks) {
    const SimWord expiry = OS_TIMER_MSG_BASE + ACC_DELAY_TIMER;
    os_fastmsg_select();
    os_timer_start(ACC_DELAY_TIMER, ticks);
    SimWord kept[8];
    unsigned count = 0;
    for (SimWord w = os_msg_receive(); w != expiry; w = os_msg_receive()) {
        if (count < 8) kept[count++] = w;
        HOST_CHECK(count == 1);
        os_fastmsg_select();
    }
    for (unsigned i = 0; i < count; ++i) os_fastmsg_send_no_wait(ACC_TASK, kept[i]);
}

void Indicate(const std::uint8_t* b, std::uint32_t n) {
    if (std::uint8_t* m = Message(b, n)) CM_ComMgr_SendInd(&g_server, m);
}
void Reply(void* to, const std::uint8_t* b, std::uint32_t n) {
    if (std::uint8_t* m = Message(b, n)) ConnLayer_SendResponse(to, &g_server, m);
}
void* Keep(void* sender) { return reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE)); }
void Release(void* kept) {
    if (kept) ooc_send0(kept, CL_RELEASE);
}

bool Energy(const std::uint8_t* b, std::uint32_t n, bool start) {
    if (!g_energy) g_energy = CM_ComMgr_FindServer(ACC_ENERGY_RESOURCE);
    std::uint8_t* m = Message(b, n);
    if (!m) return false;
    if (!g_energy) {
        CM_KMFMes_Free(m);
        return false;
    }
    if (start) ConnLayer_SendRequest(g_energy, &g_server, m);
    else ConnLayer_SendWithResource(g_energy, &g_server, ACC_ENERGY_RESOURCE, m);
    return CM_ComMgr_LastZNError() == 0;
}

// A link message from the server's object (the router copies it).
bool LinkSend(std::uint8_t resource, const std::uint8_t* b, std::uint32_t n) {
    std::array<std::uint8_t, 8 + 16> message{};
    if (n > 16) return false;
    message[3] = resource;
    zn_length_set(message.data(), static_cast<std::uint16_t>(n + 2));
    message[7] = static_cast<std::uint8_t>(ZN_OBJ_ACCESSORY_SERV);
    std::memcpy(message.data() + 8, b, n);
    return zn_send(message.data()) == 0;
}
bool Media(const std::uint8_t* b, std::uint32_t n) { return LinkSend(ACC_MEDIA_RESOURCE, b, n); }
bool Post(std::uint8_t id) {
    const std::uint8_t payload[] = {0, id};
    return LinkSend(ACC_RESOURCE, payload, sizeof payload);
}

std::uint16_t Adc(std::uint8_t input) { return em_adc_read_raw(input); }
std::uint16_t AdcAverage(std::uint8_t input, std::uint16_t count) { return em_adc_average_raw(input, count); }
void KxpWrite(std::uint8_t reg, std::uint16_t mask, std::uint16_t value) {
    hw_kxp_bits_write(hw_kxp_field(reg, mask), value);
}
std::uint16_t KxpRead(std::uint8_t reg, std::uint16_t mask) { return hw_kxp_bits_read(hw_kxp_field(reg, mask)); }
void Pin(bool on) { acc_hw_pin(on ? 1 : 0); }
void Micref(bool on) { acc_hw_micref(on ? 1 : 0); }
void Vibra(std::uint8_t state, std::uint8_t level) { hw_vibra_set(state, level); }
void Hold(bool take) {
    if (take) {
        sleep_forbid();
        interrupt_nest_enter();
    } else {
        sleep_allow();
        interrupt_nest_leave();
    }
}
void Nest(bool take) {
    if (take) interrupt_nest_enter();
    else interrupt_nest_leave();
}
void BiasLock(bool take) {
    if (take) os_sem_reserve(ACC_HW_KXPBIAS_ACCESS_RESOURCE);
    else os_sem_release(ACC_HW_KXPBIAS_ACCESS_RESOURCE);
}

bool SettingsRead(std::uint8_t* record) {
    return pmm_defrec_read(&kSettingsSet, ACC_SETTINGS_RECORD, -1, ACC_SETTINGS_SIZE, record) == 0;
}
bool SettingsWrite(const std::uint8_t* record) {
    void* block = os_block_alloc(ACC_SETTINGS_SIZE);
    if (!block) return false;
    std::memcpy(block, record, ACC_SETTINGS_SIZE);
    return pmm_defrec_write(&kSettingsSet, ACC_SETTINGS_RECORD, -1, ACC_SETTINGS_SIZE, block) == 0;
}

void FieldTest(void* sender, const std::uint8_t* p, std::uint32_t n) {
    if (p[2] == 4) mon_ftd_data_req(&g_ftd, p, n, sender);
    else mon_ftd_data_ind_req(&g_ftd, p, n, sender);
}

bool HookInstalled() { return rs232_accessory_callback_get() != nullptr; }
void HookCall() {
    if (void (*hook)() = rs232_accessory_callback_get()) hook();
}
void HookRemove() { rs232_accessory_callback_set(nullptr); }

const AccServerPorts kPhonePorts = {
    FwTimerStart, FwTimerStop, FwTimerRemaining, OsTimerStart, OsTimerStop, Delay,
    Indicate,     Reply,       Keep,             Release,      Energy,      Media,
    Post,         Adc,         AdcAverage,       KxpWrite,     KxpRead,     Pin,
    Micref,       Vibra,       Hold,             Nest,         BiasLock,    acc_aci_attention,
    acc_aci_variable_read,     acc_aci_write,    acc_aci_fixed_read,        acc_aci_abort,
    acc_aci_idle, SettingsRead, SettingsWrite,   FieldTest,    HookInstalled, HookCall,
    HookRemove};

const std::uint16_t kSubscribed[] = {0xFFFF, 0x0103, 0x0104, 0x0105, 0x0109, 0x0153, 0x1721, 0x310A, 0x310D,
                                     0x4309, 0xD70B, 0x15C0, 0};
const std::uint16_t* const kSubscriptions[] = {kSubscribed, nullptr};

// ---- Events ----

OocWord Timer(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    acc_server_timer(static_cast<std::uint8_t>(a2));
    mon_ftd_server_timer(&g_ftd, static_cast<std::uint32_t>(a1));
    return 0;
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* msg = ooc_as<std::uint8_t>(a2);
    if (!msg) return 0;
    acc_server_message(ooc_as<void>(a1), static_cast<std::uint16_t>(a3), msg, kmf_payload_available(msg));
    CM_KMFMes_Free(msg);
    return 0;
}

void DeleteAll() {
    CM_Timer_DeleteSet(g_timers, ACC_TIMER_USERS);
    mon_ftd_server_delete(&g_ftd);
    if (g_energy) ooc_send0(g_energy, CL_RELEASE);
    g_energy = nullptr;
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ACCServer_Class, o, id, a1, a2, a3);
    HOST_CHECK(static_cast<std::uint16_t>(a2) == ZN_OBJ_ACCESSORY_SERV);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), ACC_RESOURCE);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    acc_server_phone_ports_use();
    CM_Timer_CreateSet(g_timers, ACC_TIMER_USERS, o);
    // Without the interface's set-up no ACI transfer would ever complete.
    acc_aci_init();
    hw_kxp_bits_write(hw_kxp_field(0x16, 0x2000), 1);
    hw_kxp_bits_write(hw_kxp_field(0x16, 0x4000), 1);
    hw_kxp_handler_register(8, acc_detect_interrupt, hw_kxp_field(0x15, 0x2000));
    hw_kxp_handler_register(9, acc_headset_interrupt, hw_kxp_field(0x15, 0x4000));
    acc_server_construct();
    mon_ftd_server_init(&g_ftd, o, kItems, static_cast<std::uint16_t>(sizeof kItems / sizeof kItems[0]));
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DeleteAll();
    return ooc_send_super(&ACCServer_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (!g_energy) g_energy = CM_ComMgr_FindServer(ACC_ENERGY_RESOURCE);
    acc_server_start();
    return ooc_send_super(&ACCServer_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    acc_server_deactivate();
    mon_ftd_server_stop(&g_ftd);
    return ooc_send_super(&ACCServer_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{CM_TIMER_EXPIRY, Timer}, {CL_MESSAGE_IN, MessageIn}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalise}, {CL_START, Start},          {CL_DEACTIVATE, Deactivate},
                            {0, nullptr}};

}  // namespace

const OocClass ACCServer_Class = {&ACCServer_Class, &ConnLayer_Class, kEvents, 6, sizeof(ACCServerObject),
                                  "ACCServer"};

void acc_server_phone_ports_use() { acc_server_ports_set(&kPhonePorts); }

void* ACCServer_new(std::uint16_t object) {
    g_server = ACCServerObject{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&ACCServer_Class, &g_server, object, ACC_RESOURCE);
    if (!server || !CM_ComMgr_Record(server)) return nullptr;
    g_energy = CM_ComMgr_FindServer(ACC_ENERGY_RESOURCE);
    CM_ComMgr_SetReady(server);
    return server;
}

void ACCServer_create(std::uint16_t object) { ACCServer_new(object); }

void ACCServer_delete() { DeleteAll(); }
