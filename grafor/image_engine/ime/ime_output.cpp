// The output stage's own logic: create, the frame state machine, clipping
// and placement.
#include "ime_output.h"

#include <cstring>

#include "ime_codecs.h"
#include "ime_heap.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
constexpr IME_RESULT kBad{0, IME_REASON_BAD_ARGUMENT};

// Placement bits of tag 14.
constexpr std::uintptr_t kLeft = 0x1, kRight = 0x2, kTop = 0x4, kBottom = 0x8;
// Colour depth of a view made from a bitmap description.
constexpr std::uint16_t kBitmapDepth = 12;

constexpr IME_DITHER_PARAMS kDitherRgb{{4, 4, 4, 0}, 13};
constexpr IME_DITHER_PARAMS kDitherRgba{{4, 4, 4, 4}, 13};

std::int32_t offset(std::uintptr_t placement, std::uintptr_t first, std::uintptr_t last, std::int32_t view,
                     std::int32_t image) {
    if (placement & first) return 0;
    if (placement & last) return view - image;
    return (view - image) / 2;
}

IME_RESULT build_view(IME_OUTPUT_CTX* ctx, const IME_OUTPUT_PARAMS* p) {
    if (ctx->kind == IME_OUTPUT_BITMAP) {
        const IME_BITMAP_DESC* desc = p->bitmap_desc;
        if (!desc) return result(0, 4);
        std::uint32_t format;
        if (desc->type == IME_PIXMAP_TYPE_CANVAS)
            format = IME_BITMAP_CANVAS;
        else if (desc->type == IME_PIXMAP_TYPE_ALPHA)
            format = IME_BITMAP_ALPHA;
        else
            return kBad;
        ctx->bitmap_desc = desc;
        ctx->view = static_cast<IME_PIXMAP_VIEW*>(ime_calloc(sizeof(IME_PIXMAP_VIEW)));
        if (!ctx->view) return result(0, IME_REASON_NO_MEMORY);
        ctx->owned |= 1;
        ctx->view->bitmap = static_cast<IME_BITMAP*>(ime_calloc(sizeof(IME_BITMAP)));
        if (!ctx->view->bitmap) return result(0, IME_REASON_NO_MEMORY);
        ctx->owned |= 2;
        *ctx->view->bitmap = IME_BITMAP{format, desc->width, desc->height, desc->pixels};
        ctx->view->pitch = desc->width;
        ctx->view->rows = desc->height;
        ctx->view->depth = kBitmapDepth;
        ctx->view->width = desc->width;
        ctx->view->height = desc->height;
        return result(1, 0);
    }
    if (!p->view) return kBad;
    ctx->view = static_cast<IME_PIXMAP_VIEW*>(ime_calloc(sizeof(IME_PIXMAP_VIEW)));
    if (!ctx->view) return result(0, IME_REASON_NO_MEMORY);
    ctx->owned |= 1;
    *ctx->view = *p->view;
    return ctx->view->bitmap ? result(1, 0) : kBad;
}

// The 0x4000-class messages: the source's colour depth and automatic levels.
// Returns the effect units when an effect brought its own.
IME_UNITS* effects_from_messages(IME_OUTPUT_CTX* ctx, IME_GLOBAL* g, std::uint32_t format) {
    bool dither = false, levels = false;
    while (IME_MSG* m = ime_msgq_take(g->messages, IME_MSG_CLASS_4000)) {
        if (m->kind == 3 && m->value > ctx->view->depth && ctx->view->depth < 16) dither = true;
        if (m->kind == 5) levels = true;
        ime_msg_free(m);
    }
    if (!dither && !levels) return nullptr;
    const IME_EFFECT_SETTINGS settings{static_cast<std::uint16_t>(g->out_width),
                                       static_cast<std::uint16_t>(g->out_height), format};
    if (!ime_effect_chain_new(&settings, &ctx->effects).step) return nullptr;
    if (dither) ime_effect_add(IME_EFFECT_DITHER, format & IME_FMT_ALPHA ? &kDitherRgba : &kDitherRgb, &ctx->effects);
    IME_UNITS* units = nullptr;
    if (levels && ctx->effects) {
        const IME_RESULT r = ime_effect_add(IME_EFFECT_LEVELS, nullptr, &ctx->effects);
        if (r.step == IME_STEP_UNITS) {
            units = reinterpret_cast<IME_UNITS*>(r.value);
            if (units->in >= IME_MAX_LINK) {
                ime_free(units);
                units = nullptr;
                ime_effect_remove(IME_EFFECT_LEVELS, &ctx->effects);
            }
        }
    }
    if (ctx->effects && !ctx->effects->effects) ime_effect_chain_free(&ctx->effects);
    return units;
}

IME_RESULT frame_start(IME_OUTPUT_CTX* ctx, IME_GLOBAL* g) {
    if (g->input_ended) return result(IME_STEP_ENDED, 0);
    while (IME_MSG* m = ime_msgq_take(g->messages, IME_MSG_FRAME_OP)) {
        const IME_RESULT r = ime_output_frame_op(ctx, reinterpret_cast<const IME_FRAME_OP*>(m->value), 0);
        ime_msg_free(m);
        if (!r.step) return r;
    }
    ctx->frame_width = static_cast<std::uint16_t>(g->out_width);
    ctx->frame_height = static_cast<std::uint16_t>(g->out_height);
    ime_output_clip(ctx, g);
    ctx->view_x = ctx->view->x + ctx->x;
    ctx->view_y = ctx->view->y + ctx->y;
    if (ctx->pending_op) {
        const IME_RESULT r = ime_output_frame_op(ctx, ctx->pending_op, 1);
        ime_free(ctx->pending_op);
        ctx->pending_op = nullptr;
        if (!r.step) return r;
    }
    const std::uint32_t row =
        g->flags & IME_GLOBAL_BOTTOM_UP && ctx->out_height ? ctx->view_y + ctx->out_height - 1 : ctx->view_y;
    ctx->dest = std::int64_t{row} * ctx->pitch + ctx->view_x;
    if (ctx->effects && ctx->out_height) {
        const IME_RESULT r = ime_effect_chain_reset(ctx->frame_width, ctx->frame_height, &ctx->effects);
        if (!r.step) return r;
    }
    ctx->rows_written = 0;
    ctx->column = 0;
    if (ctx->clip_above) {
        ctx->skip = std::uint64_t{ctx->clip_above} * (ctx->clip_left + ctx->out_width + ctx->clip_right) * ctx->in_bpp;
        ime_state_set(&ctx->state, IME_OUT_SKIP_ABOVE);
    } else {
        ime_state_set(&ctx->state, ctx->out_height ? IME_OUT_ROWS : IME_OUT_FRAME_DONE);
    }
    return result(1, 0);
}

// Consumes up to the bytes still to skip; true when all are skipped.
bool skip_input(IME_OUTPUT_CTX* ctx, IME_STREAM* in) {
    const std::uint32_t avail = ime_stream_available(in);
    const std::uint32_t n = ctx->skip < avail ? static_cast<std::uint32_t>(ctx->skip) : avail;
    if (n) ime_stream_read(in, n);
    ctx->skip -= n;
    return ctx->skip == 0;
}

// The effect chain over the complete rows of this frame now in the input.
IME_RESULT effects_run(IME_OUTPUT_CTX* ctx, IME_STREAM* in) {
    const std::uint64_t row_bytes = std::uint64_t{ctx->clip_left + ctx->out_width + ctx->clip_right} * ctx->in_bpp;
    if (!row_bytes) return result(1, 0);
    const std::uint64_t complete = ime_stream_available(in) / row_bytes;
    const std::uint64_t left = std::uint64_t{ctx->out_height - ctx->rows_written} + ctx->clip_below;
    const auto rows = static_cast<std::uint32_t>(complete < left ? complete : left);
    if (!rows) return result(1, 0);
    std::uint8_t* p = ime_stream_read(in, 0);
    return ime_effect_chain_run(p, p, rows, 0, ctx->effects);
}

using Writer = IME_RESULT (*)(IME_GLOBAL*, IME_STAGE_IO*);
constexpr Writer kWriters[2] = {ime_output_rows_rgb, ime_output_rows_rgba};

}  // namespace

std::uint32_t ime_output_accept_mask(std::uintptr_t kind) {
    const std::uintptr_t low = kind & 0xFF, high = (kind >> 8) & 0xFF;
    switch (low) {
    case 1: return high == 2 ? 0x201 : 0;
    case 2: return 0x202;
    case 3: return high == 0 ? 0x202 : high == 2 ? 0x1 : 0;
    default: return 0;
    }
}

std::uint32_t ime_output_caps_restrict(std::uint32_t type, std::uint32_t word, IME_TAGLIST* list) {
    if (type != IME_STAGE_OUTPUT) return word;
    return word & ime_output_accept_mask(ime_taglist_get(list, IME_TAG_OUTPUT_KIND));
}

void ime_output_clip(IME_OUTPUT_CTX* ctx, IME_GLOBAL* g) {
    const std::int32_t vw = ctx->view->width, vh = ctx->view->height;
    std::int32_t w = static_cast<std::uint16_t>(g->out_width), h = static_cast<std::uint16_t>(g->out_height);
    std::int32_t x = g->x, y = g->y + ctx->v_offset;
    std::int32_t above = 0, below = 0, left = 0, right = 0;
    if (y < 0) {
        above = -y;
        if (above < h) {
            h -= above;
        } else {
            above = h;
            h = 0;
            x = 0;
        }
        y = 0;
    }
    x += ctx->h_offset;
    if (x < 0) {
        left = -x;
        if (left < w) {
            w -= left;
        } else {
            above += h;
            left = w;
            w = h = y = 0;
        }
        x = 0;
    }
    if (x + w > vw) {
        right = x + w - vw;
        if (right < w) {
            w -= right;
        } else {
            above += h;
            h = 0;
            right = w;
            w = 0;
        }
    }
    if (y + h > vh) {
        below = y + h - vh;
        if (below < h) {
            h -= below;
        } else {
            above += h;
            below = h = 0;
        }
    }
    g->x = static_cast<std::int16_t>(x);
    g->y = static_cast<std::int16_t>(y);
    g->out_width = static_cast<std::int16_t>(w);
    g->out_height = static_cast<std::int16_t>(h);
    ctx->x = static_cast<std::uint32_t>(x);
    ctx->y = static_cast<std::uint32_t>(y);
    ctx->out_width = static_cast<std::uint32_t>(w);
    ctx->out_height = static_cast<std::uint32_t>(h);
    ctx->clip_above = static_cast<std::uint32_t>(above);
    ctx->clip_below = static_cast<std::uint32_t>(below);
    ctx->clip_left = static_cast<std::uint32_t>(left);
    ctx->clip_right = static_cast<std::uint32_t>(right);
}

IME_RESULT ime_output_create(IME_GLOBAL* g, void* params, IME_STAGE_IO* io) {
    if (!g || !params || !io || !io->in || io->state) return kBad;
    const auto* p = static_cast<const IME_OUTPUT_PARAMS*>(params);
    auto* ctx = static_cast<IME_OUTPUT_CTX*>(ime_calloc(sizeof(IME_OUTPUT_CTX)));
    if (!ctx) return result(0, IME_REASON_NO_MEMORY);
    io->state = ctx;
    ctx->kind = static_cast<std::uint32_t>(p->kind);
    const std::uint32_t format = ime_stream_format(io->in);
    if (format & IME_FMT_ENCODED) return ime_output_encoded_create(g, params, io);

    IME_RESULT r = build_view(ctx, p);
    if (r.step && ctx->view->bitmap->format != IME_BITMAP_CANVAS && ctx->view->bitmap->format != IME_BITMAP_ALPHA)
        r = kBad;
    auto* units = r.step ? static_cast<IME_UNITS*>(ime_malloc(sizeof(IME_UNITS))) : nullptr;
    if (r.step && !units) r = result(0, IME_REASON_NO_MEMORY);
    if (!r.step) {
        ime_output_free(io);
        return r;
    }
    const std::int32_t ow = static_cast<std::uint16_t>(g->out_width), oh = static_cast<std::uint16_t>(g->out_height);
    ctx->v_offset = offset(p->placement, kTop, kBottom, ctx->view->height, oh);
    ctx->h_offset = offset(p->placement, kLeft, kRight, ctx->view->width, ow);
    ctx->in_bpp = format & IME_FMT_ALPHA ? 4 : 3;
    ctx->writer = format & IME_FMT_ALPHA ? 1 : 0;
    ctx->out_bpp = 2;
    ctx->pitch = ctx->view->pitch;
    ctx->pixels_per_byte = 1;
    ime_output_key_colour(ctx);
    if (IME_UNITS* effect_units = effects_from_messages(ctx, g, format)) {
        *units = IME_UNITS{effect_units->in, 0};
        ime_free(effect_units);
    } else {
        *units = IME_UNITS{std::uint32_t{ctx->in_bpp} * g->dest_x, 0};
    }
    ime_state_set(&ctx->state, IME_OUT_FRAME_START);
    return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(units));
}

IME_RESULT ime_output_process(IME_GLOBAL* g, IME_STAGE_IO* io) {
    if (!g || !io || !io->in || !io->state) return kBad;
    auto* ctx = static_cast<IME_OUTPUT_CTX*>(io->state);
    for (;;) {
        switch (ime_state_get(&ctx->state)) {
        case IME_OUT_FRAME_START:
        case IME_OUT_NEXT_FRAME: {
            const IME_RESULT r = frame_start(ctx, g);
            if (r.step != 1) return r;
            break;
        }
        case IME_OUT_SKIP_ABOVE:
            if (!skip_input(ctx, io->in)) return result(IME_STEP_NEED_INPUT, 0);
            ime_state_set(&ctx->state, ctx->out_height ? IME_OUT_ROWS : IME_OUT_FRAME_DONE);
            break;
        case IME_OUT_SKIP_BELOW:
            if (!skip_input(ctx, io->in)) return result(IME_STEP_NEED_INPUT, 0);
            ime_state_set(&ctx->state, IME_OUT_FRAME_DONE);
            break;
        case IME_OUT_ROWS: {
            if (ctx->effects) {
                const IME_RESULT e = effects_run(ctx, io->in);
                if (e.step != 1) return e;
            }
            const IME_RESULT r = kWriters[ctx->writer](g, io);
            if (r.step != 1) return r;
            break;
        }
        case IME_OUT_AFTER_ROWS:
            if (ctx->clip_below) {
                ctx->skip = std::uint64_t{ctx->clip_below} * (ctx->clip_left + ctx->out_width + ctx->clip_right) *
                            ctx->in_bpp;
                ime_state_set(&ctx->state, IME_OUT_SKIP_BELOW);
            } else {
                ime_state_set(&ctx->state, IME_OUT_FRAME_DONE);
            }
            break;
        case IME_OUT_FRAME_DONE:
            ctx->disposal_flag = 0;
            ctx->rows_written = 0;
            ime_state_set(&ctx->state, IME_OUT_FRAME_START);
            if (ctx->kind == IME_OUTPUT_BITMAP) return result(IME_STEP_IMAGE, 0);
            return result(IME_STEP_FRAME, reinterpret_cast<std::uintptr_t>(ctx->view->bitmap->pixels));
        case IME_OUT_ENDED:
            return result(IME_STEP_ENDED, 0);
        case IME_OUT_ENCODED:
            return ime_output_encoded_process(g, io);
        default:
            return kBad;
        }
    }
}

IME_RESULT ime_output_free(IME_STAGE_IO* io) {
    if (!io) return kBad;
    auto* ctx = static_cast<IME_OUTPUT_CTX*>(io->state);
    if (!ctx) return result(1, 0);
    if (ctx->effects) ime_effect_chain_free(&ctx->effects);
    ime_free(ctx->pending_op);
    ime_free(ctx->saved_area);
    if (ctx->view && (ctx->owned & 2)) ime_free(ctx->view->bitmap);
    if (ctx->owned & 1) ime_free(ctx->view);
    ime_state_clear(&ctx->state);
    ime_free(ctx);
    io->state = nullptr;
    return result(1, 0);
}

IME_RESULT ime_output_caps() {
    auto* caps = static_cast<IME_CAPS*>(ime_malloc(sizeof(IME_CAPS)));
    if (!caps) return result(0, IME_REASON_NO_MEMORY);
    *caps = IME_CAPS{0x203, 0};
    return result(IME_STEP_CAPS, reinterpret_cast<std::uintptr_t>(caps));
}

const IME_STAGE_OPS ime_output_stage_ops = {ime_output_create, ime_output_process, ime_output_free, ime_output_caps};
