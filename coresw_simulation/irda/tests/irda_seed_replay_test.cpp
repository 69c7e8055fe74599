// Replays the IrDA input fuzz target's seeds on a running kernel: every
// indication text, inside other text and cut short at every length; and
// link-service replies for each connection state, whole and cut short at
// every length. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are
// also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irda_input_fuzz.h"
#include "kernel_harness.h"
#include "seed_replay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> Seeds() {
    std::vector<Bytes> out;
    const std::vector<std::string> texts = {
        "ZN_MEDIA_IND_CONNECTING",     "ZN_MEDIA_IND_CONNECTED",      "ZN_MEDIA_IND_CONNECTION_QUALITY",
        "ZN_MEDIA_IND_DISCONNECTING",  "..ZN_MEDIA_IND_DISCONNECTED..", "ZN_MEDIA_IND_MEDIA_SPECIFIC",
        "ZN_MEDIA_IND_INACTIVE",       "KAVO_IRDA_DEACTIVATE",        std::string("ZN_\0MEDIA", 9)};
    for (const std::string& t : texts) {
        for (std::size_t n = 0; n <= t.size(); ++n) {
            Bytes b = {0};
            b.insert(b.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
            out.push_back(b);
        }
    }
    // {kind 1, state pick, sap, hint} then the reply: header, sap, type,
    // address, hint, request.
    const std::vector<Bytes> replies = {
        {1, 1, 0x23, 0x45, 2, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 0x45, 0x23},  // connecting: the answer
        {1, 2, 5, 4, 2, 0, 0, 0, 8, 0, 0, 0, 0, 0, 20, 4, 0, 0},             // requested: success
        {1, 2, 5, 4, 2, 0, 0, 0, 8, 0, 0, 0, 0, 1, 20, 4, 0, 0},             // requested: refused
        {1, 4, 5, 64, 2, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 64, 0, 0},            // closing
        {1, 3, 5, 4, 2, 0, 0, 0, 200, 0, 0, 0, 0, 0, 20, 4, 0, 0},           // connected; a long length field
        {1, 1, 0x07, 0x07, 2, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0x07, 0x07},  // a slot past the table
    };
    for (const Bytes& r : replies) {
        for (std::size_t n = 4; n <= r.size(); ++n) out.emplace_back(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

unsigned g_moved = 0;

void replay_task() {
    const std::uint32_t blocks = kt::live_blocks();
    const std::vector<Bytes> seeds = Seeds();
    g_moved = fuzz_seeds_replay(seeds, "irda", irda_input_fuzz_one);
    irda_standin_clear();
    // Eight whole texts name an indication, and the embedded one also without
    // its last one or two dots; four whole replies move the record (not the
    // one for a slot past the table).
    EXPECT_EQ(g_moved, 8u + 2u + 4u);
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrdaFuzzSeeds, ReplayWithoutFaults) {
    kt::Tables t;
    t.task(IRDA_MGR_TASK, "IRDA_MGR_TASK", replay_task, 20);
    kt::resume_order({IRDA_MGR_TASK});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace
