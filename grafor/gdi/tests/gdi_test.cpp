// Display types and colours, the primitives on small displays, the one-bit
// vertical colour replacement, pixmaps and the LCD flush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kavo_lcd_color.h"
#include "SimDisplayPort.h"
#include "SimFrameBitmap.h"
#include "gdi.h"
#include "gdi_internal.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "pixmap_data.h"

namespace gdi_test {

namespace {

// An off-screen display with its own buffer.
struct Surface {
    std::vector<std::uint8_t> buffer;
    GDI_DISPLAY disp{};
    Surface(std::uint8_t type, std::uint16_t width, std::uint16_t height, std::uint8_t fill = 0)
        : buffer(gdi_bitmap_size(type, width, height), fill) {
        disp = GDI_DISPLAY{buffer.data(), 0, 0, width, height, type};
    }
    std::uint16_t at(int x, int y) const {  // 16-bit types
        const std::size_t i = 2 * (static_cast<std::size_t>(y) * disp.width + x);
        return static_cast<std::uint16_t>(buffer[i] | buffer[i + 1] << 8);
    }
    bool bit(int x, int y) const { return (buffer[(y / 8) * disp.width + x] >> (y % 8)) & 1; }  // type 0
};

GDI_CONTEXT Context(std::uint16_t fg, std::uint16_t bg, std::uint16_t mode = GDI_ATTRIB_COPY) {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = fg;
    ctx.bg = bg;
    ctx.mode = mode;
    return ctx;
}

// The pixels of a 16-bit surface that hold `value`, as "x,y" lines.
std::string Where(const Surface& s, std::uint16_t value) {
    std::string out;
    for (int y = 0; y < s.disp.height; ++y)
        for (int x = 0; x < s.disp.width; ++x)
            if (s.at(x, y) == value) out += std::to_string(x) + "," + std::to_string(y) + " ";
    return out;
}

// ---- Types and colours ----

TEST(GdiTypes, ColourConversionsBothWays) {
    struct Case {
        std::uint8_t type;
        std::uint32_t value;
        std::uint8_t r, g, b;  // value to rgb
    };
    const Case to_rgb[] = {
        {0, 1, 0, 0, 0},         {0, 0, 255, 255, 255},     {0, 7, 255, 255, 255},
        {3, 0xFF, 255, 255, 255}, {3, 0xE0, 255, 0, 0},      {3, 0x1C, 0, 255, 0},     {3, 0x03, 0, 0, 255},
        {3, 0x49, 72, 72, 85},    {6, 0xF80, 255, 136, 0},   {8, 0x0FFF, 255, 255, 255}, {8, 0x0F00, 255, 0, 0},
        {8, 0x0123, 17, 34, 51},  {8, 0xF123, 17, 34, 51},   {9, 0xF0F0, 0, 255, 0},   {9, 0x0ABC, 170, 187, 204},
        {13, 0xF800, 255, 0, 0},  {13, 0x07E0, 0, 255, 0},   {13, 0x001F, 0, 0, 255},  {13, 0x8410, 131, 129, 131},
    };
    for (const Case& c : to_rgb) {
        std::uint8_t r = 1, g = 1, b = 1;
        gdi_color_to_rgb(c.type, c.value, &r, &g, &b);
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b}))
            << "type " << int(c.type) << " value " << std::hex << c.value;
    }
    struct Back {
        std::uint8_t type, r, g, b;
        std::uint32_t value;
    };
    const Back to_colour[] = {
        {0, 255, 255, 255, 0},  {0, 0, 0, 0, 1},          {0, 127, 127, 127, 1},   {0, 128, 128, 128, 0},
        {10, 255, 255, 255, 0}, {10, 0, 0, 0, 1},         {3, 255, 255, 255, 0xFF},
        {3, 255, 0, 0, 0xE0},   {3, 0, 255, 0, 0x1C},     {3, 0, 0, 255, 0x03},    {3, 100, 150, 200, 0x73},
        {6, 255, 136, 0, 0xF80}, {8, 255, 255, 255, 0xFFF}, {8, 17, 34, 51, 0x123}, {8, 16, 33, 50, 0x012},
        {9, 0, 255, 0, 0xF0F0}, {13, 255, 255, 255, 0xFFFF}, {13, 132, 130, 132, 0x8410},
    };
    for (const Back& c : to_colour)
        EXPECT_EQ(gdi_rgb_to_color(c.type, c.r, c.g, c.b), c.value)
            << "type " << int(c.type) << " rgb " << int(c.r) << "," << int(c.g) << "," << int(c.b);

    // Every type-8 and RGB 3-3-2 colour survives a round trip.
    for (std::uint32_t v = 0; v < 0x1000; ++v) {
        std::uint8_t r, g, b;
        gdi_color_to_rgb(8, v, &r, &g, &b);
        ASSERT_EQ(gdi_rgb_to_color(8, r, g, b), v);
    }
    for (std::uint32_t v = 0; v < 0x100; ++v) {
        std::uint8_t r, g, b;
        gdi_color_to_rgb(3, v, &r, &g, &b);
        ASSERT_EQ(gdi_rgb_to_color(3, r, g, b), v);
    }
    // Monochrome: both directions read 1 as black, so both values survive a
    // round trip, and a colour pixmap converts to mono without inverting.
    for (std::uint8_t type : {std::uint8_t{0}, std::uint8_t{10}})
        for (std::uint32_t v : {0u, 1u}) {
            std::uint8_t r, g, b;
            gdi_color_to_rgb(type, v, &r, &g, &b);
            EXPECT_EQ(gdi_rgb_to_color(type, r, g, b), v) << int(type);
        }
    EXPECT_EQ(gdi_convert_colour(8, 0x0FFF, 0), 0u);
    EXPECT_EQ(gdi_convert_colour(8, 0x0000, 0), 1u);
}

TEST(GdiTypes, TypeOneAndUnknownTypesAreReportedAndGiveBlack) {
    for (std::uint8_t type : {std::uint8_t{1}, std::uint8_t{14}, std::uint8_t{200}}) {
        const unsigned long before = host::assert_report_count();
        std::uint8_t r = 9, g = 9, b = 9;
        gdi_color_to_rgb(type, 0xFFF, &r, &g, &b);
        EXPECT_EQ(host::assert_report_count(), before + 1) << int(type);
        EXPECT_EQ(r + g + b, 0) << int(type);
    }
}

TEST(GdiTypes, GeometryCountsAndComponents) {
    struct Case {
        std::uint8_t type;
        std::uint32_t row, rows;  // for 13 x 10
        std::uint32_t count;
    };
    const Case cases[] = {
        {0, 13, 2, 2},    {1, 13, 3, 4},    {2, 7, 10, 16},  {3, 13, 10, 256}, {4, 4, 10, 4},
        {5, 2, 10, 2},    {6, 20, 10, 4096}, {7, 7, 10, 16},  {8, 26, 10, 4096}, {9, 26, 10, 4096},
        {10, 4, 10, 2},   {11, 52, 10, 16777216}, {12, 52, 10, 16777216}, {13, 26, 10, 65536},
    };
    for (const Case& c : cases) {
        std::uint32_t row = 0, rows = 0;
        gdi_bitmap_geometry(c.type, 13, 10, &row, &rows);
        EXPECT_EQ(row, c.row) << int(c.type);
        EXPECT_EQ(rows, c.rows) << int(c.type);
        EXPECT_EQ(gdi_color_count(c.type), c.count) << int(c.type);
    }
    std::uint32_t row = 1, rows = 1;
    gdi_bitmap_geometry(14, 13, 10, &row, &rows);
    EXPECT_EQ(row * rows, 0u);
    EXPECT_EQ(gdi_color_count(14), 0u);

    EXPECT_EQ(gdi_color_max(8, 0x1F3, 0x2E4), 0x2F4u);
    EXPECT_EQ(gdi_color_min(8, 0x1F3, 0x2E4), 0x1E3u);
    EXPECT_EQ(gdi_color_max(3, 0xE3, 0x1D), 0xFFu);
    EXPECT_EQ(gdi_color_min(3, 0xE3, 0x1D), 0x01u);
    EXPECT_EQ(gdi_color_max(9, 0x1234, 0x4321), 0x4334u);
    EXPECT_EQ(gdi_color_max(13, 0xF81F, 0x07E0), 0xFFFFu);
    EXPECT_EQ(gdi_color_min(0, 1, 0), 0u);

    std::vector<std::uint8_t> buffer(64, 0xAA);
    gdi_bitmap_clear(buffer.data(), 8, 4, 3);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 24);
    EXPECT_EQ(buffer[24], 0xAA);
}

TEST(GdiTypes, HorizontalToVerticalOneBit) {
    os_block_init(os_block_set_table);
    os_heap_init();
    // 10 x 3, rows without padding: row 0 = 1000000001, row 1 = 0100000000,
    // row 2 = 1111111111.
    const std::uint8_t bits[] = {0x80, 0x50, 0x0F, 0xFC};
    GDI_PICTURE picture{};
    std::uint8_t* out = bitmap_hor_to_ver_1bit(&picture, bits, 10, 3);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(picture.bits, out);
    EXPECT_EQ(picture.width, 10);
    EXPECT_EQ(picture.height, 3);
    const std::uint8_t expected[10] = {0x5, 0x6, 0x4, 0x4, 0x4, 0x4, 0x4, 0x4, 0x4, 0x5};
    EXPECT_EQ(std::memcmp(out, expected, 10), 0);
    os_block_dealloc(out);
    EXPECT_EQ(bitmap_hor_to_ver_1bit(&picture, bits, 0, 3), nullptr);
}

// ---- Primitives ----

TEST(GdiPrimitives, ClippingAtTheEdgesAndFarOutside) {
    Surface s(8, 16, 12);
    GDI_CONTEXT ctx = Context(0x0ABC, 0);
    ctx.clip_x = -32768;
    ctx.clip_y = -32768;
    ctx.clip_width = 32767;
    ctx.clip_height = 32767;
    const std::int16_t far[] = {-32768, -32767, -1, 0, 11, 15, 16, 32767};
    for (std::int16_t a : far)
        for (std::int16_t b : far) {
            gdi_fillrect(&s.disp, &ctx, a, b, 32767, 32767);
            gdi_rect(&s.disp, &ctx, a, b, 32767, 32767);
            gdi_pixel(&s.disp, &ctx, a, b);
            gdi_color_replace(&s.disp, &ctx, 0x0ABC, 0x0123, a, b, 32767, 32767);
        }
    ctx.thickness = 3;
    gdi_line(&s.disp, &ctx, -32768, -32768, 32767, 32767);
    gdi_line(&s.disp, &ctx, 32767, -32768, -32768, 32767);
    // The clip ends one short of 0: the display stays untouched.
    EXPECT_EQ(std::count(s.buffer.begin(), s.buffer.end(), 0), static_cast<long>(s.buffer.size()));

    ctx.clip_width = ctx.clip_height = 32767;
    ctx.clip_x = ctx.clip_y = 0;
    gdi_fillrect(&s.disp, &ctx, -32768, -32768, 32767, 32767);
    EXPECT_EQ(Where(s, 0x0ABC), "");
    gdi_fillrect(&s.disp, &ctx, 14, 10, 32767, 32767);
    EXPECT_EQ(Where(s, 0x0ABC), "14,10 15,10 14,11 15,11 ");
    gdi_fillrect(&s.disp, &ctx, 0, 0, 0, 5);
    gdi_fillrect(&s.disp, &ctx, 0, 0, 5, -1);
    EXPECT_EQ(Where(s, 0x0ABC), "14,10 15,10 14,11 15,11 ");
    // A line through the whole 16-bit range crosses the display corner to corner.
    ctx.thickness = 1;
    Surface d(8, 12, 12);
    gdi_line(&d.disp, &ctx, -32768, -32768, 32767, 32767);
    EXPECT_EQ(Where(d, 0x0ABC), "0,0 1,1 2,2 3,3 4,4 5,5 6,6 7,7 8,8 9,9 10,10 11,11 ");
}

TEST(GdiPrimitives, ModeWords) {
    struct Case {
        std::uint16_t mode;
        std::uint16_t fg;
        std::uint16_t expected;  // on 0x0123, bg 0x0456
    };
    const Case cases[] = {
        {1, 0x0ABC, 0x0ABC},      {0, 0x0ABC, 0x0ABC},      {1, 0xFABC, 0x0ABC},  // the top nibble never lands
        {2, 0x0ABC, 0x0ABC},      {2, 0x0456, 0x0123},      {256, 0x0456, 0x0123},
        {256, 0x0ABC, 0x0ABC},    {4, 0x0000, 0x0EDC},      {4, 0x0FFF, 0x0123},
        {4, 0x0F0F, 0x01D3},      {512, 0x0FFF, 0x0123},
    };
    for (const Case& c : cases) {
        Surface s(8, 4, 4);
        GDI_CONTEXT fill = Context(0x0123, 0);
        gdi_fillrect(&s.disp, &fill, 0, 0, 4, 4);
        GDI_CONTEXT ctx = Context(c.fg, 0x0456, c.mode);
        gdi_fillrect(&s.disp, &ctx, 1, 1, 2, 2);
        EXPECT_EQ(s.at(1, 1), c.expected) << "mode " << c.mode << " fg " << std::hex << c.fg;
        EXPECT_EQ(s.at(0, 0), 0x0123) << "mode " << c.mode;
        gdi_pixel(&s.disp, &ctx, 3, 3);
        EXPECT_EQ(s.at(3, 3), c.expected) << "pixel, mode " << c.mode;
    }
    // Blend by the factor: halfway between 0x0000 and 0x0FFF.
    Surface s(8, 2, 1);
    GDI_CONTEXT ctx = Context(0x0FFF, 0, GDI_ATTRIB_BLEND);
    ctx.blend = 50;
    gdi_fillrect(&s.disp, &ctx, 0, 0, 2, 1);
    EXPECT_EQ(s.at(0, 0), 0x0777);
}

TEST(GdiPrimitives, InkPattern) {
    const std::uint8_t checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    Surface s(8, 4, 2, 0x00);
    GDI_CONTEXT ctx = Context(0x0F00, 0x000F);
    ctx.ink = checker;
    gdi_fillrect(&s.disp, &ctx, 0, 0, 4, 2);
    EXPECT_EQ(Where(s, 0x0F00), "0,0 2,0 1,1 3,1 ");
    EXPECT_EQ(Where(s, 0x000F), "1,0 3,0 0,1 2,1 ");
    // Transparent: the clear bits leave the display as it was; the pattern
    // is tied to display positions, not to the rectangle.
    Surface t(8, 4, 2, 0x00);
    ctx.mode = GDI_ATTRIB_TRANSPARENT_BG;
    gdi_fillrect(&t.disp, &ctx, 1, 0, 3, 2);
    EXPECT_EQ(Where(t, 0x0F00), "2,0 1,1 3,1 ");
    EXPECT_EQ(Where(t, 0x000F), "");
}

TEST(GdiPrimitives, LineAndRectangleThickness) {
    struct Case {
        std::uint8_t thickness, pen;
        const char* horizontal;  // line (1,3)-(3,3)
        const char* vertical;    // line (4,1)-(4,2)
    };
    const Case cases[] = {
        {1, 0, "1,3 2,3 3,3 ", "4,1 4,2 "},
        {2, 0, "1,3 2,3 3,3 1,4 2,4 3,4 ", "4,1 5,1 4,2 5,2 "},
        {3, 0, "1,2 2,2 3,2 1,3 2,3 3,3 1,4 2,4 3,4 ", "3,1 4,1 5,1 3,2 4,2 5,2 "},
        {0, 2, "1,3 2,3 3,3 1,4 2,4 3,4 ", "4,1 5,1 4,2 5,2 "},
    };
    for (const Case& c : cases) {
        GDI_CONTEXT ctx = Context(0x0FFF, 0);
        ctx.thickness = c.thickness;
        ctx.pen_width = c.pen;
        Surface h(8, 8, 8), v(8, 8, 8);
        gdi_line(&h.disp, &ctx, 1, 3, 3, 3);
        gdi_line(&v.disp, &ctx, 4, 1, 4, 2);
        EXPECT_EQ(Where(h, 0x0FFF), c.horizontal) << "thickness " << int(c.thickness);
        EXPECT_EQ(Where(v, 0x0FFF), c.vertical) << "thickness " << int(c.thickness);
    }
    // A rectangle's outline grows inwards; too thick, it is filled.
    for (std::uint8_t t = 1; t <= 3; ++t) {
        GDI_CONTEXT ctx = Context(0x0FFF, 0);
        ctx.thickness = t;
        Surface s(8, 8, 8);
        gdi_rect(&s.disp, &ctx, 1, 1, 6, 6);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool ring = x >= 1 && x < 7 && y >= 1 && y < 7 &&
                                  (x < 1 + t || x >= 7 - t || y < 1 + t || y >= 7 - t);
                EXPECT_EQ(s.at(x, y) == 0x0FFF, ring) << "thickness " << int(t) << " at " << x << "," << y;
            }
    }
    // A dashed line: the ink word's first 32 bits along the line.
    const std::uint8_t dashes[8] = {0x33, 0x33, 0x33, 0x33};
    GDI_CONTEXT ctx = Context(0x0FFF, 0x0001, GDI_ATTRIB_TRANSPARENT);
    ctx.ink = dashes;
    Surface s(8, 8, 1);
    gdi_line(&s.disp, &ctx, 0, 0, 7, 0);
    EXPECT_EQ(Where(s, 0x0FFF), "0,0 1,0 4,0 5,0 ");
}

// ---- One-bit vertical displays ----

TEST(GdiOneBitVertical, ColourReplacement) {
    // Colours 0 and 1 across a byte boundary: rows 6 to 9 of columns 1 and 2
    // are inverted in both bytes, nothing else.
    Surface s(0, 4, 16);
    s.buffer[1] = 0x0F;
    GDI_CONTEXT ctx = Context(1, 0);
    gdi_color_replace(&s.disp, &ctx, 0, 1, 1, 6, 2, 4);
    EXPECT_EQ(s.buffer[0], 0x00);
    EXPECT_EQ(s.buffer[1], 0xCF);
    EXPECT_EQ(s.buffer[2], 0xC0);
    EXPECT_EQ(s.buffer[3], 0x00);
    EXPECT_EQ(s.buffer[4 + 1], 0x03);
    EXPECT_EQ(s.buffer[4 + 2], 0x03);
    EXPECT_EQ(s.buffer[4 + 3], 0x00);

    // Equal context colours: unchanged.
    const std::vector<std::uint8_t> before = s.buffer;
    GDI_CONTEXT same = Context(1, 1);
    gdi_color_replace(&s.disp, &same, 0, 1, 0, 0, 4, 16);
    EXPECT_EQ(s.buffer, before);
    // The second colour equal to the context's second colour: unchanged.
    gdi_color_replace(&s.disp, &ctx, 0, 1, 0, 0, 4, 16);
    EXPECT_NE(s.buffer, before);
    s.buffer = before;
    gdi_color_replace(&s.disp, &ctx, 1, 0, 0, 0, 4, 16);
    EXPECT_EQ(s.buffer, before);
    // Equal colour arguments fill with that colour.
    gdi_color_replace(&s.disp, &ctx, 1, 1, 0, 0, 2, 3);
    EXPECT_EQ(s.buffer[0], 0x07);
    EXPECT_EQ(s.buffer[1], 0xCF);

    // A mode other than copy is a programming error; a rectangle clipped to
    // nothing never reaches the method.
    GDI_CONTEXT xored = Context(1, 0, GDI_ATTRIB_XOR);
    const unsigned long reports = host::assert_report_count();
    gdi_color_replace(&s.disp, &xored, 0, 1, 4, 0, 2, 2);
    gdi_color_replace(&s.disp, &xored, 0, 1, 0, 0, 0, 2);
    EXPECT_EQ(host::assert_report_count(), reports);
    const std::vector<std::uint8_t> kept = s.buffer;
    gdi_color_replace(&s.disp, &xored, 0, 1, 0, 0, 2, 2);
    EXPECT_EQ(host::assert_report_count(), reports + 1);
    EXPECT_EQ(s.buffer, kept);
}

TEST(GdiOneBitVertical, FillMethodCopiesAndExclusiveOrs) {
    Surface s(0, 3, 16);
    gdi_fillrect_methods[0](0, 2, 1, 12, &s.disp, 1, 0, nullptr, 0, GDI_ATTRIB_COPY);
    EXPECT_EQ(s.buffer[0], 0xFC);
    EXPECT_EQ(s.buffer[3], 0x1F);
    EXPECT_EQ(s.buffer[2], 0x00);
    gdi_fillrect_methods[0](1, 0, 2, 3, &s.disp, 1, 0, nullptr, 0, GDI_ATTRIB_XOR);
    EXPECT_EQ(s.buffer[1], 0xF3);
    EXPECT_EQ(s.buffer[2], 0x0F);
    // Colour replacement on a 16-bit display: one colour for another.
    Surface c(8, 3, 1);
    GDI_CONTEXT ctx = Context(0x0111, 0);
    gdi_fillrect(&c.disp, &ctx, 0, 0, 2, 1);
    gdi_color_replace(&c.disp, &ctx, 0x0111, 0x0222, 1, 0, 2, 1);
    EXPECT_EQ(Where(c, 0x0222), "1,0 ");
    EXPECT_EQ(Where(c, 0x0111), "0,0 ");
}

// ---- Pixmaps ----

TEST(GdiPixmaps, TypesMaskPaletteAndTransparency) {
    // Type 3: RGB 3-3-2, 0xFF transparent with mode 2 and bg 0xFF.
    const std::uint8_t rgb332[4] = {0xE0, 0xFF, 0x1C, 0x03};
    const GDI_PIXMAP p3{3, 2, 2, rgb332};
    Surface s(8, 4, 4, 0x11);
    GDI_CONTEXT ctx = Context(0, 0xFF, GDI_ATTRIB_TRANSPARENT);
    gdi_pixmap(&s.disp, &ctx, &p3, 1, 1);
    EXPECT_EQ(s.at(1, 1), 0x0F00);
    EXPECT_EQ(s.at(2, 1), 0x1111);
    EXPECT_EQ(s.at(1, 2), 0x00F0);
    EXPECT_EQ(s.at(2, 2), 0x000F);
    // Through a palette: index 1 takes the palette's colour.
    const std::uint8_t colours[4] = {0x34, 0x02, 0x78, 0x05};
    const GDI_PALETTE palette{2, colours};
    const std::uint8_t indexed[2] = {1, 0};
    const GDI_PIXMAP pi{3, 2, 1, indexed};
    ctx = Context(0, 0xFF);
    ctx.ptr_palette = &palette;
    gdi_pixmap(&s.disp, &ctx, &pi, 0, 0);
    EXPECT_EQ(s.at(0, 0), 0x0578);
    EXPECT_EQ(s.at(1, 0), 0x0234);

    // Type 8 with a one-bit mask: only the set mask bits are drawn; a set
    // top nibble never reaches the display.
    const std::uint8_t words[8] = {0x21, 0xF3, 0x54, 0x06, 0x87, 0x09, 0xBA, 0x0C};
    const GDI_PIXMAP p8{8, 2, 2, words};
    const std::uint8_t mask_bits[2] = {0x80, 0x40};
    const GDI_PIXMAP mask{5, 2, 2, mask_bits};
    Surface m(8, 2, 2, 0);
    ctx = Context(0, 0);
    ctx.mask = &mask;
    gdi_pixmap(&m.disp, &ctx, &p8, 0, 0);
    EXPECT_EQ(m.at(0, 0), 0x0321);
    EXPECT_EQ(m.at(1, 0), 0x0000);
    EXPECT_EQ(m.at(0, 1), 0x0000);
    EXPECT_EQ(m.at(1, 1), 0x0CBA);

    // One-bit types: set bits fg, clear bits bg, or nothing when transparent.
    const std::uint8_t vertical[2] = {0x01, 0x02};   // type 0, 2 x 2
    const std::uint8_t horizontal[2] = {0x80, 0x40};  // type 5, 2 x 2
    for (const GDI_PIXMAP& p : {GDI_PIXMAP{0, 2, 2, vertical}, GDI_PIXMAP{5, 2, 2, horizontal}}) {
        Surface o(8, 2, 2, 0);
        GDI_CONTEXT c = Context(0x0F0F, 0x0070);
        gdi_pixmap(&o.disp, &c, &p, 0, 0);
        EXPECT_EQ(Where(o, 0x0F0F), "0,0 1,1 ") << int(p.type);
        EXPECT_EQ(Where(o, 0x0070), "1,0 0,1 ") << int(p.type);
        Surface t(8, 2, 2, 0);
        c.mode = GDI_ATTRIB_TRANSPARENT;
        gdi_pixmap(&t.disp, &c, &p, 0, 0);
        EXPECT_EQ(Where(t, 0x0070), "") << int(p.type);
    }
}

// The row paths of gdi_pixmap leave every byte as the per-pixel path does:
// every pair of types (type 1 apart, whose colours are a reported programming
// error), every mode, with and without a palette and a mask narrower and
// shorter than the pixmap, inside the display and cut by its edges and the
// clip rectangle.
TEST(GdiPixmaps, RowPathsMatchThePerPixelPath) {
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    constexpr std::uint16_t kBg = 0x0123;
    struct Mode {
        std::uint16_t mode;
        std::uint8_t blend;
    };
    const Mode modes[] = {{GDI_ATTRIB_COPY, 0},
                          {0, 0},
                          {GDI_ATTRIB_TRANSPARENT, 0},
                          {GDI_ATTRIB_TRANSPARENT_BG, 0},
                          {GDI_ATTRIB_XOR, 0},
                          {GDI_ATTRIB_XOR | GDI_ATTRIB_TRANSPARENT, 0},
                          {GDI_ATTRIB_BLEND, 37},
                          {GDI_ATTRIB_BLEND, 100},
                          {GDI_ATTRIB_BLEND | GDI_ATTRIB_TRANSPARENT, 150}};
    const std::uint8_t palette_colours[10] = {0x21, 0x03, 0x54, 0xF6, 0x87, 0x09, 0xBA, 0x0C, 0xFF, 0xFF};
    const GDI_PALETTE palette{5, palette_colours};
    const std::uint8_t mask_bits[2 * 7] = {0xB7, 0x80, 0x5F, 0x00, 0xFF, 0x80, 0x00, 0x00, 0xE3, 0x80, 0x7D, 0x00,
                                           0xAA, 0x80};
    const GDI_PIXMAP mask{GDI_TYPE_MONO_HOR, 9, 7, mask_bits};
    struct Place {
        std::int16_t x, y;
        std::int16_t clip_x, clip_y, clip_width, clip_height;
    };
    const Place places[] = {{1, 2, 0, 0, 128, 128}, {-3, 6, 0, 0, 128, 128}, {5, -2, 2, 1, 9, 8}};
    constexpr std::uint16_t kWidth = 16, kHeight = 12;
    int draws = 0, mismatches = 0;
    for (std::uint8_t stype = 0; stype < GDI_TYPE_COUNT; ++stype) {
        if (stype == GDI_TYPE_GREY2_VER) continue;
        std::vector<std::uint8_t> source(gdi_bitmap_size(stype, 13, 9));
        for (auto& b : source) b = next();
        if (source.size() >= 2 * 13 * 9) {  // 16- and 32-bit types: some pixels of the background key
            for (std::size_t i = 0; i + 1 < source.size(); i += 10) {
                source[i] = kBg & 0xFF;
                source[i + 1] = static_cast<std::uint8_t>((kBg >> 8) | (i % 20 ? 0xF0 : 0));
            }
        }
        const GDI_PIXMAP pm{stype, 13, 9, source.data()};
        for (std::uint8_t dtype = 0; dtype < GDI_TYPE_COUNT; ++dtype) {
            if (dtype == GDI_TYPE_GREY2_VER) continue;
            std::vector<std::uint8_t> start(gdi_bitmap_size(dtype, kWidth, kHeight));
            for (auto& b : start) b = next();
            for (const Mode& m : modes)
                for (const GDI_PALETTE* pal : {static_cast<const GDI_PALETTE*>(nullptr), &palette})
                    for (const GDI_PIXMAP* msk : {static_cast<const GDI_PIXMAP*>(nullptr), &mask})
                        for (const Place& at : places) {
                            GDI_CONTEXT ctx = Context(0x0A5C, kBg, m.mode);
                            ctx.blend = m.blend;
                            ctx.ptr_palette = pal;
                            ctx.mask = msk;
                            ctx.clip_x = at.clip_x;
                            ctx.clip_y = at.clip_y;
                            ctx.clip_width = at.clip_width;
                            ctx.clip_height = at.clip_height;
                            std::vector<std::uint8_t> fast = start, reference = start;
                            GDI_DISPLAY fd{fast.data(), 0, 0, kWidth, kHeight, dtype};
                            GDI_DISPLAY rd{reference.data(), 0, 0, kWidth, kHeight, dtype};
                            gdi_pixmap(&fd, &ctx, &pm, at.x, at.y);
                            gdi_detail::PixmapPerPixel(&rd, &ctx, &pm, at.x, at.y);
                            ++draws;
                            if (fast != reference && ++mismatches <= 5)
                                ADD_FAILURE() << "pixmap type " << int(stype) << " onto type " << int(dtype)
                                              << " mode " << m.mode << " blend " << int(m.blend) << " palette "
                                              << (pal != nullptr) << " mask " << (msk != nullptr) << " at "
                                              << at.x << "," << at.y;
                        }
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << draws << " draws";
}

TEST(GdiPixmaps, ResourceHeaders) {
    // A 2 x 1 type-3 resource drawn through the type-3 palette slot.
    std::uint8_t resource[8 + 2] = {2, 0, 1, 0, 2, 0, 0, 3 | PIXMAP_DATA_USE_PALETTE, 0xE0, 0x03};
    Surface s(8, 2, 1);
    GDI_CONTEXT ctx = Context(0, 0xFF);
    pixmap_data_palettes_clear();
    EXPECT_EQ(pixmap_data_draw(resource, nullptr, &s.disp, ctx, 0, 0, 0), 1);
    EXPECT_EQ(s.at(0, 0), 0x0F00);  // no palette loaded: RGB 3-3-2
    EXPECT_TRUE(pixmap_data_sound(resource, sizeof resource));
    EXPECT_FALSE(pixmap_data_sound(resource, sizeof resource - 1));
    resource[6] = 1;  // compressed: no method is known
    EXPECT_EQ(pixmap_data_draw(resource, nullptr, &s.disp, ctx, 0, 0, 0), 0);
    EXPECT_FALSE(pixmap_data_sound(resource, sizeof resource));
    resource[6] = 0;
    resource[4] = 1;  // data shorter than the image
    EXPECT_EQ(pixmap_data_draw(resource, nullptr, &s.disp, ctx, 0, 0, 0), 0);
}

// ---- Copying areas ----

// Every pixel of an 8 x 8 type-8 source names its place (0x100 + y * 16 + x).
Surface NumberedSource() {
    Surface s(GDI_TYPE_RGB444, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint16_t v = static_cast<std::uint16_t>(0x100 + y * 16 + x);
            s.buffer[2 * (y * 8 + x)] = static_cast<std::uint8_t>(v);
            s.buffer[2 * (y * 8 + x) + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    return s;
}

TEST(GdiCopyArea, CutBySourceDestinationAndClip) {
    struct Case {
        const char* what;
        int sx, sy, w, h, dx, dy;
        int clip_x, clip_y, clip_w, clip_h;
        int x0, y0, x1, y1;  // the destination pixels written, [x0, x1) by [y0, y1); x0 == x1: none
        int from_x, from_y;  // the source pixel at (x0, y0)
    };
    const Case cases[] = {
        {"inside", 1, 2, 3, 2, 4, 5, 0, 0, 10, 10, 4, 5, 7, 7, 1, 2},
        {"source left and top edges", -2, -1, 4, 3, 3, 3, 0, 0, 10, 10, 5, 4, 7, 6, 0, 0},
        {"source right edge", 6, 0, 4, 1, 0, 0, 0, 0, 10, 10, 0, 0, 2, 1, 6, 0},
        {"source one step past its edge", 8, 0, 1, 1, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0},
        {"destination edges", 0, 0, 8, 8, -3, 6, 0, 0, 10, 10, 0, 6, 5, 10, 3, 0},
        {"clip", 0, 0, 8, 8, 0, 0, 2, 3, 4, 1, 2, 3, 6, 4, 2, 3},
        {"clip edge one step inside", 0, 0, 1, 1, 5, 5, 5, 5, 1, 1, 5, 5, 6, 6, 0, 0},
        {"clip edge one step outside", 0, 0, 1, 1, 6, 5, 5, 5, 1, 1, 0, 0, 0, 0, 0, 0},
        {"empty width", 0, 0, 0, 4, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0},
        {"negative height", 0, 0, 4, -1, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0},
        {"far outside", 0, 0, 8, 8, 30000, -30000, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0},
    };
    const Surface src = NumberedSource();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface dst(GDI_TYPE_RGB444, 10, 10, 0xFF);  // 0x0FFF after the mask
        GDI_CONTEXT ctx = Context(0, 0xFF);
        ctx.clip_x = static_cast<std::int16_t>(c.clip_x);
        ctx.clip_y = static_cast<std::int16_t>(c.clip_y);
        ctx.clip_width = static_cast<std::int16_t>(c.clip_w);
        ctx.clip_height = static_cast<std::int16_t>(c.clip_h);
        gdi_copy_area(&src.disp, &dst.disp, &ctx, static_cast<std::int16_t>(c.sx), static_cast<std::int16_t>(c.sy),
                      static_cast<std::int16_t>(c.w), static_cast<std::int16_t>(c.h), static_cast<std::int16_t>(c.dx),
                      static_cast<std::int16_t>(c.dy));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool written = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                const int fx = c.from_x + x - c.x0, fy = c.from_y + y - c.y0;
                const std::uint16_t want = written ? static_cast<std::uint16_t>(0x100 + fy * 16 + fx) : 0xFFFF;
                ASSERT_EQ(dst.at(x, y), want) << x << "," << y;
            }
    }
}

TEST(GdiCopyArea, ConversionAlphaModesAndOverlap) {
    // Alpha over a destination without alpha: full, none and half.
    Surface argb(GDI_TYPE_ARGB4444, 3, 1);
    const std::uint16_t px[3] = {0xF0F0, 0x0F00, 0x80F0};
    std::memcpy(argb.buffer.data(), px, sizeof px);
    Surface rgb(GDI_TYPE_RGB444, 3, 1);
    for (int x = 0; x < 3; ++x) rgb.buffer[2 * x + 1] = 0x0F;  // red 0x0F00
    GDI_CONTEXT ctx = Context(0, 0xFF);
    gdi_copy_area(&argb.disp, &rgb.disp, &ctx, 0, 0, 3, 1, 0, 0);
    std::uint8_t r, g, b;
    gdi_color_to_rgb(GDI_TYPE_RGB444, 0x0F00, &r, &g, &b);
    const std::uint8_t a = 0x8 * 17;
    const std::uint16_t half = static_cast<std::uint16_t>(
        gdi_rgb_to_color(GDI_TYPE_RGB444, static_cast<std::uint8_t>((r * (255 - a) + 127) / 255),
                         static_cast<std::uint8_t>((255 * a + 127) / 255), 0));
    EXPECT_EQ((std::vector<int>{rgb.at(0, 0), rgb.at(1, 0), rgb.at(2, 0)}), (std::vector<int>{0x00F0, 0x0F00, half}));
    // Into a destination with alpha the pixels keep theirs.
    Surface argb2(GDI_TYPE_ARGB4444, 3, 1);
    gdi_copy_area(&argb.disp, &argb2.disp, &ctx, 0, 0, 3, 1, 0, 0);
    EXPECT_EQ((std::vector<int>{argb2.at(0, 0), argb2.at(1, 0), argb2.at(2, 0)}),
              (std::vector<int>{0xF0F0, 0x0F00, 0x80F0}));

    // Other types are converted: RGB 3-3-2 onto the LCD's type.
    Surface rgb332(GDI_TYPE_RGB332, 2, 1);
    rgb332.buffer = {0xE0, 0x1C};
    rgb332.disp.pixels = rgb332.buffer.data();
    Surface lcd(GDI_TYPE_RGB444, 2, 1);
    gdi_copy_area(&rgb332.disp, &lcd.disp, &ctx, 0, 0, 2, 1, 0, 0);
    EXPECT_EQ((std::vector<int>{lcd.at(0, 0), lcd.at(1, 0)}), (std::vector<int>{0x0F00, 0x00F0}));

    // The transparent mode leaves pixels of the background colour undrawn.
    Surface src = NumberedSource();
    Surface dst(GDI_TYPE_RGB444, 8, 1);
    GDI_CONTEXT transparent = Context(0, 0x102, GDI_ATTRIB_TRANSPARENT);
    gdi_copy_area(&src.disp, &dst.disp, &transparent, 0, 0, 4, 1, 0, 0);
    EXPECT_EQ((std::vector<int>{dst.at(0, 0), dst.at(1, 0), dst.at(2, 0), dst.at(3, 0)}),
              (std::vector<int>{0x100, 0x101, 0, 0x103}));

    // Within one display the source is read as it was before the copy.
    Surface same = NumberedSource();
    gdi_copy_area(&same.disp, &same.disp, &ctx, 0, 0, 7, 7, 1, 1);
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 8; ++x) ASSERT_EQ(same.at(x, y), 0x100 + (y - 1) * 16 + (x - 1)) << x << "," << y;
    EXPECT_EQ(same.at(0, 0), 0x100);

    // Missing records or pixels do nothing.
    gdi_copy_area(nullptr, &dst.disp, &ctx, 0, 0, 1, 1, 0, 0);
    gdi_copy_area(&src.disp, nullptr, &ctx, 0, 0, 1, 1, 0, 0);
    gdi_copy_area(&src.disp, &dst.disp, nullptr, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(dst.at(0, 0), 0x100);
}

TEST(GdiCopyArea, RowsLeaveEveryPixelAsThePixelPath) {
    // Every pair of types, every mode, turned and unturned, at the clip's and
    // the displays' edges (one step inside and one outside) and with odd
    // widths, from random source and destination bytes; the per-pixel path
    // is the oracle. Same-type copies also run within one buffer.
    std::uint32_t seed = 0x2545F491u;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    const std::uint16_t modes[] = {GDI_ATTRIB_COPY, 0, GDI_ATTRIB_TRANSPARENT, GDI_ATTRIB_TRANSPARENT_BG,
                                   GDI_ATTRIB_XOR, GDI_ATTRIB_BLEND};
    const std::uint8_t turns[] = {0, 1, 8};
    struct Place {
        std::int16_t sx, sy, w, h, dx, dy;
        std::int16_t clip_x, clip_y, clip_w, clip_h;
    };
    constexpr std::uint16_t kW = 13, kH = 9;
    const Place places[] = {
        {0, 0, kW, kH, 0, 0, 0, 0, kW, kH},        // the whole display
        {1, 2, 7, 3, 4, 5, 0, 0, kW, kH},          // odd width inside
        {-2, -1, 5, 4, 3, 3, 0, 0, kW, kH},        // the source's left and top edges
        {8, 0, 5, 9, 0, 0, 0, 0, kW, kH},          // the source's right edge exactly
        {9, 0, 5, 9, 0, 0, 0, 0, kW, kH},          // one step past it
        {0, 0, 6, 6, 8, 4, 0, 0, kW, kH},          // the destination's right and bottom edges
        {0, 0, 6, 6, -5, -5, 0, 0, kW, kH},        // its left and top edges
        {0, 0, kW, kH, 0, 0, 3, 2, 5, 3},          // the clip
        {0, 0, 1, 1, 7, 4, 3, 2, 5, 3},            // its last column, one step inside
        {0, 0, 1, 1, 8, 4, 3, 2, 5, 3},            // one step outside
        {0, 0, 1, 1, 2, 4, 3, 2, 5, 3},            // one step left of it
        {2, 1, 11, 8, 0, 0, -4, -4, 30000, 30000}, // a clip beyond the display
    };
    int copies = 0, mismatches = 0;
    for (std::uint8_t stype = 0; stype < GDI_TYPE_COUNT; ++stype) {
        if (stype == GDI_TYPE_GREY2_VER || stype == GDI_TYPE_RGB444_PACKED) continue;
        std::vector<std::uint8_t> source(gdi_bitmap_size(stype, kW, kH));
        for (auto& b : source) b = next();
        if (stype == GDI_TYPE_RGB444 || stype == GDI_TYPE_ARGB4444)  // some pixels of the background key
            for (std::size_t i = 0; i + 1 < source.size(); i += 6) {
                source[i] = 0x5C;
                source[i + 1] = static_cast<std::uint8_t>(0x0A | (i % 12 ? 0xF0 : 0));
            }
        if (stype == GDI_TYPE_ARGB4444)  // rows all opaque and rows all clear, as a line of text has
            for (std::size_t y = 0; y + 1 < kH; y += 3)
                for (std::size_t x = 0; x < kW; ++x) {
                    source[(y * kW + x) * 2 + 1] |= 0xF0;
                    source[((y + 1) * kW + x) * 2 + 1] &= 0x0F;
                }
        const GDI_DISPLAY src{source.data(), 0, 0, kW, kH, stype};
        for (std::uint8_t dtype = 0; dtype < GDI_TYPE_COUNT; ++dtype) {
            if (dtype == GDI_TYPE_GREY2_VER || dtype == GDI_TYPE_RGB444_PACKED) continue;
            std::vector<std::uint8_t> start(gdi_bitmap_size(dtype, kW, kH));
            for (auto& b : start) b = next();
            for (const std::uint16_t mode : modes)
                for (const std::uint8_t turn : turns)
                    for (const Place& at : places)
                        for (const bool within : {false, true}) {
                            if (within && stype != dtype) continue;
                            GDI_CONTEXT ctx = Context(0x0A5C, 0x0A5C, mode);
                            ctx.blend = 37;
                            ctx.attribute = turn;
                            ctx.clip_x = at.clip_x;
                            ctx.clip_y = at.clip_y;
                            ctx.clip_width = at.clip_w;
                            ctx.clip_height = at.clip_h;
                            std::vector<std::uint8_t> fast = within ? source : start;
                            std::vector<std::uint8_t> reference = fast;
                            GDI_DISPLAY fd{fast.data(), 0, 0, kW, kH, dtype};
                            GDI_DISPLAY rd{reference.data(), 0, 0, kW, kH, dtype};
                            gdi_copy_area(within ? &fd : &src, &fd, &ctx, at.sx, at.sy, at.w, at.h, at.dx, at.dy);
                            gdi_detail::CopyAreaPerPixel(within ? &rd : &src, &rd, &ctx, at.sx, at.sy, at.w, at.h,
                                                         at.dx, at.dy);
                            ++copies;
                            if (fast != reference && ++mismatches <= 5)
                                ADD_FAILURE() << "type " << int(stype) << " onto type " << int(dtype) << " mode "
                                              << mode << " turn " << int(turn) << " from " << at.sx << ","
                                              << at.sy << " to " << at.dx << "," << at.dy << " within " << within;
                        }
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << copies << " copies";
}

// ---- The LCD ----

TEST(GdiLcd, RecordTemplateAndFlush) {
    EXPECT_EQ(&gdi_frame_bitmap, &gdi_lcd_disp);
    EXPECT_EQ(gdi_lcd_disp.width, 128);
    EXPECT_EQ(gdi_lcd_disp.height, 128);
    EXPECT_EQ(gdi_lcd_disp.type, 8);
    const GDI_CONTEXT& t = gdi_default_context;
    EXPECT_EQ((std::vector<int>{t.clip_x, t.clip_y, t.clip_width, t.clip_height, t.fg, t.bg, t.mode, t.thickness}),
              (std::vector<int>{0, 0, 128, 128, 0, 0xFF, 1, 1}));
    EXPECT_EQ(t.mask, nullptr);
    EXPECT_EQ(t.ink, nullptr);

    // The display port takes frames once the display is initialised.
    SimDisplayPortResetForTest();
    std::uint32_t init[3] = {SIM_DISPLAY_INIT, 128, 128};
    SimDisplayPortWrite(0, sizeof init, init);
    // A black screen first: the refresh message is all index 0.
    GDI_CONTEXT black = Context(0x0000, 0);
    gdi_fillrect(&gdi_lcd_disp, &black, 0, 0, 128, 128);
    gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, 128, 128, nullptr);
    GDI_CONTEXT ctx = Context(0x0F00, 0);
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, 128, 128);

    // The area is clipped to (100, 0)-(128, 15); the render converts from the
    // origin to its far corner: rows 0 to 14 of every column.
    gdi_lcd_flush_area(&gdi_lcd_disp, 100, -5, 40, 20, nullptr);
    const std::uint8_t* rendered = kavo_lcd_refresh_message().pixels;
    EXPECT_EQ(rendered[0], 0xE0);
    EXPECT_EQ(rendered[14 * 128 + 127], 0xE0);
    EXPECT_EQ(rendered[15 * 128], 0);
    SimFrameBitmap* frame = SimDisplayFrameGet();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(SimFrameBitmapDepth(frame), 12);
    EXPECT_EQ(std::memcmp(SimFrameBitmapRaw(frame), gdi_lcd_disp.pixels, GDI_LCD_BYTES), 0);

    // Another display is refused through the assertion sink; an empty area
    // renders nothing.
    Surface other(8, 128, 128);
    const unsigned long reports = host::assert_report_count();
    gdi_lcd_flush_area(&other.disp, 0, 0, 128, 128, nullptr);
    EXPECT_EQ(host::assert_report_count(), reports + 1);
    gdi_fillrect(&gdi_lcd_disp, &black, 0, 0, 128, 128);
    gdi_lcd_flush_area(&gdi_lcd_disp, 128, 0, 10, 10, nullptr);
    gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, 0, 10, nullptr);
    EXPECT_EQ(rendered[0], 0xE0);
    SimDisplayPortResetForTest();
}

}  // namespace

}  // namespace gdi_test
