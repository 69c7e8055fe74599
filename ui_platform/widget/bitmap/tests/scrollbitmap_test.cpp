// The scroll bitmap widget without a running phone: a WBMP of pbmtowbmp
// scrolled by the eight commands with their reports, placement by the
// alignment (mirrored in right-to-left languages), the frames of a GIF
// animation advanced by the frame timer's expiry (sent by the test), and a
// golden picture.
#include <gtest/gtest.h>

#include <vector>

#include "bitmap_widget_fixture.h"
#include "cm_timer.h"
#include "conv_files.h"
#include "gif_corpus.h"
#include "font.h"
#include "gifconv.h"
#include "outdev.h"
#include "golden.h"
#include "test_widgets.h"
#include "text.h"
#include "wgt_scrollbitmap.h"
#include "wgt_selectbitmap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using bitmap_test::Wbmp;

// Adds the language reset to the shared fixture, which makes the widgets, draws them and collects
// their report codes.
class ScrollBitmap : public BitmapWidgetTest<ScrollBitmapWidget, ScrollBitmapWidget_Class, 9> {
protected:
    void TearDown() override {
        BitmapWidgetTest::TearDown();
        // The language is a global that the alignment test changes, so it is put back for the
        // tests that follow.
        text_current_language = 1;
    }
};

// The steps build on each other: every row starts from the scroll position the previous one left,
// so rows cannot be reordered or removed alone. In the expected codes, 36 accompanies a view at
// the top and 37 one at the end, while 39 and 40 come first when a command tries to go beyond the
// top or the end. A page is the 40 rows of the rectangle: 0 goes to 40, ten down gives 50, a page
// up gives 10, and another page up stops at 0 with 39 and 36.
TEST_F(ScrollBitmap, CommandsOverATallWbmpReport) {
    const Bytes file = Wbmp(128, 200);
    ScrollBitmapWidget* w = Make(file);
    ASSERT_NE(w->image.buffer, nullptr);
    ASSERT_EQ(w->height, 200);
    const WIDGET_RECT r{0, 20, 128, 40};
    struct Step {
        const char* name;
        std::uint16_t event;  // 0: a draw without a command
        int top, visible;
        std::vector<std::uint16_t> codes;
    };
    const Step steps[] = {
        {"first draw", 0, 0, 40, {36}},
        {"down 1", SCROLLBMP_DOWN, 1, 40, {}},
        {"to the bottom", SCROLLBMP_BOTTOM, 161, 40, {37}},
        {"down past the end", SCROLLBMP_DOWN, 199, 1, {40, 37}},
        {"to the top", SCROLLBMP_TOP, 0, 40, {36}},
        {"up past the top", SCROLLBMP_UP, 0, 40, {39, 36}},
        {"up 10 past the top", SCROLLBMP_UP_10, 0, 40, {39, 36}},
        {"page down", SCROLLBMP_PAGE_DOWN, 40, 40, {}},
        {"down 10", SCROLLBMP_DOWN_10, 50, 40, {}},
        {"no command", 0, 50, 40, {}},
        {"page up", SCROLLBMP_PAGE_UP, 10, 40, {}},
        {"page up past the top", SCROLLBMP_PAGE_UP, 0, 40, {39, 36}},
        {"page down to the rest", SCROLLBMP_PAGE_DOWN, 40, 40, {}},
    };
    // Anything collected before this point is dropped, so the first row counts only the reports of
    // the first draw.
    seen_.clear();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.event) ooc_send0(w, s.event);
        const WIDGET_RECT d = Draw(w, r);
        EXPECT_EQ(w->src_y, s.top);
        EXPECT_EQ(w->src_height, s.visible);
        EXPECT_EQ(d.height, s.visible);
        // Codes() also empties the collected reports, so each step is compared with its own
        // command and draw only, order included.
        EXPECT_EQ(Codes(), s.codes);
    }
    // An image lower than the widget reports the top and the end on every draw.
    const Bytes low = Wbmp(64, 30);
    ScrollBitmapWidget* s = Make(low);
    for (std::uint16_t e : {std::uint16_t{0}, SCROLLBMP_DOWN, SCROLLBMP_PAGE_DOWN}) {
        if (e) ooc_send0(s, e);
        Draw(s, r);
        // Taken once into a variable, since a second call to Codes() would return an empty list.
        const std::vector<std::uint16_t> codes = Codes();
        // Only the presence of 36 and 37 is checked, so further codes caused by the commands do
        // not fail the test.
        EXPECT_NE(std::find(codes.begin(), codes.end(), 36), codes.end());
        EXPECT_NE(std::find(codes.begin(), codes.end(), 37), codes.end());
    }
}

TEST_F(ScrollBitmap, AlignmentAndRightToLeft) {
    const Bytes file = Wbmp(100, 20);
    const WIDGET_RECT r{4, 0, 128, 40};
    struct Case {
        std::uint16_t align;
        std::uint8_t language;
        int x;
    };
    // The rectangle starts at 4 and leaves 128 - 100 = 28 spare columns: alignment 1 gives 4, 2
    // gives 4 + 28 = 32, and 3 gives 4 + 14 = 18. Languages 16 and 25 swap the results of 1 and 2,
    // while 3 stays at 18.
    const Case cases[] = {{1, 1, 4}, {2, 1, 32}, {3, 1, 18}, {1, 16, 32}, {2, 25, 4}, {3, 16, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.align << " in " << int(c.language));
        // Set before the widget is made and drawn, so both steps see the same language.
        text_current_language = c.language;
        ScrollBitmapWidget* w = Make(file, {attr_short(0xC031, c.align)});
        EXPECT_EQ(Draw(w, r).x, c.x);
    }
}

TEST_F(ScrollBitmap, ThreeFramesLoopedTwiceThenTheLastStays) {
    std::vector<gif_corpus::Frame> frames;
    for (int k = 0; k < 3; ++k) {
        gif_corpus::Frame f = gif_corpus::frame(0, 0, 10, 6, 4, 30 + k);
        f.control = true;
        // Frame 0 differs from the others, so the delay check below would notice if another
        // frame's delay were in the header.
        f.delay = k == 0 ? 5 : 20;
        frames.push_back(f);
    }
    gif_corpus::Recipe recipe = gif_corpus::recipe(true, 10, 6, 4, 30, frames);
    recipe.loops = 2;
    const Bytes file = gif_corpus::encode(recipe);
    ScrollBitmapWidget* w = Make(file);
    ASSERT_EQ(w->image_cnt, 3);
    ASSERT_EQ(w->loop_count, 2);
    // Frame 0's delay of 5 hundredths is kept as 10 (20 ticks of 5 ms).
    EXPECT_EQ(bitmap_image_delay(&w->image), 10);
    // Frame 0 is already decoded by the load, so it is listed before any timer expiry.
    std::vector<std::uint16_t> shown = {w->image_curr};
    for (int expiry = 0; expiry < 6; ++expiry) {
        // Cleared before each expiry so that a nonzero value afterwards shows that this expiry
        // moved the animation on. Five expiries add 1, 2, 0, 1, 2; the sixth completes the second
        // loop and adds nothing.
        w->restart = 0;
        ooc_send(w, CM_TIMER_EXPIRY, w->image_animation_timer, 0, 0);
        if (w->restart) shown.push_back(w->image_curr);
    }
    EXPECT_EQ(shown, (std::vector<std::uint16_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(w->image_curr, 0);  // the sixth expiry wrapped but decoded nothing
    EXPECT_EQ(w->loops_done, 2);
}

TEST_F(ScrollBitmap, Picture) {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0xBBF;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
    const Bytes file = Wbmp(128, 200);
    ScrollBitmapWidget* w = Make(file);
    const WIDGET_RECT r{0, 10, 128, 60};
    Draw(w, r);
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);  // white pixels stay undrawn: start afresh
    // The golden picture therefore shows the tall image from row 10 on, not the first draw.
    ooc_send0(w, SCROLLBMP_DOWN_10);
    Draw(w, r);
    const Bytes small = Wbmp(40, 30);
    ScrollBitmapWidget* s = Make(small, {attr_short(0xC031, 3)});
    // This rectangle begins at row 80, below the first one's last row 69, so both images fit in
    // one picture. Centring puts the 40 columns at (128 - 40) / 2 = 44.
    Draw(s, WIDGET_RECT{0, 80, 128, 40});
    EXPECT_TRUE(golden::MatchesGolden("scroll_bitmap", gdi_lcd_disp));
}

// Covers two ways of having no image: the anchor gets a source that is not recognised, the select
// bitmap gets no source at all.
TEST_F(ScrollBitmap, FallbackTextWithoutAnImage) {
    ASSERT_GT(font_load_all(), 0);
    auto* device = static_cast<OutDev*>(ooc_new(&OutDev_Class, nullptr, 0, 0));
    OutDev* previous = OutDev_get();
    // The fallback text is drawn through the current OutDev and fails without one, so the test
    // installs its own.
    OutDev_set(device);
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0xFFF;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
    static const char16_t kText[] = u"No picture here at all, it is a long text";
    const Bytes junk = {'n', 'o', 'n', 'e', 0, 1, 2, 3, 4, 5, 6, 7};
    // The scroll bitmap's anchor form and the select bitmap both fall back to their text.
    auto* anchor = static_cast<ScrollBitmapWidget*>(test_widget_new(
        BmpAnchorWidget_Class, 9, 0, lists_.emplace_back(std::vector<AttrWord>{5, attr_long(ATTR_BMP_SOURCE),
            reinterpret_cast<AttrWord>(junk.data()), attr_long(0x3004), reinterpret_cast<AttrWord>(kText)}).data()));
    // Widgets made without Make() must be added by hand, or TearDown would not delete them.
    made_.push_back(anchor);
    ASSERT_EQ(anchor->image.buffer, nullptr);
    const WIDGET_RECT d1 = Draw(anchor, WIDGET_RECT{4, 10, 120, 30});
    EXPECT_GT(d1.width, 0);
    // The text is too long for the rectangle, so this checks that the line was cut to its 120
    // columns.
    EXPECT_LE(d1.width, 120);
    EXPECT_EQ(outdev_highlight.on, 0);
    auto* select = static_cast<SelectBitmapWidget*>(test_widget_new(
        SelectBitmapWidget_Class, 10, 0, lists_.emplace_back(std::vector<AttrWord>{3, attr_long(0x3004),
            reinterpret_cast<AttrWord>(kText)}).data()));
    made_.push_back(select);
    const WIDGET_RECT r2{4, 60, 120, 30};
    // Sent directly because the fixture's Draw() accepts only the scroll bitmap's widget type.
    const WIDGET_RECT d2 = *reinterpret_cast<const WIDGET_RECT*>(ooc_send(select, WGT_DRAW, ooc_ptr(&r2), ooc_ptr(&r2), 0));
    EXPECT_GT(d2.width, 0);
    EXPECT_TRUE(golden::MatchesGolden("fallback_texts", gdi_lcd_disp));
    // The previous device is put back before the test's own is deleted, so the global never points
    // to a deleted object.
    OutDev_set(previous);
    ooc_send0(device, OOC_DELETE);
}

}  // namespace
