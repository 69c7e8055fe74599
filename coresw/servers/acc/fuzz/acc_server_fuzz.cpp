// Any payload under any of the accessory server's message keys, as a client
// or a peer on another device may send it: the server reads nothing past
// the payload, answers a request of resource 0x1C with its transaction id,
// and its timers and hook poll run on what it was left with. The settings
// live in memory; replies, indications and hardware go to sinks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "acc_server.h"

namespace {

std::uint8_t g_tid = 0;
bool g_check = false;
std::uint16_t g_detect = 737;
std::uint8_t g_settings[ACC_SETTINGS_SIZE] = {40, 0, 0};

void TimerStart(std::uint8_t, std::uint32_t) {}
void TimerStop(std::uint8_t) {}
std::uint32_t Remaining(std::uint8_t) { return 0; }
void OsStart(std::uint8_t, std::uint16_t) {}
void OsStop(std::uint8_t) {}
void Delay(std::uint16_t) {}
void Sink(const std::uint8_t*, std::uint32_t) {}
// The first reply to a request is its own (a kept requester answers later,
// with its own transaction id).
void Reply(void*, const std::uint8_t* b, std::uint32_t n) {
    if (g_check && n > 0 && b[0] != g_tid) std::abort();
    g_check = false;
}
void* Keep(void* s) { return s; }
void Release(void*) {}
bool Energy(const std::uint8_t*, std::uint32_t, bool) { return true; }
bool Media(const std::uint8_t*, std::uint32_t) { return true; }
bool Post(std::uint8_t) { return true; }
std::uint16_t Adc(std::uint8_t input) { return input == ACC_ADC_HOOK ? 100 : g_detect; }
std::uint16_t AdcAverage(std::uint8_t input, std::uint16_t) { return Adc(input); }
void Kxp(std::uint8_t, std::uint16_t, std::uint16_t) {}
std::uint16_t KxpRead(std::uint8_t, std::uint16_t) { return 0; }
void Switch(bool) {}
void Vibra(std::uint8_t, std::uint8_t) {}
void Command(std::uint8_t) {}
void Read(std::uint8_t, std::uint8_t, std::uint8_t) {}
void Fixed(std::uint8_t, std::uint8_t) {}
void Abort() {}
bool Idle() { return false; }
bool SettingsRead(std::uint8_t* r) {
    std::memcpy(r, g_settings, sizeof g_settings);
    return true;
}
bool SettingsWrite(const std::uint8_t* r) {
    std::memcpy(g_settings, r, sizeof g_settings);
    return true;
}
void FieldTest(void*, const std::uint8_t*, std::uint32_t) { g_check = false; }
bool NoHook() { return false; }
void NoCall() {}

const AccServerPorts kPorts = {TimerStart, TimerStop,  Remaining, OsStart, OsStop,    Delay,      Sink,
                               Reply,      Keep,       Release,   Energy,  Media,     Post,       Adc,
                               AdcAverage, Kxp,        KxpRead,   Switch,  Switch,    Vibra,      Switch,
                               Switch,     Switch,     Command,   Read,    Read,    Fixed,     Abort,      Idle,
                               SettingsRead, SettingsWrite, FieldTest, NoHook, NoCall, NoCall};

constexpr std::uint16_t kKeys[] = {0x1C00, 0x0103, 0x0104, 0x0105, 0x0109, 0x0153, 0x1721, 0x1701, 0x171A,
                                   0x310A, 0x310D, 0x4309, 0xD70B, 0xD713, 0xD706, 0x15C0};
constexpr std::uint8_t kTimers[] = {1, 13, 14, 15, 16, 17, 18, 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool booted = false;
    acc_server_ports_set(&kPorts);
    if (!booted || (size > 0 && data[0] == 0xFF)) {
        acc_server_construct();
        acc_server_start();
        booted = true;
    }
    if (size < 2) return 0;
    // The first byte picks the key (and, from its top bit, whether the
    // detection line is loaded); the rest is the payload.
    g_detect = (data[0] & 0x80) ? 300 : 737;
    const std::uint16_t base = kKeys[data[0] % (sizeof kKeys / sizeof kKeys[0])];
    const std::uint8_t* payload = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1);
    const std::uint16_t key = base == 0x1C00 ? static_cast<std::uint16_t>(base | payload[1 % length]) : base;
    g_tid = payload[0];
    g_check = base == 0x1C00 && length >= 2;
    acc_server_message(nullptr, key, payload, length);
    g_check = false;
    for (std::uint8_t user : kTimers) acc_server_timer(user);
    acc_hook_poll();
    // A completion of what the input chose, with the input's own bytes.
    if (length >= 3) {
        std::uint8_t buffer[32] = {};
        const std::size_t n = length - 3 < sizeof buffer ? length - 3 : sizeof buffer;
        std::memcpy(buffer, payload + 3, n);
        AciCompletion c{1, static_cast<std::uint8_t>(2 + payload[0] % 4), static_cast<std::uint8_t>(payload[1] % 12),
                        static_cast<std::uint8_t>(payload[2] % 2 ? 1 : 4), buffer, static_cast<std::uint8_t>(n)};
        acc_aci_completion(&c);
    }
    return 0;
}
