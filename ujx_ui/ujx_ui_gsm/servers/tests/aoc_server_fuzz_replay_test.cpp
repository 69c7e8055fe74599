// The charge server's fuzz entry under the regular sanitizer build, in the
// UI task: seeds of requests with the card's and the security server's
// answers, cut at every length and with single bytes changed, then a fixed
// series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <vector>

#include "aoc_server_fuzz_entry.h"
#include "dialog_harness.h"
#include "ss_msg_test_support.h"

namespace aoc_server_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

void Replay() {
    const std::vector<Bytes> seeds = {
        // The start query, the three reads answered (the meter, ACMmax, PUCT).
        {0x00, 4, 1, 0x07, 0, 0, 0x10, 12, 0, 0, 0, 0x01, 0, 0, 0, 40, 0, 0, 0, 0, 0x10, 8, 0, 0, 0, 0x01, 0, 0, 0,
         100, 0x10, 16, 0, 0, 0, 0x01, 0, 'E', 0, 'U', 0, 'R', 0, 0, 0, 25, 0xFE, 0},
        // Values read, the PIN2 asked and given, a limit written and its answer.
        {0x00, 4, 2, 0x01, 0x9F, 0, 0x10, 12, 0, 0, 0, 0x01, 0, 0, 0, 9, 0, 0, 0, 0, 0x00, 4, 3, 0x03, 0, 0, 0x60,
         4, 0, 0, 0, 0, 0x00, 12, 4, 0x05, 3, 8, 0, '5', 0, '0', 0, 0, 0, 0, 0x10, 4, 0, 0, 0, 0x01},
        // The currency and a price written, the PIN2 refused, the menus left.
        {0x00, 4, 5, 0x04, 0, 0, 0x20, 3, 0, 0, 16, 0x00, 12, 6, 0x05, 6, 8, 0, 'E', 0, 'U', 0, 'R', 0, 0, 0x00, 14,
         7, 0x05, 4, 10, 0, '0', 0, '.', 0, '2', 0, '5', 0, 0, 0x00, 4, 8, 0x05, 0x99, 0},
        // The SIM's card state, the call server's state, the info request.
        {0x01, 6, 0, 0xEF, 5, 0x2B, 8, 1, 0x03, 4, 0, 0x0C, 1, 0, 0x03, 4, 0, 0x0C, 0, 0, 0x00, 4, 9, 0x02, 5, 0},
    };
    dialog_test::InUi([&] { ss_msg_test::fuzz_replay(seeds, aoc_server_fuzz_one, 3, 186, 3000, 200); });
}

TEST(AocServerFuzzReplay, InputsRunClean) { dialog_test::Run(Replay); }

}  // namespace

}  // namespace aoc_server_fuzz_replay_test
