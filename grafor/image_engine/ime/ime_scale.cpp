/*
 * Scales decoded frames by picking the nearest source column and row in 4.12 fixed point, without
 * mixing pixels. Creation fixes one ratio per axis, writes the resulting sizes into the global
 * record, and installs a state only if the size really changes. Each process call then does one
 * step: set up a frame, report its unit sizes, or move rows until the frame is done, after which
 * the next call sets up again. Input is buffered one unit at a time, a row or, for 4:2:0, a pair
 * of rows, so source rows must be asked for in rising order.
 */
#include "ime_scale.h"

#include <cstring>

#include "ime_codecs.h"
#include "ime_heap.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
constexpr IME_RESULT kBad{0, IME_REASON_BAD_ARGUMENT};

// A stream must carry exactly one of these bits; alpha is a separate flag beside them.
constexpr std::uint32_t kLayouts =
    IME_FMT_RGB | IME_FMT_YUV444 | IME_FMT_YUV422 | IME_FMT_YUV420 | IME_FMT_GREY;
// Written into a finished state, so that creation can refuse to replace one that is in use.
constexpr std::uint8_t kMarker = 90;
// 1.0 and 0.5 in 4.12; the half is added before a shift by 12 to round to the nearest position.
constexpr std::int64_t kOne = 4096, kHalf = 2048;

// Kept as a fraction of whole numbers, so a size is rounded once, in scale().
struct Ratio {
    std::uint32_t target;
    std::uint32_t source;
};

// The ratios, layout, steps and largest sizes are set at creation and hold for every frame; sizes,
// offsets and progress are set anew by frame_setup.
struct ScaleState {
    Ratio horizontal;
    Ratio vertical;
    std::uint32_t layout;
    bool alpha;
    std::uint32_t bpp;       // packed layouts
    std::uint32_t in_w, in_h, out_w, out_h;  // the frame's, with the odd extras
    // The frame size in the global record at creation; a larger frame is refused.
    std::uint32_t largest_w, largest_h;
    std::uint32_t col_step, row_step;        // 4.12
    std::int64_t col_start, row_start;       // 4.12
    // Where the frame begins on the unscaled canvas, taken off again to get a column or row within
    // the frame; 0 for frames at or before the edge.
    std::uint32_t col_skip, row_skip;
    // Bytes in one unit: a single row with its planes, or two rows for 4:2:0.
    std::uint32_t in_unit, out_unit;
    bool setup_needed;
    bool units_reported;
    std::uint32_t next_unit;      // next input unit of the frame to consume
    // Signed and wider than a unit number, so that -1 can equal none of them.
    std::int64_t buffered_unit;   // the unit in `unit`, -1 none
    std::uint32_t rows_written;   // output rows of the frame
    bool half_done;               // 4:2:0: the first row of an output pair is composed
    std::uint8_t* unit;
    std::uint32_t unit_capacity;
    std::uint8_t* composed;       // 4:2:0: the output unit being composed
    std::uint32_t composed_capacity;
    std::uint8_t marker;
};

// Rounds to nearest with a 64-bit product: 75 at 320/640 is (24000 + 320) / 640 = 38.
std::uint32_t scale(std::uint32_t a, const Ratio& r) {
    return static_cast<std::uint32_t>((std::uint64_t{a} * r.target + r.source / 2) / r.source);
}

std::uint32_t at_least_1(std::uint32_t v) { return v ? v : 1; }

// Ties the first and last target positions to the first and last source ones: 5 columns to 3 give
// 4 * 4096 / 2 = 8192, which picks columns 0, 2 and 4. A target of 1 uses a span of 1 to avoid
// dividing by 0.
std::uint32_t step_of(const Ratio& r) {
    const std::uint64_t span = r.target > 1 ? r.target - 1 : 1;
    return static_cast<std::uint32_t>((std::uint64_t{r.source} - 1) * kOne / span);
}

bool horizontal_halves(std::uint32_t layout) { return layout & (IME_FMT_YUV422 | IME_FMT_YUV420); }
bool vertical_halves(std::uint32_t layout) { return layout & IME_FMT_YUV420; }

// Sizes are made even where chroma is halved, so that the divisions by 2 in the plane offsets are
// exact.
std::uint32_t odd_up(std::uint32_t v, bool halves) { return halves && (v & 1) ? v + 1 : v; }

// Unit sizes of a layout for input width w and output width W.
void units_of(const ScaleState* s, std::uint32_t w, std::uint32_t W, std::uint32_t* in, std::uint32_t* out) {
    const std::uint32_t a = s->alpha ? 1 : 0;
    switch (s->layout) {
    case IME_FMT_RGB: *in = w * s->bpp; *out = W * s->bpp; break;
    case IME_FMT_GREY: *in = (1 + a) * w; *out = (1 + a) * W; break;
    case IME_FMT_YUV444: *in = (3 + a) * w; *out = (3 + a) * W; break;
    case IME_FMT_YUV422: *in = w + 2 * (w / 2) + a * w; *out = W + 2 * (W / 2) + a * W; break;
    // 4:2:0 has two luma rows, one row of each chroma plane and two alpha rows: 4 columns take 8 +
    // 2 + 2 = 12 bytes, or 20 with alpha.
    default: *in = 2 * (w + w / 2 + a * w); *out = 2 * (W + W / 2 + a * W); break;
    }
}

// Grows the buffer without keeping its contents. On failure the pointer is null and the capacity
// 0, so the state can still be freed.
bool ensure(std::uint8_t** buffer, std::uint32_t* capacity, std::uint32_t need) {
    if (*capacity >= need) return true;
    ime_free(*buffer);
    *buffer = static_cast<std::uint8_t*>(ime_malloc(need));
    *capacity = *buffer ? need : 0;
    return *buffer != nullptr;
}

void state_free(ScaleState* s) {
    // Destroying a stage that was created without a state ends here.
    if (!s) return;
    ime_free(s->unit);
    ime_free(s->composed);
    ime_free(s);
}

// The source column of output column k within a plane of `width` columns.
std::uint32_t source_column(const ScaleState* s, std::uint32_t k, std::uint32_t width) {
    // Works on the whole canvas first, then subtracts the frame's offset. With a step of 8192, a
    // start of 40960 and a skip of 10, output column 0 is canvas column 10 and frame column 0. The
    // clamp keeps rounding and the narrower chroma planes inside their rows.
    std::int64_t c = ((s->col_start + std::int64_t{k} * s->col_step + kHalf) >> 12) - s->col_skip;
    if (c < 0) c = 0;
    if (c > std::int64_t{width} - 1) c = width - 1;
    return static_cast<std::uint32_t>(c);
}

// The result never falls as j grows, which buffer_unit depends on.
std::uint32_t source_row(const ScaleState* s, std::uint32_t j) {
    std::int64_t r = ((s->row_start + std::int64_t{j} * s->row_step + kHalf) >> 12) - s->row_skip;
    if (r < 0) r = 0;
    if (r > std::int64_t{s->in_h} - 1) r = s->in_h - 1;
    return static_cast<std::uint32_t>(r);
}

void sample(std::uint8_t* dst, const std::uint8_t* src, const ScaleState* s, std::uint32_t count,
            std::uint32_t width, std::uint32_t bytes) {
    // The width is that of the source plane and serves only the clamp; count is the number of
    // output samples.
    for (std::uint32_t k = 0; k < count; ++k)
        std::memcpy(dst + std::size_t{k} * bytes, src + std::size_t{source_column(s, k, width)} * bytes, bytes);
}

// Samples the buffered unit's planes (one image row) into `out`.
void sample_row(const ScaleState* s, std::uint8_t* out) {
    // Planes lie one after another without padding, so each offset is the sum of the widths before
    // it, in the input and the output alike.
    const std::uint32_t w = s->in_w, W = s->out_w;
    const std::uint8_t* u = s->unit;
    switch (s->layout) {
    case IME_FMT_RGB:
        sample(out, u, s, W, w, s->bpp);
        return;
    case IME_FMT_GREY:
        sample(out, u, s, W, w, 1);
        if (s->alpha) sample(out + W, u + w, s, W, w, 1);
        return;
    case IME_FMT_YUV444:
        for (std::uint32_t plane = 0; plane < 3 + (s->alpha ? 1u : 0u); ++plane)
            sample(out + std::size_t{plane} * W, u + std::size_t{plane} * w, s, W, w, 1);
        return;
    case IME_FMT_YUV422: {
        sample(out, u, s, W, w, 1);
        sample(out + W, u + w, s, W / 2, w / 2, 1);
        sample(out + W + W / 2, u + w + w / 2, s, W / 2, w / 2, 1);
        if (s->alpha) sample(out + 2 * (W / 2) + W, u + 2 * (w / 2) + w, s, W, w, 1);
        return;
    }
    // 4:2:0 does not come through here; rows() composes it from two source rows.
    default:
        return;
    }
}

// 4:2:0: the Y row `src_sub` of the buffered unit into place `dst_sub` of
// the output pair.
void sample_y_420(const ScaleState* s, std::uint8_t* out, std::uint32_t src_sub, std::uint32_t dst_sub) {
    sample(out + std::size_t{dst_sub} * s->out_w, s->unit + std::size_t{src_sub} * s->in_w, s, s->out_w, s->in_w, 1);
}

// 4:2:0 unit of output: [Y0][Y1][Cb][Cr][A0][A1].
void sample_alpha_420(const ScaleState* s, std::uint8_t* out, std::uint32_t src_sub, std::uint32_t dst_sub) {
    const std::uint32_t w = s->in_w, W = s->out_w;
    // Alpha follows two luma rows and both chroma rows: for 4 columns it starts at byte 12.
    const std::size_t in_alpha = 2 * std::size_t{w} + 2 * (w / 2);
    const std::size_t out_alpha = 2 * std::size_t{W} + 2 * (W / 2);
    sample(out + out_alpha + std::size_t{dst_sub} * W, s->unit + in_alpha + std::size_t{src_sub} * w, s, W, w, 1);
}

void sample_chroma_420(const ScaleState* s, std::uint8_t* out) {
    const std::uint32_t w = s->in_w, W = s->out_w;
    sample(out + 2 * std::size_t{W}, s->unit + 2 * std::size_t{w}, s, W / 2, w / 2, 1);
    sample(out + 2 * std::size_t{W} + W / 2, s->unit + 2 * std::size_t{w} + w / 2, s, W / 2, w / 2, 1);
}

// Makes input unit `wanted` the buffered one, skipping the units before it:
// false when the input runs out first.
bool buffer_unit(ScaleState* s, IME_STREAM* in, std::uint32_t wanted) {
    // Units before the wanted one are consumed without a copy. next_unit keeps the position when
    // input runs out, so the same call can be repeated later. Asking for a unit already passed
    // would use up the input without a match.
    while (s->buffered_unit != wanted) {
        if (ime_stream_available(in) < s->in_unit) return false;
        const std::uint8_t* p = ime_stream_read(in, s->in_unit);
        if (s->next_unit == wanted) {
            std::memcpy(s->unit, p, s->in_unit);
            s->buffered_unit = wanted;
        }
        ++s->next_unit;
    }
    return true;
}

// Maps the frame's position onto the scaled canvas along one axis.
void place(std::int32_t pos, std::uint32_t in_size, std::uint32_t dest, std::uint32_t step, bool halves,
           std::uint32_t* skip, std::int64_t* start, std::int16_t* global_pos, std::uint32_t* out_size) {
    // Frames at or before the edge keep the zero offsets and the scaled size that frame_setup gave
    // them.
    if (pos <= 0) return;
    *skip = static_cast<std::uint32_t>(pos);
    auto source = [&](std::uint32_t k) { return (std::int64_t{k} * step + kHalf) >> 12; };
    // Finds the first output position whose source reaches the frame. Position 10 with a step of
    // 8192 gives 5. The bound ends the search when the step is 0, as it is for a source one pixel
    // wide.
    std::uint32_t first = 0;
    while (first < 0xFFFFu && source(first) < pos) ++first;
    std::int64_t last = std::int64_t{first} - 1;
    // Counts the output positions that fall on the frame: for position 10 and size 20 at that
    // step, 5 to 14 map to 10 to 28, so the size is 10.
    for (std::uint32_t k = first; k < dest && source(k) <= std::int64_t{pos} + in_size - 1; ++k) last = k;
    // A frame that falls between two output positions still gets one pixel.
    std::uint32_t size = last - first + 1 > 0 ? static_cast<std::uint32_t>(last - first + 1) : 1;
    // Moves a frame that would start past the canvas back inside; the start is computed afterwards
    // so that sampling agrees with the moved position.
    if (first + size > dest) first = dest > size ? dest - size : 0;
    *start = std::int64_t{first} * step;
    *global_pos = static_cast<std::int16_t>(first);
    *out_size = odd_up(size, halves);
}

IME_RESULT frame_setup(ScaleState* s, IME_GLOBAL* g) {
    // The input ending between frames is the normal end of the picture.
    if (g->input_ended) return result(IME_STEP_ENDED, 0);
    // The record holds signed 16-bit sizes; the cast reads those above 32767 back as positive.
    const std::uint32_t ow = static_cast<std::uint16_t>(g->out_width);
    const std::uint32_t oh = static_cast<std::uint16_t>(g->out_height);
    if (!ow || !oh || ow > s->largest_w || oh > s->largest_h) return kBad;
    const bool hx = horizontal_halves(s->layout), vx = vertical_halves(s->layout);
    s->in_w = odd_up(ow, hx);
    s->in_h = odd_up(oh, vx);
    s->out_w = at_least_1(odd_up(scale(s->in_w, s->horizontal), hx));
    s->out_h = at_least_1(odd_up(scale(s->in_h, s->vertical), vx));
    // place() leaves these alone for frames at or before the edge, so the last frame's values must
    // be cleared first.
    s->col_start = s->row_start = 0;
    s->col_skip = s->row_skip = 0;
    // The record's position and size are replaced by the scaled ones; place() reads the old
    // position before it overwrites it.
    place(g->x, s->in_w, g->dest_x, s->col_step, hx, &s->col_skip, &s->col_start, &g->x, &s->out_w);
    place(g->y, s->in_h, g->dest_y, s->row_step, vx, &s->row_skip, &s->row_start, &g->y, &s->out_h);
    g->out_width = static_cast<std::int16_t>(s->out_w);
    g->out_height = static_cast<std::int16_t>(s->out_h);
    units_of(s, s->in_w, s->out_w, &s->in_unit, &s->out_unit);
    // The buffers are reused from frame to frame and grow only when a frame needs more.
    if (!ensure(&s->unit, &s->unit_capacity, s->in_unit) ||
        (s->layout == IME_FMT_YUV420 && !ensure(&s->composed, &s->composed_capacity, s->out_unit)))
        return result(0, IME_REASON_NO_MEMORY);
    s->next_unit = 0;
    s->buffered_unit = -1;
    s->rows_written = 0;
    s->half_done = false;
    // Makes the next process call announce this frame's unit sizes before any row is moved.
    s->units_reported = false;
    s->setup_needed = false;
    return result(IME_STEP_NOTHING, 0);
}

IME_RESULT rows(ScaleState* s, IME_STAGE_IO* io) {
    const bool pairs = s->layout == IME_FMT_YUV420;
    const std::uint32_t per_unit = pairs ? 2 : 1;
    while (s->rows_written < s->out_h) {
        if (pairs) {
            // Tested at the start of a pair; a pair resumed after waiting for input has already
            // passed it.
            if (!s->half_done && ime_stream_space(io->out) < s->out_unit) return result(IME_STEP_OUTPUT_FULL, 0);
            // The two rows may come from different units: at a step of 2.0, rows 0 and 1 map to
            // source rows 0 and 2, in units 0 and 1. Buffering the second unit overwrites the
            // first, so the first row is composed beforehand and half_done remembers it across
            // calls.
            const std::uint32_t r0 = source_row(s, s->rows_written), r1 = source_row(s, s->rows_written + 1);
            if (!s->half_done) {
                if (!buffer_unit(s, io->in, r0 / 2)) return result(IME_STEP_NEED_INPUT, 0);
                sample_y_420(s, s->composed, r0 % 2, 0);
                if (s->alpha) sample_alpha_420(s, s->composed, r0 % 2, 0);
                s->half_done = true;
            }
            if (!buffer_unit(s, io->in, r1 / 2)) return result(IME_STEP_NEED_INPUT, 0);
            sample_y_420(s, s->composed, r1 % 2, 1);
            // Chroma comes from the unit now buffered, which is the one holding the pair's second
            // row.
            sample_chroma_420(s, s->composed);
            if (s->alpha) sample_alpha_420(s, s->composed, r1 % 2, 1);
            ime_stream_write(io->out, s->composed, s->out_unit);
            s->half_done = false;
        } else {
            if (ime_stream_space(io->out) < s->out_unit) return result(IME_STEP_OUTPUT_FULL, 0);
            if (!buffer_unit(s, io->in, source_row(s, s->rows_written))) return result(IME_STEP_NEED_INPUT, 0);
            // Samples straight into the output stream's buffer and then advances its position by
            // hand, which is why the space was tested first.
            sample_row(s, ime_stream_write_ptr(io->out));
            ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) + s->out_unit);
        }
        s->rows_written += per_unit;
    }
    // Input units that no output row asked for are still consumed, so that the next frame starts
    // at its own first byte.
    const std::uint32_t units = s->in_h / per_unit;
    while (s->next_unit < units) {
        if (ime_stream_available(io->in) < s->in_unit) return result(IME_STEP_NEED_INPUT, 0);
        ime_stream_read(io->in, s->in_unit);
        ++s->next_unit;
    }
    s->setup_needed = true;
    return result(IME_STEP_IMAGE, 0);
}

}  // namespace

IME_RESULT ime_scale_stage_create(IME_GLOBAL* g, void* params, IME_STAGE_IO* io) {
    if (!g || !params || !io || !io->in || !io->out) return kBad;
    const auto* p = static_cast<const IME_SCALE_PARAMS*>(params);
    if (p->method == 2 || p->method == 3) return kBad;
    if (!g->width || !g->height || !g->dest_x || !g->dest_y || g->out_width == 0 || g->out_height == 0) return kBad;
    // A state without the marker is freed and replaced; one with it makes creation fail.
    if (auto* old = static_cast<ScaleState*>(io->state)) {
        if (old->marker == kMarker) return kBad;
        state_free(old);
        io->state = nullptr;
    }
    const std::uint32_t format = ime_stream_format(io->in);
    const std::uint32_t layout = format & kLayouts;
    // Clearing the lowest set bit leaves 0 only if there was exactly one layout.
    if (!layout || (layout & (layout - 1))) return kBad;
    auto* units = static_cast<IME_UNITS*>(ime_calloc(sizeof(IME_UNITS)));
    if (!units) return result(0, IME_REASON_NO_MEMORY);
    // No scaling is needed, or enlarging is forbidden and the picture is smaller on both sides.
    // The stage then keeps no state and returns units of 0.
    if ((g->width == g->dest_x && g->height == g->dest_y) ||
        (p->no_enlarge == 1 && g->width < g->dest_x && g->height < g->dest_y))
        return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(units));

    auto* s = static_cast<ScaleState*>(ime_calloc(sizeof(ScaleState)));
    if (!s) {
        ime_free(units);
        return result(0, IME_REASON_NO_MEMORY);
    }
    const Ratio fx{g->dest_x, g->width}, fy{g->dest_y, g->height};
    // 4.12 scale factors, used just to compare the axes. For 800 by 600 into 400 by 400 they are
    // 2048 and 2730: fitting inside takes the width's ratio and gives 400 by 300, covering takes
    // the height's and gives 533 by 400.
    const std::uint64_t vx = std::uint64_t{fx.target} * 4096 / fx.source;
    const std::uint64_t vy = std::uint64_t{fy.target} * 4096 / fy.source;
    switch (p->fit_mode) {
    case IME_FIT_WIDTH: s->horizontal = s->vertical = fx; break;
    case IME_FIT_HEIGHT: s->horizontal = s->vertical = fy; break;
    case IME_FIT_INSIDE: s->horizontal = s->vertical = vx <= vy ? fx : fy; break;
    case IME_FIT_COVER: s->horizontal = s->vertical = vx > vy ? fx : fy; break;
    default: s->horizontal = fx; s->vertical = fy; break;
    }
    s->layout = layout;
    s->alpha = format & IME_FMT_ALPHA;
    s->bpp = s->alpha ? 4 : 3;
    s->largest_w = static_cast<std::uint16_t>(g->out_width);
    s->largest_h = static_cast<std::uint16_t>(g->out_height);
    s->col_step = step_of(s->horizontal);
    s->row_step = step_of(s->vertical);

    // The requested size becomes the size really produced, which differs from the request when one
    // ratio serves both axes.
    g->dest_x = static_cast<std::uint16_t>(at_least_1(scale(g->width, s->horizontal)));
    g->dest_y = static_cast<std::uint16_t>(at_least_1(scale(g->height, s->vertical)));
    // Rounding can bring back the original size, and then no state is kept either.
    if (g->dest_x == g->width && g->dest_y == g->height) {
        state_free(s);
        return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(units));
    }
    const bool hx = horizontal_halves(layout), vxh = vertical_halves(layout);
    // Sizes for the largest frame, to report units and buffer one input unit early; frame_setup
    // works them out again for each frame.
    s->in_w = odd_up(s->largest_w, hx);
    s->in_h = odd_up(s->largest_h, vxh);
    s->out_w = at_least_1(odd_up(scale(s->in_w, s->horizontal), hx));
    s->out_h = at_least_1(odd_up(scale(s->in_h, s->vertical), vxh));
    units_of(s, s->in_w, s->out_w, &s->in_unit, &s->out_unit);
    if (!ensure(&s->unit, &s->unit_capacity, s->in_unit)) {
        state_free(s);
        ime_free(units);
        return result(0, IME_REASON_NO_MEMORY);
    }
    *units = IME_UNITS{s->in_unit, s->out_unit};
    // Scaling changes neither the layout nor the alpha flag, so the output takes the input's
    // format.
    ime_stream_set_format(io->out, format);
    g->out_width = static_cast<std::int16_t>(s->out_w);
    g->out_height = static_cast<std::int16_t>(s->out_h);
    s->setup_needed = true;
    // Marked and installed last, once no allocation can fail any more, so io->state never holds a
    // half-built state.
    s->marker = kMarker;
    io->state = s;
    return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(units));
}

IME_RESULT ime_scale_stage_process(IME_GLOBAL* g, IME_STAGE_IO* io) {
    if (!g || !io || !io->in || !io->out || !io->state) return kBad;
    auto* s = static_cast<ScaleState*>(io->state);
    // The order is fixed: setup fills in the unit sizes, the next call reports them, and later
    // calls move rows.
    if (s->setup_needed) return frame_setup(s, g);
    if (!s->units_reported) {
        s->units_reported = true;
        auto* units = static_cast<IME_UNITS*>(ime_malloc(sizeof(IME_UNITS)));
        if (!units) return result(0, IME_REASON_NO_MEMORY);
        *units = IME_UNITS{s->in_unit, s->out_unit};
        return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(units));
    }
    return rows(s, io);
}

IME_RESULT ime_scale_stage_destroy(IME_STAGE_IO* io) {
    if (!io) return kBad;
    state_free(static_cast<ScaleState*>(io->state));
    // Cleared so that a second destroy frees nothing and the stage can be created again.
    io->state = nullptr;
    return result(1, 0);
}

IME_RESULT ime_scale_stage_capabilities() {
    // A new block is allocated at each call and handed over through the result; the stage keeps no
    // pointer to it.
    auto* caps = static_cast<IME_CAPS*>(ime_malloc(sizeof(IME_CAPS)));
    if (!caps) return result(0, IME_REASON_NO_MEMORY);
    *caps = IME_CAPS{0x203E2, 0x203E2};
    return result(IME_STEP_CAPS, reinterpret_cast<std::uintptr_t>(caps));
}

const IME_STAGE_OPS ime_scale_stage_ops = {ime_scale_stage_create, ime_scale_stage_process, ime_scale_stage_destroy,
                                           ime_scale_stage_capabilities};
