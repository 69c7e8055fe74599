// The user-settings fuzz entry's seeds: reads of all and of selected fields,
// writes of one and two sub-blocks, selects.
#include "server_seed_replay.h"

namespace {

TEST(UserSettingFuzzSeeds, ReplayWithoutFaults) {
    srvt::replay_seeds(
        {
            {0, 1, 0x02, 1},
            {0, 2, 0x02, 0, 2, 0x47, 6, 1, 1, 7, 0, 0x47, 8, 4, 2, 34, 0, 31, 0},
            {1, 3, 0x04, 0, 2, 0x47, 6, 0, 1, 3, 1, 0x47, 8, 4, 2, 31, 99, 34, 1},
            {1, 4, 0x04, 0, 1, 0x46, 6, 0, 1, 3, 1},
            {2, 5, 0x0F, 3},
            {2, 6, 0x0F, 11},
        },
        "user_settings");
}

}  // namespace
