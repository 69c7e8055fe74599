// Dashed lines and rectangles, rounded rectangles, ovals, arcs and polygons.
//
// Every shape is first marked in a coverage map over the part of the clip
// box it may touch, then painted a pixel once. Outlines are walked in order
// so that a dash pattern runs along them; straight pieces are walked only
// where they can reach the clip box, so far-off coordinates cost nothing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gdi.h"
#include "gdi_internal.h"

using gdi_detail::Box;
using gdi_detail::Painter;

namespace {

bool Usable(const GDI_DISPLAY* disp, const GDI_CONTEXT* ctx) {
    return disp && ctx && disp->pixels && disp->type < GDI_TYPE_COUNT;
}

// The pixels a shape sets, over a box of the display.
class Coverage {
public:
    explicit Coverage(const Box& box) : box_(box) {
        if (!box_.empty()) {
            width_ = box_.x1 - box_.x0;
            bits_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(box_.y1 - box_.y0), 0);
        }
    }
    const Box& box() const { return box_; }
    bool empty() const { return box_.empty(); }
    bool Inside(std::int64_t x, std::int64_t y) const {
        return x >= box_.x0 && x < box_.x1 && y >= box_.y0 && y < box_.y1;
    }
    void Set(std::int64_t x, std::int64_t y) {
        if (Inside(x, y)) bits_[Index(x, y)] = 1;
    }
    void Clear(std::int64_t x, std::int64_t y) {
        if (Inside(x, y)) bits_[Index(x, y)] = 0;
    }
    bool Get(std::int64_t x, std::int64_t y) const { return Inside(x, y) && bits_[Index(x, y)]; }
    // The pixels x0 to x1 (inclusive) of a row.
    void Span(std::int64_t y, std::int64_t x0, std::int64_t x1, bool set = true) {
        if (y < box_.y0 || y >= box_.y1) return;
        x0 = std::max<std::int64_t>(x0, box_.x0);
        x1 = std::min<std::int64_t>(x1, box_.x1 - 1);
        for (std::int64_t x = x0; x <= x1; ++x) bits_[Index(x, y)] = set ? 1 : 0;
    }
    // Paints the set pixels in fg, or with `use_ink` in the context's ink
    // pattern, under the mode word.
    void Paint(GDI_DISPLAY* disp, const GDI_CONTEXT& ctx, bool use_ink) const {
        if (empty()) return;
        Painter p(disp, &ctx);
        const bool pattern = use_ink && ctx.ink;
        if (!pattern && p.transparent() && p.is_background(ctx.fg)) return;
        for (std::int32_t y = box_.y0; y < box_.y1; ++y) {
            std::int32_t x = box_.x0;
            while (x < box_.x1) {
                if (!bits_[Index(x, y)]) {
                    ++x;
                    continue;
                }
                std::int32_t end = x;
                while (end < box_.x1 && bits_[Index(end, y)]) ++end;
                if (!pattern) {
                    p.Fill(Box{x, y, end, y + 1}, ctx.fg);
                } else {
                    for (std::int32_t px = x; px < end; ++px) {
                        const bool set = (ctx.ink[y & 7] >> (7 - (px & 7))) & 1;
                        const std::uint32_t colour = set ? ctx.fg : ctx.bg;
                        if (p.transparent() && p.is_background(colour)) continue;
                        p.Plot(px, y, colour);
                    }
                }
                x = end;
            }
        }
    }

private:
    std::size_t Index(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>(y - box_.y0) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x - box_.x0);
    }
    Box box_;
    std::int32_t width_ = 0;
    std::vector<std::uint8_t> bits_;
};

// The on and off pixels of a dash pattern, counted along an outline.
class Dasher {
public:
    explicit Dasher(const GDI_DASH* dash) {
        if (!dash || dash->off == 0) return;
        on_ = dash->on;
        period_ = static_cast<std::uint32_t>(dash->on) + dash->off;
    }
    bool Next() {
        const bool on = period_ == 0 || step_ % period_ < on_;
        ++step_;
        return on;
    }
    void Skip(std::uint64_t steps) { step_ += steps; }
    bool Nothing() const { return period_ != 0 && on_ == 0; }

private:
    std::uint64_t step_ = 0;
    std::uint32_t period_ = 0;  // 0: solid
    std::uint32_t on_ = 0;
};

// The box a shape within (x, y, width, height) can touch, cut by the clip.
Box ShapeBox(const GDI_DISPLAY& d, const GDI_CONTEXT& ctx, std::int64_t x, std::int64_t y, std::int64_t width,
             std::int64_t height) {
    const Box clip = gdi_detail::ClipBox(d, ctx);
    if (clip.empty() || width <= 0 || height <= 0) return Box{0, 0, 0, 0};
    return Box{static_cast<std::int32_t>(std::max<std::int64_t>(clip.x0, x)),
               static_cast<std::int32_t>(std::max<std::int64_t>(clip.y0, y)),
               static_cast<std::int32_t>(std::min<std::int64_t>(clip.x1, x + width)),
               static_cast<std::int32_t>(std::min<std::int64_t>(clip.y1, y + height))};
}

// A straight piece from (x1, y1) to (x2, y2): its pixels in order, the
// first one left out when `skip_first`, each widened across the line by
// `before` and `after` pixels. Steps that cannot reach the coverage box are
// counted for the dash pattern without being walked.
void Segment(Coverage& cov, Dasher& dash, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
             bool skip_first, std::int32_t before = 0, std::int32_t after = 0) {
    const std::int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    const std::int64_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const bool x_major = dx >= dy;
    const std::int64_t n = x_major ? dx : dy, m = x_major ? dy : dx;
    const std::int64_t major0 = x_major ? x1 : y1, major_step = x_major ? sx : sy;
    const std::int64_t minor0 = x_major ? y1 : x1, minor_step = x_major ? sy : sx;
    const Box& b = cov.box();
    // The steps whose major coordinate lies in the box, widened by the pen.
    const std::int64_t lo_edge = (x_major ? b.x0 : b.y0), hi_edge = (x_major ? b.x1 : b.y1) - 1;
    std::int64_t first = skip_first ? 1 : 0, last = n;
    if (cov.empty()) {
        first = last + 1;
    } else if (major_step > 0) {
        first = std::max(first, lo_edge - major0);
        last = std::min(last, hi_edge - major0);
    } else {
        first = std::max(first, major0 - hi_edge);
        last = std::min(last, major0 - lo_edge);
    }
    const std::int64_t start = skip_first ? 1 : 0;
    if (first > last) {
        if (n + 1 > start) dash.Skip(static_cast<std::uint64_t>(n + 1 - start));
        return;
    }
    dash.Skip(static_cast<std::uint64_t>(first - start));
    for (std::int64_t i = first; i <= last; ++i) {
        const bool on = dash.Next();
        if (!on) continue;
        const std::int64_t major = major0 + major_step * i;
        const std::int64_t minor = minor0 + minor_step * (n == 0 ? 0 : (2 * i * m + n) / (2 * n));
        for (std::int32_t o = -before; o <= after; ++o) {
            if (x_major)
                cov.Set(major, minor + o);
            else
                cov.Set(minor + o, major);
        }
    }
    if (n > last) dash.Skip(static_cast<std::uint64_t>(n - last));
}

// The pen of lines: as gdi_line widens them.
void PenOffsets(const GDI_CONTEXT& ctx, std::int32_t* before, std::int32_t* after) {
    const std::int32_t width = std::max<std::int32_t>({ctx.pen_width, ctx.thickness, 1});
    *before = (width - 1) / 2;
    *after = width / 2;
}

// ---- Ellipses ----

// A pixel of an ellipse's outline: its place in the ellipse's rectangle and
// its offset from the centre in half pixels, y upwards.
struct EllipsePoint {
    std::int32_t px, py;
    std::int32_t X, Y;
};

// The outline of the ellipse that fits a w x h rectangle, counter-clockwise
// from three o'clock, each pixel once.
std::vector<EllipsePoint> EllipseLoop(std::int32_t w, std::int32_t h) {
    const std::int64_t A = w - 1, B = h - 1;
    const std::int64_t A2 = A * A, B2 = B * B;
    // The distance of a point from the curve, near enough: the curve's
    // equation over its gradient.
    const auto err = [&](std::int64_t X, std::int64_t Y) {
        const double f = static_cast<double>(X * X * B2 + Y * Y * A2 - A2 * B2);
        const double gx = static_cast<double>(X) * static_cast<double>(B2);
        const double gy = static_cast<double>(Y) * static_cast<double>(A2);
        const double g = std::sqrt(gx * gx + gy * gy);
        return g > 0 ? std::fabs(f) / g : std::fabs(f);
    };
    // The first quadrant: from (A, lowest Y) up to (lowest X, B), each step
    // to the neighbour nearest to the curve.
    std::vector<std::pair<std::int32_t, std::int32_t>> quarter;
    std::int64_t X = A, Y = B % 2;
    const std::int64_t x_min = A % 2;
    quarter.emplace_back(static_cast<std::int32_t>(X), static_cast<std::int32_t>(Y));
    while (X > x_min || Y < B) {
        std::int64_t nx = X, ny = Y;
        if (Y >= B) {
            nx = X - 2;
        } else if (X <= x_min) {
            ny = Y + 2;
        } else {
            const std::int64_t up = err(X, Y + 2), diagonal = err(X - 2, Y + 2), left = err(X - 2, Y);
            if (diagonal <= up && diagonal <= left) {
                nx = X - 2;
                ny = Y + 2;
            } else if (up < left) {
                ny = Y + 2;
            } else {
                nx = X - 2;
            }
        }
        X = nx;
        Y = ny;
        quarter.emplace_back(static_cast<std::int32_t>(X), static_cast<std::int32_t>(Y));
    }
    std::vector<EllipsePoint> loop;
    loop.reserve(4 * quarter.size());
    const auto add = [&](std::int32_t x, std::int32_t y) {
        const EllipsePoint p{static_cast<std::int32_t>((x + A) / 2), static_cast<std::int32_t>((B - y) / 2), x, y};
        if (!loop.empty() && loop.back().px == p.px && loop.back().py == p.py) return;
        loop.push_back(p);
    };
    for (const auto& [x, y] : quarter) add(x, y);
    for (auto it = quarter.rbegin(); it != quarter.rend(); ++it) add(-it->first, it->second);
    for (const auto& [x, y] : quarter) add(-x, -y);
    for (auto it = quarter.rbegin(); it != quarter.rend(); ++it) add(it->first, -it->second);
    while (loop.size() > 1 && loop.back().px == loop.front().px && loop.back().py == loop.front().py) loop.pop_back();
    return loop;
}

// The angle in degrees [0, 360) of an offset from an ellipse's centre, scaled
// so that 45 degrees lies on the corner of its rectangle.
double AngleOf(std::int64_t X, std::int64_t Y, std::int64_t A, std::int64_t B) {
    if (X == 0 && Y == 0) return 0.0;
    const double a = std::atan2(static_cast<double>(Y) * static_cast<double>(std::max<std::int64_t>(A, 1)),
                                static_cast<double>(X) * static_cast<double>(std::max<std::int64_t>(B, 1)));
    double deg = a * 180.0 / 3.14159265358979323846;
    if (deg < 0) deg += 360.0;
    if (deg >= 360.0) deg -= 360.0;
    return deg;
}

// Start and arc turned into a start in [0, 360) and an arc in [0, 360].
void NormaliseArc(std::int32_t* start, std::int32_t* arc) {
    std::int32_t s = *start, a = *arc;
    if (a >= 360 || a <= -360) {
        a = 360;
    } else if (a < 0) {
        s += a;
        a = -a;
    }
    s %= 360;
    if (s < 0) s += 360;
    *start = s;
    *arc = a;
}

// Whether an angle lies in the arc from `start` through `arc` degrees.
bool InArc(double angle, std::int32_t start, std::int32_t arc) {
    if (arc >= 360) return true;
    double rel = angle - start;
    if (rel < 0) rel += 360.0;
    return rel <= arc + 1e-9 || rel >= 360.0 - 1e-9;
}

// The leftmost and rightmost outline pixel of each row of the box, for
// shapes that are one run a row.
struct RowExtent {
    std::vector<std::int64_t> lo, hi;
    std::int32_t y0 = 0;
    explicit RowExtent(const Box& box) : lo(box.empty() ? 0 : box.y1 - box.y0, INT64_MAX),
                                         hi(box.empty() ? 0 : box.y1 - box.y0, INT64_MIN), y0(box.y0) {}
    void Add(std::int64_t x, std::int64_t y) {
        if (y < y0 || y >= y0 + static_cast<std::int64_t>(lo.size())) return;
        const std::size_t i = static_cast<std::size_t>(y - y0);
        lo[i] = std::min(lo[i], x);
        hi[i] = std::max(hi[i], x);
    }
    void Fill(Coverage& cov, bool set = true) const {
        for (std::size_t i = 0; i < lo.size(); ++i)
            if (lo[i] <= hi[i]) cov.Span(y0 + static_cast<std::int64_t>(i), lo[i], hi[i], set);
    }
};

// The pixels of a straight piece, in order, the first one left out when
// `skip_first`.
void LinePixels(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, bool skip_first,
                std::vector<std::pair<std::int64_t, std::int64_t>>& out) {
    const std::int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    const std::int64_t n = std::max(dx, dy);
    for (std::int64_t i = skip_first ? 1 : 0; i <= n; ++i) {
        if (dx >= dy)
            out.emplace_back(x1 + (x2 >= x1 ? i : -i), y1 + (y2 >= y1 ? 1 : -1) * (n == 0 ? 0 : (2 * i * dy + n) / (2 * n)));
        else
            out.emplace_back(x1 + (x2 >= x1 ? 1 : -1) * ((2 * i * dx + n) / (2 * n)), y1 + (y2 >= y1 ? i : -i));
    }
}

// The outline of a rounded rectangle, one pixel wide, each pixel once, in
// order round it. Square corners when either arc size is below 2.
std::vector<std::pair<std::int64_t, std::int64_t>> RoundedPath(std::int64_t x, std::int64_t y, std::int64_t w,
                                                               std::int64_t h, std::int64_t aw, std::int64_t ah) {
    aw = std::min(aw, w);
    ah = std::min(ah, h);
    std::vector<std::pair<std::int64_t, std::int64_t>> corners;
    if (aw < 2 || ah < 2) {
        corners = {{x, y}, {x + w - 1, y}, {x + w - 1, y + h - 1}, {x, y + h - 1}};
    } else {
        const std::vector<EllipsePoint> loop = EllipseLoop(static_cast<std::int32_t>(aw), static_cast<std::int32_t>(ah));
        corners.reserve(loop.size());
        for (const EllipsePoint& p : loop)
            corners.emplace_back(x + p.px + (p.X > 0 ? w - aw : 0), y + p.py + (p.Y < 0 ? h - ah : 0));
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> path;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % corners.size()];
        LinePixels(a.first, a.second, b.first, b.second, !path.empty(), path);
    }
    // The last piece ends on the first pixel; no pixel is kept twice.
    std::vector<std::pair<std::int64_t, std::int64_t>> unique;
    unique.reserve(path.size());
    for (const auto& p : path)
        if (unique.empty() || unique.back() != p) unique.push_back(p);
    while (unique.size() > 1 && unique.back() == unique.front()) unique.pop_back();
    // A rectangle one pixel high or wide goes there and back: its pixels once.
    if (w == 1 || h == 1) {
        std::sort(unique.begin(), unique.end());
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    }
    return unique;
}

// The rows of a rounded rectangle and its inside.
void RoundedRows(RowExtent& rows, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t aw,
                 std::int64_t ah) {
    if (w <= 0 || h <= 0) return;
    for (const auto& [px, py] : RoundedPath(x, y, w, h, aw, ah)) rows.Add(px, py);
}

// The rows of an ellipse and its inside.
void EllipseRows(RowExtent& rows, std::int64_t x, std::int64_t y, std::int32_t w, std::int32_t h) {
    if (w <= 0 || h <= 0) return;
    for (const EllipsePoint& p : EllipseLoop(w, h)) rows.Add(x + p.px, y + p.py);
}

// The outline of the ellipse in (x, y, w, h) from `start` through `arc`
// degrees (360: whole), with the thickness growing inwards; a dashed one is
// one pixel wide and its pattern starts at the arc's first angle.
void EllipseOutline(Coverage& cov, const GDI_DASH* dash_pattern, std::int32_t thickness, std::int64_t x,
                    std::int64_t y, std::int32_t w, std::int32_t h, std::int32_t start, std::int32_t arc) {
    const std::int64_t A = w - 1, B = h - 1;
    const auto angle_at = [&](std::int64_t px, std::int64_t py) {
        return AngleOf(2 * (px - x) - A, B - 2 * (py - y), A, B);
    };
    if (dash_pattern || thickness <= 1) {
        const std::vector<EllipsePoint> loop = EllipseLoop(w, h);
        std::size_t first = 0;
        double best = 1e9;
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const double angle = AngleOf(loop[i].X, loop[i].Y, A, B);
            if (!InArc(angle, start, arc)) continue;
            double rel = arc >= 360 ? angle : angle - start;
            if (rel < 0) rel += 360.0;
            if (rel >= 360.0 - 1e-9) rel = 0;
            if (rel < best) {
                best = rel;
                first = i;
            }
        }
        Dasher dash(dash_pattern);
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const EllipsePoint& p = loop[(first + k) % loop.size()];
            if (!InArc(AngleOf(p.X, p.Y, A, B), start, arc)) continue;
            if (dash.Next()) cov.Set(x + p.px, y + p.py);
        }
        return;
    }
    // A ring: the ellipse and its inside, less the ellipse inset by the
    // thickness and its inside (nothing is left out of a thinner ellipse).
    RowExtent outer(cov.box()), inner(cov.box());
    EllipseRows(outer, x, y, w, h);
    if (2 * thickness < std::min(w, h)) EllipseRows(inner, x + thickness, y + thickness, w - 2 * thickness, h - 2 * thickness);
    Coverage ring(cov.box());
    outer.Fill(ring);
    inner.Fill(ring, false);
    for (std::int32_t yy = cov.box().y0; yy < cov.box().y1; ++yy)
        for (std::int32_t xx = cov.box().x0; xx < cov.box().x1; ++xx)
            if (ring.Get(xx, yy) && InArc(angle_at(xx, yy), start, arc)) cov.Set(xx, yy);
}

// The box the points of a polygon span, widened by the pen, cut by the clip.
Box PointsBox(const GDI_DISPLAY& d, const GDI_CONTEXT& ctx, const std::int16_t* xs, const std::int16_t* ys,
              std::int32_t count, std::int32_t pen) {
    std::int64_t x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
    for (std::int32_t i = 1; i < count; ++i) {
        x0 = std::min<std::int64_t>(x0, xs[i]);
        x1 = std::max<std::int64_t>(x1, xs[i]);
        y0 = std::min<std::int64_t>(y0, ys[i]);
        y1 = std::max<std::int64_t>(y1, ys[i]);
    }
    return ShapeBox(d, ctx, x0 - pen, y0 - pen, x1 - x0 + 1 + 2 * pen, y1 - y0 + 1 + 2 * pen);
}

std::int32_t Thickness(const GDI_CONTEXT& ctx) { return std::max<std::int32_t>(ctx.thickness, 1); }

}  // namespace

void gdi_dashed_line(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x1, std::int16_t y1,
                     std::int16_t x2, std::int16_t y2) {
    gdi_poly(disp, ctx, dash, std::array<std::int16_t, 2>{x1, x2}.data(), std::array<std::int16_t, 2>{y1, y2}.data(),
             2, false);
}

void gdi_poly(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, const std::int16_t* xs,
              const std::int16_t* ys, std::int32_t count, bool closed) {
    if (!Usable(disp, ctx) || !xs || !ys || count <= 0) return;
    Dasher dasher(dash);
    if (dasher.Nothing()) return;
    std::int32_t before, after;
    PenOffsets(*ctx, &before, &after);
    Coverage cov(PointsBox(*disp, *ctx, xs, ys, count, std::max(before, after)));
    if (cov.empty()) return;
    if (count == 1) {
        Segment(cov, dasher, xs[0], ys[0], xs[0], ys[0], false, before, after);
    } else {
        for (std::int32_t i = 0; i + 1 < count; ++i)
            Segment(cov, dasher, xs[i], ys[i], xs[i + 1], ys[i + 1], i > 0, before, after);
        if (closed && count > 2) Segment(cov, dasher, xs[count - 1], ys[count - 1], xs[0], ys[0], true, before, after);
    }
    cov.Paint(disp, *ctx, false);
}

void gdi_dashed_rect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x, std::int16_t y,
                     std::int16_t width, std::int16_t height) {
    if (!Usable(disp, ctx) || width <= 0 || height <= 0) return;
    Dasher dasher(dash);
    if (dasher.Nothing()) return;
    Coverage cov(ShapeBox(*disp, *ctx, x, y, width, height));
    if (cov.empty()) return;
    const std::int64_t r = x + width - 1, b = y + height - 1;
    if (width == 1 || height == 1) {
        Segment(cov, dasher, x, y, r, b, false);
    } else {
        Segment(cov, dasher, x, y, r, y, false);
        Segment(cov, dasher, r, y, r, b, true);
        Segment(cov, dasher, r, b, x, b, true);
        if (height > 2) Segment(cov, dasher, x, b, x, y + 1, true);
    }
    cov.Paint(disp, *ctx, false);
}

void gdi_rounded_rect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x, std::int16_t y,
                      std::int16_t width, std::int16_t height, std::int16_t arc_width, std::int16_t arc_height) {
    if (!Usable(disp, ctx) || width <= 0 || height <= 0) return;
    Dasher dasher(dash);
    if (dasher.Nothing()) return;
    Coverage cov(ShapeBox(*disp, *ctx, x, y, width, height));
    if (cov.empty()) return;
    const std::int32_t t = Thickness(*ctx);
    if (dash || t <= 1) {
        for (const auto& [px, py] : RoundedPath(x, y, width, height, arc_width, arc_height))
            if (dasher.Next()) cov.Set(px, py);
    } else {
        RowExtent outer(cov.box()), inner(cov.box());
        RoundedRows(outer, x, y, width, height, arc_width, arc_height);
        if (2 * t < std::min<std::int32_t>(width, height))
            RoundedRows(inner, x + t, y + t, width - 2 * t, height - 2 * t, std::max(arc_width - 2 * t, 0),
                        std::max(arc_height - 2 * t, 0));
        outer.Fill(cov);
        inner.Fill(cov, false);
    }
    cov.Paint(disp, *ctx, false);
}

void gdi_fill_rounded_rect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y,
                           std::int16_t width, std::int16_t height, std::int16_t arc_width, std::int16_t arc_height) {
    if (!Usable(disp, ctx) || width <= 0 || height <= 0) return;
    Coverage cov(ShapeBox(*disp, *ctx, x, y, width, height));
    if (cov.empty()) return;
    RowExtent rows(cov.box());
    RoundedRows(rows, x, y, width, height, arc_width, arc_height);
    rows.Fill(cov);
    cov.Paint(disp, *ctx, true);
}

void gdi_oval(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x, std::int16_t y,
              std::int16_t width, std::int16_t height) {
    gdi_arc(disp, ctx, dash, x, y, width, height, 0, 360);
}

void gdi_ovalfill(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y, std::int16_t width,
                  std::int16_t height) {
    gdi_arcfill(disp, ctx, x, y, width, height, 0, 360);
}

void gdi_arc(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x, std::int16_t y,
             std::int16_t width, std::int16_t height, std::int16_t start, std::int16_t arc) {
    if (!Usable(disp, ctx) || width <= 0 || height <= 0 || arc == 0) return;
    if (Dasher(dash).Nothing()) return;
    std::int32_t s = start, a = arc;
    NormaliseArc(&s, &a);
    Coverage cov(ShapeBox(*disp, *ctx, x, y, width, height));
    if (cov.empty()) return;
    EllipseOutline(cov, dash, Thickness(*ctx), x, y, width, height, s, a);
    cov.Paint(disp, *ctx, false);
}

void gdi_arcfill(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y, std::int16_t width,
                 std::int16_t height, std::int16_t start, std::int16_t arc) {
    if (!Usable(disp, ctx) || width <= 0 || height <= 0 || arc == 0) return;
    std::int32_t s = start, a = arc;
    NormaliseArc(&s, &a);
    Coverage cov(ShapeBox(*disp, *ctx, x, y, width, height));
    if (cov.empty()) return;
    RowExtent rows(cov.box());
    EllipseRows(rows, x, y, width, height);
    if (a >= 360) {
        rows.Fill(cov);
    } else {
        Coverage all(cov.box());
        rows.Fill(all);
        const std::int64_t A = width - 1, B = height - 1;
        for (std::int32_t yy = cov.box().y0; yy < cov.box().y1; ++yy)
            for (std::int32_t xx = cov.box().x0; xx < cov.box().x1; ++xx) {
                if (!all.Get(xx, yy)) continue;
                const std::int64_t X = 2 * (xx - x) - A, Y = B - 2 * (yy - y);
                // The centre's pixels belong to every pie.
                if (std::llabs(X) <= 1 && std::llabs(Y) <= 1) {
                    cov.Set(xx, yy);
                    continue;
                }
                if (InArc(AngleOf(X, Y, A, B), s, a)) cov.Set(xx, yy);
            }
    }
    cov.Paint(disp, *ctx, true);
}

void gdi_polyfill(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const std::int16_t* xs, const std::int16_t* ys,
                  std::int32_t count) {
    if (!Usable(disp, ctx) || !xs || !ys || count <= 0) return;
    Coverage cov(PointsBox(*disp, *ctx, xs, ys, count, 0));
    if (cov.empty()) return;
    // The outline, so that thin polygons show.
    Dasher solid(nullptr);
    if (count == 1) Segment(cov, solid, xs[0], ys[0], xs[0], ys[0], false);
    for (std::int32_t i = 0; i + 1 < count; ++i) Segment(cov, solid, xs[i], ys[i], xs[i + 1], ys[i + 1], i > 0);
    if (count > 2) Segment(cov, solid, xs[count - 1], ys[count - 1], xs[0], ys[0], true);
    // The inside by the even-odd rule along each row's centre line: the
    // pixels the inside touches there.
    std::vector<double> crossings;
    for (std::int32_t yy = cov.box().y0; yy < cov.box().y1; ++yy) {
        const double yc = yy + 0.5;
        crossings.clear();
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t j = i + 1 == count ? 0 : i + 1;
            const double y1 = ys[i], y2 = ys[j];
            if ((y1 <= yc && yc < y2) || (y2 <= yc && yc < y1))
                crossings.push_back(xs[i] + (yc - y1) * (xs[j] - xs[i]) / (y2 - y1));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const std::int64_t from = static_cast<std::int64_t>(std::floor(crossings[k]));
            const std::int64_t to = static_cast<std::int64_t>(std::ceil(crossings[k + 1])) - 1;
            if (from <= to) cov.Span(yy, from, to);
        }
    }
    cov.Paint(disp, *ctx, true);
}
