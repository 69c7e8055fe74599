// The tone objects' fuzz entry under the regular sanitizer build, on a
// pseudo-random series of inputs: sequences made mostly of element codes,
// and request and message series whose ids are mostly ones the objects know.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem_ready.h"
#include "srvtone_objects_fuzz_entry.h"

namespace {

TEST(SrvToneObjectsFuzzReplay, PseudoRandomInputsRunClean) {
    os_mem_ready_once();
    std::mt19937 random(2027);
    const std::uint8_t codes[] = {0, 4, 10, 10, 11, 12, 18, 64, 1, 8};
    const std::uint8_t ops[] = {2, 3, 4, 5, 6, 1, 8, 0x80, 0x81, 0xC0, 0xC2, 0xC6, 0xFF, 0x9F};
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 4000; ++i) {
        input.resize(1 + random() % 120);
        input[0] = static_cast<std::uint8_t>(i % 3);
        for (std::size_t k = 1; k < input.size(); ++k) {
            if (input[0] == 0)
                input[k] = codes[random() % sizeof codes];
            else
                input[k] = random() % 2 ? ops[random() % sizeof ops] : static_cast<std::uint8_t>(random() % 16);
        }
        ASSERT_EQ(srvtone_objects_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
