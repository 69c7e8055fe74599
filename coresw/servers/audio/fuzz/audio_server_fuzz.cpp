// Any payload under any of the audio server's message keys, as a client or
// the accessory server may send it: the server reads nothing past the
// payload, answers a request of resource 0x0B with its transaction id, and
// its timers run on what it was left with. Everything outside goes to sinks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio_srv.h"

namespace {

std::uint8_t g_tid = 0;
bool g_check = false;

bool Reply(void*, const std::uint8_t* b, std::uint32_t n) {
    if (g_check && n > 0 && b[0] != g_tid) std::abort();
    g_check = false;
    return true;
}
void Sink(const std::uint8_t*, std::uint32_t) {}
void TimerStart(std::uint8_t, std::uint32_t) {}
void TimerStop(std::uint8_t) {}
void* Keep(void* s) { return s; }
void Release(void*) {}
void Hw(std::uint8_t) {}
void Hw2(std::uint8_t, bool) {}
void Flag(bool) {}
void None() {}

const AudServerPorts kPorts = {Reply, Sink, Sink, Sink, TimerStart, TimerStop, Keep, Release, Hw, Hw, Hw, Hw,
                               Hw,    Hw2,  Flag, Hw,   Hw,         Hw2,       Flag, Hw,      Hw, None, Flag};

constexpr std::uint16_t kKeys[] = {0x0B00, 0x15C0, 0x1C2E, 0x1C2F, 0x1C32, 0x1C34, 0x1CF0, 0x171A, 0x4309};
constexpr std::uint8_t kTimers[] = {1, 3, 5, 6, 8, 9, 12, 14, 15, 16, 17};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool booted = false;
    aud_server_ports_set(&kPorts);
    if (!booted || (size > 0 && data[0] == 0xFF)) {
        aud_server_construct();
        booted = true;
    }
    if (size < 2) return 0;
    // The first byte picks the key; the rest is the payload.
    const std::uint16_t base = kKeys[data[0] % (sizeof kKeys / sizeof kKeys[0])];
    const std::uint8_t* payload = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1);
    const std::uint16_t key = base == 0x0B00 ? static_cast<std::uint16_t>(base | payload[1 % length]) : base;
    g_tid = payload[0];
    g_check = base == 0x0B00 && length >= 2;
    aud_server_message(reinterpret_cast<void*>(0x1000), key, payload, length);
    g_check = false;
    // The second byte's bits pick timers to expire.
    if (length > 1 && (data[0] & 0x80))
        for (unsigned i = 0; i < sizeof kTimers; ++i)
            if (payload[1] & (1u << (i % 8))) aud_server_timer(kTimers[i]);
    return 0;
}
