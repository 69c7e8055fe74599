// Format and draw of the plain view on the recording display (alignment,
// the box bottom, markings without a mark, the goal x across formats), and
// the editing and static controllers' window over short texts and changed
// geometry.
#include <gtest/gtest.h>

#include <algorithm>

#include "txl.h"
#include "txl_recording.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

// Builds views over short sources, lays them out, and checks what they draw or where their lines
// and cursor end up. Drawing is observed through a Recorder created just before the draw, so it
// holds the calls of that case alone. Controls and cursor positions are set before the layout that
// has to take them into account. A view is destroyed before its source, which it does not free.
class ViewEdges : public Engine {
protected:
    // Takes the width from the loaded font, so the expected x values follow the font instead of
    // being written into the cases.
    int Advance(txl_char c) const {
        GDI_GLYPH g{};
        font_get_glyph(font_, &g, c);
        return gdi_glyph_advance(g);
    }
    // The position call takes a pointer, so the by-value parameter gives callers a way to pass a
    // constant. Position 0 is before the first character, and 3 is the end of "abc".
    static void SetCursor(txl_source* s, std::uint16_t at) { s->ops->position(s, TXL_SRC_POS_SET, &at); }
};

// Returns 0x7FFF when no glyph was recorded, which cannot be mistaken for an x inside the boxes
// used here.
int LeftmostGlyph(const Recorder& rec) {
    int x = 0x7FFF;
    for (const DrawCall& c : rec.Of('c')) x = std::min(x, c.x);
    return x;
}

TEST_F(ViewEdges, AlignmentPlacesPlainAndBottomUpLines) {
    const int box = 100;
    const int w = 3 * Advance('5');
    struct Case {
        bool number;
        std::uint8_t alignment;
        int x;
    };
    // Alignments 1, 2 and 3 are left, centre and right, and 0 is the view's own side: left for
    // plain, right for number. 4 gives that same side and 5 the opposite one, so the two views
    // swap their results. The unknown value 9 falls back to left in the plain view.
    const Case cases[] = {
        {false, 0, 0},     {false, 1, 0}, {false, 2, (box - w) / 2}, {false, 3, box - w}, {false, 4, 0},
        {false, 5, box - w}, {false, 9, 0}, {true, 0, box - w},        {true, 1, 0},       {true, 3, box - w},
        {true, 4, box - w}, {true, 5, 0},
    };
    for (const Case& k : cases) {
        txl_source* s = Source(u"555");
        const txl_geometry g{2, box, 0};
        txl_view* v = k.number ? txl_view_new_number(font_, 0, s, &g, 0) : txl_view_new_password(font_, 0, s, &g, 0);
        v->text->flags2 = 0;
        // The return value is the view's own side, 3 for number and 1 for plain, whatever
        // alignment is passed in.
        const std::uint32_t natural = txl_view_control(v, 9, k.alignment, nullptr);
        EXPECT_EQ(natural, k.number ? 3u : 1u);
        txl_view_layout(v, 0);
        Recorder rec;
        txl_view_draw(v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 40);
        EXPECT_EQ(rec.Glyphs(), u"555");
        EXPECT_EQ(LeftmostGlyph(rec), k.x) << (k.number ? "number" : "plain") << " alignment " << int(k.alignment);
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

TEST_F(ViewEdges, ALineBelowTheBoxIsNotDrawnAndStopsTheWalk) {
    txl_source* s = Source(u"a\nb\nc");
    SetCursor(s, 0);
    const txl_geometry g{3, 60, 0};
    txl_view* v = txl_view_new_password(font_, 0, s, &g, 0);
    v->text->flags2 = 0;
    txl_view_layout(v, 0);
    const int step = v->text->line_height + v->text->spacing;
    struct Case {
        int height;
        std::uint32_t handled;
        U16 glyphs;
    };
    // A line needs its full step, spacing included, inside the height. At 2 * step the second line
    // just fits; one pixel less leaves one line, and step - 1 leaves none.
    const Case cases[] = {{3 * step, 3, u"abc"}, {2 * step, 2, u"ab"}, {2 * step - 1, 1, u"a"}, {step - 1, 0, u""}};
    for (const Case& k : cases) {
        Recorder rec;
        // The height is passed as 8 bits, so three steps must stay within 255: a font with a step
        // of 86 would turn 258 into 2.
        EXPECT_EQ(txl_view_draw(v, &gdi_lcd_disp, &gdi_default_context, 0, 0, static_cast<std::uint8_t>(k.height)),
                  k.handled)
            << "height " << k.height;
        EXPECT_EQ(rec.Glyphs(), k.glyphs) << "height " << k.height;
        EXPECT_EQ(v->lines_drawn, k.handled);
    }
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(ViewEdges, AMarkingToTheMarkDrawsNothingWithoutAMark) {
    txl_source* s = Source(u"abc");
    const txl_geometry g{2, 60, 0};
    txl_view* v = txl_view_new_password(font_, 0, s, &g, 0);
    v->text->flags2 = 0;
    txl_view_layout(v, 0);
    txl_view_draw(v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 40);
    struct Case {
        std::uint16_t end;
        bool with_mark;
        bool drawn;
    };
    // The order matters: a mark once set stays in the source, so the case that sets it comes last.
    // The first and third cases ask for the same end and differ just in whether there is a mark.
    const Case cases[] = {{TXL_POS_MARK, false, false}, {TXL_POS_END, false, true}, {TXL_POS_MARK, true, true}};
    for (const Case& k : cases) {
        if (k.with_mark) {
            std::uint16_t two = 2;
            s->ops->mark(s, TXL_SRC_MARK_SET, &two);
            txl_view_layout(v, 0);
        }
        Recorder rec;
        const txl_marking m{nullptr, 0, TXL_POS_START, k.end, 7, TXL_MARK_BAR_END, 1, 1, 1, 0, 0, 0, 0, 0};
        v->ops->draw_marking(v, &gdi_lcd_disp, &gdi_default_context, 0, 1, &m);
        // A marking shows up as line calls, so an empty list of them means that nothing was drawn.
        EXPECT_EQ(!rec.Of('l').empty(), k.drawn) << "end " << std::hex << k.end << " mark " << k.with_mark;
    }
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(ViewEdges, TheGoalXLastsUntilTheCursorMovesOrTheTextChanges) {
    txl_source* s = Source(u"WWWW\nWWWW");
    SetCursor(s, 2);
    const txl_geometry g{2, 100, 0};
    txl_view* v = txl_view_new_password(font_, 0, s, &g, 0);
    v->text->flags2 = 0;
    txl_view_layout(v, 0);
    const struct {
        const char* what;
        void (*act)(txl_source*);
        bool kept;
    } cases[] = {
        {"nothing changed", [](txl_source*) {}, true},
        {"the cursor moved", [](txl_source* src) { SetCursor(src, 3); }, false},
        {"an edit", [](txl_source* src) { src->ops->replace(src, 'M'); }, false},
    };
    for (const auto& k : cases) {
        // Ties the goal x to the present cursor again before each case, because the cases share
        // one source and the second leaves the cursor at 3. Layout then keeps 17 or resets it to
        // 0xFFFF, which means no goal.
        v->goal_cursor = v->text->ops->position(v->text);
        v->goal_x = 17;
        k.act(s);
        txl_view_layout(v, 0);
        EXPECT_EQ(v->goal_x, k.kept ? 17 : 0xFFFF) << k.what;
    }
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(ViewEdges, ShortTextsFillTheEditingWindowFromTheTop) {
    struct Case {
        U16 text;
        std::uint32_t lines;
    };
    const Case cases[] = {{u"", 1}, {u"abc", 1}, {u"a\nb", 2}, {u"a\nb\nc", 3}};
    for (const Case& k : cases) {
        txl_source* s = Source(k.text);
        SetCursor(s, 0);
        const txl_geometry g{0, 120, 80};
        txl_view* v = txl_view_new_editing(font_, 0, s, &g, 0);
        txl_view_layout(v, 0);
        EXPECT_EQ(v->ctrl->top, 0);
        // The low 16 bits of the extent hold the number of lines. An empty text still has one, so
        // the cursor has a line to stand on.
        EXPECT_EQ(v->ctrl->ops->extent(v->ctrl) & 0xFFFF, k.lines) << "lines with runs, at least one";
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

TEST_F(ViewEdges, StaticLinesStayWhileTheWidestLineFitsAndTheBoxHeightChanges) {
    txl_source* s = Source(u"one two three four five six");
    const txl_geometry g{0, 90, 60};
    txl_view* v = txl_view_new_static(font_, 0, s, &g, 3);
    txl_view_layout(v, 0);
    // The static view's controller is a txl_static_ctrl behind the common pointer; the cast gives
    // access to its line table and widest line.
    auto* c = reinterpret_cast<txl_static_ctrl*>(v->ctrl);
    const auto starts = [&] {
        std::vector<int> out;
        // Entries from TXL_LINE_EX_END upward are special values and not positions, so the list
        // stops at the first of them.
        for (int i = 0; i <= c->last && c->lines[i].start < TXL_LINE_EX_END; ++i) out.push_back(c->lines[i].start);
        return out;
    };
    const std::vector<int> before = starts();
    ASSERT_GT(before.size(), 1u);
    v->ctrl->ops->control(v->ctrl, 13, 0, nullptr);  // measures the widest line
    ASSERT_NE(c->widest, 0xFFFF);
    // The widest line must be below the box width of 90, or the next geometry would not be
    // narrower at all.
    ASSERT_LT(c->widest, 90);
    // Narrower but still holding the widest line: the lines stay.
    txl_geometry narrower{0, c->widest, 60};
    v->ctrl->ops->control(v->ctrl, 0, 0, &narrower);
    EXPECT_EQ(starts(), before);
    // The box height alone breaks nothing again.
    v->ctrl->ops->control(v->ctrl, 1, 30, nullptr);
    EXPECT_EQ(starts(), before);
    EXPECT_EQ(v->ctrl->box_height, 30);
    // Narrower than the widest line: broken again from the start.
    txl_geometry narrowest{0, static_cast<std::uint16_t>(c->widest - 1), 60};
    v->ctrl->ops->control(v->ctrl, 0, 0, &narrowest);
    // No layout has run since the change, so the first line has lost its start and not yet got a
    // new one.
    EXPECT_EQ(c->lines[0].start, TXL_LINE_EX_NONE);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

}  // namespace

// The editing view's horizontal steps past the ends of the text: without
// wrapping the cursor stays; with it, left at the start of a left-to-right
// text goes after the last character and right at the end before the
// first (in a right-to-left paragraph the other way round).
TEST_F(ViewEdges, VisualStepsPastTheEndsStayOrWrap) {
    constexpr std::uint16_t kLeft = 42, kRight = 43;
    struct Case {
        const char* name;
        U16 text;
        bool rtl;
        bool wrap;
        std::uint16_t from;
        std::uint16_t command;
        std::uint16_t to;
        std::uint32_t moved;
    };
    // Left and right are directions on the screen. In a right-to-left text, right leads towards
    // the start, so right at 0 is the step past the end of the text that wraps to 3. The line
    // break counts as a character, so the end of "ab\ncd" is 5.
    const Case cases[] = {
        {"left at the start stays", u"abc", false, false, 0, kLeft, 0, 0},
        {"right at the end stays", u"abc", false, false, 3, kRight, 3, 0},
        {"left at the start wraps after the last character", u"abc", false, true, 0, kLeft, 3, 1},
        {"right at the end wraps before the first", u"abc", false, true, 3, kRight, 0, 1},
        {"left inside steps", u"abc", false, true, 2, kLeft, 1, 1},
        {"right at the start steps", u"abc", false, true, 0, kRight, 1, 1},
        {"left of two lines wraps to the end of the last", u"ab\ncd", false, true, 0, kLeft, 5, 1},
        {"right-to-left: right at the start wraps to the end", u"\u05D0\u05D1\u05D2", true, true, 0, kRight, 3, 1},
        {"right-to-left: left at the end wraps to the start", u"\u05D0\u05D1\u05D2", true, true, 3, kLeft, 0, 1},
        {"right-to-left: right at the start stays", u"\u05D0\u05D1\u05D2", true, false, 0, kRight, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        txl_source* s = Source(k.text);
        const txl_geometry g{0, 120, 80};
        txl_view* v = txl_view_new_editing(font_, 0, s, &g, 0);
        // Direction and wrapping are set before the layout and the step, so both already apply
        // when the cursor is moved.
        if (k.rtl) txl_view_control(v, 8, 1, nullptr);
        txl_view_control(v, 34, k.wrap ? 1 : 0, nullptr);
        SetCursor(s, k.from);
        txl_view_layout(v, 0);
        // The result tells whether the cursor moved: 0 when it stays at an end, 1 for a plain step
        // as well as for a wrap.
        EXPECT_EQ(txl_view_control(v, 21, k.command, nullptr), k.moved);
        EXPECT_EQ(v->text->ops->position(v->text), k.to);
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}
