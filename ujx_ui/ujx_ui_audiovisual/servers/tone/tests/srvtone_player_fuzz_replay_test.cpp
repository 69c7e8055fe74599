// The tune player's fuzz entry under the regular sanitizer build: the check
// and the walk on a pseudo-random series of inputs made mostly of element
// codes, so that loops, waits, tables and the length's cut come up often.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem_ready.h"
#include "srvtone_player_fuzz_entry.h"

namespace {

TEST(SrvtonePlayerFuzzReplay, PseudoRandomInputsRunClean) {
    os_mem_ready_once();
    std::mt19937 random(2027);
    const std::uint8_t codes[] = {0, 12, 4, 5, 6, 7, 10, 11, 13, 14, 17, 18, 64, 94, 143, 200, 255, 1, 0, 2, 3, 9};
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 4000; ++i) {
        const unsigned selector = static_cast<unsigned>(i) % SRVTONE_PLAYER_FUZZ_SELECTORS;
        const std::size_t fields = selector == 1 ? 18 : 0;
        input.resize(1 + fields + (i % 10 == 0 ? random() % 300 : random() % 40));
        input[0] = static_cast<std::uint8_t>(selector);
        for (std::size_t k = 1; k <= fields && k < input.size(); ++k)
            input[k] = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : random() % 12);
        for (std::size_t k = 1 + fields; k < input.size(); ++k) input[k] = codes[random() % sizeof codes];
        if (input.size() > 1 + fields && random() % 3 != 0) input.back() = 11;
        ASSERT_EQ(srvtone_player_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
