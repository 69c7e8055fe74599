// The natives of com.velto.mid.ui.DeviceControl. Each one answers from the
// device-control state below or sends one request to a phone server through
// the Java server's request machinery; a request whose answer is awaited
// suspends the calling Java thread, and the answer writes the result over
// the native's provisional 0 and resumes it. A result of 5 asks the Java
// half to call again.
//
// Results: 0 done; 1 refused (blocked by the device state, not in the
// foreground, lights not allowed); 2 invalid argument; 3 no memory for the
// request; 4 device states to be read first; 5 busy, call again; 6 device
// states to be read first, the profile's state already known.
#include "device_natives.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "conn_natives.h"
#include "host/fatal.h"
#include "java_api_ops.h"
#include "kmf_msg.h"
#include "ui_natives.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::NativeCall;

// The servers and their messages.
constexpr std::uint8_t kAcc = 0x1C, kEnergy = 0x17, kCall = 0x01, kProfile = 0x39, kLight = 0x3A;
constexpr std::uint8_t kVibraReq = 0x0C, kAccModeReq = 0x10, kChargerReq = 0x00, kCallListReq = 0x20,
                       kProfileReadReq = 0x01, kLightReq = 0x05;
constexpr std::uint8_t kAccModeInd = 0x12, kChargerInd = 0x21, kProfileInd = 0x0B, kCallInd = 0x0C, kLightInd = 0x07;
constexpr std::uint8_t kVibratingAlert = 6;

// Block bits.
constexpr std::uint8_t kBlockCall = 0x01, kBlockCharger = 0x02, kBlockProfile = 0x04, kBlockAccessory = 0x08;
constexpr std::uint8_t kBlockAny = 0x0F;
// Vibrator bits.
constexpr std::uint8_t kVibraOn = 0x01, kVibraStarting = 0x02, kVibraStoppedByDevice = 0x04;

// Light modes and the request's length.
constexpr std::uint8_t kLightOn = 1, kLightOff = 2, kLightFlash = 4;
constexpr std::uint32_t kLightRequestBytes = 16;
constexpr int kLowestLevel = 13;

// The application states of the Java server.
constexpr int kStateBackground = 1, kStateForeground = 2, kStateEnded = 3, kStateExiting = 4;

struct DeviceControlState {
    std::uint8_t block_flags = 0xFF;
    bool vibra_init_pending = true;
    bool light_init_pending = true;
    bool background = true;
    bool light_allowed = false;
    int light_status = 0;
    bool flashing = false;
    int saved_level = 0;
    int last_level = 0;
    std::uint8_t vibra_flags = 0;
};

DeviceControlState g_dc;
JavaWaiter g_waiter;
// The context the request machinery hands back (it must be non-null).
int g_context;

bool AnswerHandler(void*, std::uint32_t, void*, std::uint8_t* payload, std::uint16_t key);
bool IndicationHandler(void*, std::uint32_t, void*, std::uint8_t* payload, std::uint16_t key);
bool LightIndicationHandler(void*, std::uint32_t, void*, std::uint8_t* payload, std::uint16_t key);
bool AppStateHandler(void*, std::uint32_t, void* sender, std::uint8_t*, std::uint16_t);

// A request's message with its payload after the transaction byte; null
// without memory.
std::uint8_t* Message(std::uint32_t length, std::uint8_t id, const std::uint8_t* rest, std::uint32_t rest_length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (!m) return nullptr;
    std::memset(m, 0, length);
    m[1] = id;
    if (rest_length) std::memcpy(m + 2, rest, rest_length);
    return m;
}

// Sends a request whose answer the calling thread waits for: 0 (and the
// thread waits), 3 without memory, 5 when it cannot be sent now.
int SendAndWait(std::uint8_t resource, std::uint8_t* m) {
    if (!m) return 3;
    // One thread waits at a time: a second one calls again later.
    if (java_waiter_waiting(g_waiter)) {
        CM_KMFMes_Free(m);
        return 5;
    }
    if (!java_api_send(AnswerHandler, &g_context, 0, resource, m)) return 5;
    java_waiter_suspend(g_waiter);
    return 0;
}

bool SendNoWait(std::uint8_t resource, std::uint8_t* m) { return m && java_api_send(nullptr, nullptr, 2, resource, m); }

void VibraOffNoWait() {
    const std::uint8_t rest[] = {0, 0};
    SendNoWait(kAcc, Message(4, kVibraReq, rest, 2));
    g_dc.vibra_flags = static_cast<std::uint8_t>((g_dc.vibra_flags | kVibraStoppedByDevice) & ~(kVibraOn | kVibraStarting));
}

// The phone has no vibrator intensity control.
void IntensitySet() {}

bool InSet(std::uint8_t type) { return type == 0x80 || type == 0x81 || type == 0x02 || type == 0x40 || type == 0x41; }

void LightInit() {
    int state = 0;
    java_api_wait_state(AppStateHandler, &g_context, &state);
    if (state != kStateForeground) {
        g_dc.light_allowed = false;
        return;
    }
    java_api_subscribe(LightIndicationHandler, &g_context, kLight, kLightInd);
    g_dc.light_status = 0;
    if (java_api_suite_flag()) {
        std::uint8_t byte = 0;
        g_dc.light_allowed = java_api_engine_setting(1, &byte) && byte != 0;
    } else {
        g_dc.light_allowed = true;
    }
    g_dc.light_init_pending = false;
}

// The light request: the 16-byte control message with the display light's
// mode, the intensity and the timing sub-blocks.
std::uint8_t* LightMessage(std::uint8_t mode, int level, std::uint8_t timing_mode, std::uint8_t timing_time) {
    const std::uint8_t rest[] = {1,    mode, 0, 0, 0, 2, 3, 4, static_cast<std::uint8_t>(level), 0,
                                 5,    4,    timing_mode, timing_time};
    return Message(kLightRequestBytes, kLightReq, rest, sizeof rest);
}

int LightRequest(int level, int num, bool flash, bool wait, bool from_java) {
    if (g_dc.light_init_pending) LightInit();
    if (!g_dc.light_allowed) return 1;
    if (g_dc.flashing && from_java && !flash) {
        g_dc.saved_level = level;
        return 0;
    }
    std::uint8_t mode = kLightOff;
    if (level <= 0) {
        level = 0;
    } else {
        if (level < kLowestLevel) level = kLowestLevel;
        mode = flash ? kLightFlash : kLightOn;
    }
    if (!HOST_CHECK(level <= 256)) return 2;
    std::uint8_t* m = LightMessage(mode, level, 2, 0);
    if (!m) return 3;
    if (num != 0) {
        CM_KMFMes_Free(m);
        return 2;
    }
    if (!flash) g_dc.saved_level = level;
    const bool waiting = java_waiter_waiting(g_waiter);
    if (wait && waiting) {
        CM_KMFMes_Free(m);
        return 5;
    }
    if (wait ? !java_api_send(AnswerHandler, &g_context, 0, kLight, m) : !SendNoWait(kLight, m)) return wait ? 5 : 0;
    g_dc.light_status = level != 0 ? 1 : 0;
    if (flash) {
        g_dc.flashing = level != 0;
        g_dc.light_status = level != 0 ? 2 : 0;
    } else {
        g_dc.flashing = false;
    }
    if (wait) java_waiter_suspend(g_waiter);
    return 0;
}

// The restore request when the MIDlet leaves the display: on, level 100,
// timing {1, 15}, without waiting. False when it could not be sent.
bool LightRestore() {
    std::uint8_t* m = LightMessage(kLightOn, 100, 1, 15);
    if (!m) return false;
    const bool sent = SendNoWait(kLight, m);
    int state = 0;
    java_api_wait_state(AppStateHandler, &g_context, &state);
    return sent;
}

// ---- Answers, indications, the application state ----

bool AnswerHandler(void*, std::uint32_t, void*, std::uint8_t* payload, std::uint16_t key) {
    if (!HOST_CHECK(payload)) return true;
    const std::uint32_t n = kmf_payload_available(payload);
    const auto byte = [payload, n](std::uint32_t i) -> std::uint8_t { return i < n ? payload[i] : 0; };
    std::int32_t result = 0;
    switch (key) {
    case 0x3A06:
        result = byte(2) != 0 ? 1 : 0;
        break;
    case 0x1C0D:
        if (!(g_dc.vibra_flags & kVibraStarting)) IntensitySet();
        g_dc.vibra_flags = static_cast<std::uint8_t>((g_dc.vibra_flags & ~kVibraStarting) | kVibraOn);
        break;
    case 0x1C0F:
    case 0x1C11:
        if (byte(1) == 0x11) {
            if (InSet(byte(2))) g_dc.block_flags |= kBlockAccessory;
            else g_dc.block_flags &= static_cast<std::uint8_t>(~kBlockAccessory);
        }
        break;
    case 0x1701: {
        g_dc.block_flags &= static_cast<std::uint8_t>(~kBlockCharger);
        const std::uint32_t count = byte(3);
        for (std::uint32_t i = 0; i < count && 4 + 4 * i + 3 < n; ++i) {
            const std::uint8_t* s = payload + 4 + 4 * i;
            if (byte(2) == 1 && s[0] == 0 && s[2] == 1) {
                g_dc.block_flags |= kBlockCharger;
                break;
            }
        }
        break;
    }
    case 0x0121:
        if (byte(2) != 0) g_dc.block_flags |= kBlockCall;
        else g_dc.block_flags &= static_cast<std::uint8_t>(~kBlockCall);
        g_dc.vibra_init_pending = false;
        break;
    case 0x3902: {
        g_dc.block_flags &= static_cast<std::uint8_t>(~kBlockProfile);
        const std::uint32_t count = byte(3);
        std::uint32_t at = 4;
        for (std::uint32_t i = 0; i < count && at + 1 < n; ++i) {
            const std::uint32_t length = payload[at + 1];
            // A sub-block that does not lie wholly inside the answer ends
            // the scan.
            if (length < 2 || at + length > n) break;
            if (payload[at] == 2 && payload[at + 2] == kVibratingAlert && length > 8 && payload[at + 8] != 1) {
                g_dc.block_flags |= kBlockProfile;
                break;
            }
            at += length;
        }
        break;
    }
    default:
        // Any other answer to our request (an error report of the server)
        // still ends the wait: nothing changed.
        break;
    }
    java_waiter_resume_with(g_waiter, result);
    return true;
}

bool IndicationHandler(void*, std::uint32_t, void*, std::uint8_t* payload, std::uint16_t key) {
    if (!HOST_CHECK(payload)) return true;
    const std::uint32_t n = kmf_payload_available(payload);
    const auto byte = [payload, n](std::uint32_t i) -> std::uint8_t { return i < n ? payload[i] : 0; };
    const std::uint8_t before = g_dc.block_flags;
    bool changed = false;
    switch (key) {
    case 0x1721:
        if ((byte(2) << 8 | byte(3)) == 1) g_dc.block_flags ^= kBlockCharger;
        break;
    case 0x1C12:
        // The indication tells the accessory's state, as the answer does:
        // the same state told twice leaves the block as it is.
        if (InSet(byte(2))) g_dc.block_flags |= kBlockAccessory;
        else g_dc.block_flags &= static_cast<std::uint8_t>(~kBlockAccessory);
        break;
    case 0x390B:
        if (byte(3) == kVibratingAlert) {
            if (byte(8) != 1) g_dc.block_flags |= kBlockProfile;
            else g_dc.block_flags &= static_cast<std::uint8_t>(~kBlockProfile);
        }
        break;
    case 0x010C:
        if (byte(2) == 1) {
            if (!(g_dc.block_flags & kBlockCall)) {
                g_dc.block_flags |= kBlockCall;
                g_dc.vibra_flags =
                    static_cast<std::uint8_t>((g_dc.vibra_flags | kVibraStoppedByDevice) & ~(kVibraOn | kVibraStarting));
                if (java_conn_open()) VibraOffNoWait();
                IntensitySet();
            }
        } else {
            g_dc.block_flags &= static_cast<std::uint8_t>(~kBlockCall);
        }
        break;
    default:
        return true;
    }
    changed = changed || g_dc.block_flags != before;
    if ((((g_dc.block_flags & kBlockAny) && changed) || g_dc.background) &&
        (g_dc.vibra_flags & (kVibraOn | kVibraStarting)))
        VibraOffNoWait();
    return true;
}

bool LightIndicationHandler(void*, std::uint32_t, void*, std::uint8_t* payload, std::uint16_t) {
    if (!HOST_CHECK(payload)) return true;
    const std::uint32_t n = kmf_payload_available(payload);
    const std::uint8_t state = n > 3 ? payload[3] : 0;
    if (g_dc.light_status == 1 && state == 2) LightRequest(g_dc.last_level, 0, false, false, false);
    else if (g_dc.light_status == 2 && (state == 1 || state == 2)) LightRequest(100, 0, true, false, false);
    return true;
}

bool AppStateHandler(void*, std::uint32_t, void* sender, std::uint8_t*, std::uint16_t) {
    const auto state = static_cast<int>(reinterpret_cast<std::uintptr_t>(sender));
    if (state == kStateForeground) {
        g_dc.light_init_pending = true;
        g_dc.background = false;
        return true;
    }
    if (state != kStateBackground && state != kStateEnded && state != kStateExiting) return true;
    if (state == kStateExiting) {
        g_dc.light_init_pending = true;
        g_dc.vibra_init_pending = true;
        g_dc.block_flags = 0xFF;
    }
    if (g_dc.vibra_flags & (kVibraOn | kVibraStarting)) VibraOffNoWait();
    if (g_dc.flashing || g_dc.saved_level != 0) {
        if (!LightRestore()) {
            if (std::uint8_t* m = LightMessage(kLightOff, 0, 2, 0)) SendNoWait(kLight, m);
        }
        g_dc.light_allowed = false;
        g_dc.saved_level = 0;
        g_dc.flashing = false;
    }
    g_dc.background = true;
    return true;
}

// ---- The natives ----

void VibraRequest(NativeCall& call) {
    const int on = call.int_arg(0);
    if (on == 1 && ((g_dc.block_flags & kBlockAny) || g_dc.background)) return call.return_int(1);
    if (on == 0 && !(g_dc.vibra_flags & (kVibraOn | kVibraStarting))) return call.return_int(0);
    if (on == 1) g_dc.vibra_flags |= kVibraStarting;
    else g_dc.vibra_flags &= static_cast<std::uint8_t>(~(kVibraOn | kVibraStarting | kVibraStoppedByDevice));
    const std::uint8_t rest[] = {static_cast<std::uint8_t>(on == 1 ? 1 : 0), 0};
    const int result = SendAndWait(kAcc, Message(4, kVibraReq, rest, 2));
    // Not sent: the start is not pending.
    if (result != 0 && on == 1) g_dc.vibra_flags &= static_cast<std::uint8_t>(~kVibraStarting);
    call.return_int(result);
}

void VibraSetIntensity(NativeCall& call) {
    if (g_dc.vibra_init_pending) {
        int state = 0;
        java_api_wait_state(AppStateHandler, &g_context, &state);
        g_dc.background = state != kStateForeground;
        java_api_subscribe(IndicationHandler, &g_context, kAcc, kAccModeInd);
        java_api_subscribe(IndicationHandler, &g_context, kEnergy, kChargerInd);
        java_api_subscribe(IndicationHandler, &g_context, kProfile, kProfileInd);
        java_api_subscribe(IndicationHandler, &g_context, kCall, kCallInd);
        if (java_api_suite_flag()) {
            g_dc.block_flags &= static_cast<std::uint8_t>(~kBlockProfile);
            std::uint8_t byte = 0;
            if (!java_api_engine_setting(2, &byte) || byte == 0) g_dc.block_flags |= kBlockProfile;
            return call.return_int(6);
        }
        return call.return_int(4);
    }
    if ((g_dc.block_flags & kBlockAny) || g_dc.background) return call.return_int(1);
    IntensitySet();
    call.return_int(0);
}

void LightStart(NativeCall& call) {
    const int num = call.int_arg(0);
    const int level = call.int_arg(1);
    g_dc.last_level = level;
    const int result = LightRequest(level, num, false, true, true);
    call.return_int(result == 4 ? 0 : result);
}

void LightFlashRequest(NativeCall& call) {
    const int result = call.int_arg(0) != 0 ? LightRequest(100, 0, true, true, false)
                                            : LightRequest(g_dc.saved_level, 0, false, false, false);
    call.return_int(result == 1 || result == 3 || result == 5 ? result : 0);
}

void ReadChargingState(NativeCall& call) {
    const std::uint8_t rest[] = {1, 0};
    call.return_int(SendAndWait(kEnergy, Message(4, kChargerReq, rest, 2)));
}

void ReadAccessoryMode(NativeCall& call) {
    const std::uint8_t rest[] = {0, 0};
    call.return_int(SendAndWait(kAcc, Message(4, kAccModeReq, rest, 2)));
}

void ReadCallState(NativeCall& call) { call.return_int(SendAndWait(kCall, Message(2, kCallListReq, nullptr, 0))); }

void ReadUpfVibraState(NativeCall& call) {
    const std::uint8_t rest[] = {1, 1, 1, 4, 0xFF, kVibratingAlert};
    call.return_int(SendAndWait(kProfile, Message(8, kProfileReadReq, rest, sizeof rest)));
}

const kvm::NativeMethod kDeviceControl[] = {
    {"vibraRequest", "(I)I", VibraRequest},         {"vibraSetIntensity", "(I)I", VibraSetIntensity},
    {"lightStart", "(II)I", LightStart},            {"lightFlashRequest", "(I)I", LightFlashRequest},
    {"readChargingState", "()I", ReadChargingState}, {"readAccessoryMode", "()I", ReadAccessoryMode},
    {"readCallState", "()I", ReadCallState},        {"readUPFVibraState", "()I", ReadUpfVibraState},
};
const kvm::NativeTable kTables[] = {{"com/velto/mid/ui/DeviceControl", kDeviceControl, std::size(kDeviceControl)}};

}  // namespace

void device_natives_add(Tables& tables) {
    for (const kvm::NativeTable& t : kTables) tables.push_back(&t);
}

DeviceControlView device_control_view() {
    return {g_dc.block_flags, g_dc.vibra_flags, g_dc.vibra_init_pending, g_dc.light_init_pending, g_dc.background,
            g_dc.light_allowed, g_dc.light_status, g_dc.flashing, g_dc.saved_level, g_dc.last_level,
            java_waiter_waiting(g_waiter)};
}

void device_control_reset() {
    g_dc = DeviceControlState{};
    g_waiter = JavaWaiter{};
}

}  // namespace eldric_ui
