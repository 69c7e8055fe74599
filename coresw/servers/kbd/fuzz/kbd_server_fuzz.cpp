// Any payload on resource 0x0C, as a tool on another device may send it:
// the keyboard server reads nothing past the payload, answers with the
// request's transaction id, and its timers' steps run on what it was left
// with. Indications and timers go to sinks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kbd_server.h"

namespace {

void TimerStart(std::uint8_t, std::uint16_t) {}
void TimerStop(std::uint8_t) {}
void Sink(const std::uint8_t*, std::uint32_t) {}
std::uint8_t NoKeys(std::uint8_t*, std::uint8_t) { return 0; }
std::uint8_t Up() { return 0; }
std::uint8_t Target() { return 8; }
bool Empty(std::uint16_t*, std::uint8_t*) { return false; }

const KbdServerPorts kPorts = {TimerStart, TimerStop, Sink, Sink, NoKeys, Up, Target, Empty};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kbd_server_ports_set(&kPorts);
    bool with_resource = false;
    const auto reply = kbd_server_message(data, static_cast<std::uint32_t>(size), &with_resource);
    if (!reply.empty() && size > 0 && reply[0] != data[0]) std::abort();
    for (std::uint8_t user : {KBD_TIMER_DEBOUNCE, KBD_TIMER_FOLLOW_UP, KBD_TIMER_LONG, KBD_TIMER_REPEAT})
        kbd_server_timer(user);
    if (size > 0 && (data[0] & 1)) kbd_server_reset();
    return 0;
}
