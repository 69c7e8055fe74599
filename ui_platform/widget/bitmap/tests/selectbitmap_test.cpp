// The select bitmap widget without a running phone: GIF files giflib
// writes, placed, scrolled and animated frame by frame (the frame timer's
// expiry sent by the test), and its picture against a golden one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bitmap_widget_fixture.h"
#include "cm_timer.h"
#include "colorscheme.h"
#include "engine_run.h"
#include "gif_corpus.h"
#include "gifconv.h"
#include "golden.h"
#include "os_mem.h"
#include "test_widgets.h"
#include "wgt_selectbitmap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the select bitmap widget on images built in memory and checks where it puts them, how far
// it scrolls, what it reports and how it animates. Each test makes a widget from encoded bytes,
// then sends it events and draws it by hand. A direction takes effect only in the next draw, so
// the scroll tests pair an event with a draw before they look at offsets and codes. The animation
// test needs no draw, since it sends the timer expiry itself.
class PhoneMemory : public ::testing::Environment {
    void SetUp() override { engine_run::phone_memory_start(); }
};
// Registered while globals are initialised, so SetUp has run before the first test. GoogleTest
// owns the environment and deletes it.
const auto* const g_memory = ::testing::AddGlobalTestEnvironment(new PhoneMemory);

using bitmap_test::Still;

// Gives a 12 by 8 GIF of three frames with delays 10, 20 and 30, so a frame can be told by its
// delay.
Bytes Animation(int loops) {
    std::vector<gif_corpus::Frame> frames;
    for (int k = 0; k < 3; ++k) {
        gif_corpus::Frame f = gif_corpus::frame(0, 0, 12, 8, 4, 20 + k);
        // A GIF frame carries its delay in the control block, so the two are set together.
        f.control = true;
        f.delay = 10 * (k + 1);
        frames.push_back(f);
    }
    gif_corpus::Recipe r = gif_corpus::recipe(true, 12, 8, 4, 20, frames);
    r.loops = loops;
    return gif_corpus::encode(r);
}

using SelectBitmap = BitmapWidgetTest<SelectBitmapWidget, SelectBitmapWidget_Class, 8>;

TEST_F(SelectBitmap, ALargerImageScrollsByTenPixels) {
    const Bytes file = Still(200, 60, 1);
    SelectBitmapWidget* w = Make(file);
    ASSERT_NE(w->image.buffer, nullptr);
    EXPECT_EQ(w->width, 200);
    EXPECT_EQ(w->height, 60);
    const WIDGET_RECT r{0, 10, 128, 40};
    // The first draw fixes the window at the smaller of image and rectangle, here 128 by 40.
    WIDGET_RECT d = Draw(w, r);
    EXPECT_EQ(w->window_width, 128);
    EXPECT_EQ(w->window_height, 40);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 10);
    struct Step {
        std::uint16_t event;
        int x, y;
        std::vector<std::uint16_t> codes;
    };
    // The vertical range is 60 - 40 = 20: two downs use it up and the third reports 144. Up
    // reports 143 only when y is already 0. Left and right report nothing, even at the ends.
    const Step steps[] = {
        {SELECTBMP_RIGHT, 10, 0, {}}, {SELECTBMP_RIGHT, 20, 0, {}}, {SELECTBMP_RIGHT, 30, 0, {}},
        {SELECTBMP_UP, 30, 0, {143}}, {SELECTBMP_DOWN, 30, 10, {}}, {SELECTBMP_DOWN, 30, 20, {}},
        {SELECTBMP_DOWN, 30, 20, {144}}, {SELECTBMP_UP, 30, 10, {}}, {SELECTBMP_LEFT, 20, 10, {}},
        // 72 - 20 = 52 left: 10 more, then the last 2, then the end stays.
        {SELECTBMP_RIGHT, 30, 10, {}}, {SELECTBMP_RIGHT, 40, 10, {}}, {SELECTBMP_RIGHT, 50, 10, {}},
        {SELECTBMP_RIGHT, 60, 10, {}}, {SELECTBMP_RIGHT, 70, 10, {}}, {SELECTBMP_RIGHT, 72, 10, {}},
        {SELECTBMP_RIGHT, 72, 10, {}},
    };
    // Each step expects only its own codes, so whatever came before the loop is dropped.
    seen_.clear();
    for (const Step& s : steps) {
        ooc_send0(w, s.event);
        Draw(w, r);
        EXPECT_EQ(w->x_offset, s.x);
        EXPECT_EQ(w->y_offset, s.y);
        EXPECT_EQ(Codes(), s.codes);
    }
}

TEST_F(SelectBitmap, ASmallerImageIsCentredAndReportsAtOnce) {
    const Bytes file = Still(100, 30, 2);
    SelectBitmapWidget* w = Make(file);
    const WIDGET_RECT r{4, 6, 128, 40};
    const WIDGET_RECT d = Draw(w, r);
    // The 28 spare columns are halved: (128 - 100) / 2 = 14.
    EXPECT_EQ(d.x, 4 + 14);
    seen_.clear();
    ooc_send0(w, SELECTBMP_UP);
    Draw(w, r);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{143}));
    ooc_send0(w, SELECTBMP_DOWN);
    Draw(w, r);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{144}));
    // Seven rows left: down moves exactly to the bottom.
    SelectBitmapWidget* tall = Make(Still(20, 47, 3));
    Draw(tall, r);
    // 47 rows remain, fewer than 40 + 10, so the step goes to 47 - 40 = 7 and not to 10. It must
    // follow a draw, because the first draw sets the offsets to 0.
    ooc_send0(tall, SELECTBMP_DOWN);
    Draw(tall, r);
    EXPECT_EQ(tall->y_offset, 7);
}

TEST_F(SelectBitmap, DecodedValuesStayWhenTheAttributesAreZero) {
    // Creation attributes of 0 leave the decoder's size and frames.
    const Bytes file = Animation(2);
    SelectBitmapWidget* w = Make(file, {attr_short(ATTR_BMP_WIDTH, 0), attr_short(ATTR_BMP_HEIGHT, 0),
                                        attr_short(ATTR_BMP_FRAMES, 0), attr_short(ATTR_BMP_LOOPS, 0)});
    EXPECT_EQ(w->width, 12);
    EXPECT_EQ(w->height, 8);
    EXPECT_EQ(w->frame_count, 3);
    EXPECT_EQ(w->loop_count, 2);
    // Values given replace them.
    SelectBitmapWidget* v = Make(file, {attr_short(ATTR_BMP_LOOPS, 5)});
    EXPECT_EQ(v->loop_count, 5);
    // Not recognised, or cut short: no image.
    const Bytes junk = {'x', 'y', 'z', 0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Make(junk)->image.buffer, nullptr);
    const Bytes cut(file.begin(), file.begin() + static_cast<long>(file.size() / 2));
    EXPECT_EQ(Make(cut)->image.buffer, nullptr);
}

TEST_F(SelectBitmap, ThreeFramesLoopedTwiceKeepTheLastFrame) {
    const Bytes file = Animation(2);
    SelectBitmapWidget* w = Make(file);
    ASSERT_NE(w->image.buffer, nullptr);
    const std::uint16_t frame_size = gif_frame_size(file.data(), static_cast<std::uint32_t>(file.size()));
    // Decodes frame k over the previous picture, because a GIF frame may leave earlier pixels in
    // place.
    auto decoded = [&](std::uint16_t k, const Bytes& before) {
        Bytes bitmap = before;
        GIF_PUBLIC out{};
        out.pBitmap = bitmap.data();
        EXPECT_EQ(gif_decode(file.data(), static_cast<std::uint32_t>(file.size()), &out, k), 1);
        return bitmap;
    };
    Bytes shown(w->image.buffer, w->image.buffer + frame_size);
    // Loading already shows frame 0, so the first expiry moves to 1. The last 0 is the counter
    // wrapping after the second loop, while the buffer stays as it was.
    const std::uint16_t expected_frames[6] = {1, 2, 0, 1, 2, 0};
    for (int expiry = 0; expiry < 6; ++expiry) {
        SCOPED_TRACE(expiry + 1);
        // Cleared as Draw would clear it, so a 1 afterwards can only come from the expiry.
        w->start_flag = 0;
        ooc_send(w, CM_TIMER_EXPIRY, w->timer, 0, 0);
        EXPECT_EQ(w->frame, expected_frames[expiry]);
        const Bytes now(w->image.buffer, w->image.buffer + frame_size);
        if (expiry < 5) {
            EXPECT_EQ(now, decoded(expected_frames[expiry], shown));
            EXPECT_EQ(w->start_flag, 1);
            // The first two bytes of a decoded frame hold its delay; frame 1 gives 20.
            std::uint16_t delay;
            std::memcpy(&delay, now.data(), 2);
            EXPECT_EQ(delay, 10 * (expected_frames[expiry] + 1));
        } else {
            // The sixth expiry decodes nothing and asks for no timer: frame 2 stays.
            EXPECT_EQ(now, shown);
            EXPECT_EQ(w->start_flag, 0);
        }
        // The next frame is decoded on top of this one.
        shown = now;
    }
}

TEST_F(SelectBitmap, Picture) {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0xCCC;
    // Fills the whole panel first, so pixels outside the images are the same in every run.
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);
    const Bytes small = Still(100, 30, 4);
    Draw(Make(small), WIDGET_RECT{0, 0, 128, 40});
    const Bytes large = Still(200, 60, 5);
    SelectBitmapWidget* w = Make(large);
    const WIDGET_RECT r{10, 60, 108, 50};
    Draw(w, r);
    // Ends at offset 20, 10: the 50 row window leaves 60 - 50 = 10 rows to scroll, which one down
    // covers.
    for (std::uint16_t e : {SELECTBMP_RIGHT, SELECTBMP_RIGHT, SELECTBMP_DOWN}) {
        ooc_send0(w, e);
        Draw(w, r);
    }
    EXPECT_TRUE(golden::MatchesGolden("select_bitmap", gdi_lcd_disp));
}

}  // namespace
