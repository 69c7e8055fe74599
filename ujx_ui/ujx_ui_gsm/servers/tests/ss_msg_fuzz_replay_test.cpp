// The SS messages' fuzz entry under the regular sanitizer build: each
// reader's message at every length up to one byte past it, with single bytes
// changed, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <vector>

#include "ss_msg.h"
#include "ss_msg_test_support.h"
#include "ss_msg_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ss_msg_test::fuzz_seed;

TEST(SsMsgFuzzReplay, InputsRunClean) {
    const std::vector<Bytes> seeds = {
        fuzz_seed(0, SS_SERVICE_REQ_LEN + 1, {1, 0x01, 3, 0, 21, 11, 1}),
        fuzz_seed(1, SS_SERVICE_RESP_LEN + 1, {1, 0x02, 5, 0, 2, 1, 0, 2, 13}),
        fuzz_seed(1, SS_SERVICE_RESP_LEN, {1, 0x02, 5, 0, 2, 1, 0, 3, 14}),
        fuzz_seed(2, 10, {1, 0x03, 5, 0x0E}),
        fuzz_seed(3, SS_ERROR_RESP_LEN + 1, {1, 0x04, 1, 9, 0x48}),
        fuzz_seed(4, SS_USSD_REQ_LEN + 1, {1, 0x05, 0x0F, 2, 160}),
        fuzz_seed(5, SS_USSD_IND_LEN + 1, {0xFD, 0x06, 0, 0x48, 3, 160}),
        fuzz_seed(6, SS_NOTIFY_IND_LEN + 1, {0xFF, 0x07, 0, 0, 2, 0x7F}),
        fuzz_seed(7, 170, {200, 0, 0x0F, 2, 160}),
        fuzz_seed(7, 170, {3, 0, 0x48, 2, 255}),
        fuzz_seed(7, 20, {0, 0, 0x44, 2, 255}),
    };
    ss_msg_test::fuzz_replay(seeds, ss_msg_fuzz_one, 1, 142, 5000, 600);
}

}  // namespace
