// The security server's fuzz entry under the regular sanitizer build, in
// the UI task of a phone with a fresh data folder: seeds of stored records
// and messages cut at every length and with single bytes changed, then a
// fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <vector>

#include "dialog_harness.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "security_server_fuzz_entry.h"
#include "ss_msg_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// No records (five lengths 0), start-up reason 0, then the messages.
Bytes Seed(std::initializer_list<std::uint8_t> messages, Bytes records = {0, 0, 0, 0, 0, 0}) {
    records.insert(records.end(), messages.begin(), messages.end());
    return records;
}

void Replay() {
    dialog_test::InUi([] {
        pmm_test_folder_anew();
        pmm_init();
    });
    const std::vector<Bytes> seeds = {
        // Five wrong security codes, the expiry, the right one.
        Seed({0, 25, 1, 0x07, 1, '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF,
              0, 25, 2, 0x07, 1, '4', '0', '7', '1', '6', 0}),
        // A count of 5, level 2, known SIMs and the code stored: start, SIM ready, identity, equality.
        Seed({1, 4, 0, 0xEF, 0x0D, 0x01, 1, 13, 0, 0x1E, 0, 1, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 4, 0, 0x3C, 0, 0},
             {10, '1', '2', '3', '4', '5', 0, 0, 0, 0, 0, 40, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3,
              3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 1, 2, 1, 1, 1, 5, 13}),
        // A PIN verification and its answer; a PIN2 query and its state.
        Seed({0, 25, 1, 0x07, 2, '1', '2', '3', '4', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 0, 0x02,
              1, 4, 4, 2, 0x0A, 4, 0, 1, 4, 1, 0x0A, 2, 0x22}),
        // The state requests, the change, the cancel, the common message, a restore.
        Seed({0, 15, 1, 0x01, 1, 2, '4', '0', '7', '1', '6', 0, 0, 0, 0, 0, 0, 0, 25, 2, 0x04, 1, '4', '0', '7',
              '1', '6', 0, 0, 0, 0, 0, 0, '5', '5', '5', '5', '5', 0, 0, 0, 0, 0, 0, 4, 4, 3, 0x0D, 1, 21, 0, 4, 4,
              0xF0, 2, 0, 2, 3, 0, 0x01, 0xFF, 0, 4, 5, 0x11, 30, 0}),
    };
    dialog_test::InUi([&] { ss_msg_test::fuzz_replay(seeds, security_server_fuzz_one, 5, 152, 1500, 160); });
}

TEST(SecurityServerFuzzReplay, InputsRunClean) { dialog_test::Run(Replay); }

}  // namespace
