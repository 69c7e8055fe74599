/*
 * Checks a link channel in both directions against raw input bytes. One channel serves the whole
 * input; each record becomes a KMF block that the channel converts to an engine message, whose ids
 * and data are compared with the record. The channel then builds a block from that message, which
 * must repeat the readable payload. The expected values come from the input, not from the block,
 * which is handed to the channel.
 */
#include "link_channel_fuzz_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "link_channel.h"

namespace {

constexpr unsigned kMaxRecords = 200;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "link channel fuzz: %s\n", what);
    std::abort();
}

}  // namespace

int link_channel_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool ids = data[0] & 1;
    LinkChannel channel(nullptr, nullptr, ids);
    std::size_t at = 1;
    for (unsigned records = 0; records < kMaxRecords && at + 4 <= size; ++records) {
        // The loop condition keeps size - at - 4 from wrapping. A count larger than the rest is
        // cut: with size 10, at 1 and a count of 200, n is 5.
        const std::uint32_t n = std::min<std::size_t>(data[at], size - at - 4);
        const std::uint16_t length_field = static_cast<std::uint16_t>(data[at + 1] | data[at + 2] << 8);
        const std::uint8_t resource = data[at + 3];
        const std::uint8_t* payload = data + at + 4;
        at += 4 + n;

        std::uint8_t* p = CM_KMFMes_Alloc(n);
        if (!p) fail("no message block");
        std::memcpy(p, payload, n);
        std::uint8_t* h = p - KMF_HEADER_SIZE;
        zn_resource_set(h, resource);
        if (length_field != 0xFFFF) zn_length_set(h, length_field);
        // The length field counts two bytes more than the payload, so 7 claims 5 bytes, and 0 or 1
        // claim none. A field of 10 over 3 real bytes claims 8, and the next line limits that to
        // 3.
        const std::uint32_t claimed = length_field == 0xFFFF ? n : (length_field >= 2 ? length_field - 2u : 0u);
        const std::uint32_t available = std::min(claimed, n);

        EngineMessage* m = channel.convert(p);
        if (ids && available < 2) {
            if (m) fail("a message too short for its ids was taken");
            continue;
        }
        if (!m) fail("a message was dropped");
        if (!m->payload()) fail("a message without a buffer");
        const std::uint32_t skip = ids ? 2 : 0;
        const std::vector<std::uint8_t> want(payload + skip, payload + available);
        const std::uint8_t* got = m->payload_data();
        if (m->payload_length() != want.size() || (!want.empty() && std::memcmp(got, want.data(), want.size()) != 0)) {
            fail("data other than the block's");
        }
        // With ids, the payload 05 0C AA means transaction 5, id 12 and the data AA; without them
        // the resource byte is the id and the transaction is 0.
        const std::uint32_t id = ids ? payload[1] : resource;
        const std::uint32_t transaction = ids ? payload[0] : 0;
        if (m->message_id() != id || m->transaction_id() != transaction) fail("wrong ids");

        // Built again: the same bytes after the header, length field + 2.
        std::uint8_t* built = channel.build(m, channel.header_template(), channel.header_length());
        if (!built) fail("no message built");
        if (zn_length(built) != available + 2 || std::memcmp(built + KMF_HEADER_SIZE, payload, available) != 0) {
            fail("the message built again differs");
        }
        engine_free(built);
    }
    return 0;
}
