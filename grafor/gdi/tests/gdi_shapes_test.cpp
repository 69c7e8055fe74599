// Dashed lines and rectangles, rounded rectangles, ovals, arcs, polygons;
// the blend factor in every primitive; rotation codes and the alpha of
// ARGB 4444 pixmaps; the font lookup by number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "font.h"
#include "gdi.h"
#include "golden.h"
#include "pack_file.h"

namespace gdi_shapes_test {

namespace {

// An off-screen display with its own buffer.
struct Surface {
    std::vector<std::uint8_t> buffer;
    GDI_DISPLAY disp{};
    Surface(std::uint8_t type, std::uint16_t width, std::uint16_t height)
        : buffer(gdi_bitmap_size(type, width, height), 0) {
        disp = GDI_DISPLAY{buffer.data(), 0, 0, width, height, type};
    }
    std::uint16_t at(int x, int y) const {  // 16-bit types
        const std::size_t i = 2 * (static_cast<std::size_t>(y) * disp.width + x);
        return static_cast<std::uint16_t>(buffer[i] | buffer[i + 1] << 8);
    }
    void put(int x, int y, std::uint16_t v) {
        const std::size_t i = 2 * (static_cast<std::size_t>(y) * disp.width + x);
        buffer[i] = static_cast<std::uint8_t>(v);
        buffer[i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void fill(std::uint16_t v) {
        for (int y = 0; y < disp.height; ++y)
            for (int x = 0; x < disp.width; ++x) put(x, y, v);
    }
    // The places that do not hold `v`.
    std::set<std::pair<int, int>> other_than(std::uint16_t v) const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < disp.height; ++y)
            for (int x = 0; x < disp.width; ++x)
                if (at(x, y) != v) out.emplace(x, y);
        return out;
    }
};

GDI_CONTEXT Context(std::uint16_t fg, std::uint16_t mode = GDI_ATTRIB_COPY, std::uint8_t thickness = 1) {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = fg;
    ctx.bg = 0x0FFF;
    ctx.mode = mode;
    ctx.thickness = thickness;
    return ctx;
}

constexpr GDI_DASH kDots{1, 1};

using Draw = std::function<void(GDI_DISPLAY*, const GDI_CONTEXT*)>;

// The pixels a draw changes on a 40 x 40 surface of `ground`.
std::set<std::pair<int, int>> Drawn(const Draw& draw, const GDI_CONTEXT& ctx, std::uint16_t ground = 0) {
    Surface s(GDI_TYPE_RGB444, 40, 40);
    s.fill(ground);
    draw(&s.disp, &ctx);
    return s.other_than(ground);
}

// A few shapes of every new primitive, each in its own terms.
struct Shape {
    const char* name;
    Draw draw;
};
const std::vector<Shape>& Shapes() {
    static const std::int16_t star_x[5] = {20, 28, 6, 34, 12}, star_y[5] = {3, 34, 14, 14, 34};
    static const std::vector<Shape> shapes = {
        {"dashed line", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_dashed_line(d, c, &kDots, 1, 2, 37, 30); }},
        {"dashed rect", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_dashed_rect(d, c, &kDots, 3, 4, 30, 21); }},
        {"rounded rect", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_rounded_rect(d, c, nullptr, 2, 3, 33, 25, 12, 9); }},
        {"dotted rounded rect",
         [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_rounded_rect(d, c, &kDots, 2, 3, 33, 25, 12, 9); }},
        {"filled rounded rect",
         [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_fill_rounded_rect(d, c, 2, 3, 33, 25, 12, 9); }},
        {"oval", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_oval(d, c, nullptr, 4, 5, 31, 20); }},
        {"dotted oval", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_oval(d, c, &kDots, 4, 5, 31, 20); }},
        {"filled oval", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_ovalfill(d, c, 4, 5, 31, 20); }},
        {"arc", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_arc(d, c, nullptr, 4, 5, 31, 20, 20, 200); }},
        {"pie", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_arcfill(d, c, 4, 5, 31, 20, 20, 200); }},
        {"poly", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_poly(d, c, nullptr, star_x, star_y, 5, true); }},
        {"dotted poly", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_poly(d, c, &kDots, star_x, star_y, 5, false); }},
        {"filled poly", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_polyfill(d, c, star_x, star_y, 5); }},
    };
    return shapes;
}

// ---- The shapes ----

// Every pixel of a shape is written once: under exclusive-or a shape
// changes exactly the pixels it copies, also with thick pens whose
// strokes cross and meet.
TEST(GdiShapes, EveryPixelOnceUnderExclusiveOr) {
    for (std::uint8_t thickness : {1, 3})
        for (const Shape& shape : Shapes()) {
            const auto copied = Drawn(shape.draw, Context(0x0F00, GDI_ATTRIB_COPY, thickness));
            const auto xored = Drawn(shape.draw, Context(0x0F00, GDI_ATTRIB_XOR, thickness));
            EXPECT_FALSE(copied.empty()) << shape.name;
            EXPECT_EQ(copied, xored) << shape.name << " thickness " << int(thickness);
        }
}

// Outlines keep to their rectangle and touch all four of its sides; fills
// cover their outline; a pie lies inside the filled oval; the dotted forms
// are every other pixel of the solid ones, which they start with.
TEST(GdiShapes, OutlinesFillsAndDots) {
    const GDI_CONTEXT ctx = Context(0x0F00);
    const auto box_of = [](const std::set<std::pair<int, int>>& px) {
        int x0 = 99, y0 = 99, x1 = -1, y1 = -1;
        for (const auto& [x, y] : px) {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        return std::vector<int>{x0, y0, x1, y1};
    };
    const auto contains = [](const std::set<std::pair<int, int>>& big, const std::set<std::pair<int, int>>& small) {
        return std::includes(big.begin(), big.end(), small.begin(), small.end());
    };
    const auto& shapes = Shapes();
    const auto get = [&](const char* name) {
        for (const Shape& s : shapes)
            if (std::string(s.name) == name) return Drawn(s.draw, ctx);
        ADD_FAILURE() << name;
        return std::set<std::pair<int, int>>{};
    };
    const auto round = get("rounded rect"), round_fill = get("filled rounded rect"), round_dots = get("dotted rounded rect");
    const auto oval = get("oval"), oval_fill = get("filled oval"), oval_dots = get("dotted oval");
    EXPECT_EQ(box_of(round), (std::vector<int>{2, 3, 34, 27}));
    EXPECT_EQ(box_of(round_fill), (std::vector<int>{2, 3, 34, 27}));
    EXPECT_EQ(box_of(oval), (std::vector<int>{4, 5, 34, 24}));
    EXPECT_EQ(box_of(oval_fill), (std::vector<int>{4, 5, 34, 24}));
    EXPECT_TRUE(contains(round_fill, round));
    EXPECT_TRUE(contains(oval_fill, oval));
    EXPECT_TRUE(contains(oval_fill, get("pie")));
    EXPECT_TRUE(contains(get("pie"), get("arc")));
    // The pie of 20 to 220 degrees reaches the top but not the bottom row.
    EXPECT_EQ(box_of(get("pie"))[1], 5);
    EXPECT_LT(box_of(get("pie"))[3], 24);
    for (const auto& [solid, dots] : {std::pair{round, round_dots}, std::pair{oval, oval_dots}}) {
        EXPECT_TRUE(contains(solid, dots));
        EXPECT_EQ(dots.size(), (solid.size() + 1) / 2);
    }
    // Square corners below an arc size of 2; corners no larger than the rectangle.
    const auto square = Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_rounded_rect(d, c, nullptr, 3, 4, 9, 7, 1, 40); }, ctx);
    const auto rect = Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_rect(d, c, 3, 4, 9, 7); }, ctx);
    EXPECT_EQ(square, rect);
    const auto big = Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_rounded_rect(d, c, nullptr, 3, 4, 9, 7, 90, 90); }, ctx);
    const auto ellipse = Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_oval(d, c, nullptr, 3, 4, 9, 7); }, ctx);
    EXPECT_EQ(big, ellipse);
    // A dashed rectangle in {1, 1} is every other pixel of the outline,
    // clockwise from the top-left corner: a 4 x 3 one has 10 pixels.
    const auto dashed = Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_dashed_rect(d, c, &kDots, 1, 1, 4, 3); }, ctx);
    EXPECT_EQ(dashed, (std::set<std::pair<int, int>>{{1, 1}, {3, 1}, {4, 2}, {3, 3}, {1, 3}}));
    // A pattern of {2, 3}; a null pattern or none off is solid; none on draws nothing.
    const GDI_DASH two_three{2, 3}, none_off{3, 0}, none_on{0, 4};
    const auto line = [&](const GDI_DASH* dash) {
        return Drawn([dash](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_dashed_line(d, c, dash, 0, 7, 11, 7); }, ctx);
    };
    EXPECT_EQ(line(&two_three), (std::set<std::pair<int, int>>{{0, 7}, {1, 7}, {5, 7}, {6, 7}, {10, 7}, {11, 7}}));
    EXPECT_EQ(line(nullptr).size(), 12u);
    EXPECT_EQ(line(&none_off).size(), 12u);
    EXPECT_TRUE(line(&none_on).empty());
    // Empty rectangles and counts draw nothing; one point is a pixel.
    const std::int16_t px[1] = {5}, py[1] = {6};
    EXPECT_TRUE(Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_oval(d, c, nullptr, 5, 5, 0, 9); }, ctx).empty());
    EXPECT_TRUE(Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_fill_rounded_rect(d, c, 5, 5, 9, -1, 2, 2); }, ctx).empty());
    EXPECT_TRUE(Drawn([&](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_polyfill(d, c, px, py, 0); }, ctx).empty());
    EXPECT_EQ(Drawn([&](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_poly(d, c, nullptr, px, py, 1, true); }, ctx),
              (std::set<std::pair<int, int>>{{5, 6}}));
    EXPECT_EQ(Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_ovalfill(d, c, 5, 6, 1, 1); }, ctx),
              (std::set<std::pair<int, int>>{{5, 6}}));
}

// A solid dashed line and a two-point polyline are gdi_line's pixels, with
// the pen's width too.
TEST(GdiShapes, SolidFormsAreTheLine) {
    const int ends[][4] = {{0, 0, 37, 11}, {37, 11, 0, 0}, {3, 30, 9, 1}, {5, 5, 5, 5}, {2, 20, 30, 20},
                           {30, 2, 30, 35}, {1, 1, 36, 36}, {36, 2, 4, 13}, {7, 33, 11, 0}, {0, 19, 39, 21}};
    for (std::uint8_t thickness : {1, 2, 3})
        for (const auto& e : ends) {
            const GDI_CONTEXT ctx = Context(0x0F00, GDI_ATTRIB_COPY, thickness);
            const auto x1 = static_cast<std::int16_t>(e[0]), y1 = static_cast<std::int16_t>(e[1]);
            const auto x2 = static_cast<std::int16_t>(e[2]), y2 = static_cast<std::int16_t>(e[3]);
            const auto line = Drawn([&](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_line(d, c, x1, y1, x2, y2); }, ctx);
            const auto dashed =
                Drawn([&](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_dashed_line(d, c, nullptr, x1, y1, x2, y2); }, ctx);
            EXPECT_EQ(dashed, line) << e[0] << "," << e[1] << " " << e[2] << "," << e[3] << " pen " << int(thickness);
        }
}

// Arc angles: a negative arc runs clockwise from the start (30, -90 is the
// arc from 300 to 30); 360 or more either way is the whole oval; 0 is
// nothing; starts beyond a turn count modulo 360.
TEST(GdiShapes, ArcAngles) {
    const GDI_CONTEXT ctx = Context(0x000F);
    const auto arc = [&](std::int16_t start, std::int16_t angle) {
        return Drawn([=](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_arc(d, c, nullptr, 2, 2, 31, 21, start, angle); }, ctx);
    };
    const auto pie = [&](std::int16_t start, std::int16_t angle) {
        return Drawn([=](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_arcfill(d, c, 2, 2, 31, 21, start, angle); }, ctx);
    };
    const auto oval =
        Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_oval(d, c, nullptr, 2, 2, 31, 21); }, ctx);
    const auto oval_fill = Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_ovalfill(d, c, 2, 2, 31, 21); }, ctx);
    const auto turned = arc(30, -90);
    EXPECT_EQ(turned, arc(300, 90));
    EXPECT_EQ(turned, arc(-60, 90));
    EXPECT_EQ(turned, arc(660, 90));
    EXPECT_EQ(pie(30, -90), pie(300, 90));
    // From 300 to 30: the three o'clock pixel, not the top or the left.
    EXPECT_TRUE(turned.count({32, 12}));
    EXPECT_FALSE(turned.count({17, 2}));
    EXPECT_FALSE(turned.count({2, 12}));
    EXPECT_TRUE(turned.count({28, 19}));  // below the centre on the right: about 310 degrees
    for (std::int16_t full : {360, 400, -360, -400}) {
        EXPECT_EQ(arc(77, full), oval) << full;
        EXPECT_EQ(pie(77, full), oval_fill) << full;
    }
    // Short of a turn leaves a gap; 0 draws nothing.
    EXPECT_LT(arc(0, 350).size(), oval.size());
    EXPECT_TRUE(arc(45, 0).empty());
    EXPECT_TRUE(pie(45, 0).empty());
    // 45 degrees lies on the line to the rectangle's corner, not at 45
    // degrees of a circle: a quarter from 0 and one from 90 split the
    // upper right of this wide oval at its corner's diagonal.
    const auto first = arc(0, 45), second = arc(45, 45);
    std::set<std::pair<int, int>> both;
    std::set_intersection(first.begin(), first.end(), second.begin(), second.end(), std::inserter(both, both.end()));
    EXPECT_LE(both.size(), 1u);
    EXPECT_NEAR(static_cast<double>(first.size()), static_cast<double>(second.size()), 6.0);
}

// Coordinates far beyond the display: clipped, with the dash pattern
// counted through the part outside, and no time spent walking it.
TEST(GdiShapes, FarCoordinatesAndTheClip) {
    GDI_CONTEXT ctx = Context(0x0F00);
    // Step 1001 of {1, 1} (x = 0) is off, step 1002 (x = 1) on.
    const auto far = Drawn([](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_dashed_line(d, c, &kDots, -1001, 3, 30, 3); }, ctx);
    EXPECT_FALSE(far.count({0, 3}));
    EXPECT_TRUE(far.count({1, 3}));
    EXPECT_EQ(far.size(), 15u);
    // Far-off polygons and huge shapes: only what lies in the clip.
    std::vector<std::int16_t> xs, ys;
    for (int i = 0; i < 30000; ++i) {
        xs.push_back(static_cast<std::int16_t>(i % 2 ? 32767 : -32768));
        ys.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
    }
    ctx.clip_x = 5;
    ctx.clip_y = 6;
    ctx.clip_width = 20;
    ctx.clip_height = 10;
    const auto inside = [](const std::set<std::pair<int, int>>& px) {
        return std::all_of(px.begin(), px.end(),
                           [](const auto& p) { return p.first >= 5 && p.first < 25 && p.second >= 6 && p.second < 16; });
    };
    const int n = static_cast<int>(xs.size());
    const std::vector<Draw> draws = {
        [&](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_poly(d, c, &kDots, xs.data(), ys.data(), n, true); },
        [&](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_polyfill(d, c, xs.data(), ys.data(), n); },
        [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_oval(d, c, &kDots, -32000, -32000, 32767, 32767); },
        [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_arcfill(d, c, -32000, -100, 32767, 32767, 100, -300); },
        [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_rounded_rect(d, c, nullptr, -32000, 10, 32767, 32767, 20, 9); },
        [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_fill_rounded_rect(d, c, -32768, -32768, 32767, 32767, 200, 200); },
    };
    for (const Draw& draw : draws) EXPECT_TRUE(inside(Drawn(draw, ctx)));
    // A rounded rectangle reaching beyond the clip on both sides crosses it.
    const auto top_edge = Drawn(draws[4], ctx);
    EXPECT_TRUE(top_edge.count({5, 10}) && top_edge.count({24, 10}));
}

// ---- The blend factor in every primitive ----

// With mode 512 every primitive mixes its colour with the display's by
// the blend factor: 0 leaves the display, 100 paints the colour, 50 the
// mean; on an ARGB 4444 display the same, the alpha kept opaque.
TEST(GdiBlend, EveryPrimitiveByTheFactor) {
    const gdi_font_record* font = nullptr;
    pack_test::PackFile::UseRunDirectoryPack();
    ASSERT_GT(font_load_all(), 0);
    ASSERT_EQ(font_find_by_name("velto_16", "norm", &font), FONT_FOUND);
    static const std::uint8_t pixmap_words[4] = {0x00, 0x0F, 0x00, 0x0F};  // two red pixels
    static const GDI_PIXMAP red_pixmap{GDI_TYPE_RGB444, 2, 1, pixmap_words};
    static std::vector<std::uint8_t> source_pixels(gdi_bitmap_size(GDI_TYPE_RGB444, 3, 3));
    for (std::size_t i = 0; i < source_pixels.size(); i += 2) source_pixels[i + 1] = 0x0F;
    static const GDI_DISPLAY red_source{source_pixels.data(), 0, 0, 3, 3, GDI_TYPE_RGB444};
    std::vector<Shape> all = Shapes();
    const std::vector<Shape> older = {
        {"pixel", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_pixel(d, c, 3, 3); }},
        {"line", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_line(d, c, 0, 0, 20, 9); }},
        {"rect", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_rect(d, c, 1, 1, 9, 9); }},
        {"fillrect", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_fillrect(d, c, 1, 1, 9, 9); }},
        {"char", [font](GDI_DISPLAY* d, const GDI_CONTEXT* c) {
             GDI_CONTEXT inked = *c;
             inked.mode |= GDI_ATTRIB_TRANSPARENT_BG;
             gdi_char(d, &inked, font, 'W', 2, 20);
         }},
        {"pixmap", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_pixmap(d, c, &red_pixmap, 4, 4); }},
        {"copy area", [](GDI_DISPLAY* d, const GDI_CONTEXT* c) { gdi_copy_area(&red_source, d, c, 0, 0, 3, 3, 7, 7); }},
    };
    all.insert(all.end(), older.begin(), older.end());
    struct Ground {
        std::uint8_t type;
        std::uint16_t ground, red, mean;
    };
    // Red 0xF over blue 0xF: 50 gives 7 in both (255 * 50 / 100 = 127).
    const Ground grounds[] = {{GDI_TYPE_RGB444, 0x000F, 0x0F00, 0x0707}, {GDI_TYPE_ARGB4444, 0xF00F, 0xFF00, 0xF707}};
    for (const Ground& g : grounds)
        for (const Shape& shape : all) {
            for (std::uint8_t factor : {0, 50, 100}) {
                Surface s(g.type, 40, 40);
                s.fill(g.ground);
                GDI_CONTEXT ctx = Context(g.red, GDI_ATTRIB_BLEND);
                ctx.blend = factor;
                shape.draw(&s.disp, &ctx);
                const auto changed = s.other_than(g.ground);
                if (factor == 0) {
                    EXPECT_TRUE(changed.empty()) << shape.name << " type " << int(g.type);
                    continue;
                }
                EXPECT_FALSE(changed.empty()) << shape.name << " type " << int(g.type) << " blend " << int(factor);
                const std::uint16_t want = factor == 100 ? g.red : g.mean;
                for (const auto& [x, y] : changed)
                    ASSERT_EQ(s.at(x, y), want) << shape.name << " type " << int(g.type) << " blend " << int(factor)
                                                << " at " << x << "," << y;
            }
        }
}

// Where a turned image of w x h with the rotation origin (ox, oy) is drawn
// so that it fills the rectangle at (x, y) turned.
std::pair<int, int> Placed(int code, int x, int y, int w, int h, int ox = 0, int oy = 0) {
    const int a = ox, b = w - 1 - ox, c = oy, d = h - 1 - oy;
    switch (code) {
    case 1: case 28: return {x - (a - d), y - (c - a)};
    case 2: case 24: return {x - (a - b), y - (c - d)};
    case 4: case 25: return {x - (a - c), y - (c - b)};
    case 8: case 18: return {x, y - (c - d)};
    case 9: case 20: return {x - (a - d), y - (c - b)};
    case 10: case 16: return {x - (a - b), y};
    case 12: case 17: return {x - (a - c), y - (c - a)};
    default: return {x, y};
    }
}

// ---- Rotation codes ----

// A 10 x 5 pixmap of numbered pixels (0x100 + 16 v + u), drawn with every
// rotation code at (20, 20): the first pixel lands there, and the others
// follow the code's turn. Codes of one transform draw alike; codes outside
// the list draw unturned.
struct Turned {
    std::vector<int> codes;
    int du_x, du_y, dv_x, dv_y;  // where the steps u + 1 and v + 1 go
};
const Turned kTurns[] = {
    {{0, 3, 5, 6, 7, 11, 31, 255}, 1, 0, 0, 1},
    {{1, 28}, 0, 1, -1, 0},   // 90 clockwise
    {{2, 24}, -1, 0, 0, -1},  // 180
    {{4, 25}, 0, -1, 1, 0},   // 270
    {{8, 18}, 1, 0, 0, -1},   // top to bottom
    {{9, 20}, 0, -1, -1, 0},
    {{10, 16}, -1, 0, 0, 1},  // left to right
    {{12, 17}, 0, 1, 1, 0},
};

std::vector<std::uint8_t> NumberedPixels(int w, int h, std::uint16_t top = 0) {
    std::vector<std::uint8_t> px(2u * w * h);
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const std::uint16_t value = static_cast<std::uint16_t>(top | (0x100 + 16 * v + u));
            px[2 * (v * w + u)] = static_cast<std::uint8_t>(value);
            px[2 * (v * w + u) + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    return px;
}

TEST(GdiRotation, PixmapsAndCopiesTurnAboutTheFirstPixel) {
    const std::vector<std::uint8_t> words = NumberedPixels(10, 5);
    const GDI_PIXMAP pm{GDI_TYPE_RGB444, 10, 5, words.data()};
    const GDI_DISPLAY src{const_cast<std::uint8_t*>(words.data()), 0, 0, 10, 5, GDI_TYPE_RGB444};
    for (const Turned& t : kTurns)
        for (int code : t.codes)
            for (int use_copy = 0; use_copy < 2; ++use_copy) {
                Surface s(GDI_TYPE_RGB444, 48, 48);
                GDI_CONTEXT ctx = Context(0);
                ctx.attribute = static_cast<std::uint8_t>(code);
                if (use_copy)
                    gdi_copy_area(&src, &s.disp, &ctx, 0, 0, 10, 5, 20, 20);
                else
                    gdi_pixmap(&s.disp, &ctx, &pm, 20, 20);
                std::set<std::pair<int, int>> want;
                bool placed = true;
                for (int v = 0; v < 5; ++v)
                    for (int u = 0; u < 10; ++u) {
                        const int x = 20 + u * t.du_x + v * t.dv_x, y = 20 + u * t.du_y + v * t.dv_y;
                        want.emplace(x, y);
                        placed = placed && s.at(x, y) == 0x100 + 16 * v + u;
                    }
                EXPECT_TRUE(placed) << "code " << code << (use_copy ? " copy" : " pixmap");
                EXPECT_EQ(s.other_than(0), want) << "code " << code << (use_copy ? " copy" : " pixmap");
            }
}

// Code 2 with a 10 x 5 source whose first pixel is placed at (x + 9, y + 4)
// fills the rectangle at (x, y) upside down; cut by the clip, and by the
// source's edges on the turned side.
TEST(GdiRotation, HalfTurnAtTheFarCorner) {
    const std::vector<std::uint8_t> words = NumberedPixels(10, 5);
    const GDI_PIXMAP pm{GDI_TYPE_RGB444, 10, 5, words.data()};
    const GDI_DISPLAY src{const_cast<std::uint8_t*>(words.data()), 0, 0, 10, 5, GDI_TYPE_RGB444};
    Surface s(GDI_TYPE_RGB444, 32, 32);
    GDI_CONTEXT ctx = Context(0);
    ctx.attribute = GDI_ROTATE_180;
    gdi_pixmap(&s.disp, &ctx, &pm, 3 + 9, 6 + 4);
    EXPECT_EQ(s.at(12, 10), 0x100);          // the first pixel
    EXPECT_EQ(s.at(3, 6), 0x100 + 16 * 4 + 9);  // the last
    EXPECT_EQ(s.other_than(0).size(), 50u);
    for (const auto& [x, y] : s.other_than(0)) EXPECT_TRUE(x >= 3 && x <= 12 && y >= 6 && y <= 10);
    // The clip keeps the left half; the copy cut at the source's left edge
    // moves its first pixel to the left on the display.
    Surface c(GDI_TYPE_RGB444, 32, 32);
    ctx.clip_x = 0;
    ctx.clip_width = 8;
    gdi_copy_area(&src, &c.disp, &ctx, -2, 0, 10, 5, 12, 10);
    // Source column k lands at x = 12 - (k + 2); the clip keeps k = 3 to 7.
    EXPECT_EQ(c.at(7, 10), 0x100 + 3);
    EXPECT_EQ(c.at(3, 6), 0x100 + 16 * 4 + 7);
    EXPECT_EQ(c.other_than(0).size(), 5u * 5u);
}

// A turn about the anchor keeps the anchor's pixel in place; placed by the
// rotation origin's adjustment the turned image fills the rectangle at the
// unadjusted place, whatever the origin.
TEST(GdiRotation, AboutTheAnchor) {
    const std::vector<std::uint8_t> words = NumberedPixels(10, 5);
    const GDI_PIXMAP pm{GDI_TYPE_RGB444, 10, 5, words.data()};
    const GDI_DISPLAY src{const_cast<std::uint8_t*>(words.data()), 0, 0, 10, 5, GDI_TYPE_RGB444};
    for (const Turned& t : kTurns)
        for (int code : t.codes)
            for (const auto& [ox, oy] : {std::pair{0, 0}, std::pair{3, 1}, std::pair{9, 4}, std::pair{-2, 7}})
                for (int use_copy = 0; use_copy < 2; ++use_copy) {
                    const std::string what = "code " + std::to_string(code) + " anchor " + std::to_string(ox) + "," +
                                             std::to_string(oy) + (use_copy ? " copy" : " pixmap");
                    GDI_CONTEXT ctx = Context(0);
                    ctx.attribute = static_cast<std::uint8_t>(code);
                    ctx.anchor_x = static_cast<std::int16_t>(ox);
                    ctx.anchor_y = static_cast<std::int16_t>(oy);
                    const auto draw = [&](Surface& s, int x, int y) {
                        if (use_copy)
                            gdi_copy_area(&src, &s.disp, &ctx, 0, 0, 10, 5, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y));
                        else
                            gdi_pixmap(&s.disp, &ctx, &pm, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
                    };
                    Surface kept(GDI_TYPE_RGB444, 64, 64);
                    draw(kept, 24, 24);
                    if (ox >= 0 && ox < 10 && oy >= 0 && oy < 5)
                        EXPECT_EQ(kept.at(24 + ox, 24 + oy), 0x100 + 16 * oy + ox) << what;
                    Surface boxed(GDI_TYPE_RGB444, 64, 64);
                    const auto [px, py] = Placed(code, 20, 20, 10, 5, ox, oy);
                    draw(boxed, px, py);
                    const bool upright = t.du_y == 0;
                    const int w = upright ? 10 : 5, h = upright ? 5 : 10;
                    const auto drawn = boxed.other_than(0);
                    EXPECT_EQ(drawn.size(), 50u) << what;
                    EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [&](const auto& p) {
                        return p.first >= 20 && p.first < 20 + w && p.second >= 20 && p.second < 20 + h;
                    })) << what;
                }
}

// ---- Alpha of ARGB 4444 pixmaps ----

// Over a display without alpha an ARGB 4444 pixmap is laid by its alpha as
// an area copy lays it: 0 leaves the display, 15 paints, 8 mixes; turned
// and masked as any pixmap. Onto a display with alpha it is copied as it is.
TEST(GdiAlpha, Argb4444PixmapsByTheirAlpha) {
    std::vector<std::uint8_t> words = NumberedPixels(4, 3);
    const std::uint16_t alphas[4] = {0x0000, 0xF000, 0x8000, 0x3000};
    for (int i = 0; i < 12; ++i) words[2 * i + 1] = static_cast<std::uint8_t>(words[2 * i + 1] | (alphas[i % 4] >> 8));
    const GDI_PIXMAP pm{GDI_TYPE_ARGB4444, 4, 3, words.data()};
    const GDI_DISPLAY src{words.data(), 0, 0, 4, 3, GDI_TYPE_ARGB4444};
    for (std::uint8_t code : {std::uint8_t{0}, GDI_ROTATE_90}) {
        Surface drawn(GDI_TYPE_RGB444, 8, 8), copied(GDI_TYPE_RGB444, 8, 8);
        drawn.fill(0x00F0);
        copied.fill(0x00F0);
        GDI_CONTEXT ctx = Context(0);
        ctx.attribute = code;
        gdi_pixmap(&drawn.disp, &ctx, &pm, 4, 2);
        gdi_copy_area(&src, &copied.disp, &ctx, 0, 0, 4, 3, 4, 2);
        EXPECT_EQ(drawn.buffer, copied.buffer) << int(code);
        if (code == 0) {
            EXPECT_EQ(drawn.at(4, 2), 0x00F0);              // alpha 0
            EXPECT_EQ(drawn.at(5, 2), 0x0101);              // alpha 15
            EXPECT_NE(drawn.at(6, 2), 0x0102);              // alpha 8: a mix
            EXPECT_NE(drawn.at(6, 2), 0x00F0);
        }
    }
    Surface keep(GDI_TYPE_ARGB4444, 4, 3);
    GDI_CONTEXT ctx = Context(0);
    gdi_pixmap(&keep.disp, &ctx, &pm, 0, 0);
    EXPECT_EQ(keep.buffer, words);
    // Pixels without alpha reach a display with alpha opaque, copied or
    // drawn, as a colour made from components does.
    const std::uint8_t rgb[2] = {0x34, 0x02};
    const GDI_PIXMAP opaque{GDI_TYPE_RGB444, 1, 1, rgb};
    const GDI_DISPLAY opaque_src{const_cast<std::uint8_t*>(rgb), 0, 0, 1, 1, GDI_TYPE_RGB444};
    Surface drawn(GDI_TYPE_ARGB4444, 2, 1);
    gdi_pixmap(&drawn.disp, &ctx, &opaque, 0, 0);
    gdi_copy_area(&opaque_src, &drawn.disp, &ctx, 0, 0, 1, 1, 1, 0);
    EXPECT_EQ(drawn.at(0, 0), 0xF234);
    EXPECT_EQ(drawn.at(1, 0), 0xF234);
    EXPECT_EQ(gdi_rgb_to_color(GDI_TYPE_ARGB4444, 0x22, 0x33, 0x44), 0xF234u);
}

// ---- The golden picture ----

TEST(GdiShapes, PictureOfEveryShape) {
    Surface s(GDI_TYPE_RGB444, 128, 128);
    s.fill(0x0FFF);
    GDI_DISPLAY* d = &s.disp;
    const GDI_DASH d21{2, 1}, d32{3, 2}, d42{4, 2}, d22{2, 2};
    GDI_CONTEXT c = Context(0x0000);
    const auto ink = [&](std::uint16_t fg, std::uint8_t thickness = 1) {
        c = Context(fg, GDI_ATTRIB_COPY, thickness);
        return &c;
    };
    // Lines and rectangles.
    gdi_dashed_line(d, ink(0x0000), &kDots, 2, 2, 29, 29);
    gdi_dashed_line(d, ink(0x0F00, 2), &d32, 2, 29, 29, 2);
    gdi_dashed_rect(d, ink(0x000F), &kDots, 34, 2, 28, 28);
    gdi_dashed_rect(d, ink(0x00A0), &d42, 38, 6, 20, 20);
    gdi_rounded_rect(d, ink(0x0000), nullptr, 66, 2, 28, 14, 10, 8);
    gdi_rounded_rect(d, ink(0x0F00, 3), nullptr, 66, 17, 28, 13, 12, 12);
    gdi_rounded_rect(d, ink(0x000F), &d21, 98, 2, 28, 12, 8, 8);
    gdi_fill_rounded_rect(d, ink(0x00A0), 98, 16, 28, 14, 12, 10);
    // Ovals and arcs.
    gdi_oval(d, ink(0x0000), nullptr, 2, 34, 28, 28);
    gdi_oval(d, ink(0x0F00), &d22, 6, 42, 20, 12);
    gdi_oval(d, ink(0x000F, 3), nullptr, 34, 34, 28, 20);
    gdi_ovalfill(d, ink(0x00A0), 38, 55, 20, 7);
    gdi_arc(d, ink(0x0000), nullptr, 66, 34, 28, 28, 0, 90);
    gdi_arc(d, ink(0x0F00), nullptr, 66, 34, 28, 28, 30, -90);
    gdi_arc(d, ink(0x000F, 2), nullptr, 70, 38, 20, 20, 180, 45);
    gdi_arc(d, ink(0x0808), &kDots, 70, 38, 20, 20, 240, 100);
    gdi_arcfill(d, ink(0x00A0), 98, 34, 28, 28, 45, 135);
    gdi_arcfill(d, ink(0x0F0F), 98, 34, 28, 28, 270, -60);
    // Polygons.
    const std::int16_t zig_x[6] = {2, 8, 14, 20, 26, 30}, zig_y[6] = {92, 68, 92, 68, 92, 80};
    gdi_poly(d, ink(0x0000), &d21, zig_x, zig_y, 6, false);
    const std::int16_t star_x[5] = {48, 57, 34, 62, 39}, star_y[5] = {66, 94, 76, 76, 94};
    gdi_poly(d, ink(0x000F), nullptr, star_x, star_y, 5, true);
    std::int16_t star2_x[5];
    for (int i = 0; i < 5; ++i) star2_x[i] = static_cast<std::int16_t>(star_x[i] + 32);
    gdi_polyfill(d, ink(0x0F00), star2_x, star_y, 5);
    const std::int16_t tri_x[3] = {98, 126, 104}, tri_y[3] = {66, 72, 94};
    gdi_polyfill(d, ink(0x000F), tri_x, tri_y, 3);
    const std::int16_t in_x[3] = {104, 118, 106}, in_y[3] = {72, 75, 87};
    gdi_poly(d, ink(0x0FF0, 3), nullptr, in_x, in_y, 3, true);
    // An arrow-like pixmap in eight turns, each placed in its own cell.
    const std::uint16_t R = 0x0F00, K = 0x0000, W = 0x0FFF, B = 0x000F;
    const std::uint16_t arrow[4][7] = {{R, K, K, K, K, W, W}, {K, W, W, W, W, K, W}, {B, W, W, W, W, W, K},
                                       {B, B, W, W, W, W, W}};
    std::vector<std::uint8_t> arrow_px;
    for (const auto& row : arrow)
        for (std::uint16_t v : row) {
            arrow_px.push_back(static_cast<std::uint8_t>(v));
            arrow_px.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    const GDI_PIXMAP arrow_pm{GDI_TYPE_RGB444, 7, 4, arrow_px.data()};
    const int codes[8] = {0, 1, 2, 4, 8, 9, 10, 12};
    for (int i = 0; i < 8; ++i) {
        const int cx = 2 + (i % 4) * 15, cy = 98 + (i / 4) * 15;
        gdi_fillrect(d, ink(0x0CCC), static_cast<std::int16_t>(cx - 1), static_cast<std::int16_t>(cy - 1), 9, 9);
        GDI_CONTEXT r = Context(0);
        r.attribute = static_cast<std::uint8_t>(codes[i]);
        r.anchor_x = static_cast<std::int16_t>(i % 4);
        r.anchor_y = static_cast<std::int16_t>(i / 4 + 1);
        const auto [px, py] = Placed(codes[i], cx, cy, 7, 4, r.anchor_x, r.anchor_y);
        gdi_pixmap(d, &r, &arrow_pm, static_cast<std::int16_t>(px), static_cast<std::int16_t>(py));
    }
    // An ARGB 4444 ramp of alpha over stripes.
    for (int i = 0; i < 4; ++i)
        gdi_fillrect(d, ink(i % 2 ? 0x000F : 0x0F00), static_cast<std::int16_t>(66 + 7 * i), 98, 7, 28);
    std::vector<std::uint8_t> ramp;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const std::uint16_t v = static_cast<std::uint16_t>((x * 16 / 24) << 12 | 0x0FF0);
            ramp.push_back(static_cast<std::uint8_t>(v));
            ramp.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    const GDI_PIXMAP ramp_pm{GDI_TYPE_ARGB4444, 24, 24, ramp.data()};
    gdi_pixmap(d, ink(0), &ramp_pm, 68, 100);
    // Blends, and an oval cut by the display's corner.
    gdi_fillrect(d, ink(0x000F), 98, 98, 14, 28);
    GDI_CONTEXT blend = Context(0x0F00, GDI_ATTRIB_BLEND);
    blend.blend = 50;
    gdi_fillrect(d, &blend, 100, 100, 20, 10);
    blend.fg = 0x00F0;
    blend.blend = 25;
    gdi_ovalfill(d, &blend, 100, 106, 20, 12);
    gdi_oval(d, ink(0x0000, 2), nullptr, 112, 112, 40, 40);
    EXPECT_TRUE(golden::MatchesGolden("gdi_shapes", s.disp));
}

// ---- Fonts by number ----

class FontNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        pack_test::PackFile::UseRunDirectoryPack();
        ASSERT_GT(font_load_all(), 0);
    }
};

// The lookup by family and style number answers as the one by names: the
// same records, another style of a known family, and no font for a family
// that has none.
TEST_F(FontNumbers, AnswerAsTheNamesDo) {
    for (std::size_t i = 0; i < font_count(); ++i) {
        const gdi_font_record* f = font_at(i);
        const gdi_font_record* by_number = nullptr;
        EXPECT_EQ(font_find(f->family, f->style, &by_number), FONT_FOUND) << f->family_name;
        const gdi_font_record* by_name = nullptr;
        font_find_by_name(f->family_name, f->style_name, &by_name);
        EXPECT_EQ(by_number, by_name) << f->family_name << " " << f->style_name;
    }
    const gdi_font_record* font = nullptr;
    const gdi_font_record* velto16 = nullptr;
    font_find_by_name("velto_16", "norm", &velto16);
    ASSERT_NE(velto16, nullptr);
    // Family 2 has no style 1: its style 2 font.
    EXPECT_EQ(font_find(velto16->family, 1, &font), FONT_OTHER_STYLE);
    EXPECT_EQ(font, velto16);
    // Family 3 has only a bold style: that one.
    const gdi_font_record* velto23 = nullptr;
    font_find_by_name("velto_23", "bold", &velto23);
    EXPECT_EQ(font_find(velto23->family, 2, &font), FONT_OTHER_STYLE);
    EXPECT_EQ(font, velto23);
    // No family 0 or 200.
    for (std::uint8_t family : {0, 200}) {
        font = velto16;
        EXPECT_EQ(font_find(family, 2, &font), FONT_NOT_FOUND);
        EXPECT_EQ(font, nullptr);
    }
}

}  // namespace

}  // namespace gdi_shapes_test
