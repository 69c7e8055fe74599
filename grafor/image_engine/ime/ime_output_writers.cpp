// What the output stage writes into the caller's bitmap: rows of pixels,
// the key colour, frame disposal, and the chunks of encoded output.
#include <cstring>

#include "ime_heap.h"
#include "ime_output.h"

namespace {

// Step 0 goes with a reason code in the value; the other steps used here carry 0 or a pointer to a
// heap block.
constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }

// Pixels are read and written low byte first, a byte at a time, so neither the host's byte order
// nor the address's alignment matters.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Like ime_pixel_opaque but with the alpha nibble left 0: red 0xAB, green 0xCD and blue 0xEF give
// 0x0ACE.
std::uint16_t rgb12(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>((r >> 4) << 8 | (g & 0xF0) | b >> 4);
}

// A pixel with alpha over a canvas pixel.
std::uint16_t blend(const std::uint8_t* in, std::uint16_t under) {
    // Alpha counts in sixteenths: the top one writes the pixel opaque, the lowest keeps the
    // canvas, and g runs from 1 to 14 in between.
    const std::uint32_t a = in[3];
    if (a >= 240) return ime_pixel_opaque(in[0], in[1], in[2]);
    if (a <= 15) return under;
    const std::uint32_t g = a / 16;
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t src = in[c] >> 4;
        const std::uint32_t dst = (under >> (8 - 4 * c)) & 0xF;
        // Times 17, plus 15, shifted by 8 is a truncating division by 15 for sums up to 225.
        // Source 15 over 0 at alpha 128 has g = 8, so 120 becomes 2055 >> 8 = 8.
        out |= (((src * g + dst * (15 - g)) * 17 + 15) >> 8) << (8 - 4 * c);
    }
    return static_cast<std::uint16_t>(out);
}

std::uint8_t* pixels_of(IME_OUTPUT_CTX* ctx) {
    return ctx->view && ctx->view->bitmap ? ctx->view->bitmap->pixels : nullptr;
}

// Fills a rectangle of the bitmap; `first` in pixels from its start.
void fill_rect(IME_OUTPUT_CTX* ctx, std::uint64_t first, std::uint32_t width, std::uint32_t height,
               std::uint16_t value) {
    // There is no null test here, so callers check pixels_of first. The pitch counts pixels, hence
    // the factor 2.
    std::uint8_t* pixels = pixels_of(ctx);
    for (std::uint32_t row = 0; row < height; ++row) {
        std::uint8_t* p = pixels + 2 * (first + std::uint64_t{row} * ctx->pitch);
        for (std::uint32_t col = 0; col < width; ++col) put16(p + 2 * col, value);
    }
}

// The key colour wins over the record's own; without a key, op must not be null.
std::uint16_t fill_value(const IME_OUTPUT_CTX* ctx, const IME_FRAME_OP* op) {
    if (ctx->key_set) return rgb12(ctx->key_red, ctx->key_green, ctx->key_blue);
    return rgb12(op->data[0], op->data[1], op->data[2]);
}

IME_RESULT write_rows(IME_GLOBAL* g, IME_STAGE_IO* io, bool alpha) {
    auto* ctx = static_cast<IME_OUTPUT_CTX*>(io->state);
    // An input row still holds the clipped columns. With 2 clipped left, 10 kept, 4 clipped right
    // and 3 bytes a pixel, it is 48 bytes and the copy starts at byte 6.
    const std::uint64_t row_bytes = std::uint64_t{ctx->clip_left + ctx->out_width + ctx->clip_right} * ctx->in_bpp;
    std::uint8_t* pixels = pixels_of(ctx);
    // A row size of 0 would pass the loop's test without any input.
    if (!row_bytes || !pixels) return result(0, IME_REASON_BAD_ARGUMENT);
    const bool canvas = ctx->view->bitmap->format == IME_BITMAP_CANVAS;
    // dest is signed and moves up the bitmap for bottom-up pictures, so it must already stand on
    // the first row to write.
    const std::int64_t step = g->flags & IME_GLOBAL_BOTTOM_UP ? -std::int64_t{ctx->pitch} : ctx->pitch;
    const std::uint64_t avail = ime_stream_available(io->in);
    const std::uint8_t* src = ime_stream_read(io->in, 0);
    std::uint64_t used = 0;
    // Whole rows are taken; a partial row stays in the stream until the next call brings the rest
    // of it.
    while (avail - used >= row_bytes) {
        const std::uint8_t* in = src + used + std::uint64_t{ctx->clip_left} * ctx->in_bpp;
        std::uint8_t* out = pixels + 2 * ctx->dest;
        // The pixel's form is chosen once a row.
        const std::uint32_t width = ctx->out_width, bpp = ctx->in_bpp;
        if (!alpha)
            for (std::uint32_t x = 0; x < width; ++x, in += bpp, out += 2) put16(out, ime_pixel_opaque(in[0], in[1], in[2]));
        else if (canvas)
            for (std::uint32_t x = 0; x < width; ++x, in += bpp, out += 2) put16(out, blend(in, get16(out)));
        else
            for (std::uint32_t x = 0; x < width; ++x, in += bpp, out += 2)
                put16(out, static_cast<std::uint16_t>(((in[3] & 0xF0) | in[0] >> 4) << 8 | (in[1] & 0xF0) | in[2] >> 4));
        ctx->column = 0;
        used += row_bytes;
        // The count is tested after a row is written, so out_height must be at least 1 on entry.
        // Input after the last row stays in the stream for the next state.
        if (++ctx->rows_written == ctx->out_height) {
            ime_stream_read(io->in, static_cast<std::uint32_t>(used));
            ime_state_set(&ctx->state, IME_OUT_AFTER_ROWS);
            return result(1, 0);
        }
        ctx->dest += step;
    }
    // dest and rows_written live in the context, so the next call carries on at the following row.
    if (used) ime_stream_read(io->in, static_cast<std::uint32_t>(used));
    return result(IME_STEP_NEED_INPUT, 0);
}

}  // namespace

// Takes the key from the bitmap's first pixel, not the view's, as it stands at the call. Each
// nibble moves to the top of its byte, so 0x0ACE gives A0, C0, E0 and rgb12 turns that back into
// 0x0ACE.
void ime_output_key_colour(IME_OUTPUT_CTX* ctx) {
    const std::uint8_t* pixels = pixels_of(ctx);
    if (!pixels || ctx->view->bitmap->format != IME_BITMAP_CANVAS) {
        ctx->key_set = 0;
        return;
    }
    const std::uint16_t first = get16(pixels);
    ctx->key_set = 1;
    ctx->key_red = static_cast<std::uint8_t>(((first >> 8) & 0xF) << 4);
    ctx->key_green = static_cast<std::uint8_t>(((first >> 4) & 0xF) << 4);
    ctx->key_blue = static_cast<std::uint8_t>((first & 0xF) << 4);
}

IME_RESULT ime_output_rows_rgb(IME_GLOBAL* g, IME_STAGE_IO* io) { return write_rows(g, io, false); }

IME_RESULT ime_output_rows_rgba(IME_GLOBAL* g, IME_STAGE_IO* io) { return write_rows(g, io, true); }

// Covers the whole view, not just the frame's rectangle, and leaves bitmaps of other formats
// untouched.
void ime_output_fill(IME_OUTPUT_CTX* ctx, const IME_FRAME_OP* op, std::uint32_t format) {
    if (format != IME_BITMAP_CANVAS || !pixels_of(ctx)) return;
    const IME_PIXMAP_VIEW* v = ctx->view;
    fill_rect(ctx, std::uint64_t{v->y} * ctx->pitch + v->x, v->width, v->height, fill_value(ctx, op));
}

IME_RESULT ime_output_frame_op(IME_OUTPUT_CTX* ctx, const IME_FRAME_OP* op, std::uint32_t mode) {
    if (!op) return result(1, 0);
    // Saving the pixels has to wait until the new frame's rectangle is known, so the record is
    // copied and op stays the caller's. The copy comes back with mode 1 and then reaches the save
    // branch below.
    if (mode == 0 && op->kind == IME_FRAME_OP_PREVIOUS && op->data[0] == 0) {
        if (!ctx->pending_op) ctx->pending_op = static_cast<IME_FRAME_OP*>(ime_malloc(sizeof(IME_FRAME_OP)));
        if (!ctx->pending_op) return result(0, IME_REASON_NO_MEMORY);
        *ctx->pending_op = *op;
        return result(1, 0);
    }
    std::uint8_t* pixels = pixels_of(ctx);
    if (!pixels) return result(1, 0);
    // The rectangle is whatever the context holds now; with mode 0 the new frame has not been
    // clipped yet.
    const std::uint64_t first = std::uint64_t{ctx->view_y} * ctx->pitch + ctx->view_x;
    const std::uint32_t w = ctx->out_width, h = ctx->out_height;
    switch (op->kind) {
    case IME_FRAME_OP_BACKGROUND:
        fill_rect(ctx, first, w, h, fill_value(ctx, op));
        break;
    case IME_FRAME_OP_REPLAY:
        ime_output_fill(ctx, op, IME_BITMAP_CANVAS);
        break;
    case IME_FRAME_OP_PREVIOUS:
        if (op->data[0] == 1) {
            // Only the area saved for this very rectangle goes back.
            if (ctx->saved_area && ctx->saved_width == w && ctx->saved_height == h)
                for (std::uint32_t row = 0; row < h; ++row)
                    std::memcpy(pixels + 2 * (first + std::uint64_t{row} * ctx->pitch),
                                ctx->saved_area + std::size_t{row} * w, 2 * std::size_t{w});
            // The saved pixels are dropped whether or not they fitted, so a second restore does
            // nothing.
            ime_free(ctx->saved_area);
            ctx->saved_area = nullptr;
        } else {
            // One area is held at a time, packed without the bitmap's pitch: 10 by 4 pixels take
            // 80 bytes. If the allocation fails the pointer is null, and a later restore skips the
            // copy.
            ime_free(ctx->saved_area);
            ctx->saved_area = static_cast<std::uint16_t*>(ime_malloc(2 * std::size_t{w} * h));
            if (!ctx->saved_area) return result(0, IME_REASON_NO_MEMORY);
            ctx->saved_width = w;
            ctx->saved_height = h;
            for (std::uint32_t row = 0; row < h; ++row)
                std::memcpy(ctx->saved_area + std::size_t{row} * w,
                            pixels + 2 * (first + std::uint64_t{row} * ctx->pitch), 2 * std::size_t{w});
        }
        break;
    default:
        break;
    }
    return result(1, 0);
}

IME_RESULT ime_output_encoded_create(IME_GLOBAL*, void* params, IME_STAGE_IO* io) {
    auto* ctx = static_cast<IME_OUTPUT_CTX*>(io->state);
    const auto* p = static_cast<const IME_OUTPUT_PARAMS*>(params);
    // A chunk size of 0 would hand out empty chunks for ever.
    auto* units = p->chunk_size ? static_cast<IME_UNITS*>(ime_malloc(sizeof(IME_UNITS))) : nullptr;
    if (!units) {
        // The message needs params alone, which outlive the freed context.
        ime_output_free(io);
        return result(0, p->chunk_size ? IME_REASON_NO_MEMORY : IME_REASON_BAD_ARGUMENT);
    }
    ctx->chunk_size = static_cast<std::uint32_t>(p->chunk_size);
    ime_state_set(&ctx->state, IME_OUT_ENCODED);
    // Asks for room for a full chunk and 1024 bytes more, capped at the largest 32-bit value.
    const std::uint64_t in = std::uint64_t{ctx->chunk_size} + 1024;
    *units = IME_UNITS{in > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(in), 0};
    return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(units));
}

IME_RESULT ime_output_encoded_process(IME_GLOBAL* g, IME_STAGE_IO* io) {
    auto* ctx = static_cast<IME_OUTPUT_CTX*>(io->state);
    const std::uint32_t n = ime_stream_available(io->in);
    // The end is reported one call late if the last call saw bytes. With chunks of 4096 and 5000
    // bytes left after the input has ended, the calls give 4096 bytes, 904 bytes, a request for
    // input, then the end.
    if (n == 0 && g->input_ended) {
        if (ctx->skip == 0) return result(IME_STEP_ENDED, 0);
        ctx->skip = 0;
        return result(IME_STEP_NEED_INPUT, 0);
    }
    ctx->skip = n;
    // A short chunk goes out only once the input has ended. Past this line n is at least 1, so
    // take is never 0.
    if (n < ctx->chunk_size && !g->input_ended) return result(IME_STEP_NEED_INPUT, 0);
    const std::uint32_t take = n < ctx->chunk_size ? n : ctx->chunk_size;
    auto* chunk = static_cast<IME_ENCODED_CHUNK*>(ime_malloc(sizeof(IME_ENCODED_CHUNK)));
    auto* bytes = chunk ? static_cast<std::uint8_t*>(ime_malloc(take)) : nullptr;
    // Nothing has been read from the stream yet, so running out of memory here loses no input.
    if (!bytes) {
        ime_free(chunk);
        return result(0, IME_REASON_NO_MEMORY);
    }
    std::memcpy(bytes, ime_stream_read(io->in, take), take);
    *chunk = IME_ENCODED_CHUNK{take, bytes};
    return result(IME_STEP_CHUNK, reinterpret_cast<std::uintptr_t>(chunk));
}
