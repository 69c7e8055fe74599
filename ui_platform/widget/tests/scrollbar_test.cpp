// The scroll bar: stepping with and without wrap, the repaired range, the
// range extension, the menu bar's thumb and the three appearances in one
// golden picture.
#include <gtest/gtest.h>

#include <cstring>

#include "av_helpers.h"
#include "colorscheme.h"
#include "gdi.h"
#include "golden.h"
#include "pack_file.h"
#include "test_widgets.h"
#include "text.h"
#include "uilayout.h"
#include "wgt_scrollbar.h"

namespace {

using pack_test::PackFile;

// Builds scroll bars on a known pack, colour scheme and language, and keeps every bar from Make
// until the test ends.
class Scrollbars : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        colorscheme_reset_for_test();
        text_current_language = 1;
        // A failed load here stops the test before its body runs, so no case draws or steps
        // without the layout data.
        ASSERT_GT(uilayout_animations_load(1), 0);
    }
    void TearDown() override {
        // Bars are deleted only here, so those made in a loop all live on together. A test that
        // creates a widget without Make has to add it to the list itself.
        for (void* w : made_) ooc_send0(w, OOC_DELETE);
    }
    // Sets every value through the attribute message, as a running program would change them. The
    // bar is noted for deletion before any of that, so a later failed check does not leak it.
    void* Make(int position, int minimum, int maximum, int step, int wrap, int appearance = SCROLLBAR_MENU,
               int frame = 0) {
        void* w = test_widget_new(ScrollbarWidget_Class, 1, 0, nullptr);
        made_.push_back(w);
        Set(w, ATTR_SCROLL_MINIMUM, minimum);
        Set(w, ATTR_SCROLL_MAXIMUM, maximum);
        Set(w, ATTR_SCROLL_POSITION, position);
        Set(w, ATTR_SCROLL_STEP, step);
        Set(w, ATTR_SCROLL_WRAP, wrap);
        Set(w, ATTR_SCROLL_APPEARANCE, appearance);
        Set(w, ATTR_SCROLL_FRAME, frame);
        return w;
    }
    static void Set(void* w, std::uint16_t id, int v) { ooc_send(w, WGT_SET_ATTRIBUTE, id, static_cast<OocWord>(v), 0); }
    static int Get(void* w, std::uint16_t id) { return static_cast<int>(CoreWidget_GetAttribute(w, id)); }
    std::vector<void*> made_;
};

// The display is 128 pixels wide with two bytes to a pixel, so (12, 20) is at byte 2 * (20 * 128 +
// 12) = 5144. The copy avoids reading a 16-bit value through a byte pointer. Both coordinates must
// lie within 0 to 127.
std::uint16_t ScrollbarPixel(int x, int y) {
    std::uint16_t v;
    std::memcpy(&v, gdi_lcd_disp.pixels + 2 * (y * 128 + x), 2);
    return v;
}
// Paints the whole display in 0x0FFF, which the tests then take as the sign of a pixel no bar has
// touched. The context is a copy, so the default one keeps its colour.
void ClearScrollbarDisplay() {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0x0FFF;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
}

TEST_F(Scrollbars, StepsWithAndWithoutWrap) {
    struct Case {
        const char* name;
        int position, minimum, maximum, step, wrap;
        std::uint16_t event;
        int after;
    };
    // Wrapping counts both ends of the range: 0 to 10 is 11 values, so 3 back from 1 is -2 + 11 =
    // 9. Without wrap the position stops at the end it would pass. In the last case the maximum 3
    // lies under the minimum 6, and the position ends on 6.
    const Case cases[] = {
        {"wrap past the maximum", 10, 0, 10, 1, 1, SCROLLBAR_INCREASE, 0},
        {"stop at the maximum", 10, 0, 10, 1, 0, SCROLLBAR_INCREASE, 10},
        {"within the range", 4, 0, 10, 3, 0, SCROLLBAR_INCREASE, 7},
        {"back by 3 from 1 wraps", 1, 0, 10, 3, 1, SCROLLBAR_DECREASE, 9},
        {"back by 3 from 1 stops", 1, 0, 10, 3, 0, SCROLLBAR_DECREASE, 0},
        {"a step beyond the span is reduced", 2, 0, 4, 7, 1, SCROLLBAR_INCREASE, 4},  // 7 mod 5 = 2
        {"a single value", 5, 5, 5, 1, 1, SCROLLBAR_INCREASE, 5},
        {"a maximum below the minimum is repaired", 9, 6, 3, 1, 0, SCROLLBAR_DECREASE, 6},
    };
    for (const Case& c : cases) {
        void* w = Make(c.position, c.minimum, c.maximum, c.step, c.wrap);
        ooc_send0(w, c.event);
        EXPECT_EQ(Get(w, ATTR_SCROLL_POSITION), c.after) << c.name;
        // Holds for every case, including the one that was given its limits in the wrong order.
        EXPECT_GE(Get(w, ATTR_SCROLL_MAXIMUM), Get(w, ATTR_SCROLL_MINIMUM)) << c.name;
    }
}

// A scroll bar whose range and value were never set reads the class
// defaults, 1, 1, 1, and is left as it is: no attribute of its own is
// added.
TEST_F(Scrollbars, RangeNeverSetReadsOneOneOne) {
    // Created directly because Make would set the very attributes that have to be absent.
    void* w = test_widget_new(ScrollbarWidget_Class, 1, 0, nullptr);
    made_.push_back(w);
    // The pointer to the widget's own attributes is compared before and after, so a read that
    // stored a default in the widget would show.
    const void* own_before = static_cast<CoreWidget*>(w)->own_attrs;
    std::uint16_t minimum = 0, maximum = 0, value = 0;
    tonebr_volume_limits(&minimum, &maximum, &value, w);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(static_cast<CoreWidget*>(w)->own_attrs, own_before) << "nothing written";
    EXPECT_EQ(Get(w, ATTR_SCROLL_POSITION), 1);
}

TEST_F(Scrollbars, RangeExtendsAndShrinksWithinItsBounds) {
    struct Case {
        int minimum, maximum, step;
        std::uint16_t event;
        int after;
    };
    // The two directions treat their bound differently. An extension that would pass 0xFFFE is
    // dropped whole: 0xFFFA + 5 is 0xFFFF, so the maximum stays, while 0xFFF9 + 5 lands exactly on
    // the bound and is taken. A shrink is cut to the minimum: 6 - 5 is 1, which becomes 3.
    const Case cases[] = {
        {0, 10, 5, SCROLLBAR_EXTEND, 15},
        {0, 0xFFFA, 5, SCROLLBAR_EXTEND, 0xFFFA},  // past 0xFFFE: unchanged
        {0, 0xFFF9, 5, SCROLLBAR_EXTEND, 0xFFFE},
        {3, 10, 5, SCROLLBAR_SHRINK, 5},
        {3, 6, 5, SCROLLBAR_SHRINK, 3},            // below the minimum: the minimum
    };
    for (const Case& c : cases) {
        void* w = Make(c.minimum, c.minimum, c.maximum, c.step, 0);
        ooc_send0(w, c.event);
        EXPECT_EQ(Get(w, ATTR_SCROLL_MAXIMUM), c.after) << c.maximum << " " << c.event;
    }
}

TEST_F(Scrollbars, MenuThumbOfAHundredValuesInTwentyRows) {
    struct Case {
        int position, minimum, maximum;
        int thumb_top, thumb;
    };
    // The thumb is at least 9 rows; a single value stands at the top.
    const Case cases[] = {{0, 0, 99, 1, 9}, {99, 0, 99, 10, 9}, {5, 5, 5, 1, 18}, {1, 0, 1, 10, 9}};
    const std::uint16_t track = colorscheme_get_display_color(1, 231);
    const std::uint16_t edge = colorscheme_get_display_color(1, 0);
    const std::uint16_t inside = colorscheme_get_display_color(1, 244);
    for (const Case& c : cases) {
        ClearScrollbarDisplay();
        void* w = Make(c.position, c.minimum, c.maximum, 1, 1);
        WIDGET_RECT r{10, 20, 5, 20};
        ooc_send(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), 0);
        std::vector<std::uint16_t> column;
        // Column 12 is the middle of the three painted columns, 11 to 13.
        for (int y = 20; y < 40; ++y) column.push_back(ScrollbarPixel(12, y));
        std::vector<std::uint16_t> want(20, track);
        const int top = 20 + c.thumb_top;
        // The thumb's first and last rows have the edge colour and those between the inner one.
        // With its top at 1, rows 21 and 29 are edge and 22 to 28 inside; subtracting 20 turns a
        // display row into an index.
        for (int y = top; y < top + c.thumb; ++y) want[static_cast<std::size_t>(y - 20)] = y == top || y == top + c.thumb - 1 ? edge : inside;
        EXPECT_EQ(column, want) << c.position << " of " << c.minimum << ".." << c.maximum;
        EXPECT_EQ(ScrollbarPixel(10, 25), 0x0FFF);  // three pixels wide from x + 1
        EXPECT_EQ(ScrollbarPixel(14, 25), 0x0FFF);
    }
}

TEST_F(Scrollbars, AppearancesInOnePicture) {
    ClearScrollbarDisplay();
    struct Bar {
        int appearance, frame, position;
        WIDGET_RECT rect;
        WIDGET_RECT after;
    };
    // The second rectangle is what drawing must leave in the first. A horizontal bar without a
    // frame gives up 10 pixels at each side and 4 at top and bottom: 60 by 15 at (10, 4) becomes
    // 40 by 7 at (20, 8). With the frame it keeps its x and loses 3 rows above and below. The
    // rectangles do not overlap, so each bar stays visible in the picture.
    const Bar bars[] = {
        {SCROLLBAR_MENU, 0, 3, {2, 2, 5, 60}, {2, 2, 5, 60}},
        {SCROLLBAR_HORIZONTAL, 0, 0, {10, 4, 60, 15}, {20, 8, 40, 7}},
        {SCROLLBAR_HORIZONTAL, 0, 10, {10, 24, 60, 15}, {20, 28, 40, 7}},
        {SCROLLBAR_HORIZONTAL, 1, 5, {10, 44, 60, 15}, {10, 47, 40, 9}},
        {SCROLLBAR_EQUALIZER, 0, 0, {80, 4, 20, 20}, {86, 12, 7, 4}},
        {SCROLLBAR_EQUALIZER, 1, 10, {100, 4, 20, 20}, {106, 12, 7, 4}},
        {9, 0, 0, {80, 40, 20, 20}, {80, 40, 20, 20}},  // no appearance
    };
    for (const Bar& b : bars) {
        void* w = Make(b.position, 0, 10, 1, 0, b.appearance, b.frame);
        // A copy, because drawing writes the new rectangle back through the pointer it is given.
        WIDGET_RECT r = b.rect;
        ooc_send(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), 0);
        EXPECT_TRUE(r.x == b.after.x && r.y == b.after.y && r.width == b.after.width && r.height == b.after.height)
            << b.appearance << ": " << int(r.x) << "," << int(r.y) << "," << r.width << "," << int(r.height);
    }
    // Compared once after all the bars, so a change in any one of them fails the whole picture.
    EXPECT_TRUE(golden::MatchesGolden("scrollbars", gdi_lcd_disp));
}

}  // namespace
