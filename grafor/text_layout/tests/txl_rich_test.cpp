// The rich text with the editing and static views: lines of runs in both
// directions, visual cursor steps, carets and ranges, pages and the
// truncation mark; checked on a recording display beside the real one.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "txl.h"
#include "txl_recording.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

class Rich : public Engine {
protected:
    struct View {
        txl_source* s = nullptr;
        txl_view* v = nullptr;
        View() = default;
        View(const View&) = delete;
        View(View&& o) noexcept : s(o.s), v(o.v) { o.s = nullptr; o.v = nullptr; }
        ~View() {
            txl_view_destroy(v);
            txl_source_destroy(s);
        }
        txl_text* t() const { return v->text; }
        txl_line_ctrl* c() const { return v->ctrl; }
        std::uint16_t Cursor() const { return t()->ops->position(t()); }
        void Seek(std::uint16_t p) const { t()->ops->seek(t(), p); }
        std::uint32_t Format() const { return txl_view_layout(v, 0); }
        std::uint32_t Step(std::uint16_t command) const { return txl_view_control(v, 21, command, nullptr); }
    };
    View Editing(const U16& text, std::uint16_t width, std::uint8_t height, std::uint8_t direction = 1) {
        View r;
        r.s = Source(text, 256);
        const txl_geometry g{0, width, height};
        r.v = txl_view_new_editing(font_, 0, r.s, &g, 0);
        if (direction == 4) txl_view_control(r.v, 8, 1, nullptr);
        return r;
    }
    View Static(const U16& text, std::uint16_t width, std::uint8_t height, std::uint8_t direction = 1) {
        View r;
        r.s = Source(text, 512);
        const txl_geometry g{0, width, height};
        r.v = txl_view_new_static(font_, 0, r.s, &g, 3);
        if (direction == 4) txl_view_control(r.v, 8, 1, nullptr);
        return r;
    }
};

// The x of the caret that draw_marking draws after the cursor's
// character (a slanted caret), as the recording display saw it: the
// caret's lower end, and its lean (+ right, - left).
struct Caret {
    int x;
    int lean;
};

Caret DrawCaret(txl_view* v) {
    Recorder rec;
    const txl_marking caret{nullptr, 0, TXL_POS_CURSOR, TXL_POS_CARET, 7, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_NE(v->ops->draw_marking(v, &gdi_lcd_disp, &gdi_default_context, 0, 1, &caret), 0u);
    const auto lines = rec.Of('l');
    EXPECT_EQ(lines.size(), 1u);
    if (lines.empty()) return {-1, 0};
    return {lines[0].x, lines[0].x2 - lines[0].x};
}

TEST_F(Rich, MovingRightEntersARightToLeftWordAtItsVisualRightEdge) {
    // "abc " then a Hebrew word: on screen a b c _ GIMEL BET ALEF.
    View e = Editing(u"abc \u05D0\u05D1\u05D2", 120, 40);
    e.Seek(0);
    e.Format();
    txl_view_draw(e.v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 40);
    std::vector<int> xs;
    for (int i = 0; i < 7; ++i) {
        e.Step(43);
        EXPECT_EQ(e.Cursor(), i + 1);
        xs.push_back(DrawCaret(e.v).x);
    }
    // Through "abc " to the right; into the word at its right end, after
    // ALEF; then leftwards on screen, ending where the space ended.
    EXPECT_LT(xs[0], xs[1]);
    EXPECT_LT(xs[2], xs[3]);
    EXPECT_GT(xs[4], xs[3]);
    EXPECT_GT(xs[4], xs[5]);
    EXPECT_GT(xs[5], xs[6]);
    EXPECT_EQ(xs[6], xs[3]);
    e.Step(43);
    EXPECT_EQ(e.Cursor(), 7) << "the end of the text";
}

TEST_F(Rich, DirectionalMarksBetweenCursorAndTargetAreSteppedOverInOneCommand) {
    for (const char16_t mark : {u'\u200E', u'\u200F'}) {
        U16 text = u"ab";
        text += mark;
        text += u"cd";
        View e = Editing(text, 120, 40);
        e.Seek(2);
        e.Format();
        e.Step(43);
        EXPECT_EQ(e.Cursor(), 4) << "over the mark and c";
        e.Step(42);
        EXPECT_EQ(e.Cursor(), 2) << "back over c and the mark";
    }
}

TEST_F(Rich, AStepOutOfTheTextStartWithoutWrappingStays) {
    View e = Editing(u"abc", 120, 40);
    e.Seek(0);
    e.Format();
    EXPECT_EQ(e.Step(42), 0u);
    EXPECT_EQ(e.Cursor(), 0);
    EXPECT_TRUE(reinterpret_cast<txl_rich_text*>(e.t())->edge & 1);
    // Right to left: the start is left by the right key.
    View r = Editing(u"\u05D0\u05D1", 120, 40, 4);
    r.Seek(0);
    r.Format();
    r.Step(43);
    EXPECT_EQ(r.Cursor(), 0);
    r.Step(42);
    EXPECT_EQ(r.Cursor(), 1);
}

TEST_F(Rich, ASlantedCaretLeansWithTheDirectionOfItsRun) {
    struct Case {
        U16 text;
        std::uint16_t cursor;
        bool rtl;
    } cases[] = {{u"abc", 1, false}, {u"\u05D0\u05D1\u05D2", 1, true}, {u"ab\u05D0\u05D1", 3, true}, {u"ab\u05D0\u05D1", 2, false}};
    for (const Case& c : cases) {
        View e = Editing(c.text, 120, 40);
        e.Seek(c.cursor);
        e.Format();
        txl_view_draw(e.v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 40);
        const Caret caret = DrawCaret(e.v);
        // The caret stands at the character's edge where the cursor is.
        txl_line_info info{};
        e.c()->ops->get_line(e.c(), 0, &info);
        txl_caret_span cs{{0, 0, 0, TXL_SPAN_CARET}, &info, c.cursor, 0, nullptr, TXL_CARET_TO_X, 0};
        e.t()->ops->measure_span(e.t(), 0, 0, &cs.span, nullptr);
        EXPECT_EQ(caret.x, cs.x);
        EXPECT_EQ(caret.lean, c.rtl ? -3 : 3) << "cursor " << c.cursor;
    }
}

TEST_F(Rich, OperationsFiftyThreeAndFourAnswerWithoutMoving) {
    View e = Editing(u"abc def", 120, 40);
    e.Seek(3);
    e.Format();
    EXPECT_EQ(e.Step(53), 4u);
    EXPECT_EQ(e.Cursor(), 3);
    EXPECT_EQ(e.Step(54), 2u);
    EXPECT_EQ(e.Cursor(), 3);
}

TEST_F(Rich, ASelectionOverARunBoundaryCoversExactlyItsCharacters) {
    // On screen: a b BET ALEF; the selection holds b and ALEF.
    View e = Editing(u"ab\u05D0\u05D1", 120, 40);
    e.Seek(0);
    e.Format();
    Recorder rec;
    txl_view_draw(e.v, &gdi_lcd_disp, &gdi_default_context, 10, 0, 40);
    std::map<char16_t, std::pair<int, int>> at;
    for (const DrawCall& c : rec.Of('c')) at[c.ch] = {c.x, c.x2};
    ASSERT_EQ(at.size(), 4u);
    rec.Clear();
    const txl_highlight hl{0, nullptr, 2, 3, 7, 0, 1, 1, 0, 0, 0, 0};
    e.v->ops->draw_highlight(e.v, &gdi_lcd_disp, &gdi_default_context, 1, 2, &hl);
    std::set<std::pair<int, int>> got;
    for (const DrawCall& r : rec.Of('r')) got.insert({r.x, r.x2});
    const std::set<std::pair<int, int>> want = {at[u'b'], at[u'\u05D0']};
    EXPECT_EQ(got, want);
    // Over the whole word: one stretch.
    rec.Clear();
    const txl_highlight word{0, nullptr, 3, 4, 7, 0, 1, 1, 0, 0, 0, 0};
    e.v->ops->draw_highlight(e.v, &gdi_lcd_disp, &gdi_default_context, 1, 2, &word);
    ASSERT_EQ(rec.Of('r').size(), 1u);
    EXPECT_EQ(rec.Of('r')[0].x, at[u'\u05D1'].first);
    EXPECT_EQ(rec.Of('r')[0].x2, at[u'\u05D0'].second);
}

TEST_F(Rich, EditingControllerBoxHeightAndStyleControls) {
    View e = Editing(u"abc", 120, 40);
    e.Format();
    txl_line_ctrl* c = e.c();
    EXPECT_EQ(c->ops->control(c, 1, 6, nullptr), 0u) << "a box height of 6 or less is ignored";
    EXPECT_EQ(c->box_height, 40);
    EXPECT_EQ(c->ops->control(c, 1, 7, nullptr), 40u);
    EXPECT_EQ(c->box_height, 7);
    const struct {
        std::uint32_t style;
        std::uint32_t answer;
    } styles[] = {{0x10000, 0}, {0x20000, 0}, {0x10000 | 0x800000, 0}, {0x20, 1}, {0, 1}, {0x10000 | 0x40, 1}};
    for (const auto& st : styles) EXPECT_EQ(c->ops->control(c, 14, st.style, nullptr), st.answer) << std::hex << st.style;
}

TEST_F(Rich, LinesOfMixedHeightsCountOnlyWholeLines) {
    // A box height below the font's becomes the text's nominal line height:
    // the empty lines take it, the lines with glyphs the glyphs' height.
    View e = Editing(u"a\n\nb\n\nc", 120, 8);
    ASSERT_EQ(e.t()->line_height, 8);
    txl_view_control(e.v, 3, 30, nullptr);
    e.Seek(0);
    e.Format();
    txl_line_ctrl* c = e.c();
    std::vector<int> heights;
    for (std::int16_t i = 0; i < 3; ++i) heights.push_back(c->ops->line_metrics(c, i, 0, nullptr, nullptr) & 0xFF);
    EXPECT_EQ(heights, (std::vector<int>{12, 8, 12}));
    EXPECT_EQ(c->visible, 2) << "12 + 8 fit 30, the third line does not";
    EXPECT_EQ(c->ops->extent(c) & 0xFFFF, 2u);
    Recorder rec;
    txl_view_draw(e.v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 30);
    EXPECT_EQ(rec.Glyphs(), u"a");
}

TEST_F(Rich, EditingDrawsRunsInDisplayOrderAndAlignsRightToLeftLines) {
    View e = Editing(u"\u05D0\u05D1 12 abc", 120, 40, 4);
    e.Seek(0);
    e.Format();
    Recorder rec;
    txl_view_draw(e.v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 40);
    EXPECT_EQ(rec.Glyphs(), u"abc 12 \u05D1\u05D0");
    const auto glyphs = rec.Of('c');
    ASSERT_FALSE(glyphs.empty());
    EXPECT_EQ(glyphs.back().x2, 120) << "right to left: the line ends at the box's right edge";
}

// ---- The static view ----

TEST_F(Rich, StaticControllerStartsOverAndDoesNotLookPositionsUp) {
    View s = Static(u"one two three four five six seven eight nine ten", 40, 24);
    s.Format();
    auto* c = reinterpret_cast<txl_static_ctrl*>(s.c());
    txl_view_control(s.v, 27, 0, nullptr);
    EXPECT_GT(c->last, 3);
    std::int16_t index = 7;
    txl_line_info info{};
    info.start = 9;
    EXPECT_EQ(s.c()->ops->find_line(s.c(), 5, &index, &info), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(s.c()->ops->invalidate(s.c(), 17), TXL_SCROLL_NONE);
    EXPECT_EQ(c->last, 0);
    EXPECT_EQ(c->lines[0].start, TXL_LINE_EX_NONE);
    EXPECT_EQ(c->page_count, 0xFFFF);
    EXPECT_EQ(c->widest, 0xFFFF);
}

// A rich text whose break_line_ex makes no progress.
std::uint16_t Stuck(txl_text*, void* record, std::uint16_t start, std::uint16_t, std::uint32_t) {
    auto* l = static_cast<txl_line_ex*>(record);
    l->start = start;
    l->end = start;
    l->height = 12;
    return start;
}

TEST_F(Rich, NoProgressInBreakingEndsTheText) {
    txl_source* src = Source(u"some text");
    txl_text* t = txl_rich_text_class.create(font_, 0, src, sizeof(txl_rich_text));
    txl_text_ops ops = *t->ops;
    ops.break_line_ex = Stuck;
    t->ops = &ops;
    const txl_geometry g{0, 60, 30};
    txl_line_ctrl* c = txl_static_ctrl_class.create(3, 0, &g, t);
    c->top = 0;
    EXPECT_EQ(c->ops->break_lines(c, 0, 5, 0), 0);
    auto* sc = reinterpret_cast<txl_static_ctrl*>(c);
    EXPECT_EQ(sc->lines[1].start, TXL_LINE_EX_END);
    c->ops->destroy(c);
    t->ops = &txl_rich_text_class;
    t->ops->destroy(t);
    txl_source_destroy(src);
}

TEST_F(Rich, APageBreakLineEndsTheVisibleLinesAndStartsAPage) {
    View s = Static(u"one\ntwo\fthree\nfour", 100, 60);
    s.Format();
    EXPECT_EQ(s.c()->visible, 3) << "one, two and the page-break line";
    Recorder rec;
    txl_view_draw(s.v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 60);
    EXPECT_EQ(rec.Glyphs(), u"onetwo");
    EXPECT_EQ(txl_view_control(s.v, 26, 0, nullptr), 2u) << "two pages";
    EXPECT_EQ(txl_view_command(s.v, 39), 39u);
    rec.Clear();
    txl_view_draw(s.v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 60);
    EXPECT_EQ(rec.Glyphs(), u"threefour");
    EXPECT_EQ(txl_view_command(s.v, 39), 35u) << "page down on the last page";
    EXPECT_EQ(txl_view_command(s.v, 40), 40u);
    EXPECT_EQ(txl_view_command(s.v, 40), 35u) << "page up on the first page";
    EXPECT_EQ(txl_view_command(s.v, 36), 35u) << "nothing above";
    EXPECT_EQ(txl_view_command(s.v, 12), 35u) << "no scroll command";
}

TEST_F(Rich, AlignmentZeroRightAlignsARightToLeftFirstLine) {
    View s = Static(u"\u05D0\u05D1\u05D2", 100, 20, 4);
    EXPECT_EQ(txl_view_control(s.v, 9, 0, nullptr), 3u);
    Recorder rec;
    txl_view_draw(s.v, &gdi_lcd_disp, &gdi_default_context, 10, 0, 20);
    const auto glyphs = rec.Of('c');
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(rec.Glyphs(), u"\u05D2\u05D1\u05D0");
    EXPECT_EQ(glyphs.back().x2, 110);
    View l = Static(u"abc", 100, 20);
    EXPECT_EQ(txl_view_control(l.v, 9, 0, nullptr), 1u);
    rec.Clear();
    txl_view_draw(l.v, &gdi_lcd_disp, &gdi_default_context, 10, 0, 20);
    EXPECT_EQ(rec.Of('c').front().x, 10);
}

TEST_F(Rich, ALongTextShowsItsEndWithTheMarkOnTheFirstVisibleLine) {
    const U16 text = u"alpha beta gamma delta epsilon zeta eta theta iota kappa";
    View s = Static(text, 60, 26);
    txl_view_control(s.v, 16, 1, const_cast<char16_t*>(u"..."));
    txl_view_control(s.v, 28, 1, nullptr);
    s.Format();
    EXPECT_EQ(txl_view_control(s.v, 15, 0, nullptr), 8u) << "the end shown, not the start";
    Recorder rec;
    const std::uint16_t lines = txl_view_draw(s.v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 26);
    EXPECT_EQ(lines, 2);
    const U16 drawn = rec.Glyphs();
    EXPECT_EQ(drawn.substr(0, 3), u"...");
    EXPECT_EQ(drawn.substr(drawn.size() - 5), u"kappa");
    for (const DrawCall& c : rec.Of('c')) EXPECT_LE(c.x2, 60);
    // Without the flag the start is shown and the last line is cut short
    // of the mark.
    View t = Static(text, 60, 26);
    txl_view_control(t.v, 16, 1, const_cast<char16_t*>(u"..."));
    t.Format();
    EXPECT_EQ(txl_view_control(t.v, 15, 0, nullptr), 4u);
    rec.Clear();
    txl_view_draw(t.v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 26);
    const U16 start = rec.Glyphs();
    EXPECT_EQ(start.substr(0, 5), u"alpha");
    EXPECT_EQ(start.substr(start.size() - 3), u"...");
}

TEST_F(Rich, ControlFifteenTellsWhatIsShown) {
    View fits = Static(u"short", 100, 30);
    EXPECT_EQ(txl_view_control(fits.v, 15, 0, nullptr), 12u);
    View low = Static(u"short", 100, 5);
    EXPECT_EQ(txl_view_control(low.v, 15, 0, nullptr), 0u) << "a box lower than the first line";
    Recorder rec;
    EXPECT_EQ(txl_view_draw(low.v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 5), 0);
    EXPECT_TRUE(rec.calls.empty());
}

// The window's lines as {start, count}.
std::vector<std::pair<int, int>> WindowLines(txl_line_ctrl* c) {
    std::vector<std::pair<int, int>> out;
    for (std::int16_t i = 0; i < c->visible; ++i) {
        txl_line_info info{};
        const std::uint16_t st = c->ops->get_line(c, i, &info);
        if (!(st & TXL_LINE_INSIDE) || (st & TXL_LINE_NONE)) break;
        out.push_back({info.start, info.count});
    }
    return out;
}

TEST_F(Rich, TypingKeepsTheWindowOnTheCursorAndAsAFreshLayoutHasIt) {
    const U16 text = u"The quick \u05D0\u05D1\u05D2 fox 12 jumps \u0628\u064A\u062A over the lazy dog\n"
                     u"and \u05D3\u05D4 again, once more, with feeling and a long tail of words";
    View e = Editing(u"", 60, 36);
    e.Format();
    for (char16_t ch : text) {
        e.s->ops->insert_advance(e.s, ch);
        e.Format();
        std::int16_t line = 0;
        ASSERT_TRUE(e.c()->ops->find_line(e.c(), e.Cursor(), &line, nullptr) & TXL_LINE_INSIDE);
        const auto lines = WindowLines(e.c());
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const int first = lines[i - 1].first == 0 ? 1 : lines[i - 1].first;
            ASSERT_EQ(lines[i].first, first + lines[i - 1].second) << "lines follow each other";
        }
    }
    View fresh = Editing(text, 60, 36);
    fresh.Format();
    EXPECT_EQ(WindowLines(e.c()), WindowLines(fresh.c()));
    // And back: deleting the last character until none is left.
    while (e.s->length > 0) {
        e.s->ops->position(e.s, TXL_SRC_POS_END, nullptr);
        const std::uint16_t before = e.s->length;
        e.s->ops->remove(e.s);
        ASSERT_EQ(e.s->length, before - 1);
        e.Format();
        std::int16_t line = 0;
        ASSERT_TRUE(e.c()->ops->find_line(e.c(), e.Cursor(), &line, nullptr) & TXL_LINE_INSIDE);
    }
    EXPECT_EQ(WindowLines(e.c()), (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(Rich, ViewsWithoutTextAreEmptyUntilTheyGetOne) {
    const txl_geometry g{0, 80, 30};
    txl_view* s = txl_view_new_static(font_, 0, nullptr, &g, 3);
    txl_view* e = txl_view_new_editing(font_, 0, nullptr, &g, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(e, nullptr);
    Recorder rec;
    for (txl_view* v : {s, e}) {
        txl_view_layout(v, 0);
        txl_view_draw(v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 30);
        txl_view_command(v, 39);
        txl_view_control(v, 21, 43, nullptr);
    }
    EXPECT_TRUE(rec.Of('c').empty());
    txl_source* text = Source(u"now");
    EXPECT_EQ(txl_view_control(s, 7, 0, text), 1u);
    txl_view_draw(s, &gdi_lcd_disp, &gdi_default_context, 0, 0, 30);
    EXPECT_EQ(rec.Glyphs(), u"now");
    txl_view_destroy(s);
    txl_view_destroy(e);
    txl_source_destroy(text);
}

}  // namespace

namespace {

using namespace txl_test;

// A label line broken short of its truncation mark whose last word is
// followed by a space that would take the mark's room: the space
// is kept within the room or collapses: the line keeps its words and the
// mark follows them.
TEST_F(Rich, ALineBrokenShortOfItsMarkKeepsItsWordsBeforeASpace) {
    txl_source* s = Source(u"Messages and calls of today");
    const txl_geometry g{0, 128, 14};
    txl_view* v = txl_view_new_static(font_, 0, s, &g, 3);
    txl_view_control(v, 16, 1, const_cast<char16_t*>(u"..."));
    Recorder rec;
    txl_view_draw(v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 14);
    EXPECT_EQ(rec.Glyphs(), u"Messages and calls ...");
    txl_view_destroy(v);
    txl_source_destroy(s);
}

}  // namespace

namespace {

using namespace txl_test;

// Texts of the mark cases: 'A' to 'D' Hebrew letters, 'S' an Arabic one,
// '>' U+200E, '<' U+200F, '|' the cursor; the rest as written.
struct Marked {
    U16 text;
    std::uint16_t cursor = 0;
};
Marked Parse(const char* notation) {
    Marked m;
    for (const char* p = notation; *p; ++p) {
        const char c = *p;
        if (c == '|') {
            m.cursor = static_cast<std::uint16_t>(m.text.size());
            continue;
        }
        char16_t u = static_cast<char16_t>(c);
        if (c >= 'A' && c <= 'D') u = static_cast<char16_t>(0x05D0 + (c - 'A'));
        if (c == 'S') u = 0x0628;
        if (c == '>') u = 0x200E;
        if (c == '<') u = 0x200F;
        m.text.push_back(u);
    }
    return m;
}

class Marks : public Engine {
protected:
    void Open(const char* notation, std::uint8_t direction) {
        const Marked m = Parse(notation);
        s_ = Source(m.text, 64);
        const txl_geometry g{0, 120, 40};
        v_ = txl_view_new_editing(font_, 0, s_, &g, 0);
        if (direction == 4) txl_view_control(v_, 8, 1, nullptr);
        Seek(m.cursor);
        txl_view_layout(v_, 0);
    }
    void TearDown() override {
        txl_view_destroy(v_);
        txl_source_destroy(s_);
        v_ = nullptr;
        s_ = nullptr;
    }
    void Seek(std::uint16_t p) { v_->text->ops->seek(v_->text, p); }
    std::uint16_t Cursor() const { return v_->text->ops->position(v_->text); }
    std::uint32_t Ask(std::uint32_t code) { return txl_view_control(v_, 21, code, nullptr); }
    // Typing and deleting as the editor does: at the cursor, which follows.
    void Type(char16_t ch) {
        std::uint16_t p = Cursor();
        s_->ops->position(s_, TXL_SRC_POS_SET, &p);
        s_->ops->insert_advance(s_, ch);
        Seek(static_cast<std::uint16_t>(p + 1));
    }
    void Delete() {
        std::uint16_t p = Cursor();
        s_->ops->position(s_, TXL_SRC_POS_SET, &p);
        s_->ops->remove(s_);
        Seek(static_cast<std::uint16_t>(p - 1));
    }
    txl_source* s_ = nullptr;
    txl_view* v_ = nullptr;
};

// After a character typed (told with 44, asked with 45): a neutral gets
// the mark that keeps it beside the run it was typed in, before or after
// it; a mark next to it that keeps nothing any more goes; a strong
// character, a digit and a neutral that already stands where it belongs
// need nothing.
TEST_F(Marks, TypingAnswersTheMarksThatKeepANeutralOnItsSide) {
    struct Case {
        const char* before;
        std::uint8_t direction;
        char16_t typed;
        std::uint32_t answer;
    };
    const Case cases[] = {
        // Right-to-left paragraphs.
        {"AB ab|", 4, '.', 0x01 | 0x10},
        {"AB ab|", 4, ' ', 0x01 | 0x10},  // white space at the line's end
        {"AB ab.|>", 4, ',', 0},           // the mark after it keeps it already
        {"AB ab.|>", 4, 'c', 0x40},        // a letter: the mark keeps nothing now
        {"AB ab .>|", 4, 'c', 0x20},       // the same, the mark before the letter
        {"AB|", 4, '.', 0},                // typed on the paragraph's side
        {"AB 12|", 4, '.', 0},             // digits among right-to-left text
        {"AB ab 12|", 4, '.', 0x01 | 0x10},  // digits after left-to-right text
        {"AS ab|", 4, '!', 0x01 | 0x10},
        {" |ab", 4, '.', 0x01 | 0x08},     // nothing strong before: the side after it, the mark before
        {"|ab", 4, '.', 0},                // the paragraph's start takes no mark
        {"AB ab|", 4, 'c', 0},
        {"AB ab|", 4, '5', 0},
        {"AB ab|", 4, '\t', 0},            // a tab keeps the paragraph's level whatever stands beside it
        {"AB ab|", 4, 0x200F, 0},          // a mark typed is the user's
        {"AB ab|", 4, '\n', 0},
        {"<AB ab|", 1, '.', 0x01 | 0x10},  // the paragraph's mark sets its direction
        // Left-to-right paragraphs.
        {"ab AB|", 1, '.', 0x02 | 0x10},
        {"ab AB|", 1, ' ', 0x02 | 0x10},
        {"ab|", 1, '.', 0},
        {"ab|cd", 1, 'x', 0},
        {"ab AB|\nCD", 1, '?', 0x02 | 0x10},  // the paragraph of the cursor only
        {"ab\nAB|", 1, '.', 0x02 | 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + U+" << std::hex << static_cast<int>(c.typed));
        Open(c.before, c.direction);
        const std::uint16_t p = Cursor();
        EXPECT_EQ(Ask(44), 0u);
        EXPECT_EQ(Cursor(), p);
        Type(c.typed);
        EXPECT_EQ(Ask(45), c.answer);
        EXPECT_EQ(Cursor(), p + 1) << "the answer moves nothing";
        TearDown();
    }
}

// After a character deleted before the cursor (told with 46, asked with
// 47): a mark left beside the cursor that keeps nothing goes (0x80 before
// it, 0x100 after it, 0x20 and 0x40 as the second one); a mark deleted
// alone takes the character before it (0x80); a neutral left at the wrong
// side gets its mark again at the cursor. The paragraph's own mark stays.
TEST_F(Marks, DeletingAnswersTheMarksToTakeAndToPutAgain) {
    struct Case {
        const char* before;
        std::uint8_t direction;
        std::uint32_t answer;  // without the upper half, 0xFFFF: our lines keep no state
    };
    const Case cases[] = {
        {"AB ab.|>", 4, 0x100},        // the mark kept the full stop
        {"AB ab.>|", 4, 0x80},         // the mark deleted alone: the full stop goes with it
        {"AB ab.>|>", 4, 0x80 | 0x40},  // ... and the mark after the cursor has lost its use
        {"AB ab>.|", 4, 0x20},
        {"AB ab>.|>", 4, 0x100 | 0x20},
        {"AB ab.c|", 4, 0x01},         // the full stop stands at the end again
        {"ab AB.c|", 1, 0x02},
        {" x|.ab", 4, 0x01},           // the mark goes before the neutral after the cursor
        {"AB ab|", 4, 0},
        {"AB ab .>c|", 4, 0},          // the mark still keeps the space and the full stop
        {"<a|", 4, 0},                 // the paragraph's mark stays
        {"<|AB", 4, 0},
        {"ab AB.|<", 1, 0x100},
        {"ab\n>|ab", 1, 0},            // a mark at a paragraph's start is its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Open(c.before, c.direction);
        const std::uint16_t p = Cursor();
        EXPECT_EQ(Ask(46), 0u);
        EXPECT_EQ(Cursor(), p);
        Delete();
        EXPECT_EQ(Ask(47), 0xFFFF0000u | c.answer);
        EXPECT_EQ(Cursor(), p - 1);
        TearDown();
    }
}

// The question without the telling before it, or with nothing typed or
// deleted in between, is answered with nothing to do; the telling counts
// once. Code 48 still answers the direction of the run at the cursor.
TEST_F(Marks, AQuestionWithoutItsChangeAsksNothing) {
    Open("AB ab|", 4);
    EXPECT_EQ(Ask(45), 0u);
    EXPECT_EQ(Ask(47), 0xFFFF0000u);
    Ask(44);
    EXPECT_EQ(Ask(45), 0u) << "nothing typed";
    Ask(44);
    Type('.');
    EXPECT_EQ(Ask(47), 0xFFFF0000u) << "told of typing, asked about deleting";
    EXPECT_EQ(Ask(45), 0u) << "the telling was used";
    Ask(46);
    EXPECT_EQ(Ask(47), 0xFFFF0000u) << "nothing deleted";
    TearDown();
    Open("AB ab|", 4);
    EXPECT_EQ(Ask(48), 1u);
    Seek(1);
    txl_view_layout(v_, 0);
    EXPECT_EQ(Ask(48), 4u);
}

}  // namespace
