// The ringing-tone decoder's fuzz entry under the regular sanitizer build:
// streams of the tests' writer cut at every length, then a fixed series of
// pseudo-random streams that mostly start with a sound command.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem_ready.h"
#include "ringtone_fuzz_entry.h"
#include "ringtone_writer.h"

namespace {

TEST(RingtoneFuzzReplay, StreamsCutShortAndPseudoRandomStreamsRunClean) {
    os_mem_ready_once();
    const std::u16string title = u"Tune";
    ringtone_test::StreamWriter w;
    w.Commands(3).Unicode().CancelUnicode().Sound(&title, 3).Pattern(0, 2, 4).Style(1).Note(1, 1, 0).Note(1, 1, 0);
    w.Tempo(3).Pattern(1, 0, 0).Pattern(0, 1, 0).End();
    const std::vector<std::uint8_t>& whole = w.bytes();
    for (std::size_t n = 0; n <= whole.size(); ++n) ASSERT_EQ(ringtone_fuzz_one(whole.data(), n), 0) << n;

    std::mt19937 random(2203);
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(i % 10 == 0 ? random() % 600 : random() % 60);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        if (input.size() >= 2 && random() % 2) {
            input[0] = static_cast<std::uint8_t>(1 + random() % 3);
            input[1] = static_cast<std::uint8_t>(29 << 1 | (random() % 2));  // sound, song type 1 or 2 follows
        }
        ASSERT_EQ(ringtone_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
