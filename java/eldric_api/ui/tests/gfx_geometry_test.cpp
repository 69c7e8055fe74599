// The pure steps of the Graphics natives: the rotation adjustment's table
// of codes, arc angles at their limits, the composition rule's corner
// cases and the pixel-array rectangle at the array's edges.
#include <gtest/gtest.h>

#include <cstdint>

#include "gdi.h"
#include "graphics_internal.h"

namespace gfx_geometry_test {

namespace {

using eldric_ui::graphics_rotation_adjust;

TEST(GfxGeometry, RotationCodesMoveTheFirstPixel) {
    // A 10 x 5 image with its origin at (2, 1): a = 2, b = 7, c = 1, d = 3.
    struct Case {
        std::uint8_t code;
        std::int32_t dx, dy;
    };
    const Case cases[] = {
        {1, 1, 1}, {28, 1, 1},     // x - (a - d), y - (c - a)
        {2, 5, 2}, {24, 5, 2},     // x - (a - b), y - (c - d)
        {4, -1, 6}, {25, -1, 6},   // x - (a - c), y - (c - b)
        {8, 0, 2}, {18, 0, 2},     // y - (c - d)
        {9, 1, 6}, {20, 1, 6},     // x - (a - d), y - (c - b)
        {10, 5, 0}, {16, 5, 0},    // x - (a - b)
        {12, -1, 1}, {17, -1, 1},  // x - (a - c), y - (c - a)
        {0, 0, 0}, {3, 0, 0}, {32, 0, 0}, {255, 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t x = 100, y = 50;
        graphics_rotation_adjust(10, 5, 2, 1, c.code, &x, &y);
        EXPECT_EQ(x, 100 + c.dx) << "code " << int(c.code);
        EXPECT_EQ(y, 50 + c.dy) << "code " << int(c.code);
    }
    // Code 2 with the origin at (0, 0): the first pixel at (x + 9, y + 4).
    std::int32_t x = 0, y = 0;
    graphics_rotation_adjust(10, 5, 0, 0, 2, &x, &y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 4);
}

TEST(GfxGeometry, ArcAnglesAtTheirLimits) {
    struct Case {
        std::int32_t start, arc, want_start, want_arc;
    };
    const Case cases[] = {
        {30, -90, 300, 90},  {0, -1, 359, 1},     {0, -359, 1, 359},   {0, -360, 0, 360},
        {0, 359, 0, 359},    {0, 360, 0, 360},    {45, 400, 45, 360},  {45, -400, 45, 360},
        {-30, 10, 330, 10},  {-360, 10, 360, 10}, {-361, 10, 359, 10}, {720, 10, 0, 10},
        {-32768, 0, 352, 0}, {32767, 0, 7, 0},
    };
    for (const Case& c : cases) {
        std::int32_t start = c.start, arc = c.arc;
        eldric_ui::graphics_arc_normalise(&start, &arc);
        EXPECT_EQ(start, c.want_start) << c.start << ", " << c.arc;
        EXPECT_EQ(arc, c.want_arc) << c.start << ", " << c.arc;
    }
}

TEST(GfxGeometry, CompositionRule) {
    struct Case {
        std::uint8_t type, blend;
        bool drawn;
        std::uint16_t mode;
        std::uint8_t blend_after;
    };
    const Case cases[] = {
        {GDI_TYPE_RGB444, 0, false, 0, 0},          {GDI_TYPE_RGB444, 1, true, GDI_ATTRIB_BLEND, 1},
        {GDI_TYPE_RGB444, 99, true, GDI_ATTRIB_BLEND, 99}, {GDI_TYPE_RGB444, 100, true, GDI_ATTRIB_COPY, 100},
        {GDI_TYPE_ARGB4444, 0, true, GDI_ATTRIB_COPY, 0}, {GDI_TYPE_ARGB8888, 50, true, GDI_ATTRIB_COPY, 50},
        {GDI_TYPE_MONO_ALPHA, 50, true, GDI_ATTRIB_COPY, 100}, {GDI_TYPE_MONO_VER, 50, true, GDI_ATTRIB_COPY, 100},
        {GDI_TYPE_MONO_VER, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        GDI_CONTEXT ctx{};
        ctx.blend = c.blend;
        ctx.mode = 0;
        EXPECT_EQ(eldric_ui::graphics_compose(&ctx, c.type), c.drawn) << int(c.type) << " " << int(c.blend);
        if (c.drawn) EXPECT_EQ(ctx.mode, c.mode) << int(c.type) << " " << int(c.blend);
        EXPECT_EQ(ctx.blend, c.blend_after) << int(c.type) << " " << int(c.blend);
    }
}

TEST(GfxGeometry, PixelRectanglesInsideTheArray) {
    eldric_ui::PixelArrayRect r{};
    // 20 elements of 10 a row: two rows.
    EXPECT_TRUE(eldric_ui::graphics_pixel_rect(20, 0, 10, 10, 2, &r));
    EXPECT_EQ(r.width, 10);
    EXPECT_EQ(r.height, 2);
    EXPECT_FALSE(eldric_ui::graphics_pixel_rect(20, 0, 10, 10, 3, &r));
    EXPECT_FALSE(eldric_ui::graphics_pixel_rect(20, 0, 10, 11, 1, &r));
    EXPECT_TRUE(eldric_ui::graphics_pixel_rect(20, 13, 10, 7, 1, &r));
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 1);
    EXPECT_FALSE(eldric_ui::graphics_pixel_rect(20, 13, 10, 8, 1, &r));
    EXPECT_FALSE(eldric_ui::graphics_pixel_rect(20, 20, 10, 1, 1, &r));
    EXPECT_TRUE(eldric_ui::graphics_pixel_rect(20, 20, 10, 0, 0, &r));
    // Scan lengths the library can address: at most 32767.
    EXPECT_TRUE(eldric_ui::graphics_pixel_rect(32767, 0, 32767, 1, 1, &r));
    EXPECT_FALSE(eldric_ui::graphics_pixel_rect(32768, 0, 32768, 1, 1, &r));
    // Offsets far beyond the array, and huge sizes.
    EXPECT_FALSE(eldric_ui::graphics_pixel_rect(20, INT32_MAX, 10, 1, 1, &r));
    EXPECT_FALSE(eldric_ui::graphics_pixel_rect(20, 0, 1, 1, INT32_MAX, &r));
    EXPECT_FALSE(eldric_ui::graphics_pixel_rect(20, 0, 10, INT32_MAX, 1, &r));
    // Polygon counts.
    EXPECT_TRUE(eldric_ui::graphics_poly_count_ok(3, 4, 3));
    EXPECT_FALSE(eldric_ui::graphics_poly_count_ok(3, 4, 4));
    EXPECT_FALSE(eldric_ui::graphics_poly_count_ok(4, 3, 4));
    EXPECT_TRUE(eldric_ui::graphics_poly_count_ok(0, 0, 0));
    EXPECT_TRUE(eldric_ui::graphics_poly_count_ok(0, 0, -5));
}

}  // namespace

}  // namespace gfx_geometry_test
