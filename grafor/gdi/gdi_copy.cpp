// Copying a rectangle of pixels from one display record to another.
#include <algorithm>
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

}  // namespace

void gdi_copy_area(const GDI_DISPLAY* src, GDI_DISPLAY* dst, const GDI_CONTEXT* ctx, std::int16_t src_x,
                   std::int16_t src_y, std::int16_t width, std::int16_t height, std::int16_t dst_x, std::int16_t dst_y) {
    if (!src || !dst || !ctx || !src->pixels || !dst->pixels || src->type >= GDI_TYPE_COUNT ||
        dst->type >= GDI_TYPE_COUNT || gdi_type_storage_bits(src->type) == 0 || src->type == GDI_TYPE_GREY2_VER)
        return;
    if (width <= 0 || height <= 0) return;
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
    if (w <= 0 || h <= 0) return;
    const gdi_detail::Box box = gdi_detail::TurnedBox(gdi_detail::ClipBox(*dst, *ctx), turn, dx, dy, w, h);
    if (box.empty()) return;

    const std::uint8_t stype = src->type, dtype = dst->type;
    const std::uint32_t sstride = Stride(*src);
    const std::uint8_t* spixels = src->pixels;
    // A copy within one buffer reads from a snapshot of the source rows.
    std::vector<std::uint8_t> snapshot;
    const std::size_t source_bytes = gdi_bitmap_size(stype, src->width, src->height);
    const std::size_t target_bytes = gdi_bitmap_size(dtype, dst->width, dst->height);
    const auto sp = reinterpret_cast<std::uintptr_t>(src->pixels), dp = reinterpret_cast<std::uintptr_t>(dst->pixels);
    if (sp < dp + target_bytes && dp < sp + source_bytes) {
        snapshot.assign(src->pixels, src->pixels + source_bytes);
        spixels = snapshot.data();
    }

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
