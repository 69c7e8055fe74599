// The line view of the browser and Java: a rich text over a text model, its
// options (directions, wrapping, one line, underline), fitting the first
// line in a width, laying one line out into runs and drawing them.
#include <gtest/gtest.h>

#include "txl_test_support.h"

namespace {

using namespace txl_test;

// Runs a text through a line view and checks how much of it fits a width, which direction it takes
// and how a line divides into runs. The fixture owns one model and one view at a time: Make
// creates both and TearDown gives them up. Tests with a table of cases call the two in turn, so
// that options set for one case do not reach the next. Expected widths come from the same font as
// the view, by adding up glyph advances.
class LineView : public Engine {
protected:
    // The view goes before the model it reads. The pointers are cleared because this runs several
    // times per test: the loops call it before each Make, even the first one when both are still
    // null, and the framework calls it once more at the end.
    void TearDown() override {
        txl_view_release(view_);
        if (model_) txl_source_destroy(model_);
        view_ = nullptr;
        model_ = nullptr;
    }
    // Overwrites both pointers without releasing them, so a second Make in the same test needs a
    // TearDown first. The view is prepared here, before a test sets options or fits a line.
    txl_text* Make(const U16& text) {
        model_ = Source(text, static_cast<std::int32_t>(text.size() + 4));
        view_ = txl_view_new(font_, 0, model_, -1);
        txl_view_prepare(view_);
        return view_;
    }
    // Adds the advances one character at a time, so comparing with it also requires the view to
    // place glyphs without extra spacing between them.
    int Width(const U16& text) {
        int w = 0;
        for (char16_t c : text) {
            GDI_GLYPH g{};
            font_get_glyph(font_, &g, c);
            w += gdi_glyph_advance(g);
        }
        return w;
    }
    txl_source* model_ = nullptr;
    txl_text* view_ = nullptr;
};

TEST_F(LineView, FitsTheFirstLine) {
    struct Case {
        U16 text;
        int width;  // -1: no limit; -2: the width of "hello "
        bool wrapCharacters;
        std::uint32_t flags;
        // Characters taken by the first line, including the space or line feed that ends it.
        std::uint16_t count;
    };
    // In a width of "hello " the line takes 6 characters, the space among them, and permission to
    // cut words changes nothing because a word break was found. "a\nb" takes 2 with no flag, while
    // a text beginning with the line feed reports TXL_FIT_LINE_BREAK and takes 1.
    const Case cases[] = {
        {u"hello", -1, false, TXL_FIT_ALL, 5},
        {u"hello world", -2, false, 0, 6},
        {u"hello world", -2, true, 0, 6},
        // A first word wider than the width: nothing fits unless it may be cut.
        {u"abcdefghij", 10, false, TXL_FIT_NOTHING, 0},
        // A leading space wider than the width.
        {u" ab", 1, true, TXL_FIT_NOTHING, 0},
        {u"\nabc", -1, false, TXL_FIT_LINE_BREAK, 1},
        {u"a\nb", -1, false, 0, 2},
        {u"", -1, false, TXL_FIT_ALL, 0},
    };
    for (const Case& c : cases) {
        TearDown();
        Make(c.text);
        if (c.wrapCharacters) txl_view_set_option(view_, TXL_OPTION_STYLE, TXL_LINE_VIEW_WRAP_CHARACTERS, nullptr);
        // The marker -2 can be resolved only here, since measuring needs the font of the running
        // test. No limit is passed as 0xFFFF, the largest width the parameter can hold.
        const int width = c.width == -1 ? 0xFFFF : c.width == -2 ? Width(u"hello ") : c.width;
        txl_line_fit fit{};
        EXPECT_EQ(txl_view_fit(view_, static_cast<std::uint16_t>(width), &fit), c.flags) << txl_test::U16(c.text).size();
        EXPECT_EQ(fit.count, c.count);
    }
}

TEST_F(LineView, WrapsCharactersOnlyWhenAsked) {
    Make(u"abcdefghij");
    txl_line_fit fit{};
    EXPECT_EQ(txl_view_fit(view_, 10, &fit), TXL_FIT_NOTHING);
    EXPECT_EQ(txl_view_set_option(view_, TXL_OPTION_STYLE, TXL_LINE_VIEW_WRAP_CHARACTERS, nullptr), 1u);
    // The option takes effect on the view as it stands: the same call with the same width gave
    // nothing before and now takes at least one character.
    EXPECT_EQ(txl_view_fit(view_, 10, &fit), 0u);
    EXPECT_GE(fit.count, 1);
    EXPECT_LT(fit.count, 10);
    // The width reported may go past the 10 asked for, but by no more than 12.
    EXPECT_LE(fit.width, 10 + 12);
    // Even no room takes one character.
    EXPECT_EQ(txl_view_fit(view_, 0, &fit), 0u);
    EXPECT_EQ(fit.count, 1);
    // One line takes the whole text.
    txl_view_set_option(view_, TXL_OPTION_STYLE, TXL_LINE_VIEW_ONE_LINE, nullptr);
    EXPECT_EQ(txl_view_fit(view_, 0xFFFF, &fit), TXL_FIT_ALL);
    EXPECT_EQ(fit.count, 10);
    EXPECT_EQ(fit.width, Width(u"abcdefghij"));
}

TEST_F(LineView, DirectionFromTheTextTheOptionOrTheDefault) {
    struct Case {
        U16 text;
        int defaultDirection;  // 0: not set
        int direction;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {u"hello", 0, 0, 1},          {u"\u05E9\u05DC\u05D5\u05DD", 0, 0, 4}, {u"12 \u05D0", 0, 0, 4},
        {u"123", 0, 0, 1},            {u"123", 4, 0, 4},                      {u"\u05D0", 0, 1, 1},
        {u"hello", 0, 4, 4},          {u"hello", 4, 0, 1},
    };
    for (const Case& c : cases) {
        TearDown();
        Make(c.text);
        if (c.defaultDirection) txl_view_set_option(view_, TXL_OPTION_DEFAULT_DIRECTION, c.defaultDirection, nullptr);
        if (c.direction) txl_view_set_option(view_, TXL_OPTION_DIRECTION, c.direction, nullptr);
        txl_line_fit fit{};
        txl_view_fit(view_, 0xFFFF, &fit);
        EXPECT_EQ(txl_view_direction(view_), c.expected);
    }
}

TEST_F(LineView, LaysALineOutIntoRunsInDisplayOrder) {
    Make(u"ab \u05D0\u05D1");
    txl_view_set_option(view_, TXL_OPTION_STYLE, TXL_LINE_VIEW_ONE_LINE | TXL_STYLE_UNDERLINE, nullptr);
    txl_edit_line lines[2]{};
    EXPECT_EQ(txl_view_break_line(view_, lines, 0xFFFF) & TXL_BREAK_END, TXL_BREAK_END);
    EXPECT_EQ(lines[0].count, 5);
    int runs = 0, chars = 0, width = 0;
    bool rtlRun = false;
    // The number of runs is left open beyond two, but together they must cover all five characters
    // and the full width, each with the underline, and at least one must run right to left.
    for (txl_run_node* n = lines[0].runs; n; n = n->next) {
        ++runs;
        chars += n->length;
        width += n->width;
        if (n->direction == 4) rtlRun = true;
        EXPECT_TRUE(n->style & TXL_STYLE_UNDERLINE);
    }
    EXPECT_GE(runs, 2);
    EXPECT_EQ(chars, 5);
    EXPECT_EQ(width, Width(u"ab \u05D0\u05D1"));
    EXPECT_TRUE(rtlRun);
    // The line as a whole stays left to right, because its first letter is "a", although it
    // contains a right-to-left run.
    EXPECT_EQ(txl_view_direction(view_), 1);
    // The two line records are locals the fixture knows nothing about, so the test resets both
    // itself, after the last use of the runs and before TearDown releases the view.
    txl_edit_line_reset(&lines[0], 0, 0);
    txl_edit_line_reset(&lines[1], 0, 0);
}

}  // namespace
