// The Java display bridge on a running kernel: creation and destruction,
// zone selection and the layout flag, repaints into the shadow and onto the
// LCD (whole zone, partial, cut at the LCD's edges, in the background), the
// one-shot paint hook inside the lock, refresh, the getters and the paint
// delay. Each case runs in a phone task of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "SimStatusCounters.h"
#include "java_display.h"
#include "kernel_harness.h"

namespace {

constexpr os_task_id kTask = 26;  // a task the phone leaves unused

constexpr std::uint16_t kWhite = 0x0FFF;  // the buffers' 0xFF bytes as RGB 444
constexpr std::uint16_t kRed = 0x0F00;
constexpr std::uint16_t kBlue = 0x000F;
constexpr std::uint16_t kBlack = 0x0000;

// Zones: 978-like (under the indicator bar), two smaller ones, the screen.
const JAVA_ZONE kZones[4] = {{0, 9, 128, 108}, {4, 20, 60, 40}, {0, 0, 128, 117}, {0, 0, 128, 128}};

std::uint16_t Pixel(const GDI_DISPLAY& d, int x, int y) {
    const std::uint8_t* p = d.pixels + 2 * (y * d.width + x);
    return static_cast<std::uint16_t>((p[0] | p[1] << 8) & 0x0FFF);
}
std::uint16_t Shadow(int x, int y) { return Pixel(java_display_test_context()->shadow, x, y); }

void Fill(GDI_DISPLAY* d, std::uint16_t colour, int x, int y, int w, int h) {
    GDI_CONTEXT c = gdi_default_context;
    c.clip_x = 0;
    c.clip_y = 0;
    c.clip_width = static_cast<std::int16_t>(d->width);
    c.clip_height = static_cast<std::int16_t>(d->height);
    c.fg = colour;
    gdi_fillrect(d, &c, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(w),
                 static_cast<std::int16_t>(h));
}
void FillLcd(std::uint16_t colour) { Fill(&gdi_lcd_disp, colour, 0, 0, GDI_LCD_WIDTH, GDI_LCD_HEIGHT); }

GDI_DISPLAY* Canvas() {
    GDI_DISPLAY* canvas = nullptr;
    EXPECT_TRUE(java_display_canvas_get(1, &canvas));
    return canvas;
}

std::uint16_t Create() { return java_display_create(2, &kZones[0], &kZones[1], &kZones[2], &kZones[3]); }

// Counts the pixels of a colour in a rectangle of a display.
int Count(const GDI_DISPLAY& d, std::uint16_t colour, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += Pixel(d, i, j) == colour;
    return n;
}

// Runs `body` in a phone task on a fresh kernel.
void (*g_body)() = nullptr;
void Task() {
    g_body();
    kt::finish();
}
void RunOnPhone(void (*body)()) {
    g_body = body;
    kt::Tables t;
    t.task(kTask, "JAVA_DISPLAY_T", Task, 20, 16, 4);
    kt::resume_order({kTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

TEST(JavaDisplay, CreateOnceDestroyOnceAndFreeEverything) {
    RunOnPhone([] {
        const std::uint32_t blocks = kt::live_blocks();
        // A missing zone: nothing is made.
        EXPECT_EQ(java_display_create(2, &kZones[0], &kZones[1], nullptr, &kZones[3]), 0);
        EXPECT_EQ(java_display_test_context(), nullptr);
        ASSERT_EQ(Create(), 1);
        const JavaDisplayContext* c = java_display_test_context();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->zone, 0u);
        EXPECT_EQ(c->foreground, 0u);
        EXPECT_EQ(c->soft_keys, 2u);
        EXPECT_EQ(c->hook, nullptr);
        // Both buffers exist after the first selection, LCD-sized; canvas
        // and shadow are white; the copy clip is zone 0.
        ASSERT_NE(c->shadow.pixels, nullptr);
        ASSERT_NE(c->canvas.pixels, nullptr);
        EXPECT_EQ(c->canvas.width, GDI_LCD_WIDTH);
        EXPECT_EQ(c->canvas.height, GDI_LCD_HEIGHT);
        EXPECT_EQ(c->canvas.type, gdi_lcd_disp.type);
        EXPECT_EQ(Count(c->canvas, kWhite, 0, 0, 128, 128), 128 * 128);
        EXPECT_EQ(Count(c->shadow, kWhite, 0, 0, 128, 128), 128 * 128);
        EXPECT_EQ((std::vector<int>{c->ctx.clip_x, c->ctx.clip_y, c->ctx.clip_width, c->ctx.clip_height}),
                  (std::vector<int>{0, 9, 128, 108}));

        // A second creation answers 0 and changes nothing.
        const JAVA_ZONE other = {1, 1, 10, 10};
        EXPECT_EQ(java_display_create(7, &other, &other, &other, &other), 0);
        EXPECT_EQ(java_display_test_context(), c);
        EXPECT_EQ(c->soft_keys, 2u);
        EXPECT_EQ(c->zones[1].x, 4);

        // Destroying with a wrong handle does nothing; with 1 it frees the
        // context and both buffers and clears the handle; a second time 0.
        std::uint16_t wrong = 2;
        EXPECT_EQ(java_display_destroy(&wrong), 0);
        EXPECT_EQ(wrong, 2);
        EXPECT_EQ(java_display_destroy(nullptr), 0);
        std::uint16_t handle = 1;
        EXPECT_EQ(java_display_destroy(&handle), 1);
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(java_display_test_context(), nullptr);
        EXPECT_EQ(kt::live_blocks(), blocks);
        handle = 1;
        EXPECT_EQ(java_display_destroy(&handle), 0);
        EXPECT_EQ(handle, 1);
    });
}

TEST(JavaDisplay, WithoutAContextEveryOperationAnswersNothing) {
    RunOnPhone([] {
        EXPECT_EQ(java_display_zone_select(1, 0), 0);
        EXPECT_EQ(java_display_set_param(1, 1), 0u);
        EXPECT_EQ(java_display_repaint(1, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(java_display_refresh(1), 0);
        GDI_DISPLAY* canvas = &gdi_lcd_disp;
        std::uint32_t zone = 9, keys = 9;
        std::int32_t w = 9, h = 9;
        EXPECT_FALSE(java_display_canvas_get(1, &canvas));
        EXPECT_EQ(canvas, nullptr);
        EXPECT_FALSE(java_display_zone_get(1, &zone));
        EXPECT_EQ(zone, 0u);
        EXPECT_FALSE(java_display_zone_size_get(1, 0, &w, &h));
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_FALSE(java_display_soft_keys_get(1, &keys));
        EXPECT_EQ(keys, 0u);
        JavaDisplayInfo info{};
        EXPECT_FALSE(java_display_info_get(1, &info));
    });
}

TEST(JavaDisplay, GettersAnswerForHandleOneOnly) {
    RunOnPhone([] {
        ASSERT_EQ(Create(), 1);
        GDI_DISPLAY* canvas = nullptr;
        std::uint32_t zone = 9, keys = 0;
        std::int32_t w = 0, h = 0;
        EXPECT_TRUE(java_display_canvas_get(1, &canvas));
        EXPECT_EQ(canvas, &java_display_test_context()->canvas);
        ASSERT_EQ(java_display_zone_select(1, 1), 1);
        EXPECT_TRUE(java_display_zone_get(1, &zone));
        EXPECT_EQ(zone, 1u);
        EXPECT_TRUE(java_display_soft_keys_get(1, &keys));
        EXPECT_EQ(keys, 2u);
        // Zone sizes: 3 is the last index, 4 is refused.
        EXPECT_TRUE(java_display_zone_size_get(1, 3, &w, &h));
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, 128);
        EXPECT_FALSE(java_display_zone_size_get(1, 4, &w, &h));
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_FALSE(java_display_soft_keys_get(0, &keys));
        EXPECT_FALSE(java_display_soft_keys_get(2, &keys));
        EXPECT_EQ(keys, 0u);
        // The display information the application manager hands on.
        JavaDisplayInfo info{};
        EXPECT_TRUE(java_display_info_get(1, &info));
        EXPECT_EQ(info.zone, 1u);
        EXPECT_EQ(info.canvas, canvas);
        EXPECT_EQ((std::vector<int>{info.width[0], info.height[0], info.width[1], info.height[1], info.width[2],
                                    info.height[2], info.width[3], info.height[3]}),
                  (std::vector<int>{128, 108, 60, 40, 128, 117, 128, 128}));
        EXPECT_FALSE(java_display_info_get(2, &info));
        EXPECT_EQ(info.canvas, nullptr);
        java_display_test_close();
    });
}

TEST(JavaDisplay, ZoneSelectionRefusesZoneFourYetClearsShadowAndLayoutFlag) {
    RunOnPhone([] {
        ASSERT_EQ(Create(), 1);
        ASSERT_EQ(java_display_set_param(1, 1), 0u);
        Fill(Canvas(), kRed, 0, 0, 128, 128);
        ASSERT_EQ(java_display_repaint(1, 0, 0, 0, 0, 0), 1);
        ASSERT_EQ(Shadow(10, 10), kRed);

        // Zone 3 is the last one taken.
        java_display_layout_change_pending_set();
        EXPECT_TRUE(java_display_layout_change_pending());
        EXPECT_EQ(java_display_zone_select(1, 3), 1);
        EXPECT_FALSE(java_display_layout_change_pending());
        EXPECT_EQ(java_display_test_context()->zone, 3u);
        EXPECT_EQ(java_display_test_context()->ctx.clip_height, 128);
        ASSERT_EQ(java_display_repaint(1, 0, 0, 0, 0, 0), 1);
        ASSERT_EQ(Shadow(10, 10), kRed);

        // Zone 4: refused, the zone stays 3, yet the shadow is white again
        // (the canvas keeps its picture) and the layout change is done.
        java_display_layout_change_pending_set();
        EXPECT_EQ(java_display_zone_select(1, 4), 0);
        EXPECT_EQ(java_display_test_context()->zone, 3u);
        EXPECT_EQ(Count(java_display_test_context()->shadow, kWhite, 0, 0, 128, 128), 128 * 128);
        EXPECT_EQ(Pixel(*Canvas(), 10, 10), kRed);
        EXPECT_FALSE(java_display_layout_change_pending());

        // A wrong handle touches nothing, the flag included.
        java_display_layout_change_pending_set();
        EXPECT_EQ(java_display_zone_select(2, 1), 0);
        EXPECT_TRUE(java_display_layout_change_pending());
        EXPECT_EQ(java_display_test_context()->zone, 3u);
        java_display_test_close();
        EXPECT_FALSE(java_display_layout_change_pending());
    });
}

TEST(JavaDisplay, RepaintCopiesTheWholeZoneOrTheRectangle) {
    RunOnPhone([] {
        ASSERT_EQ(Create(), 1);
        ASSERT_EQ(java_display_zone_select(1, 1), 1);  // 60 x 40 at (4, 20)
        ASSERT_EQ(java_display_set_param(1, 1), 0u);
        FillLcd(kBlack);
        GDI_DISPLAY* canvas = Canvas();
        Fill(canvas, kRed, 0, 0, 128, 128);
        const std::uint32_t repaints = java_display_repaint_count();
        const JavaDisplayFlushes before = java_display_test_flushes();

        // Partial 0: the rectangle's arguments do not count; the zone's
        // 60 x 40 go to the shadow at (0, 0) and to the LCD at (4, 20).
        ASSERT_EQ(java_display_repaint(1, 0, 50, 30, 1, 1), 1);
        const GDI_DISPLAY& shadow = java_display_test_context()->shadow;
        EXPECT_EQ(Count(shadow, kRed, 0, 0, 128, 128), 60 * 40);
        EXPECT_EQ(Count(shadow, kRed, 0, 0, 60, 40), 60 * 40);
        EXPECT_EQ(Count(gdi_lcd_disp, kRed, 0, 0, 128, 128), 60 * 40);
        EXPECT_EQ(Count(gdi_lcd_disp, kRed, 4, 20, 60, 40), 60 * 40);
        JavaDisplayFlushes f = java_display_test_flushes();
        EXPECT_EQ(f.count, before.count + 1);
        EXPECT_EQ((std::vector<int>{f.x, f.y, f.width, f.height}), (std::vector<int>{4, 20, 60, 40}));
        EXPECT_EQ(java_display_repaint_count(), repaints + 1);

        // Partial: only the rectangle, and the LCD only inside the zone's
        // clip (the 10 x 10 at (55, 35) reaches 5 columns and 5 rows
        // beyond the zone's corner).
        Fill(canvas, kBlue, 0, 0, 128, 128);
        ASSERT_EQ(java_display_repaint(1, 1, 2, 3, 4, 5), 1);
        EXPECT_EQ(Count(shadow, kBlue, 0, 0, 128, 128), 4 * 5);
        EXPECT_EQ(Count(shadow, kBlue, 2, 3, 4, 5), 4 * 5);
        EXPECT_EQ(Count(gdi_lcd_disp, kBlue, 6, 23, 4, 5), 4 * 5);
        EXPECT_EQ(Count(gdi_lcd_disp, kBlue, 0, 0, 128, 128), 4 * 5);
        ASSERT_EQ(java_display_repaint(1, 1, 55, 35, 10, 10), 1);
        EXPECT_EQ(Count(shadow, kBlue, 55, 35, 10, 10), 100);
        EXPECT_EQ(Count(gdi_lcd_disp, kBlue, 59, 55, 10, 10), 25);
        f = java_display_test_flushes();
        EXPECT_EQ((std::vector<int>{f.x, f.y, f.width, f.height}), (std::vector<int>{59, 55, 10, 10}));
        java_display_test_close();
    });
}

TEST(JavaDisplay, FlushIsCutAtTheLcdEdges) {
    RunOnPhone([] {
        ASSERT_EQ(Create(), 1);  // zone 0: 128 x 108 at (0, 9)
        ASSERT_EQ(java_display_set_param(1, 1), 0u);
        Fill(Canvas(), kRed, 0, 0, 128, 128);
        struct Case {
            int x, y, w, h;
            bool flushed;
            int fx, fy, fw, fh;
        };
        const Case cases[] = {
            {0, 0, 128, 108, true, 0, 9, 128, 108},     // the zone
            {120, 100, 20, 20, true, 120, 109, 8, 19},  // beyond the right and bottom edges
            {-4, -20, 10, 30, true, 0, 0, 6, 19},       // before the left and top edges
            {0, 118, 10, 1, true, 0, 127, 10, 1},       // the last row inside
            {0, 119, 10, 5, false, 0, 0, 0, 0},         // the first row outside: copied, not flushed
            {128, 0, 5, 5, false, 0, 0, 0, 0},          // the first column outside
            {0, -9, 10, 0, false, 0, 0, 0, 0},          // nothing left
            // Sizes beyond 16 bits saturate instead of wrapping.
            {0, 0, 0x7FFFFFFF, 0x10005, true, 0, 9, 128, 119},
            {-0x7FFFFFFF, 0, 0x7FFFFFFF, 5, false, 0, 0, 0, 0},
        };
        for (const Case& k : cases) {
            const JavaDisplayFlushes before = java_display_test_flushes();
            ASSERT_EQ(java_display_repaint(1, 1, k.x, k.y, k.w, k.h), 1);
            const JavaDisplayFlushes f = java_display_test_flushes();
            EXPECT_EQ(f.count, before.count + (k.flushed ? 1 : 0)) << k.x << "," << k.y;
            if (k.flushed)
                EXPECT_EQ((std::vector<int>{f.x, f.y, f.width, f.height}),
                          (std::vector<int>{k.fx, k.fy, k.fw, k.fh}))
                    << k.x << "," << k.y;
        }
        // The rectangle outside the LCD still reached the shadow.
        EXPECT_EQ(Shadow(5, 121), kRed);
        java_display_test_close();
    });
}

TEST(JavaDisplay, InTheBackgroundRepaintsReachOnlyTheShadowUntilRefresh) {
    RunOnPhone([] {
        ASSERT_EQ(Create(), 1);
        FillLcd(kBlack);
        Fill(Canvas(), kRed, 0, 0, 128, 128);
        const JavaDisplayFlushes before = java_display_test_flushes();
        ASSERT_EQ(java_display_repaint(1, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(Count(java_display_test_context()->shadow, kRed, 0, 0, 128, 108), 128 * 108);
        EXPECT_EQ(Count(gdi_lcd_disp, kBlack, 0, 0, 128, 128), 128 * 128);
        EXPECT_EQ(java_display_test_flushes().count, before.count);
        // Refresh in the background draws nothing either.
        EXPECT_EQ(java_display_refresh(1), 1);
        EXPECT_EQ(Count(gdi_lcd_disp, kBlack, 0, 0, 128, 128), 128 * 128);

        // To the foreground (the previous flag answered), then refresh: the
        // latest picture in the zone's frame, nothing sent to the hardware.
        EXPECT_EQ(java_display_set_param(1, 1), 0u);
        EXPECT_EQ(java_display_set_param(1, 1), 1u);
        EXPECT_EQ(java_display_set_param(2, 0), 0u);
        EXPECT_EQ(java_display_refresh(1), 1);
        EXPECT_EQ(java_display_refresh(2), 0);
        EXPECT_EQ(Count(gdi_lcd_disp, kRed, 0, 9, 128, 108), 128 * 108);
        EXPECT_EQ(Count(gdi_lcd_disp, kBlack, 0, 0, 128, 9), 128 * 9);
        EXPECT_EQ(Count(gdi_lcd_disp, kBlack, 0, 117, 128, 11), 128 * 11);
        EXPECT_EQ(java_display_test_flushes().count, before.count);
        EXPECT_EQ(java_display_set_param(1, 0), 1u);
        java_display_test_close();
    });
}

// What the hook saw when it ran.
struct HookRun {
    int runs = 0;
    std::uint32_t user = 0;
    std::uint8_t sem_free = 0xFF;
    std::uint16_t shadow = 0;
};
HookRun g_hook;
void Hook(std::uint32_t user) {
    ++g_hook.runs;
    g_hook.user = user;
    g_hook.sem_free = os_sem_count_get(JAVA_DISPLAY_SEM);
    g_hook.shadow = Shadow(10, 10);
}

TEST(JavaDisplay, ThePaintHookRunsOnceInsideTheLockBeforeTheCopy) {
    RunOnPhone([] {
        ASSERT_EQ(Create(), 1);
        ASSERT_EQ(java_display_set_param(1, 1), 0u);
        Fill(Canvas(), kRed, 0, 0, 128, 128);
        g_hook = HookRun{};
        java_display_paint_hook_set(1, Hook, 0x12345678);
        EXPECT_EQ(os_sem_count_get(JAVA_DISPLAY_SEM), 1);
        ASSERT_EQ(java_display_repaint(1, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(g_hook.runs, 1);
        EXPECT_EQ(g_hook.user, 0x12345678u);
        EXPECT_EQ(g_hook.sem_free, 0) << "the hook runs inside the lock";
        EXPECT_EQ(g_hook.shadow, kWhite) << "the hook runs before the copy";
        EXPECT_EQ(Shadow(10, 10), kRed);
        EXPECT_EQ(os_sem_count_get(JAVA_DISPLAY_SEM), 1);
        ASSERT_EQ(java_display_repaint(1, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(java_display_zone_select(1, 2), 1);
        EXPECT_EQ(g_hook.runs, 1);

        // A zone selection runs a pending hook too, also for zone 4; a
        // wrong handle neither stores nor runs one; a null hook clears it.
        java_display_paint_hook_set(1, Hook, 7);
        EXPECT_EQ(java_display_zone_select(1, 4), 0);
        EXPECT_EQ(g_hook.runs, 2);
        EXPECT_EQ(g_hook.user, 7u);
        java_display_paint_hook_set(2, Hook, 8);
        EXPECT_EQ(java_display_test_context()->hook, nullptr);
        java_display_paint_hook_set(1, Hook, 9);
        java_display_paint_hook_set(1, nullptr, 9);
        ASSERT_EQ(java_display_repaint(1, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(g_hook.runs, 2);
        java_display_test_close();
    });
}

TEST(JavaDisplay, RepaintWaitsThePaintDelayAlsoForABadHandle) {
    RunOnPhone([] {
        ASSERT_EQ(Create(), 1);
        SimPaintDelaySet(80);
        const std::uint32_t repaints = java_display_repaint_count();
        for (std::uint16_t handle : {std::uint16_t{2}, std::uint16_t{1}}) {
            const auto start = std::chrono::steady_clock::now();
            const int done = java_display_repaint(handle, 0, 0, 0, 0, 0);
            const auto waited = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(done, handle == 1 ? 1 : 0);
            EXPECT_GE(waited, std::chrono::milliseconds(80)) << handle;
        }
        EXPECT_EQ(java_display_repaint_count(), repaints + 1);
        SimPaintDelaySet(0);
        java_display_test_close();
    });
}

TEST(JavaDisplay, TheTestViewDrawsOntoTheLcd) {
    RunOnPhone([] {
        const JAVA_ZONE zone = {8, 16, 32, 24};
        ASSERT_EQ(java_display_test_open(zone), 1);
        // Again: the old context gives way.
        ASSERT_EQ(java_display_test_open(zone, 3), 1);
        std::uint32_t keys = 0;
        EXPECT_TRUE(java_display_soft_keys_get(1, &keys));
        EXPECT_EQ(keys, 3u);
        FillLcd(kBlack);
        Fill(Canvas(), kBlue, 0, 0, 128, 128);
        ASSERT_EQ(java_display_repaint(1, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(Count(gdi_lcd_disp, kBlue, 8, 16, 32, 24), 32 * 24);
        EXPECT_EQ(Count(gdi_lcd_disp, kBlue, 0, 0, 128, 128), 32 * 24);
        java_display_test_close();
        EXPECT_EQ(java_display_test_context(), nullptr);
    });
}

}  // namespace
