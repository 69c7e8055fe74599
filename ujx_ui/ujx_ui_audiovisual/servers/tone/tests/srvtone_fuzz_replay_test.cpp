// The tone server's fuzz entry under the regular sanitizer build: every
// reader on a pseudo-random series of inputs, sequences made mostly of
// element codes and frequency tables so that the walk goes deep.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem_ready.h"
#include "srvtone_fuzz_entry.h"

namespace {

TEST(SrvToneFuzzReplay, PseudoRandomInputsRunClean) {
    os_mem_ready_once();
    std::mt19937 random(1931);
    const std::uint8_t codes[] = {0, 4, 5, 6, 10, 11, 11, 17, 18, 18, 64, 200, 1, 0, 0};
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 6000; ++i) {
        const unsigned selector = static_cast<unsigned>(i) % srvtone_fuzz_selectors();
        input.resize(1 + (i % 10 == 0 ? random() % 300 : random() % 48));
        input[0] = static_cast<std::uint8_t>(selector);
        for (std::size_t k = 1; k < input.size(); ++k)
            input[k] = selector == 0 ? codes[random() % sizeof codes]
                                     : static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 5 == 0 ? random() : random() % 12);
        // Sequences end with the end code most of the time.
        if (selector == 0 && input.size() > 1 && random() % 4 != 0) input.back() = 11;
        ASSERT_EQ(srvtone_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
