// The reader's fuzz entry over read replies and SIM string answers, each
// cut at every length.
#include <gtest/gtest.h>

#include <vector>

#include "os_mem_ready.h"
#include "sms_mt_tpdu.h"
#include "smsread_fuzz_entry.h"

namespace smsread_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SmsReaderFuzzReplay, RepliesCutAtEveryLength) {
    os_mem_ready_once();
    smsmt_test::DeliverFields two;
    two.parts = 2;
    const Bytes sub = smsmt_test::DeliverSubblock(smsmt_test::DeliverFields{});
    const Bytes part = smsmt_test::DeliverSubblock(two);
    const Bytes sim = {0, 0x34, 0, 1, 0, 'S', 0, 'I', 0, 'M'};
    for (const Bytes* s : {&sub, &part}) {
        for (std::uint8_t layout : {1, 4, 0x86, 0xC5}) {
            // Byte 0 gives the length of the SIM answer, 10, and byte 1 the layout. The answer
            // follows, so the read reply starts at offset 12 with its 12-byte head and then the
            // subblock.
            Bytes input = {static_cast<std::uint8_t>(sim.size()), layout};
            input.insert(input.end(), sim.begin(), sim.end());
            const Bytes reply_head = {0, 0x23, 0, 1, 2, 255, 0, 1, 0, 0, 0, 1};
            input.insert(input.end(), reply_head.begin(), reply_head.end());
            input.insert(input.end(), s->begin(), s->end());
            // Starts with no bytes at all and ends with the whole input. Below 12 bytes the SIM
            // answer is shorter than byte 0 claims.
            for (std::size_t n = 0; n <= input.size(); ++n) EXPECT_EQ(smsread_fuzz_one(input.data(), n), 0);
        }
    }
}

}  // namespace
}  // namespace smsread_fuzz_replay_test
