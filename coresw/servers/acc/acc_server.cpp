// The accessory server's logic: its state, requests, detection and
// identification, ACI sequences, the headset button, the microphone bias,
// forced modes and the vibra. Everything runs in ACCESSORY_TASK except the
// two interrupt handlers, which touch only the ASIC mask and status bits
// and the flags kept atomic below.
#include <atomic>
#include <cstring>

#include "acc_server.h"
#include "host/fatal.h"

const AccessoryRecord acc_table[8] = {
    {1, 1, 1, 0xFE, 0xFE, 0, {0x8000, 0, 0, 0, 0, 0, 0, 0}},
    {1, 2, 1, 0xF6, 0xFC, 0, {0x8000, 0x8000, 0x4000, 0x4000, 0, 0, 0, 0}},
    {2, 0, 1, 0xFF, 0xFE, 0, {0x8000, 0, 0, 0, 0, 0, 0, 0}},
    {2, 1, 1, 0x8F, 0x07, 0, {0x2000, 0x1000, 0x0800, 0x0400, 0x2000, 0x1000, 0x0800, 0x0200}},
    {3, 0, 1, 0xFC, 0xFC, 0, {0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0020, 0, 0}},
    {5, 0, 1, 0xF8, 0xF0, 0, {0x8000, 0x0080, 0x0040, 0x0800, 0, 0, 0, 0}},
    {2, 2, 1, 0xF6, 0xF6, 0, {0x8000, 0x8000, 0, 0x0800, 0, 0, 0, 0}},
    {0xFF, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
};

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kNoEntry = 0xFF;
constexpr std::uint8_t kDefaults[ACC_SETTINGS_SIZE] = {40, 0, 0};

// ASIC controls: register, mask.
struct Control {
    std::uint8_t reg;
    std::uint16_t mask;
};
constexpr Control kAciEnable = {0x24, 0x2000};
constexpr Control kPlainEnable = {0x0A, 0x0004};
constexpr Control kBias = {0x0A, 0x0002};
constexpr Control kPowerUp = {0x0C, 0x0002};
constexpr Control kHookPath = {0x0C, 0x0008};
constexpr Control kHookArm = {0x19, 0x0002};
constexpr Control kPlainDone = {0x19, 0x0001};
constexpr Control kStartup = {0x19, 0x0004};
constexpr Control kDetectStatus = {0x15, 0x2000};
constexpr Control kHeadsetStatus = {0x15, 0x4000};
constexpr Control kDetectMask = {0x16, 0x2000};
constexpr Control kHeadsetMask = {0x16, 0x4000};

// ACI register bytes.
constexpr std::uint8_t kRegOutputs = 0x2B, kRegDirection = 0x27, kRegConfig = 0x23, kRegInputs = 0x2A,
                       kRegStatus = 0x22, kConfigValue = 0x83;
constexpr std::uint16_t kAciTimeout = 58;

struct State {
    // Identity.
    std::uint8_t type = ACC_ID_UNKNOWN, variant = ACC_ID_UNKNOWN, revision = ACC_ID_UNKNOWN;
    std::uint8_t index = kNoEntry;
    std::uint8_t mode = ACC_MODE_STARTUP;
    std::uint8_t lines = 0;
    std::uint16_t high_out = 0, high_in = 0;
    // Pending requester.
    void* requester = nullptr;
    std::uint8_t req_id = 0, req_tid = 0;
    // Detection.
    bool detect_pending = false, aci_mode = false, second_look = false, powerup_pending = false,
         wake_pending = false, outputs_pending = false, change_pending = false, carkit_idle = false,
         headset_wait = false;
    std::uint8_t retries = 0, restarts = 0, last_command = 0;
    // Other servers.
    std::uint8_t call_active = 0, gprs = 0, mtc = 0, energy_ok = 1, data_link = 0;
    std::uint8_t carkit_bits = 0;
    std::uint8_t settings[ACC_SETTINGS_SIZE] = {40, 0, 0};
    // Button, bias, vibra.
    bool hook_latch = false, call_progress = false, suspended = false;
    std::uint8_t hook_phase = 0;
    std::uint16_t press_time = 0;
    bool pressed_reported = false, long_reported = false, aci_held = false, long_mark = false;
    std::uint8_t vibra = 0;
};
State s;
// Shared with the interrupt handlers.
std::atomic<bool> g_aci_busy{false}, g_int_seen{false}, g_reread{false};
std::atomic<std::uint8_t> g_bias_bits{0};

// ---- Ports: the phone's own are put in place by the object ----

void NoTimer(std::uint8_t, std::uint32_t) {}
void NoStop(std::uint8_t) {}
std::uint32_t NoRemaining(std::uint8_t) { return 0; }
void NoOsTimer(std::uint8_t, std::uint16_t) {}
void NoDelay(std::uint16_t) {}
void NoBytes(const std::uint8_t*, std::uint32_t) {}
void NoReply(void*, const std::uint8_t*, std::uint32_t) {}
void* Same(void* s) { return s; }
void NoRelease(void*) {}
bool NoEnergy(const std::uint8_t*, std::uint32_t, bool) { return true; }
bool NoMedia(const std::uint8_t*, std::uint32_t) { return true; }
bool NoPost(std::uint8_t) { return true; }
std::uint16_t Open(std::uint8_t) { return 1023; }
std::uint16_t OpenAverage(std::uint8_t, std::uint16_t) { return 1023; }
void NoKxp(std::uint8_t, std::uint16_t, std::uint16_t) {}
std::uint16_t NoKxpRead(std::uint8_t, std::uint16_t) { return 0; }
void NoSwitch(bool) {}
void NoVibra(std::uint8_t, std::uint8_t) {}
void NoCommand(std::uint8_t) {}
void NoRead(std::uint8_t, std::uint8_t, std::uint8_t) {}
void NoFixed(std::uint8_t, std::uint8_t) {}
void NoAbort() {}
bool Idle() { return true; }
bool NoSettings(std::uint8_t*) { return false; }
bool NoWrite(const std::uint8_t*) { return true; }
void NoFieldTest(void*, const std::uint8_t*, std::uint32_t) {}
bool NoHook() { return false; }
void NoCall() {}

const AccServerPorts kNone = {NoTimer,   NoStop,    NoRemaining, NoOsTimer, NoStop,      NoDelay,  NoBytes,
                              NoReply,   Same,      NoRelease,   NoEnergy,  NoMedia,     NoPost,   Open,
                              OpenAverage, NoKxp,   NoKxpRead,   NoSwitch,  NoSwitch,    NoVibra,  NoSwitch,
                              NoSwitch,  NoSwitch,  NoCommand,   NoRead,    NoRead,  NoFixed,     NoAbort,  Idle,
                              NoSettings, NoWrite,  NoFieldTest, NoHook,    NoCall,      NoCall};
std::atomic<const AccServerPorts*> g_ports{&kNone};
const AccServerPorts& P() { return *g_ports.load(); }

void Set(Control c, bool on) { P().kxp_write(c.reg, c.mask, on ? 1 : 0); }
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
// Logs a value that only a faulty or foreign request carries.
bool Check(bool ok, const char* text, int line) {
    if (!ok) host::assert_report(text, __FILE__, line);
    return ok;
}
#define ACC_CHECK(expr) Check((expr), #expr, __LINE__)

// ---- Identity and lines ----

bool RealType() {
    return s.type != ACC_ID_NONE && s.type != ACC_ID_UNKNOWN && s.type != ACC_ID_UNIDENTIFIED;
}
bool Is(std::uint8_t type, std::uint8_t variant) { return s.type == type && s.variant == variant; }
const AccessoryRecord* Entry() { return s.index < 7 ? &acc_table[s.index] : nullptr; }
void Identity(std::uint8_t type, std::uint8_t variant, std::uint8_t revision) {
    s.type = type, s.variant = variant, s.revision = revision;
    s.index = kNoEntry;
    for (std::uint8_t i = 0; acc_table[i].type != 0xFF; ++i)
        if (acc_table[i].type == type && acc_table[i].variant == variant) {
            s.index = i;
            break;
        }
}

// The bit of the first line carrying `signal` (an input, or an output when
// asked); line 1 when none does.
std::uint8_t LineOf(std::uint16_t signal, bool output = false) {
    if (const AccessoryRecord* e = Entry())
        for (unsigned n = 0; n < 8; ++n) {
            const bool is_output = (e->direction >> n) & 1;
            if (e->signal[n] == signal && is_output == output) return static_cast<std::uint8_t>(1u << n);
        }
    return 1;
}
bool InputHigh(std::uint16_t signal) { return (s.lines & LineOf(signal)) != 0; }

// Output lines whose signal is in `mask` take the level of the value's bit
// (inverted for active-low lines); whether any line was selected.
bool SetOutput(std::uint16_t mask, std::uint16_t value) {
    if (!RealType()) return false;
    const AccessoryRecord* e = Entry();
    if (!e) return false;
    bool any = false;
    for (unsigned n = 0; n < 8; ++n) {
        if (!((e->direction >> n) & 1) || !(e->signal[n] & mask) || !e->signal[n]) continue;
        bool level = (value & e->signal[n]) != 0;
        if (!((e->polarity >> n) & 1)) level = !level;
        s.lines = static_cast<std::uint8_t>(level ? (s.lines | (1u << n)) : (s.lines & ~(1u << n)));
        any = true;
    }
    return any;
}

struct Signals {
    std::uint16_t mask = 0, values = 0, outputs = 0, changed = 0;
    std::uint8_t lines = 0;
};
// The signals of a read of the input lines `d`.
Signals ReadSignals(std::uint8_t d) {
    Signals r;
    const AccessoryRecord* e = Entry();
    const std::uint8_t dir = e ? e->direction : 0xFF;
    const auto c = static_cast<std::uint8_t>((s.lines & dir) | (d & ~dir));
    r.lines = c;
    if (e)
        for (int n = 7; n >= 0; --n) {
            const std::uint16_t sig = e->signal[n];
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << n);
            if (!(dir & bit)) {
                r.mask |= sig;
                if (c & bit) r.values |= sig;
                else r.values &= static_cast<std::uint16_t>(~sig);
            } else {
                r.outputs |= sig;
            }
            if ((s.lines ^ c) & bit) r.changed |= sig;
        }
    r.values ^= static_cast<std::uint16_t>(~s.high_in & r.mask);
    return r;
}

// ---- Indications and answers ----

void Indicate(const Bytes& b) { P().indicate(b.data(), static_cast<std::uint32_t>(b.size())); }
void Reply(void* to, const Bytes& b) {
    if (to) P().reply(to, b.data(), static_cast<std::uint32_t>(b.size()));
}
std::uint8_t ModeByte3() { return Is(2, 2) ? 16 : 0; }
void ModeInd() { Indicate({0, ACC_MODE_IND, s.mode, ModeByte3()}); }
Bytes Status(std::uint8_t tid, std::uint8_t id, bool blocks, std::uint16_t mask, std::uint16_t values,
             std::uint16_t outputs) {
    Bytes b = {tid, id, s.type, s.variant, s.revision, 0, 0, static_cast<std::uint8_t>(blocks ? 2 : 0)};
    if (!blocks) return b;
    b.insert(b.end(), {1, 8});
    Put16(b, mask);
    Put16(b, values);
    b.insert(b.end(), {0, 0, 2, 8});
    Put16(b, outputs);
    b.insert(b.end(), {0, 0, 0, 0});
    return b;
}
void StatusInd(std::uint16_t mask = 0, std::uint16_t values = 0, std::uint16_t outputs = 0) {
    Indicate(Status(0, ACC_STATUS_IND, mask || outputs, mask, values, outputs));
}
Bytes SignalBlock(std::uint8_t tid, std::uint8_t id, std::uint8_t status, std::uint16_t mask,
                  std::uint16_t values) {
    Bytes b = {tid, id, status, 1, 1, 8};
    Put16(b, mask);
    Put16(b, values);
    b.insert(b.end(), {0, 0});
    return b;
}
void SignalInd(std::uint16_t mask, std::uint16_t values) { Indicate(SignalBlock(0, ACC_SIGNAL_IND, 0, mask, values)); }
void ButtonInd(std::uint8_t value) { Indicate({0, ACC_BUTTON_IND, value, 0}); }
void CarkitStatusInd(std::uint8_t bits) { Indicate({0, ACC_CARKIT_STATUS_IND, bits, 0}); }

void EnergySend(const Bytes& b, bool start = false) {
    const bool sent = P().energy(b.data(), static_cast<std::uint32_t>(b.size()), start);
    ACC_CHECK(sent);
}
void Supply(bool on) {
    EnergySend({static_cast<std::uint8_t>(on ? 17 : 16), 0x19, 5, static_cast<std::uint8_t>(on ? 100 : 0)});
}

// The pending ACI requester.
void AnswerPending(std::uint8_t status, std::uint16_t mask = 0, std::uint16_t values = 0) {
    if (!s.req_id) return;
    if (s.req_id == ACC_SIGNAL_READ_REQ)
        Reply(s.requester, SignalBlock(s.req_tid, ACC_SIGNAL_READ_RESP, status, mask, values));
    else Reply(s.requester, {s.req_tid, ACC_SIGNAL_WRITE_RESP, status, 0});
    if (s.requester) P().release(s.requester);
    s.requester = nullptr;
    s.req_id = 0;
}

// ---- Bias and the hook path ----

void Arm() {
    Set(kHookPath, true);
    Set(kHookArm, true);
    Set(kHeadsetStatus, true);
    Set(kHeadsetMask, false);
}
void Disarm() {
    Set(kHeadsetMask, true);
    Set(kHookArm, false);
    Set(kHookPath, false);
}
void HookPollRestart() {
    s.hook_phase = 0;
    P().os_timer_start(ACC_HOOK_POLL_TIMER, 200);
}
void StopHookPoll() {
    P().os_timer_stop(ACC_HOOK_POLL_STRICT_TIMER);
    P().os_timer_stop(ACC_HOOK_POLL_TIMER);
}
void DropHookBias() {
    s.hook_latch = false;
    acc_mic_bias_request(0, ACC_BIAS_HOOK);
}
bool HookInRange() { return P().adc(ACC_ADC_HOOK) <= 512; }
bool LineOpen() { return P().adc_average(ACC_ADC_DETECT, 6) >= 640; }

// ---- ACI starts ----

void Take() {
    g_aci_busy = true;
    P().hold(true);
}
void Attention(std::uint8_t command, bool with_timer = true) {
    Take();
    s.last_command = command;
    if (with_timer) P().timer_start(ACC_TIMER_ACI, kAciTimeout);
    P().aci_attention(command);
}
void WriteReg(std::uint8_t command, std::uint8_t reg, std::uint8_t value) {
    Take();
    P().timer_start(ACC_TIMER_ACI, kAciTimeout);
    P().aci_write(command, reg, value);
}
void FixedRead(std::uint8_t command, std::uint8_t reg) {
    Take();
    P().timer_start(ACC_TIMER_ACI, kAciTimeout);
    P().aci_fixed_read(command, reg);
}
void VariableRead(std::uint8_t command) {
    Take();
    P().timer_start(ACC_TIMER_ACI, kAciTimeout);
    P().aci_variable_read(command, 0, 8);
}

void Detect(std::uint32_t ticks) {
    g_int_seen = false;
    s.detect_pending = true;
    P().timer_start(ACC_TIMER_DETECT, ticks);
}

// Gives up on an accessory: unidentified.
void Unidentified() {
    const std::uint8_t old_mode = s.mode;
    s.detect_pending = false;
    s.aci_mode = false;
    s.mode = ACC_MODE_UNIDENTIFIED;
    Identity(ACC_ID_UNIDENTIFIED, ACC_ID_UNIDENTIFIED, ACC_ID_UNIDENTIFIED);
    P().pin(false);
    g_reread = true;
    Set(kAciEnable, false);
    if (s.mode != old_mode) {
        StatusInd();
        ModeInd();
    }
}

void Retry(std::uint8_t command) {
    if (s.retries < 3) {
        ++s.retries;
        g_aci_busy = true;
        Set(kAciEnable, true);
        P().delay(15);
        Attention(command);
        return;
    }
    if (s.restarts < 3) {
        ++s.restarts;
        s.retries = 0;
        s.detect_pending = true;
        s.change_pending = false;
        Set(kAciEnable, false);
        g_reread = true;
        g_int_seen = false;
        P().pin(false);
        P().timer_start(ACC_TIMER_DETECT, 10);
        return;
    }
    s.retries = s.restarts = 0;
    Unidentified();
    // A client request would otherwise wait for a configuration that never
    // comes, and keep every later ACI request busy.
    AnswerPending(2);
}

// ---- Removal and plain accessories ----

void Removal() {
    if (Is(3, 0)) {
        Disarm();
        DropHookBias();
        const bool sent = P().media(Bytes{2, 0x05, 4, 0}.data(), 4);
        ACC_CHECK(sent);
    }
    const std::uint8_t old_mode = s.mode, old_type = s.type, old_variant = s.variant;
    s.mode = ACC_MODE_NONE;
    Identity(ACC_ID_NONE, ACC_ID_NONE, ACC_ID_NONE);
    s.lines = 0;
    g_aci_busy = false;
    s.aci_mode = s.powerup_pending = s.carkit_idle = s.headset_wait = s.aci_held = s.wake_pending = false;
    s.second_look = s.change_pending = s.outputs_pending = false;
    g_reread = false;
    P().pin(false);
    Supply(false);
    Set(kAciEnable, false);
    DropHookBias();
    Set(kPlainEnable, false);
    StopHookPoll();
    Set(kHookPath, false);
    P().timer_stop(ACC_TIMER_SETTLE);
    P().timer_stop(ACC_TIMER_LONG_PRESS);
    Disarm();
    AnswerPending(2);
    if (old_type != s.type || old_variant != s.variant) StatusInd();
    if (old_mode != s.mode) ModeInd();
}

void PlainPowerUp() {
    s.aci_mode = false;
    P().pin(false);
    P().micref(true);
    Set(kPlainEnable, true);
    P().delay(2);
    Set(kAciEnable, false);
    Set(kPowerUp, false);
    if (s.call_progress) {
        s.hook_latch = false;
        acc_mic_bias_request(1, ACC_BIAS_HOOK);
    } else {
        Disarm();
        HookPollRestart();
    }
    Set(kPlainDone, true);
}

// ---- Detection steps ----

void DetectionCycle() {
    if (LineOpen()) {
        if (g_int_seen) {
            g_int_seen = false;
            s.second_look = false;
            P().timer_start(ACC_TIMER_DETECT, 60);
        } else {
            s.detect_pending = false;
            Removal();
        }
        return;
    }
    if (RealType()) {
        if (s.aci_mode) {
            s.detect_pending = true;
            Set(kAciEnable, false);
            P().pin(true);
            s.powerup_pending = true;
            g_int_seen = false;
            P().timer_start(ACC_TIMER_INSERT, 10);
        } else {
            s.detect_pending = false;
        }
        return;
    }
    s.detect_pending = true;
    P().pin(true);
    P().timer_start(ACC_TIMER_INSERT, 10);
}

void InsertionCheck() {
    if (!LineOpen()) {
        g_int_seen = false;
        Set(kAciEnable, true);
        P().timer_start(ACC_TIMER_IDENTIFY, 4);
        return;
    }
    if (P().hook_installed()) {
        P().hook_remove();
        g_aci_busy = false;
        g_reread = false;
        s.retries = s.restarts = 0;
        Detect(10);
        return;
    }
    s.detect_pending = false;
    Removal();
}

void IdentificationStart() {
    if (s.powerup_pending) {
        s.powerup_pending = false;
        Attention(7, false);
        return;
    }
    if (LineOpen()) {
        Supply(true);
        Set(kHeadsetMask, true);
        Set(kHookArm, false);
        Set(kHookPath, false);
        s.aci_mode = true;
        s.carkit_idle = s.headset_wait = s.aci_held = s.outputs_pending = false;
        s.wake_pending = true;
        Attention(0, false);
        return;
    }
    if (s.second_look && !g_int_seen) {
        s.detect_pending = false;
        const std::uint8_t old_mode = s.mode;
        if (s.settings[1] == 4) {
            Identity(0, 16, 1);
            s.mode = ACC_MODE_TTY;
        } else {
            Identity(1, 0, 1);
            s.mode = ACC_MODE_HEADSET;
        }
        PlainPowerUp();
        if (s.mode != old_mode) {
            StatusInd(s.mode == ACC_MODE_HEADSET ? 0x8000 : 0);
            ModeInd();
        }
        return;
    }
    P().pin(false);
    P().timer_start(ACC_TIMER_DETECT, 60);
    g_int_seen = false;
    s.second_look = true;
}

void AciTimeout() {
    P().hold(false);
    if (!P().aci_idle()) {
        P().aci_abort();
        g_aci_busy = false;
        Retry(s.last_command);
    }
}

void InterruptEvaluation() {
    if (g_aci_busy) {
        s.change_pending = true;
    } else if (!s.detect_pending) {
        if (Is(3, 0) && P().hook_installed()) {
            g_reread = false;
        } else {
            bool started = false;
            if (g_reread) {
                g_reread = false;
                s.retries = s.restarts = 0;
                if (s.type == ACC_ID_UNIDENTIFIED) {
                    s.outputs_pending = s.change_pending = false;
                } else if (s.outputs_pending) {
                    s.outputs_pending = false;
                    Set(kAciEnable, true);
                    Attention(11);
                    started = true;
                } else if (s.change_pending) {
                    s.change_pending = false;
                    Set(kAciEnable, true);
                    Attention(6);
                    started = true;
                }
            }
            if (!started) {
                if (s.type == ACC_ID_NONE) {
                    s.retries = s.restarts = 0;
                    Detect(10);
                } else if (LineOpen()) {
                    Detect(60);
                } else if (s.aci_mode && s.type != ACC_ID_UNIDENTIFIED) {
                    Set(kAciEnable, true);
                    Attention(6);
                }
            }
        }
    }
    Set(kDetectMask, false);
}

// ---- Signal handlers of the identified accessory ----

void SendCarkitStatus() { CarkitStatusInd(static_cast<std::uint8_t>(s.carkit_bits | 0x20)); }
void CarkitBits() {
    s.carkit_bits = static_cast<std::uint8_t>((InputHigh(0x2000) ? 0 : 0x02) | (InputHigh(0x1000) ? 0x40 : 0));
}

void AciButton(std::uint8_t level);

void HandleSignal(std::uint16_t signal, std::uint8_t level) {
    switch (signal) {
        case 0x8000: AciButton(level); break;
        case 0x2000:
            s.carkit_bits = static_cast<std::uint8_t>(level ? (s.carkit_bits & ~0x02) : (s.carkit_bits | 0x02));
            CarkitStatusInd(static_cast<std::uint8_t>(s.carkit_bits | 0x21));
            break;
        case 0x1000:
            if (!s.carkit_idle && P().timer_remaining(ACC_TIMER_HOLD_OFF) == 0) {
                s.carkit_bits = static_cast<std::uint8_t>(level ? (s.carkit_bits | 0x40) : (s.carkit_bits & ~0x40));
                CarkitStatusInd(static_cast<std::uint8_t>(s.carkit_bits | 0x21));
            }
            break;
        case 0x0800:
            if (Is(2, 1)) {
                if (s.carkit_idle && level == 0) {
                    s.carkit_idle = false;
                    s.mode = ACC_MODE_CARKIT;
                    ModeInd();
                    CarkitBits();
                    SendCarkitStatus();
                    P().timer_start(ACC_TIMER_HOLD_OFF, 200);
                } else if (!s.carkit_idle && level == 1) {
                    s.carkit_idle = true;
                    s.mode = ACC_MODE_NONE;
                    ModeInd();
                }
            } else if (Is(2, 2)) {
                if (s.carkit_idle && level == 0) {
                    s.carkit_idle = false;
                    s.mode = ACC_MODE_HANDSFREE;
                } else if (!s.carkit_idle && level == 1) {
                    s.carkit_idle = true;
                    s.mode = ACC_MODE_NONE;
                }
                ModeInd();
            }
            break;
        case 0x0080:
            if (!Is(5, 0)) break;
            s.headset_wait = true;
            if (level) {
                s.mode = ACC_MODE_NONE;
                ModeInd();
            } else {
                s.mode = ACC_MODE_HEADSET;
                ModeInd();
                P().timer_start(ACC_TIMER_SETTLE, 200);
            }
            break;
        case 0x0040:
            if (!Is(5, 0) || P().timer_remaining(ACC_TIMER_HOLD_OFF) != 0) break;
            if (level) {
                SetOutput(0x0800, 0);
                s.outputs_pending = true;
            } else if (s.mtc == 1) {
                SetOutput(0x0800, 0x0800);
                s.outputs_pending = true;
                P().timer_start(ACC_TIMER_HOLD_OFF, 200);
            }
            break;
        default: break;  // 0x4000 and others: nothing
    }
}

// ---- Completions ----

// After a write or read whose sequence ended here.
void SequenceEnd() {
    Set(kAciEnable, false);
    P().delay(10);
    if (LineOpen()) Detect(60);
}

void AttentionDone(std::uint8_t command, std::uint8_t status) {
    if (status == ACI_STATUS_NO_ANSWER) {
        Set(kAciEnable, false);
        P().delay(10);
        if (LineOpen()) Detect(60);
        else Retry(command);
        return;
    }
    if (!ACC_CHECK(command <= 11)) return;
    switch (command) {
        case 2: WriteReg(2, kRegOutputs, s.lines); break;
        case 3: FixedRead(3, kRegInputs); break;
        case 4: WriteReg(4, kRegOutputs, s.lines); break;
        case 6:
        case 10: FixedRead(10, kRegStatus); break;
        case 7:
        case 8:
        case 9: WriteReg(7, kRegOutputs, s.lines); break;
        case 11: WriteReg(11, kRegOutputs, s.lines); break;
        default: VariableRead(command); break;
    }
}

void IdentificationDone(std::uint8_t command, std::uint8_t status, const std::uint8_t* buffer, std::uint8_t count) {
    P().delay(2);
    // Byte 0 0x81, byte 1 n, n data bytes, the check byte: all within the
    // bytes received. A length byte that puts the check byte past them is a
    // bad frame like any other.
    const bool framed = status == ACI_STATUS_OK && buffer && count >= 5 && count <= 32 && buffer[0] == 0x81 &&
                        buffer[1] >= 2 && 2u + buffer[1] < count &&
                        buffer[2u + buffer[1]] == acc_frame_check(buffer, 2u + buffer[1]);
    if (!framed) {
        Retry(command);
        return;
    }
    const std::uint16_t word = static_cast<std::uint16_t>(buffer[2] << 8 | buffer[3]);
    const auto type = static_cast<std::uint8_t>(word >> 10);
    const auto variant = static_cast<std::uint8_t>((word >> 5) & 0x1F);
    const auto revision = static_cast<std::uint8_t>(word & 0x1F);
    Identity(type, variant, revision);
    if (s.index == kNoEntry || type == ACC_ID_UNIDENTIFIED) {
        const std::uint8_t old_mode = s.mode;
        s.detect_pending = false;
        s.aci_mode = false;
        s.mode = ACC_MODE_UNIDENTIFIED;
        Identity(ACC_ID_UNIDENTIFIED, ACC_ID_UNIDENTIFIED, ACC_ID_UNIDENTIFIED);
        P().pin(false);
        g_reread = true;
        Set(kAciEnable, false);
        if (s.mode != old_mode) {
            StatusInd();
            ModeInd();
        }
        return;
    }
    const AccessoryRecord& e = acc_table[s.index];
    s.high_out = s.high_in = 0;
    for (int n = 7; n >= 0; --n) {
        if (!((e.polarity >> n) & 1) || !e.signal[n]) continue;
        if ((e.direction >> n) & 1) s.high_out |= e.signal[n];
        else s.high_in |= e.signal[n];
    }
    std::uint16_t c = 0x2C00;
    if (Is(5, 0) && s.mtc != 1) c &= static_cast<std::uint16_t>(~0x0800);
    c ^= static_cast<std::uint16_t>(~s.high_out);
    std::uint8_t lines = 0;
    for (int n = 7; n >= 0; --n) {
        lines = static_cast<std::uint8_t>(lines << 1);
        if (((e.direction >> n) & 1) && e.signal[n] && (e.signal[n] & c)) lines |= 1;
    }
    s.lines = lines;
    WriteReg(0, kRegOutputs, s.lines);
}

void WriteDone(std::uint8_t command, std::uint8_t status) {
    P().delay(2);
    if (status != ACI_STATUS_OK) {
        Retry(command);
        return;
    }
    bool started = false;
    switch (command) {
        case 0:
            WriteReg(1, kRegDirection, Entry() ? Entry()->direction : 0);
            started = true;
            break;
        case 1:
            WriteReg(5, kRegConfig, kConfigValue);
            started = true;
            break;
        case 2:
            g_reread = true;
            Set(kAciEnable, false);
            AnswerPending(0);
            break;
        case 5:
            FixedRead(0, kRegInputs);
            started = true;
            break;
        case 7:
            WriteReg(8, kRegDirection, Entry() ? Entry()->direction : 0);
            started = true;
            break;
        case 8:
            WriteReg(9, kRegConfig, kConfigValue);
            started = true;
            break;
        case 9:
            s.detect_pending = false;
            s.powerup_pending = false;
            s.aci_mode = true;
            if (s.req_id == ACC_SIGNAL_WRITE_REQ) AnswerPending(0);
            if (s.req_id == ACC_SIGNAL_READ_REQ) {
                Attention(3);
                started = true;
            } else if (s.wake_pending) {
                Attention(0);
                started = true;
            }
            break;
        case 11:
            if (s.powerup_pending) {
                Attention(7);
                started = true;
                break;
            }
            [[fallthrough]];
        case 4:
            g_reread = true;
            Set(kAciEnable, false);
            break;
        default: Check(false, "known write command", __LINE__); return;
    }
    if (!started) SequenceEnd();
}

void FirstRead(const Signals& r) {
    const std::uint8_t old_mode = s.mode;
    std::uint8_t mode = s.mode;
    auto active = [&](std::uint16_t sig) { return (r.values & sig) != 0; };
    if (Is(1, 1)) mode = ACC_MODE_ACI_HEADSET;
    else if (Is(1, 2)) mode = ACC_MODE_LOOPSET;
    else if (Is(2, 0)) mode = ACC_MODE_HANDSFREE;
    else if (Is(2, 1) || Is(2, 2)) {
        mode = Is(2, 1) ? ACC_MODE_CARKIT : ACC_MODE_HANDSFREE;
        s.carkit_idle = !active(0x0800);
    } else if (s.type == 3) {
        mode = ACC_MODE_DATA_CABLE;
    } else if (Is(5, 0)) {
        mode = ACC_MODE_HEADSET;
        s.headset_wait = !active(0x0080);
        P().timer_start(ACC_TIMER_HOLD_OFF, 200);
    }
    s.mode = mode;
    s.lines = r.lines;
    if (s.mode != old_mode && s.mode != ACC_MODE_DATA_CABLE) {
        StatusInd(r.mask, r.values, r.outputs);
        if (s.carkit_idle || s.headset_wait) s.mode = ACC_MODE_NONE;
        else ModeInd();
    }
    if (Is(2, 1) && !s.carkit_idle) {
        CarkitBits();
        SendCarkitStatus();
    }
    s.detect_pending = false;
    s.wake_pending = false;
    s.aci_mode = true;
    g_reread = true;
    Set(kAciEnable, false);
    if (Is(3, 0)) {
        const bool sent = P().media(Bytes{1, 0x12, 4, 0}.data(), 4);
        ACC_CHECK(sent);
    }
}

void ReadDone(std::uint8_t command, std::uint8_t status, const std::uint8_t* buffer) {
    if (status != ACI_STATUS_OK || !buffer) {
        Retry(command);
        return;
    }
    const std::uint8_t d = buffer[0];
    Signals r;
    if (command == 0 || command == 3 || command == 6) r = ReadSignals(d);
    bool started = false;
    switch (command) {
        case 0: FirstRead(r); break;
        case 3: {
            const std::uint16_t mask = s.mode == ACC_MODE_DATA_CABLE ? 0x0600 : r.mask;
            AnswerPending(0, mask, r.values);
            g_reread = true;
            Set(kAciEnable, false);
            break;
        }
        case 6: {
            if (r.lines != s.lines) {
                const std::uint8_t old = s.lines;
                s.lines = r.lines;
                const AccessoryRecord* e = Entry();
                std::uint16_t changed = 0;
                for (unsigned n = 0; e && n < 8; ++n) {
                    const std::uint8_t bit = static_cast<std::uint8_t>(1u << n);
                    if ((e->direction & bit) || !((old ^ r.lines) & bit) || !e->signal[n]) continue;
                    changed |= e->signal[n];
                    HandleSignal(e->signal[n], (r.lines & bit) ? 1 : 0);
                }
                std::uint16_t values = static_cast<std::uint16_t>(r.values & changed);
                if (Is(5, 0)) {
                    changed &= static_cast<std::uint16_t>(~0x8000);
                    values &= static_cast<std::uint16_t>(~0x8000);
                }
                if (changed) SignalInd(changed, values);
            }
            if (s.powerup_pending) {
                Attention(7);
                started = true;
            } else {
                g_reread = true;
                Set(kAciEnable, false);
            }
            break;
        }
        case 10:
            if (!(d & 0x80)) s.powerup_pending = true;
            FixedRead(6, kRegInputs);
            started = true;
            break;
        default: Check(false, "known read command", __LINE__); return;
    }
    (void)started;
}

// ---- Button, hook poll, forced modes, vibra ----

void AciButton(std::uint8_t level) {
    if (s.type != 5 && s.variant != 0) {
        if (level) P().timer_stop(ACC_TIMER_LONG_PRESS);
        else P().timer_start(ACC_TIMER_LONG_PRESS, 400);
    }
    if (!Is(5, 0)) {
        if (s.long_mark) {
            s.long_mark = false;
            return;
        }
        ButtonInd(level ^ 1);
        return;
    }
    if (!InputHigh(0x0080)) P().timer_start(ACC_TIMER_SETTLE, 200);
}

void ButtonSettle() {
    const bool c_low = !InputHigh(0x0080);
    if (c_low && s.headset_wait) {
        s.headset_wait = false;
        return;
    }
    if (!c_low) return;
    if (!InputHigh(0x8000)) {
        s.aci_held = true;
        SignalInd(0x8000, 0x8000);
        ButtonInd(1);
        P().timer_start(ACC_TIMER_LONG_PRESS, 400);
        return;
    }
    if (s.aci_held) {
        P().timer_stop(ACC_TIMER_LONG_PRESS);
        s.aci_held = false;
        SignalInd(0x8000, 0);
        if (s.long_mark) {
            s.long_mark = false;
            return;
        }
    } else {
        SignalInd(0x8000, 0x8000);
        ButtonInd(1);
        SignalInd(0x8000, 0);
    }
    ButtonInd(0);
}

void LongPress() {
    SignalInd(0x0020, 0x0020);
    ButtonInd(2);
    s.long_mark = true;
}

void HeadsetEvaluation() {
    if (s.mode & 0x30) {
        s.press_time = HookInRange() ? 10 : 350;
        s.pressed_reported = false;
        P().timer_start(ACC_TIMER_HOOK, s.press_time / 5u);
        return;
    }
    if (HookInRange() && Is(3, 0)) SignalInd(0x0100, 0x0100);
    Set(kHeadsetStatus, true);
    Set(kHeadsetMask, false);
}

void ButtonPoll() {
    if (!(s.mode & 0x30)) return;
    if (HookInRange()) {
        if (!s.pressed_reported) {
            ButtonInd(1);
            SignalInd(0x8000, 0x8000);
            s.pressed_reported = true;
        }
        if (s.press_time < 2000) s.press_time = static_cast<std::uint16_t>(s.press_time + 100);
        if (s.press_time >= 2000 && !s.long_reported) {
            ButtonInd(2);
            SignalInd(0x0020, 0x0020);
            s.long_reported = true;
        }
        P().timer_start(ACC_TIMER_HOOK, 20);
        return;
    }
    if (s.pressed_reported && !s.long_reported) ButtonInd(0);
    if (s.pressed_reported) SignalInd(0x8000, 0);
    s.pressed_reported = false;
    s.long_reported = false;
    s.hook_latch = false;
    acc_mic_bias_request(s.call_progress ? 1 : 0, ACC_BIAS_HOOK);
}

void ForceMode(void* sender, std::uint8_t tid, std::uint8_t value) {
    if (!ACC_CHECK(value == 0 || value == 1 || value == 4)) {
        Reply(sender, {tid, ACC_FORCE_MODE_RESP, 0, 0});
        return;
    }
    s.settings[1] = value;
    P().settings_write(s.settings);
    Reply(sender, {tid, ACC_FORCE_MODE_RESP, 0, 0});
    std::uint8_t m = 0;
    if ((s.mode & 0x14) && value == 1) {
        m = 0;
    } else if ((s.mode & 0x24) && value == 0) {
        DropHookBias();
        m = 0x10;
    } else if ((s.mode & 0x30) && value == 4) {
        m = 0x04;
    }
    if (m == 0x04 && Is(1, 0)) {
        Identity(0, 16, 1);
        StatusInd();
        s.mode = ACC_MODE_TTY;
        ModeInd();
    } else if (m == 0x10 && Is(0, 16)) {
        Identity(1, 0, 1);
        StatusInd(0x8000);
        s.mode = ACC_MODE_HEADSET;
        ModeInd();
    }
}

void VibraControl(void* sender, std::uint8_t tid, std::uint8_t on) {
    P().nest(true);
    const std::uint8_t level = acc_vibra_level(s.settings[0]);
    s.vibra = on;
    const bool suppressed = on && ((s.mode & 0x80) || !s.energy_ok || (s.gprs > 0 && s.data_link == 1) ||
                                   s.type == 2 || s.mode == ACC_MODE_DATA_CABLE || s.call_active);
    if (!suppressed) {
        P().vibra(on, level);
        EnergySend({static_cast<std::uint8_t>(on ? 33 : 32), 0x19, 2, static_cast<std::uint8_t>(on ? 100 : 0)});
    }
    P().nest(false);
    Reply(sender, {tid, ACC_VIBRA_CTRL_RESP, 0, 0});
}

// ---- Requests ----

void DetectionControl(void* sender, std::uint8_t tid, std::uint8_t value) {
    if (ACC_CHECK(value <= 1)) {
        if (value == 1 && !s.suspended) {
            Set(kDetectMask, true);
            Set(kHeadsetMask, true);
            StopHookPoll();
            Set(kHookPath, false);
            P().timer_stop(ACC_TIMER_DETECT);
            P().pin(true);
            s.suspended = true;
        } else if (value == 0 && s.suspended) {
            s.suspended = false;
            Set(kHeadsetStatus, true);
            if (s.mode & 0x34) HookPollRestart();
            Set(kDetectStatus, true);
            Set(kDetectMask, false);
            P().pin(false);
            if (!s.detect_pending) Detect(10);
        }
    }
    Reply(sender, {tid, ACC_DETECTION_CTRL_RESP, 0, 0});
}

bool AciBusyForClient() { return g_aci_busy || s.detect_pending || s.req_id != 0; }

void KeepRequester(void* sender, std::uint8_t id, std::uint8_t tid) {
    s.requester = sender ? P().keep(sender) : nullptr;
    s.req_id = id;
    s.req_tid = tid;
}

void SignalRead(void* sender, std::uint8_t tid) {
    if (AciBusyForClient()) {
        Reply(sender, SignalBlock(tid, ACC_SIGNAL_READ_RESP, 3, 0, 0));
        return;
    }
    KeepRequester(sender, ACC_SIGNAL_READ_REQ, tid);
    s.retries = s.restarts = 0;
    Set(kAciEnable, true);
    Attention(3);
}

void SignalWrite(void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    if (n < 10 || !ACC_CHECK(p[3] == 1)) {
        Reply(sender, {tid, ACC_SIGNAL_WRITE_RESP, 1, 0});
        return;
    }
    if (AciBusyForClient()) {
        Reply(sender, {tid, ACC_SIGNAL_WRITE_RESP, 3, 0});
        return;
    }
    if (!RealType()) {
        Reply(sender, {tid, ACC_SIGNAL_WRITE_RESP, 2, 0});
        return;
    }
    const auto mask = static_cast<std::uint16_t>(p[6] << 8 | p[7]);
    const auto values = static_cast<std::uint16_t>(p[8] << 8 | p[9]);
    if (!SetOutput(mask, values)) {
        Reply(sender, {tid, ACC_SIGNAL_WRITE_RESP, 2, 0});
        Set(kAciEnable, false);
        return;
    }
    KeepRequester(sender, ACC_SIGNAL_WRITE_REQ, tid);
    s.retries = s.restarts = 0;
    Set(kAciEnable, true);
    Attention(2);
}

void CarkitRequest(void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0], id = p[1];
    const bool carkit = (s.mode & 0x80) != 0;
    switch (id) {
        case ACC_CARKIT_OUTPUT_SET_REQ:
        case ACC_CARKIT_AUDIO_SET_REQ: {
            const std::uint8_t answer = static_cast<std::uint8_t>(id + 1);
            if (!carkit || n < 3) {
                Reply(sender, {tid, answer, 1, 0});
                return;
            }
            const std::uint8_t v = p[2];
            if (id == ACC_CARKIT_OUTPUT_SET_REQ) {
                if (!ACC_CHECK(v <= 1)) {
                    Reply(sender, {tid, answer, 1, 0});
                    return;
                }
                SetOutput(0x1000, v ? 0x1000 : 0);
            } else {
                if (!ACC_CHECK(v <= 2)) {
                    Reply(sender, {tid, answer, 1, 0});
                    return;
                }
                if (v == 0) {
                    SetOutput(0x0800, 0x0800);
                    SetOutput(0x0400, 0);
                } else if (v == 1) {
                    SetOutput(0x0C00, 0);
                } else {
                    SetOutput(0x0C00, 0x0C00);
                }
            }
            if (g_aci_busy) {
                s.outputs_pending = true;
            } else {
                Set(kAciEnable, true);
                Attention(4);
            }
            Reply(sender, {tid, answer, 0, 0});
            return;
        }
        case ACC_CARKIT_INPUT_READ_REQ:
            Reply(sender, {tid, ACC_CARKIT_INPUT_READ_RESP, static_cast<std::uint8_t>(carkit ? 0 : 1),
                           static_cast<std::uint8_t>(carkit && InputHigh(0x2000) ? 0 : 1)});
            return;
        case ACC_CARKIT_QUERY_REQ:
            Reply(sender, {tid, ACC_CARKIT_QUERY_RESP, static_cast<std::uint8_t>(carkit ? 0 : 1), 0});
            return;
        case ACC_CARKIT_INFO_REQ:
            Reply(sender, {tid, ACC_CARKIT_INFO_RESP, static_cast<std::uint8_t>(carkit ? 0 : 1), 1, 1, 0, 0, 0});
            return;
        case ACC_CARKIT_NAME_READ_REQ: {
            if (!carkit) {
                Reply(sender, {tid, ACC_CARKIT_NAME_READ_RESP, 1, 0});
                return;
            }
            Bytes b = {tid, ACC_CARKIT_NAME_READ_RESP, 0, 1, 0, 20};
            const char name[] = "JRT7 Box         ";  // 17 characters
            b.insert(b.end(), name, name + 17);
            b.push_back(0);
            Reply(sender, b);
            return;
        }
        default: return;
    }
}

void Common(void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    const std::uint8_t sub = n > 2 ? p[2] : 0;
    switch (sub) {
        case 1: return;
        case 2: {
            static constexpr char kBanner[] = "R740 accessory server";
            Bytes b = {tid, 0xF0, 3, 0, 23, 3, 3, 2, 5};
            b.insert(b.end(), kBanner, kBanner + sizeof kBanner);
            Reply(sender, b);
            return;
        }
        case 4:
        case 8: P().field_test(sender, p, n); return;
        case 0x12: Reply(sender, {tid, 0xF0, 0x13, 0, 25, 0, 0, 0}); return;
        default: Reply(sender, {tid, 0xF0, 1, 0xF0, 0, sub, 0, 0}); return;
    }
}

void NotIdentified(void* sender, const std::uint8_t* p) { Reply(sender, {p[0], 0xF0, 1, p[1], 0, 0, 0, 0}); }

// Minimum payload of each request of resource 0x1C.
std::uint32_t RequestLength(std::uint8_t id) {
    switch (id) {
        case ACC_VIBRA_CTRL_REQ:
        case ACC_VIBRA_INTENSITY_SET_REQ:
        case ACC_FORCE_MODE_REQ:
        case ACC_CARKIT_OUTPUT_SET_REQ:
        case ACC_CARKIT_AUDIO_SET_REQ:
        case ACC_DETECTION_CTRL_REQ: return 3;
        case ACC_SIGNAL_WRITE_REQ: return 4;
        default: return 2;
    }
}

void Request(void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0], id = p[1];
    if (n < RequestLength(id)) {
        NotIdentified(sender, p);
        return;
    }
    switch (id) {
        case ACC_VIBRA_CTRL_REQ:
            if (!ACC_CHECK(p[2] <= 1)) {
                Reply(sender, {tid, ACC_VIBRA_CTRL_RESP, 0, 0});
                return;
            }
            VibraControl(sender, tid, p[2]);
            return;
        case ACC_VIBRA_INTENSITY_SET_REQ:
            if (ACC_CHECK(p[2] <= 100)) {
                s.settings[0] = p[2];
                P().settings_write(s.settings);
            }
            Reply(sender, {tid, ACC_VIBRA_INTENSITY_SET_RESP, 0, 0});
            return;
        case ACC_MODE_READ_REQ: Reply(sender, {tid, ACC_MODE_READ_RESP, s.mode, ModeByte3()}); return;
        case ACC_FORCE_MODE_REQ: ForceMode(sender, tid, p[2]); return;
        case ACC_CARKIT_OUTPUT_SET_REQ:
        case ACC_CARKIT_INPUT_READ_REQ:
        case ACC_CARKIT_QUERY_REQ:
        case ACC_CARKIT_AUDIO_SET_REQ:
        case ACC_CARKIT_NAME_READ_REQ:
        case ACC_CARKIT_INFO_REQ: CarkitRequest(sender, p, n); return;
        case ACC_USER_MODE_READ_REQ: Reply(sender, {tid, ACC_USER_MODE_READ_RESP, s.settings[1], 0}); return;
        case ACC_DETECTION_CTRL_REQ: DetectionControl(sender, tid, p[2]); return;
        case ACC_STATUS_READ_REQ: {
            const Signals r = ReadSignals(s.lines);
            const bool any = r.mask || r.outputs;
            Reply(sender, Status(tid, ACC_STATUS_READ_RESP, any, r.mask, r.values, r.outputs));
            return;
        }
        case ACC_SIGNAL_READ_REQ: SignalRead(sender, tid); return;
        case ACC_SIGNAL_WRITE_REQ: SignalWrite(sender, p, n); return;
        case ACC_HEADSET_INT_IND: HeadsetEvaluation(); return;
        case ACC_DETECT_INT_IND: InterruptEvaluation(); return;
        case 0xF0: Common(sender, p, n); return;
        default: NotIdentified(sender, p); return;
    }
}

void SettingsLoad() {
    std::uint8_t r[ACC_SETTINGS_SIZE];
    if (P().settings_read(r)) std::memcpy(s.settings, r, sizeof r);
    else std::memcpy(s.settings, kDefaults, sizeof kDefaults);
}

}  // namespace

void acc_server_ports_set(const AccServerPorts* ports) { g_ports.store(ports ? ports : &kNone); }

std::uint8_t acc_frame_check(const std::uint8_t* bytes, unsigned n) {
    std::uint8_t x = 0;
    for (unsigned i = 0; i < n; ++i) x ^= bytes[i];
    return static_cast<std::uint8_t>(~x);
}

std::uint8_t acc_vibra_level(std::uint8_t intensity) {
    static constexpr std::uint8_t kTops[] = {6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100};
    if (intensity > 100) return 8;
    std::uint8_t level = 0;
    while (kTops[level] < intensity) ++level;
    return level;
}

void acc_server_construct() {
    s = State{};
    g_aci_busy = false;
    g_int_seen = false;
    g_reread = false;
    g_bias_bits = 0;
    SettingsLoad();
    Set(kDetectMask, true);
    Set(kHeadsetMask, true);
    // (The object registers the two interrupt handlers here.)
    g_bias_bits = static_cast<std::uint8_t>(g_bias_bits & ~1u);
    Identity(ACC_ID_UNKNOWN, ACC_ID_UNKNOWN, ACC_ID_UNKNOWN);
    Set(kAciEnable, false);
    Set(kPowerUp, false);
    Set(kHookArm, false);
    Set(kStartup, true);
    Set(kDetectStatus, true);
    Set(kDetectMask, false);
}

void acc_server_start() {
    s.detect_pending = true;
    g_int_seen = false;
    P().timer_start(ACC_TIMER_DETECT, 10);
    EnergySend({0x82, 0x00, 1, 0}, true);
}

void acc_server_deactivate() {
    for (std::uint8_t user : ACC_TIMER_USERS) P().timer_stop(user);
}

void acc_server_message(void* sender, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 2) return;
    switch (key) {
        case 0x0103: s.call_active = 1; return;
        case 0x0104:
        case 0x0109:
            s.call_active = 0;
            s.call_progress = false;
            return;
        case 0x0105:
        case 0x0153:
            s.call_progress = true;
            if (!s.suspended && (s.mode & 0x34)) {
                s.hook_latch = false;
                acc_mic_bias_request(1, ACC_BIAS_HOOK);
            }
            return;
        case 0x1721:
            if (n >= 11 && p[2] == 0 && p[3] == 1) s.energy_ok = (p[10] == 0 || p[10] == 2) ? 1 : 0;
            return;
        case 0x1701:
            if (n >= 7 && p[2] == 1) s.energy_ok = (p[6] == 0 || p[6] == 2) ? 1 : 0;
            return;
        case 0x171A: return;
        case 0x310A: ++s.gprs; return;
        case 0x310D:
            if (s.gprs) --s.gprs;
            return;
        case 0x4309:
            if (n >= 3 && p[2] == 3) {
                SettingsLoad();
                if ((s.mode & 0x20) && s.settings[1] == 0) ModeInd();
            }
            return;
        case 0xD70B:
            if (n < 5) return;
            if (p[2] == 20) {
                if (p[4] == 6) s.data_link = 0;
                else if (p[4] == 7) s.data_link = 1;
            } else if (p[2] == 27) {
                if (p[4] == 1 && !Is(3, 1)) {
                    s.mode = ACC_MODE_DATA_CABLE;
                    Identity(3, 1, 1);
                    StatusInd();
                    ModeInd();
                } else if (p[4] == 4 && s.type != ACC_ID_NONE) {
                    s.mode = ACC_MODE_NONE;
                    Identity(ACC_ID_NONE, ACC_ID_NONE, ACC_ID_NONE);
                    StatusInd();
                    ModeInd();
                }
            }
            return;
        case 0xD713:
            if (n < 5) return;
            if (p[4] != 0 && p[4] != 4) {
                Removal();
                s.retries = s.restarts = 0;
                Detect(60);
            } else {
                StatusInd();
                ModeInd();
                DropHookBias();
                Set(kHookPath, true);
                Set(kHookArm, true);
                Set(kHeadsetStatus, true);
                Set(kHeadsetMask, false);
            }
            return;
        case 0xD706: return;
        case 0x15C0:
            if (n < 3) return;
            s.mtc = p[2];
            HandleSignal(0x0040, 0);
            g_reread = true;
            InterruptEvaluation();
            return;
        default: break;
    }
    if ((key >> 8) == ACC_RESOURCE) {
        Request(sender, p, n);
        return;
    }
    NotIdentified(sender, p);
}

void acc_server_timer(std::uint8_t user) {
    switch (user) {
        case ACC_TIMER_HOOK: ButtonPoll(); return;
        case ACC_TIMER_DETECT: DetectionCycle(); return;
        case ACC_TIMER_INSERT: InsertionCheck(); return;
        case ACC_TIMER_IDENTIFY: IdentificationStart(); return;
        case ACC_TIMER_ACI: AciTimeout(); return;
        case ACC_TIMER_SETTLE: ButtonSettle(); return;
        case ACC_TIMER_LONG_PRESS: LongPress(); return;
        case ACC_TIMER_HOLD_OFF:
        case 0:
        case 6:
        case 19: return;
        default: ACC_CHECK(user == ACC_TIMER_HOLD_OFF); return;
    }
}

void acc_hook_poll() {
    switch (s.hook_phase) {
        case 0:
            if ((s.mode & 0x30) && !s.suspended && !s.call_progress && !(g_bias_bits & 2)) {
                Set(kHookPath, true);
                s.hook_phase = 1;
                P().os_timer_start(ACC_HOOK_POLL_STRICT_TIMER, 40);
            }
            return;
        case 1:
            if (s.mode & 0x34) {
                s.hook_latch = false;
                acc_mic_bias_request(1, ACC_BIAS_HOOK);
            }
            s.hook_phase = 2;
            P().os_timer_start(ACC_HOOK_POLL_STRICT_TIMER, 2);
            return;
        case 2:
            if (s.mode & 0x34) {
                if (HookInRange()) {
                    acc_headset_interrupt();
                } else {
                    DropHookBias();
                }
            }
            return;
        default: ACC_CHECK(s.hook_phase <= 2); return;
    }
}

void acc_mic_bias_request(std::uint8_t on, std::uint8_t requester) {
    if (!ACC_CHECK(requester == ACC_BIAS_HOOK || requester == ACC_BIAS_AUDIO)) return;
    P().bias_lock(true);
    const std::uint8_t bits = g_bias_bits;
    if (requester == ACC_BIAS_AUDIO) {
        g_bias_bits = static_cast<std::uint8_t>(on ? (bits | 2) : (bits & ~2));
        if ((s.mode & 0x34) && !s.suspended && !s.aci_mode) {
            const bool asic_on = P().kxp_read(kBias.reg, kBias.mask) != 0;
            if (on && !asic_on) {
                StopHookPoll();
                Arm();
            } else if (!on && !s.call_progress && asic_on) {
                Disarm();
                HookPollRestart();
            }
        }
    } else {
        g_bias_bits = static_cast<std::uint8_t>(on ? (bits | 1) : (bits & ~1));
        if (!s.hook_latch) {
            s.hook_latch = true;
            if (on) {
                if (!(bits & 2)) StopHookPoll();
                if (!s.aci_mode) Arm();
            } else if (bits & 2) {
                if (!s.aci_mode) Arm();
            } else {
                Disarm();
                if (!s.aci_mode) HookPollRestart();
            }
        }
    }
    Set(kBias, g_bias_bits != 0);
    P().bias_lock(false);
}

void acc_aci_completion(const AciCompletion* c) {
    if (!c) return;
    g_aci_busy = false;
    P().timer_stop(ACC_TIMER_ACI);
    P().hold(false);
    switch (c->kind) {
        case ACI_CLASS_ATTENTION: AttentionDone(c->id, c->result); break;
        case ACI_CLASS_VARIABLE_READ: IdentificationDone(c->id, c->result, c->buffer, c->count); break;
        case ACI_CLASS_WRITE: WriteDone(c->id, c->result); break;
        case ACI_CLASS_FIXED_READ: ReadDone(c->id, c->result, c->buffer); break;
        default: ACC_CHECK(c->kind >= 2 && c->kind <= 5); break;
    }
}

void acc_detect_interrupt() {
    const AccServerPorts& p = P();
    p.kxp_write(kDetectMask.reg, kDetectMask.mask, 1);
    p.kxp_write(kDetectStatus.reg, kDetectStatus.mask, 1);
    if (g_aci_busy) {
        p.kxp_write(kDetectMask.reg, kDetectMask.mask, 0);
    } else {
        const bool sent = p.post(ACC_DETECT_INT_IND);
        ACC_CHECK(sent);
        if (p.hook_installed() && !g_reread) p.hook_call();
    }
    g_int_seen = true;
}

void acc_headset_interrupt() {
    const AccServerPorts& p = P();
    p.kxp_write(kHeadsetMask.reg, kHeadsetMask.mask, 1);
    p.kxp_write(kHeadsetStatus.reg, kHeadsetStatus.mask, 1);
    g_bias_bits = static_cast<std::uint8_t>(g_bias_bits | 1);
    const bool sent = p.post(ACC_HEADSET_INT_IND);
    ACC_CHECK(sent);
}

AccServerView acc_server_view() {
    AccServerView v{};
    v.type = s.type, v.variant = s.variant, v.revision = s.revision, v.mode = s.mode, v.lines = s.lines;
    v.high_outputs = s.high_out, v.high_inputs = s.high_in;
    v.aci_busy = g_aci_busy, v.detect_pending = s.detect_pending, v.aci_mode = s.aci_mode;
    v.second_look = s.second_look, v.reread = g_reread, v.suspended = s.suspended;
    v.retries = s.retries, v.restarts = s.restarts, v.bias_bits = g_bias_bits, v.hook_phase = s.hook_phase;
    v.vibra = s.vibra;
    std::memcpy(v.settings, s.settings, sizeof v.settings);
    v.call_active = s.call_active, v.gprs = s.gprs, v.energy_ok = s.energy_ok, v.data_link = s.data_link;
    v.mtc = s.mtc;
    v.pending_id = s.req_id;
    return v;
}
