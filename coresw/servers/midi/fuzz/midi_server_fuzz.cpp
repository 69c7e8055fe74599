// Any payload under any key the MIDI server takes, in whatever state the
// inputs before left it: the server reads nothing past a payload and every
// message to a client carries a message id. Its partners answer at once or
// not at all, as the input's bits say; the timers expire on request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "midi_log.h"
#include "midi_server.h"

namespace {

std::vector<std::uint8_t> g_bytes;
void Check(const std::uint8_t*, std::uint32_t n) {
    if (n < 2) std::abort();
}
void ToClient(void*, const std::uint8_t* b, std::uint32_t n) { Check(b, n); }
void* ToServer(std::uint8_t, const std::uint8_t* b, std::uint32_t n) {
    Check(b, n);
    return nullptr;
}
void ToSynth(const std::uint8_t* b, std::uint32_t n) { Check(b, n); }
void* Keep(void* s) { return s; }
void Release(void*) {}
void TimerStart(std::uint8_t, std::uint32_t) {}
void TimerStop(std::uint8_t) {}
void Init() {}
std::uint32_t Open(std::uint16_t, const std::uint8_t* data, std::uint32_t length, std::uint8_t, std::uint8_t,
                   std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {
    // Touch every byte handed over.
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < length; ++i) sum += data[i];
    return length == 0 ? 4 : (sum & 1);
}
std::uint32_t ReleaseCurrent() { return 0; }
std::uint32_t Volume(std::uint16_t, std::uint8_t level) { return level > 10 ? 0 : 0; }
bool Source(std::uint32_t, std::uint32_t index, std::vector<std::uint8_t>* out) {
    if (index & 1) return false;
    out->assign(16, 0x4D);
    return true;
}
const MidiServerPorts kPorts = {ToClient, nullptr, ToServer, ToSynth, Keep, Release, TimerStart, TimerStop,
                                Init,     Open,    ReleaseCurrent, Volume, Source};
void Indicate(const std::uint8_t* b, std::uint32_t n) { Check(b, n); }

constexpr std::uint16_t kKeys[] = {0xE100, 0xE900, 0x0B00, 0x1C0D, 0x171A, 0xE120, 0xE1F0, 0xE914};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool booted = false;
    static MidiServerPorts ports = kPorts;
    ports.indicate = Indicate;
    midi_server_ports_set(&ports);
    if (!booted || (size > 0 && data[0] == 0xFF)) {
        midi_server_core_construct();
        booted = true;
    }
    if (size < 2) return 0;
    const std::uint16_t base = kKeys[data[0] % (sizeof kKeys / sizeof kKeys[0])];
    const std::uint8_t* payload = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1);
    std::uint16_t key = base;
    if ((base & 0xFF) == 0 && base != 0xE100) key = static_cast<std::uint16_t>(base | payload[1 % length]);
    if (base == 0xE100) key = static_cast<std::uint16_t>(0xE100 | (payload[1 % length] & 0x1F));
    // No test request reaches the file services here: only the markers.
    if (key == 0xE120 && length > 2 && payload[2] != 3 && payload[2] != 5 && payload[2] != 6) return 0;
    if (key == 0xE120 && length > 2 && payload[2] == 3) return 0;
    g_bytes.assign(payload, payload + length);
    midi_server_core_message(reinterpret_cast<void*>(0x1000), key, g_bytes.data(), length, data[0], 0);
    if (data[0] & 0x80) midi_server_core_timer(static_cast<std::uint8_t>(1 + (data[0] & 1)));
    return 0;
}
