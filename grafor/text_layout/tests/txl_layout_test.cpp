// The object model, the window controllers, the plain view and the number
// and template texts, on the pack's fonts.
#include <gtest/gtest.h>

#include "txl.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

// Each test builds a source, puts a view on it, runs the layout and compares the broken lines or
// cursor positions with hand-traced values. The view only refers to its source: edits and cursor
// moves made on the source show at the next layout, and a position set through the view's text is
// read back from the source. A view is therefore destroyed before its source, and the source is
// still valid in between. Number and template views show something other than the typed text, so
// their tests also check how positions translate in both directions.
class Layout : public Engine {};

TEST_F(Layout, EmptyTextIsOneEmptyLineAndTheEndRecordAtOne) {
    txl_source* s = Source(u"");
    const txl_geometry g{3, 60, 0};
    txl_view* v = txl_view_new_password(font_, 0, s, &g, 0);
    ASSERT_NE(v, nullptr);
    // The low 16 bits of the extent hold the number of lines, so an empty text still counts as one
    // line.
    const std::uint32_t extent = txl_view_layout(v, 0);
    EXPECT_EQ(extent & 0xFFFF, 1u);
    const txl_line* lines = txl_ctrl_lines(v->ctrl);
    EXPECT_EQ(lines[0].start, 0);
    EXPECT_EQ(lines[0].width, 0);
    EXPECT_EQ(lines[0].count, 0);
    // The end record starts at 1 although the text has length 0, so its start is no usable text
    // offset. It is recognised by its width, TXL_WIDTH_END.
    EXPECT_EQ(lines[1].start, 1);
    EXPECT_EQ(lines[1].width, TXL_WIDTH_END);
    txl_view_destroy(v);
    // The view leaves the source alone.
    EXPECT_EQ(s->length, 0);
    txl_source_destroy(s);
}

TEST_F(Layout, WordsBreakAtSpacesLongWordsAreCutLineFeedsEndLines) {
    GDI_GLYPH g{};
    font_get_glyph(font_, &g, 'W');
    // Box widths are multiples of one W, so the expected breaks follow from the font in use. At 3
    // * w the text "WW WW" would need four W and a space, so the second word moves down while the
    // space stays on the first line.
    const int w = gdi_glyph_advance(g);
    struct Case {
        U16 text;
        std::uint16_t width;
        std::vector<U16> lines;
    };
    // A line feed belongs to the line it ends, and one at the very end of the text opens another,
    // empty line: "W\n" gives "W\n" and "".
    const Case cases[] = {
        {u"WW WW", static_cast<std::uint16_t>(3 * w), {u"WW ", u"WW"}},
        {u"WWWWWW", static_cast<std::uint16_t>(4 * w), {u"WWWW", u"WW"}},
        {u"W\nW", static_cast<std::uint16_t>(10 * w), {u"W\n", u"W"}},
        {u"W\n", static_cast<std::uint16_t>(10 * w), {u"W\n", u""}},
    };
    for (const Case& c : cases) {
        txl_source* s = Source(c.text);
        const txl_geometry geo{4, c.width, 0};
        txl_view* v = txl_view_new_password(font_, 0, s, &geo, 0);
        // This has to come before the layout, because a password view with its flags left as
        // created gives stars instead of the letters compared below.
        v->text->flags2 = 0;  // read in the clear
        txl_view_layout(v, 0);
        // The box has four lines, so surplus empty ones may follow the text. The loop drops them
        // only down to the expected count, which keeps the expected empty line after a final line
        // feed in the comparison.
        std::vector<U16> lines = Lines(v);
        while (lines.size() > c.lines.size() && lines.back().empty()) lines.pop_back();
        EXPECT_EQ(lines, c.lines) << "width " << c.width;
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

TEST_F(Layout, PasswordShowsStarsAndTheCharacterBeingChosenInTheClear) {
    txl_source* s = Source(u"abc");
    const txl_geometry g{1, 100, 0};
    txl_view* v = txl_view_new_password(font_, 0, s, &g, 0);
    txl_view_layout(v, 0);
    EXPECT_EQ(Lines(v), std::vector<U16>{u"***"});
    // The mode belongs to this one layout call. The text and the cursor are the same as in the
    // layout before, yet the last character now has to appear.
    txl_view_layout(v, TXL_MODE_CHOOSING);  // the cursor stands after "c"
    EXPECT_EQ(Lines(v), std::vector<U16>{u"**c"});
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, InvalidateZeroVoidsEveryRecord) {
    txl_source* s = Source(u"one two three four five six seven");
    const txl_geometry g{2, 40, 0};
    // This view is created with a capacity of 8, where the other tests here pass 0.
    txl_view* v = txl_view_new_password(font_, 0, s, &g, 8);
    txl_view_layout(v, 0);
    txl_line_ctrl* c = v->ctrl;
    EXPECT_EQ(c->ops->invalidate(c, 0), TXL_SCROLL_ALL);
    // The loop runs over the capacity and not over the visible lines, so records outside the
    // window must be void too.
    for (int i = 0; i < c->capacity; ++i) EXPECT_EQ(txl_ctrl_lines(c)[i].width, TXL_WIDTH_NONE) << i;
    EXPECT_TRUE(c->flags & TXL_CTRL_VOID);
    // The next scroll breaks from the start again.
    EXPECT_EQ(c->ops->scroll_up_to(c, 0), TXL_SCROLL_UP);
    EXPECT_EQ(txl_ctrl_lines(c)[0].start, 0);
    // A width below TXL_WIDTH_BREAK_AGAIN counts as a measured one, so this shows that the record
    // was really broken and not merely given a start.
    EXPECT_LT(txl_ctrl_lines(c)[0].width, TXL_WIDTH_BREAK_AGAIN);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, PageDownNearTheEndShowsOnlyTheNewLinesAndPageUpGivesThemBack) {
    // Seven one-word lines in a three-line box.
    txl_source* s = Source(u"a\nb\nc\nd\ne\nf\ng");
    const txl_geometry g{3, 60, 0};
    txl_view* v = txl_view_new_password(font_, 0, s, &g, 0);
    v->text->flags2 = 0;
    std::uint16_t zero = 0;
    // The source is created with its cursor after the last character. The cursor goes to 0 first
    // so that the layout begins with the first page and not with the one around "g".
    s->ops->position(s, TXL_SRC_POS_SET, &zero);
    txl_view_layout(v, 0);
    EXPECT_EQ(Lines(v), (std::vector<U16>{u"a\n", u"b\n", u"c\n"}));
    // Command 39 pages down and command 40 pages up. Each is followed by a layout before the lines
    // are read.
    txl_view_command(v, 39);
    txl_view_layout(v, 0);
    EXPECT_EQ(Lines(v), (std::vector<U16>{u"d\n", u"e\n", u"f\n"}));
    txl_view_command(v, 39);
    txl_view_layout(v, 0);
    // Only "g" is left: the window shrinks to the new line.
    EXPECT_EQ(Lines(v), (std::vector<U16>{u"g"}));
    EXPECT_TRUE(v->text->flags & TXL_TEXT_WINDOW_SHRUNK);
    txl_view_command(v, 40);
    txl_view_layout(v, 0);
    EXPECT_EQ(Lines(v).front(), u"d\n");
    // Paging up must also undo the shrinking: the window that held only "g" has three visible
    // lines again and starts at "d".
    EXPECT_EQ(v->ctrl->visible, 3);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, AGoalXInTheMiddleOfACharacterLeavesTheCursorAfterIt) {
    GDI_GLYPH g{};
    font_get_glyph(font_, &g, 'W');
    const int w = gdi_glyph_advance(g);
    txl_source* s = Source(u"WWWW\nWWWW");
    const txl_geometry geo{2, 100, 0};
    txl_view* v = txl_view_new_password(font_, 0, s, &geo, 0);
    v->text->flags2 = 0;
    // Cursor at the start of the second line, goal x in the middle of its
    // second character: moving up lands after the second character.
    std::uint16_t p = 5;
    s->ops->position(s, TXL_SRC_POS_SET, &p);
    txl_view_layout(v, 0);
    // With w = 10 the goal is 15, exactly the middle of the second W, and the cursor lands at 2.
    // With w = 11 the integer division gives 16, left of the middle at 16.5, and the cursor lands
    // at 1.
    v->goal_x = static_cast<std::uint16_t>(w + w / 2);
    v->goal_cursor = 5;
    v->cursor_line = 1;
    txl_view_command(v, 2);
    std::uint16_t at = 0;
    s->ops->position(s, TXL_SRC_POS_READ, &at);
    // Exactly in the middle (an even width) the cursor stays after the
    // character; nearer its left edge it steps back before it.
    EXPECT_EQ(at, w % 2 == 0 ? 2 : 1);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

// One digit grouping case: the number as typed and the text the view must show for it.
struct Grouping {
    U16 typed;
    U16 shown;
};

class NumberGrouping : public Engine, public ::testing::WithParamInterface<Grouping> {};

TEST_P(NumberGrouping, ShowsTheGroupsOfTheRules) {
    txl_source* s = Source(GetParam().typed);
    const txl_geometry g{3, 120, 0};
    txl_view* v = txl_view_new_number(font_, 0, s, &g, 0);
    txl_view_control(v, 17, 0, nullptr);
    // Control 10 on the text switches the grouping itself on or off, without going through the
    // view's control 17.
    v->text->ops->control(v->text, 10, 1, nullptr);
    txl_view_layout(v, 0);
    // The text's source is read only after the layout, because with grouping on it can be a
    // grouped copy instead of the source the view was created on.
    EXPECT_EQ(Text(v->text->source), GetParam().shown);
    txl_view_destroy(v);
    // The spaces exist only in the copy, so the typed number must come through the grouping
    // unchanged.
    EXPECT_EQ(Text(s), GetParam().typed);
    txl_source_destroy(s);
}

// A leading 1 forms a group of its own, then seven digits split 3-4 and ten digits 3-3-4. So
// 15557654321 becomes 1, 555, 765, 4321. After 011 only the prefix is set apart and the rest stays
// in one piece, and three digits are left as they are.
INSTANTIATE_TEST_SUITE_P(Rules, NumberGrouping,
                         ::testing::Values(Grouping{u"5551234", u"555 1234"},
                                           Grouping{u"15557654321", u"1 555 765 4321"},
                                           Grouping{u"5557654321", u"555 765 4321"},
                                           Grouping{u"15551234", u"1 555 1234"}, Grouping{u"123", u"123"},
                                           Grouping{u"01144201234", u"011 44201234"}));

TEST_F(Layout, NumberCursorMapsBetweenCopyAndPlainText) {
    txl_source* s = Source(u"5551234");
    // Position 4 lies after "5551". In the copy "555 1234" one space comes before that point, so
    // the copy's cursor must be at 5.
    std::uint16_t p = 4;
    s->ops->position(s, TXL_SRC_POS_SET, &p);
    const txl_geometry g{3, 120, 0};
    txl_view* v = txl_view_new_number(font_, 0, s, &g, 0);
    v->text->ops->control(v->text, 10, 1, nullptr);
    txl_view_layout(v, 0);
    txl_source* copy = v->text->source;
    ASSERT_NE(copy, s);
    std::uint16_t at = 0;
    copy->ops->position(copy, TXL_SRC_POS_READ, &at);
    EXPECT_EQ(at, 5);
    // Back: the plain text's cursor follows the copy's.
    s->ops->position(s, TXL_SRC_POS_START, nullptr);
    // Control 11 carries the copy's cursor back to the plain text. The plain cursor was moved to
    // the start just before, so the 4 read next can only come from the copy: 5 less the one space.
    v->text->ops->control(v->text, 11, 0, nullptr);
    s->ops->position(s, TXL_SRC_POS_READ, &at);
    EXPECT_EQ(at, 4);
    // Grouping off shows the plain text at once.
    v->text->ops->control(v->text, 10, 0, nullptr);
    // No layout runs between switching the grouping off and this check, so the switch itself must
    // put the plain source back.
    EXPECT_EQ(v->text->source, s);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, TheGroupedCopyIsRebuiltOnlyWhenTheNumberChanges) {
    txl_source* s = Source(u"5551234");
    const txl_geometry g{3, 120, 0};
    txl_view* v = txl_view_new_number(font_, 0, s, &g, 0);
    v->text->ops->control(v->text, 10, 1, nullptr);
    txl_view_layout(v, 0);
    txl_source* copy = v->text->source;
    ASSERT_NE(copy, s);
    // Characters in a source are indexed from 1, so the space after "555" is chars[4], the one
    // overwritten next.
    ASSERT_EQ(Text(copy), u"555 1234");
    // A mark in the copy that only a rebuild would wipe out.
    copy->chars[4] = '-';
    txl_view_layout(v, 0);
    EXPECT_EQ(Text(v->text->source), u"555-1234") << "nothing changed: the copy stays";
    s->ops->insert_advance(s, '5');
    txl_view_layout(v, 0);
    U16 digits = Text(v->text->source);
    // The spaces are removed so that the check does not depend on how eight digits are grouped. A
    // dash left over from the old copy would still make it fail.
    std::erase(digits, u' ');
    EXPECT_EQ(digits, u"55512345") << "the number changed: built again";
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, NumberViewIsLaidOutFromItsEndBottomUp) {
    txl_source* s = Source(u"15557654321");
    GDI_GLYPH g{};
    font_get_glyph(font_, &g, '5');
    // The box is five digits wide. Read from its end, "1 555 765 4321" fills the bottom line with
    // "1234 ", then "567 " because "555" no longer fits beside it, and leaves "555 1" for the top
    // line.
    const std::uint16_t width = static_cast<std::uint16_t>(5 * gdi_glyph_advance(g));
    const txl_geometry geo{3, width, 0};
    txl_view* v = txl_view_new_number(font_, 0, s, &geo, 0);
    v->text->ops->control(v->text, 10, 1, nullptr);
    txl_view_layout(v, 0);
    // Window line 2 is the bottom line: the end of the number, read backwards.
    const std::vector<U16> lines = Lines(v);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], u"1234 ");
    EXPECT_EQ(lines[1], u"567 ");
    EXPECT_EQ(lines[0], u"555 1");
    EXPECT_EQ(txl_view_control(v, 9, 0, nullptr), 3u);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, TemplateShowsPlaceholdersAndTranslatesPositions) {
    // Entry 0 of the characters is not part of the template: the length 5 counts the entries from
    // index 1 on, and 4 of them are placeholders. An unfilled 0xFF8F shows as a space.
    const txl_char chars[] = {0, 0xFF8F, 0xFF8F, '/', 0xFF8F, 0xFF8F};
    const txl_template templ{5, 4, chars};
    txl_source* s = Source(u"");
    const txl_geometry g{1, 100, 0};
    txl_view* v = txl_view_new_template(font_, 0, s, &g, 0, &templ);
    txl_view_layout(v, 0);
    EXPECT_EQ(v->text->ops->length(v->text), 5);
    EXPECT_EQ(Lines(v), std::vector<U16>{u"  /  "});
    s->ops->insert_advance(s, '1');
    s->ops->insert_advance(s, '2');
    txl_view_layout(v, 0);
    EXPECT_EQ(Lines(v), std::vector<U16>{u"12/  "});
    // Two characters are typed, but the shown cursor is at 3, because the fixed slash after the
    // second placeholder is passed over as well.
    EXPECT_EQ(v->text->ops->position(v->text), 3);
    EXPECT_EQ(v->text->ops->mark(v->text), TXL_NO_POSITION);
    // The way back leaves the slash out: shown position 4 becomes typed position 3.
    v->text->ops->seek(v->text, 4);
    std::uint16_t at = 0;
    s->ops->position(s, TXL_SRC_POS_READ, &at);
    EXPECT_EQ(at, 3);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, ATailPlaceholderBeforeTheTemplatesEndStillEndsTheText) {
    // U+FF8E takes the rest of the typed characters; placeholders after it
    // once ran the line breaking forever.
    const txl_char chars[] = {0, 0xFF8F, 0xFF8E, '-', 0xFF8F};
    const txl_template templ{4, 3, chars};
    txl_source* s = Source(u"12345");
    const txl_geometry g{2, 100, 0};
    txl_view* v = txl_view_new_template(font_, 0, s, &g, 0, &templ);
    txl_view_layout(v, 0);
    const std::vector<U16> lines = Lines(v);
    // That the layout returns at all is the main point here. The checks below fix only the first
    // character and an upper bound on the length, not the exact text.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, 1), u"1");
    EXPECT_LE(lines[0].size(), 9u);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, PlaceholdersAfterTheLastTypedTextStayEmpty) {
    // The Thai cluster step answers done at the end of the text without
    // moving; the template must still see the end there.
    struct Case {
        std::vector<txl_char> chars;
        // The count handed to the view, which in some cases deliberately differs from the number
        // of placeholders in chars.
        std::uint8_t placeholders;
        U16 typed;
        U16 shown;
    };
    // Where typed text runs out, the remaining placeholders show as spaces and fixed characters
    // still appear: one typed character in two placeholders, a slash and a placeholder gives that
    // character, a space, the slash and a space. An unfilled tail placeholder adds nothing.
    const Case cases[] = {
        {{0, 0xFF8F, 0xFF8E}, 2, u"\u0E01", u"\u0E01"},
        {{0, 0xFF8F, 0xFF8E}, 2, u"\u0E01\u0E02\u0E03", u"\u0E01\u0E02\u0E03"},
        {{0, 0xFF8F, 0xFF8F, '/', 0xFF8F}, 3, u"\u0E01", u"\u0E01 / "},
        {{0, 0xFF8F, 0xFF8F, '/', 0xFF8F}, 3, u"a", u"a / "},
        // A count that disagrees with the characters: theirs holds.
        {{0, 0xFF8F, 0xFF8E}, 11, u"0123456789", u"0123456789"},
        {{0, 0xFF8F, 0xFF8F, '/', 0xFF8F}, 0, u"12", u"12/ "},
    };
    for (const Case& k : cases) {
        // The length leaves out the unused entry 0. The template only points into the characters
        // of the case, which live longer than the view made in this pass.
        const txl_template templ{static_cast<std::uint8_t>(k.chars.size() - 1), k.placeholders, k.chars.data()};
        txl_source* s = Source(k.typed);
        const txl_geometry g{2, 120, 0};
        txl_view* v = txl_view_new_template(font_, 0, s, &g, 0, &templ);
        txl_view_layout(v, 0);
        const std::vector<U16> lines = Lines(v);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], k.shown);
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

TEST_F(Layout, TypedCharactersBeyondATailPlaceholderShiftPositionsByTheFixedPart) {
    // One placeholder, a dash, the tail: L 3, P 2, so positions after the
    // fixed part lie L - P = 1 after the typed ones.
    const txl_char chars[] = {0, 0xFF8F, '-', 0xFF8E};
    const txl_template templ{3, 2, chars};
    txl_source* s = Source(u"12345");
    const txl_geometry g{1, 120, 0};
    txl_view* v = txl_view_new_template(font_, 0, s, &g, 0, &templ);
    txl_view_layout(v, 0);
    EXPECT_EQ(Lines(v), std::vector<U16>{u"1-2345"});
    EXPECT_EQ(v->text->ops->length(v->text), 6);
    EXPECT_EQ(v->text->ops->position(v->text), 6) << "after the last typed character";
    // The shift applies only behind the fixed part: shown 1 is still the first placeholder and
    // stays 1, while 4 becomes 3 and 6 becomes 5.
    const struct {
        std::uint16_t shown;
        std::uint16_t typed;
    } seeks[] = {{1, 1}, {4, 3}, {6, 5}};
    for (const auto& k : seeks) {
        v->text->ops->seek(v->text, k.shown);
        std::uint16_t at = 0;
        s->ops->position(s, TXL_SRC_POS_READ, &at);
        EXPECT_EQ(at, k.typed) << "shown " << k.shown;
    }
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, ATemplateOfLengthZeroPassesPositionsThrough) {
    // With a length of 0 there are no characters to look at, so the pointer may be null. The typed
    // text then shows as it is and positions are not shifted.
    const txl_template templ{0, 0, nullptr};
    txl_source* s = Source(u"ab");
    const txl_geometry g{1, 100, 0};
    txl_view* v = txl_view_new_template(font_, 0, s, &g, 0, &templ);
    txl_view_layout(v, 0);
    EXPECT_EQ(Lines(v), std::vector<U16>{u"ab"});
    v->text->ops->seek(v->text, 1);
    EXPECT_EQ(v->text->ops->position(v->text), 1);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Layout, SourceEditsAnswerTheirStatusValues) {
    // Room for three characters makes each insert answer differently: the first into an empty
    // source, one in between, the one that fills it, and one too many.
    txl_source* s = txl_source_new(3);
    EXPECT_EQ(s->ops->insert_advance(s, 'a'), TXL_DONE_FIRST);
    EXPECT_EQ(s->ops->insert_advance(s, 'b'), TXL_DONE);
    EXPECT_EQ(s->ops->insert_advance(s, 'c'), TXL_DONE_FULL);
    EXPECT_EQ(s->ops->insert_advance(s, 'd'), TXL_REFUSED);
    std::uint16_t v = 0;
    // Taking the changed position also resets it: the first call gives 1, the earliest change, and
    // the second finds no further change and answers the end of the text, 3.
    EXPECT_EQ(s->ops->position(s, TXL_SRC_POS_TAKE_CHANGED, &v), TXL_DONE);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(s->ops->position(s, TXL_SRC_POS_TAKE_CHANGED, &v), TXL_AT_END);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(s->ops->remove(s), TXL_NOT_FULL);
    // Clearing tells whether there was anything to clear: the first call empties the source, the
    // second finds it empty already.
    EXPECT_EQ(s->ops->control(s, TXL_SRC_CONTROL_CLEAR, 0), TXL_EMPTIED);
    EXPECT_EQ(s->ops->control(s, TXL_SRC_CONTROL_CLEAR, 0), TXL_EMPTY);
    EXPECT_EQ(s->ops->mark(s, TXL_SRC_MARK_READ, &v), TXL_NOTHING);
    txl_source_destroy(s);
}

}  // namespace
