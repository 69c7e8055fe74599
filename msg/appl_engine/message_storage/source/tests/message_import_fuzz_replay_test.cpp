// The import session's fuzz entry under the regular sanitizer build:
// seeds of an encoded PDU in pieces and at the limits, then pseudo-random
// piece sequences made from them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "message_import.h"
#include "message_import_fuzz_entry.h"
#include "message_store_fs_support.h"
#include "mms_message.h"
#include "mms_pdu_samples.h"

namespace message_import_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends one record of the fuzz input: total in two bytes with the low one first, count and
// number in a byte each, the length in two bytes, then data[from, to). A total or length above
// 0xFFFF would lose its high bits here. The caller keeps from <= to <= data.size(), or the length
// wraps.
void AddPiece(Bytes& out, std::uint32_t total, std::uint8_t count, std::uint8_t number, const Bytes& data,
              std::size_t from, std::size_t to) {
    out.push_back(static_cast<std::uint8_t>(total));
    out.push_back(static_cast<std::uint8_t>(total >> 8));
    out.push_back(count);
    out.push_back(number);
    const std::size_t length = to - from;
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
               data.begin() + static_cast<std::ptrdiff_t>(to));
}

// Each seed is a whole fuzz input of two or three records. RetrieveConf hands over the message, so
// it is deleted once its octets are copied out.
std::vector<Bytes> Seeds() {
    MmsMessage* message = mms_samples::RetrieveConf(false, 2, 200);
    const Bytes pdu = mms_samples::Encode(*message, false).octets;
    delete message;
    const auto n = static_cast<std::uint32_t>(pdu.size());
    std::vector<Bytes> seeds(6);
    // The PDU in order in three pieces. The offsets rely on an encoded PDU of at least 100 bytes.
    AddPiece(seeds[0], n, 3, 1, pdu, 0, 50);
    AddPiece(seeds[0], n, 3, 2, pdu, 50, 100);
    AddPiece(seeds[0], n, 3, 3, pdu, 100, n);
    // A complete one-piece message twice, so the second starts after a finished one.
    AddPiece(seeds[1], n, 1, 1, pdu, 0, n);
    AddPiece(seeds[1], n, 1, 1, pdu, 0, n);
    // Piece 1 repeated before piece 2, a number out of order.
    AddPiece(seeds[2], n, 2, 1, pdu, 0, 10);
    AddPiece(seeds[2], n, 2, 1, pdu, 0, 10);
    AddPiece(seeds[2], n, 2, 2, pdu, 10, n);
    const Bytes big(kImportLimit, 0);
    // A total at the limit, then one above it with the same count and number.
    AddPiece(seeds[3], kImportLimit, 2, 1, big, 0, 1000);
    AddPiece(seeds[3], kImportLimit + 1, 2, 1, big, 0, 1000);
    // Total 0 with count 1 and with count 0, then a total of 10 that piece 1 already fills, so
    // piece 2 brings an eleventh byte.
    AddPiece(seeds[4], 0, 1, 1, pdu, 0, 0);
    AddPiece(seeds[4], 0, 0, 1, pdu, 0, 0);
    AddPiece(seeds[4], 10, 2, 1, pdu, 0, 10);
    AddPiece(seeds[4], 10, 2, 2, pdu, 0, 1);
    // The last piece holds a single byte.
    AddPiece(seeds[5], n, 2, 1, pdu, 0, n - 1);
    AddPiece(seeds[5], n, 2, 2, pdu, n - 1, n);
    return seeds;
}

class MessageImportFuzzReplay : public store_test::StoreFsCase {};

TEST_F(MessageImportFuzzReplay, RunsCleanOverSeedsAndPseudoRandomPieceSequences) {
    const std::vector<Bytes> seeds = Seeds();
    for (const Bytes& seed : seeds) ASSERT_EQ(message_import_fuzz_one(seed.data(), seed.size()), 0);
    ASSERT_EQ(message_import_fuzz_one(nullptr, 0), 0);
    // The fixed seed gives the same 300 inputs on each run, so the i printed on a failure finds
    // the input again.
    std::mt19937 random(46080);
    for (int i = 0; i < 300; ++i) {
        Bytes b = seeds[random() % seeds.size()];
        // Overwrites 0 to 5 bytes, headers included. This comes before the cut: the seeds are
        // never empty, but a cut input can be, and the remainder by b.size() would then divide by
        // zero.
        for (int k = random() % 6; k > 0; --k) b[random() % b.size()] = static_cast<std::uint8_t>(random());
        // One input in four on average loses its end, at any length from 0 to one byte short, so
        // headers and data can stop anywhere.
        if (random() % 4 == 0) b.resize(random() % b.size());
        ASSERT_EQ(message_import_fuzz_one(b.data(), b.size()), 0) << i;
    }
}

}  // namespace

}  // namespace message_import_fuzz_replay_test
