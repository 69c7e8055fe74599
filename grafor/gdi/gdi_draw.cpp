// The drawing primitives: pixels, lines, rectangles, fills, colour
// replacement, pixmaps and text.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "gdi.h"
#include "gdi_internal.h"

namespace gdi_detail {

// Every drawing routine here starts from this box: the display's own area cut by the context's
// clip rectangle. A clip width or height of zero or less gives an empty box, so nothing is drawn.
Box ClipBox(const GDI_DISPLAY& d, const GDI_CONTEXT& ctx) {
    const Box display{0, 0, d.width, d.height};
    return Intersect(display, ctx.clip_x, ctx.clip_y, ctx.clip_width, ctx.clip_height);
}

// Boxes are half-open: x0 and y0 are inside, x1 and y1 are just past the end. Rectangles that miss
// each other give a box whose end lies at or before its start: a clip of 0..10 against x = 20,
// width 5 gives x0 = 20, x1 = 10. Callers must test empty() or loop with y < y1 and x < x1, and
// not take x1 - x0 as a size before that.
Box Intersect(const Box& clip, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return Box{0, 0, 0, 0};
    return Box{std::max(clip.x0, x), std::max(clip.y0, y), std::min(clip.x1, x + width), std::min(clip.y1, y + height)};
}

// The four coefficients map a source offset to a destination offset. Each result is a quarter turn
// or a mirrored form of one, and two codes share it, so 1 and 28 turn alike. The first three
// results are pure rotations, the next four also mirror. Any other code, 0 included, leaves the
// picture unturned.
Turn TurnOf(std::uint8_t code) {
    switch (code) {
    case 1:
    case 28: return Turn{0, -1, 1, 0};
    case 2:
    case 24: return Turn{-1, 0, 0, -1};
    case 4:
    case 25: return Turn{0, 1, -1, 0};
    case 8:
    case 18: return Turn{1, 0, 0, -1};
    case 9:
    case 20: return Turn{0, -1, -1, 0};
    case 10:
    case 16: return Turn{-1, 0, 0, 1};
    case 12:
    case 17: return Turn{0, 1, 1, 0};
    default: return Turn{1, 0, 0, 1};
    }
}

// Moves the origin so that the anchor pixel stays where it would be without the turn. For a half
// turn about anchor (10, 5), x grows by 10 - (-10) = 20 and y by 10; the anchor's turned offset of
// (-10, -5) then brings it back to x + 10, y + 5.
void TurnedOrigin(const GDI_CONTEXT& ctx, const Turn& t, std::int32_t* x, std::int32_t* y) {
    if (t.identity()) return;
    *x += ctx.anchor_x - t.X(ctx.anchor_x, ctx.anchor_y);
    *y += ctx.anchor_y - t.Y(ctx.anchor_x, ctx.anchor_y);
}

// Expects x and y already moved by TurnedOrigin. They are where source pixel (0, 0) lands, which
// after a turn need not be the top left corner of the result.
Box TurnedBox(const Box& clip, const Turn& t, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height) {
    if (width <= 0 || height <= 0) return Box{0, 0, 0, 0};
    // The far corner's turned offset gives the whole extent, as the near corner's is (0, 0). A 4
    // by 3 source under a half turn has ax = -3 and ay = -2, so the box starts at x - 3, y - 2 and
    // is again 4 by 3; a quarter turn swaps the two sizes.
    const std::int32_t ax = t.X(width - 1, height - 1), ay = t.Y(width - 1, height - 1);
    const std::int32_t left = x + std::min(0, ax), top = y + std::min(0, ay);
    return Intersect(clip, left, top, std::abs(ax) + 1, std::abs(ay) + 1);
}

// Both colours are taken apart into 8-bit channels, each by its own type, mixed there and packed
// as dtype. This lets the source and the display differ in format; under is the display's present
// pixel.
std::uint32_t OverByAlpha(std::uint8_t stype, std::uint32_t raw, std::uint8_t dtype, std::uint32_t under,
                          std::uint32_t a) {
    std::uint8_t r0, g0, b0, r1, g1, b1;
    gdi_color_to_rgb(stype, raw, &r0, &g0, &b0);
    gdi_color_to_rgb(dtype, under, &r1, &g1, &b1);
    const auto mix = [a](std::uint8_t s, std::uint8_t t) {
        // Adding 127 rounds to the nearest value. With a = 128, a channel of 255 over 0 gives
        // (32640 + 127) / 255 = 128, while a = 255 returns the source channel exactly.
        return static_cast<std::uint8_t>((s * a + t * (255u - a) + 127u) / 255u);
    };
    return gdi_rgb_to_color(dtype, mix(r0, r1), mix(g0, g1), mix(b0, b1));
}

namespace {
// Pixels are stored low byte first whatever the host's order, so this and Put16 work byte by byte.
std::uint32_t Get16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
}  // namespace

// Returns the raw stored value, not yet converted to any other type. Nothing is checked against
// the bitmap's size, so coordinates must already be clipped; a negative one would turn into a huge
// unsigned index. WritePixel must keep exactly the same layouts.
std::uint32_t ReadPixel(const std::uint8_t* px, std::uint8_t type, std::uint32_t stride, std::uint32_t width,
                        std::int32_t x, std::int32_t y) {
    const std::uint32_t ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    const std::uint8_t* row = px + uy * stride;
    switch (type) {
    // In the _VER types a byte holds a vertical strip of one column, so the pitch is width and
    // stride is not used. At width 128, pixel (3, 10) is in byte 1 * 128 + 3 = 131, bit 2.
    case GDI_TYPE_MONO_VER: return (px[(uy / 8) * width + ux] >> (uy % 8)) & 1;
    case GDI_TYPE_GREY2_VER: return (px[(uy / 4) * width + ux] >> (2 * (uy % 4))) & 3;
    case GDI_TYPE_GREY4_B:
    // The even pixel of a pair sits in the high nibble.
    case GDI_TYPE_GREY4: return (row[ux / 2] >> (ux % 2 ? 0 : 4)) & 0xF;
    case GDI_TYPE_RGB332: return row[ux];
    case GDI_TYPE_GREY2:
    case GDI_TYPE_MONO_ALPHA: return (row[ux / 4] >> (6 - 2 * (ux % 4))) & 3;
    case GDI_TYPE_MONO_HOR: return (row[ux / 8] >> (7 - ux % 8)) & 1;
    case GDI_TYPE_RGB444_PACKED: {
        // Two pixels share three bytes. Pixel 0 is byte 0 and the high nibble of byte 1; pixel 1
        // starts at 3 / 2 = 1, taking the low nibble of byte 1 and all of byte 2; pixel 2 starts
        // afresh at byte 3.
        const std::uint8_t* p = row + (ux * 3) / 2;
        return ux % 2 ? ((p[0] & 0xFu) << 8 | p[1]) : (static_cast<std::uint32_t>(p[0]) << 4 | p[1] >> 4);
    }
    case GDI_TYPE_RGB444:
    case GDI_TYPE_ARGB4444:
    case GDI_TYPE_RGB565: return Get16(row + 2 * ux);
    case GDI_TYPE_RGB888:
    case GDI_TYPE_ARGB8888: return Get16(row + 4 * ux) | Get16(row + 4 * ux + 2) << 16;
    default: return 0;
    }
}

// The counterpart of ReadPixel, with the same demand for clipped coordinates. Types the switch
// does not list are left untouched.
void WritePixel(std::uint8_t* px, std::uint8_t type, std::uint32_t stride, std::uint32_t width, std::int32_t x,
                std::int32_t y, std::uint32_t v) {
    const std::uint32_t ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    std::uint8_t* row = px + uy * stride;
    const auto set_bits = [](std::uint8_t& byte, unsigned shift, unsigned mask, std::uint32_t value) {
        // Clears only the pixel's own bits before setting them, since its neighbours live in the
        // same byte.
        byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | ((value & mask) << shift));
    };
    switch (type) {
    case GDI_TYPE_MONO_VER: set_bits(px[(uy / 8) * width + ux], uy % 8, 1, v); break;
    case GDI_TYPE_GREY2_VER: set_bits(px[(uy / 4) * width + ux], 2 * (uy % 4), 3, v); break;
    case GDI_TYPE_GREY4_B:
    case GDI_TYPE_GREY4: set_bits(row[ux / 2], ux % 2 ? 0 : 4, 0xF, v); break;
    case GDI_TYPE_RGB332: row[ux] = static_cast<std::uint8_t>(v); break;
    case GDI_TYPE_GREY2:
    case GDI_TYPE_MONO_ALPHA: set_bits(row[ux / 4], 6 - 2 * (ux % 4), 3, v); break;
    case GDI_TYPE_MONO_HOR: set_bits(row[ux / 8], 7 - ux % 8, 1, v); break;
    case GDI_TYPE_RGB444_PACKED: {
        std::uint8_t* p = row + (ux * 3) / 2;
        if (ux % 2) {
            // An odd pixel must keep the high nibble of its first byte, which belongs to the even
            // pixel before it; the even branch likewise keeps the low nibble of its second byte.
            p[0] = static_cast<std::uint8_t>((p[0] & 0xF0) | ((v >> 8) & 0xF));
            p[1] = static_cast<std::uint8_t>(v);
        } else {
            p[0] = static_cast<std::uint8_t>(v >> 4);
            p[1] = static_cast<std::uint8_t>((p[1] & 0x0F) | ((v & 0xF) << 4));
        }
        break;
    }
    // The unused top nibble is stored as 0, whatever the caller passes.
    case GDI_TYPE_RGB444: Put16(row + 2 * ux, v & 0x0FFF); break;
    case GDI_TYPE_ARGB4444:
    case GDI_TYPE_RGB565: Put16(row + 2 * ux, v); break;
    case GDI_TYPE_RGB888:
    case GDI_TYPE_ARGB8888:
        Put16(row + 4 * ux, v);
        Put16(row + 4 * ux + 2, v >> 16);
        break;
    default: break;
    }
}

// Takes the mode, background and blend level once, so later changes to the context do not reach an
// existing painter. The display is held by pointer and must outlive it.
Painter::Painter(GDI_DISPLAY* d, const GDI_CONTEXT* ctx)
    : d_(d), mask_(gdi_type_value_mask(d->type)), bg_(ctx->bg), blend_(ctx->blend) {
    gdi_bitmap_geometry(d->type, d->width, d->height, &stride_, nullptr);
    const std::uint16_t mode = ctx->mode;
    // XOR wins when both XOR and BLEND are set; gdi_pixmap picks its row operation in the same
    // order.
    op_ = (mode & GDI_ATTRIB_XOR) ? Op::Xor : (mode & GDI_ATTRIB_BLEND) ? Op::Blend : Op::Copy;
    // Plot and Fill do not look at this flag. Callers must drop background pixels themselves
    // before they plot.
    transparent_ = (mode & (GDI_ATTRIB_TRANSPARENT | GDI_ATTRIB_TRANSPARENT_BG)) != 0;
}

// Writes one pixel under the mode without any clipping; the caller must have cut x and y to the
// display. Only the plain copy can skip reading the old pixel.
void Painter::Plot(std::int32_t x, std::int32_t y, std::uint32_t colour) {
    const std::uint8_t type = d_->type;
    if (op_ == Op::Copy) {
        WritePixel(d_->pixels, type, stride_, d_->width, x, y, colour & mask_);
        return;
    }
    const std::uint32_t old = ReadPixel(d_->pixels, type, stride_, d_->width, x, y);
    std::uint32_t value;
    if (op_ == Op::Xor) {
        // The inverse of the colour is applied, so all ones leaves the pixel alone and 0 inverts
        // it. With a mask of 0xFFF, colour 0xF00 over 0x123 gives 0x123 ^ 0x0FF = 0x1DC; plotting
        // the same colour again restores 0x123.
        value = old ^ (~colour & mask_);
    } else {
        std::uint8_t sr, sg, sb, dr, dg, db;
        gdi_color_to_rgb(type, colour, &sr, &sg, &sb);
        gdi_color_to_rgb(type, old, &dr, &dg, &db);
        // The blend level is a percentage of the new colour. Without the cap, 100 - f would wrap
        // around as unsigned. At 25, a channel of 200 over 100 gives (5000 + 7500) / 100 = 125,
        // with fractions dropped.
        const std::uint32_t f = std::min<std::uint32_t>(blend_, 100);
        const auto mix = [f](std::uint8_t s, std::uint8_t t) {
            return static_cast<std::uint8_t>((s * f + t * (100 - f)) / 100);
        };
        value = gdi_rgb_to_color(type, mix(sr, dr), mix(sg, dg), mix(sb, db));
    }
    WritePixel(d_->pixels, type, stride_, d_->width, x, y, value & mask_);
}

// The box must already lie within the display. Transparency is not considered here; FillArea
// decides that before calling.
void Painter::Fill(const Box& box, std::uint32_t colour) {
    if (box.empty()) return;
    // Only a plain copy can repeat one row, because XOR and blend results depend on what each
    // pixel held before. Types that pack several pixels into a byte also go through Plot, since a
    // box edge may fall inside a byte.
    if (op_ == Op::Copy && (d_->type == GDI_TYPE_RGB444 || d_->type == GDI_TYPE_ARGB4444 ||
                            d_->type == GDI_TYPE_RGB565 || d_->type == GDI_TYPE_RGB332)) {
        // Rows of whole bytes: the first row, then copies of it.
        const std::uint32_t bytes = d_->type == GDI_TYPE_RGB332 ? 1 : 2;
        const std::size_t span = static_cast<std::size_t>(box.x1 - box.x0) * bytes;
        std::uint8_t* first = d_->pixels + static_cast<std::size_t>(box.y0) * stride_ + box.x0 * bytes;
        const std::uint32_t v = colour & mask_;
        for (std::size_t i = 0; i < span; i += bytes) {
            first[i] = static_cast<std::uint8_t>(v);
            if (bytes == 2) first[i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        for (std::int32_t y = box.y0 + 1; y < box.y1; ++y)
            std::memcpy(first + static_cast<std::size_t>(y - box.y0) * stride_, first, span);
        return;
    }
    for (std::int32_t y = box.y0; y < box.y1; ++y)
        for (std::int32_t x = box.x0; x < box.x1; ++x) Plot(x, y, colour);
}

}  // namespace gdi_detail

using gdi_detail::Box;
using gdi_detail::Painter;

namespace {

// Public entry points call this before they touch the display. The type bound also matters to
// gdi_color_replace, which uses the type as a table index.
bool Usable(const GDI_DISPLAY* disp, const GDI_CONTEXT* ctx) {
    return disp && ctx && disp->pixels && disp->type < GDI_TYPE_COUNT;
}

// A pattern bit: the ink's rows are bytes, the leftmost pixel in bit 7.
bool PatternBit(const std::uint8_t* ink, std::int32_t x, std::int32_t y) {
    // The 8 by 8 pattern is tied to display coordinates, not to the filled rectangle, so
    // neighbouring fills join without a seam.
    return (ink[y & 7] >> (7 - (x & 7))) & 1;
}

// Fills a rectangle with fg or the ink pattern under the mode.
void FillArea(Painter& p, const GDI_CONTEXT& ctx, const Box& box, bool use_ink) {
    if (box.empty()) return;
    if (!use_ink || !ctx.ink) {
        // A solid fill in the background colour has nothing to show in a transparent mode, so the
        // whole box is skipped at once instead of pixel by pixel.
        if (p.transparent() && p.is_background(ctx.fg)) return;
        p.Fill(box, ctx.fg);
        return;
    }
    for (std::int32_t y = box.y0; y < box.y1; ++y)
        for (std::int32_t x = box.x0; x < box.x1; ++x) {
            const std::uint32_t colour = PatternBit(ctx.ink, x, y) ? ctx.fg : ctx.bg;
            if (p.transparent() && p.is_background(colour)) continue;
            p.Plot(x, y, colour);
        }
}

// A pixel of a stroke in the clip box.
void StrokePixel(Painter& p, const Box& clip, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    // Strokes are clipped one pixel at a time because a line may leave the box and come back, or
    // have only part of its width inside.
    if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) return;
    p.Plot(x, y, colour);
}

}  // namespace

void gdi_pixel(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y) {
    if (!Usable(disp, ctx)) return;
    Painter p(disp, ctx);
    if (p.transparent() && p.is_background(ctx->fg)) return;
    StrokePixel(p, gdi_detail::ClipBox(*disp, *ctx), x, y, ctx->fg);
}

void gdi_line(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x1, std::int16_t y1, std::int16_t x2,
              std::int16_t y2) {
    if (!Usable(disp, ctx)) return;
    Painter p(disp, ctx);
    const Box clip = gdi_detail::ClipBox(*disp, *ctx);
    if (clip.empty()) return;
    // The wider of the two pen settings counts, with 1 as the least, so zero or negative settings
    // still draw a thin line.
    const std::int32_t width = std::max<std::int32_t>({ctx->pen_width, ctx->thickness, 1});
    // An even width puts its extra pixel on the higher coordinate: width 4 runs from -1 to +2
    // around the line, width 3 from -1 to +1.
    const std::int32_t before = (width - 1) / 2, after = width / 2;
    // The ink word of a line is a 32-bit pattern along it: set bits fg,
    // clear bits bg.
    std::uint32_t pattern = 0xFFFFFFFFu;
    // Four bytes are read here, low byte first, while fills read eight from the same pointer. The
    // last byte is widened before its shift so that its top bit does not land in a signed int's
    // sign bit.
    if (ctx->ink)
        pattern = static_cast<std::uint32_t>(ctx->ink[0] | ctx->ink[1] << 8 | ctx->ink[2] << 16) |
                  static_cast<std::uint32_t>(ctx->ink[3]) << 24;

    std::int32_t x = x1, y = y1;
    const std::int32_t dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
    const std::int32_t sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
    // The width is spread across the line's main direction: up and down for a mostly horizontal
    // line or an exact diagonal, sideways for a steep one.
    const bool x_major = dx >= -dy;
    // Bresenham's walk for all directions, with dy kept negative. From (0, 0) to (4, 2) err starts
    // at 4 - 2 = 2 and the points are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
    std::int32_t err = dx + dy;
    for (std::uint32_t step = 0;; ++step) {
        // Bit 0 belongs to the first end point and the pattern repeats after 32 steps. Steps
        // outside the clip box are counted too, so clipping does not shift the dashes.
        const std::uint32_t colour = (pattern >> (step % 32)) & 1 ? ctx->fg : ctx->bg;
        if (!(p.transparent() && p.is_background(colour))) {
            for (std::int32_t o = -before; o <= after; ++o) {
                if (x_major)
                    StrokePixel(p, clip, x, y + o, colour);
                else
                    StrokePixel(p, clip, x + o, y, colour);
            }
        }
        // Tested after drawing, so both end points are drawn and a line whose ends coincide still
        // gives one dot.
        if (x == x2 && y == y2) break;
        // e2 is taken before either update, because both tests must judge the same error; a
        // diagonal step passes both.
        const std::int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Draws an outline of the context's thickness, growing inwards from the given rectangle. It uses
// fg alone and ignores the ink pattern.
void gdi_rect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y, std::int16_t width,
              std::int16_t height) {
    if (!Usable(disp, ctx) || width <= 0 || height <= 0) return;
    Painter p(disp, ctx);
    const Box clip = gdi_detail::ClipBox(*disp, *ctx);
    const std::int32_t t = std::max<std::int32_t>(ctx->thickness, 1);
    const std::int32_t w = width, h = height;
    // Once opposite sides meet there is no hole left, so one solid fill does it. This also keeps h
    // - 2 * t positive below.
    if (2 * t >= w || 2 * t >= h) {
        FillArea(p, *ctx, gdi_detail::Intersect(clip, x, y, w, h), false);
        return;
    }
    // The side bars lie between the top and bottom bars, so corners are painted once; painting
    // them twice would undo an XOR and double a blend. At 10 by 6 with thickness 2, the bars take
    // rows 0-1 and 4-5, the sides rows 2-3.
    FillArea(p, *ctx, gdi_detail::Intersect(clip, x, y, w, t), false);
    FillArea(p, *ctx, gdi_detail::Intersect(clip, x, y + h - t, w, t), false);
    FillArea(p, *ctx, gdi_detail::Intersect(clip, x, y + t, t, h - 2 * t), false);
    FillArea(p, *ctx, gdi_detail::Intersect(clip, x + w - t, y + t, t, h - 2 * t), false);
}

void gdi_fillrect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y, std::int16_t width,
                  std::int16_t height) {
    if (!Usable(disp, ctx)) return;
    Painter p(disp, ctx);
    // A width or height of zero or less needs no test of its own: Intersect returns an empty box
    // and FillArea leaves at once.
    FillArea(p, *ctx, gdi_detail::Intersect(gdi_detail::ClipBox(*disp, *ctx), x, y, width, height), true);
}

void gdi_color_replace(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint16_t c1, std::uint16_t c2, std::int16_t x,
                       std::int16_t y, std::int16_t width, std::int16_t height) {
    if (!Usable(disp, ctx)) return;
    const Box box = gdi_detail::Intersect(gdi_detail::ClipBox(*disp, *ctx), x, y, width, height);
    if (box.empty()) return;
    // The table's functions are given the last column and row, hence the - 1 on the half-open box.
    // The empty test must come first, or these corners would be reversed.
    gdi_color_replace_methods[disp->type](box.x0, box.y0, box.x1 - 1, box.y1 - 1, disp->pixels, disp->width, ctx->fg,
                                          ctx->bg, c1, c2, ctx->mode);
}

// Handles any turn, mask, palette and pair of types, one pixel at a time. It does not check its
// pointers or types; gdi_pixmap does that before calling.
void gdi_detail::PixmapPerPixel(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_PIXMAP* pm, std::int32_t x,
                                 std::int32_t y) {
    const gdi_detail::Turn turn = gdi_detail::TurnOf(ctx->attribute);
    gdi_detail::TurnedOrigin(*ctx, turn, &x, &y);
    const Box box = gdi_detail::TurnedBox(gdi_detail::ClipBox(*disp, *ctx), turn, x, y, pm->width, pm->height);
    if (box.empty()) return;
    Painter p(disp, ctx);
    // Alpha pixels over a display without alpha are laid over what is there.
    const bool over = gdi_detail::HasAlpha(pm->type) && !gdi_detail::HasAlpha(disp->type);
    std::uint32_t dstride = 0;
    gdi_bitmap_geometry(disp->type, disp->width, disp->height, &dstride, nullptr);
    std::uint32_t stride = 0, mask_stride = 0;
    gdi_bitmap_geometry(pm->type, static_cast<std::uint16_t>(pm->width), static_cast<std::uint16_t>(pm->height),
                        &stride, nullptr);
    const GDI_PIXMAP* mask = ctx->mask;
    // A mask that has no pixels, a wrong type or no area is treated as no mask at all, so the
    // pixmap is drawn whole.
    if (mask && (!mask->pixels || mask->type != GDI_TYPE_MONO_HOR || mask->width <= 0 || mask->height <= 0))
        mask = nullptr;
    if (mask)
        gdi_bitmap_geometry(GDI_TYPE_MONO_HOR, static_cast<std::uint16_t>(mask->width),
                            static_cast<std::uint16_t>(mask->height), &mask_stride, nullptr);
    const GDI_PALETTE* palette = ctx->ptr_palette;
    const bool one_bit = pm->type == GDI_TYPE_MONO_VER || pm->type == GDI_TYPE_MONO_HOR;
    const std::uint32_t source_mask = gdi_type_value_mask(pm->type);
    // The background is compared in the pixmap's own format, before conversion. For 4-4-4-4 the
    // alpha nibble is left out, so a bg of 0xF123 also matches a pixel of 0x5123.
    const std::uint32_t bg_raw = pm->type == GDI_TYPE_ARGB4444 ? ctx->bg & 0x0FFFu : ctx->bg & source_mask;
    for (std::int32_t dy = box.y0; dy < box.y1; ++dy) {
        for (std::int32_t dx = box.x0; dx < box.x1; ++dx) {
            // The loop walks the destination and turns each offset back to a source pixel, so
            // every pixel of the box is visited exactly once whatever the turn.
            const std::int32_t sx = turn.U(dx - x, dy - y), sy = turn.V(dx - x, dy - y);
            if (mask) {
                // The mask is read at source coordinates and so turns with the pixmap. Pixels
                // beyond the mask's size count as masked out.
                if (sx >= mask->width || sy >= mask->height ||
                    !gdi_detail::ReadPixel(mask->pixels, GDI_TYPE_MONO_HOR, mask_stride, mask->width, sx, sy))
                    continue;
            }
            const std::uint32_t raw =
                gdi_detail::ReadPixel(pm->pixels, pm->type, stride, static_cast<std::uint32_t>(pm->width), sx, sy);
            std::uint32_t colour;
            if (one_bit) {
                // For one-bit pixmaps the clear bits are the background, whatever colour bg or the
                // palette would give them.
                if (p.transparent() && raw == 0) continue;
                // Palette entries are used as display colours without conversion. A palette of one
                // entry colours only the clear bits; set bits then fall back to fg.
                colour = palette && palette->count > raw ? gdi_palette_colour(palette, raw) : raw ? ctx->fg : ctx->bg;
            } else {
                const std::uint32_t key = pm->type == GDI_TYPE_ARGB4444 ? raw & 0x0FFFu : raw;
                if (p.transparent() && key == bg_raw) continue;
                if (palette && raw < palette->count) {
                    colour = gdi_palette_colour(palette, raw);
                } else {
                    colour = gdi_convert_colour(pm->type, raw, disp->type);
                    if (over) {
                        const std::uint32_t a = gdi_detail::AlphaOf(pm->type, raw);
                        // Clear pixels must be skipped rather than plotted, because an XOR or
                        // blend would still change the display.
                        if (a == 0) continue;
                        if (a < 255)
                            colour = gdi_detail::OverByAlpha(
                                pm->type, raw, disp->type,
                                gdi_detail::ReadPixel(disp->pixels, disp->type, dstride, disp->width, dx, dy), a);
                    }
                }
            }
            p.Plot(dx, dy, colour);
        }
    }
}

namespace {

// Load16 and Store16 use the host's byte order and agree with Get16 and Put16 only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little, "16-bit pixels are read as host words");

bool Sixteen(std::uint8_t type) {
    return type == GDI_TYPE_RGB444 || type == GDI_TYPE_ARGB4444 || type == GDI_TYPE_RGB565;
}
// The copy through memcpy allows odd addresses, which a cast to a 16-bit pointer would not.
std::uint32_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Store16(std::uint8_t* p, std::uint32_t v) {
    const auto w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
}

// Used as a template argument, so each operation gets its own loop and the choice costs nothing
// per pixel.
enum class RowOp { Copy, Xor, Blend };

// A pixmap onto a display of 16-bit pixels, a row at a time: the clipping
// against the mask, the operation and the colour conversion are chosen once
// per row; rows of the same colours with no palette or mask are copied as
// rows. Every pixel ends as PixmapPerPixel leaves it.
template <RowOp kOp>
void PixmapRows16(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_PIXMAP* pm, std::int32_t x, std::int32_t y,
                  const Box& box, const GDI_PIXMAP* mask) {
    // Relies on gdi_pixmap's choices: a 16-bit display, no turn, a box already clipped and not
    // empty, and pixels that do not share memory with the display. Any change to the colour rules
    // here has to be made in PixmapPerPixel too.
    const std::uint8_t dtype = disp->type, stype = pm->type;
    const std::uint32_t dmask = gdi_type_value_mask(dtype);
    std::uint32_t dstride = 0, stride = 0, mask_stride = 0;
    gdi_bitmap_geometry(dtype, disp->width, disp->height, &dstride, nullptr);
    gdi_bitmap_geometry(stype, static_cast<std::uint16_t>(pm->width), static_cast<std::uint16_t>(pm->height), &stride,
                        nullptr);
    if (mask)
        gdi_bitmap_geometry(GDI_TYPE_MONO_HOR, static_cast<std::uint16_t>(mask->width),
                            static_cast<std::uint16_t>(mask->height), &mask_stride, nullptr);
    const bool transparent = (ctx->mode & (GDI_ATTRIB_TRANSPARENT | GDI_ATTRIB_TRANSPARENT_BG)) != 0;
    const bool one_bit = stype == GDI_TYPE_MONO_VER || stype == GDI_TYPE_MONO_HOR;
    const bool src16 = Sixteen(stype);
    // Pixels without alpha onto a display with alpha gain an opaque alpha
    // through the conversion.
    const bool same_colours = stype == dtype || (stype == GDI_TYPE_ARGB4444 && dtype == GDI_TYPE_RGB444);
    const GDI_PALETTE* palette = ctx->ptr_palette;
    const std::uint32_t palette_count = palette ? palette->count : 0;
    const std::uint32_t key_mask = stype == GDI_TYPE_ARGB4444 ? 0x0FFFu : 0xFFFFFFFFu;
    const std::uint32_t bg_raw = stype == GDI_TYPE_ARGB4444 ? ctx->bg & 0x0FFFu : ctx->bg & gdi_type_value_mask(stype);
    const std::uint32_t f = std::min<std::uint32_t>(ctx->blend, 100);
    // Whole rows qualify only if no pixel needs a lookup, a mask test or the old value for its
    // operation. A palette with no entries counts as none. Equal colours also mean a 16-bit
    // source, which the 2-byte steps below depend on.
    const bool rows_as_rows = kOp == RowOp::Copy && same_colours && !mask && palette_count == 0;

    for (std::int32_t dy = box.y0; dy < box.y1; ++dy) {
        const std::int32_t sy = dy - y;
        std::int32_t x1 = box.x1;
        const std::uint8_t* mrow = nullptr;
        if (mask) {
            if (sy >= mask->height) continue;
            // Cuts the row at the mask's right edge. The result may lie left of box.x0; the pixel
            // loop then does not run, and the row copies, which need x1 above box.x0, are used
            // only without a mask.
            x1 = std::min<std::int32_t>(x1, x + mask->width);
            mrow = mask->pixels + static_cast<std::size_t>(sy) * mask_stride;
        }
        std::uint8_t* drow = disp->pixels + static_cast<std::size_t>(dy) * dstride;
        const std::uint8_t* srow = pm->pixels + static_cast<std::size_t>(sy) * stride;
        if (rows_as_rows) {
            const std::uint8_t* s = srow + 2 * static_cast<std::size_t>(box.x0 - x);
            std::uint8_t* d = drow + 2 * static_cast<std::size_t>(box.x0);
            const std::size_t n = static_cast<std::size_t>(x1 - box.x0);
            // A full mask means the type has no unused bits to clear, so the row can be copied as
            // it is; otherwise each pixel is cut to the display's bits.
            if (!transparent && dmask == 0xFFFFu) {
                std::memcpy(d, s, 2 * n);
            } else if (!transparent) {
                for (std::size_t i = 0; i < n; ++i) Store16(d + 2 * i, Load16(s + 2 * i) & dmask);
            } else {
                // The kept pixels are written back as they were: a select
                // in place of a branch on every pixel.
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint32_t v = Load16(s + 2 * i), old = Load16(d + 2 * i);
                    Store16(d + 2 * i, (v & key_mask) != bg_raw ? v & dmask : old);
                }
            }
            continue;
        }
        for (std::int32_t dx = box.x0; dx < x1; ++dx) {
            const std::int32_t sx = dx - x;
            if (mrow && !((mrow[sx / 8] >> (7 - sx % 8)) & 1)) continue;
            const std::uint32_t raw = src16 ? Load16(srow + 2 * static_cast<std::size_t>(sx))
                                            : gdi_detail::ReadPixel(pm->pixels, stype, stride,
                                                                    static_cast<std::uint32_t>(pm->width), sx, sy);
            std::uint32_t colour;
            if (one_bit) {
                if (transparent && raw == 0) continue;
                colour = palette_count > raw ? gdi_palette_colour(palette, raw) : raw ? ctx->fg : ctx->bg;
            } else {
                if (transparent && (raw & key_mask) == bg_raw) continue;
                // The raw pixel value is the palette index. With 256 entries, 0x0012 takes entry
                // 18, while 0x0123 (291) is past the end and is converted as a colour.
                if (raw < palette_count)
                    colour = gdi_palette_colour(palette, raw);
                else if (same_colours)
                    colour = raw & dmask;
                else
                    colour = gdi_convert_colour(stype, raw, dtype);
            }
            std::uint8_t* d = drow + 2 * static_cast<std::size_t>(dx);
            if constexpr (kOp == RowOp::Copy) {
                Store16(d, colour & dmask);
            } else if constexpr (kOp == RowOp::Xor) {
                // The same inverted XOR as in Painter::Plot; the blend below likewise repeats its
                // percentage and its dropped fractions.
                Store16(d, (Load16(d) ^ (~colour & dmask)) & dmask);
            } else {
                std::uint8_t sr, sg, sb, tr, tg, tb;
                gdi_color_to_rgb(dtype, colour, &sr, &sg, &sb);
                gdi_color_to_rgb(dtype, Load16(d), &tr, &tg, &tb);
                const auto mix = [f](std::uint8_t a, std::uint8_t b) {
                    return static_cast<std::uint8_t>((a * f + b * (100 - f)) / 100);
                };
                Store16(d, gdi_rgb_to_color(dtype, mix(sr, tr), mix(sg, tg), mix(sb, tb)) & dmask);
            }
        }
    }
}

// Whether two buffers share a byte.
bool Overlap(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b, std::size_t b_size) {
    // Addresses are compared as integers, since ordering pointers into unrelated buffers is not
    // defined by the language. The ranges are half-open: 100..200 and 200..300 do not overlap.
    const auto pa = reinterpret_cast<std::uintptr_t>(a), pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + b_size && pb < pa + a_size;
}

}  // namespace

// Checks the arguments, then picks between the general pixel path and the faster rows for 16-bit
// displays. Both are meant to give the same picture.
void gdi_pixmap(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_PIXMAP* pm, std::int16_t x, std::int16_t y) {
    if (!Usable(disp, ctx) || !pm || !pm->pixels || pm->type >= GDI_TYPE_COUNT) return;
    const gdi_detail::Turn turn = gdi_detail::TurnOf(ctx->attribute);
    std::int32_t first_x = x, first_y = y;
    gdi_detail::TurnedOrigin(*ctx, turn, &first_x, &first_y);
    const Box box = gdi_detail::TurnedBox(gdi_detail::ClipBox(*disp, *ctx), turn, first_x, first_y, pm->width,
                                          pm->height);
    // A pixmap with no width or height also ends here, so the casts to unsigned sizes below see
    // positive values only.
    if (box.empty()) return;
    const GDI_PIXMAP* mask = ctx->mask;
    if (mask && (!mask->pixels || mask->type != GDI_TYPE_MONO_HOR || mask->width <= 0 || mask->height <= 0))
        mask = nullptr;
    // A pixmap read from the display it is drawn on keeps the pixel order.
    const std::size_t source_bytes = gdi_bitmap_size(pm->type, static_cast<std::uint16_t>(pm->width),
                                                     static_cast<std::uint16_t>(pm->height));
    const std::size_t display_bytes = gdi_bitmap_size(disp->type, disp->width, disp->height);
    // Overlap is judged on the whole buffers, not on the rectangle drawn. Turned pixmaps and alpha
    // over a display without it also need the pixel path, as the row code handles neither.
    if (!Sixteen(disp->type) || Overlap(pm->pixels, source_bytes, disp->pixels, display_bytes) ||
        !turn.identity() ||
        (gdi_detail::HasAlpha(pm->type) && !gdi_detail::HasAlpha(disp->type))) {
        // Gets the original x and y, because PixmapPerPixel applies TurnedOrigin itself; passing
        // first_x and first_y would move the picture twice.
        gdi_detail::PixmapPerPixel(disp, ctx, pm, x, y);
        return;
    }
    const std::uint16_t mode = ctx->mode;
    if (mode & GDI_ATTRIB_XOR)
        PixmapRows16<RowOp::Xor>(disp, ctx, pm, x, y, box, mask);
    else if (mode & GDI_ATTRIB_BLEND)
        PixmapRows16<RowOp::Blend>(disp, ctx, pm, x, y, box, mask);
    else
        PixmapRows16<RowOp::Copy>(disp, ctx, pm, x, y, box, mask);
}

std::uint16_t gdi_palette_colour(const GDI_PALETTE* palette, std::uint32_t index) {
    // A missing palette or an index past its end gives colour 0 rather than a read outside the
    // table.
    if (!palette || index >= palette->count) return 0;
    const std::uint8_t* p = palette->colours + 2 * index;
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Draws one glyph with y as the baseline and returns the x for the next one. The advance is worked
// out before the display is checked, so the position is returned even when nothing can be drawn.
std::int16_t gdi_char(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const gdi_font_record* font, std::uint16_t ch,
                      std::int16_t x, std::int16_t y) {
    GDI_GLYPH g{};
    font_get_glyph(font, &g, ch);
    const std::int32_t advance = gdi_glyph_advance(g);
    // Clamped because the sum may leave the 16-bit range of the return value, which would
    // otherwise wrap to the far side.
    const std::int32_t next = std::clamp<std::int32_t>(x + advance, INT16_MIN, INT16_MAX);
    if (!Usable(disp, ctx)) return static_cast<std::int16_t>(next);
    Painter p(disp, ctx);
    const Box clip = gdi_detail::ClipBox(*disp, *ctx);
    const std::int32_t top = y - g.ascent;
    const std::uint16_t mode = ctx->mode;
    // Outside the transparent and XOR modes the glyph's whole cell is painted in bg first, so it
    // replaces what was there. This has to precede the ink, which would be covered otherwise.
    const bool cell = (mode & (GDI_ATTRIB_TRANSPARENT | GDI_ATTRIB_TRANSPARENT_BG | GDI_ATTRIB_XOR)) == 0;
    if (cell && advance > 0) p.Fill(gdi_detail::Intersect(clip, x, top, advance, g.height), ctx->bg);
    const std::int32_t left = x + g.a_space;
    const Box ink = gdi_detail::Intersect(clip, left, top, g.width, g.height);
    // Glyph rows start on whole bytes: a width of 9 takes (9 + 7) / 8 = 2 bytes a row.
    const std::uint32_t row_bytes = (g.width + 7u) / 8u;
    for (std::int32_t py = ink.y0; py < ink.y1; ++py) {
        // Rows and columns count from the unclipped top and left, so a glyph cut by the clip box
        // shows its proper part instead of starting over at the edge.
        const std::uint8_t* row = g.bitmap + static_cast<std::uint32_t>(py - top) * row_bytes;
        for (std::int32_t px = ink.x0; px < ink.x1; ++px) {
            const std::uint32_t bx = static_cast<std::uint32_t>(px - left);
            if ((row[bx / 8] >> (7 - bx % 8)) & 1) p.Plot(px, py, ctx->fg);
        }
    }
    return static_cast<std::int16_t>(next);
}

// Draws length characters beginning at position and returns where the pen ends. Without text it
// returns the run's own x, and without a run 0.
std::int16_t gdi_text(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_TEXT_STR* run) {
    if (!run || !run->text) return run ? run->x : 0;
    std::int16_t x = run->x;
    for (std::uint32_t i = 0; i < run->length; ++i) {
        const std::uint16_t ch = run->text[run->position + i];
        if (run->direction == GDI_TEXT_FLOW_RIGHT_TO_LEFT) {
            GDI_GLYPH g{};
            font_get_glyph(run->font, &g, ch);
            // Right to left, the pen moves before drawing, as gdi_char takes the left edge. From x
            // = 100 with advances of 8 and 6, glyphs are drawn at 92 and 86 and 86 is returned;
            // left to right they go at 100 and 108 and 114 is returned.
            x = static_cast<std::int16_t>(std::clamp<std::int32_t>(x - gdi_glyph_advance(g), INT16_MIN, INT16_MAX));
            gdi_char(disp, ctx, run->font, ch, x, run->y);
        } else {
            x = gdi_char(disp, ctx, run->font, ch, x, run->y);
        }
    }
    return x;
}
