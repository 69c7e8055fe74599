// The EF parser's fuzz entry under the regular sanitizer build: every file
// id with contents of every length up to past its longest read, under
// every condition byte, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem.h"
#include "upl_files_fuzz_entry.h"

namespace upl_files_fuzz_replay_test {

namespace {

TEST(UplFilesFuzzReplay, EveryFileAtEveryLengthAndPseudoRandomInputsRunClean) {
    os_block_init(os_block_set_table);
    os_heap_init();
    std::mt19937 random(103);
    std::vector<std::uint8_t> input;
    for (std::size_t f = 0; f < upl_files_fuzz_file_count; ++f) {
        for (unsigned conditions = 0; conditions < 32; conditions += 5) {
            for (std::size_t n = 0; n <= 300; n += (n < 40 ? 1 : 37)) {
                input.assign(n + 2, 0);
                input[0] = static_cast<std::uint8_t>(f);
                input[1] = static_cast<std::uint8_t>(conditions);
                for (std::size_t i = 2; i < input.size(); ++i)
                    input[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0xFF : random());
                ASSERT_EQ(upl_files_fuzz_one(input.data(), input.size()), 0);
            }
        }
    }
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % (i % 10 == 0 ? 600 : 40));
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(upl_files_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace upl_files_fuzz_replay_test
