#include "kbd_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

#include "SimDisplayPort.h"
#include "SimOS.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "ctsi.h"
#include "hw_delay.h"
#include "hw_irq.h"
#include "hw_kbd.h"
#include "hw_kxp.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "mtc.h"
#include "ooc.h"
#include "simulation.h"
#include "uif.h"
#include "zn.h"

extern const OocClass KBDServer_Class;

namespace {

constexpr std::uint8_t kPowerOffState = 8;
constexpr std::uint8_t kOverflow = HW_KBD_OVERFLOW;

// Scan code to key code; codes 26 to 36 and beyond give no key.
constexpr std::array<std::uint16_t, 26> kMatrix = {
    0,      0xE00A, 0xE00B, 0xE000, 0xE000, 0xE000, 0xE00D, 0xE003, '1',    '2',    '3',    0xE005, 0xE007,
    '4',    '5',    '6',    0xE006, 0xE008, '7',    '8',    '9',    0xE00E, 0xE004, '*',    '0',    '#'};

// Work-list entry states.
constexpr std::uint8_t kNew = 1, kSeen = 2, kNotSeen = 3;
constexpr std::uint8_t kKindKeypad = 1, kKindPower = 8;

struct Held {
    std::uint16_t key;
    std::uint8_t state;
};

struct LogEntry {
    std::uint16_t key;
    std::uint8_t flags;
};

struct State {
    std::vector<std::uint8_t> pending;  // list 0: kinds of the pending scans
    std::vector<Held> keypad;           // list 1: keypad keys held, head first
    bool power_listed = false;          // list 2
    std::uint16_t power_code = KBD_KEY_NONE;
    std::uint8_t power_flag = 1;
    std::unique_ptr<std::array<LogEntry, KBD_LOG_ENTRIES>> log;
};
State g;

// ---- The phone's own ports ----

struct KBDServer {
    ConnLayer cl;
};
KBDServer g_server;
std::array<std::uint32_t, 256> g_timers{};

void FwTimerStart(std::uint8_t user, std::uint16_t ticks) {
    if (g_timers[user]) CM_Timer_Start(g_timers[user], ticks);
}
void FwTimerStop(std::uint8_t user) {
    if (g_timers[user]) CM_Timer_Stop(g_timers[user]);
}
std::uint8_t* Message(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memcpy(m, bytes, length);
    return m;
}
void FwIndicate(const std::uint8_t* bytes, std::uint32_t length) {
    if (std::uint8_t* m = Message(bytes, length)) CM_ComMgr_SendInd(&g_server, m);
}
void FwPowerOff(const std::uint8_t* bytes, std::uint32_t length) {
    if (std::uint8_t* m = Message(bytes, length))
        CM_ComMgr_SendToResource(MTC_SERVER_RESOURCE, &g_server, m);  // takes the message either way
}
}  // namespace

bool kbd_mailbox_read(std::uint16_t* key, std::uint8_t* pressed) {
    const SimHandle mbox = SimKeyboardMailbox();
    if (!mbox) return false;
    SimWord location = 0;
    std::uint16_t length = 0;
    if (OSMboxRead(mbox, 0, &location, &length, nullptr, nullptr, nullptr, nullptr) != SIM_OK) return false;
    *key = static_cast<std::uint16_t>(location);
    *pressed = length != 0 ? 1 : 0;
    return true;
}

// ---- Interrupt handlers ----

namespace {

constexpr std::uint32_t kPowerKeyMask = hw_kxp_field(22, 0x0200);  // 1 masks, 0 unmasks
constexpr std::uint32_t kPowerKeyAck = hw_kxp_field(21, 0x0200);   // 1 acknowledges
constexpr std::uint16_t kRowLines = 0x001F;
constexpr std::uint16_t kLinesMasked = 0x1F00;
constexpr std::uint32_t kRetryUs = 100;

std::atomic<unsigned> g_keypad_interrupts{0};
std::atomic<unsigned> g_power_key_interrupts{0};
std::atomic<unsigned> g_power_key_releases{0};
std::atomic<unsigned> g_keypad_releases{0};

// The notice {1, id} to the server's own object, copied by the router.
bool NoticeSend(std::uint8_t id) {
    std::array<std::uint8_t, KMF_HEADER_SIZE + 2> m{};
    zn_resource_set(m.data(), KBD_SERVER_RESOURCE);
    zn_size_set(m.data(), static_cast<std::uint32_t>(m.size()));
    zn_receiver_set(m.data(), zn_address_make(ZN_DEV_OWN, KBD_SERVER_OBJECT));
    zn_sender_set(m.data(), zn_address_make(ZN_DEV_OWN, KBD_SERVER_OBJECT));
    m[KMF_HEADER_SIZE] = 1;
    m[KMF_HEADER_SIZE + 1] = id;
    return zn_send(m.data()) == ZN_OK;
}

}  // namespace

void kbd_keypad_interrupt() {
    g_keypad_interrupts.fetch_add(1, std::memory_order_relaxed);
    hw_kbd_int_mask(1, 1);
    // No further row edges until the scan, which opens them again.
    simulation_reg_write16(UIFP1IMR, kLinesMasked);
    hw_irq_clear(HW_KBD_IRQ_SOURCE);
    if (NoticeSend(0x09)) return;
    // Nobody will scan: let the next key in again.
    hw_delay_us(kRetryUs);
    simulation_reg_write16(UIFP1IMR, kRowLines);
    hw_kbd_int_mask(0, 1);
}

void kbd_power_key_interrupt() {
    g_power_key_interrupts.fetch_add(1, std::memory_order_relaxed);
    hw_kxp_bits_write(kPowerKeyMask, 1);
    hw_kxp_bits_write(kPowerKeyAck, 1);
    NoticeSend(0x07);
    hw_kxp_bits_write(kPowerKeyMask, 0);
}

void kbd_server_interrupts_install() {
    hw_irq_handler_register(KBD_KEYPAD_IRQ_PRIORITY, kbd_keypad_interrupt, HW_KBD_IRQ_SOURCE);
    hw_kxp_handler_register(KBD_POWER_KEY_SLOT, kbd_power_key_interrupt, kPowerKeyAck);
    hw_kxp_bits_write(kPowerKeyAck, 1);
}

void kbd_server_interrupts_enable(bool on) {
    hw_kbd_int_mask(on ? 0 : 1, 1);
    hw_kxp_bits_write(kPowerKeyMask, on ? 0 : 1);
}

unsigned kbd_keypad_interrupts() { return g_keypad_interrupts.load(std::memory_order_relaxed); }
unsigned kbd_power_key_interrupts() { return g_power_key_interrupts.load(std::memory_order_relaxed); }

namespace {

const KbdServerPorts kPhonePorts = {FwTimerStart,       FwTimerStop,           FwIndicate, FwPowerOff, hw_kbd_scan,
                                    hw_power_key_pressed, mtc_target_state_get, kbd_mailbox_read};
const KbdServerPorts* g_ports = &kPhonePorts;

void Indicate(std::initializer_list<std::uint8_t> bytes) {
    g_ports->indicate(bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
}

// ---- Key log ----

void LogRecord(std::uint16_t key, std::uint8_t type) {
    if (!g.log) return;
    std::uint8_t flag = 0;
    if (key == 0xE002 || key == 0xE010) {
        if (type == KBD_PRESSED) flag = 0x10;
        else if (type == KBD_RELEASED) flag = 0x20;
        else return;
    } else {
        static constexpr std::uint8_t kFlags[4] = {0x02, 0x01, 0x04, 0x08};
        if (type > 3) return;
        flag = kFlags[type];
    }
    for (LogEntry& e : *g.log)
        if (e.key == key || e.key == 0) {
            e.key = key;
            e.flags |= flag;
            return;
        }
}

// ---- Keypad ----

void StartHeldTimers() {
    g_ports->timer_start(KBD_TIMER_LONG, 160);
    g_ports->timer_start(KBD_TIMER_FOLLOW_UP, 10);
}

void ScanStep(const std::uint8_t* codes, std::uint8_t count) {
    for (Held& h : g.keypad) h.state = kNotSeen;
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint16_t key = kbd_key_of_scan(codes[i]);
        if (key == KBD_KEY_NONE) continue;
        auto it = std::find_if(g.keypad.begin(), g.keypad.end(), [key](const Held& h) { return h.key == key; });
        if (it != g.keypad.end()) it->state = kSeen;
        else g.keypad.push_back({key, kNew});
    }
    for (;;) {
        auto it = std::find_if(g.keypad.begin(), g.keypad.end(), [](const Held& h) { return h.state == kNotSeen; });
        if (it == g.keypad.end()) break;
        const std::uint16_t key = it->key;
        g.keypad.erase(it);
        g_ports->timer_stop(KBD_TIMER_LONG);
        g_ports->timer_stop(KBD_TIMER_REPEAT);
        kbd_server_key_event(key, KBD_RELEASED);
        g_keypad_releases.fetch_add(1, std::memory_order_relaxed);
        if (!g.keypad.empty() && g.keypad.front().state == kSeen) {
            kbd_server_key_event(g.keypad.front().key, KBD_PRESSED);
            StartHeldTimers();
        }
    }
    for (;;) {
        auto it = std::find_if(g.keypad.begin(), g.keypad.end(), [](const Held& h) { return h.state == kNew; });
        if (it == g.keypad.end()) break;
        it->state = kSeen;
        kbd_server_key_event(it->key, KBD_PRESSED);
        StartHeldTimers();
    }
}

// Scans the matrix; false when the scan overflowed (the step is skipped).
bool ScanMatrix(std::uint8_t* codes, std::uint8_t* count) {
    *count = g_ports->scan(codes, 25);
    if (*count > 25) *count = 25;
    mon_trace(1, 0xCF0010, count);
    return !(*count == 1 && codes[0] == kOverflow);
}

// ---- Power key ----

void PowerOffFirst() {
    if (g_ports->target_state() != kPowerOffState) return;
    static constexpr std::uint8_t kRequest[] = {0, 0x03, 0, 0};
    g_ports->power_off_request(kRequest, sizeof kRequest);
}

void PowerPress() {
    PowerOffFirst();
    g.power_code = KBD_KEY_POWER;
    kbd_server_key_event(g.power_code, KBD_PRESSED);
    g.power_listed = true;
    g_ports->timer_start(KBD_TIMER_POWER_LONG, 160);
    g_ports->timer_start(KBD_TIMER_FOLLOW_UP, 10);
}

void PowerRelease() {
    PowerOffFirst();
    kbd_server_key_event(g.power_code, KBD_RELEASED);
    g_power_key_releases.fetch_add(1, std::memory_order_relaxed);
    g.power_code = KBD_KEY_NONE;
    g_ports->timer_stop(KBD_TIMER_POWER_LONG);
    g_ports->timer_stop(KBD_TIMER_POWER_REPEAT);
    g.power_listed = false;
}

void Notice(std::uint8_t kind) {
    if (std::find(g.pending.begin(), g.pending.end(), kind) != g.pending.end()) return;
    g.pending.push_back(kind);
    if (g.pending.size() == 1) g_ports->timer_start(KBD_TIMER_DEBOUNCE, 6);
}

// ---- Messages ----

std::vector<std::uint8_t> KeyInput(const std::uint8_t* p, std::uint32_t length) {
    const std::uint8_t tid = p[0];
    std::uint8_t status = 1;
    if (length >= 4) {
        const std::uint8_t count = p[3];
        std::uint32_t at = 4;
        bool all_known = count > 0;
        for (std::uint8_t i = 0; i < count; ++i) {
            if (at + 2 > length) {
                all_known = false;
                break;
            }
            const std::uint8_t id = p[at], size = p[at + 1];
            if (id == 1 && size >= 8 && at + 8 <= length && at + size <= length) {
                kbd_server_key_event(static_cast<std::uint16_t>(p[at + 2] << 8 | p[at + 3]), p[at + 4]);
            } else if (id == 0 && size >= 4 && at + 4 <= length && at + size <= length) {
                Indicate({0, 0x00, 0, 1, 0, 4, p[at + 2], p[at + 3]});
            } else {
                all_known = false;
                break;
            }
            at += size;
        }
        status = all_known ? 0 : 1;
    }
    return {tid, 0x12, status, 0};
}

std::vector<std::uint8_t> KeyLog(std::uint8_t tid, std::uint8_t sub) {
    switch (sub) {
    case 0:
        if (g.log) return {tid, 0x16, 2, 0};
        g.log = std::make_unique<std::array<LogEntry, KBD_LOG_ENTRIES>>();
        return {tid, 0x16, 0, 0};
    case 1: {
        if (!g.log) return {tid, 0x16, 1, 0};
        std::uint16_t n = 0;
        while (n < KBD_LOG_ENTRIES && (*g.log)[n].key != 0) ++n;
        const std::uint16_t block = static_cast<std::uint16_t>(8 + 4 * n);
        std::vector<std::uint8_t> r = {tid,  0x16, 0, 1, 2, 0, static_cast<std::uint8_t>(block >> 8),
                                       static_cast<std::uint8_t>(block), 0, 0, static_cast<std::uint8_t>(n >> 8),
                                       static_cast<std::uint8_t>(n)};
        for (std::uint16_t i = 0; i < n; ++i) {
            const LogEntry& e = (*g.log)[i];
            r.insert(r.end(), {static_cast<std::uint8_t>(e.key >> 8), static_cast<std::uint8_t>(e.key), 0, e.flags});
        }
        return r;
    }
    case 2:
        if (!g.log) return {tid, 0x16, 1, 0};
        g.log.reset();
        return {tid, 0x16, 0, 0};
    default:
        return {tid, 0x16, 3, 0};
    }
}

// ---- Framework glue ----

void Reply(void* sender, const std::vector<std::uint8_t>& bytes, bool with_resource) {
    if (!sender || bytes.empty()) return;
    std::uint8_t* m = Message(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    if (with_resource) ConnLayer_SendWithResource(sender, &g_server, KBD_SERVER_RESOURCE, m);
    else ConnLayer_SendResponse(sender, &g_server, m);
}

constexpr std::uint8_t kTimerUsers[] = {KBD_TIMER_POWER_STATE, KBD_TIMER_DEBOUNCE,   KBD_TIMER_REPEAT,
                                        KBD_TIMER_LONG,        KBD_TIMER_FOLLOW_UP,  KBD_TIMER_POWER_REPEAT,
                                        KBD_TIMER_POWER_LONG,  KBD_TIMER_POLL};

OocWord Timer(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    kbd_server_timer(static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* msg = ooc_as<std::uint8_t>(a2);
    if (!msg) return 0;
    bool with_resource = false;
    const std::vector<std::uint8_t> reply = kbd_server_message(msg, kmf_payload_available(msg), &with_resource);
    CM_KMFMes_Free(msg);
    Reply(ooc_as<void>(a1), reply, with_resource);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&KBDServer_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), KBD_SERVER_RESOURCE);
    kbd_server_interrupts_install();
    CM_Timer_CreateSet(g_timers, kTimerUsers, o);
    return ooc_ptr(o);
}

void DeleteTimers() { CM_Timer_DeleteSet(g_timers, kTimerUsers); }

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DeleteTimers();
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return ooc_send_super(&KBDServer_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The state is reported once the driver's start-up poll of the power key
    // has settled (at most 10 ms, 2 ticks); the poll is left to finish, as
    // it switches the lights on at its end.
    g_ports->timer_start(KBD_TIMER_POWER_STATE, 2);
    kbd_server_interrupts_enable(true);
    return ooc_send_super(&KBDServer_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    kbd_server_interrupts_enable(false);
    for (std::uint8_t user : kTimerUsers) g_ports->timer_stop(user);
    g.pending.clear();
    g.keypad.clear();
    g.power_listed = false;
    return ooc_send_super(&KBDServer_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{CM_TIMER_EXPIRY, Timer}, {CL_MESSAGE_IN, MessageIn}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalise}, {CL_START, Start},          {CL_DEACTIVATE, Deactivate},
                            {0, nullptr}};

}  // namespace

const OocClass KBDServer_Class = {&KBDServer_Class, &ConnLayer_Class, kEvents, 6, sizeof(KBDServer), "KBD Server"};

void* KBDServer_new(std::uint16_t object) {
    g_server = KBDServer{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&KBDServer_Class, &g_server, object, KBD_SERVER_RESOURCE);
    if (!server || !CM_ComMgr_Record(server)) return nullptr;
    CM_ComMgr_SetReady(server);
    return server;
}

void KBDServer_create(std::uint16_t object) { KBDServer_new(object); }

void KBDServer_delete() {
    DeleteTimers();
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
    kbd_server_reset();
}

void kbd_server_ports_set(const KbdServerPorts* ports) { g_ports = ports ? ports : &kPhonePorts; }

void kbd_server_reset() { g = State{}; }

std::uint16_t kbd_key_of_scan(std::uint8_t scan) { return scan < kMatrix.size() ? kMatrix[scan] : KBD_KEY_NONE; }
bool kbd_keypad_down() { return !g.keypad.empty(); }
bool kbd_keypad_scan_due() { return std::find(g.pending.begin(), g.pending.end(), kKindKeypad) != g.pending.end(); }
bool kbd_power_key_held() { return g.power_code != KBD_KEY_NONE; }
unsigned kbd_power_key_releases() { return g_power_key_releases.load(std::memory_order_relaxed); }
unsigned kbd_keypad_releases() { return g_keypad_releases.load(std::memory_order_relaxed); }

void kbd_server_key_event(std::uint16_t key, std::uint8_t type) {
    LogRecord(key, type);
    Indicate({0, 0x00, 0, 1, 1, 8, static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key), type, 0, 0, 0});
}

void kbd_server_power_state_indicate(std::uint8_t flag) { Indicate({0, 0x10, flag, 0}); }

std::vector<std::uint8_t> kbd_server_message(const std::uint8_t* p, std::uint32_t length, bool* with_resource) {
    *with_resource = true;
    if (!p || length < 2) {
        if (p && length == 1) return {p[0], 0xF0, 0x01, 0, 0, 0, 0, 0};
        return {};
    }
    const std::uint8_t tid = p[0], id = p[1];
    switch (id) {
    case 0x01:
        *with_resource = false;
        return {tid, 0x02, static_cast<std::uint8_t>(g.keypad.empty() ? 0 : 2),
                static_cast<std::uint8_t>(g.power_code != KBD_KEY_NONE ? 2 : 0), 0, 0, 0, 0};
    case 0x03:
        *with_resource = false;
        return {tid, 0x04, 2, 2, 0, 0, 0, 2};
    case 0x07:
        Notice(kKindPower);
        return {};
    case 0x09:
        Notice(kKindKeypad);
        return {};
    case 0x0E:
        // The panel server powers the phone off on a 1 here; the emulator is
        // switched on by the host, never by a held power key, so the answer
        // says "held" and the state itself goes out with indication 0x10.
        g_ports->timer_start(KBD_TIMER_POLL, 20);
        return {tid, 0x0F, 0, 0};
    case 0x11:
        *with_resource = false;
        return KeyInput(p, length);
    case 0x15:
        if (length < 3) return {tid, 0x16, 3, 0};
        return KeyLog(tid, p[2]);
    case 0x66:
        mon_trace(1, 0xCF0066, &p[1]);
        return {};
    case 0xF0: {
        const std::uint8_t sub = length > 2 ? p[2] : 0;
        if (sub == 1) return {};
        if (sub == 2) {
            static constexpr char kBanner[] = "R740 keyboard server";
            std::vector<std::uint8_t> r = {tid, 0xF0, 0x03, 0x14, 0x02, 0x03, 0x01, 0x1C};
            r.insert(r.end(), kBanner, kBanner + sizeof kBanner);
            return r;
        }
        if (sub == 0x12) return {tid, 0xF0, 0x13, 0x01, 0x00, 0, 0, 0};
        return {tid, 0xF0, 0x01, 0xF0, 0, sub, 0, 0};
    }
    default:
        return {tid, 0xF0, 0x01, id, 0, 0, 0, 0};
    }
}

void kbd_server_timer(std::uint8_t user) {
    std::uint8_t codes[25];
    std::uint8_t count = 0;
    switch (user) {
    case KBD_TIMER_POWER_STATE: {
        const std::uint8_t state = hw_power_key_state_get();
        g.power_flag = state == 1 ? 0 : 1;
        kbd_server_power_state_indicate(g.power_flag);
        break;
    }
    case KBD_TIMER_DEBOUNCE: {
        if (g.pending.empty()) break;
        const std::uint8_t kind = g.pending.front();
        g.pending.erase(g.pending.begin());
        if (kind == kKindKeypad) {
            if (ScanMatrix(codes, &count)) ScanStep(codes, count);
        } else if (g_ports->power_key_down() && g.power_code == KBD_KEY_NONE) {
            PowerPress();
        }
        if (!g.pending.empty()) g_ports->timer_start(KBD_TIMER_DEBOUNCE, 6);
        break;
    }
    case KBD_TIMER_FOLLOW_UP: {
        if (!g.keypad.empty() && ScanMatrix(codes, &count)) ScanStep(codes, count);
        bool power_down = false;
        if (g.power_listed) {
            if (g_ports->power_key_down()) power_down = true;
            else PowerRelease();
        }
        if (!g.keypad.empty() || power_down) g_ports->timer_start(KBD_TIMER_FOLLOW_UP, 10);
        break;
    }
    case KBD_TIMER_LONG:
        if (g.keypad.empty()) break;
        kbd_server_key_event(g.keypad.front().key, KBD_LONG_PRESS);
        g_ports->timer_start(KBD_TIMER_REPEAT, 100);
        break;
    case KBD_TIMER_REPEAT:
        if (g.keypad.empty()) break;
        kbd_server_key_event(g.keypad.front().key, KBD_REPEAT);
        g_ports->timer_start(KBD_TIMER_REPEAT, 100);
        break;
    case KBD_TIMER_POWER_LONG:
        if (g.power_code == KBD_KEY_NONE) break;
        kbd_server_key_event(g.power_code, KBD_LONG_PRESS);
        g_ports->timer_start(KBD_TIMER_POWER_REPEAT, 66);
        break;
    case KBD_TIMER_POWER_REPEAT:
        if (g.power_code == KBD_KEY_NONE) break;
        kbd_server_key_event(g.power_code, KBD_REPEAT);
        g_ports->timer_start(KBD_TIMER_POWER_REPEAT, 66);
        break;
    case KBD_TIMER_POLL: {
        std::uint16_t key = 0;
        std::uint8_t pressed = 0;
        while (g_ports->mailbox_read(&key, &pressed)) kbd_server_key_event(key, pressed ? KBD_PRESSED : KBD_RELEASED);
        g_ports->timer_start(KBD_TIMER_POLL, 20);
        break;
    }
    default:
        break;
    }
}
