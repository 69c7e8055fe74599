// The warranty fuzz entry's seeds: reads of every mask, writes of every
// item, good and refused, the common messages.
#include "server_seed_replay.h"

namespace {

TEST(WarrantyFuzzSeeds, ReplayWithoutFaults) {
    std::vector<std::uint8_t> text = {1, 1, 0x03, 0, 1, 1, 24, 1, 0};
    for (char c : std::string("TEXT")) text.push_back(static_cast<std::uint8_t>(c));
    text.resize(1 + 4 + 24, 0);
    srvt::replay_seeds(
        {
            {0, 1, 0x01, 0x00, 0x3F},
            {0, 2, 0x01, 0xFF, 0xFF},
            {1, 3, 0x03, 0, 3, 2, 8, 0, 12, 0x07, 0xE4, 0, 0, 4, 8, 0, 6, 0x07, 0xCE, 2, 0, 6, 4, 2, 0},
            {1, 4, 0x03, 0, 2, 5, 8, 0, 13, 0x07, 0xD0, 0, 0, 7, 4, 0, 0},
            text,
            {2, 5, 0xF0, 0x02},
            {2, 6, 0xF0, 0x12},
            {2, 7, 0xF0, 0x01, 0x03},
            {0xC5, 8, 0x44, 0x01},
        },
        "warranty");
}

}  // namespace
