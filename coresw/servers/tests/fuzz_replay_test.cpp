// A server's fuzz entry under the regular sanitizer build: a fixed series of
// pseudo-random payloads, short and long, each handed to the entry as the
// fuzzer would. The entry aborts on a wrong answer; the sanitizers catch any
// read past a payload.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(FuzzReplay, PseudoRandomPayloadsRunClean) {
    std::mt19937 random(740);
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 20000; ++i) {
        const std::size_t size = i % 10 == 0 ? random() % 200 : random() % 24;
        input.resize(size);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        // Small values in the count and id bytes reach deeper paths.
        if (size > 4 && i % 3 == 0) input[4] = static_cast<std::uint8_t>(input[4] % 20);
        if (size > 3 && i % 2 == 0) input[3] = static_cast<std::uint8_t>(input[3] % 4);
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
}

}  // namespace
