// The text viewer's parts: joining a line list, the soft key layout a
// request gets, and splitting a text into pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font.h"
#include "outdev.h"
#include "pack_file.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "text_viewer_panel.h"
#include "wgt_phonenum.h"

namespace viewer_parts_test {

namespace {

// Views a UTF-16 literal or string as the platform's text units. Nothing is copied, so the source
// has to outlive each use of the pointer.
const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }
// Copies up to the terminating zero, so a comparison with it also shows that the text was
// terminated at the right place.
std::u16string S(const ucs2_char* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }

class ViewerParts : public ::testing::Test {
protected:
    // Runs before each test. The cache is emptied after the pack is chosen, so a test starts
    // without texts cached by an earlier one.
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
        // Linked from the back: the last entry points to the head, each earlier one to its
        // successor, and the head to the first. With no entries the head points to itself, which
        // is the empty list.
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
    // Mode 0 takes the first texts only, with an empty line between entries: 4 + 2 + 4 = 10 units.
    // The entry without a first text is dropped together with its second text and adds no
    // separator.
    EXPECT_EQ(text_viewer_join_lines(&l.head, 0, 0, buffer.data()), 10u);
    EXPECT_EQ(S(buffer.data()), u"Anna\n\nBert");
    // Mode 1 adds the second text; flag 0x01 decides whether a line break stands between the two
    // or they run together.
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
    // 30 lines of 100 units with 29 separators of two would need 3058 units. The eight extra units
    // hold a marker that shows any write past the end.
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
    // The first row shows flag 0x40 winning over options that would otherwise give their own
    // layout. With 0x80 only the first text counts, even if a second is given. Flag 0x01 drops the
    // second text only when full is set as well. An empty text counts as none, while a text id
    // counts as a text.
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

// Pages are what a text run shows: each page drawn from its first
// character shows all of its characters and no more, and lines wrap at
// words as the drawing wraps them.
TEST_F(ViewerParts, PagesAreWhatTheDrawingShows) {
    ASSERT_GT(font_load_all(), 0);
    const gdi_font_record* font = nullptr;
    ASSERT_EQ(font_find_by_name("velto_12", "light", &font), FONT_FOUND);
    auto* device = static_cast<OutDev*>(ooc_new(&OutDev_Class, nullptr, 0, 0));
    const OUTDEV_TEXT_STYLE style{0, 7, 1, font, font, font, 0, 0, 0, nullptr};
    const int h = font_line_height(font);
    constexpr std::uint8_t kGap = 2;
    // Five lines with their gaps fit, a sixth does not.
    const WIDGET_RECT area{0, 0, 124, static_cast<std::uint8_t>(6 * h + 5 * kGap - 1)};
    // The characters a page shows when drawn on its own.
    const auto shown = [&](const std::u16string& page) {
        ooc_send0(device, OUTDEV_BEGIN);
        device->line_gap = kGap;
        OUTDEV_TEXT_STYLE st = style;
        WIDGET_RECT r = area;
        const unsigned n = OutDev_TextShown(device, U(page.c_str()), &r, &st);
        ooc_send0(device, OUTDEV_END);
        return n;
    };
    std::uint16_t starts[TV_MAX_PAGES];
    // A page runs from its own start to the next one's, the last to the end of the text, so the
    // pages joined give the whole text. Each call overwrites the shared starts.
    const auto pages_of = [&](const std::u16string& text) {
        const unsigned n = text_viewer_paginate(U(text.c_str()), device, area, style, kGap, starts);
        std::vector<std::u16string> pages;
        for (unsigned i = 0; i < n; ++i) {
            const std::size_t to = i + 1 < n ? starts[i + 1] : text.size();
            pages.push_back(text.substr(starts[i], to - starts[i]));
        }
        return pages;
    };

    std::u16string lines;
    for (int i = 1; i <= 13; ++i) lines += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i - 1)) + u"\n";
    // Without its final line break the text ends in "line m", as the last page is expected to.
    lines.pop_back();
    const std::vector<std::u16string> by_lines = pages_of(lines);
    ASSERT_EQ(by_lines.size(), 3u) << "13 lines at five a page";
    EXPECT_EQ(by_lines[1].substr(0, 6), u"line f");
    EXPECT_EQ(by_lines[2], u"line k\nline l\nline m");

    // Long paragraphs wrap at words: no page starts inside a word.
    std::u16string words;
    for (int i = 0; i < 60; ++i) words += i % 7 == 6 ? u"paragraph\n" : u"words ";
    const std::vector<std::u16string> by_words = pages_of(words);
    ASSERT_GT(by_words.size(), 2u);
    for (std::size_t i = 1; i < by_words.size(); ++i) {
        SCOPED_TRACE(i);
        const char16_t before = by_words[i - 1].back();
        EXPECT_TRUE(before == u' ' || before == u'\n') << "page " << i << " starts inside a word";
    }
    // The first check catches a page that breaks too late, the second one that breaks too early:
    // with the next page's text appended, the drawing must still stop at the same character.
    for (const auto* pages : {&by_lines, &by_words}) {
        for (std::size_t i = 0; i < pages->size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(shown((*pages)[i]), (*pages)[i].size()) << "a page drawn shows all of its characters";
            if (i + 1 < pages->size()) {
                EXPECT_EQ(shown((*pages)[i] + (*pages)[i + 1]), (*pages)[i].size()) << "and no more";
            }
        }
    }

    // No text, an empty text, no device, a zone lower than a line: one page.
    EXPECT_EQ(text_viewer_paginate(nullptr, device, area, style, kGap, starts), 1u);
    EXPECT_EQ(text_viewer_paginate(U(u""), device, area, style, kGap, starts), 1u);
    EXPECT_EQ(text_viewer_paginate(U(lines.c_str()), nullptr, area, style, kGap, starts), 1u);
    const WIDGET_RECT low{0, 0, 124, static_cast<std::uint8_t>(h - 1)};
    EXPECT_EQ(text_viewer_paginate(U(lines.c_str()), device, low, style, kGap, starts), 1u);
    EXPECT_EQ(starts[0], 0);
    // More pages than the widget keeps: the last takes the rest.
    std::u16string many;
    for (unsigned i = 0; i < 5 * (TV_MAX_PAGES + 3); ++i) many += u"x\n";
    EXPECT_EQ(text_viewer_paginate(U(many.c_str()), device, area, style, kGap, starts), TV_MAX_PAGES);
    // Each line is two units, so a page of five takes ten, and the last page kept starts after
    // TV_MAX_PAGES - 1 full ones.
    EXPECT_EQ(starts[TV_MAX_PAGES - 1], 10u * (TV_MAX_PAGES - 1));

    ooc_send0(device, OOC_DELETE);
}

}  // namespace

}  // namespace viewer_parts_test
