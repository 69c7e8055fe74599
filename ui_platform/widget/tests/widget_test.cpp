// The widget core without a running phone: CoreWidget's attribute model,
// DrawableWidget's paint protocol, the frame painter (every frame type, one
// golden picture), the layout classes and the zone layouts, and the border
// list with its drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "border_api.h"
#include "colorscheme.h"
#include "golden.h"
#include "layout.h"
#include "os_mem.h"
#include "pack_file.h"
#include "test_widgets.h"
#include "text.h"

namespace {

using pack_test::PackFile;

// Common ground for the tests. SetUp puts process-wide state (pack, colour scheme, installed
// layouts, text language) to known values. Make records each widget, so that TearDown can delete
// it even when an ASSERT leaves the test early. Layout objects are not recorded; the tests that
// create them delete them by hand.
class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        colorscheme_reset_for_test();
        uilayout_set_install(nullptr);
        text_current_language = 1;
    }
    void TearDown() override {
        // Widgets are deleted in the order they were made, after the test body's locals are gone.
        // A widget whose parent is a local of the test must therefore not be left to this loop.
        for (void* w : made_) ooc_send0(w, OOC_DELETE);
        // Tests install layout sets that are locals of their bodies, so the installed pointer has
        // to be dropped before another test can look up a layout through it.
        uilayout_set_install(nullptr);
        vis_clear_all();
    }
    template <class... A>
    void* Make(A... a) {
        // A widget made here belongs to the fixture. Deleting it in the test as well would delete
        // it twice; a test that checks deletion calls test_widget_new itself.
        void* w = test_widget_new(a...);
        made_.push_back(w);
        return w;
    }
    std::vector<void*> made_;
};

// Get calls CoreWidget's read function directly, while Set sends the set event and so passes
// through the widget's class. Where the get event matters, the tests use widget_attribute instead.
std::uint32_t Get(void* w, std::uint16_t id) { return CoreWidget_GetAttribute(w, id); }
void Set(void* w, std::uint16_t id, OocWord v) { ooc_send2(w, WGT_SET_ATTRIBUTE, id, v); }
// The widget's own list, null until a setting is stored. Word 0 is the number of words in use,
// itself included. The pointer goes stale when the list has to grow, so the tests fetch it again
// after a setting.
const AttrWord* Own(void* w) { return static_cast<CoreWidget*>(w)->own_attrs; }

// ---- CoreWidget ----

TEST_F(Widgets, AttributesReadMissingShortAndUndeclared) {
    void* w = Make(TestWidget_Class, 1, 0, nullptr);
    EXPECT_EQ(Get(w, 0xC0FE), ATTR_MISSING);                // no list holds it
    EXPECT_EQ(Get(w, 0xC04A), 0xB4u);                       // CoreWidget's default
    EXPECT_EQ(Get(w, ATTR_COLOUR_FOREGROUND), 215u);        // DrawableWidget's style list
    Set(w, 0xC0FE, 5);                                      // declared by no class
    // The undeclared setting left no trace: not even an empty list was allocated for it.
    EXPECT_EQ(Own(w), nullptr);
    Set(w, 0xC050, 0x8001);                                 // short, no sign extension
    EXPECT_EQ(Get(w, 0xC050), 0x8001u);
    EXPECT_EQ(widget_attribute(w, 0xC050), 0x8001u);
}

TEST_F(Widgets, OwnListGrowsOnlyWhenItMustAndKeepsItsCapacityItem) {
    void* w = Make(TestWidget_Class, 1, 0, nullptr);
    Set(w, 0xC049, 7);
    const AttrWord* first = Own(w);
    ASSERT_NE(first, nullptr);
    // Three words: the count itself, the capacity item and the one short setting. Items therefore
    // start at index 1, and settings at index 2.
    EXPECT_EQ(first[0], 3u);
    EXPECT_EQ(first[1], attr_short(ATTR_CAPACITY, 9));
    EXPECT_EQ(first[2], attr_short(0xC049, 7));
    // Shorts up to 7 words, then a long one that fits exactly (7 + 2 = 9).
    for (std::uint16_t id : {0xC053, 0xC054, 0xC055, 0xC056}) Set(w, id, 1);
    // Four more shorts at one word each: 3 + 4 = 7. A long item takes two words, its id and its
    // value, so the next setting reaches exactly the capacity of 9.
    EXPECT_EQ(Own(w)[0], 7u);
    Set(w, 0x3026, 0x12345678);
    EXPECT_EQ(Own(w), first) << "a setting that fits exactly does not reallocate";
    EXPECT_EQ(Own(w)[0], 9u);
    Set(w, 0xC058, 0);
    // From here first is only an address to compare with. The list has moved, so its words must be
    // read through Own again.
    EXPECT_NE(Own(w), first);
    // Nine words were in use when the tenth was needed, so the new capacity is 9 + 7 = 16. The two
    // reads that follow show that a long and a short item both survived the move.
    EXPECT_EQ(Own(w)[1], attr_short(ATTR_CAPACITY, 16));  // count + 7
    EXPECT_EQ(Get(w, 0x3026), 0x12345678u);
    EXPECT_EQ(Get(w, 0xC049), 7u);
    // A stored item is overwritten in place.
    Set(w, 0xC049, 9);
    // 9 words plus the short 0xC058 make 10, and writing 0xC049 again adds none.
    EXPECT_EQ(Own(w)[0], 10u);
    EXPECT_EQ(Get(w, 0xC049), 9u);
}

TEST_F(Widgets, CreationOrLayoutListFirstAndPerLanguageLists) {
    // The lists are static because a widget goes on reading its creation list after it is made,
    // and widgets from Make live on until TearDown, when locals of the test are gone. The leading
    // 2 counts itself and one short item.
    static const AttrWord kLayout[] = {2, attr_short(0xC049, 9)};
    static const AttrWord kCreation[] = {2, attr_short(0xC049, 7)};
    // The same setting as kCreation, with a marker item in front that turns the search order
    // round: the creation list's 7 then wins over the layout list's 9.
    static const AttrWord kCreationFirst[] = {3, attr_short(ATTR_CREATION_FIRST, 1), attr_short(0xC049, 7)};
    struct Case {
        const AttrWord* creation;
        std::uint32_t expected;
    };
    for (const Case& c : {Case{kCreation, 9}, Case{kCreationFirst, 7}}) {
        void* w = Make(TestWidget_Class, 1, 0, c.creation);
        static_cast<CoreWidget*>(w)->layout_attrs = kLayout;
        EXPECT_EQ(Get(w, 0xC049), c.expected);
    }
    // A nested list for right-to-left languages (code 16) and one that is
    // always searched.
    static const AttrWord kRtl[] = {2, attr_short(0xC049, 5)};
    static const AttrWord kAlways[] = {2, attr_short(0xC04A, 3)};
    // Two long items of two words each, plus the count, make 5. The value word of each is the
    // address of another list, so AttrWord has to be wide enough to hold a pointer.
    static const AttrWord kLanguages[] = {5, attr_long(0x3034), reinterpret_cast<AttrWord>(kRtl), attr_long(ATTR_NESTED),
                                          reinterpret_cast<AttrWord>(kAlways)};
    void* w = Make(TestWidget_Class, 1, 0, kLanguages);
    // In the starting language 1 the right-to-left list is skipped, so the read falls through to
    // the value 1. The list under ATTR_NESTED is searched regardless, and its 3 hides the class
    // default 0xB4.
    EXPECT_EQ(Get(w, 0xC049), 1u);
    EXPECT_EQ(Get(w, 0xC04A), 3u);
    // The language is told to the widget by an event and the lists are chosen at read time: the
    // same widget gives 5 under language 16 and 1 again under 34, with no list rebuilt.
    ooc_send1(w, WGT_LANGUAGE, 16);
    EXPECT_EQ(Get(w, 0xC049), 5u);
    ooc_send1(w, WGT_LANGUAGE, 34);
    EXPECT_EQ(Get(w, 0xC049), 1u);
}

TEST_F(Widgets, ReportedValuesGoToTheParent) {
    std::vector<UI_EVENT_REC> seen;
    ReportSink sink{&ReportSink_Class, &seen};
    // Not made through Make, because the test deletes the widget itself to see the final reports.
    // They go to sink, a local that would no longer exist by TearDown.
    void* w = test_widget_new(TestWidget_Class, 12, 0, nullptr);
    static_cast<CoreWidget*>(w)->parent = &sink;
    // The report carries the value being replaced, and a replaced 0 is not reported. Setting 0x44
    // over 0 is silent; setting 0x55 over 0x44 then reports 0x44.
    Set(w, 0x3023, 0x44);  // was 0: nothing
    EXPECT_TRUE(seen.empty());
    Set(w, 0x3023, 0x55);  // the old value
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, 0x26);
    // The kind in the report is the 12 given when the widget was created, which tells the parent
    // which child is speaking.
    EXPECT_EQ(seen[0].kind, 12);
    EXPECT_EQ(seen[0].a, 0x44u);
    // A list: the merged value is reported, and an id twice is stored twice
    // with the first winning.
    static const AttrWord kList[] = {5, attr_long(0x3024), 0x66, attr_short(0xC049, 4), attr_short(0xC049, 8)};
    seen.clear();
    ooc_send1(w, WGT_SET_ATTRIBUTES, reinterpret_cast<OocWord>(kList));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].a, 0x66u);
    // The merge stores 0xC049 twice, as 4 and as 8. The set events that follow each write to the
    // first copy, 4 and then 8, so a read finds 8 there and never gets as far as the second copy.
    EXPECT_EQ(Get(w, 0xC049), 8u);  // the first item, set by each item's set event
    unsigned stored = 0;
    // Starts behind the count and the capacity item and goes word by word, not item by item, so
    // the value word of a long item is tested like an id as well.
    for (std::uint32_t i = 2; i < Own(w)[0]; ++i) stored += attr_id_of(Own(w)[i]) == 0xC049;
    EXPECT_EQ(stored, 2u);
    // 0x7250 reports an attribute; the end reports 0x3023 and 0x3024.
    seen.clear();
    ooc_send1(w, WGT_REPORT_ATTRIBUTE, 0xC049);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, 0x31);
    EXPECT_EQ(seen[0].b, 8u);
    seen.clear();
    ooc_send0(w, OOC_DELETE);
    // Deletion reports in a fixed order, 0x3023 with its current 0x55 first and then 0x3024 with
    // 0x66.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].a, 0x55u);
    EXPECT_EQ(seen[1].a, 0x66u);
}

TEST_F(Widgets, BindTakesTheFirstFreeEntryOfItsZone) {
    // The bind event gets the table as a bare address, so the order and types of these fields must
    // match what the widget class reads.
    struct Entry {
        std::uint16_t zone;
        void* object;
        std::uint8_t taken;
    };
    // The first zone 3 row is already taken and must be passed over, and the zone 4 row must not
    // be used instead. No length is passed with the table, so the row of zeros marks its end.
    Entry table[] = {{3, nullptr, 1}, {3, nullptr, 0}, {4, nullptr, 0}, {0, nullptr, 0}};
    void* w = Make(TestWidget_Class, 1, 3, nullptr);
    std::uint8_t missing = 0;
    ooc_send(w, WGT_BIND, reinterpret_cast<OocWord>(table), reinterpret_cast<OocWord>(&missing), 0);
    EXPECT_EQ(table[1].object, w);
    EXPECT_EQ(table[1].taken, 1);
    // The widget does not recognise that it is bound already. It looks for another free zone 3
    // entry, finds none and sets the missing flag.
    ooc_send(w, WGT_BIND, reinterpret_cast<OocWord>(table), reinterpret_cast<OocWord>(&missing), 0);
    EXPECT_EQ(missing, 1);  // both zone 3 entries are taken
}

// ---- DrawableWidget ----

std::uint16_t Pixel(int x, int y) {
    // Pixels are 16 bits wide in rows of 128, so (10, 20) lies at byte 2 * (20 * 128 + 10) = 5140.
    // memcpy reads the value without assuming that the byte buffer is aligned for it. Coordinates
    // are not checked; callers stay within 0 to 127.
    std::uint16_t v;
    std::memcpy(&v, gdi_lcd_disp.pixels + 2 * (y * 128 + x), 2);
    return v;
}
std::uint16_t Colour(std::uint8_t id) { return colorscheme_get_display_color(1, id); }
void FillDisplay(std::uint16_t colour) {
    // Works on a copy, so that the fill colour does not leak into the default context that other
    // tests start from.
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = colour;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
}
void ClearDisplay() { FillDisplay(0x0FFF); }


TEST_F(Widgets, PaintClipsMeasuresAndKeepsMargins) {
    // The margins take 6 + 2 = 8 pixels from the width and 5 + 1 = 6 from the height. The 40 by 30
    // area at (10, 20) thus leaves the content 32 by 24 at (16, 25).
    static const AttrWord kMargins[] = {5, attr_short(ATTR_MARGIN_LEFT, 6), attr_short(ATTR_MARGIN_TOP, 5),
                                        attr_short(ATTR_MARGIN_RIGHT, 2), attr_short(ATTR_MARGIN_BOTTOM, 1)};
    auto* w = static_cast<TestWidget*>(Make(TestWidget_Class, 1, 0, kMargins));
    const WIDGET_RECT area{10, 20, 40, 30};
    // No content routine: nothing.
    EXPECT_TRUE(widget_rect_empty(*DrawableWidget_Paint(w, &area, nullptr, nullptr)));
    EXPECT_EQ(w->draws, 0);
    // Without a clip the area clips; the result holds the margins.
    const WIDGET_RECT* r = DrawableWidget_Paint(w, &area, nullptr, TestWidget_Class.draw);
    EXPECT_EQ(w->draws, 1);
    EXPECT_EQ((std::vector<int>{w->last_inner.x, w->last_inner.y, w->last_inner.width, w->last_inner.height}),
              (std::vector<int>{16, 25, 32, 24}));
    EXPECT_EQ((std::vector<int>{w->last_clip.x, w->last_clip.y, w->last_clip.width, w->last_clip.height}),
              (std::vector<int>{16, 25, 32, 24}));
    EXPECT_EQ((std::vector<int>{r->x, r->y, r->width, r->height}), (std::vector<int>{10, 20, 40, 30}));
    // An empty clip measures: the content is asked with it.
    const WIDGET_RECT none{};
    DrawableWidget_Paint(w, &area, &none, TestWidget_Class.draw);
    EXPECT_EQ(w->draws, 2);
    EXPECT_EQ(w->last_clip.width, 0);
    // Margins larger than the area: no content call; x and y stay at 0.
    const WIDGET_RECT small{2, 3, 7, 5};
    DrawableWidget_Paint(w, &small, nullptr, TestWidget_Class.draw);
    EXPECT_EQ(w->draws, 2);
    // The result follows the height the content reports, not the height offered: 4 plus the
    // margins 5 and 1 gives 10. The width comes back as the full 40.
    w->reported_height = 4;
    const WIDGET_RECT corner{0, 0, 40, 30};
    r = DrawableWidget_Paint(w, &corner, nullptr, TestWidget_Class.draw);
    EXPECT_EQ((std::vector<int>{r->x, r->y, r->width, r->height}), (std::vector<int>{0, 0, 40, 10}));
}

TEST_F(Widgets, AFrameLooksTheSameOnEveryPaint) {
    // The content leaves the text mode (256: background-coloured pixels
    // undrawn) in the context; the white lines of frame 1 stay drawn.
    static const AttrWord kFramed[] = {3, attr_short(ATTR_BORDER, 1), attr_short(ATTR_TEXT_MODE, 1)};
    void* w = Make(TestWidget_Class, 1, 0, kFramed);
    // Makes the frame's white lines equal to the background colour. Those are the pixels that
    // would vanish in the second paint if the frame were drawn in the mode the content left
    // behind.
    static_cast<DrawableWidget*>(w)->ctx.bg = 0x0FFF;  // colour 0, white
    const WIDGET_RECT area{10, 10, 60, 40};
    // A grey that is neither the frame's white nor left over from an earlier test, so a pixel that
    // is skipped shows up as a difference.
    FillDisplay(0x0888);
    DrawableWidget_Paint(w, &area, nullptr, TestWidget_Class.draw);
    const std::vector<std::uint8_t> first(gdi_lcd_disp.pixels, gdi_lcd_disp.pixels + GDI_LCD_BYTES);
    // Proves that the second paint really starts from the changed mode; without this the
    // comparison below would say nothing about it.
    EXPECT_EQ(static_cast<DrawableWidget*>(w)->ctx.mode, GDI_ATTRIB_TRANSPARENT_BG);
    FillDisplay(0x0888);
    DrawableWidget_Paint(w, &area, nullptr, TestWidget_Class.draw);
    EXPECT_EQ(std::vector<std::uint8_t>(gdi_lcd_disp.pixels, gdi_lcd_disp.pixels + GDI_LCD_BYTES), first);
}

TEST_F(Widgets, EnablingAFocusedDimmedWidgetClearsItsStyle) {
    void* w = Make(TestWidget_Class, 1, 0, nullptr);
    ooc_send1(w, WGT_FOCUS, 1);
    Set(w, ATTR_ENABLED, 0);
    // Focus and dimming are both held in style, together 3. Enabling sets the whole value to 0, so
    // the focus part goes too and has to be given again by a focus event.
    EXPECT_EQ(static_cast<CoreWidget*>(w)->style, 3);
    Set(w, ATTR_ENABLED, 1);
    EXPECT_EQ(static_cast<CoreWidget*>(w)->style, 0);
    // The shown flag and the cached values answer the get event.
    Set(w, ATTR_TRANSPARENT, 0);
    EXPECT_EQ(widget_attribute(w, ATTR_TRANSPARENT), 0u);
    EXPECT_EQ(static_cast<DrawableWidget*>(w)->transparent, 0);
}

// ---- Frame painter ----

struct FrameCase {
    // flags selects the focus look for the types that have one. result is the code expected from
    // both frame functions: a type that draws no frame gives 0, and types 9 to 11 give 17 instead
    // of 1.
    int type, flags, result;
    WIDGET_RECT inner;  // of the rectangle {10, 20, 60, 40}
};

TEST_F(Widgets, FrameResultsAndInnerRectangles) {
    // Type 1 moves the content in by 5 at the left and top and 6 at the right and bottom: 60 - 11
    // = 49 wide, 40 - 11 = 29 high. Type 11 starts its content 48 pixels in, and in a rectangle
    // only 60 wide the width ends at 0 instead of wrapping below it.
    const FrameCase cases[] = {
        {1, 0, 1, {15, 25, 49, 29}}, {2, 0, 1, {12, 22, 56, 36}}, {3, 0, 0, {10, 20, 60, 40}},
        {3, 1, 1, {10, 20, 60, 40}}, {4, 0, 1, {11, 21, 58, 38}}, {5, 0, 1, {11, 20, 57, 35}},
        {6, 0, 1, {12, 22, 56, 36}}, {7, 0, 0, {10, 20, 60, 40}}, {7, 3, 1, {10, 20, 60, 40}},
        {8, 0, 1, {10, 20, 60, 40}}, {9, 0, 17, {13, 23, 54, 34}}, {10, 0, 17, {32, 25, 33, 31}},
        {11, 0, 17, {58, 24, 0, 32}}, {12, 0, 0, {10, 20, 60, 40}}, {16, 0, 1, {10, 20, 60, 40}},
        {22, 0, 1, {10, 20, 60, 40}}, {0, 0, 0, {10, 20, 60, 40}},
    };
    const WIDGET_RECT rect{10, 20, 60, 40};
    for (const FrameCase& c : cases) {
        GDI_CONTEXT ctx = gdi_default_context;
        // Values unlike the defaults, so that a painter that changes the context and does not put
        // it back is noticed after the calls.
        ctx.fg = 0x123;
        ctx.thickness = 3;
        ctx.pen_width = 7;
        WIDGET_RECT inner{};
        // Measuring and painting have to agree on the result code, since a layout may be worked
        // out with the one and drawn with the other.
        EXPECT_EQ(border_frame_inner_rect(c.type, c.flags, &ctx, &rect, &inner), c.result) << c.type;
        EXPECT_EQ(border_paint_frame(c.type, c.flags, &ctx, 0, &rect, &inner), c.result) << c.type;
        EXPECT_EQ((std::vector<int>{inner.x, inner.y, inner.width, inner.height}),
                  (std::vector<int>{c.inner.x, c.inner.y, c.inner.width, c.inner.height}))
            << c.type;
        // Colour, pen width and thickness come back as they were.
        EXPECT_EQ(ctx.fg, 0x123) << c.type;
        EXPECT_EQ(ctx.pen_width, 7) << c.type;
        EXPECT_EQ(ctx.thickness, 3) << c.type;
    }
}

TEST_F(Widgets, FrameColoursFollowTheScheme) {
    const WIDGET_RECT rect{10, 20, 60, 40};
    GDI_CONTEXT ctx = gdi_default_context;
    WIDGET_RECT inner{};
    struct Case {
        int type, flags;
        // The rectangle covers x 10 to 69 and y 20 to 59, so (30, 40) lies well inside it and (10,
        // 20) is its corner pixel. Types 16 and 22 have an edge colour of their own; type 3 is one
        // flat colour, chosen by its flags.
        std::uint8_t inside, edge;  // colour ids at (30, 40) and (10, 20)
    };
    for (const Case& c : {Case{3, 1, 244, 244}, Case{3, 3, 217, 217}, Case{16, 0, 9, 215}, Case{22, 0, 3, 215}}) {
        // Cleared for each case, so that a pixel from the case before cannot pass for this one's.
        ClearDisplay();
        border_paint_frame(c.type, c.flags, &ctx, 0, &rect, &inner);
        EXPECT_EQ(Pixel(30, 40), Colour(c.inside)) << c.type;
        EXPECT_EQ(Pixel(10, 20), Colour(c.edge)) << c.type;
    }
    ClearDisplay();
    border_paint_frame(3, 0, &ctx, 0, &rect, &inner);
    EXPECT_EQ(Pixel(30, 40), 0x0FFF) << "type 3 without focus draws nothing";
}

TEST_F(Widgets, EveryFrameTypeInOnePicture) {
    ClearDisplay();
    struct Cell {
        int type, flags;
    };
    const Cell cells[] = {{1, 0}, {2, 0}, {3, 1}, {3, 3}, {4, 0}, {5, 0},  {6, 0},  {7, 1},  {7, 3},  {8, 0},
                          {8, 1}, {9, 0}, {10, 0}, {11, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0},
                          {21, 0}, {22, 0}};
    // One context serves all cells. That works because the painter restores what it changes, so
    // the picture does not depend on the order of drawing.
    GDI_CONTEXT ctx = gdi_default_context;
    // Five columns of 25 pixels, rows of 21; type 11 takes a row of its own.
    int i = 0;
    for (const Cell& c : cells) {
        const bool wide = c.type == 11;
        // Type 11 comes up at i = 13, the fourth column of its row, and is moved on to 15. It
        // fills that row, and the next cell starts at 20. The last cell is i = 27 in the row at y
        // = 106, which leaves room for two more cells; a further row would start at y = 127 and
        // run off the display.
        if (wide && i % 5 != 0) i += 5 - i % 5;
        const WIDGET_RECT r{static_cast<std::uint8_t>((i % 5) * 25 + 2), static_cast<std::uint8_t>((i / 5) * 21 + 1),
                            static_cast<std::uint16_t>(wide ? 124 : 23), 19};
        WIDGET_RECT inner{};
        border_paint_frame(c.type, c.flags, &ctx, 0, &r, &inner);
        i += wide ? 5 : 1;
    }
    // The whole display is compared, so a change in the cells, their order or the spacing needs a
    // new golden picture even when no frame has changed.
    EXPECT_TRUE(golden::MatchesGolden("frames_scheme1", gdi_lcd_disp));
}

// ---- Layouts ----

TEST_F(Widgets, LayoutClassesOfTheLayoutIds) {
    // Neighbouring ids such as 217 and 218, 259 and 260, or 303 and 304 pin the points where the
    // class changes. Ids beyond the known ranges, up to 0xFFFF, fall back to ZoneLayout. Kind 0 is
    // not unique: HorizontalLayout and CoreLayout both give it.
    struct Case {
        std::uint16_t id;
        const OocClass* cls;
        int kind;
    };
    const Case cases[] = {{0, &ZoneLayout_Class, 1},        {1, &IndLayout_Class, 4},
                          {4, &SoftIndLayout_Class, 5},     {5, &RelZoneLayout_Class, 2},
                          {217, &RelZoneLayout_Class, 2},   {218, &ListLayout_Class, 3},
                          {259, &ListLayout_Class, 3},      {260, &ListLayoutDyn_Class, 7},
                          {275, &downLayout_Class, 6},      {276, &OptGroupLayout_Class, 8},
                          {278, &ZoneLayout_Class, 1},      {279, &ZoneLayout_Class, 1},
                          {303, &NewListLayout_Class, 10},  {304, &ListLayout_Class, 3},
                          {311, &HorizontalLayout_Class, 0}, {312, &ZoneLayout_Class, 1},
                          {0xFFFF, &ZoneLayout_Class, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(uilayout_class_for_id(c.id), c.cls) << c.id;
        EXPECT_EQ(uilayout_class_kind(c.cls), c.kind) << c.id;
    }
    EXPECT_EQ(uilayout_class_kind(&CoreLayout_Class), 0);
    // The paint hook: CoreLayout gives its first argument back, a subclass 0.
    void* core = ooc_new(&CoreLayout_Class, nullptr, 1, 0);
    void* zone = ooc_new(&ZoneLayout_Class, nullptr, 1, 400);
    EXPECT_EQ(ooc_send(core, LAYOUT_PAINT, 0x1234, 0, 0), 0x1234u);
    EXPECT_EQ(ooc_send(zone, LAYOUT_PAINT, 0x1234, 0, 0), 0u);
    EXPECT_EQ(ooc_send0(zone, LAYOUT_GET_ID), 400u);
    EXPECT_EQ(ooc_send0(core, LAYOUT_GET_ID), 0u);
    ooc_send0(core, OOC_DELETE);
    ooc_send0(zone, OOC_DELETE);
}

// Clears the border list when the test body ends, also after a failed ASSERT. That comes before
// TearDown deletes the widgets, so no entry is left pointing at a deleted one.
struct Arranged {
    BORDER_LIST list{};
    ~Arranged() { border_list_clear(&list); }
};

std::vector<int> RectOf(const BORDER_ENTRY* e) { return {e->x, e->y, e->width, e->height}; }

TEST_F(Widgets, ZoneLayoutGivesEachZoneToItsFirstVisibleChild) {
    // After zone id and level come x and y, then height before width: this zone is 20 wide and 10
    // high. border_append and WIDGET_RECT take width first, so the two orders are easily mixed up.
    const UILAYOUT_ZONE zones[] = {{7, 1, 0, 0, 10, 20}, {8, 1, 20, 0, 10, 20}};
    const UILAYOUT_RECORD layouts[] = {{400, 0, 0, 2, zones}};
    const UILAYOUT_SET set{layouts, 1, nullptr, 0};
    uilayout_set_install(&set);
    static const AttrWord kHidden[] = {2, attr_short(ATTR_SHOWN, 0)};
    void* hidden = Make(TestWidget_Class, 1, 7, kHidden);
    void* first = Make(TestWidget_Class, 2, 7, nullptr);
    void* second = Make(TestWidget_Class, 3, 7, nullptr);
    void* other = Make(TestWidget_Class, 4, 8, nullptr);
    void* children[] = {hidden, first, second, other};
    void* layout = ooc_new(&ZoneLayout_Class, nullptr, 1, 400);
    // The layout takes its zones from this shared iterator, so it must be opened on the layout set
    // and its used mask cleared before the arrange event. Bits left from another test would make
    // zones look taken.
    UILAYOUT_ITER* it = uilayout_iter_new(0);
    uilayout_open(it, 0);
    uilayout_set_used_mask(it, 0);
    Arranged a;
    const LAYOUT_ARRANGE_CONTEXT context{&a.list, 0, nullptr};
    const LAYOUT_CHILDREN list{children, 4};
    const WIDGET_RECT screen{0, 0, 128, 128};
    EXPECT_EQ(ooc_send(layout, LAYOUT_ARRANGE, ooc_ptr(&screen), ooc_ptr(&context), ooc_ptr(&list)), ooc_ptr(&screen));
    ASSERT_NE(a.list.first, nullptr);
    // The hidden child asks for zone 7 and is passed over, first gets it, second finds it used and
    // stays out of the list, and other takes zone 8. Both zones are then used, which is why the
    // free count is 0.
    EXPECT_EQ(a.list.first->widget, first) << "the hidden child left the zone free";
    EXPECT_EQ(a.list.first->next->widget, other);
    EXPECT_EQ(a.list.first->level, 1);
    EXPECT_EQ(uilayout_free_count(it), 0);
    ooc_send0(layout, OOC_DELETE);
    (void)second;
}

// The first zone layout of a screen pass makes the border list anew from
// its zones; the indicator bar's entries, laid out before it under the same
// container, stay in front of them, and whatever else came before goes.
TEST_F(Widgets, TheFirstZoneLayoutOfAPassKeepsTheIndicatorBar) {
    const UILAYOUT_ZONE zones[] = {{7, 1, 0, 20, 10, 20}, {8, 1, 20, 20, 10, 20}};
    const UILAYOUT_RECORD layouts[] = {{400, 0, 0, 2, zones}};
    const UILAYOUT_SET set{layouts, 1, nullptr, 0};
    uilayout_set_install(&set);
    void* time = Make(TestWidget_Class, 1, 2, nullptr);
    void* date = Make(TestWidget_Class, 2, 1, nullptr);
    void* app = Make(TestWidget_Class, 3, 7, nullptr);
    Arranged a;
    // These two entries stand for what was laid out before the zone layout ran. They differ in
    // zone id: the LAYOUT_ZONE_IND entry must survive, the LAYOUT_ZONE_SOFTIND one must go.
    border_bind_widget(&a.list, border_append(&a.list, LAYOUT_ZONE_IND, 105, 0, 23, 9), time, nullptr, 1);
    border_bind_widget(&a.list, border_append(&a.list, LAYOUT_ZONE_SOFTIND, 8, 72, 108, 12), date, nullptr, 1);
    void* layout = ooc_new(&ZoneLayout_Class, nullptr, 1, 400);
    UILAYOUT_ITER* it = uilayout_iter_new(0);
    uilayout_open(it, 0);
    uilayout_set_used_mask(it, 0);
    const LAYOUT_ARRANGE_CONTEXT context{&a.list, 0, nullptr};
    void* children[] = {app};
    const LAYOUT_CHILDREN list{children, 1};
    const WIDGET_RECT screen{0, 0, 128, 128};
    ooc_send(layout, LAYOUT_ARRANGE, ooc_ptr(&screen), ooc_ptr(&context), ooc_ptr(&list));
    std::vector<std::pair<std::uint16_t, const void*>> entries;
    for (const BORDER_ENTRY* e = a.list.first; e; e = e->next) entries.emplace_back(e->zone, e->widget);
    using Entries = std::vector<std::pair<std::uint16_t, const void*>>;
    // Zone 8 has no child but still gets an entry, with a null widget. Code that walks the list
    // has to expect such entries.
    EXPECT_EQ(entries, (Entries{{LAYOUT_ZONE_IND, time}, {7, app}, {8, nullptr}}));
    // The entry removed stood at the end of the old list, so the links at both ends are checked as
    // well as the walk forward.
    ASSERT_NE(a.list.last, nullptr);
    EXPECT_EQ(a.list.last->zone, 8);
    EXPECT_EQ(a.list.first->prev, nullptr);
    ooc_send0(layout, OOC_DELETE);
}

// The first zone layout of a screen pass loads the shared iterator; a
// panel of another layout takes its own zones when none of them meets an
// area a layout took before it in the pass, and nothing otherwise. A new
// pass frees the areas again.
TEST_F(Widgets, ZoneLayoutsOfOtherLayoutsTakeTheirOwnZonesBesideTheFirst) {
    const UILAYOUT_ZONE first_zones[] = {{7, 1, 0, 0, 10, 20}};
    const UILAYOUT_ZONE beside_zones[] = {{9, 1, 20, 0, 10, 20}};  // from x 20: beside
    const UILAYOUT_ZONE over_zones[] = {{11, 1, 19, 5, 10, 10}};  // from x 19: over the first
    const UILAYOUT_RECORD layouts[] = {{400, 0, 0, 1, first_zones}, {401, 0, 0, 1, beside_zones},
                                       {402, 0, 0, 1, over_zones}};
    const UILAYOUT_SET set{layouts, 3, nullptr, 0};
    uilayout_set_install(&set);
    void* in_first = Make(TestWidget_Class, 1, 7, nullptr);
    void* in_beside = Make(TestWidget_Class, 2, 9, nullptr);
    void* in_over = Make(TestWidget_Class, 3, 11, nullptr);
    void* first = ooc_new(&ZoneLayout_Class, nullptr, 1, 400);
    void* beside = ooc_new(&ZoneLayout_Class, nullptr, 1, 401);
    void* over = ooc_new(&ZoneLayout_Class, nullptr, 1, 402);
    Arranged a;
    const WIDGET_RECT screen{0, 0, 128, 128};
    // Starts a screen pass: the iterator is opened with no zone used, and ZoneLayout_ScreenPass
    // forgets the areas taken so far. Both steps are needed, as the used mask and the areas are
    // separate state.
    const auto pass = [] {
        UILAYOUT_ITER* it = uilayout_iter_new(0);
        uilayout_open(it, 0);
        uilayout_set_used_mask(it, 0);
        ZoneLayout_ScreenPass();
    };
    // The widgets the layout bound to border entries, and where.
    const auto arrange = [&](void* layout, void* child) {
        // Emptying the border list does not free the areas taken in this pass. They are remembered
        // elsewhere, which is what lets one arrange call shut out a later one.
        border_list_clear(&a.list);
        const LAYOUT_ARRANGE_CONTEXT context{&a.list, 0, nullptr};
        void* children[] = {child};
        const LAYOUT_CHILDREN list{children, 1};
        ooc_send(layout, LAYOUT_ARRANGE, ooc_ptr(&screen), ooc_ptr(&context), ooc_ptr(&list));
        std::vector<std::vector<int>> bound;
        for (const BORDER_ENTRY* e = a.list.first; e; e = e->next)
            if (e->widget) bound.push_back(RectOf(e));
        return bound;
    };
    using Rects = std::vector<std::vector<int>>;
    pass();
    EXPECT_EQ(arrange(first, in_first), (Rects{{0, 0, 20, 10}}));
    EXPECT_EQ(arrange(beside, in_beside), (Rects{{20, 0, 20, 10}}));
    EXPECT_EQ(arrange(beside, in_beside), (Rects{{20, 0, 20, 10}})) << "a layout does not shut itself out";
    // The first layout holds x 0 to 19 and y 0 to 9. This zone covers x 19 to 28 and y 5 to 14, so
    // the single column x = 19 is enough to refuse it.
    EXPECT_EQ(arrange(over, in_over), Rects{});
    // In the next pass the other layout comes first and wins.
    pass();
    EXPECT_EQ(arrange(over, in_over), (Rects{{19, 5, 10, 10}}));
    EXPECT_EQ(arrange(first, in_first), Rects{});
    // Now x 19 to 28 and y 5 to 14 is taken, which meets this zone's x 20 to 39 and y 0 to 9. The
    // outcome depends on the order of the arrange calls, not on the layout ids.
    EXPECT_EQ(arrange(beside, in_beside), Rects{}) << "beside the first layout, but under the one loaded";
    for (void* l : {first, beside, over}) ooc_send0(l, OOC_DELETE);
    // The areas taken outlive the test and TearDown does not free them, so a last pass is started
    // to keep them from shutting out zones in tests that run later.
    pass();
}

TEST_F(Widgets, RelZoneLayoutFitsARowToItsTallestChild) {
    // Zones 16 high at y = 4 across 128 pixels, in an area 40 high.
    const UILAYOUT_ZONE zones[] = {{1, 0, 0, 4, 16, 40}, {2, 0, 40, 4, 16, 44}, {3, 0, 84, 4, 16, 44}};
    const UILAYOUT_RECORD layouts[] = {{9, 0, 0, 3, zones}};
    const UILAYOUT_SET set{layouts, 1, nullptr, 0};
    uilayout_set_install(&set);
    static const AttrWord kNoCentre[] = {2, attr_short(ATTR_NO_CENTRE, 1)};
    auto* low = static_cast<TestWidget*>(Make(TestWidget_Class, 1, 1, nullptr));
    auto* tall = static_cast<TestWidget*>(Make(TestWidget_Class, 2, 2, nullptr));
    auto* full = static_cast<TestWidget*>(Make(TestWidget_Class, 3, 3, kNoCentre));
    // The row's top is at 10 + 4 = 14, and 40 - 4 = 36 rows are left below it. With heights 20, 30
    // and 23 the row becomes 30 high: the first child moves down (30 - 20) / 2 = 5 to y 19, while
    // the third, not centred, keeps y 14 and is given all 30 rows. The zones' own height of 16
    // limits none of them.
    low->reported_height = 20;
    tall->reported_height = 30;
    full->reported_height = 23;
    void* children[] = {low, tall, full};
    void* layout = ooc_new(&RelZoneLayout_Class, nullptr, 1, 9);
    Arranged a;
    const WIDGET_RECT record{0, 0, 128, 128};
    const LAYOUT_ARRANGE_CONTEXT context{&a.list, ooc_ptr(&record), nullptr};
    const LAYOUT_CHILDREN list{children, 3};
    const WIDGET_RECT area{0, 10, 128, 40};
    const auto* r = reinterpret_cast<const WIDGET_RECT*>(
        ooc_send(layout, LAYOUT_ARRANGE, ooc_ptr(&area), ooc_ptr(&context), ooc_ptr(&list)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, 128);
    EXPECT_EQ(r->height, 30);
    // Offered 36 high first; then the 20-high child 5 lower (10 rounded up
    // by halves), the tallest at full height, the 0xC017 child not centred.
    std::vector<std::vector<int>> placed;
    for (const BORDER_ENTRY* e = a.list.first; e; e = e->next) placed.push_back(RectOf(e));
    EXPECT_EQ(placed, (std::vector<std::vector<int>>{{0, 19, 40, 20}, {40, 14, 44, 30}, {84, 14, 44, 30}}));
    ooc_send0(layout, OOC_DELETE);

    // A difference of 7 pads by 4; a layout without the record is empty.
    low->reported_height = 23;
    // Row height 30 again, so the first child has 30 - 23 = 7 rows to spare; half of that rounds
    // up to 4 and y becomes 14 + 4 = 18.
    tall->reported_height = 30;
    layout = ooc_new(&RelZoneLayout_Class, nullptr, 1, 9);
    border_list_clear(&a.list);
    ooc_send(layout, LAYOUT_ARRANGE, ooc_ptr(&area), ooc_ptr(&context), ooc_ptr(&list));
    ASSERT_NE(a.list.first, nullptr);
    EXPECT_EQ(RectOf(a.list.first), (std::vector<int>{0, 18, 40, 23}));
    ooc_send0(layout, OOC_DELETE);

    // A child taller than the 36 rows below the zones' top (an image in a
    // short row) counts as 36: every child stays in the row, none is
    // dropped for leaving the area.
    for (const int tallest : {36, 37, 50}) {
        low->reported_height = 20;
        // 36 is the exact limit, 37 one above it and 50 far above it; the three must give the same
        // row. The 20-high child then sits at 14 + (36 - 20) / 2 = 22.
        tall->reported_height = static_cast<std::uint8_t>(tallest);
        layout = ooc_new(&RelZoneLayout_Class, nullptr, 1, 9);
        border_list_clear(&a.list);
        r = reinterpret_cast<const WIDGET_RECT*>(
            ooc_send(layout, LAYOUT_ARRANGE, ooc_ptr(&area), ooc_ptr(&context), ooc_ptr(&list)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->height, 36) << tallest;
        placed.clear();
        for (const BORDER_ENTRY* e = a.list.first; e; e = e->next) placed.push_back(RectOf(e));
        EXPECT_EQ(placed, (std::vector<std::vector<int>>{{0, 22, 40, 20}, {40, 14, 44, 36}, {84, 14, 44, 36}}))
            << tallest;
        ooc_send0(layout, OOC_DELETE);
    }
    // Id 77 belongs to the same class but is not in the installed set. The arrange event then
    // returns 0 in place of a rectangle pointer, so a caller has to test the result before reading
    // through it.
    layout = ooc_new(&RelZoneLayout_Class, nullptr, 1, 77);
    EXPECT_EQ(ooc_send(layout, LAYOUT_ARRANGE, ooc_ptr(&area), ooc_ptr(&context), ooc_ptr(&list)), 0u);
    ooc_send0(layout, OOC_DELETE);
}

// ---- Borders ----

TEST_F(Widgets, BorderListsCompareByWidgetZoneAndLayout) {
    void* w = Make(TestWidget_Class, 1, 0, nullptr);
    Arranged a, b;
    border_bind_widget(&a.list, border_append(&a.list, 5, 0, 0, 10, 10), w, nullptr, 1);
    border_bind_widget(&b.list, border_append(&b.list, 5, 20, 20, 30, 30), w, nullptr, 1);
    // 0 means the same and 1 different. A widget that only moved does not make two lists differ,
    // so this comparison cannot be used to find out whether a rectangle changed.
    EXPECT_EQ(border_list_compare(&a.list, &b.list), 0) << "rectangles do not count";
    border_append(&b.list, 6, 0, 0, 1, 1);
    EXPECT_EQ(border_list_compare(&a.list, &b.list), 1);
    EXPECT_EQ(border_remove_widget(&b.list, w), 1);
    EXPECT_EQ(border_list_compare(&a.list, &b.list), 1);
    // Binding by id looks for an existing entry of that zone and does not create one, so the
    // unknown zone 99 gives null.
    EXPECT_EQ(border_bind_widget_by_id(&b.list, 99, w, nullptr, 1), nullptr);
}

TEST_F(Widgets, PartialDrawingDrawsOnlyWhatAsksForIt) {
    // Opaque, so that the draw count depends on this widget alone and not on a background fetched
    // for it from below.
    static const AttrWord kOpaque[] = {4, attr_short(ATTR_TRANSPARENT, 0), attr_long(ATTR_COLOUR_BACKGROUND), 0};
    auto* w = static_cast<TestWidget*>(Make(TestWidget_Class, 1, 0, kOpaque));
    Arranged a;
    border_bind_widget(&a.list, border_append(&a.list, 5, 10, 10, 20, 20), w, nullptr, 1);
    w->base.core.dirty = 0;
    // Odd values put in beforehand show that a partial draw with nothing to do returns 0 and
    // leaves the caller's rectangle untouched, instead of emptying it.
    WIDGET_RECT d{1, 2, 3, 4};
    EXPECT_EQ(border_draw(&a.list, 1, &d), 0);
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.width, d.height}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(w->draws, 0);
    CoreWidget_SetDirty(w, 1);
    d = WIDGET_RECT{};
    EXPECT_EQ(border_draw(&a.list, 1, &d), 1);
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.width, d.height}), (std::vector<int>{10, 10, 20, 20}));
    EXPECT_EQ(w->draws, 1);
    // Drawing clears the dirty flag. If it stayed set, each later partial draw would paint the
    // widget again.
    EXPECT_EQ(w->base.core.dirty, 0);
}

TEST_F(Widgets, ATransparentItemGetsItsBackgroundFromTheLevelAbove) {
    static const AttrWord kBack[] = {3, attr_short(ATTR_TRANSPARENT, 0), attr_short(ATTR_SHOWN, 1)};
    auto* back = static_cast<TestWidget*>(Make(TestWidget_Class, 1, 0, kBack));
    auto* item = static_cast<TestWidget*>(Make(TestWidget_Class, 2, 0, nullptr));  // transparent by default
    Arranged a;
    border_bind_widget(&a.list, border_append(&a.list, 1, 0, 0, 100, 100), back, nullptr, 1);
    border_bind_widget(&a.list, border_append(&a.list, 2, 10, 10, 20, 20), item, nullptr, 2);
    // Only the item asks to be drawn. Any paint of the back widget below is then owed to the
    // item's transparency and not to its own dirty flag.
    back->base.core.dirty = 0;
    CoreWidget_SetDirty(item, 1);
    WIDGET_RECT d{};
    border_draw(&a.list, 1, &d);
    // The draw links the item's entry to the one that lies under it, and through that link the
    // back widget is repainted, clipped to the item's 20 by 20 rectangle and not over its full 100
    // by 100.
    EXPECT_EQ(a.list.first->next->cover, a.list.first);
    EXPECT_EQ(back->draws, 1) << "the level-1 widget repainted";
    EXPECT_EQ((std::vector<int>{back->last_clip.x, back->last_clip.y, back->last_clip.width, back->last_clip.height}),
              (std::vector<int>{10, 10, 20, 20}));
    EXPECT_EQ(item->draws, 1);
}

TEST_F(Widgets, VisibilityMembersAreToldWhenTheirStateChanges) {
    std::vector<OocWord> shown_values, hidden_values;
    auto* shown = static_cast<TestWidget*>(Make(TestWidget_Class, 1, 0, nullptr));
    auto* hidden = static_cast<TestWidget*>(Make(TestWidget_Class, 2, 0, nullptr));
    shown->told = &shown_values;
    hidden->told = &hidden_values;
    EXPECT_EQ(vis_register(shown, 1), 1);
    // Registering the same widget in the same group again changes nothing and says so with 0;
    // unregistering below answers in the same way.
    EXPECT_EQ(vis_register(shown, 1), 0);
    EXPECT_EQ(vis_register(hidden, 1), 1);
    Arranged a;
    border_bind_widget(&a.list, border_append(&a.list, 1, 0, 0, 10, 10), shown, nullptr, 1);
    border_draw(&a.list, 0, nullptr);
    // The second draw finds no change, so neither widget is told again. 0x102 goes to the widget
    // that has an entry in the list, 0x101 to the registered one that has none.
    border_draw(&a.list, 0, nullptr);
    EXPECT_EQ(shown_values, (std::vector<OocWord>{0x102}));
    EXPECT_EQ(hidden_values, (std::vector<OocWord>{0x101}));
    // The widget leaves the list while an entry with the same zone and rectangle takes its place.
    // Visibility follows the widget and not the area, so shown is now told 0x101.
    border_remove_widget(&a.list, shown);
    border_append(&a.list, 1, 0, 0, 10, 10);
    border_draw(&a.list, 0, nullptr);
    EXPECT_EQ(shown_values, (std::vector<OocWord>{0x102, 0x101}));
    EXPECT_EQ(hidden_values.size(), 1u);
    EXPECT_EQ(vis_unregister(shown, 1), 1);
    EXPECT_EQ(vis_unregister(shown, 1), 0);
    // The stored state is not the low part of the value sent: the hidden member was told 0x101,
    // yet its state is 2.
    EXPECT_EQ(vis_find_member(hidden, 1)->state, 2u);
}

TEST_F(Widgets, BlinkingWidgetsAreDrawnInPhaseZeroUnlessTheirClassSaysBoth) {
    static const AttrWord kBlink[] = {2, attr_short(ATTR_BLINK, 1)};
    auto* plain = static_cast<TestWidget*>(Make(TestWidget_Class, 1, 0, kBlink));
    auto* both = static_cast<TestWidget*>(Make(BlinkBothWidget_Class, 2, 0, kBlink));
    Arranged a;
    border_bind_widget(&a.list, border_append(&a.list, 1, 0, 0, 10, 10), plain, nullptr, 1);
    border_bind_widget(&a.list, border_append(&a.list, 2, 20, 0, 10, 10), both, nullptr, 1);
    // The blink phase is shared by all tests and not reset by the fixture, so the test brings it
    // to 0 first and toggles it back at the end.
    if (border_blink_phase() != 0) border_blink_toggle();
    border_draw(&a.list, 0, nullptr);
    EXPECT_EQ(border_blink_count(), 2u);
    EXPECT_EQ(plain->draws, 1);
    EXPECT_EQ(both->draws, 1);
    border_blink_toggle();  // phase 1: both entries are drawn again
    WIDGET_RECT d{};
    EXPECT_EQ(border_draw(&a.list, 1, &d), 1);
    EXPECT_EQ(plain->draws, 1) << "hidden in phase 1";
    EXPECT_EQ(both->draws, 2);
    // The drawn area joins both entries, x 0 to 9 and x 20 to 29, into 30 pixels. The plain
    // widget's entry counts although its content was not drawn, because its place on the display
    // had to change too.
    EXPECT_EQ(d.width, 30);
    border_blink_toggle();
}

}  // namespace
