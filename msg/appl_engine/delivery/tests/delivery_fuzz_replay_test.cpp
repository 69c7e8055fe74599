// The delivery port's fuzz entry over seeds (a message in pieces with a
// valid PDU, refused and short requests, the status query) and pseudo-
// random changes of them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "delivery_port_fuzz_entry.h"
#include "engine_test_support.h"
#include "mms_pdu_samples.h"

namespace delivery_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A fuzz record of request 7: selector 0, length, the request's data.
void AddPiece(Bytes& out, std::uint16_t p, std::uint32_t q, std::uint16_t r, std::uint16_t s, const Bytes& piece,
              std::size_t keep = 255) {
    Bytes request = {static_cast<std::uint8_t>(p >> 8),  static_cast<std::uint8_t>(p),
                     static_cast<std::uint8_t>(q >> 24), static_cast<std::uint8_t>(q >> 16),
                     static_cast<std::uint8_t>(q >> 8),  static_cast<std::uint8_t>(q),
                     static_cast<std::uint8_t>(r >> 8),  static_cast<std::uint8_t>(r),
                     static_cast<std::uint8_t>(s >> 8),  static_cast<std::uint8_t>(s)};
    request.insert(request.end(), 12, 0);
    request.insert(request.end(), piece.begin(), piece.end());
    if (request.size() > keep) request.resize(keep);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(request.size()));
    out.insert(out.end(), request.begin(), request.end());
}

class DeliveryPortFuzzReplay : public engine_test::EngineHeapCase {};

TEST_F(DeliveryPortFuzzReplay, SeedsAndPseudoRandomRequestsRunClean) {
    std::unique_ptr<MmsMessage> message(mms_samples::RetrieveConf(false, 1, 120));
    const Bytes pdu = mms_samples::Encode(*message, false).octets;
    ASSERT_GT(pdu.size(), 100u);
    ASSERT_LT(pdu.size(), 460u);
    std::vector<Bytes> seeds = {{}};
    // The PDU in pieces of up to 200 bytes, after a stray second piece.
    Bytes pieces;
    AddPiece(pieces, 4, 100000, 3, 2, {1, 2, 3, 4});
    const auto total = static_cast<std::uint32_t>(pdu.size());
    const auto count = static_cast<std::uint16_t>((total + 199) / 200);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t from = i * 200u, to = std::min<std::size_t>(from + 200, pdu.size());
        AddPiece(pieces, static_cast<std::uint16_t>(to - from), total, count, i + 1,
                 Bytes(pdu.begin() + from, pdu.begin() + to), 255);
    }
    seeds.push_back(pieces);
    // A piece that announces more than it carries, a short header, the
    // status query, an id of its own, a total above the limit.
    Bytes odd;
    AddPiece(odd, 9, 8, 1, 1, Bytes(8, 7));
    AddPiece(odd, 0, 0, 1, 1, {}, 21);
    odd.insert(odd.end(), {2, 0, 0x5B, 3, 1, 2, 3});
    AddPiece(odd, 1, 46081, 1, 1, {0x8C});
    AddPiece(odd, 2, 2, 1, 1, {0x8C, 0x84});
    seeds.push_back(odd);
    for (const Bytes& seed : seeds) ASSERT_EQ(delivery_port_fuzz_one(seed.data(), seed.size()), 0);
    std::uint32_t state = 740;
    for (int i = 0; i < 300; ++i) {
        Bytes b = seeds[1 + i % (seeds.size() - 1)];
        for (int k = 0; k < 6; ++k) {
            state = state * 1103515245u + 12345u;
            const std::size_t at = (state >> 8) % b.size();
            b[at] = static_cast<std::uint8_t>(state >> 24);
        }
        ASSERT_EQ(delivery_port_fuzz_one(b.data(), b.size()), 0) << "case " << i;
    }
}

}  // namespace

}  // namespace delivery_fuzz_replay_test
