// The reading requests' fuzz entry under the regular sanitizer build: every
// request cut short at every length and a fixed series of pseudo-random
// requests.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cldr_req_read_fuzz_entry.h"
#include "os_mem_ready.h"

namespace {

TEST(CldrReqReadFuzzReplay, RequestsCutShortAndPseudoRandomRequestsRunClean) {
    os_mem_ready_once();
    std::vector<std::uint8_t> bytes(24, 0);
    for (std::uint8_t which = 0; which < 8; ++which) {
        bytes[0] = which;
        for (std::size_t n = 1; n <= bytes.size(); ++n) ASSERT_EQ(cldr_req_read_fuzz_one(bytes.data(), n), 0);
    }
    std::mt19937 random(158);
    for (int i = 0; i < 4000; ++i) {
        std::vector<std::uint8_t> input(1 + random() % 24);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        // A date near the notes half of the time (year 2003 at request
        // bytes 2 and 3).
        if (input.size() > 6 && random() % 2) {
            input[3] = 0x07;
            input[4] = 0xD3;
            input[5] = static_cast<std::uint8_t>(1 + random() % 12);
            input[6] = static_cast<std::uint8_t>(1 + random() % 31);
        }
        ASSERT_EQ(cldr_req_read_fuzz_one(input.data(), input.size()), 0) << i;
    }
}

}  // namespace
