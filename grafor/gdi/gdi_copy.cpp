// Copying a rectangle of pixels from one display record to another.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gdi.h"
#include "gdi_internal.h"

namespace {

using gdi_detail::AlphaOf;
using gdi_detail::HasAlpha;

std::uint32_t Stride(const GDI_DISPLAY& d) {
    std::uint32_t stride = 0;
    gdi_bitmap_geometry(d.type, d.width, d.height, &stride, nullptr);
    return stride;
}

// Bytes of one pixel of the types whose pixels are whole bytes, else 0.
std::uint32_t WholeBytes(std::uint8_t type) {
    switch (type) {
    case GDI_TYPE_RGB332: return 1;
    case GDI_TYPE_RGB444:
    case GDI_TYPE_ARGB4444:
    case GDI_TYPE_RGB565: return 2;
    case GDI_TYPE_RGB888:
    case GDI_TYPE_ARGB8888: return 4;
    default: return 0;
    }
}

// One row of `count` pixels of a type of whole bytes into the same type,
// each pixel as the pixel path writes it: its value cut to the type's bits
// (the top nibble of 4-4-4 and the top byte of 8-8-8 written as 0).
void CopyRow(std::uint8_t type, const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
    if (type == GDI_TYPE_RGB444) {
        for (std::size_t i = 0; i < count; ++i) {
            to[2 * i] = from[2 * i];
            to[2 * i + 1] = static_cast<std::uint8_t>(from[2 * i + 1] & 0x0F);
        }
    } else if (type == GDI_TYPE_RGB888) {
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(to + 4 * i, from + 4 * i, 3);
            to[4 * i + 3] = 0;
        }
    } else {
        std::memcpy(to, from, count * WholeBytes(type));
    }
}

// What a copy reads and writes once its rectangle is cut: the source's
// first pixel (sx, sy), where it lands (dx, dy), the destination box and
// the source pixels (a snapshot when both share a buffer).
struct CopyPlan {
    std::int32_t sx = 0, sy = 0, dx = 0, dy = 0;
    gdi_detail::Box box{};
    const std::uint8_t* spixels = nullptr;
    std::vector<std::uint8_t> snapshot;
};

bool Plan(const GDI_DISPLAY* src, const GDI_DISPLAY* dst, const GDI_CONTEXT* ctx, std::int16_t src_x,
          std::int16_t src_y, std::int16_t width, std::int16_t height, std::int16_t dst_x, std::int16_t dst_y,
          CopyPlan* plan) {
    if (!src || !dst || !ctx || !src->pixels || !dst->pixels || src->type >= GDI_TYPE_COUNT ||
        dst->type >= GDI_TYPE_COUNT || gdi_type_storage_bits(src->type) == 0 || src->type == GDI_TYPE_GREY2_VER)
        return false;
    if (width <= 0 || height <= 0) return false;
    // The source rectangle cut by the source's edges, moving the destination
    // with it (turned by the rotation code); then the destination cut by its
    // display and the clip.
    const gdi_detail::Turn turn = gdi_detail::TurnOf(ctx->attribute);
    std::int32_t sx = src_x, sy = src_y, dx = dst_x, dy = dst_y, w = width, h = height;
    gdi_detail::TurnedOrigin(*ctx, turn, &dx, &dy);
    if (sx < 0) { dx -= turn.X(sx, 0); dy -= turn.Y(sx, 0); w += sx; sx = 0; }
    if (sy < 0) { dx -= turn.X(0, sy); dy -= turn.Y(0, sy); h += sy; sy = 0; }
    w = std::min<std::int32_t>(w, src->width - sx);
    h = std::min<std::int32_t>(h, src->height - sy);
    if (w <= 0 || h <= 0) return false;
    const gdi_detail::Box box = gdi_detail::TurnedBox(gdi_detail::ClipBox(*dst, *ctx), turn, dx, dy, w, h);
    if (box.empty()) return false;
    plan->sx = sx;
    plan->sy = sy;
    plan->dx = dx;
    plan->dy = dy;
    plan->box = box;
    plan->spixels = src->pixels;
    // A copy within one buffer reads from a snapshot of the source rows.
    const std::size_t source_bytes = gdi_bitmap_size(src->type, src->width, src->height);
    const std::size_t target_bytes = gdi_bitmap_size(dst->type, dst->width, dst->height);
    const auto sp = reinterpret_cast<std::uintptr_t>(src->pixels), dp = reinterpret_cast<std::uintptr_t>(dst->pixels);
    if (sp < dp + target_bytes && dp < sp + source_bytes) {
        plan->snapshot.assign(src->pixels, src->pixels + source_bytes);
        plan->spixels = plan->snapshot.data();
    }
    return true;
}

void PerPixel(const GDI_DISPLAY* src, GDI_DISPLAY* dst, const GDI_CONTEXT* ctx, const CopyPlan& plan) {
    const gdi_detail::Turn turn = gdi_detail::TurnOf(ctx->attribute);
    const std::uint8_t stype = src->type, dtype = dst->type;
    const std::uint32_t sstride = Stride(*src);
    const std::uint8_t* spixels = plan.spixels;
    const std::int32_t sx = plan.sx, sy = plan.sy, dx = plan.dx, dy = plan.dy;
    const gdi_detail::Box& box = plan.box;
    gdi_detail::Painter p(dst, ctx);
    const std::uint32_t dstride = Stride(*dst);
    const std::uint32_t smask = gdi_type_value_mask(stype);
    const bool blend_alpha = HasAlpha(stype) && !HasAlpha(dtype);
    const std::uint32_t key_mask = stype == GDI_TYPE_ARGB4444 ? 0x0FFFu : stype == GDI_TYPE_ARGB8888 ? 0xFFFFFFu : smask;
    const std::uint32_t bg_key = ctx->bg & key_mask;
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
        for (std::int32_t x = box.x0; x < box.x1; ++x) {
            const std::int32_t rx = sx + turn.U(x - dx, y - dy), ry = sy + turn.V(x - dx, y - dy);
            const std::uint32_t raw = gdi_detail::ReadPixel(spixels, stype, sstride, src->width, rx, ry);
            if (p.transparent() && (raw & key_mask) == bg_key) continue;
            std::uint32_t colour = gdi_convert_colour(stype, raw, dtype);
            if (blend_alpha) {
                const std::uint32_t a = AlphaOf(stype, raw);
                if (a == 0) continue;
                if (a < 255)
                    colour = gdi_detail::OverByAlpha(
                        stype, raw, dtype, gdi_detail::ReadPixel(dst->pixels, dtype, dstride, dst->width, x, y), a);
            }
            p.Plot(x, y, colour);
        }
    }
}

}  // namespace

void gdi_detail::CopyAreaPerPixel(const GDI_DISPLAY* src, GDI_DISPLAY* dst, const GDI_CONTEXT* ctx,
                                  std::int16_t src_x, std::int16_t src_y, std::int16_t width, std::int16_t height,
                                  std::int16_t dst_x, std::int16_t dst_y) {
    CopyPlan plan;
    if (Plan(src, dst, ctx, src_x, src_y, width, height, dst_x, dst_y, &plan)) PerPixel(src, dst, ctx, plan);
}

void gdi_copy_area(const GDI_DISPLAY* src, GDI_DISPLAY* dst, const GDI_CONTEXT* ctx, std::int16_t src_x,
                   std::int16_t src_y, std::int16_t width, std::int16_t height, std::int16_t dst_x, std::int16_t dst_y) {
    CopyPlan plan;
    if (!Plan(src, dst, ctx, src_x, src_y, width, height, dst_x, dst_y, &plan)) return;
    // Unturned plain copies go a row at a time between displays of one type
    // of whole bytes (no colour changes but the type's own cut) and from
    // 4-4-4-4 with alpha onto 4-4-4.
    const std::uint8_t type = src->type;
    const std::uint32_t bytes = WholeBytes(type);
    const bool plain =
        (ctx->mode & (GDI_ATTRIB_XOR | GDI_ATTRIB_BLEND | GDI_ATTRIB_TRANSPARENT | GDI_ATTRIB_TRANSPARENT_BG)) == 0;
    const gdi_detail::Turn turn = gdi_detail::TurnOf(ctx->attribute);
    const bool rows = plain && turn.identity() && turn.xy == 0 && turn.yx == 0;
    const std::uint32_t sstride = Stride(*src), dstride = Stride(*dst);
    const gdi_detail::Box& box = plan.box;
    if (rows && type == GDI_TYPE_ARGB4444 && dst->type == GDI_TYPE_RGB444) {
        // Text and images with alpha onto the LCD's type: opaque pixels lose
        // their alpha, clear ones are skipped, the rest are laid over.
        for (std::int32_t y = box.y0; y < box.y1; ++y) {
            const std::uint8_t* from = plan.spixels + static_cast<std::size_t>(plan.sy + y - plan.dy) * sstride +
                                       static_cast<std::size_t>(plan.sx + box.x0 - plan.dx) * 2;
            std::uint8_t* to = dst->pixels + static_cast<std::size_t>(y) * dstride + static_cast<std::size_t>(box.x0) * 2;
            const auto one = [&](const std::uint8_t* f, std::uint8_t* t) {
                const std::uint32_t raw = static_cast<std::uint32_t>(f[0] | f[1] << 8);
                const std::uint32_t a = AlphaOf(GDI_TYPE_ARGB4444, raw);
                if (a == 0) return;
                std::uint32_t colour = raw;
                if (a < 255)
                    colour = gdi_detail::OverByAlpha(GDI_TYPE_ARGB4444, raw, GDI_TYPE_RGB444,
                                                     static_cast<std::uint32_t>(t[0] | t[1] << 8), a);
                t[0] = static_cast<std::uint8_t>(colour);
                t[1] = static_cast<std::uint8_t>((colour >> 8) & 0x0F);
            };
            std::int32_t x = box.x0;
            // Four pixels at a time (their alpha nibbles in one word),
            // skipped when all are clear (text lines mostly are) and copied
            // without their alpha when all are opaque.
            constexpr std::uint64_t kAlphas =
                std::endian::native == std::endian::little ? 0xF000F000F000F000ull : 0x00F000F000F000F0ull;
            for (; x + 4 <= box.x1; x += 4, from += 8, to += 8) {
                std::uint64_t four;
                std::memcpy(&four, from, 8);
                const std::uint64_t alphas = four & kAlphas;
                if (alphas == 0) continue;
                if (alphas == kAlphas) {
                    for (int i = 0; i < 8; i += 2) {
                        to[i] = from[i];
                        to[i + 1] = static_cast<std::uint8_t>(from[i + 1] & 0x0F);
                    }
                    continue;
                }
                for (int i = 0; i < 8; i += 2) one(from + i, to + i);
            }
            for (; x < box.x1; ++x, from += 2, to += 2) one(from, to);
        }
        return;
    }
    if (type != dst->type || !bytes || !rows) {
        PerPixel(src, dst, ctx, plan);
        return;
    }
    const std::size_t count = static_cast<std::size_t>(box.x1 - box.x0);
    const std::size_t from_x = static_cast<std::size_t>(plan.sx + box.x0 - plan.dx) * bytes;
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
        const std::uint8_t* from = plan.spixels + static_cast<std::size_t>(plan.sy + y - plan.dy) * sstride + from_x;
        std::uint8_t* to = dst->pixels + static_cast<std::size_t>(y) * dstride + static_cast<std::size_t>(box.x0) * bytes;
        CopyRow(type, from, to, count);
    }
}
