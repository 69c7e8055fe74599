// Replays the TinyTP fuzz target's seeds on a running kernel: connections
// with good and bad parameter blocks, data under flow control, a confirm,
// empty PDUs. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also
// written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <vector>

#include "irda_harness.h"
#include "irda_user_calls.h"
#include "kernel_harness.h"
#include "seed_replay.h"
#include "tinytp_fuzz.h"

namespace ttp_seed_test {

using Bytes = std::vector<std::uint8_t>;
using fuzz_seed::Join;
using fuzz_seed::Step;

std::vector<Bytes> Seeds() {
    const Bytes obex = {0};
    return {
        Join({obex, Step(0, {0x83, 3, 0x01, 1, 40, 'u'}), Step(1, {0x01, 'a'}), Step(3, {}), Step(1, {0, 'b'}),
              Step(1, {0, 'c'}), Step(1, {0, 'd'}), Step(1, {0, 'e'}), Step(1, {0, 'f'}), Step(4, {}),
              Step(5, {1, 2}), Step(6, {})}),
        Join({Bytes{1}, Step(0, {0x83, 9, 0x01, 1})}),                      // block past the PDU
        Join({Bytes{2}, Step(0, {0x83, 7, 0x01, 5, 0, 0, 0, 0, 1})}),       // PL 5
        Join({Bytes{3}, Step(2, {0x81, 3, 0x01, 2, 0, 50}), Step(5, {9, 9, 9}), Step(1, {0x05})}),
        Join({Bytes{4}, Step(1, {}), Step(0, {})}),                          // empty PDUs
        Join({Bytes{0}, Step(0, {0x00}), Step(5, {7}), Step(1, {0x7F}), Step(1, {0x7F}), Step(1, {0x7F})}),
    };
}

void replay_task() {
    const std::uint32_t blocks = kt::live_blocks();
    EXPECT_EQ(fuzz_seeds_replay(Seeds(), "tinytp", tinytp_fuzz_one), 4u) << "connected at the end";
    // The users keep the buffers of the last connection until their end
    // events run in IRDA_TASK (a sink here); their start states free them.
    irda_users::release();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

void sink() {
    for (;;) os_msg_receive();
}

TEST(TinyTPFuzzSeeds, ReplayWithoutFaults) {
    kt::Tables t;
    t.task(2, "TTP_SEED_TASK", replay_task, 20);
    irda_test::tasks(t, sink, sink);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, 2});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace ttp_seed_test
