// The colour conversion stage: chooses the converter for the two sides'
// layouts, lays out the units, and runs the converter frame by frame.
#include "ime_codecs.h"
#include "ime_convert.h"
#include "ime_decoder.h"
#include "ime_heap.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }

constexpr std::uint32_t kAccepts = 0xC3E2;
constexpr std::uint32_t kProduces = 0x3E2;

// Records the failure in the context, if there is one, so that later process calls are refused
// too: FAILED lies outside the states they admit. ctx may be null because process comes here
// without a state.
IME_RESULT fail(IME_CONVERT_CTX* ctx) {
    if (ctx) ctx->state = IME_CONVERT_FAILED;
    return result(0, IME_REASON_BAD_ARGUMENT);
}

// Indexed by target layout, 1 to 5. Slot 0 is a filler, and create checks the range before it
// indexes.
constexpr std::uint32_t kTargetFormat[6] = {0, IME_FMT_YUV444, IME_FMT_YUV422, IME_FMT_YUV420, IME_FMT_GREY,
                                            IME_FMT_RGB};

// Planar layouts with one chroma sample a pixel pair, whose rows need an even width. Packed YUYV
// is not counted here.
bool half_width(std::uint32_t layout) { return layout == IME_LAYOUT_YUV422 || layout == IME_LAYOUT_YUV420; }

// The source layout and its row reader from the input's format word.
bool source_of(std::uint32_t format, IME_CONVERT_CTX* ctx) {
    // The bits are tested in this order and the first match decides. The packed and RGB branches
    // leave row_reader null, as the context was zeroed.
    if (format & IME_FMT_YUV444) {
        ctx->source_layout = IME_LAYOUT_YUV444;
        ctx->row_reader = ime_convert_row_from_444;
    } else if (format & IME_FMT_YUV422) {
        ctx->source_layout = IME_LAYOUT_YUV422;
        ctx->row_reader = ime_convert_row_from_422;
    } else if (format & IME_FMT_YUV420) {
        ctx->source_layout = IME_LAYOUT_YUV420;
        ctx->row_reader = ime_convert_row_from_420;
    } else if (format & IME_FMT_GREY) {
        ctx->source_layout = IME_LAYOUT_GREY;
        ctx->row_reader = ime_convert_row_from_grey;
    } else if (format & IME_FMT_YUV422_B) {
        ctx->source_layout = IME_LAYOUT_YUYV;
    } else if ((format & IME_FMT_RGB) && !(format & IME_FMT_CALLER_PIXMAP)) {
        ctx->source_layout = IME_LAYOUT_RGB;
    } else {
        return false;
    }
    return true;
}

// Null means the pair is not served, and create then fails. Grey goes only to RGB or grey, and
// YUYV only to 4:2:2 or RGB. A planar layout can meet itself here when alpha is dropped; RGB to
// RGB with a drop has no converter.
IME_CONVERTER converter_for(IME_CONVERT_CTX* ctx) {
    const std::uint32_t a = ctx->source_layout, b = ctx->target_layout;
    switch (a) {
    case IME_LAYOUT_YUV444:
    case IME_LAYOUT_YUV422:
    case IME_LAYOUT_YUV420:
        return b == IME_LAYOUT_RGB ? ime_convert_yuv_to_rgb : ime_convert_planar;
    case IME_LAYOUT_GREY:
        return b == IME_LAYOUT_RGB ? ime_convert_yuv_to_rgb : b == IME_LAYOUT_GREY ? ime_convert_planar : nullptr;
    case IME_LAYOUT_RGB:
        return b == IME_LAYOUT_RGB ? nullptr : ime_convert_rgb_to_yuv;
    case IME_LAYOUT_YUYV:
        if (b == IME_LAYOUT_YUV422) {
            // Set as a side effect: the 4:2:2 converter needs its row step in the context as well.
            ctx->second_converter = ime_convert_yuyv_row;
            return ime_convert_yuyv_to_422;
        }
        return b == IME_LAYOUT_RGB ? ime_convert_yuyv_to_rgb : nullptr;
    default:
        return nullptr;
    }
}

void context_free(IME_STAGE_IO* io) {
    ime_free(io->state);
    // Cleared so that a later create allocates a new context and process refuses to run without
    // one.
    io->state = nullptr;
}

}  // namespace

IME_RESULT ime_convert_layout(const IME_GLOBAL* global, IME_STAGE_IO* io) {
    auto* ctx = static_cast<IME_CONVERT_CTX*>(io->state);
    const std::uint32_t a = ctx->source_layout, b = ctx->target_layout, m = ctx->alpha_mode;
    // Same layout and no alpha to remove: zero units tell the caller that the stage is not needed.
    // The context is gone after this, even if the allocation fails. Dropping alpha still needs a
    // pass, so it goes on.
    if (a == b && m != IME_ALPHA_DROP) {
        context_free(io);
        auto* none = static_cast<IME_UNITS*>(ime_calloc(sizeof(IME_UNITS)));
        return none ? result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(none)) : result(0, IME_REASON_NO_MEMORY);
    }
    if (global->out_width <= 0 || global->out_height <= 0) return fail(ctx);
    const std::uint32_t w = static_cast<std::uint32_t>(global->out_width);
    const std::uint32_t h = static_cast<std::uint32_t>(global->out_height);
    ctx->width = static_cast<std::uint16_t>(w);
    ctx->height = static_cast<std::uint16_t>(h);
    ctx->odd_height = h & 1;
    ctx->odd_width = w & 1;
    const bool pairs = a == IME_LAYOUT_YUV420 || b == IME_LAYOUT_YUV420;
    // Width rounded up to even if either side halves its chroma: 5 becomes 6 for RGB to 4:2:0, but
    // stays 5 for 4:4:4 to RGB.
    const std::uint32_t u = ctx->odd_width && (half_width(a) || half_width(b)) ? w + 1 : w;
    ctx->padded_height = static_cast<std::uint16_t>(ctx->odd_height && pairs ? h + 1 : h);
    ctx->padded_width = static_cast<std::uint16_t>(u);

    // Bytes a step takes in.
    const std::uint32_t in_width = half_width(a) ? u : w;
    // Only a half-width source has padded rows; others are counted at the true width. 4:2:0 falls
    // under the factor 3 because its unit is two Y rows plus two half rows: 12 + 3 + 3 = 18 for a
    // padded width of 6.
    std::uint32_t in = a == IME_LAYOUT_YUV422 || a == IME_LAYOUT_YUYV ? 2 * in_width
                       : a == IME_LAYOUT_GREY                         ? in_width
                                                                      : 3 * in_width;
    // Dropped alpha is still present in the input, so it counts here for both alpha modes. A 4:2:0
    // unit holds two alpha rows.
    if (m != IME_ALPHA_NONE) in += a == IME_LAYOUT_YUV420 ? 2 * in_width : in_width;
    std::uint32_t last_plane = 0;
    // Taken before the doubling below, so it is an offset in a single row. For 4:4:4 of width 5 it
    // is 15 - 5 = 10, the V plane, or with alpha 20 - 5 = 15, the alpha plane.
    if (a >= IME_LAYOUT_YUV444 && a <= IME_LAYOUT_GREY)
        last_plane = in - in_width - (a == IME_LAYOUT_YUV420 ? 2 * in_width : 0);
    // One 4:2:0 output unit covers two image rows, so any other source must supply two rows a
    // step: RGB of width 5 without alpha gives 15 * 2 = 30 bytes.
    if (b == IME_LAYOUT_YUV420 && a != IME_LAYOUT_YUV420) in *= 2;

    // Bytes a step gives out.
    const std::uint32_t out_width = half_width(b) ? u : w;
    std::uint32_t out = b == IME_LAYOUT_YUV422 ? 2 * out_width : b == IME_LAYOUT_GREY ? out_width : 3 * out_width;
    // Unlike the input, the output has alpha only when it is carried.
    if (m == IME_ALPHA_CARRY) out += b == IME_LAYOUT_YUV420 ? 2 * out_width : out_width;
    // A planar target overrides the offset found for the source.
    if (b >= IME_LAYOUT_YUV444 && b <= IME_LAYOUT_GREY)
        last_plane = out - out_width - (b == IME_LAYOUT_YUV420 ? 2 * out_width : 0);

    // Plane offsets and strides inside a unit.
    const std::uint32_t t = last_plane;
    std::uint32_t off2 = t, off3 = t, s1 = u, s2 = u, s3 = u;
    auto side = [&](std::uint32_t layout) { return a == layout || b == layout; };
    // With two planar sides the first match wins, in the order 4:4:4, 4:2:2, 4:2:0, grey. The
    // strides are the starts of U, V and alpha in a unit: for u = 6 that is 6, 12, 18 in 4:4:4, 6,
    // 9, 12 in 4:2:2 and 12, 15, 18 in 4:2:0.
    if (side(IME_LAYOUT_YUV444)) {
        s2 = 2 * u;
        s3 = 3 * u;
    } else if (side(IME_LAYOUT_YUV422)) {
        off2 = off3 = t + u / 2;
        s2 = u + u / 2;
        s3 = 2 * u;
    } else if (side(IME_LAYOUT_YUV420)) {
        off2 = off3 = t + u + u / 2;
        s1 = 2 * u;
        s2 = 2 * u + u / 2;
        s3 = 3 * u;
    } else if (side(IME_LAYOUT_GREY)) {
        off2 = off3 = 0;
        s1 = s2 = 0;
    }
    ctx->last_plane_offset = ctx->plane_offset = t;
    ctx->plane2_offset = off2;
    ctx->plane3_offset = off3;
    ctx->stride1 = static_cast<std::uint16_t>(s1);
    ctx->stride2 = static_cast<std::uint16_t>(s2);
    ctx->stride3 = static_cast<std::uint16_t>(s3);
    // The reverse of the input doubling: a 4:2:0 unit yields two rows of any other layout. It
    // comes last because the offsets above are worked out from the undoubled size.
    if (a == IME_LAYOUT_YUV420 && b != IME_LAYOUT_YUV420) out *= 2;
    ctx->input_unit = in;
    ctx->output_unit = out;

    auto* units = static_cast<IME_UNITS*>(ime_malloc(sizeof(IME_UNITS)));
    if (!units) return result(0, IME_REASON_NO_MEMORY);
    *units = IME_UNITS{in, out};
    ctx->state = IME_CONVERT_LAID_OUT;
    // The new units travel as an integer in the result, and this stage keeps no pointer to them.
    return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(units));
}

IME_RESULT ime_convert_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io) {
    if (!global || !params || !io || !io->in || !io->out) return result(0, IME_REASON_BAD_ARGUMENT);
    auto* ctx = static_cast<IME_CONVERT_CTX*>(io->state);
    // A context still in the NEW state, as after a failed units allocation, is reset and used
    // again; one that has moved on is refused.
    if (ctx && ctx->state != IME_CONVERT_NEW) return result(0, IME_REASON_BAD_ARGUMENT);
    if (!ctx) {
        ctx = static_cast<IME_CONVERT_CTX*>(ime_calloc(sizeof(IME_CONVERT_CTX)));
        if (!ctx) return result(0, IME_REASON_NO_MEMORY);
        io->state = ctx;
    } else {
        *ctx = IME_CONVERT_CTX{};
    }
    const auto* p = static_cast<const IME_CONVERT_PARAMS*>(params);
    if (p->target < IME_LAYOUT_YUV444 || p->target > IME_LAYOUT_RGB || p->alpha_mode > IME_ALPHA_CARRY)
        return fail(ctx);
    const std::uint32_t have = ime_stream_format(io->in);
    const bool input_alpha = have & IME_FMT_ALPHA;
    // The alpha mode must agree with the input: NONE exactly when it has no alpha, DROP or CARRY
    // exactly when it has.
    if (input_alpha != (p->alpha_mode != IME_ALPHA_NONE)) return fail(ctx);
    ctx->target_layout = p->target;
    ctx->alpha_mode = p->alpha_mode;
    ime_stream_set_format(io->out, kTargetFormat[p->target] | (p->alpha_mode == IME_ALPHA_CARRY ? IME_FMT_ALPHA : 0));
    if (!source_of(have, ctx)) return fail(ctx);
    // Nothing to convert: the layout removes the stage.
    const bool same = ctx->source_layout == ctx->target_layout && ctx->alpha_mode != IME_ALPHA_DROP;
    // The converter is chosen inside the condition. When nothing needs converting it stays null,
    // which does no harm because the layout frees the context before it could be called.
    if (!same && !(ctx->converter = converter_for(ctx))) return fail(ctx);
    return ime_convert_layout(global, io);
}

IME_RESULT ime_convert_process(IME_GLOBAL* global, IME_STAGE_IO* io) {
    if (!global || !io || !io->in || !io->out || !io->state) return fail(io ? static_cast<IME_CONVERT_CTX*>(io->state) : nullptr);
    auto* ctx = static_cast<IME_CONVERT_CTX*>(io->state);
    // Shuts out NEW, which has no units yet, and FAILED.
    if (ctx->state < IME_CONVERT_LAID_OUT || ctx->state > IME_CONVERT_FRAME_DONE) return fail(ctx);
    if (!ctx->started) {
        // Looked at only between frames, so a frame already started is still carried to its end.
        if (global->input_ended) return result(IME_STEP_ENDED, 0);
        ctx->row_count = ctx->row_count2 = 0;
        ctx->flag1 = ctx->flag2 = 0;
        ctx->started = 1;
        ctx->state = IME_CONVERT_RUNNING;
        // A frame of another size gets new units instead of pixels. Since started is already 1,
        // the next call skips this block and goes straight to the converter with the new layout.
        if (global->out_width != ctx->width || global->out_height != ctx->height) return ime_convert_layout(global, io);
    }
    const IME_RESULT r = ctx->converter(io);
    // Any other step, such as more input wanted or output full, leaves started at 1, and the next
    // call resumes the same frame.
    if (r.step == IME_STEP_IMAGE) {
        ctx->state = IME_CONVERT_FRAME_DONE;
        ctx->started = 0;
    }
    return r;
}

IME_RESULT ime_convert_free(IME_STAGE_IO* io) {
    if (!io) return result(3, 0);
    context_free(io);
    return result(1, 0);
}

// Needs no context, so it can be asked before create.
IME_RESULT ime_convert_caps() { return ime_caps_of(kAccepts, kProduces); }

const IME_STAGE_OPS ime_convert_stage_ops = {ime_convert_create, ime_convert_process, ime_convert_free,
                                             ime_convert_caps};
