// The call-control response parser's fuzz entry under the regular
// sanitizer build: responses of every length up to past the longest the
// card sends, built of the objects the parser knows with lengths around
// their limits, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem.h"
#include "upl_atk_cc_fuzz_entry.h"

namespace upl_atk_cc_fuzz_replay_test {

namespace {

TEST(UplAtkCcFuzzReplay, ObjectSeriesAndPseudoRandomResponsesRunClean) {
    os_block_init(os_block_set_table);
    os_heap_init();
    std::mt19937 random(112);
    const std::uint8_t tags[] = {0x06, 0x86, 0x09, 0x0A, 0x07, 0x08, 0x05, 0x2A, 0x33, 0xB3};
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 4000; ++i) {
        // A mode byte, a result, a length (short or 0x81 form), objects.
        input.assign({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random() % 4), 0});
        const bool long_form = i % 3 == 0;
        if (long_form) input.push_back(0);
        const std::size_t objects = random() % 8;
        for (std::size_t k = 0; k < objects; ++k) {
            input.push_back(tags[random() % sizeof tags]);
            const std::size_t n = random() % (k % 2 ? 20 : 140);
            if (n >= 0x80) input.push_back(0x81);
            input.push_back(static_cast<std::uint8_t>(n + (random() % 5 == 0 ? random() % 3 : 0)));
            for (std::size_t b = 0; b < n; ++b) input.push_back(static_cast<std::uint8_t>(random() % 5 ? 0x21 : random()));
        }
        const std::size_t body = input.size() - (long_form ? 4 : 3);
        if (long_form) {
            input[2] = 0x81;
            input[3] = static_cast<std::uint8_t>(body);
        } else {
            input[2] = static_cast<std::uint8_t>(body);
        }
        if (i % 7 == 0 && input.size() > 3) input.resize(random() % input.size());
        if (input.size() > 257) input.resize(257);
        ASSERT_EQ(upl_atk_cc_fuzz_one(input.data(), input.size()), 0);
    }
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % (i % 10 == 0 ? 300 : 40));
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(upl_atk_cc_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace upl_atk_cc_fuzz_replay_test
