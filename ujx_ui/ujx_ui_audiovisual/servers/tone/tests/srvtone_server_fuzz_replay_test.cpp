// The tone server's fuzz entry under the regular sanitizer build: a
// pseudo-random series of inputs whose steps are mostly the server's own
// requests, with the tone objects notifying from inside requests.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem_ready.h"
#include "srvtone_server_fuzz_entry.h"

namespace {

TEST(SrvToneServerFuzzReplay, PseudoRandomInputsRunClean) {
    os_mem_ready_once();
    std::mt19937 random(3011);
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(600 + random() % 1400);
        for (std::uint8_t& b : input)
            b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 4 : random() % 2 == 0 ? random() % 16 : random());
        ASSERT_EQ(srvtone_server_fuzz_one(input.data(), input.size()), 0) << "input " << i;
    }
}

}  // namespace
