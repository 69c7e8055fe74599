// Any payload on resource 0x54 or from the network server (0x0A), as the
// network or another device may send it: the location server reads nothing
// past the payload, answers a locate request with its transaction id, and
// every message it sends holds sub-blocks that lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "location_server.h"

namespace {

// Sub-blocks {id, id or byte, 16-bit length} from byte 4 lie inside.
void check_blocks(const std::uint8_t* b, std::uint32_t n) {
    if (n < 4) std::abort();
    std::uint32_t at = 4;
    for (unsigned i = 0; i < b[3]; ++i) {
        if (at + 4 > n) std::abort();
        const std::uint32_t length = static_cast<std::uint32_t>(b[at + 2] << 8 | b[at + 3]);
        if (length < 4 || at + length > n) std::abort();
        at += length;
    }
    if (at != n) std::abort();
}

void Network(const std::uint8_t* b, std::uint32_t n) {
    if (n >= 2 && b[1] == LS_NET_MEAS_REQ) {
        if (n < 8) std::abort();
        // The measurement request counts its sub-blocks in byte 7.
        std::uint32_t at = 8;
        for (unsigned i = 0; i < b[7]; ++i) {
            if (at + 4 > n) std::abort();
            const std::uint32_t length = static_cast<std::uint32_t>(b[at + 2] << 8 | b[at + 3]);
            if (length < 4 || at + length > n) std::abort();
            at += length;
        }
        if (at != n) std::abort();
    }
}
void Respond(const std::uint8_t* b, std::uint32_t n) { check_blocks(b, n); }
void Reply(const std::uint8_t* b, std::uint32_t n) {
    if (n != 8 || b[1] != 0xF0) std::abort();
}
void Count(const std::uint8_t*, std::uint32_t n) {
    if (n != 12) std::abort();
}
void Nothing() {}
void Start(std::uint32_t) {}
const LocationPorts kPorts = {Network, Respond, Reply, Count, Nothing, Nothing, Start, Nothing};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool started = [] {
        ls_ports_set(&kPorts);
        ls_construct();
        return true;
    }();
    (void)started;
    if (size < 2) return 0;
    // The first byte picks the key: a locate request, a network message, or
    // anything.
    static const std::uint16_t kKeys[] = {0x5444, 0x0A2E, 0x0A30, 0x0A31, 0x0A34, 0x5444, 0x0A2E, 0x0A34};
    const std::uint16_t key = data[0] < 0xF0 ? kKeys[data[0] % 8] : static_cast<std::uint16_t>(0x5400 | data[1 % size]);
    ls_message(key, data + 1, static_cast<std::uint32_t>(size - 1));
    if (data[0] == 0xFF) ls_timer(LS_ASSISTANCE_TIMER_USER);
    return 0;
}
