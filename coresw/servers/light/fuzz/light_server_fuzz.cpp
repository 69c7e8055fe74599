// Any payload on resource 0x3A, as a client may send it: the light server
// reads nothing past the payload, answers with the request's transaction id
// and runs its timers on what it was left with. Settings live in memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "light_server.h"

namespace {

std::uint8_t g_record[LIGHT_SETTINGS_SIZE] = {1, 1, 15, 5, 5, 1, 255, 255, 100, 50, 1, 2, 10, 10, 10};

void TimerStart(std::uint8_t, std::uint32_t) {}
void TimerStop(std::uint8_t) {}
void Sink(const std::uint8_t*, std::uint32_t) {}
void Report(std::uint8_t, std::uint8_t) {}
std::uint8_t Level(std::uint8_t level) { return level <= 100 ? 1 : 0; }
void Third(bool) {}
bool Read(std::uint8_t* r) {
    std::memcpy(r, g_record, LIGHT_SETTINGS_SIZE);
    return true;
}
bool Write(const std::uint8_t* r) {
    std::memcpy(g_record, r, LIGHT_SETTINGS_SIZE);
    return true;
}
const LightServerPorts kPorts = {TimerStart, TimerStop, Sink, Report, Level, Third, Read, Write};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool started = false;
    light_server_ports_set(&kPorts);
    if (!started) {
        light_server_construct();
        light_server_start();
        started = true;
    }
    if (size < 2) return 0;
    const auto key = static_cast<std::uint16_t>(data[0] & 1 ? 0x4309 : LIGHT_SERVER_RESOURCE << 8 | data[2 % size]);
    const auto reply = light_server_message(key, data + 1, static_cast<std::uint32_t>(size - 1));
    if (!reply.empty() && reply[0] != data[1]) std::abort();
    for (std::uint8_t user : {1, 2, 3, 6, 7, 8, 19, 20, 21}) light_server_timer(user);
    return 0;
}
