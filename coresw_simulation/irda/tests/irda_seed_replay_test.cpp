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
    // {kind 1, slot state pick, device key, object type} then the answer:
    // the link header, then the payload.
    const std::vector<Bytes> replies = {
        // registering: the link layer's registration answer
        {1, 1, 0x45, 0x23, 0x14, 0xFE, 0, 0xD0, 11, 0, 3, 0, 0x45, 0x23, 2, 0x84},
        // end point requested: created, refused
        {1, 2, 0x84, 4, 0x14, 0x84, 0, 0xDB, 5, 0, 4, 0, 0, 6, 0},
        {1, 2, 0x84, 4, 0x14, 0x84, 0, 0xDB, 5, 0, 4, 0, 0, 6, 1},
        // closing: the removal answered to the slot's object
        {1, 4, 0x84, 64, 0x14, 0x84, 0, 0xDB, 5, 0, 64, 0, 0, 8, 0},
        // created; a long length field
        {1, 3, 0x84, 4, 0x14, 0x84, 0, 0xDB, 200, 0, 4, 0, 0, 6, 0},
        // registering: another identifier, a device past the table
        {1, 1, 0x07, 0x07, 0x14, 0xFE, 0, 0xD0, 11, 0, 3, 0, 0x08, 0x07, 2, 0x84},
    };
    for (const Bytes& r : replies) {
        for (std::size_t n = 4; n <= r.size(); ++n) out.emplace_back(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // {kind 3, module state pick} then a link message for the module: a
    // start, a state query, a stop, pipe requests, a device message.
    const std::vector<Bytes> messages = {
        {3, 0, 2, 0, 0, 0xD7, 5, 0, 0, 0x2A, 1, 0x03, 0x14},
        {3, 2, 2, 0, 0, 0xD7, 6, 0, 0, 0x2A, 1, 0x09, 0x14, 14},
        {3, 4, 2, 0, 0, 0xD7, 5, 0, 0, 0x2A, 1, 0x05, 0x14},
        {3, 4, 0x14, 0, 0, 0xD9, 7, 0, 0, 0x2A, 1, 0x48, 7, 1, 2},
        {3, 2, 0x14, 0, 0, 0xD9, 6, 0, 0, 0x2A, 1, 0x40, 7, 0},
        {3, 3, 0x14, 0, 0x74, 0xD0, 6, 0, 3, 0, 0x45, 0x23, 2, 0x84},
        {3, 0, 0, 0x84, 0, 0x22, 4, 0, 0, 0, 1, 0x10},
    };
    for (const Bytes& r : messages) {
        for (std::size_t n = 2; n <= r.size(); ++n) out.emplace_back(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

unsigned g_moved = 0;

// Takes the messages the module's requests post to the stack.
void idle_task() {
    for (;;) (void)os_msg_receive();
}

void replay_task() {
    const std::uint32_t blocks = kt::live_blocks();
    const std::vector<Bytes> seeds = Seeds();
    g_moved = fuzz_seeds_replay(seeds, "irda", irda_input_fuzz_one);
    // Eight whole texts name an indication, and the embedded one also without
    // its last one or two dots; four whole answers move the slot (not the
    // one with another identifier).
    EXPECT_EQ(g_moved, 8u + 2u + 4u);
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrdaFuzzSeeds, ReplayWithoutFaults) {
    kt::Tables t;
    t.task(IRDA_MGR_TASK, "IRDA_MGR_TASK", replay_task, 20);
    t.task(IRDA_TASK, "IRDA_TASK", idle_task, 26);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace
