// The graphics context lock and its colour LCD subclass: buffers, area
// flags, flushes into the LCD display record and into the colour LCD,
// scrolling, references.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/fatal.h"
#include "kavo_lcd_color.h"
#include "l_gdi_context.h"
#include "l_gdi_context_lcd_hal.h"
#include "os_mem.h"

namespace {

// An object that records the events it gets.
struct Listener {
    const OocClass* cls;
    std::vector<std::pair<std::uint16_t, OocWord>>* heard;
};
OocWord Hear(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    static_cast<Listener*>(o)->heard->push_back({id, a1});
    return 0;
}
const OocEvent kHearEvents[] = {{OOC_DEFAULT, Hear}, {0, nullptr}};
const OocClass Listener_Class = {&Listener_Class, &Object_Class, kHearEvents, 1, sizeof(Listener), "Listener"};

constexpr std::uint16_t kClientEvent = 0x7A7A;

std::uint16_t Pixel(const GDI_DISPLAY& d, int x, int y) {
    std::uint16_t v;
    std::memcpy(&v, d.pixels + 2 * (y * d.width + x), 2);
    return v;
}

std::uint16_t Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, r, g, b));
}

void Fill(GDI_DISPLAY* d, std::uint16_t colour, int x = 0, int y = 0, int w = -1, int h = -1) {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.clip_width = static_cast<std::int16_t>(d->width);
    ctx.clip_height = static_cast<std::int16_t>(d->height);
    ctx.fg = colour;
    gdi_fillrect(d, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                 static_cast<std::int16_t>(w < 0 ? d->width : w), static_cast<std::int16_t>(h < 0 ? d->height : h));
}

class GdiContextLock : public ::testing::Test {
protected:
    void SetUp() override {
        owner = Listener{&Listener_Class, &owner_heard};
        client = Listener{&Listener_Class, &client_heard};
        gdi_bitmap_clear(gdi_lcd_disp.pixels, GDI_TYPE_RGB444, GDI_LCD_WIDTH, GDI_LCD_HEIGHT);
    }
    void TearDown() override {
        if (lock) ooc_send0(lock, OOC_DELETE);
    }
    LockGDIContext* Make(const OocClass& cls = LockGDIContext_Class, std::uint8_t type = GDI_TYPE_RGB444) {
        lock = static_cast<LockGDIContext*>(ooc_new(&cls, nullptr, ooc_ptr(&owner), type));
        return lock;
    }
    OocWord Send(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
        return ooc_send(lock, id, a1, a2, a3);
    }
    GDI_DISPLAY* NewBuffer(const LGC_AREA* area = nullptr) {
        return reinterpret_cast<GDI_DISPLAY*>(Send(LGC_NEW_BUFFER, ooc_ptr(area), 255));
    }

    std::vector<std::pair<std::uint16_t, OocWord>> owner_heard, client_heard;
    Listener owner{}, client{};
    LockGDIContext* lock = nullptr;
};

TEST_F(GdiContextLock, ConstructionDefaults) {
    LockGDIContext* l = Make(LockGDIContext_Class, GDI_TYPE_RGB565);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->owner, &owner);
    EXPECT_EQ(l->refs, 1);
    EXPECT_EQ(l->refresh_arg, 1);
    EXPECT_EQ(l->display_type, GDI_TYPE_RGB565);
    EXPECT_EQ(l->buffer_count, 0);
    EXPECT_EQ(l->active, 0);
    EXPECT_EQ(l->lcd_mode, 0);
    ASSERT_NE(l->context, nullptr);
    EXPECT_EQ(l->context->clip_width, 0);
    EXPECT_EQ(l->context->fg, Colour(255, 255, 255));
    EXPECT_EQ(l->context->bg, Colour(255, 255, 255));
    ooc_send0(l, OOC_DELETE);
    lock = nullptr;
    EXPECT_EQ(Make(LockGDIContext_lcd_hal_Class)->lcd_mode, 1);
}

// Change flags: resized 1, else moved 2, else 0; 4 added without buffers.
TEST_F(GdiContextLock, AreaChangeFlags) {
    Make();
    const LGC_AREA a{10, 20, 30, 40}, moved{11, 20, 30, 40}, taller{11, 20, 30, 41};
    EXPECT_EQ(Send(LGC_SET_AREA, ooc_ptr(&a)), LGC_AREA_RESIZED | LGC_AREA_NO_BUFFER);
    EXPECT_EQ(Send(LGC_SET_AREA, ooc_ptr(&a)), LGC_AREA_NO_BUFFER);  // unchanged, no buffer: 4
    ASSERT_NE(NewBuffer(), nullptr);
    struct Case {
        const char* what;
        LGC_AREA area;
        OocWord flags;
    };
    const Case cases[] = {{"unchanged", a, 0}, {"moved", moved, LGC_AREA_MOVED}, {"taller", taller, LGC_AREA_RESIZED}};
    for (const Case& c : cases) EXPECT_EQ(Send(LGC_SET_AREA, ooc_ptr(&c.area)), c.flags) << c.what;
    EXPECT_EQ(lock->area.height, 41);
}

TEST_F(GdiContextLock, BuffersUpToThree) {
    Make();
    const LGC_AREA a{0, 0, 8, 4};
    Send(LGC_SET_AREA, ooc_ptr(&a));
    GDI_DISPLAY* b1 = NewBuffer();
    ASSERT_NE(b1, nullptr);
    // White, the lock's size and type, the first one current.
    EXPECT_EQ(b1->width, 8);
    EXPECT_EQ(b1->height, 4);
    EXPECT_EQ(b1->type, GDI_TYPE_RGB444);
    EXPECT_EQ(Pixel(*b1, 7, 3), Colour(255, 255, 255));
    EXPECT_EQ(lock->current, b1);
    EXPECT_EQ(Send(LGC_BUFFER_SIZE), 8u * 4u * 2u);
    const LGC_AREA small{0, 0, 2, 2};
    GDI_DISPLAY* b2 = reinterpret_cast<GDI_DISPLAY*>(Send(LGC_NEW_BUFFER, ooc_ptr(&small), GDI_TYPE_RGB888));
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(Send(LGC_BUFFER_SIZE, ooc_ptr(b2)), 2u * 2u * 4u);
    EXPECT_EQ(lock->current, b1);
    GDI_DISPLAY* b3 = NewBuffer();
    ASSERT_NE(b3, nullptr);
    // A fourth is refused both ways.
    EXPECT_EQ(NewBuffer(), nullptr);
    auto* outside = static_cast<GDI_DISPLAY*>(os_block_alloc(sizeof(GDI_DISPLAY)));
    *outside = GDI_DISPLAY{static_cast<std::uint8_t*>(os_block_alloc(8)), 0, 0, 2, 2, GDI_TYPE_RGB444};
    EXPECT_EQ(Send(LGC_ADD_BUFFER, ooc_ptr(outside), 1), LGC_NOT_FOUND);
    EXPECT_EQ(lock->buffer_count, 3);

    // Selecting: a buffer in the list, none, and one that is not.
    EXPECT_EQ(Send(LGC_SELECT_BUFFER, ooc_ptr(b3)), LGC_OK);
    EXPECT_EQ(lock->current, b3);
    EXPECT_EQ(Send(LGC_SELECT_BUFFER, ooc_ptr(outside)), LGC_NOT_FOUND);
    EXPECT_EQ(lock->current, b3);
    EXPECT_EQ(Send(LGC_BUFFER_SIZE, ooc_ptr(outside)), 0u);

    // Releasing the current one: the last moves into its slot.
    EXPECT_EQ(Send(LGC_RELEASE_BUFFER, ooc_ptr(b1)), LGC_OK);
    EXPECT_EQ(lock->buffer_count, 2);
    EXPECT_EQ(lock->buffers[0], b3);
    EXPECT_EQ(lock->current, b3);
    EXPECT_EQ(Send(LGC_RELEASE_BUFFER, ooc_ptr(b1)), LGC_NOT_FOUND);
    // Now there is room: the outside buffer joins, made current.
    EXPECT_EQ(Send(LGC_ADD_BUFFER, ooc_ptr(outside), 1), LGC_OK);
    EXPECT_EQ(Send(LGC_ADD_BUFFER, ooc_ptr(outside), 1), LGC_NOT_FOUND);  // already in the list
    EXPECT_EQ(lock->current, outside);
    // All but the current one: it moves to the first slot.
    EXPECT_EQ(Send(LGC_RELEASE_BUFFER, LGC_RELEASE_OTHERS), LGC_OK);
    EXPECT_EQ(lock->buffer_count, 1);
    EXPECT_EQ(lock->buffers[0], outside);
    EXPECT_EQ(lock->current, outside);
    // Removed without being freed; then there is no current buffer.
    EXPECT_EQ(Send(LGC_REMOVE_BUFFER, ooc_ptr(outside)), LGC_OK);
    EXPECT_EQ(Send(LGC_REMOVE_BUFFER, ooc_ptr(outside)), LGC_NOT_FOUND);
    EXPECT_EQ(lock->current, nullptr);
    EXPECT_EQ(Send(LGC_RELEASE_BUFFER, 0), LGC_NOT_FOUND);  // no current buffer
    EXPECT_TRUE(os_block_known(outside->pixels));
    EXPECT_EQ(Send(LGC_ADD_BUFFER, ooc_ptr(outside), 0), LGC_OK);
    EXPECT_EQ(lock->current, nullptr);
    ASSERT_NE(NewBuffer(), nullptr);
    EXPECT_EQ(Send(LGC_RELEASE_BUFFER, LGC_RELEASE_ALL), LGC_OK);
    EXPECT_EQ(lock->buffer_count, 0);
    EXPECT_EQ(lock->current, nullptr);
    EXPECT_FALSE(os_block_known(outside));  // the lock freed it
}

TEST_F(GdiContextLock, PixelMemoryByAllocationMode) {
    Make();
    const LGC_AREA a{0, 0, 4, 4};
    Send(LGC_SET_AREA, ooc_ptr(&a));
    EXPECT_EQ(Send(LGC_SET_MODE, LGC_MODE_ALLOC, 1), 0u);
    GDI_DISPLAY* heap = NewBuffer();
    ASSERT_NE(heap, nullptr);
    EXPECT_TRUE(os_block_known(heap->pixels));
    // Memory that is not there leaves the count as it was.
    const LGC_AREA huge{0, 0, 0xFFFF, 0xFF};
    EXPECT_EQ(Send(LGC_NEW_BUFFER, ooc_ptr(&huge), GDI_TYPE_ARGB8888), 0u);
    EXPECT_EQ(lock->buffer_count, 1);
    // Another allocation mode is a programming error: no buffer.
    const unsigned long asserts = host::assert_report_count();
    Send(LGC_SET_MODE, LGC_MODE_ALLOC, 2);
    EXPECT_EQ(NewBuffer(), nullptr);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    EXPECT_EQ(lock->buffer_count, 1);
    EXPECT_EQ(Send(LGC_SET_MODE, 3, 1), LGC_NOT_FOUND);
}

// A flush copies the current buffer's rectangle, moved by the scroll offset
// and the origin, to the LCD record and tells the client; an empty area
// copies nothing and tells no one.
TEST_F(GdiContextLock, FlushCopiesAndTellsTheClient) {
    Make();
    const LGC_AREA a{20, 30, 10, 6};
    Send(LGC_SET_AREA, ooc_ptr(&a));
    EXPECT_EQ(Send(LGC_ATTACH, ooc_ptr(&client), kClientEvent), 2u);
    GDI_DISPLAY* b = NewBuffer();
    ASSERT_NE(b, nullptr);
    const std::uint16_t red = Colour(255, 0, 0), blue = Colour(0, 0, 255);
    Fill(b, red);
    Fill(b, blue, 2, 1, 1, 1);  // the buffer's (2, 1)
    struct Case {
        const char* what;
        LGC_AREA area;
        bool copies;
    };
    const Case cases[] = {{"width 0", {22, 31, 0, 4}, false}, {"height 0", {22, 31, 4, 0}, false},
                          {"1 by 1", {22, 31, 1, 1}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gdi_bitmap_clear(gdi_lcd_disp.pixels, GDI_TYPE_RGB444, GDI_LCD_WIDTH, GDI_LCD_HEIGHT);
        client_heard.clear();
        EXPECT_EQ(Send(LGC_FLUSH, ooc_ptr(&a), ooc_ptr(&c.area)), ooc_ptr(&a));
        EXPECT_EQ(Pixel(gdi_lcd_disp, 22, 31), c.copies ? blue : 0);
        EXPECT_EQ(Pixel(gdi_lcd_disp, 23, 31), 0);  // outside the flushed area
        EXPECT_EQ(client_heard.size(), c.copies ? 1u : 0u);
        if (c.copies) EXPECT_EQ(client_heard[0], std::make_pair(kClientEvent, ooc_ptr(b)));
    }
    // Without a current buffer nothing happens.
    Send(LGC_SELECT_BUFFER, 0);
    client_heard.clear();
    gdi_bitmap_clear(gdi_lcd_disp.pixels, GDI_TYPE_RGB444, GDI_LCD_WIDTH, GDI_LCD_HEIGHT);
    Send(LGC_FLUSH, ooc_ptr(&a), ooc_ptr(&a));
    EXPECT_EQ(Pixel(gdi_lcd_disp, 20, 30), 0);
    EXPECT_TRUE(client_heard.empty());
    // Mode 1 leaves the white (background) pixels of the buffer undrawn.
    Send(LGC_SELECT_BUFFER, ooc_ptr(b));
    Fill(b, Colour(255, 255, 255), 0, 0, 1, 1);
    Fill(&gdi_lcd_disp, blue);
    Send(LGC_SET_MODE, LGC_MODE_MODE, 1);
    Send(LGC_FLUSH, ooc_ptr(&a), ooc_ptr(&a));
    EXPECT_EQ(Pixel(gdi_lcd_disp, 20, 30), blue);
    EXPECT_EQ(Pixel(gdi_lcd_disp, 21, 30), red);
    // The client leaves: a reference fewer, no more reports.
    EXPECT_EQ(Send(LGC_DETACH, ooc_ptr(&client)), 1u);
    client_heard.clear();
    Send(LGC_FLUSH, ooc_ptr(&a), ooc_ptr(&a));
    EXPECT_TRUE(client_heard.empty());
}

TEST_F(GdiContextLock, FlushAndRefreshInLcdModeAreProgrammingErrors) {
    Make();
    const LGC_AREA a{0, 0, 4, 4};
    Send(LGC_SET_AREA, ooc_ptr(&a));
    GDI_DISPLAY* b = NewBuffer();
    ASSERT_NE(b, nullptr);
    Fill(b, Colour(255, 0, 0));
    Send(LGC_SET_MODE, LGC_MODE_LCD, 1);
    const unsigned long asserts = host::assert_report_count();
    Send(LGC_FLUSH, ooc_ptr(&a), ooc_ptr(&a));
    Send(LGC_REFRESH);
    EXPECT_EQ(host::assert_report_count(), asserts + 2);
    EXPECT_EQ(Pixel(gdi_lcd_disp, 0, 0), 0);
}

TEST_F(GdiContextLock, ScrollClampsToTheBuffer) {
    Make();
    const LGC_AREA a{0, 0, 30, 20};
    Send(LGC_SET_AREA, ooc_ptr(&a));
    const LGC_AREA big{0, 0, 40, 25};
    GDI_DISPLAY* b = reinterpret_cast<GDI_DISPLAY*>(Send(LGC_NEW_BUFFER, ooc_ptr(&big), 255));
    ASSERT_NE(b, nullptr);
    // Inactive: 2 and nothing changes.
    EXPECT_EQ(Send(LGC_SCROLL, 0, 5, 5), LGC_INACTIVE);
    EXPECT_EQ(lock->scroll_x, 0);
    // Only the lock and its owner switch it.
    EXPECT_EQ(Send(LGC_SET_ACTIVE, 1, ooc_ptr(&client)), 0u);
    EXPECT_EQ(Send(LGC_SET_ACTIVE, 1, 0), 0u);
    EXPECT_EQ(lock->active, 0);
    EXPECT_EQ(Send(LGC_SET_ACTIVE, 1, ooc_ptr(&owner)), 1u);
    EXPECT_EQ(lock->active, 1);
    struct Case {
        const char* what;
        OocWord x, y, result;
        std::uint16_t sx, sy;
    };
    const Case cases[] = {
        {"at the limit", 10, 5, LGC_OK, 10, 5},
        {"x one past", 11, 5, LGC_NOT_FOUND, 10, 5},
        {"y one past", 0, 6, LGC_NOT_FOUND, 0, 5},
        {"far past", 1000, 1000, LGC_NOT_FOUND, 10, 5},
        {"back to 0", 0, 0, LGC_OK, 0, 0},
    };
    Fill(b, Colour(0, 255, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Send(LGC_SCROLL, 0, c.x, c.y), c.result);
        EXPECT_EQ(lock->scroll_x, c.sx);
        EXPECT_EQ(lock->scroll_y, c.sy);
    }
    // Mode 0 flushed the area itself.
    EXPECT_EQ(Pixel(gdi_lcd_disp, 29, 19), Colour(0, 255, 0));
    auto* pos = reinterpret_cast<LGC_SCROLL_POS*>(Send(LGC_GET, LGC_GET_SCROLL));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->x, 0);
    os_block_dealloc(pos);
    EXPECT_EQ(Send(LGC_GET, 7), static_cast<OocWord>(-1));
    // A buffer that is not in the list: 255, the current one stays.
    GDI_DISPLAY stranger{};
    EXPECT_EQ(Send(LGC_SCROLL, ooc_ptr(&stranger), 0, 0), LGC_NOT_FOUND);
    EXPECT_EQ(lock->current, b);
    // A non-zero mode asks the owner to redraw instead.
    Send(LGC_SET_MODE, LGC_MODE_MODE, 1);
    EXPECT_EQ(Send(LGC_SCROLL, ooc_ptr(b), 1, 1), LGC_OK);
    ASSERT_EQ(owner_heard.size(), 1u);
    EXPECT_EQ(owner_heard[0].first, LGC_OWNER_REDRAW);
}

TEST_F(GdiContextLock, DetachingTheOwnerDeactivatesTheLastReferenceDeletes) {
    Make();
    Send(LGC_SET_ACTIVE, 1, ooc_ptr(&owner));
    const LGC_AREA a{0, 0, 4, 4};
    Send(LGC_SET_AREA, ooc_ptr(&a));
    GDI_DISPLAY* b = NewBuffer();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Send(LGC_ATTACH, 0, 0, 1), 2u);  // a media object: mode 1
    EXPECT_EQ(lock->mode, 1);
    EXPECT_EQ(Send(LGC_DETACH, ooc_ptr(&owner)), 1u);
    EXPECT_EQ(lock->owner, nullptr);
    EXPECT_EQ(lock->active, 0);
    EXPECT_EQ(Send(LGC_SET_ACTIVE, 1, 0), 0u);  // no owner: nobody but the lock
    ASSERT_TRUE(os_block_known(lock));
    LockGDIContext* gone = lock;
    GDI_CONTEXT* context = lock->context;
    EXPECT_EQ(Send(LGC_DETACH, 0), 0u);
    lock = nullptr;
    EXPECT_FALSE(os_block_known(gone));
    EXPECT_FALSE(os_block_known(b));
    EXPECT_FALSE(os_block_known(context));
}

// The colour LCD subclass: buffers with a 4-byte header in their memory
// block, flushes rendered into the colour LCD at the area's place.
TEST_F(GdiContextLock, LcdSubclassHeaderAndFrameRender) {
    Make(LockGDIContext_lcd_hal_Class);
    const LGC_AREA a{100, 120, 20, 5};
    Send(LGC_SET_AREA, ooc_ptr(&a));
    GDI_DISPLAY* b = NewBuffer();
    ASSERT_NE(b, nullptr);
    std::uint8_t* block = b->pixels - LGC_LCD_HEADER_BYTES;
    ASSERT_TRUE(os_block_known(block));
    EXPECT_EQ(os_block_requested_size(block), 20u * 5u * 2u + 4u);
    EXPECT_EQ(Pixel(*b, 0, 0), 0);  // zeroed, not filled
    const std::uint16_t w1 = 0x1234, w2 = 0xABCD;
    EXPECT_EQ(Send(LGC_SET, LGC_SET_HEADER_WORD1, ooc_ptr(&w1)), LGC_OK);
    EXPECT_EQ(Send(LGC_SET, LGC_SET_HEADER_WORD2, ooc_ptr(&w2)), LGC_OK);
    const std::uint8_t header[4] = {0x34, 0x12, 0xCD, 0xAB};
    EXPECT_EQ(std::memcmp(block, header, 4), 0);
    Send(LGC_SET_REFRESH_ARG, 0, 7);
    EXPECT_EQ(lock->refresh_arg, 7);

    // The frame: the screen buffer with the flushed rectangle over it.
    const std::uint16_t red = Colour(255, 0, 0), green = Colour(0, 255, 0);
    Fill(&gdi_lcd_disp, green);
    Fill(b, red);
    std::vector<std::uint8_t> expected(GDI_LCD_BYTES);
    GDI_DISPLAY frame{expected.data(), 0, 0, GDI_LCD_WIDTH, GDI_LCD_HEIGHT, GDI_TYPE_RGB444};
    Fill(&frame, green);
    Fill(&frame, red, 102, 121, 3, 2);
    kavo_lcd_frame_render(expected.data(), 0, 0, 128, 128, 0, 0, 0);
    const std::vector<std::uint8_t> want(kavo_lcd_refresh_message().pixels,
                                         kavo_lcd_refresh_message().pixels + sizeof kavo_lcd_refresh_message().pixels);
    Fill(&frame, green);
    kavo_lcd_frame_render(expected.data(), 0, 0, 128, 128, 0, 0, 0);
    Send(LGC_ATTACH, ooc_ptr(&client), kClientEvent);
    const LGC_AREA part{102, 121, 3, 2}, empty{102, 121, 0, 2};
    Send(LGC_FLUSH, ooc_ptr(&a), ooc_ptr(&empty));
    EXPECT_TRUE(client_heard.empty());
    Send(LGC_FLUSH, ooc_ptr(&a), ooc_ptr(&part));
    const std::vector<std::uint8_t> got(kavo_lcd_refresh_message().pixels,
                                        kavo_lcd_refresh_message().pixels + sizeof kavo_lcd_refresh_message().pixels);
    EXPECT_EQ(got, want);
    EXPECT_EQ(client_heard.size(), 1u);
    EXPECT_EQ(Pixel(gdi_lcd_disp, 102, 121), green);  // the LCD record is left alone

    // In LCD mode 0 it is the plain lock: filled buffers without a header.
    Send(LGC_SET_MODE, LGC_MODE_LCD, 0);
    Send(LGC_RELEASE_BUFFER, LGC_RELEASE_ALL);
    GDI_DISPLAY* plain = NewBuffer();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(os_block_known(plain->pixels));
    EXPECT_EQ(Pixel(*plain, 0, 0), Colour(255, 255, 255));
    EXPECT_EQ(Send(LGC_SET, LGC_SET_HEADER_WORD1, ooc_ptr(&w1)), LGC_NOT_FOUND);
    Send(LGC_FLUSH, ooc_ptr(&a), ooc_ptr(&part));
    EXPECT_EQ(Pixel(gdi_lcd_disp, 102, 121), Colour(255, 255, 255));
}

}  // namespace
