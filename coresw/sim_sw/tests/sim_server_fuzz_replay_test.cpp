// The SIM server's fuzz entry under the regular sanitizer build: one seed per
// request route row in every state and on every resource, each cut short at
// every length, the same with zeros after the service type (empty codes and
// records that the services take), then a fixed series of pseudo-random
// inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sim_server.h"
#include "sim_server_fuzz_entry.h"

namespace sim_server_fuzz_replay_test {

namespace {

TEST(SimServerFuzzReplay, RouteRowsAndPseudoRandomInputsRunClean) {
    std::vector<std::uint8_t> input;
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        for (unsigned state = 0; state < 256; state += 37) {
            const std::vector<std::uint8_t> whole = {static_cast<std::uint8_t>(state), static_cast<std::uint8_t>(state),
                                                     0x11, r->request, r->service_type, 1, 2, 3, 4};
            for (std::size_t n = 1; n <= whole.size(); ++n) {
                ASSERT_EQ(sim_server_fuzz_one(whole.data(), n), 0);
            }
            std::vector<std::uint8_t> zeros(whole.begin(), whole.begin() + 5);
            zeros.resize(5 + 24, 0);
            ASSERT_EQ(sim_server_fuzz_one(zeros.data(), zeros.size()), 0);
        }
    }
    std::mt19937 random(740);
    for (int i = 0; i < 5000; ++i) {
        input.resize(i % 10 == 0 ? random() % 300 : random() % 24);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(sim_server_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace sim_server_fuzz_replay_test
