// The location fuzz entry's seeds: assistance data, locate requests with and
// without a positioning instruction, measurement and stop responses.
#include "server_seed_replay.h"

namespace {

TEST(LocationFuzzSeeds, ReplayWithoutFaults) {
    srvt::replay_seeds(
        {
            {4, 1, 0x34, 0, 3, 31, 0, 0, 6, 1, 1, 32, 0, 0, 6, 2, 2, 33, 0, 0, 4},
            {0, 5, 0x44, 0, 2, 0x05, 0x21, 0, 6, 7, 7, 0x05, 0x2A, 0, 10, 0, 0, 3, 0, 0xAA, 0xBB},
            {0, 6, 0x44, 0, 1, 0x05, 0x2A, 0, 10, 1, 0, 3, 0, 0xAA, 0xBB},
            {0, 7, 0x44, 0, 1, 0x05, 0x20, 0, 6, 1, 1},
            {1, 5, 0x2E, 0, 2, 0x23, 0, 0, 6, 1, 2, 0x28, 0, 0, 8, 1, 0, 0, 0},
            {2, 5, 0x30, 0, 0},
            {3, 9, 0x31, 0, 0},
            {0xF5, 10, 0x77, 5},
            {0xFF, 11, 0x01},
        },
        "location");
}

}  // namespace
