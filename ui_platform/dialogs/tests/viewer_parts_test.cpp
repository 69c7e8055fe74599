// The text viewer's parts: joining a line list, the soft key layout a
// request gets, and splitting a text into pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack_file.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "text_viewer_panel.h"

namespace {

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }
std::u16string S(const ucs2_char* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }

class ViewerParts : public ::testing::Test {
protected:
    void SetUp() override {
        pack_test::PackFile::UseRunDirectoryPack();
        text_cache_reset_for_test();
    }
};

// A circular list with a head entry.
struct Lines {
    std::vector<TextViewerLine> entries;
    TextViewerLine head{};
    explicit Lines(const std::vector<std::pair<const char16_t*, const char16_t*>>& texts) {
        entries.resize(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            entries[i] = {nullptr, nullptr, texts[i].first ? U(texts[i].first) : nullptr,
                          texts[i].second ? U(texts[i].second) : nullptr};
        const TextViewerLine* next = &head;
        for (std::size_t i = entries.size(); i-- > 0;) {
            entries[i].next = next;
            next = &entries[i];
        }
        head.next = next;
    }
};

TEST_F(ViewerParts, JoinsLinesByMode) {
    Lines l({{u"Anna", u"0171 1"}, {nullptr, u"skipped"}, {u"Bert", u"0172 2"}});
    std::vector<ucs2_char> buffer(TEXT_VIEWER_BUFFER_UNITS);
    EXPECT_EQ(text_viewer_join_lines(&l.head, 0, 0, buffer.data()), 10u);
    EXPECT_EQ(S(buffer.data()), u"Anna\n\nBert");
    text_viewer_join_lines(&l.head, 1, 0x01, buffer.data());
    EXPECT_EQ(S(buffer.data()), u"Anna\n0171 1\n\nBert\n0172 2");
    text_viewer_join_lines(&l.head, 1, 0, buffer.data());
    EXPECT_EQ(S(buffer.data()), u"Anna0171 1\n\nBert0172 2");
    Lines empty({});
    EXPECT_EQ(text_viewer_join_lines(&empty.head, 0, 0, buffer.data()), 0u);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(ViewerParts, JoinStopsAtTheBuffer) {
    std::u16string line(100, u'x');
    std::vector<std::pair<const char16_t*, const char16_t*>> texts(30, {line.c_str(), nullptr});
    Lines l(texts);
    std::vector<ucs2_char> buffer(TEXT_VIEWER_BUFFER_UNITS + 8, 0xABCD);
    EXPECT_EQ(text_viewer_join_lines(&l.head, 0, 0, buffer.data()), 1999u);
    EXPECT_EQ(buffer[1999], 0);
    EXPECT_EQ(buffer[2000], 0xABCD) << "nothing written beyond the buffer";
}

TEST_F(ViewerParts, SoftKeyLayouts) {
    const ucs2_char* a = U(u"More");
    const ucs2_char* b = U(u"Accept");
    const ucs2_char* empty = U(u"");
    struct Case {
        std::uint16_t flags;
        bool full;
        unsigned options;
        const ucs2_char *a, *b;
        std::uint8_t layout;
    };
    const Case cases[] = {
        {0x40, true, 3, a, b, TV_LAYOUT_NONE},        {0, true, 3, a, b, TV_LAYOUT_OPTIONS},
        {0x80, false, 0, a, b, TV_LAYOUT_A},          {0x80, false, 0, nullptr, b, TV_LAYOUT_NONE},
        {0, false, 0, a, b, TV_LAYOUT_A_THEN_B},      {0x01, false, 0, a, b, TV_LAYOUT_A_THEN_B},
        {0x01, true, 0, a, b, TV_LAYOUT_A},           {0, false, 0, a, nullptr, TV_LAYOUT_A},
        {0, false, 0, nullptr, b, TV_LAYOUT_B},       {0, false, 0, empty, b, TV_LAYOUT_B},
        {0, false, 0, nullptr, empty, TV_LAYOUT_NONE}, {0, false, 0, TEXT_ID(2776), nullptr, TV_LAYOUT_A},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(text_viewer_soft_key_layout(c.flags, c.full, c.options, c.a, c.b), c.layout) << "case " << i;
    }
}

TEST_F(ViewerParts, PagesOfLines) {
    std::u16string text;
    for (int i = 1; i <= 13; ++i) text += u"line\n";
    text.pop_back();
    std::uint16_t starts[TV_MAX_PAGES];
    // Without a font every character is 6 pixels wide.
    EXPECT_EQ(text_viewer_paginate(U(text.c_str()), nullptr, 120, 6, starts), 3u);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1], 30);
    EXPECT_EQ(starts[2], 60);
    // A long line wraps: 45 characters of 6 pixels in 120 are 3 lines.
    std::u16string longer(45, u'y');
    EXPECT_EQ(text_viewer_paginate(U(longer.c_str()), nullptr, 120, 2, starts), 2u);
    EXPECT_EQ(starts[1], 40);
    EXPECT_EQ(text_viewer_paginate(nullptr, nullptr, 120, 6, starts), 1u);
    EXPECT_EQ(text_viewer_paginate(U(u""), nullptr, 120, 6, starts), 1u);
}

}  // namespace
