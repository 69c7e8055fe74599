// The SIM answer function's fuzz entry under the regular sanitizer build:
// answers at the text and alpha identifier limits cut at every length, then
// pseudo-random answers whose length bytes lie near the limits.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fake_sim_server.h"
#include "pb_physmem_fuzz_entry.h"

namespace pb_physmem_fuzz_replay_test {
namespace {

using fakesim::Bytes;

// Puts the byte alpha in front of the answer, the form in which both tests hand their input to
// pb_physmem_fuzz_one.
Bytes With(std::uint8_t alpha, const Bytes& answer) {
    Bytes b{alpha};
    b.insert(b.end(), answer.begin(), answer.end());
    return b;
}

TEST(PbPhysmemFuzzReplay, AnswersAtTheLimitsCutAtEveryLength) {
    const Bytes inputs[] = {
        With(50, fakesim::Record(1, 0x10, 7, 1, 3, std::u16string(49, u'n') + u"$", std::u16string(48, u'5'))),
        With(14, fakesim::Record(1, 0x10, 9, 1, 0, u"Ann" + std::u16string(10, u' ') + u"\u00BF", u"+1")),
        With(0, fakesim::Record(1, 0x10, 73, 1, 0, u"Ann", u"1")),
        With(255, fakesim::Record(1, 0x10, 109, 1, 0, std::u16string(51, u'n'), u"")),
        With(3, fakesim::Record(1, 0x10, 11, 1, 0, u"\u0416\u05E9\u00A5", u"")),
        With(14, Bytes{1, 0x12, 7, 1}),
    };
    // n runs up to and including the full size, so each input is also tried empty and uncut. The
    // last one has 5 bytes and gives 6 runs.
    for (const Bytes& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(pb_physmem_fuzz_one(in.data(), n), 0);
}

TEST(PbPhysmemFuzzReplay, PseudoRandomAnswersRunClean) {
    // The seed is fixed, so one build repeats the same answers on every run and a failing round
    // can be found again.
    std::mt19937 random(131);
    const std::uint8_t lists[] = {7, 9, 11, 73, 109, 0x55};
    const char16_t chars[] = {u'a', u' ', u'$', 0x00BF, 0x00A1, 0x00A3, 0x00A5, 0x0416, 0x05E9, 0x20AC, 0};
    for (int i = 0; i < 3000; ++i) {
        std::u16string name;
        // The length is drawn once, from 0 to 55, so names fall on both sides of 50 characters.
        for (unsigned k = random() % 56; k > 0; --k) name.push_back(chars[random() % 11]);
        Bytes answer = fakesim::Record(1, random() % 8 ? 0x10 : 0x12, lists[random() % 6],
                                       random() % 6 ? 1 : static_cast<std::uint8_t>(random()),
                                       static_cast<std::uint16_t>(random()), name, u"12");
        // The size check keeps index 8 inside the answer, which can be short when the name is
        // empty.
        if (random() % 4 == 0 && answer.size() > 9) answer[8] = static_cast<std::uint8_t>(random());
        // The + 1 lets the cut leave the whole answer as well as nothing.
        if (random() % 4 == 0) answer.resize(random() % (answer.size() + 1));
        // Two rounds in three take a first byte from 0 to 51, the others any byte value.
        const Bytes in = With(static_cast<std::uint8_t>(random() % 3 ? random() % 52 : random()), answer);
        ASSERT_EQ(pb_physmem_fuzz_one(in.data(), in.size()), 0);
    }
}

}  // namespace
}  // namespace pb_physmem_fuzz_replay_test
