// The pure steps of the Graphics natives (graphics_internal.h).
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "graphics_internal.h"

namespace eldric_ui {

std::uint8_t graphics_format_display_type(std::int32_t format) {
    switch (format) {
    case 1: return 5;
    case 2: return 4;
    case 4: return 7;
    case 332: return 3;
    case 444: return 8;
    case 565: return 13;
    case 888: return 11;
    case 4444: return 9;
    case 8888: return 12;
    // The pixel copies below refuse formats other than 444 and 4444 before asking, so they never
    // build a display of type 0.
    default: return 0;
    }
}

bool graphics_compose(GDI_CONTEXT* ctx, std::uint8_t display_type) {
    // These two types get no partial blend: a factor of 40 becomes 100, while 0 stays 0 for the
    // rules below.
    if ((display_type == GDI_TYPE_MONO_VER || display_type == GDI_TYPE_MONO_ALPHA) && ctx->blend != 0) ctx->blend = 100;
    // Tested before the zero check, so these targets are drawn to even with a blend factor of 0.
    if (display_type == GDI_TYPE_ARGB4444 || display_type == GDI_TYPE_MONO_ALPHA ||
        display_type == GDI_TYPE_ARGB8888) {
        ctx->mode = GDI_ATTRIB_COPY;
        return true;
    }
    if (ctx->blend == 0) return false;
    ctx->mode = ctx->blend >= 100 ? GDI_ATTRIB_COPY : GDI_ATTRIB_BLEND;
    return true;
}

void graphics_arc_normalise(std::int32_t* start, std::int32_t* arc) {
    // Start 30 with arc -90 becomes start -60 with arc 90, and the last step turns the start into
    // 300. A full turn in either direction keeps its start.
    if (*arc >= -359 && *arc <= -1) {
        *start += *arc;
        *arc = -*arc;
    } else if (*arc >= 360 || *arc <= -360) {
        *arc = 360;
    }
    // Widened to 64 bits because the lowest 32-bit value has no positive counterpart. A negative
    // multiple of 360 gives 360, not 0.
    if (*start < 0) *start = 360 - ((-static_cast<std::int64_t>(*start)) % 360);
    else *start %= 360;
}

void graphics_rotation_adjust(std::int32_t w, std::int32_t h, std::int32_t ox, std::int32_t oy, std::uint8_t code,
                              std::int32_t* x, std::int32_t* y) {
    // Distances from the rotation origin to the image's left, right, top and bottom pixels. For a
    // 10 x 4 image with origin (0, 0) they are 0, 9, 0 and 3, so code 10 moves x by +9 and code 8
    // moves y by +3. Codes without a case leave the position alone.
    const std::int32_t a = ox, b = (w - 1) - ox, c = oy, d = (h - 1) - oy;
    switch (code) {
    case 1: case 28: *x -= a - d; *y -= c - a; break;
    case 2: case 24: *x -= a - b; *y -= c - d; break;
    case 4: case 25: *x -= a - c; *y -= c - b; break;
    case 8: case 18: *y -= c - d; break;
    case 9: case 20: *x -= a - d; *y -= c - b; break;
    case 10: case 16: *x -= a - b; break;
    case 12: case 17: *x -= a - c; *y -= c - a; break;
    default: break;
    }
}

bool graphics_pixel_rect(std::uint32_t length, std::int32_t offset, std::int32_t scan, std::int32_t w,
                         std::int32_t h, PixelArrayRect* out) {
    // The library addresses 16-bit coordinates: a wider row cannot be drawn.
    if (scan <= 0 || scan > 32767 || w < 0 || h < 0 || offset < 0) return false;
    // Only whole rows count: 105 elements with a scan of 10 give 10 rows. Offset 23 then means
    // column 3, row 2.
    const std::int64_t rows = length / static_cast<std::uint32_t>(scan);
    const std::int64_t ox = offset % scan, oy = offset / scan;
    // The sums are 64-bit, so a huge w or h cannot wrap past the test. A rectangle may not run on
    // into the next row: column 3 with width 8 is refused at scan 10. Passing also bounds w, h and
    // the origin to 32767, which the narrowing casts here and in the callers rely on.
    if (ox + w > scan || oy + h > rows || oy + h > 32767) return false;
    out->width = static_cast<std::uint16_t>(scan);
    out->height = static_cast<std::uint16_t>(rows > 32767 ? 32767 : rows);
    out->x = static_cast<std::int16_t>(ox);
    out->y = static_cast<std::int16_t>(oy);
    return true;
}

bool graphics_poly_count_ok(std::uint32_t xs_length, std::uint32_t ys_length, std::int32_t count) {
    // The sign is tested first, since a negative count cast to unsigned would look enormous and be
    // refused.
    return count <= 0 || (static_cast<std::uint32_t>(count) <= xs_length && static_cast<std::uint32_t>(count) <= ys_length);
}

PixelStatus graphics_get_pixels(const GDI_DISPLAY& target, GDI_CONTEXT ctx, std::uint8_t* array,
                                std::uint32_t length, std::int32_t offset, std::int32_t scan, std::int32_t x,
                                std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t format) {
    PixelArrayRect rect{};
    if ((format != kFormat444 && format != kFormat4444) || !graphics_pixel_rect(length, offset, scan, w, h, &rect))
        return PixelStatus::kIllegalArgument;
    // Comes after the checks, so an empty rectangle with a bad format or offset is still an
    // illegal argument.
    if (w == 0 || h == 0) return PixelStatus::kOk;
    GDI_DISPLAY dst{array, 0, 0, rect.width, rect.height, graphics_format_display_type(format)};
    // The destination is the array, so the clip of the context passed in is replaced by the
    // array's full size.
    ctx.clip_x = 0;
    ctx.clip_y = 0;
    ctx.clip_width = static_cast<std::int16_t>(dst.width);
    ctx.clip_height = static_cast<std::int16_t>(dst.height);
    ctx.mode = GDI_ATTRIB_COPY;
    ctx.attribute = 0;
    gdi_copy_area(&target, &dst, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                  static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), rect.x, rect.y);
    return PixelStatus::kOk;
}

PixelStatus graphics_draw_pixels(GDI_DISPLAY* target, GDI_CONTEXT ctx, const std::uint8_t* array,
                                 std::uint32_t length, bool transparency, std::int32_t offset, std::int32_t scan,
                                 std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 std::int32_t manipulation, std::int32_t format) {
    PixelArrayRect rect{};
    if ((format != kFormat444 && format != kFormat4444) || !graphics_pixel_rect(length, offset, scan, w, h, &rect))
        return PixelStatus::kIllegalArgument;
    if (w == 0 || h == 0) return PixelStatus::kOk;
    GDI_DISPLAY src{const_cast<std::uint8_t*>(array), 0, 0, rect.width, rect.height,
                    graphics_format_display_type(format)};
    std::int16_t sx = rect.x, sy = rect.y;
    // Declared out here because src may point into it until gdi_copy_area has run.
    std::unique_ptr<std::uint8_t[]> opaque;
    if (format == kFormat4444) {
        ctx.mode = GDI_ATTRIB_COPY;
        if (!transparency) {
            // A copy of the rectangle with every pixel opaque.
            const std::size_t row_bytes = 2 * static_cast<std::size_t>(w);
            // Cannot wrap even a 32-bit size: w and h are at most 32767 each. A failed allocation
            // becomes a status instead of an exception.
            opaque.reset(new (std::nothrow) std::uint8_t[row_bytes * static_cast<std::size_t>(h)]);
            if (!opaque) return PixelStatus::kOutOfMemory;
            for (std::int32_t row = 0; row < h; ++row) {
                // With scan 10 and origin (3, 2), row 1 starts at byte 2 * (3 * 10 + 3) = 66.
                const std::uint8_t* from = array + 2 * (static_cast<std::size_t>(rect.y + row) * rect.width + rect.x);
                std::uint8_t* to = opaque.get() + row_bytes * static_cast<std::size_t>(row);
                std::memcpy(to, from, row_bytes);
                // Alpha is the top four bits of the second byte: 0x3ABC, stored as BC 3A, becomes
                // 0xFABC. Working on a copy leaves the caller's array unchanged.
                for (std::int32_t i = 0; i < w; ++i) to[2 * i + 1] |= 0xF0;
            }
            src = GDI_DISPLAY{opaque.get(), 0, 0, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                              GDI_TYPE_ARGB4444};
            // The copy holds just the rectangle, so the origin within the array no longer applies.
            sx = 0;
            sy = 0;
        }
    } else {
        // Format 444 carries no alpha, so transparency is left to the copy mode.
        ctx.mode = transparency ? GDI_ATTRIB_TRANSPARENT_BG : GDI_ATTRIB_COPY;
    }
    // Only the low 8 bits are kept, and the same code drives both the copy and the position
    // adjustment.
    ctx.attribute = static_cast<std::uint8_t>(manipulation);
    ctx.anchor_x = 0;
    ctx.anchor_y = 0;
    // Adjusts x and y before they are narrowed to 16 bits, with the same (0, 0) origin as the
    // anchor set above.
    graphics_rotation_adjust(w, h, 0, 0, ctx.attribute, &x, &y);
    gdi_copy_area(&src, target, &ctx, sx, sy, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                  static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    return PixelStatus::kOk;
}

}  // namespace eldric_ui
