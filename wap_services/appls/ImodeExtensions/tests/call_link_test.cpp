// The text of call links: where the number ends, what the DTMF part keeps
// and how it falls into segments; and the fuzz target's seeds replayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "call_link_fuzz.h"
#include "dialog_harness.h"
#include "imode_extns.h"
#include "os_mem.h"

namespace {

// Takes ownership: the phone string is copied and its block freed. Null and an empty string both
// come back empty, so a caller that cares tests for null first.
std::u16string Take(ucs2_char* s) {
    std::u16string out;
    for (const ucs2_char* c = s; c && *c; ++c) out += static_cast<char16_t>(*c);
    if (s) os_block_dealloc(s);
    return out;
}

struct SplitCase {
    std::u16string text, number, dtmf;
    std::vector<std::u16string> segments;
};

void SplitAndSegments() {
    // The live block count before the cases is compared with the count after them, so a string
    // left unfreed by the split or the segment reader fails the test.
    const unsigned blocks = dialog_test::LiveBlocks();
    const SplitCase cases[] = {
        {u"0123w456w789", u"0123", u"456w789", {u"456", u"789"}},
        {u"0123p456", u"0123", u"p456", {u"p456"}},
        {u"0123P4w5", u"0123", u"P4w5", {u"P4", u"5"}},
        {u"0123W456", u"0123", u"456", {u"456"}},
        {u"0123", u"0123", u"", {}},
        {u"0123w", u"0123", u"", {}},
        {u"w123", u"", u"123", {u"123"}},
        {u"", u"", u"", {}},
        // Separators: a leading '/' or 'w' of a segment is skipped, an empty
        // segment ends the reading at the text's end only.
        {u"1ww2", u"1", u"w2", {u"2"}},
        {u"1w/2w/3", u"1", u"/2w/3", {u"2", u"3"}},
        {u"1w2ww3", u"1", u"2ww3", {u"2", u"3"}},
        {u"1w2w", u"1", u"2w", {u"2"}},
        {u"1w//2", u"1", u"//2", {u"/2"}},
    };
    for (const SplitCase& c : cases) {
        std::u16string text = c.text;
        ucs2_char *number = nullptr, *dtmf = nullptr;
        // The reader stops at a zero unit, which the vector does not add by itself; without it
        // even the empty link would be read past its end.
        std::vector<ucs2_char> units(text.begin(), text.end());
        units.push_back(0);
        // On failure both pointers are still null, so leaving the test here loses no block.
        ASSERT_TRUE(ImodeExt_SplitCallLink(units.data(), &number, &dtmf));
        // Checked before Take, which would hide the difference between null and an empty string.
        EXPECT_EQ(number == nullptr, c.number.empty());
        EXPECT_EQ(Take(number), c.number) << std::string(c.text.begin(), c.text.end());
        std::vector<std::u16string> segments;
        std::uint32_t cursor = 0;
        // The cursor ends the loop, not a null result, because an empty segment also gives null
        // while text may remain. Such a segment is left out of the list.
        while (ImodeExt_SegmentsLeft(dtmf, cursor)) {
            if (ucs2_char* s = ImodeExt_NextSegment(dtmf, &cursor)) segments.push_back(Take(s));
        }
        EXPECT_EQ(ImodeExt_NextSegment(dtmf, &cursor), nullptr) << "nothing after the end";
        EXPECT_EQ(segments, c.segments) << std::string(c.text.begin(), c.text.end());
        // The DTMF string is freed only now, since the segments and the call past the end were
        // read from it.
        EXPECT_EQ(Take(dtmf), c.dtmf) << std::string(c.text.begin(), c.text.end());
    }
    std::uint32_t none = 0;
    EXPECT_EQ(ImodeExt_NextSegment(nullptr, &none), nullptr);
    EXPECT_EQ(dialog_test::LiveBlocks(), blocks);
}

void ServiceCodes() {
    // Only the first unit decides: "0*1" and "+49#" contain the signs but may be dialled.
    const std::pair<std::u16string, bool> cases[] = {
        {u"*#06#", true}, {u"#31#0123", true}, {u"*", true}, {u"0*1", false}, {u"+49#", false}, {u"", false}};
    for (const auto& [number, code] : cases) {
        std::vector<ucs2_char> units(number.begin(), number.end());
        // The empty number becomes a single zero unit, so reading its first unit is valid and
        // matches neither sign.
        units.push_back(0);
        EXPECT_EQ(ImodeExt_IsServiceCode(units.data()), code) << std::string(number.begin(), number.end());
    }
    EXPECT_FALSE(ImodeExt_IsServiceCode(nullptr));
}

void ReplaySeeds() {
    const unsigned blocks = dialog_test::LiveBlocks();
    unsigned seeds = 0;
    for (const auto& e : std::filesystem::directory_iterator(R740_IMODE_SEED_DIR)) {
        std::ifstream file(e.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Blocks are counted once around all seeds, so a leak shows here without telling which
        // seed caused it.
        imode_call_link_fuzz_one(bytes.data(), bytes.size());
        ++seeds;
    }
    // Without a minimum, an empty seed directory would pass with nothing replayed.
    EXPECT_GE(seeds, 6u);
    EXPECT_EQ(dialog_test::LiveBlocks(), blocks);
}

// Phone memory comes from the running phone.
TEST(CallLinks, SplitAndSegments) { dialog_test::Run(SplitAndSegments); }
TEST(CallLinks, ServiceCodes) { dialog_test::Run(ServiceCodes); }
TEST(CallLinks, ReplaySeeds) { dialog_test::Run(ReplaySeeds); }

}  // namespace
