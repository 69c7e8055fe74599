// The helpers the WIM's screens share: the UTF-8 conversions at the limits
// of each sequence length, the release helpers, and the label decoding's
// fuzz entry over its seeds cut at every length and pseudo-random bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "os_mem.h"
#include "wim_pemba.h"
#include "wimui_common.h"
#include "wimui_label_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class WimUiCommon : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The static makes the lambda run once per process, even if the suite is set up again, as
        // with gtest's repeat option.
        static bool init = [] {
            os_block_init(os_block_set_table);
            os_heap_init();
            return true;
        }();
        (void)init;
    }
};

// One unit per input byte plus the terminator is enough, as no sequence yields more units than
// bytes. The 0xFFFF fill makes a missing terminator show up as extra characters in the result.
std::u16string Decode(const Bytes& b) {
    std::vector<RZ_Ucs2> out(b.size() + 1, 0xFFFF);
    wimui_utf8_to_ucs2(static_cast<std::uint32_t>(b.size()), b.data(), out.data());
    std::u16string s;
    for (RZ_Ucs2 c : out) {
        if (c == 0) break;
        s.push_back(static_cast<char16_t>(c));
    }
    return s;
}

// The upper limits follow from the payload bits: DF BF gives 0x1F << 6 | 0x3F = 0x7FF. In the F0
// 41 row only the lead byte is dropped; the byte after it still decodes.
TEST_F(WimUiCommon, Utf8DecodingAtTheSequenceLimits) {
    struct Row {
        const char* name;
        Bytes in;
        std::u16string out;
    } rows[] = {
        {"one byte up to 0x7F", {0x41, 0x7F}, u"A\u007F"},
        {"two bytes from 0x80", {0xC2, 0x80}, u"\u0080"},
        {"two bytes up to 0x7FF", {0xDF, 0xBF}, u"\u07FF"},
        {"three bytes from 0x800", {0xE0, 0xA0, 0x80}, u"\u0800"},
        {"three bytes up to 0xFFFF", {0xEF, 0xBF, 0xBF}, u"\uFFFF"},
        {"a lead byte from 0xF0 starts nothing", {0xF0, 0x41}, u"A"},
        {"a continuation byte in lead place is skipped", {0x80, 0x42}, u"B"},
        {"a sequence cut by the count is skipped", {0x43, 0xE2, 0x82}, u"C"},
        {"the count ends the text", {}, u""},
    };
    for (const Row& r : rows) EXPECT_EQ(Decode(r.in), r.out) << r.name;
}

TEST_F(WimUiCommon, Utf8EncodingCountsTheBytesAndTheNul) {
    const RZ_Ucs2 text[] = {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0};
    Bytes out(12, 0xAA);
    // Eleven bytes of text and the NUL fill the 12-byte buffer exactly.
    EXPECT_EQ(wimui_ucs2_to_utf8(5, text, out.data()), 1u + 2 + 2 + 3 + 3 + 1);
    EXPECT_EQ(out, (Bytes{0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0}));
    Bytes two(4, 0xAA);
    // 0x7F takes one byte, 0x80 two, and the NUL makes four. No zero follows the second character
    // in the input, so the count alone has to stop the encoder.
    EXPECT_EQ(wimui_ucs2_to_utf8(2, text, two.data()), 4u) << "only the first `count` characters";
    EXPECT_EQ(two[3], 0);
}

TEST_F(WimUiCommon, ReleaseHelpersClearTheirHolders) {
    auto* list = static_cast<WimuiTextEntry*>(wimui_calloc(3 * sizeof(WimuiTextEntry)));
    list[0] = {static_cast<RZ_Ucs2*>(wimui_calloc(4)), 1};
    list[1] = {nullptr, 7};  // no text, a value: not the end
    list[2] = {nullptr, 0};
    wimui_free_text_list(&list);
    EXPECT_EQ(list, nullptr);
    WimData* d = wim_data_new();
    d->length = 3;
    // Four bytes for a count of 3: the data keeps a NUL that the length leaves out.
    d->data = static_cast<std::uint8_t*>(wim_pemba_memdup("123", 4));
    wim_data_free(d);
    wim_data_free(nullptr);
    void* block = wimui_calloc(8);
    wimui_free_ptr(&block);
    EXPECT_EQ(block, nullptr);
    // LeakSanitizer checks that nothing is left.
}

TEST_F(WimUiCommon, LabelFuzzSeedsCutAtEveryLengthAndRandomBytes) {
    // Sequences of one to four bytes, then a lone continuation byte and a lead byte with nothing
    // after it. The cuts therefore end inside each kind of sequence as well as between them.
    const Bytes seed = {'S', 'i', 'g', 'n', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x80, 0xC2};
    for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(wimui_label_fuzz_one(seed.data(), n), 0);
    // A fixed seed gives the same inputs on each run, so a failure can be repeated. Lengths run
    // from 0 to 39.
    std::mt19937 random(148);
    for (int i = 0; i < 2000; ++i) {
        Bytes b(random() % 40);
        for (auto& x : b) x = static_cast<std::uint8_t>(random());
        ASSERT_EQ(wimui_label_fuzz_one(b.data(), b.size()), 0);
    }
}

}  // namespace
