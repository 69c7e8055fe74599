// Replays the IrLMP fuzz target's seeds in a started phone OS: LM-PDUs of
// every class to each LSAP, IAS queries and answers of every value type,
// and connectionless messages of one and several segments; each whole and
// cut short at every length. With R740_WRITE_FUZZ_SEEDS set to a folder the
// seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irlmp_fuzz.h"
#include "irlmp_phone.h"
#include "os_mem.h"
#include "seed_replay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fuzz_seed::Join;
using fuzz_seed::Step;

Bytes seed_text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes seed_query(const std::string& cls, const std::string& attribute) {
    Bytes q{static_cast<std::uint8_t>(cls.size())};
    for (char c : cls) q.push_back(static_cast<std::uint8_t>(c));
    q.push_back(static_cast<std::uint8_t>(attribute.size()));
    for (char c : attribute) q.push_back(static_cast<std::uint8_t>(c));
    return q;
}

Bytes seed_with(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::vector<Bytes> irlmp_seeds() {
    const Bytes obex = seed_query("IrDA:OBEX", "IrDA:TinyTP:LsapSel");
    const Bytes segment(60, 0x33);
    std::vector<Bytes> whole = {
        // LM-PDUs on the connected link, secondary, every machine waiting.
        Join({{0x00}, Step(0, {0x80, 0x05, 0x01, 0x00}), Step(0, seed_with({0x00, 0x05, 0x84}, obex)),
              Step(0, {0x80, 0x05, 0x02, 0x01})}),
        Join({{0x00}, Step(0, {0x82, 0x15, 0x01, 0x00, 0x03}), Step(0, {0x02, 0x15, 0x01, 'a', 'b'}),
              Step(0, {0x82, 0x16, 0x01, 0x00}), Step(0, {0x82, 0x15, 0x02, 0x01})}),
        Join({{0x00}, Step(0, {0x88, 0x13, 0x01, 0x00}), Step(0, {0x08, 0x13, 'e', 'c', 'h', 'o'})}),
        Join({{0x00}, Step(0, {0x86, 0x12, 0x01, 0x00}), Step(0, {0x82, 0x12, 0x03, 0x00})}),
        // Primary in link mode 1, the client and service waiting for confirms.
        Join({{0x87 | 0x10}, Step(0, {0x81, 0x00, 0x81, 0x00}),
              Step(0, {0x01, 0x00, 0x84, 0x00, 0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x02}),
              Step(0, {0x01, 0x00, 0xC4, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x03, 'a', 'b', 'c'}),
              Step(0, {0x01, 0x00, 0x84, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x02, 0x01, 0x00}),
              Step(0, {0x82, 0x05, 0x81, 0x00, 0x03}), Step(0, {0x84, 0x07, 0x01, 0x00})}),
        // IAS queries straight to the lookup, answered.
        Join({{0x00}, Step(2, obex), Step(2, seed_query("Device", "DeviceName")), Step(2, seed_query("PnP", "Version")),
              Step(2, seed_query("IrDA", "Name")), Step(2, seed_query("Velto:Info", "Parameters")),
              Step(2, seed_query("IrDA:TELECOM", "Parameters"))}),
        // IAS answers straight to the parser.
        Join({{0x00}, Step(3, {0x00, 0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x02}),
              Step(3, {0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x02, 0x01, 0x00}),
              Step(3, seed_with({0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x05}, seed_text("hello"))), Step(3, {0x01}),
              Step(3, {0x02}), Step(3, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00})}),
        // Connectionless messages: two segments, one-based, and out of order.
        Join({{0x00}, Step(1, seed_with({0x70, 0x70, 0x01, 0x10}, segment)), Step(1, {0x70, 0x70, 0x01, 0x11, 'z'})}),
        Join({{0x00}, Step(1, seed_with({0x70, 0x70, 0x01, 0x21}, segment)), Step(1, {0x70, 0x70, 0x01, 0x22, 'z'})}),
        Join({{0x00}, Step(1, seed_with({0x70, 0x70, 0x01, 0x20}, segment)), Step(1, {0x70, 0x70, 0x01, 0x22, 'z'})}),
    };
    // Fifteen full segments, and a last one past the buffer.
    Bytes full{0x00};
    for (std::uint8_t i = 0; i < 15; ++i) {
        Bytes seg = seed_with({0x70, 0x70, 0x01, static_cast<std::uint8_t>(0xE0 | i)}, segment);
        if (i == 14) seg.push_back(0x44);
        full = Join({full, Step(1, seg)});
    }
    whole.push_back(full);

    std::vector<Bytes> all;
    for (const Bytes& s : whole) {
        all.push_back(s);
        for (std::size_t cut = 1; cut < s.size(); ++cut) all.emplace_back(s.begin(), s.begin() + cut);
    }
    return all;
}

IRLMP_PHONE_TEST(IrlmpFuzzSeeds, ReplayedWithoutFaultOrLeftoverMemory) {
    const std::vector<Bytes> all = irlmp_seeds();
    irlmp_fuzz_one(all[0].data(), all[0].size());  // the first run's lasting blocks
    const std::uint32_t before = kt::live_blocks();
    const unsigned steps = fuzz_seeds_replay(all, "irlmp", [](const std::uint8_t* d, std::size_t n) {
        return irlmp_fuzz_one(d, n);
    });
    EXPECT_GT(steps, all.size());
    // The connectionless messages delivered wait with the manager (one at a
    // time); everything else was released.
    EXPECT_LE(kt::live_blocks(), before + 1);
}

}  // namespace
