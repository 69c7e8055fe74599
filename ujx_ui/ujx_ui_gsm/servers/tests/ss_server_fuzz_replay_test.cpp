// The SS server's fuzz entry under the regular sanitizer build: requests
// of every id at every length up to one past their own, with single bytes
// changed, phonebook answers, SS request records, then a fixed series of
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <vector>

#include "ss_msg.h"
#include "ss_msg_test_support.h"
#include "ss_server_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ss_msg_test::fuzz_seed;

TEST(SsServerFuzzReplay, InputsRunClean) {
    ss_msg_test::alphabet_load();
    const std::vector<Bytes> seeds = {
        fuzz_seed(0, SS_SERVICE_REQ_LEN + 2, {0, 1, 0x01, 5, 0, 43, 0, 0}),
        fuzz_seed(0, SS_SERVICE_REQ_LEN + 2, {0, 1, 0x01, 3, 0, 21, 11, 1}),
        fuzz_seed(0, SS_SERVICE_REQ_LEN + 2, {4, 1, 0x01, 6, 1, 0x4A, 0, 3}),
        fuzz_seed(0, SS_USSD_REQ_LEN + 2, {0, 1, 0x05, 0x0F, 2, 4, 0xAA, 0x98, 0x6C, 0x36}),
        fuzz_seed(0, SS_USSD_REQ_LEN + 2, {0, 1, 0x05, 0xE4, 1, 160}),
        fuzz_seed(0, 4, {0, 1, 0x08}),
        fuzz_seed(0, 6, {0, 1, 0xF0, 0x02}),
        fuzz_seed(0, 6, {0, 1, 0x33}),
        fuzz_seed(1, 20, {1, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x0F, 8}),
        fuzz_seed(1, 20, {1, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x04, 8}),
        fuzz_seed(2, 50, {3, 21, 0, 11, 1, 0x91}),
        fuzz_seed(2, 50, {6, 0x4A, 1, 0, 3}),
        // A registration with basic service 184, a 20-byte number and a
        // no-reply time of 186: past the bound of a request within its
        // ranges (found by the fuzz target).
        [] {
            Bytes b = {2, 3, 0x26, 2, 0, 0xB8, 1, 0, 1, 0x2D, 3, 0, 0, 0, 0x47, 0x0E, 0xE0, 0, 0};
            b.resize(b.size() + 63, 0xBA);
            for (std::uint8_t v : {0, 0, 2, 8, 0x30, 0x28, 0x76, 6, 0xDF, 0xEB, 0x0E, 0xBB, 0x2D}) b.push_back(v);
            return b;
        }(),
    };
    ss_msg_test::fuzz_replay(seeds, ss_server_fuzz_one, 7, 141, 3000, 200);
}

}  // namespace
