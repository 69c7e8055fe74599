// The answers the information numbers read: the network's filter at the
// answer's end, and the fuzz entry's replay over cut and damaged answers.
#include <gtest/gtest.h>

#include <vector>

#include "infonum_replies.h"
#include "infonum_replies_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(InfonumReplies, TheNetworksFilter) {
    struct Case {
        const char* what;
        Bytes answer;
        std::uint8_t filter;
    };
    // Where sub-block 0 comes second, the first one at byte 4 has length 3, so the next header is
    // at byte 7. Its length 3 ends at 10, exactly the size of the answer, and its data byte 9 is
    // the flag.
    const Case cases[] = {
        {"flag 1", {0, 1, 0, 1, 0, 8, 1, 0, 0, 0, 0, 0}, 1},
        {"another flag", {0, 1, 0, 1, 0, 8, 3, 0, 0, 0, 0, 0}, 0},
        {"sub-block 0 after another", {0, 1, 0, 2, 5, 3, 9, 0, 3, 1}, 1},
        {"sub-block 0 ending at the answer's end", {0, 1, 0, 1, 0, 3, 1}, 1},
        {"sub-block 0 one byte past the end", {0, 1, 0, 1, 0, 4, 1}, 0},
        {"sub-block 0 without data", {0, 1, 0, 1, 0, 2}, 0},
        {"a sub-block of length 0", {0, 1, 0, 2, 5, 0, 0, 3, 1}, 0},
        {"no sub-blocks counted", {0, 1, 0, 0, 0, 3, 1}, 0},
        {"the header alone", {0, 1, 0, 1}, 0},
        {"the header one byte short", {0, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(infonum_network_filter(c.answer.data(), static_cast<std::uint32_t>(c.answer.size())), c.filter);
    }
}

// Every cut of valid answers and every byte of them set to a few values.
TEST(InfonumReplies, FuzzEntryReplay) {
    // One answer for each reader: the first two go to the entry reader, found and none, the third
    // to the filter. The CPHS and profile answers are added below.
    std::vector<Bytes> valid = {
        {0, 0x38, 0x0C, 0x28, 2, 1, 0, 2, 1, 0, 'A', 0, 'b', 0, '1'},
        {0, 0x38, 0x0C, 0x29, 0, 0, 0, 0, 0},
        {0, 1, 0, 2, 5, 3, 9, 0, 3, 1},
    };
    Bytes cphs(16, 0), profile(48, 0);
    cphs[1] = 0x30, cphs[2] = 0x3F, cphs[3] = 1, cphs[12] = 3;
    profile[1] = 0x32, profile[2] = 0x3B, profile[3] = 1, profile[44] = 1;
    valid.push_back(cphs);
    valid.push_back(profile);
    for (const Bytes& v : valid) {
        // Runs from length 0 up to and including the whole answer.
        for (std::size_t n = 0; n <= v.size(); ++n) EXPECT_EQ(infonum_replies_fuzz_one(v.data(), n), 0);
        for (std::size_t at = 0; at < v.size(); ++at) {
            // 0x1E is 30, the longest name accepted: in byte 7 of the first answer it announces 60
            // bytes of name where 15 bytes exist in all.
            for (std::uint8_t x : {0x00, 0x01, 0x1E, 0x7F, 0xFF}) {
                // A fresh copy each time, so one byte at most differs from the valid answer.
                Bytes b = v;
                b[at] = x;
                EXPECT_EQ(infonum_replies_fuzz_one(b.data(), b.size()), 0);
            }
        }
    }
    EXPECT_EQ(infonum_replies_fuzz_one(nullptr, 0), 0);
}

}  // namespace
