// Replays the IrCOMM fuzz target's seeds on a running kernel: connect data
// with service types, SDUs with control lengths and PLs at and past their
// ends, parameter blocks alone and event runs. With R740_WRITE_FUZZ_SEEDS
// set to a folder the seeds are also written there, as the fuzzer's
// starting corpus.
#include <gtest/gtest.h>

#include <vector>

#include "ircomm_fuzz.h"
#include "irda_harness.h"
#include "kernel_harness.h"
#include "seed_replay.h"

namespace ircomm_seed_test {

using Bytes = std::vector<std::uint8_t>;
using fuzz_seed::Join;
using fuzz_seed::Step;

std::vector<Bytes> Seeds() {
    return {
        // 9-wire, the adapter's readiness, data and parameters both ways.
        Join({Bytes{3}, Step(0, {3, 0x00, 0x01, 0x04}), Step(3, {'+' - 41, '2' - 41}), Step(1, {0, 'A', 'T'}),
              Step(1, {3, 0x20, 0x01, 0x05, 'x'}), Step(3, {'2' - 41, '0' - 41, '1' - 41})}),
        // 3-wire refused.
        Join({Bytes{1}, Step(0, {3, 0x00, 0x01, 0x02}), Step(3, {'-' - 41})}),
        // Control length and PL past the PDU.
        Join({Bytes{0}, Step(0, {0}), Step(1, {9, 0x20, 0x01}), Step(1, {5, 0x12, 0x09, 0x0F}), Step(1, {0xFF}),
              Step(1, {2, 0x22})}),
        // Parameter blocks alone: every PI taken, a last single byte.
        Join({Bytes{2}, Step(2, {0x10, 0x04, 0, 0, 0x4B, 0, 0x11, 0x01, 0x1E, 0x12, 0x01, 0x0F, 0x16, 0x01, 0x01,
                                 0x20, 0x01, 0x0F, 0x22, 0x00, 0x00}),
              Step(2, {0x20})}),
        // Events without a connection: the accept finds none.
        Join({Bytes{1}, Step(3, {'*' - 41, '+' - 41, '/' - 41})}),
        // Downlink pressure, then the disconnect.
        Join({Bytes{5}, Step(0, {0}), Step(1, {0, 1}), Step(1, {0, 2}), Step(1, {0, 3}), Step(1, {0, 4}),
              Step(1, {0, 5}), Step(1, {0, 6}), Step(1, {0, 7}), Step(1, {0, 8}), Step(1, {0, 9}), Step(1, {0, 10}),
              Step(3, {'.' - 41})}),
    };
}

void replay_task() {
    const std::uint32_t blocks = kt::live_blocks();
    EXPECT_EQ(fuzz_seeds_replay(Seeds(), "ircomm", ircomm_fuzz_one), 2u) << "connected at the end";
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

void sink() {
    for (;;) os_msg_receive();
}

TEST(IrCommFuzzSeeds, ReplayWithoutFaults) {
    kt::Tables t;
    t.task(2, "IRCOMM_SEED_TASK", replay_task, 20);
    irda_test::timers(t);
    irda_test::tasks(t, sink, sink);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, 2});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace ircomm_seed_test
