// Any payload under any of the time server's message keys, as a client or a
// peer on another device may send it: the server reads nothing past the
// payload, answers with the request's transaction id, and its timers' steps
// run on what it was left with. Records live in memory; replies,
// indications and timers go to sinks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "kavo_rtc.h"
#include "time_server.h"

namespace {

std::uint8_t g_tid = 0;
bool g_check = false;

void TimerStart(std::uint8_t, std::uint32_t) {}
void TimerStop(std::uint8_t) {}
void Sink(const std::uint8_t*, std::uint32_t) {}
// The first reply to a request of resource 0x19 is its own (queued ones
// answer later, with theirs).
void Reply(void*, const std::uint8_t* b, std::uint32_t n) {
    if (g_check && n > 0 && b[0] != g_tid) std::abort();
    g_check = false;
}
void Send(std::uint8_t, const std::uint8_t*, std::uint32_t) {}
void* Keep(void* sender) { return sender; }
void Proxy(void*) {}
void Ack(int) {}
void Fail(std::uint32_t) {}
std::uint8_t Mode() { return 1; }
std::uint8_t Target() { return 1; }
std::uint8_t Startup() { return 1; }
const TimeServerPorts kPorts = {TimerStart, TimerStop, Sink, Reply, Send, Keep, Proxy, Ack, Fail, Mode, Target, Startup};

std::map<std::uint32_t, std::vector<std::uint8_t>> g_store;
bool Read(std::uint8_t group, std::uint16_t record, std::vector<std::uint8_t>* out) {
    auto it = g_store.find(static_cast<std::uint32_t>(group) << 16 | record);
    if (it == g_store.end()) return false;
    *out = it->second;
    return true;
}
void Write(std::uint8_t group, std::uint16_t record, const void* data, std::uint32_t n) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    g_store[static_cast<std::uint32_t>(group) << 16 | record] = std::vector<std::uint8_t>(b, b + n);
}
const TimeStorePorts kStore = {Read, Write};

constexpr std::uint16_t kKeys[] = {0x1900, 0x0A27, 0x15C0, 0x4309, 0xF204, 0xF629, 0xFCB0, 0x1564};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool booted = false;
    time_store_ports_set(&kStore);
    time_server_ports_set(&kPorts);
    if (!booted || (size > 0 && data[0] == 0xFF)) {
        g_store.clear();
        kavo_rtc_seconds_set(0);
        time_server_construct();
        time_server_start();
        time_server_activated();
        booted = true;
    }
    if (size < 2) return 0;
    // The first byte picks the key; the rest is the payload.
    const std::uint16_t base = kKeys[data[0] % (sizeof kKeys / sizeof kKeys[0])];
    const std::uint8_t* payload = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1);
    const std::uint16_t key = base == 0x1900 ? static_cast<std::uint16_t>(base | payload[1 % length]) : base;
    g_tid = payload[0];
    g_check = base == 0x1900;
    time_server_message(nullptr, key, payload, length);
    g_check = false;
    for (std::uint8_t user = TIME_TIMER_CALIBRATION_WRITE; user <= TIME_TIMER_DEFERRED_MINUTE; ++user)
        time_server_timer(user);
    kavo_rtc_seconds_set(static_cast<std::int32_t>(kavo_rtc_seconds_get() + 61));
    return 0;
}
