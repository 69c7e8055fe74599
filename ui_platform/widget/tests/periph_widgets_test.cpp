// The peripheral widgets without a running phone: the key state widget's
// answers, the month grid's geometry, movement and drawing, and the level
// widget's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "colorscheme.h"
#include "font.h"
#include "golden.h"
#include "pack_file.h"
#include "periph_fixtures.h"
#include "test_widgets.h"
#include "text.h"
#include "wgt_calendar.h"
#include "wgt_keystate.h"
#include "wgt_level.h"
#include "wgt_mulnum.h"
#include "wgt_progress.h"
#include "wgt_wildcard.h"
#include "wgt_media.h"
#include "l_gdi_context_lcd_hal.h"
#include "MO_base.h"
#include "mo_objects.h"
#include "ram_source.h"
#include "test_png.h"
#include "os_mem.h"
#include "outdev.h"
#include "xarray.h"
#include "uilayout.h"

namespace {

using pack_test::PackFile;

// Owns the widgets a test makes: Make records each one in made_, and TearDown deletes what Drop
// has not already deleted. The tests draw into the shared display gdi_lcd_disp, which the fixture
// does not clear, so a test that reads pixels or compares a picture first fills or clears the
// screen itself.
class PeriphWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to
        // measure or draw text without fonts.
        ASSERT_GT(font_load_all(), 0);
        colorscheme_reset_for_test();
        // The language is a global that other tests in the same program change, so it is set here
        // and not left as found.
        text_current_language = 1;
    }
    void TearDown() override {
        for (void* w : made_) ooc_send0(w, OOC_DELETE);
    }
    // Builds the creation entry and record on the stack, so they last just for the ooc_new call.
    // The attribute list belongs to the caller. Its first word counts the words of the list,
    // itself included: {2, x} is one short attribute, and a long attribute takes two words, its id
    // and its value.
    void* Make(const WidgetClass& cls, std::uint16_t id, const AttrWord* attributes, void* parent = nullptr) {
        const PANEL_CHILD_ENTRY entry{id, 0, &cls.base, 0, 0, attributes, nullptr, 0};
        const PANEL_CREATION creation{nullptr, parent, 0, 0, 0};
        void* w = ooc_new(&cls.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation));
        made_.push_back(w);
        return w;
    }
    // Deletes a widget before the data its attributes point at goes.
    void Drop(void* w) {
        // The widget must be one that Make returned and that is still in made_: erase with the end
        // iterator is undefined. Taking it out of the list keeps TearDown from deleting it a
        // second time.
        ooc_send0(w, OOC_DELETE);
        made_.erase(std::find(made_.begin(), made_.end(), w));
    }
    std::vector<void*> made_;
};

// ---- KeyStateWidget ----

std::vector<std::uint16_t> Codes(const std::vector<UI_EVENT_REC>& seen) {
    std::vector<std::uint16_t> codes;
    for (const UI_EVENT_REC& r : seen) codes.push_back(r.code);
    return codes;
}

// The answers of this widget arrive as reports at its parent, here the sink, which collects them
// in `seen`. The checks therefore look at the report codes and not at what the send returns.
TEST_F(PeriphWidgets, KeyStateAnswersWithoutAHeldKey) {
    std::vector<UI_EVENT_REC> seen;
    ReportSink sink{&ReportSink_Class, &seen};
    // Reports at creation: the held key (none) and the switch state.
    static const AttrWord kReport[] = {2, attr_short(ATTR_KEYSTATE_REPORT_AT_START, 1)};
    void* w = Make(KeyStateWidget_Class, 9, kReport, &sink);
    ASSERT_EQ(Codes(seen), (std::vector<std::uint16_t>{107, 131}));
    EXPECT_EQ(seen[0].kind, 9);
    // The value reported while no key is held.
    EXPECT_EQ(seen[0].a, 0xE000u);
    EXPECT_EQ(seen[1].a, 0u);
    seen.clear();
    // 55 is a report code and not the key asked about: the character '5' is 53.
    ooc_send1(w, KEYSTATE_IS_HELD, '5');
    EXPECT_EQ(Codes(seen), (std::vector<std::uint16_t>{55}));

    // Disabled: nothing is sent, and nothing at creation either.
    static const AttrWord kDisabled[] = {3, attr_short(ATTR_KEYSTATE_ENABLED, 0), attr_short(ATTR_KEYSTATE_REPORT_AT_START, 1)};
    seen.clear();
    void* off = Make(KeyStateWidget_Class, 10, kDisabled, &sink);
    for (std::uint16_t e : {KEYSTATE_IS_HELD, KEYSTATE_HELD_KEY, KEYSTATE_SWITCH}) EXPECT_EQ(ooc_send1(off, e, '5'), 0u);
    EXPECT_TRUE(seen.empty());
    // Enabled again through the attribute.
    ooc_send2(off, WGT_SET_ATTRIBUTE, ATTR_KEYSTATE_ENABLED, 1);
    ooc_send0(off, KEYSTATE_SWITCH);
    // One report since the list was cleared, the answer to KEYSTATE_SWITCH. Enabling the widget
    // does not make up for the two start reports, 107 and 131, that were held back at creation.
    EXPECT_EQ(Codes(seen), (std::vector<std::uint16_t>{131}));
}

}  // namespace

// ---- Calendar4wWidget ----

namespace {

using periph_test::Month;

std::uint32_t Attr(void* w, std::uint16_t id) { return CoreWidget_GetAttribute(w, id); }

}  // namespace

TEST_F(PeriphWidgets, MonthGridFitsColumnsAndRowsAndMeasuringLeavesTheCurrentCell) {
    // 31 cells with cell 9 current, which is day 10, as cells count from 0. The widget's
    // attributes point into `m`, so the widget is dropped before `m` goes out of scope.
    Month m(31, 0, 9);
    void* w = Make(Calendar4wWidget_Class, 3, m.attrs.data());
    auto* c = static_cast<Calendar4wWidget*>(w);
    ASSERT_EQ(c->cell_width, 14);
    // 112 wide: 7 columns of pitch 16 and a margin of 1; room for 6 rows, 5 needed.
    const int row_pitch = c->cell_height + 2;
    // Seven columns take 7 * 14 + 6 * 2 = 110 of the 112 pixels, which leaves the margin of 1 on
    // both sides; an eighth would need 126. The height has room for six rows, but 31 cells in
    // sevens fill five, and the grid takes the smaller number, so everything is on one page.
    const WIDGET_RECT rect{8, 10, 112, static_cast<std::uint8_t>(6 * row_pitch)};
    ooc_send2(w, WGT_DRAW, ooc_ptr(&rect), ooc_ptr(&rect));
    EXPECT_EQ(c->columns, 7);
    EXPECT_EQ(c->rows, 5);
    EXPECT_EQ(Attr(w, ATTR_CAL_PAGES), 1u);
    EXPECT_EQ(Attr(w, ATTR_CAL_PAGE), 1u);
    // A layout measures through the paint event: the current cell stays.
    WIDGET_RECT out{};
    DrawableWidget_Place(w, &rect, &out, 1, nullptr);
    // Paints with an empty clip and the class's own draw function, as a measuring pass does. The
    // attribute and the widget's field are both checked afterwards, because the current cell is
    // kept in both places.
    ooc_send(w, WGT_PAINT, ooc_ptr(&rect), ooc_ptr(&widget_rect_none), reinterpret_cast<OocWord>(Calendar4wWidget_Class.draw));
    EXPECT_EQ(Attr(w, ATTR_CAL_CURRENT), 9u);
    EXPECT_EQ(c->current, 9);
    Drop(w);
}

// Moves the current cell from a given start and checks where it lands. The cells count row by row
// from 0, so with 31 cells in seven columns the rows start at 0, 7, 14, 21 and 28, and the last
// row has just the cells 28 to 30.
TEST_F(PeriphWidgets, MonthGridMoves) {
    struct Case {
        const char* name;
        int cells;
        std::uint16_t flags;
        std::uint16_t from;
        std::uint16_t code;
        // The cell expected after the move. Down from 26 would be 33, past the end, so the cell
        // stays; with CALENDAR_WRAP it goes to the top of its column, 26 % 7 = 5. Up from 2 with
        // the wrap gives 28 + 2 = 30, but from 5 the cell 33 does not exist, so the row above it
        // counts and the answer is 26. With CALENDAR_KEEP_IN_PAGE, down from 10 goes to 3, the
        // same column in the page's first row.
        std::uint16_t to;
        // Whether CALENDAR_CENTRE is set in the widget's flags after the move. The page move sets
        // it when centring is enabled and the page really changes; on the last page without the
        // wrap it stays clear.
        bool centre_after;
    };
    // 7 columns and 2 rows a page (14 cells).
    const Case cases[] = {
        {"right", 31, 0, 3, CALENDAR_RIGHT, 4, false},
        {"right at the row's end", 31, 0, 6, CALENDAR_RIGHT, 6, false},
        {"right at the row's end, row wrap", 31, CALENDAR_WRAP_ROW, 6, CALENDAR_RIGHT, 0, false},
        {"right at the last cell", 31, 0, 30, CALENDAR_RIGHT, 30, false},
        {"left at the row's start, row wrap", 31, CALENDAR_WRAP_ROW, 7, CALENDAR_LEFT, 13, false},
        {"left at the last row's start, row wrap", 31, CALENDAR_WRAP_ROW, 28, CALENDAR_LEFT, 30, false},
        {"down", 31, 0, 3, CALENDAR_DOWN, 10, false},
        {"down past the end", 31, 0, 26, CALENDAR_DOWN, 26, false},
        {"down past the end, wrap", 31, CALENDAR_WRAP, 26, CALENDAR_DOWN, 5, false},
        {"down inside the page", 31, CALENDAR_KEEP_IN_PAGE, 10, CALENDAR_DOWN, 3, false},
        {"up", 31, 0, 10, CALENDAR_UP, 3, false},
        {"up at the top", 31, 0, 3, CALENDAR_UP, 3, false},
        {"up at the top, wrap", 31, CALENDAR_WRAP, 2, CALENDAR_UP, 30, false},
        {"up at the top, wrap, short last row", 31, CALENDAR_WRAP, 5, CALENDAR_UP, 26, false},
        {"next page", 31, 0, 3, CALENDAR_NEXT_PAGE, 14, false},
        {"next page, centring", 31, CALENDAR_CENTRE_ENABLED, 3, CALENDAR_NEXT_PAGE, 14, true},
        {"next page on the last", 31, CALENDAR_CENTRE_ENABLED, 29, CALENDAR_NEXT_PAGE, 29, false},
        {"next page on the last, wrap", 31, CALENDAR_WRAP, 29, CALENDAR_NEXT_PAGE, 0, false},
        {"previous page", 31, 0, 20, CALENDAR_PREV_PAGE, 0, false},
        {"previous page on the first, wrap", 31, CALENDAR_WRAP, 3, CALENDAR_PREV_PAGE, 28, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Month m(k.cells, k.flags, k.from);
        void* w = Make(Calendar4wWidget_Class, 3, m.attrs.data());
        auto* c = static_cast<Calendar4wWidget*>(w);
        const WIDGET_RECT rect{0, 0, 112, static_cast<std::uint8_t>(2 * (c->cell_height + 2))};
        // The draw fits the grid to the rectangle, so it has to come before the move. The height
        // of two rows makes pages of 14 cells, and the two asserts below stop the test if the
        // expected cells would rest on another grid.
        ooc_send2(w, WGT_DRAW, ooc_ptr(&rect), ooc_ptr(&rect));
        ASSERT_EQ(c->columns, 7);
        ASSERT_EQ(c->rows, 2);
        ooc_send1(w, CALENDAR_MOVE, k.code);
        EXPECT_EQ(Attr(w, ATTR_CAL_CURRENT), k.to);
        EXPECT_EQ((c->flags & CALENDAR_CENTRE) != 0, k.centre_after);
        EXPECT_EQ(Attr(w, ATTR_CAL_PAGES), 3u);
        // Pages count from 1: cells 0 to 13 are on page 1, and cell 30 is on page 30 / 14 + 1 = 3.
        // Page moves land on the first cell of the target page, so 20 goes back to 0, and 3 with
        // the wrap goes back to 28.
        EXPECT_EQ(Attr(w, ATTR_CAL_PAGE), k.to / 14u + 1);
        Drop(w);
    }
}

TEST_F(PeriphWidgets, MonthGridPicture) {
    Month m(31, 0, 17);
    void* w = Make(Calendar4wWidget_Class, 3, m.attrs.data());
    // A copy, because the default context is shared by all drawing and must keep its colour. The
    // fill below covers the whole display, so that nothing an earlier test drew gets into the
    // compared picture.
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0xFFF;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
    const WIDGET_RECT rect{8, 10, 112, 100};
    ooc_send2(w, WGT_DRAW, ooc_ptr(&rect), ooc_ptr(&rect));
    EXPECT_TRUE(golden::MatchesGolden("month_grid", gdi_lcd_disp));
    Drop(w);
}

// ---- LevelWidget ----

namespace {

using periph_test::kLevelAnimation;
using periph_test::LevelTable;

std::uint16_t PeripheralPixel(int x, int y) {
    // The display has 128 pixels a row and two bytes a pixel, low byte first. Pixel (31, 27) is at
    // byte (27 * 128 + 31) * 2 = 6974. Both coordinates must be in 0 to 127, as nothing checks
    // them here.
    const std::uint8_t* p = gdi_lcd_disp.pixels + (y * 128 + x) * 2;
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

TEST_F(PeriphWidgets, LevelWidgetPicturesAndLimits) {
    static const LevelTable table;
    // The table is set before the widget is made, because the widget takes its frame count at
    // creation. It is a global pointer, which is why the table is static and why the test's last
    // line sets the pointer back to null.
    uilayout_animation_test_table_set(reinterpret_cast<const std::uint8_t*>(&table));
    static const AttrWord kAttrs[] = {4, attr_long(ATTR_LEVEL_ANIMATION), kLevelAnimation, attr_short(ATTR_LEVEL, 3)};
    void* w = Make(LevelWidget_Class, 4, kAttrs);
    // Ten frames and a maximum of 255: the maximum becomes 5.
    EXPECT_EQ(static_cast<LevelWidget*>(w)->frame_count, 10);
    // Half of the frames are lit pictures and half are unlit ones, so ten frames can show 10 / 2 =
    // 5 steps, and a larger maximum is cut to that.
    EXPECT_EQ(CoreWidget_GetAttribute(w, ATTR_LEVEL_MAX), 5u);
    EXPECT_EQ(ooc_send0(w, LEVEL_GET), 3u);

    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0xFFF;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
    // 60 wide: the 20 pixels of pictures centred from x 30, 10 apart.
    const WIDGET_RECT rect{10, 20, 60, 10};
    // The centring counts the pictures and not the gaps: (60 - 20) / 2 = 20 from x 10 gives 30.
    // With a pitch of 4 + 10 = 14 the pictures start at x 30, 44, 58, 72 and 86.
    ooc_send2(w, WGT_DRAW, ooc_ptr(&rect), ooc_ptr(&rect));
    // At level 3, steps 0 to 2 show their lit frame, which has the step's number, and steps 3 and
    // 4 show the unlit one, 5 further on: 8 and 9.
    const int frames[5] = {0, 1, 2, 8, 9};
    // Reads one pixel inside each picture. Every frame has its own colour, for example 0x522 for
    // frame 2 and 0xB88 for frame 8, so a wrong frame cannot pass for the right one.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PeripheralPixel(30 + 14 * i + 1, 27), LevelTable::Colour(frames[i])) << "step " << i;
    EXPECT_TRUE(golden::MatchesGolden("level_widget", gdi_lcd_disp));

    // Increase to the maximum, then no further; a level above the maximum is ignored.
    ooc_send0(w, LEVEL_INCREASE);
    ooc_send0(w, LEVEL_INCREASE);
    EXPECT_EQ(ooc_send0(w, LEVEL_GET), 5u);
    // Cleared by hand so that the check below shows that an increase at the maximum asks for no
    // redraw.
    static_cast<CoreWidget*>(w)->dirty = 0;
    ooc_send0(w, LEVEL_INCREASE);
    EXPECT_EQ(ooc_send0(w, LEVEL_GET), 5u);
    EXPECT_EQ(static_cast<CoreWidget*>(w)->dirty, 0);
    // A level above the maximum is dropped and not cut to the maximum. The level is already 5
    // here, so the two would look alike; the next set, to 1, shows that a valid level is taken.
    ooc_send1(w, LEVEL_SET, 6);
    EXPECT_EQ(ooc_send0(w, LEVEL_GET), 5u);
    ooc_send1(w, LEVEL_SET, 1);
    EXPECT_EQ(ooc_send0(w, LEVEL_GET), 1u);
    // From 1 the first decrease gives 0 and the second leaves it there; the level does not wrap
    // round below zero.
    ooc_send0(w, LEVEL_DECREASE);
    ooc_send0(w, LEVEL_DECREASE);
    EXPECT_EQ(ooc_send0(w, LEVEL_GET), 0u);
    // Lowering the maximum below the level lowers the level.
    ooc_send1(w, LEVEL_SET, 4);
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_LEVEL_MAX, 2);
    EXPECT_EQ(ooc_send0(w, LEVEL_GET), 2u);
    Drop(w);
    // Comes after the widget is gone, since the widget's pictures are in this table, and keeps
    // later tests from finding it.
    uilayout_animation_test_table_set(nullptr);
}

// ---- Progress bars ----

namespace {

// Pixels of the colour in a column of the display from y0 to y1.
int CountInColumn(int x, int y0, int y1, std::uint16_t colour) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise. The row y1 itself is not counted: from 12
    // to 32 is 20 rows.
    for (int y = y0; y < y1; ++y) n += PeripheralPixel(x, y) == colour;
    return n;
}

// Fills the whole display with one colour. The tests that count pixels or compare a picture depend
// on it, since bars left from an earlier case would otherwise be counted too.
void ClearScreen() {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0xFFF;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
}

}  // namespace

TEST_F(PeriphWidgets, ProgressBarsFillInProportion) {
    const std::uint16_t fill = colorscheme_get_display_color(colorscheme_get_current(), 244);
    struct Case {
        const char* name;
        const WidgetClass* cls;
        // How many words of the attribute list below are kept. With 5 the minimum and 0xC0A6 are
        // cut off, and a SLMProgressbarWidget then draws as a plain bar; with 7 it draws as a
        // level meter.
        int words;  // of the creation list in use
        std::uint16_t value, max, step;
        int height;  // inner height 20 or 100
        // Pixel rows expected to be filled. A plain bar fills in proportion: 1 of 10 over 20 rows
        // is 2. A value above the maximum counts as the maximum, and a maximum of 0 gives an empty
        // bar instead of a division by zero. The meter is not proportional: 60 of 100 fills 10 of
        // 100 rows, where the plain bar fills 60.
        int filled;
    };
    const Case cases[] = {
        {"0 of 10", &ProgressbarWidget_Class, 5, 0, 10, 1, 20, 0},
        {"1 of 10", &ProgressbarWidget_Class, 5, 1, 10, 1, 20, 2},
        {"10 of 10", &ProgressbarWidget_Class, 5, 10, 10, 1, 20, 20},
        {"above the maximum", &ProgressbarWidget_Class, 5, 12, 10, 1, 20, 20},
        {"maximum 0", &ProgressbarWidget_Class, 5, 3, 0, 1, 20, 0},
        {"level meter 60 of 100", &SLMProgressbarWidget_Class, 7, 60, 100, 70, 100, 10},
        {"level meter 52 of 100", &SLMProgressbarWidget_Class, 7, 52, 100, 70, 100, 4},
        {"level meter 120 of 100", &SLMProgressbarWidget_Class, 7, 120, 100, 70, 100, 67},
        {"no level meter without 7 words", &SLMProgressbarWidget_Class, 5, 60, 100, 70, 100, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AttrWord> attrs = {0, attr_short(ATTR_PROGRESS_VALUE, c.value), attr_short(ATTR_PROGRESS_MAX, c.max),
                                       attr_short(ATTR_PROGRESS_HORIZONTAL, 0), attr_short(ATTR_PROGRESS_STEP, c.step),
                                       attr_short(ATTR_PROGRESS_MIN, 0), attr_short(0xC0A6, 0)};
        // Cuts the list to the words in use. The first word has to be set to the same number,
        // because it tells the widget where the list ends.
        attrs.resize(static_cast<std::size_t>(c.words));
        attrs[0] = static_cast<AttrWord>(c.words);
        void* w = Make(*c.cls, 5, attrs.data());
        ClearScreen();
        // The bar has an edge of 2 pixels on each side, so the rectangle is 4 higher than the
        // inner area, which starts at y 10 + 2 = 12. Column 25, used below, is well inside it.
        const WIDGET_RECT rect{20, 10, 12, static_cast<std::uint8_t>(c.height + 4)};
        ooc_send2(w, WGT_DRAW, ooc_ptr(&rect), ooc_ptr(&rect));
        const std::uint16_t colour = (c.cls == &SLMProgressbarWidget_Class && c.words == 7)
                                         ? colorscheme_get_display_color(colorscheme_get_current(), 1)
                                         : fill;
        // The filled rows are at the bottom of the inner area; a level meter
        // adds its threshold mark (step 70: 20 of 100) above them.
        const bool meter = c.cls == &SLMProgressbarWidget_Class && c.words == 7;
        // The threshold mark adds a row just when the fill does not reach it. At 60 of 100 that is
        // 10 + 1 = 11 rows; at 120 the 67 filled rows already cover the mark, so nothing is added.
        EXPECT_EQ(CountInColumn(25, 12, 12 + c.height, colour), c.filled + (meter && c.filled < 20 ? 1 : 0));
        if (meter) EXPECT_EQ(PeripheralPixel(25, 12 + c.height - 20), colour);
        // The bottom row of the inner area, which shows that the bar grows upwards; the count
        // alone would also accept a bar filled from the top.
        if (c.filled) EXPECT_EQ(PeripheralPixel(25, 12 + c.height - 1), colour);
        Drop(w);
    }
}

TEST_F(PeriphWidgets, ProgressBarSteps) {
    std::vector<UI_EVENT_REC> seen;
    ReportSink sink{&ReportSink_Class, &seen};
    static const AttrWord kAttrs[] = {5, attr_short(ATTR_PROGRESS_VALUE, 9), attr_short(ATTR_PROGRESS_MAX, 10),
                                      attr_short(ATTR_PROGRESS_STEP, 2), attr_short(ATTR_PROGRESS_MIN, 1)};
    void* w = Make(ProgressbarWidget_Class, 5, kAttrs);
    // Make was given no parent, so the reports reach the sink from here on.
    static_cast<CoreWidget*>(w)->parent = &sink;
    struct Step {
        std::uint16_t event;
        // What the step event answers: 0 for a step that is cut short at a limit, 1 for a full
        // step and for one that starts at the limit.
        OocWord result;
        std::uint32_t value;
        std::vector<std::uint16_t> codes;
    };
    // The value goes from 9 in steps of 2 and stays in 1 to 10. Up from 9 would be 11, so it
    // becomes 10 with report 37; up once more changes nothing and reports 38. Going down, 8, 6, 4
    // and 2 are full steps without a report, then 2 - 2 = 0 becomes the minimum 1 with report 36,
    // and one more step down reports 39.
    const Step steps[] = {
        {PROGRESS_STEP_UP, 0, 10, {37}},   {PROGRESS_STEP_UP, 1, 10, {38}},  {PROGRESS_STEP_DOWN, 1, 8, {}},
        {PROGRESS_STEP_DOWN, 1, 6, {}},    {PROGRESS_STEP_DOWN, 1, 4, {}},   {PROGRESS_STEP_DOWN, 1, 2, {}},   {PROGRESS_STEP_DOWN, 0, 1, {36}},
        {PROGRESS_STEP_DOWN, 1, 1, {39}},  {PROGRESS_STEP_UP, 1, 3, {}},
    };
    for (const Step& s : steps) {
        // Emptied before each step, so that the codes compared are those of this step alone.
        seen.clear();
        EXPECT_EQ(ooc_send0(w, s.event), s.result);
        EXPECT_EQ(CoreWidget_GetAttribute(w, ATTR_PROGRESS_VALUE), s.value);
        EXPECT_EQ(Codes(seen), s.codes);
    }
}

TEST_F(PeriphWidgets, ProgressBarsPicture) {
    ClearScreen();
    // The label and the attribute lists are static because these widgets are not dropped here:
    // TearDown deletes them after this function has returned, and its locals would be gone by
    // then.
    static const char16_t kLabel[] = u"50%";
    static const AttrWord kHorizontal[] = {8, attr_short(ATTR_PROGRESS_VALUE, 5), attr_short(ATTR_PROGRESS_MAX, 10),
                                           attr_short(ATTR_PROGRESS_HORIZONTAL, 1), attr_short(0xC0A6, 1),
                                           attr_short(ATTR_TEXT_ALIGN, 4), attr_long(ATTR_TEXT),
                                           reinterpret_cast<AttrWord>(kLabel)};
    void* bar = Make(ProgressbarWidget_Class, 5, kHorizontal);
    const WIDGET_RECT r1{8, 8, 112, 20};
    ooc_send2(bar, WGT_DRAW, ooc_ptr(&r1), ooc_ptr(&r1));
    static const AttrWord kVertical[] = {5, attr_short(ATTR_PROGRESS_VALUE, 3), attr_short(ATTR_PROGRESS_MAX, 10),
                                         attr_short(ATTR_PROGRESS_HORIZONTAL, 0), attr_short(0xC0A6, 1)};
    void* column = Make(ProgressbarWidget_Class, 6, kVertical);
    const WIDGET_RECT r2{8, 40, 16, 60};
    ooc_send2(column, WGT_DRAW, ooc_ptr(&r2), ooc_ptr(&r2));
    static const AttrWord kMeter[] = {7, attr_short(ATTR_PROGRESS_VALUE, 90), attr_short(ATTR_PROGRESS_MAX, 67),
                                      attr_short(ATTR_PROGRESS_HORIZONTAL, 0), attr_short(ATTR_PROGRESS_STEP, 100),
                                      attr_short(0xC0A6, 1), attr_short(ATTR_PROGRESS_MIN, 0)};
    void* meter = Make(SLMProgressbarWidget_Class, 7, kMeter);
    const WIDGET_RECT r3{40, 40, 16, 60};
    ooc_send2(meter, WGT_DRAW, ooc_ptr(&r3), ooc_ptr(&r3));
    EXPECT_TRUE(golden::MatchesGolden("progress_bars", gdi_lcd_disp));
}

// ---- Xarray ----

TEST(Xarray, ChunksGrowAndReads) {
    struct Case {
        const char* name;
        XARRAY_DESC desc;
        std::vector<std::uint16_t> grows;
        // Chunks expected in the chain, which is the number of elements divided by the elements
        // per chunk, rounded up. Growing by 3 and then 2 with 4 a chunk gives 5 elements in 2
        // chunks: the second growth fills the first chunk's free place before it adds a chunk.
        int chunks;
        // The element size after rounding up to the alignment: 5 becomes 8 for 4 and 6 for 2, and
        // stays 5 when the alignment is 0.
        std::uint16_t element_size;
    };
    const Case cases[] = {
        {"4 a chunk grown by 3 and 2", {6, 4, 0, 0}, {3, 2}, 2, 6},
        {"initial 4, then 1", {6, 4, 4, 2}, {1}, 2, 6},
        {"aligned to 4", {5, 4, 0, 4}, {4, 4, 1}, 3, 8},
        {"aligned to 2", {5, 3, 2, 2}, {1}, 1, 6},
        {"nothing", {5, 3, 0, 0}, {}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Xarray* x = xarray_new(&c.desc);
        for (std::uint16_t n : c.grows) EXPECT_EQ(ooc_send1(x, XARRAY_GROW, n), 0u);
        int chunks = 0;
        // A chunk begins with the pointer to the next chunk, and null ends the chain. An array
        // with no elements has no chunk at all.
        for (std::uint8_t* k = x->first; k; k = *reinterpret_cast<std::uint8_t**>(k)) ++chunks;
        EXPECT_EQ(chunks, c.chunks);
        EXPECT_EQ(x->element_size, c.element_size);
        std::uint32_t count = c.desc.initial;
        for (std::uint16_t n : c.grows) count += n;
        ASSERT_EQ(x->count, count);
        // By index: element i in chunk i / per at its place; each one written.
        for (std::uint32_t i = 0; i < count; ++i) {
            auto* e = reinterpret_cast<std::uint8_t*>(ooc_send1(x, XARRAY_AT, i));
            ASSERT_NE(e, nullptr);
            std::uint8_t* chunk = x->first;
            for (std::uint32_t k = 0; k < i / c.desc.per_chunk; ++k) chunk = *reinterpret_cast<std::uint8_t**>(chunk);
            // The elements follow the link bytes. With 4 a chunk and a size of 8, element 5 is in
            // the second chunk, 1 * 8 bytes after the link. Each element gets its own number here
            // and is read back later, so elements that overlap would show.
            EXPECT_EQ(e, chunk + XARRAY_LINK_BYTES + (i % c.desc.per_chunk) * c.element_size);
            *e = static_cast<std::uint8_t>(i + 1);
        }
        // Sequentially from element 0 they come back in order, then null.
        if (count) {
            // Reading element 0 by index also sets the position from which XARRAY_NEXT goes on.
            auto* e = reinterpret_cast<std::uint8_t*>(ooc_send1(x, XARRAY_AT, 0));
            for (std::uint32_t i = 1; i < count; ++i) {
                e = reinterpret_cast<std::uint8_t*>(ooc_send0(x, XARRAY_NEXT));
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(*e, i + 1);
            }
            EXPECT_EQ(ooc_send0(x, XARRAY_NEXT), 0u);
            // Running past the end leaves the index on the last element.
            EXPECT_EQ(x->index, count - 1);
        }
        // Outside the count: null, and the next read too.
        EXPECT_EQ(ooc_send1(x, XARRAY_AT, count), 0u);
        // The failed read leaves no position to go on from, so the sequential read gives null too,
        // even when the array has elements.
        EXPECT_EQ(ooc_send0(x, XARRAY_NEXT), 0u);
        ooc_send0(x, OOC_DELETE);
    }
}

// ---- MultiNumInputWidget ----

namespace {

// Owns the texts of a two-field time input and the attribute list that points into them. The list
// holds addresses of this object's own strings, so a copy's list would still point at the texts of
// the object it was copied from. Use it in place, and let it outlive the widget made from it.
struct Clock {
    std::u16string tmpl = u"12:34", separators = u":", min, max = u"23:59", value = u"12:34", completion;
    std::vector<AttrWord> attrs;
    explicit Clock(std::vector<AttrWord> extra = {}, std::u16string min_text = u"00:00",
                   std::u16string completion_text = u"00:00")
        : min(std::move(min_text)), completion(std::move(completion_text)) {
        // Filled in the constructor's body, when all the strings have their final text and c_str()
        // gives the lasting addresses. The count in the first word is set last, so that it
        // includes the extra attributes.
        attrs = {0,
                 attr_long(ATTR_MULNUM_TEMPLATE), reinterpret_cast<AttrWord>(tmpl.c_str()),
                 attr_long(ATTR_MULNUM_SEPARATORS), reinterpret_cast<AttrWord>(separators.c_str()),
                 attr_long(ATTR_MULNUM_MIN), reinterpret_cast<AttrWord>(min.c_str()),
                 attr_long(ATTR_MULNUM_MAX), reinterpret_cast<AttrWord>(max.c_str()),
                 attr_long(ATTR_MULNUM_VALUE), reinterpret_cast<AttrWord>(value.c_str()),
                 attr_long(ATTR_MULNUM_COMPLETION), reinterpret_cast<AttrWord>(completion.c_str())};
        attrs.insert(attrs.end(), extra.begin(), extra.end());
        attrs[0] = static_cast<AttrWord>(attrs.size());
    }
};

std::u16string ValueText(void* w) {
    // Copies the text, so the result stays valid after the widget is dropped or commits another
    // value.
    return reinterpret_cast<const char16_t*>(CoreWidget_GetWord(w, ATTR_MULNUM_VALUE));
}

}  // namespace

TEST_F(PeriphWidgets, MultiNumberFieldsTypeCommitAndWrap) {
    struct Case {
        const char* name;
        std::vector<OocWord> keys;  // digits as characters, other values events
        std::u16string value;
        int current;  // field index
    };
    // Typing 5 and 9 makes 59, which is cut to the maximum 23; the second digit fills the field,
    // so the next field becomes current. In 0, 7, 4 the 4 is still pending, so the minutes read
    // 34. A single 7 is completed with the 0 of the completion text to 07. In the increment case
    // the last field takes 59, and one more goes round to 00.
    const Case cases[] = {
        {"5, 9 clamps to 23 and moves on", {u'5', u'9'}, u"23:34", 1},
        {"0, 7 then 4 not yet committed", {u'0', u'7', u'4'}, u"07:34", 1},
        {"one digit completed by the completion text", {u'7', MULNUM_COMMIT}, u"07:34", 0},
        {"next and previous stay at the ends", {MULNUM_NEXT, MULNUM_NEXT, MULNUM_PREV, MULNUM_PREV}, u"12:34", 0},
        {"increment", {MULNUM_INCREMENT}, u"13:34", 0},
        {"increment at the maximum wraps to the minimum", {MULNUM_NEXT, u'5', u'9', MULNUM_PREV, MULNUM_NEXT, MULNUM_INCREMENT}, u"12:00", 1},
        {"decrement at 0 goes to the maximum", {u'0', u'0', MULNUM_PREV, MULNUM_DECREMENT}, u"23:34", 0},
        {"above the maximum", {MULNUM_NEXT, u'9', u'9'}, u"12:59", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Clock clock;
        void* w = Make(MultiNumInputWidget_Class, 11, clock.attrs.data());
        auto* m = static_cast<MultiNumInputWidget*>(w);
        ASSERT_NE(m->first, nullptr);
        ASSERT_EQ(m->first->length, 2);
        ASSERT_EQ(m->first->next->length, 2);
        for (OocWord k : c.keys) {
            // Digits and events share one list and are told apart by value, which works as long as
            // no event listed has a number from 48 to 57, the codes of '0' to '9'.
            if (k >= u'0' && k <= u'9') EXPECT_EQ(ooc_send1(w, MULNUM_DIGIT, k), 1u);
            else EXPECT_EQ(ooc_send0(w, static_cast<std::uint16_t>(k)), 1u);
        }
        EXPECT_EQ(ValueText(w), c.value);
        // The fields form a linked list, and the template's separator gives two of them, so the
        // current one is compared by its address.
        EXPECT_EQ(m->current, c.current ? m->first->next : m->first);
        Drop(w);
    }
}

TEST_F(PeriphWidgets, MultiNumberCompletionRebuildsAndDisabling) {
    // 'P' completes from the value text.
    const Clock with_p({}, u"00:00", u"PP:PP");
    void* w = Make(MultiNumInputWidget_Class, 11, with_p.attrs.data());
    ooc_send0(w, MULNUM_NEXT);
    ooc_send1(w, MULNUM_DIGIT, u'7');
    ooc_send0(w, MULNUM_COMMIT);
    // The typed digit becomes the last one of the field, and the 'P' before it takes the digit at
    // that place in the value text: 34 with a 7 typed gives 37. A completion text of zeros would
    // give 07.
    EXPECT_EQ(ValueText(w), u"12:37");

    // The widget's own commits keep the fields; a value written from outside rebuilds them.
    auto* m = static_cast<MultiNumInputWidget*>(w);
    EXPECT_EQ(m->current, m->first->next);
    static const char16_t kOther[] = u"08:15";
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_MULNUM_VALUE, reinterpret_cast<OocWord>(kOther));
    // The fields are made anew from "08:15", so the current one is the first again, though the
    // second was current before.
    EXPECT_EQ(m->current, m->first);
    EXPECT_EQ(m->first->value, 8u);
    EXPECT_EQ(m->first->next->value, 15u);
    Drop(w);

    // Disabled: the edit events do nothing and answer 0.
    const Clock off({attr_short(ATTR_MULNUM_ENABLED, 0)});
    void* d = Make(MultiNumInputWidget_Class, 12, off.attrs.data());
    for (std::uint16_t e : {MULNUM_COMMIT, MULNUM_NEXT, MULNUM_PREV, MULNUM_INCREMENT, MULNUM_DECREMENT})
        EXPECT_EQ(ooc_send0(d, e), 0u);
    EXPECT_EQ(ooc_send1(d, MULNUM_DIGIT, u'5'), 0u);
    EXPECT_EQ(ValueText(d), u"12:34");
    Drop(d);

    // Relaxed minimum: the second field keeps a value below its minimum
    // while the first holds a non-zero value.
    const Clock relaxed({attr_short(ATTR_MULNUM_RELAXED_MIN, 1)}, u"00:30");
    void* r = Make(MultiNumInputWidget_Class, 13, relaxed.attrs.data());
    ooc_send0(r, MULNUM_NEXT);
    ooc_send1(r, MULNUM_DIGIT, u'1');
    ooc_send1(r, MULNUM_DIGIT, u'0');
    // The hours are 12 and so not zero, which lets the typed 10 stand although the minimum text
    // has 30 in the minutes.
    EXPECT_EQ(ValueText(r), u"12:10");
    Drop(r);
}

TEST_F(PeriphWidgets, MultiNumberPicture) {
    ClearScreen();
    const Clock clock({attr_short(ATTR_MULNUM_HIGHLIGHT, 1), attr_short(ATTR_TEXT_ALIGN, 4)});
    void* w = Make(MultiNumInputWidget_Class, 11, clock.attrs.data());
    // Moves on so that the picture has the highlight on the second field.
    ooc_send0(w, MULNUM_NEXT);
    const WIDGET_RECT r{4, 20, 120, 20};
    ooc_send2(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r));
    EXPECT_TRUE(golden::MatchesGolden("multi_number", gdi_lcd_disp));
    Drop(w);
}

// ---- WildCardWidget ----

namespace {

// Four cells, marked by a star at the indices 0, 1, 3 and 4, with a separator at index 2. Index 5
// is the end of the text.
const char16_t kPin[] = u"**-**";

std::u16string Value(void* w) {
    // The edited text is not in the attribute until it is published; before that the attribute
    // still holds the template's pointer. A check of that pointer has to come before the first
    // call of this function.
    ooc_send0(w, WILDCARD_PUBLISH);
    return reinterpret_cast<const char16_t*>(CoreWidget_GetWord(w, ATTR_WILD_VALUE));
}

}  // namespace

TEST_F(PeriphWidgets, WildCardSteps) {
    struct Case {
        const char* name;
        bool wrap;
        std::vector<std::pair<std::uint16_t, OocWord>> steps;
        int position;  // index of the current position in the template
        // Whether the current position has a cell. At the end of the template, index 5, it has
        // none, and then increasing, decreasing and typing change nothing.
        bool cell;
        std::u16string value;
    };
    // A cell shows a star until the position reaches it, and then the first value, 0. At creation
    // this gives "0*-**"; two moves right go from 0 to 1 and over the separator to 3, giving
    // "00-0*". From 0 a decrease gives 9, the next increase goes round to 0 and another gives 1.
    // Left from the first cell goes to index 4 with the wrap, which leaves the cells between as
    // stars.
    const Case cases[] = {
        {"at creation", true, {}, 0, true, u"0*-**"},
        {"right over the separator", true, {{WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}}, 3, true, u"00-0*"},
        {"right from the last wraps to the first", true,
         {{WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}}, 0, true, u"00-00"},
        {"right from the last without wrap stays at the end", false,
         {{WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}}, 5, false, u"00-00"},
        {"nothing changes at the end", false,
         {{WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}, {WILDCARD_INCREASE, 0},
          {WILDCARD_DECREASE, 0}, {WILDCARD_TYPE, u'5'}},
         5, false, u"00-00"},
        {"increase wraps from the last value", true, {{WILDCARD_DECREASE, 0}, {WILDCARD_INCREASE, 0}, {WILDCARD_INCREASE, 0}}, 0, true, u"1*-**"},
        {"decrease from the first value gives the last", true, {{WILDCARD_DECREASE, 0}}, 0, true, u"9*-**"},
        {"typing moves on and shows the first value", true, {{WILDCARD_TYPE, u'7'}, {WILDCARD_TYPE, u'3'}}, 3, true, u"73-0*"},
        {"left back over the separator", true, {{WILDCARD_RIGHT, 0}, {WILDCARD_RIGHT, 0}, {WILDCARD_LEFT, 0}}, 1, true, u"00-0*"},
        {"left at the start wraps to the last", true, {{WILDCARD_LEFT, 0}}, 4, true, u"0*-*0"},
        {"left at the start without wrap stays", false, {{WILDCARD_LEFT, 0}}, 0, true, u"0*-**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AttrWord attrs[] = {4, attr_long(ATTR_WILD_TEMPLATE), reinterpret_cast<AttrWord>(kPin),
                                  attr_short(ATTR_WILD_WRAP, c.wrap ? 1 : 0)};
        void* w = Make(WildCardWidget_Class, 14, attrs);
        auto* wc = static_cast<WildCardWidget*>(w);
        // The template pointer is published at creation.
        EXPECT_EQ(reinterpret_cast<const char16_t*>(CoreWidget_GetWord(w, ATTR_WILD_VALUE)), kPin);
        for (const auto& [event, arg] : c.steps) ooc_send1(w, event, arg);
        // Both pointers go into the same template text, so their difference is the index.
        EXPECT_EQ(wc->current - wc->tmpl, c.position);
        EXPECT_EQ(wc->cell != nullptr, c.cell);
        EXPECT_EQ(Value(w), c.value);
        Drop(w);
    }
}

TEST_F(PeriphWidgets, WildCardPicture) {
    auto* device = static_cast<OutDev*>(ooc_new(&OutDev_Class, nullptr, 0, 0));
    OutDev* previous = OutDev_get();
    // The output device is a global, so the previous one is kept and put back at the end, before
    // this one is deleted; the global is thus never left pointing at a deleted device.
    OutDev_set(device);
    ClearScreen();
    const AttrWord attrs[] = {3, attr_long(ATTR_WILD_TEMPLATE), reinterpret_cast<AttrWord>(kPin)};
    void* w = Make(WildCardWidget_Class, 14, attrs);
    ooc_send1(w, WILDCARD_TYPE, u'4');
    ooc_send1(w, WILDCARD_TYPE, u'2');
    const WIDGET_RECT r{10, 20, 100, 30};
    // The draw answers with the address of a rectangle, which is copied at once. The rectangle
    // given ends at 20 + 30 = 50, and so must the one drawn.
    const WIDGET_RECT d = *reinterpret_cast<const WIDGET_RECT*>(ooc_send(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), 0));
    EXPECT_EQ(d.y + d.height, r.y + r.height);  // at the rect's bottom, the rect's y included
    EXPECT_TRUE(golden::MatchesGolden("wild_card", gdi_lcd_disp));
    Drop(w);
    OutDev_set(previous);
    ooc_send0(device, OOC_DELETE);
}

// ---- WindowWidget and MediaWidget ----

namespace {

// A media object of the test's own, attached to widgets: it records what
// reaches it, keeps its attributes and properties, and passes the rest to
// the media object base.
struct FakeCall {
    std::uint16_t event;
    OocWord a1, a2, a3;
};
// The base has to be the first member, because the class system hands the same address to the
// handlers of this class and to those of MediaObject. The call list belongs to the test and must
// outlive the object. The arrays keep the last value sent for each attribute id and property code.
struct FakeMediaObject {
    MediaObject base;
    std::vector<FakeCall>* calls;
    OocWord params[8];
    OocWord properties[16];
    std::uint8_t drawn_area[6];  // the WIDGET_RECT bytes of the last draw into its surface
    GDI_CONTEXT drawn_context;
};
FakeMediaObject* Fake(void* o) { return static_cast<FakeMediaObject*>(o); }
OocWord FakeChained(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord FakeOwn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// Two kinds of handler: FakeChained for the events whose work the base still has to do, such as
// keeping the client, and FakeOwn for those that end here. Moving an event between them changes
// whether the base sees it.
const OocEvent kFakeEvents[] = {
    {MO_DRAW, FakeOwn},          {MO_START, FakeOwn},        {MO_STOP, FakeOwn},
    {MO_SET_ATTRIBUTE, FakeChained}, {MO_INPUT, FakeOwn},    {MO_ADD_CLIENT, FakeChained},
    {MO_REMOVE_CLIENT, FakeChained}, {MO_DO_VERB, FakeOwn},  {MO_SET_PROPERTY, FakeChained},
    {MO_GET_PROPERTY, FakeChained},  {MO_SET_PROPERTIES, FakeOwn}, {MO_DRAW_PREVIEW, FakeOwn},
    {0, nullptr},
};
// The 12 is the number of entries without the closing null entry, and has to change when an event
// is added or removed.
const OocClass FakeMediaObject_Class = {&FakeMediaObject_Class, &MediaObject_Class, kFakeEvents, 12,
                                        sizeof(FakeMediaObject), "Fake Media Object"};
void Record(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Nothing is recorded while the object has no call list.
    if (Fake(o)->calls) Fake(o)->calls->push_back({id, a1, a2, a3});
}
OocWord FakeChained(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    FakeMediaObject* m = Fake(o);
    // The bounds keep an id outside the array from writing past it; such a call is still recorded
    // and passed on.
    if (id == MO_SET_ATTRIBUTE && a1 >= 0 && a1 < 8) m->params[a1] = a2;
    if (id == MO_SET_PROPERTY && a1 >= 0 && a1 < 16) m->properties[a1] = a2;
    return ooc_send_super(&FakeMediaObject_Class, o, id, a1, a2, a3);
}
OocWord FakeOwn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    FakeMediaObject* m = Fake(o);
    // Keeps the area and the context just for a draw into the object's surface, or into the LCD
    // record when it has none, and with both pointers given. They are copied because they belong
    // to the sender and may be gone when the test looks at them.
    if (id == MO_DRAW && a2 == ooc_ptr(m->base.surface ? m->base.surface : &gdi_lcd_disp) && a1 && a3) {
        std::memcpy(m->drawn_area, reinterpret_cast<const void*>(a1), sizeof m->drawn_area);
        m->drawn_context = *reinterpret_cast<const GDI_CONTEXT*>(a3);
    }
    return 0;
}
// Makes the object and sets its fields after ooc_new. The caller owns the result: the tests attach
// it to a widget, detach it and delete it themselves.
FakeMediaObject* NewFake(std::vector<FakeCall>* calls, bool self_drawing = false) {
    auto* m = static_cast<FakeMediaObject*>(ooc_new(&FakeMediaObject_Class, nullptr, 0, 0));
    m->calls = calls;
    std::memset(m->params, 0, sizeof m->params);
    std::memset(m->properties, 0, sizeof m->properties);
    std::memset(m->drawn_area, 0, sizeof m->drawn_area);
    m->drawn_context = GDI_CONTEXT{};
    m->base.self_drawing = self_drawing ? 1 : 0;
    return m;
}

std::vector<std::uint16_t> Events(const std::vector<FakeCall>& calls) {
    std::vector<std::uint16_t> out;
    for (const FakeCall& c : calls) out.push_back(c.event);
    return out;
}

// The content id of bytes in memory; the widget's object opens its own
// source on it. Released with the test's last source on it.
struct Content {
    // Declared first and so destroyed last, after the destructor's body has released the source
    // held on these bytes. A Content must not be copied, as both copies would delete the same
    // source.
    std::vector<std::uint8_t> bytes;
    CM_SourceId id{0, CM_SOURCE_NONE};
    CM_Source* held = nullptr;
    explicit Content(std::vector<std::uint8_t> b) : bytes(std::move(b)) {
        RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr);
        // Without a description the id stays CM_SOURCE_NONE and `held` stays null, which the tests
        // check before they go on.
        if (!d) return;
        id = d->id;
        held = CM_Source_Create(&id);
    }
    ~Content() {
        if (held) ooc_send0(held, OOC_DELETE);
    }
};

}  // namespace

TEST_F(PeriphWidgets, WindowWidgetContextLifecycle) {
    void* w = Make(WindowWidget_Class, 20, nullptr);
    auto* win = static_cast<WindowWidget*>(w);
    ASSERT_NE(win->context, nullptr);
    auto* lock = static_cast<LockGDIContext*>(win->context);
    EXPECT_EQ(ooc_class_of(lock), &LockGDIContext_lcd_hal_Class);
    EXPECT_EQ(lock->owner, w);
    EXPECT_EQ(lock->display_type, gdi_lcd_disp.type);  // depth 255: the LCD's
    EXPECT_EQ(lock->alloc_mode, 1u);                    // 0xC092 of the class defaults
    EXPECT_EQ(lock->lcd_mode, 0u);                      // 0xC093: into the LCD record
    const WIDGET_RECT r{0, 0, 50, 40};
    // A client's picture in the lock's buffer reaches the screen at each draw.
    ooc_send1(lock, LGC_SET_AREA, ooc_ptr(&r));
    // Stands in for a client that has drawn its picture: the buffer is filled with one colour, and
    // a flush of it is then seen on the screen. The colour is made for the buffer's type, and the
    // check below expects the same value on the LCD.
    auto* buffer = reinterpret_cast<GDI_DISPLAY*>(ooc_send2(lock, LGC_NEW_BUFFER, 0, 255));
    ASSERT_NE(buffer, nullptr);
    GDI_CONTEXT paint = gdi_default_context;
    paint.fg = static_cast<std::uint16_t>(gdi_rgb_to_color(buffer->type, 255, 0, 0));
    gdi_fillrect(buffer, &paint, 0, 0, 50, 40);
    struct Step {
        const char* name;
        std::uint16_t event;
        OocWord a1, a2;
        bool flushed;
        std::uint8_t active;
    };
    // A draw makes the lock active and copies its buffer to the screen. Hiding makes it inactive
    // without a copy. Showing it again does not bring the picture back by itself: the lock stays
    // inactive until the next draw.
    const Step steps[] = {
        {"draw", WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), true, 1},
        {"hidden", WGT_VISIBILITY, 1, 1, false, 0},
        {"another group", WGT_VISIBILITY, 2, 1, false, 0},
        {"shown", WGT_VISIBILITY, 1, 0, false, 0},
        {"draw again", WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), true, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared before each step, so the colour can be there just because this step copied the
        // buffer.
        gdi_bitmap_clear(gdi_lcd_disp.pixels, gdi_lcd_disp.type, gdi_lcd_disp.width, gdi_lcd_disp.height);
        ooc_send2(w, s.event, s.a1, s.a2);
        std::uint16_t pixel;
        // The pixel at 49, 39 is the last one of the 50 x 40 area, so finding the colour there
        // shows that the copy reached the far corner.
        std::memcpy(&pixel, gdi_lcd_disp.pixels + 2 * (39 * gdi_lcd_disp.width + 49), 2);
        EXPECT_EQ(pixel, s.flushed ? paint.fg : 0);
        EXPECT_EQ(lock->active, s.active);
    }
    EXPECT_EQ(ooc_send2(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r)), ooc_ptr(&r));
    // The widget's end detaches it: a lock still held by a client stays,
    // inactive and without owner, until the client lets it go.
    EXPECT_EQ(ooc_send(lock, LGC_ATTACH, 0, 0, 0), 2u);
    Drop(w);
    // An assert and not an expect, because the lines below read the lock, which they must not do
    // if its block has been freed.
    ASSERT_TRUE(os_block_known(lock));
    EXPECT_EQ(lock->owner, nullptr);
    EXPECT_EQ(lock->active, 0);
    // The attach above made two holders, and the widget's end took one away. This lets go of the
    // last, answers 0 and frees the lock together with its buffer.
    EXPECT_EQ(ooc_send1(lock, LGC_DETACH, 0), 0u);
    EXPECT_FALSE(os_block_known(lock));
    EXPECT_FALSE(os_block_known(buffer));
}

TEST_F(PeriphWidgets, MediaWidgetMakesTheObjectForItsContent) {
    // The factory's object for the content id the source attribute holds; its
    // stored type code is written back as the widget's kind.
    Content picture(test_png::Rgb(8, 6));
    Content text(std::vector<std::uint8_t>(32, 't'));
    ASSERT_NE(picture.held, nullptr);
    ASSERT_NE(text.held, nullptr);
    const struct {
        const char* name;
        const Content* content;
        const OocClass* cls;
        // The attribute list gives kind 3 in both cases, so the 2 for the picture can only have
        // come from the object.
        std::uint32_t kind;
    } cases[] = {
        {"a picture", &picture, &ZivovOvuvudUVOD_Class, 2},
        {"text", &text, &MediaObjectUnSup_Class, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AttrWord attrs[] = {5, attr_long(ATTR_MEDIA_SOURCE), reinterpret_cast<AttrWord>(&c.content->id),
                                  attr_short(ATTR_MEDIA_KIND, 3), attr_short(ATTR_MEDIA_BYTE_C, 9)};
        void* w = Make(MediaWidget_Class, 22, attrs, nullptr);
        auto* m = static_cast<MediaWidget*>(w);
        ASSERT_NE(m->object, nullptr);
        // Kept so that os_block_known can be asked about the address once the widget has deleted
        // the object; it is not read after that.
        auto* mo = static_cast<MediaObject*>(m->object);
        EXPECT_EQ(ooc_class_of(mo), c.cls);
        EXPECT_EQ(m->owned, 1);
        EXPECT_EQ(CoreWidget_GetAttribute(w, ATTR_MEDIA_KIND), c.kind);
        EXPECT_EQ(mo->widget_byte, 9);
        EXPECT_EQ(mo->client, w);
        EXPECT_EQ(static_cast<void*>(mo->locked_context), m->base.context);
        // The widget's properties reached the object (0xC031 of the class
        // defaults is property 6).
        EXPECT_EQ(ooc_send1(w, MEDIA_GET_PROPERTY, 0xC031), 3u);
        // An attribute that is not one of the object's properties is answered with -1. Further
        // down 0xC031 gives the same answer, because no object is left to ask.
        EXPECT_EQ(ooc_send1(w, MEDIA_GET_PROPERTY, 0xC001), static_cast<OocWord>(-1));
        // A null source deletes the owned object; nothing is drawn then.
        ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_MEDIA_SOURCE, 0);
        EXPECT_EQ(m->object, nullptr);
        EXPECT_FALSE(os_block_known(mo));
        const WIDGET_RECT r{10, 20, 60, 50};
        ooc_send(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), 0);
        EXPECT_EQ(ooc_send1(w, MEDIA_GET_PROPERTY, 0xC031), static_cast<OocWord>(-1));
        Drop(w);
    }
}

TEST_F(PeriphWidgets, MediaWidgetObjectPropertiesDrawsAndReports) {
    static const AttrWord kAttrs[] = {3, attr_short(ATTR_MEDIA_KIND, 3), attr_short(ATTR_MEDIA_BYTE_C, 9)};
    std::vector<UI_EVENT_REC> seen;
    ReportSink sink{&ReportSink_Class, &seen};
    void* w = Make(MediaWidget_Class, 22, kAttrs, nullptr);
    auto* m = static_cast<MediaWidget*>(w);
    ASSERT_EQ(m->object, nullptr);  // no source
    std::vector<FakeCall> calls;
    FakeMediaObject* mo = NewFake(&calls);
    ooc_send1(w, MEDIA_ATTACH, ooc_ptr(mo));
    // The sink becomes the parent after the attach, and the count of two reports further down
    // covers what is sent from here on.
    static_cast<CoreWidget*>(w)->parent = &sink;
    ASSERT_EQ(m->object, mo);
    EXPECT_EQ(mo->params[1], ooc_ptr(m->base.context));
    EXPECT_EQ(mo->base.client, w);
    // The properties went in their order, each with its code.
    std::vector<OocWord> codes;
    // Attaching also sends attributes and the client, so the property codes are picked out before
    // their order is compared.
    for (const FakeCall& c : calls)
        if (c.event == MO_SET_PROPERTY) codes.push_back(c.a1);
    EXPECT_EQ(codes, (std::vector<OocWord>{9, 10, 11, 3, 6, 5, 12, 1, 2, 13, 14, 4}));
    EXPECT_EQ(mo->properties[6], 3u);  // 0xC031 of the class defaults

    const WIDGET_RECT r{10, 20, 60, 50};
    const WIDGET_RECT clip{15, 25, 30, 20};
    // The lock keeps a drawn picture only in a buffer: without one the
    // content is lost and the draw is a full one.
    struct Draw {
        const char* name;
        bool buffer, in_place;
        // Expected value of the object's attribute 6, which the widget sets before it draws: 1
        // when the whole picture has to be drawn, 0 when what is already there can stay.
        OocWord full;
        std::uint16_t draw_event;
    };
    const Draw draws[] = {
        {"first draw is full", true, false, 1, MO_DRAW},
        {"then partial", true, false, 0, MO_DRAW},
        {"no buffer: content lost, full", false, false, 1, MO_DRAW},
        {"in place", true, true, 0, MO_DRAW_PREVIEW},
    };
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.name);
        ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_MEDIA_IN_PLACE, d.in_place ? 1 : 0);
        auto* lock = static_cast<LockGDIContext*>(m->base.context);
        // A buffer is made just when the lock has none, so the second draw finds the first one's
        // picture still in place and can be partial.
        if (d.buffer && lock->buffer_count == 0) ASSERT_NE(ooc_send2(lock, LGC_NEW_BUFFER, 0, 255), 0u);
        if (!d.buffer) ooc_send1(lock, LGC_RELEASE_BUFFER, LGC_RELEASE_ALL);
        // Emptied after the attribute and the buffer are changed, so that the list holds the calls
        // of this draw, with the draw event itself as the last.
        calls.clear();
        EXPECT_EQ(ooc_send(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&clip), 0), ooc_ptr(&r));
        EXPECT_EQ(mo->params[6], d.full);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().event, d.draw_event);
        // The fake keeps the area and context for MO_DRAW alone; after a preview the values would
        // be those of an earlier draw.
        if (d.draw_event == MO_DRAW) {
            // A rectangle of the rect's size at 0, 0, the clip relative to it.
            WIDGET_RECT area;
            std::memcpy(&area, mo->drawn_area, sizeof mo->drawn_area);
            EXPECT_EQ(area.x, 0);
            EXPECT_EQ(area.width, 60);
            EXPECT_EQ(area.height, 50);
            // The clip less the rectangle's origin: 15 - 10 = 5 across and 25 - 20 = 5 down, with
            // its size unchanged.
            EXPECT_EQ(mo->drawn_context.clip_x, 5);
            EXPECT_EQ(mo->drawn_context.clip_y, 5);
            EXPECT_EQ(mo->drawn_context.clip_width, 30);
        }
    }

    // Reports: 40 marks the widget dirty and reaches the owner; 0x8037 reports 52.
    static_cast<CoreWidget*>(w)->dirty = 0;
    // Sent to the object's client, which is the widget, in the way an object would report. The
    // record that reaches the sink carries the widget's id, 22, as its kind and the first value,
    // 7.
    ooc_send(mo->base.client, MO_NOTIFY, 40, 7, 8);
    EXPECT_EQ(static_cast<CoreWidget*>(w)->dirty, 1);
    ooc_send0(w, MEDIA_REPORT_OBJECT);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, 40);
    EXPECT_EQ(seen[0].kind, 22);
    EXPECT_EQ(seen[0].a, 7u);
    EXPECT_EQ(seen[1].code, 52);
    EXPECT_EQ(seen[1].a, ooc_ptr(m->object));
    // Key and property queries.
    const std::uint8_t key[4] = {0, 0, 0x35, 0};
    // The key is the third byte of the record, and MO_INPUT gets it as its first argument. The
    // answer is the 3 passed in, since the fake itself answers 0.
    EXPECT_EQ(ooc_send(w, MEDIA_KEY, ooc_ptr(key), 0, 3), 3u);
    EXPECT_EQ(calls.back().event, MO_INPUT);
    EXPECT_EQ(calls.back().a1, 0x35u);
    EXPECT_EQ(ooc_send1(w, MEDIA_GET_PROPERTY, 0xC031), 3u);
    EXPECT_EQ(ooc_send1(w, MEDIA_GET_PROPERTY, 0xC001), static_cast<OocWord>(-1));
    // The widget does not own an attached object, so the test deletes it, after the detach, so
    // that the widget is not left with a pointer to a deleted object.
    ooc_send0(w, MEDIA_DETACH);
    EXPECT_EQ(m->object, nullptr);
    ooc_send0(mo, OOC_DELETE);
    Drop(w);
}

TEST_F(PeriphWidgets, MediaWidgetAttachDetachAndOwnContext) {
    // The widget's own object: the unsupported one, which draws into the
    // widget's context itself.
    Content text(std::vector<std::uint8_t>(32, 't'));
    const AttrWord kAttrs[] = {3, attr_long(ATTR_MEDIA_SOURCE), reinterpret_cast<AttrWord>(&text.id)};
    void* w = Make(MediaWidget_Class, 23, kAttrs);
    auto* m = static_cast<MediaWidget*>(w);
    auto* own = static_cast<MediaObject*>(m->object);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->self_drawing, 1);
    const WIDGET_RECT r{0, 0, 40, 30};
    // The lock's drawing context, which the assert below needs, is looked at after this draw.
    EXPECT_EQ(ooc_send(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), 0), ooc_ptr(&r));
    const auto* lock = static_cast<const LockGDIContext*>(m->base.context);
    ASSERT_NE(lock->context, nullptr);
    // A self-drawing object gets the lock's drawing context as attribute 7,
    // then the draw arguments as they are.
    std::vector<FakeCall> calls;
    FakeMediaObject* self = NewFake(&calls, true);
    ooc_send1(w, MEDIA_ATTACH, ooc_ptr(self));
    // Attaching another object deletes the owned one; the attached one is not owned.
    EXPECT_FALSE(os_block_known(own));
    calls.clear();
    ooc_send(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), 0);
    EXPECT_EQ(self->params[7], ooc_ptr(lock->context));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().event, MO_DRAW);
    // The rectangle is passed on by its own address, where an object that does not draw itself
    // gets one moved to 0, 0.
    EXPECT_EQ(calls.back().a1, ooc_ptr(&r));
    ooc_send0(w, MEDIA_DETACH);
    ooc_send0(self, OOC_DELETE);

    calls.clear();
    FakeMediaObject* other = NewFake(&calls);
    ooc_send1(w, MEDIA_ATTACH, ooc_ptr(other));
    EXPECT_EQ(m->object, other);
    EXPECT_EQ(m->owned, 0);
    EXPECT_EQ(other->base.client, w);
    EXPECT_EQ(other->params[1], ooc_ptr(m->base.context));
    // Set again by the attach, so that the new object's first draw will be a full one.
    EXPECT_EQ(m->first_draw, 1);
    // Forwarded commands and details.
    calls.clear();
    ooc_send(w, MEDIA_FORWARD_1, 1, 2, 3);
    ooc_send0(w, MEDIA_COMMAND);
    ooc_send(w, MEDIA_DETAILS, 0, 5, 6);
    ooc_send(w, MEDIA_DETAILS, 0, 0, 0);
    // The forwarded event becomes MO_START, the command MO_SET_PROPERTIES, and both details events
    // MO_DO_VERB. For the details the first argument is the widget when values are given, and 0
    // when both are 0.
    EXPECT_EQ(Events(calls), (std::vector<std::uint16_t>{MO_START, MO_SET_PROPERTIES, MO_DO_VERB, MO_DO_VERB}));
    // The size is asserted first, because the next two lines index the list.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].a1, ooc_ptr(w));
    EXPECT_EQ(calls[3].a1, 0u);
    // Detaching a not owned object leaves it alive.
    ooc_send0(w, MEDIA_DETACH);
    EXPECT_EQ(m->object, nullptr);
    EXPECT_EQ(other->base.client, nullptr);
    EXPECT_TRUE(os_block_known(other));
    ooc_send0(other, OOC_DELETE);
    Drop(w);
}
