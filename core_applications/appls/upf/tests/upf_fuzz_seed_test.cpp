// Replays the profiles application's fuzz seeds: stored timed-profile
// records, name and settings answers, and a start-up chain with a timed
// profile, each whole and cut short at every length. With
// R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also written there.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdint>
#include <random>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "ooc.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "upf_book_msgs.h"
#include "upf_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fuzz_seed::Join;
using fuzz_seed::Step;

Bytes Names() {
    return {0, 0x02, 0, 2, 2, 16, 12, 1, 2, 1, 0, 6, 'A', 0, 'b', 0, 0, 0, 0, 0, 2, 12, 12, 1, 3, 0, 0, 4, 'C', 0, 0, 0};
}
Bytes TimedRecord() { return {0xD4, 0x07, 6, 10, 15, 0, 0, 2, 2, 0}; }
Bytes Time() { return {0, 0x0B, 1, 2, 1, 12, 1, 3, 0x07, 0xD4, 6, 10, 14, 0, 0, 0, 4, 4, 1, 0}; }

Bytes GroupAnswer(std::uint16_t group, const std::u16string& name) { return upf_book::Answer(group, name); }

// Selector 21 hands a payload to the application as the phonebook's read
// answer, 22 as its indication.
constexpr std::uint8_t kGroupAnswer = 21, kPhonebookInd = 22;

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        Join({Step(0, TimedRecord()), Step(1, Names()), Step(2, {0, 0x02, 0, 1, 2, 12, 5, 1, 1, 0, 0, 1, 0, 0, 0, 0})}),
        // The start-up: names, silent settings, the active profile (the
        // stored record of the payload), the time, the report answer.
        Join({Step(3, Names()), Step(3, {0, 0x02, 0, 1, 2, 12, 5, 1, 1, 0, 0, 1, 0, 0, 0, 0}),
              Step(kGroupAnswer, GroupAnswer(1, u"Family")), Step(kGroupAnswer, GroupAnswer(2, u"")),
              Step(kGroupAnswer, GroupAnswer(3, u"Club")), Step(kGroupAnswer, GroupAnswer(4, u"")),
              Step(kGroupAnswer, GroupAnswer(5, u"Work")),
              Step(5, {0, 0x06, 1, 4, 0xD4, 0x07, 6, 10, 15, 0, 0, 2, 2, 0}), Step(8, Time()),
              Step(9, {0, 0x0D, 1, 0}), Step(17, {0, 0x01, 0, 0}), Step(15, {0, 0x02, 0, 0, 0, 2}),
              Step(14, {0, 0x00, 0x02, 0xEA, 1}), Step(6, {0, 0x08, 1, 0}), Step(7, {0, 0x0B, 4, 11, 0, 0, 0, 1, 3}),
              Step(10, {0, 0x05, 1, 2, 1, 12, 1, 3, 0x07, 0xD4, 6, 12, 14, 0, 0, 0, 4, 4, 1, 0}),
              // The caller groups changed (memory 16) and read again.
              Step(kPhonebookInd, {0, 0x1E, 0, 16}), Step(kGroupAnswer, GroupAnswer(1, u"Kin")),
              Step(kGroupAnswer, {0, 0x08}), Step(kGroupAnswer, GroupAnswer(3, u"Club"))}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole)
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

TEST(UpfFuzzSeeds, ReplayWithoutFaults) {
    const unsigned taken = fuzz_seeds_replay(Seeds(), "upf", upf_fuzz_one);
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, UPF_FUZZ_UNTERMINATED) << "a name left without its terminator";
}

TEST(UpfFuzzSeeds, PseudoRandomInputsWithoutFaults) {
    std::mt19937 random(169);
    for (int n = 0; n < 400; ++n) {
        Bytes b;
        const int steps = 1 + static_cast<int>(random() % 12);
        for (int s = 0; s < steps; ++s) {
            const auto length = static_cast<std::uint8_t>(random() % 60);
            b.push_back(static_cast<std::uint8_t>(random() % 24));
            b.push_back(length);
            for (int k = 0; k < length; ++k) b.push_back(static_cast<std::uint8_t>(random() % 4 ? random() % 16 : random()));
        }
        EXPECT_LT(upf_fuzz_one(b.data(), b.size()), UPF_FUZZ_UNTERMINATED);
    }
}

}  // namespace
