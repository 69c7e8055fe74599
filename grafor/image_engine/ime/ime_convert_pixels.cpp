// The pixel converters of the colour conversion stage: YUV or grey to RGB,
// RGB to YUV or grey, re-layout among the planar YUV layouts and grey, and
// the packed 4:2:2 layout to RGB or planar 4:2:2. Each consumes whole input
// units and writes whole output units.
#include <algorithm>

#include "ime_convert.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }

IME_CONVERT_CTX* ctx_of(IME_STAGE_IO* io) { return static_cast<IME_CONVERT_CTX*>(io->state); }

IME_RESULT refuse(IME_CONVERT_CTX* ctx) {
    ctx->state = IME_CONVERT_FAILED;
    return result(0, IME_REASON_BAD_ARGUMENT);
}

// A 10-bit fixed-point sum shifted down and clamped to a byte.
std::uint8_t clamp_shift(std::int32_t sum) {
    if (sum < 0) return 0;
    const std::int32_t v = sum >> 10;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// The planes of row `row` of a unit of `layout`, at `base`.
struct Planes {
    std::uint8_t* y;
    std::uint8_t* u;
    std::uint8_t* v;
    std::uint8_t* a;
    std::uint32_t y_length;
    bool half_chroma;
};

Planes planes_at(std::uint32_t layout, std::uint32_t w, std::uint32_t u, bool alpha, std::uint8_t* base,
                 std::uint32_t row) {
    switch (layout) {
    case IME_LAYOUT_YUV444:
        return Planes{base, base + w, base + 2 * w, alpha ? base + 3 * w : nullptr, w, false};
    case IME_LAYOUT_YUV422:
        return Planes{base, base + u, base + u + u / 2, alpha ? base + 2 * u : nullptr, u, true};
    case IME_LAYOUT_YUV420:
        return Planes{base + row * u, base + 2 * u, base + 2 * u + u / 2,
                      alpha ? base + 3 * u + row * u : nullptr, u, true};
    default:  // grey
        return Planes{base, nullptr, nullptr, alpha ? base + w : nullptr, w, false};
    }
}

IME_CONVERT_PLANES source_planes(const IME_CONVERT_CTX* ctx, std::uint32_t layout, const std::uint8_t* unit,
                                 std::uint32_t row) {
    const Planes p = planes_at(layout, ctx->width, ctx->padded_width, ctx->alpha_mode != IME_ALPHA_NONE,
                               const_cast<std::uint8_t*>(unit), row);
    return IME_CONVERT_PLANES{p.y, p.u, p.v, p.a, p.y_length, p.half_chroma};
}

bool source_alpha(const IME_CONVERT_CTX* ctx) { return ctx->alpha_mode != IME_ALPHA_NONE; }
bool target_alpha(const IME_CONVERT_CTX* ctx) { return ctx->alpha_mode == IME_ALPHA_CARRY; }

// Where the rows of a unit come from when the target takes two rows a unit
// (4:2:0) and the source gives one: normally two whole source rows. With an
// odd height the unit before the last consumes only one of its two rows, so
// that the last unit finds the image's last two rows; an image of one row
// reads it twice.
struct SourceRows {
    std::uint32_t need;     // bytes that must be there
    std::uint32_t consume;  // bytes the unit uses up
    std::uint32_t second;   // offset of the second row
};

SourceRows rows_into_420(const IME_CONVERT_CTX* ctx) {
    const std::uint32_t row = ctx->input_unit / 2;
    if (ctx->odd_height) {
        if (ctx->height == 1) return SourceRows{row, row, 0};
        if (ctx->row_count + 3u == ctx->height) return SourceRows{2 * row, row, row};
    }
    return SourceRows{2 * row, 2 * row, row};
}

bool source_pairs_into_420(const IME_CONVERT_CTX* ctx) {
    return ctx->target_layout == IME_LAYOUT_YUV420 && ctx->source_layout != IME_LAYOUT_YUV420;
}

// The common loop: while the output has room for a unit and the input holds
// one, `unit`(in, out) converts it and answers the bytes it used up; the row
// count advances by the rows of a unit. 5 when it reaches `limit`.
template <typename Unit>
IME_RESULT run_units(IME_STAGE_IO* io, std::uint32_t rows_per_unit, std::uint32_t limit, Unit&& unit) {
    IME_CONVERT_CTX* ctx = ctx_of(io);
    while (ctx->row_count < limit) {
        if (ime_stream_space(io->out) < ctx->output_unit) return result(IME_STEP_OUTPUT_FULL, 0);
        const std::uint32_t need = source_pairs_into_420(ctx) ? rows_into_420(ctx).need : ctx->input_unit;
        if (ime_stream_available(io->in) < need) return result(IME_STEP_NEED_INPUT, ctx->input_unit);
        const std::uint32_t used = unit(ime_stream_read(io->in, 0), ime_stream_write_ptr(io->out));
        if (used) ime_stream_read(io->in, used);
        ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) + ctx->output_unit);
        ctx->row_count = static_cast<std::uint16_t>(ctx->row_count + rows_per_unit);
    }
    // The padding row of a 4:2:0 source with an odd height is not handed on.
    if (ctx->source_layout == IME_LAYOUT_YUV420 && ctx->target_layout != IME_LAYOUT_YUV420 && ctx->odd_height)
        ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) - ctx->output_unit / 2);
    return result(IME_STEP_IMAGE, 0);
}

}  // namespace

IME_RGB8 ime_yuv_to_rgb(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    const std::int32_t l = 1024 * y, cb = u - 128, cr = v - 128;
    return IME_RGB8{clamp_shift(l + 1436 * cr), clamp_shift(l - 352 * cb - 731 * cr), clamp_shift(l + 1814 * cb)};
}

IME_YUV8 ime_rgb_to_yuv(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return IME_YUV8{static_cast<std::uint8_t>((306 * r + 601 * g + 117 * b) >> 10),
                    static_cast<std::uint8_t>((512 * b - 173 * r - 339 * g + 131072) >> 10),
                    static_cast<std::uint8_t>((512 * r - 429 * g - 83 * b + 131072) >> 10)};
}

IME_RGB8 ime_studio_to_rgb(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    const std::int32_t l = 1192 * (y - 16), cb = u - 128, cr = v - 128;
    return IME_RGB8{clamp_shift(l + 1634 * cr), clamp_shift(l - 400 * cb - 832 * cr), clamp_shift(l + 2066 * cb)};
}

std::uint8_t ime_studio_luma_expand(std::uint8_t y) {
    if (y < 16) return 0;
    const std::uint32_t product = (y - 16u) * 1169u;
    return product >= 0x40000 ? 255 : static_cast<std::uint8_t>(product >> 10);
}

IME_CONVERT_PLANES ime_convert_row_from_444(const IME_CONVERT_CTX* ctx, const std::uint8_t* unit, std::uint32_t) {
    return source_planes(ctx, IME_LAYOUT_YUV444, unit, 0);
}
IME_CONVERT_PLANES ime_convert_row_from_422(const IME_CONVERT_CTX* ctx, const std::uint8_t* unit, std::uint32_t) {
    return source_planes(ctx, IME_LAYOUT_YUV422, unit, 0);
}
IME_CONVERT_PLANES ime_convert_row_from_420(const IME_CONVERT_CTX* ctx, const std::uint8_t* unit, std::uint32_t row) {
    return source_planes(ctx, IME_LAYOUT_YUV420, unit, row);
}
IME_CONVERT_PLANES ime_convert_row_from_grey(const IME_CONVERT_CTX* ctx, const std::uint8_t* unit, std::uint32_t) {
    return source_planes(ctx, IME_LAYOUT_GREY, unit, 0);
}

IME_RESULT ime_convert_yuv_to_rgb(IME_STAGE_IO* io) {
    IME_CONVERT_CTX* ctx = ctx_of(io);
    if (ctx->target_layout != IME_LAYOUT_RGB || !ctx->row_reader) return refuse(ctx);
    const std::uint32_t rows = ctx->source_layout == IME_LAYOUT_YUV420 ? 2 : 1;
    const std::uint32_t w = ctx->width;
    const bool alpha = target_alpha(ctx);
    const std::uint32_t row_bytes = w * (alpha ? 4 : 3);
    const IME_RESULT r = run_units(io, rows, ctx->padded_height, [&](const std::uint8_t* in, std::uint8_t* out) {
        for (std::uint32_t row = 0; row < rows; ++row) {
            const IME_CONVERT_PLANES p = ctx->row_reader(ctx, in, row);
            std::uint8_t* o = out + row * row_bytes;
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t c = p.half_chroma ? x / 2 : x;
                const IME_RGB8 rgb = p.u ? ime_yuv_to_rgb(p.y[x], p.u[c], p.v[c]) : ime_yuv_to_rgb(p.y[x], 128, 128);
                *o++ = rgb.r;
                *o++ = rgb.g;
                *o++ = rgb.b;
                if (alpha) *o++ = p.a ? p.a[x] : 255;
            }
        }
        return ctx->input_unit;
    });
    if (r.step == IME_STEP_IMAGE) {
        ctx->row_count = 0;
        ctx->flag2 = 0;
    }
    return r;
}

IME_RESULT ime_convert_rgb_to_yuv(IME_STAGE_IO* io) {
    IME_CONVERT_CTX* ctx = ctx_of(io);
    const std::uint32_t target = ctx->target_layout;
    if (ctx->source_layout != IME_LAYOUT_RGB || target < IME_LAYOUT_YUV444 || target > IME_LAYOUT_GREY)
        return refuse(ctx);
    const std::uint32_t w = ctx->width, u = ctx->padded_width;
    const std::uint32_t pixel = source_alpha(ctx) ? 4 : 3;
    const bool carry = target_alpha(ctx);
    const std::uint32_t rows = target == IME_LAYOUT_YUV420 ? 2 : 1;
    const std::uint32_t span = target == IME_LAYOUT_YUV444 || target == IME_LAYOUT_GREY ? w : u;
    return run_units(io, rows, ctx->height, [&](const std::uint8_t* in, std::uint8_t* out) {
        const SourceRows src = rows == 2 ? rows_into_420(ctx) : SourceRows{ctx->input_unit, ctx->input_unit, 0};
        for (std::uint32_t row = 0; row < rows; ++row) {
            const std::uint8_t* s = in + (row ? src.second : 0);
            const Planes p = planes_at(target, w, u, carry, out, row);
            for (std::uint32_t x = 0; x < span; ++x) {
                const std::uint32_t xs = std::min(x, w - 1);
                const std::uint8_t* px = s + xs * pixel;
                const IME_YUV8 yuv = ime_rgb_to_yuv(px[0], px[1], px[2]);
                p.y[x] = yuv.y;
                if (carry) p.a[x] = px[3];
                // The padding pixel of an odd width writes no chroma.
                if (!p.u || x >= w) continue;
                const std::uint32_t c = p.half_chroma ? x / 2 : x;
                p.u[c] = yuv.u;
                p.v[c] = yuv.v;
            }
        }
        return src.consume;
    });
}

IME_RESULT ime_convert_planar(IME_STAGE_IO* io) {
    IME_CONVERT_CTX* ctx = ctx_of(io);
    const std::uint32_t source = ctx->source_layout, target = ctx->target_layout;
    if (!ctx->row_reader || target < IME_LAYOUT_YUV444 || target > IME_LAYOUT_GREY ||
        (source == IME_LAYOUT_GREY && target != IME_LAYOUT_GREY))
        return refuse(ctx);
    const std::uint32_t w = ctx->width, u = ctx->padded_width;
    const bool carry = target_alpha(ctx);
    const bool pairs_in = source == IME_LAYOUT_YUV420, pairs_out = target == IME_LAYOUT_YUV420;
    const std::uint32_t rows = pairs_in || pairs_out ? 2 : 1;
    return run_units(io, rows, ctx->padded_height, [&](const std::uint8_t* in, std::uint8_t* out) {
        const SourceRows src = pairs_out && !pairs_in ? rows_into_420(ctx)
                                                      : SourceRows{ctx->input_unit, ctx->input_unit, 0};
        for (std::uint32_t row = 0; row < rows; ++row) {
            const IME_CONVERT_PLANES s =
                pairs_in ? ctx->row_reader(ctx, in, row) : ctx->row_reader(ctx, in + (row ? src.second : 0), 0);
            // Two rows out of one unit of 4:2:0: each row a whole target unit.
            std::uint8_t* base = pairs_in && !pairs_out ? out + row * (ctx->output_unit / 2) : out;
            const Planes d = planes_at(target, w, u, carry, base, pairs_out ? row : 0);
            const std::uint32_t last = s.y_length - 1;
            for (std::uint32_t x = 0; x < d.y_length; ++x) d.y[x] = s.y[std::min(x, last)];
            if (carry)
                for (std::uint32_t x = 0; x < d.y_length; ++x) d.a[x] = s.a ? s.a[std::min(x, last)] : 255;
            // A 4:2:0 target keeps the chroma of the first row of its pair.
            if (!d.u || !s.u || (pairs_out && row == 1)) continue;
            const std::uint32_t samples = d.half_chroma ? d.y_length / 2 : d.y_length;
            for (std::uint32_t i = 0; i < samples; ++i) {
                const std::uint32_t x = d.half_chroma ? 2 * i : i;
                const std::uint32_t c = s.half_chroma ? x / 2 : std::min(x, last);
                d.u[i] = s.u[c];
                d.v[i] = s.v[c];
            }
        }
        return src.consume;
    });
}

IME_RESULT ime_convert_yuyv_to_rgb(IME_STAGE_IO* io) {
    IME_CONVERT_CTX* ctx = ctx_of(io);
    if (ctx->source_layout != IME_LAYOUT_YUYV || ctx->target_layout != IME_LAYOUT_RGB) return refuse(ctx);
    const std::uint32_t w = ctx->width;
    const IME_RESULT r = run_units(io, 1, ctx->height, [&](const std::uint8_t* in, std::uint8_t* out) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t* pair = in + (x / 2) * 4;
            const IME_RGB8 rgb = ime_studio_to_rgb(pair[(x & 1) * 2], pair[1], pair[3]);
            *out++ = rgb.r;
            *out++ = rgb.g;
            *out++ = rgb.b;
        }
        return ctx->input_unit;
    });
    if (r.step == IME_STEP_IMAGE) {
        ctx->row_count = 0;
        ctx->flag2 = 0;
    }
    return r;
}

void ime_convert_yuyv_row(const IME_CONVERT_CTX* ctx, const std::uint8_t* in, std::uint8_t* out) {
    const std::uint32_t w = ctx->width, pairs = w / 2;
    std::uint8_t* u = out + w;
    std::uint8_t* v = u + pairs;
    for (std::uint32_t i = 0; i < pairs; ++i, in += 4) {
        out[2 * i] = ime_studio_luma_expand(in[0]);
        out[2 * i + 1] = ime_studio_luma_expand(in[2]);
        u[i] = in[1];
        v[i] = in[3];
    }
}

IME_RESULT ime_convert_yuyv_to_422(IME_STAGE_IO* io) {
    IME_CONVERT_CTX* ctx = ctx_of(io);
    if (ctx->source_layout != IME_LAYOUT_YUYV || ctx->target_layout != IME_LAYOUT_YUV422 || !ctx->second_converter)
        return refuse(ctx);
    return run_units(io, 1, ctx->height, [&](const std::uint8_t* in, std::uint8_t* out) {
        ctx->second_converter(ctx, in, out);
        return ctx->input_unit;
    });
}
