// The read answer's fuzz entry under the regular sanitizer build: answers
// at the text limits cut at every length, then pseudo-random answers whose
// length bytes lie near the limits.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fake_sim_server.h"
#include "simpb_fuzz_entry.h"

namespace simpb_fuzz_replay_test {
namespace {

using fakesim::Bytes;

TEST(SimpbFuzzReplay, AnswersAtTheLimitsCutAtEveryLength) {
    Bytes unterminated = {1, 0x10, 7, 1, 0, 0, 0, 0, 51, 49};
    unterminated.resize(210, 0x41);
    const Bytes inputs[] = {
        fakesim::Record(1, 0x10, 7, 1, 3, std::u16string(50, u'n'), std::u16string(48, u'5')),
        fakesim::Record(1, 0x10, 7, 1, 0xFFFF, std::u16string(51, u'n'), u""),
        fakesim::Record(1, 0x10, 7, 1, 0, u"", std::u16string(49, u'5')),
        fakesim::Record(1, 0x10, 7, 1, 8, std::u16string(u"A\0B", 3), u"+1"),
        unterminated,
    };
    for (const Bytes& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(simpb_fuzz_one(in.data(), n), 0);
}

TEST(SimpbFuzzReplay, PseudoRandomAnswersRunClean) {
    std::mt19937 random(151);
    for (int i = 0; i < 3000; ++i) {
        Bytes in(random() % 230);
        for (auto& b : in) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random());
        if (in.size() > 9) {
            in[8] = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : random() % 56);
            in[9] = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : random() % 54);
        }
        ASSERT_EQ(simpb_fuzz_one(in.data(), in.size()), 0);
    }
}

}  // namespace
}  // namespace simpb_fuzz_replay_test
