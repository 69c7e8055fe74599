/*
 * Plays one byte string as port writes against a peer that lives for a single call, and packs
 * lists of writes into such strings. The inbox is emptied before the peer starts, so the final
 * count belongs to this input; a failed start or a missed rest aborts, which libFuzzer reports as
 * a crash.
 */
#include "network_peer_fuzz.h"

#include <cstdio>
#include <cstdlib>

#include "NetworkPeer.h"
#include "SimOS.h"
#include "router_side.h"

int network_peer_fuzz_one(const std::uint8_t* data, std::size_t size) {
    router_side::ports();
    router_side::inbox_clear();
    NetworkPeer peer;
    if (!peer.Start(router_side::ports().toMobile)) {
        std::fprintf(stderr, "network_peer_fuzz: the peer does not start\n");
        std::abort();
    }
    std::size_t at = 0;
    while (at < size) {
        std::size_t length = data[at++];
        if (at < size) length |= static_cast<std::size_t>(data[at++]) << 8;
        // Bytes 05 00 41 42 ask for 5 but write 2; a lone last byte gives an empty write.
        if (length > size - at) length = size - at;
        HWOutput(router_side::ports().toNetwork, static_cast<std::uint32_t>(length), data + at);
        at += length;
    }
    // A peer that never comes to rest is a fault of its own.
    if (!peer.WaitForIdle(60000)) {
        std::fprintf(stderr, "network_peer_fuzz: the peer did not come to rest\n");
        std::abort();
    }
    peer.Stop();
    return static_cast<int>(router_side::inbox_size());
}

std::vector<std::uint8_t> network_peer_fuzz_input(const std::vector<std::vector<std::uint8_t>>& writes) {
    std::vector<std::uint8_t> out;
    for (const auto& w : writes) {
        // Low byte first: 300 bytes give 2C 01. A write may hold at most 65535 bytes.
        out.push_back(static_cast<std::uint8_t>(w.size() & 0xFF));
        out.push_back(static_cast<std::uint8_t>(w.size() >> 8));
        out.insert(out.end(), w.begin(), w.end());
    }
    return out;
}
