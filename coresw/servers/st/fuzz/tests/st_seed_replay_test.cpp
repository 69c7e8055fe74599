// The self-test fuzz entry's seeds: every request with the product's table
// and with the plugged one, waits answered and timed out.
#include "server_seed_replay.h"

namespace {

TEST(SelfTestFuzzSeeds, ReplayWithoutFaults) {
    srvt::replay_seeds(
        {
            {1, 1, 0x00, 3, 0},
            {3, 2, 0x00, 0, 1, 1, 6, 2, 0, 2, 1},
            {1, 3, 0x00, 0, 1, 1, 7, 3, 0, 2, 2, 2},
            {0, 4, 0x00, 0, 1, 1, 6, 2, 0, 5, 7},
            {3, 5, 0x08, 2},
            {0, 6, 0x08, 6},
            {1, 7, 0x02, 0, 1, 1, 5, 1, 0, 2},
            {1, 8, 0x04, 3, 0},
            {1, 9, 0x06, 0, 1, 2, 6, 2, 0, 1, 2},
            {0, 10, 0xF0, 0x05},
            {0, 11, 0x20, 0},
        },
        "selftest");
}

}  // namespace
