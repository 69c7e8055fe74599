// The parser's fuzz entry under the regular sanitizer builds: every seed of
// the fuzz target whole and cut short at every length, then a fixed series
// of pseudo-random texts made of versit fragments and stray bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "os_mem_ready.h"
#include "versit_parse_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(VersitParseFuzzReplay, SeedsWholeAndCutShortRunClean) {
    os_mem_ready_once();
    std::size_t seeds = 0;
    for (const auto& file : std::filesystem::directory_iterator(VERSIT_PARSE_SEEDS)) {
        std::ifstream in(file.path(), std::ios::binary);
        const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that fails to open reads as empty, so this check stops the test there instead of
        // letting the seed count as replayed.
        ASSERT_GT(input.size(), 2u) << file.path();
        // The bound is inclusive: a 3-byte seed gives four calls, with lengths 0, 1, 2 and 3, the
        // last being the whole seed.
        for (std::size_t n = 0; n <= input.size(); ++n)
            ASSERT_EQ(versit_parse_fuzz_one(input.data(), n), 0) << file.path() << " cut at " << n;
        ++seeds;
    }
    // An empty seed folder would skip the loop and pass without testing anything; this minimum
    // makes it fail.
    EXPECT_GE(seeds, 5u);
}

TEST(VersitParseFuzzReplay, PseudoRandomFragmentsRunClean) {
    os_mem_ready_once();
    static const char* const fragments[] = {
        "BEGIN:", "END:", "VCARD", "VCALENDAR", "VEVENT", "VMSG", "\r\n", "\r", "\n", " ", "\t", ":", ";", "=",
        "N", "TEL", "NOTE", "PHOTO", "TEXT", "SUMMARY", ";ENCODING=QUOTED-PRINTABLE", ";ENCODING=BASE64",
        ";CHARSET=UTF-8", ";CHARSET=ISO-2022-JP", ";CHARSET=UTF-7", ";CHARSET=SHIFT_JIS", "=41", "=\r\n", "\\n", "\\",
        "QUJD", "+IKw-", "\xC3", "\x1B$B", "\x1B(B", ".", "item1.",
    };
    // One generator with a constant seed feeds all inputs, so a failing index recurs on each run,
    // but adding or reordering draws changes every later input.
    std::mt19937 random(163);
    for (int i = 0; i < 3000; ++i) {
        Bytes input{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
        // Every tenth input has up to 399 parts, the others up to 59; with 0 parts only the two
        // leading bytes are passed.
        const int parts = static_cast<int>(random() % (i % 10 == 0 ? 400 : 60));
        for (int k = 0; k < parts; ++k) {
            if (random() % 6 == 0) {
                input.push_back(static_cast<std::uint8_t>(random()));
            } else {
                // The length comes from the terminating NUL, so a fragment cannot contain a zero
                // byte; those come only from the random bytes.
                const std::string f = fragments[random() % (sizeof fragments / sizeof fragments[0])];
                input.insert(input.end(), f.begin(), f.end());
            }
        }
        ASSERT_EQ(versit_parse_fuzz_one(input.data(), input.size()), 0) << "input " << i;
    }
}

}  // namespace
