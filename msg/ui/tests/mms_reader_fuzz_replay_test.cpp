// The readers' fuzz entry over the engine's sample PDUs, a message built by
// the message functions, their prefixes and pseudo-random changes of them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine_heap.h"
#include "mms_message.h"
#include "mms_message_interface.h"
#include "mms_pdu_samples.h"
#include "mms_reader_fuzz_entry.h"
#include "os_mem_ready.h"

namespace mms_reader_fuzz_replay_test {
namespace {

using mms_samples::Bytes;

const ucs2_char* W(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

// Gives a seed with text, image, both addresses and subject, several of them beyond ASCII. The
// octets are returned by value, so the message can be deleted first.
Bytes Built() {
    MmsMessage* m = mms_msg_new();
    EXPECT_NE(m, nullptr);
    // Taken from the engine heap because the message takes the block over and frees it there.
    auto* data = static_cast<std::uint8_t*>(engine_alloc(4));
    std::memcpy(data, "GIF8", 4);
    EXPECT_GT(mms_msg_image_set(m, "gif", W(u"b\u00e4r.gif"), data, 4), 0u);
    EXPECT_GT(mms_msg_text_set(m, W(u"Grüße aus Köln"), 200), 0u);
    EXPECT_TRUE(mms_msg_to_set(m, W(u"+358401234567/TYPE=PLMN")));
    EXPECT_TRUE(mms_msg_from_set(m, W(u"j\u00f6rg@example.org")));
    EXPECT_TRUE(mms_msg_subject_set(m, W(u"Gr\u00fc\u00dfe")));
    const mms_samples::Encoded encoded = mms_samples::Encode(*m, false);
    mms_msg_delete(m);
    return encoded.octets;
}

TEST(MmsReaderFuzzReplay, ReadersRunCleanOverSeedsTheirPrefixesAndPseudoRandomInputs) {
    os_mem_ready_once();
    std::vector<Bytes> seeds = mms_samples::SamplePdus();
    seeds.push_back(Built());
    // The EXPECT checks in Built don't stop the test, so an empty encoding is caught here.
    ASSERT_FALSE(seeds.back().empty());
    for (const Bytes& seed : seeds) {
        // The bound is inclusive: a seed of 10 bytes gives 11 runs, from the empty prefix to the
        // whole PDU.
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(mms_reader_fuzz_one(seed.data(), n), 0);
    }
    // The fixed seed repeats the same 5000 inputs on every run, so a failure can be reproduced.
    std::mt19937 random(1135);
    for (int i = 0; i < 5000; ++i) {
        Bytes input = seeds[random() % seeds.size()];
        // Overwrites 0 to 3 bytes; the same position may be hit twice. The empty check keeps the
        // modulo from dividing by zero.
        for (int k = random() % 4; k > 0 && !input.empty(); --k) input[random() % input.size()] = random();
        // About one input in four is cut to a strictly shorter length, possibly 0.
        if (random() % 4 == 0 && !input.empty()) input.resize(random() % input.size());
        ASSERT_EQ(mms_reader_fuzz_one(input.data(), input.size()), 0);
    }
    ASSERT_EQ(mms_reader_fuzz_one(nullptr, 0), 0);
}

}  // namespace

}  // namespace mms_reader_fuzz_replay_test
