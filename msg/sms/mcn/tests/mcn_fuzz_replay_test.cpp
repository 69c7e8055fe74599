// The cell info display's readers' fuzz entry under the regular sanitizer
// build: pages and status messages cut at every length, lying bytes, then
// pseudo-random runs; and the readers' own answers at their limits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mcn.h"
#include "mcn_fuzz_entry.h"
#include "sms_test_util.h"

namespace mcn_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Chunk(Bytes& run, std::uint8_t kind, const Bytes& bytes) {
    run.push_back(kind);
    run.push_back(static_cast<std::uint8_t>(bytes.size()));
    run.insert(run.end(), bytes.begin(), bytes.end());
}

// A forwarded page of identifier `id` whose UCS-2 content is `text`.
Bytes Page(std::uint16_t id, const std::u16string& text) {
    Bytes b = {0, 0x10, 0, 1, 0x0E, 92, 0, 1, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0x48,
               0x11};
    for (std::size_t i = 0; i < 41; ++i) {
        const char16_t ch = i < text.size() ? text[i] : u'\r';
        b.push_back(static_cast<std::uint8_t>(ch >> 8));
        b.push_back(static_cast<std::uint8_t>(ch));
    }
    b.resize(96, 0);
    return b;
}

std::u16string Text(const Bytes& page, bool on, bool* ours) {
    ucs2_char out[MCN_PAGE_TEXT_UNITS];
    *ours = mcn_page_text(page.data(), static_cast<std::uint32_t>(page.size()), on, out);
    return smst::S(out);
}

TEST(McnReaders, PageAtItsLimits) {
    bool ours = false;
    // 20 characters shown, one more cut; a page of 12 bytes (no content)
    // is still a page, one of 11 none.
    EXPECT_EQ(Text(Page(50, u"abcdefghijklmnopqrst"), true, &ours), u"abcdefghijklmnopqrst");
    EXPECT_EQ(Text(Page(50, u"abcdefghijklmnopqrstu"), true, &ours), u"abcdefghijklmnopqrst");
    EXPECT_EQ(Text(Page(50, u"abcdefghijklmnopqrs"), true, &ours), u"abcdefghijklmnopqrs");
    EXPECT_EQ(Text(Page(50, u"  a \t\n b  "), true, &ours), u"a b");
    Bytes p = Page(50, u"abc");
    p.resize(12);
    EXPECT_EQ(Text(p, true, &ours), u"");
    EXPECT_TRUE(ours);
    p.resize(11);
    Text(p, true, &ours);
    EXPECT_FALSE(ours);
    // A content cut short gives what it holds.
    p = Page(50, u"abcdef");
    p.resize(12 + 6);
    EXPECT_EQ(Text(p, true, &ours), u"abc");
    // Another identifier; the setting off.
    Text(Page(51, u"abc"), true, &ours);
    EXPECT_FALSE(ours);
    EXPECT_EQ(Text(Page(50, u"abc"), false, &ours), u"");
    EXPECT_TRUE(ours);
}

TEST(McnReaders, StatusOfSubBlockZero) {
    const Bytes first = {0, 0x01, 0, 2, 0, 4, 1, 0, 9, 4, 7, 7};
    const Bytes second = {0, 0x02, 0, 2, 9, 4, 7, 7, 0, 4, 3, 0};
    EXPECT_EQ(mcn_network_status(first.data(), 12, 6), 1);
    EXPECT_EQ(mcn_network_status(second.data(), 12, 6), 3);
    // The sub-block 0 that runs past the message, or one beyond the count.
    EXPECT_EQ(mcn_network_status(second.data(), 11, 6), 6);
    Bytes one = second;
    one[3] = 1;
    EXPECT_EQ(mcn_network_status(one.data(), 12, 6), 6);
    // A sub-block length below its header ends the walk.
    Bytes zero = second;
    zero[5] = 0;
    EXPECT_EQ(mcn_network_status(zero.data(), 12, 6), 6);
    EXPECT_EQ(mcn_network_status(first.data(), 3, 9), 9);
}

TEST(McnFuzzReplay, CutAtEveryLengthAndLyingBytes) {
    const Bytes page = Page(50, u"Mid Town and the harbour district");
    const Bytes status = {0, 0x02, 0, 2, 9, 4, 7, 7, 0, 4, 1, 0};
    for (std::size_t n = 0; n <= page.size(); ++n)
        for (std::uint8_t kind : {0, 2}) {
            Bytes run;
            Chunk(run, kind, Bytes(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(n)));
            Chunk(run, 1, Bytes(status.begin(), status.begin() + static_cast<std::ptrdiff_t>(n % (status.size() + 1))));
            ASSERT_EQ(mcn_fuzz_one(run.data(), run.size()), 0) << n;
        }
    for (std::size_t at = 0; at < page.size(); ++at)
        for (std::uint8_t v : {0x00, 0x0D, 0x20, 0x32, 0x44, 0x48, 0x80, 0xFF}) {
            Bytes lying = page;
            lying[at] = v;
            Bytes run;
            Chunk(run, 0, lying);
            Bytes s = status;
            s[at % s.size()] = v;
            Chunk(run, 1, s);
            ASSERT_EQ(mcn_fuzz_one(run.data(), run.size()), 0) << at << " " << int(v);
        }
}

TEST(McnFuzzReplay, PseudoRandomRunsRunClean) {
    std::mt19937 random(50);
    const Bytes seed = Page(50, u"Mid Town");
    for (int i = 0; i < 3000; ++i) {
        Bytes run;
        const int chunks = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < chunks; ++c) {
            Bytes b = random() % 2 ? seed : Bytes(random() % 100);
            for (auto& x : b)
                if (random() % 8 == 0) x = static_cast<std::uint8_t>(random());
            b.resize(random() % (b.size() + 1));
            Chunk(run, static_cast<std::uint8_t>(random() % 4), b);
        }
        if (random() % 4 == 0) run.resize(random() % (run.size() + 1));
        ASSERT_EQ(mcn_fuzz_one(run.data(), run.size()), 0) << i;
    }
}

}  // namespace
}  // namespace mcn_fuzz_replay_test
