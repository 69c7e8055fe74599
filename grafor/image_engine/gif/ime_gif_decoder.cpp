// The GIF decoder's state machine. Each handler consumes whole syntactic
// units from the input window or answers 3 (needs more input) without
// consuming a partial one, so that any split of the input decodes alike.
#include <algorithm>
#include <cstring>

#include "ime_gif.h"
#include "ime_heap.h"

namespace {

// States (the handler table's entries).
enum : std::uint32_t {
    S_VERSION = 1,
    S_SCREEN = 2,
    S_SCREEN_FLAGS = 3,
    S_TABLE = 4,
    S_SCREEN_UNITS = 5,
    S_BLOCK = 6,
    S_SKIP = 7,
    S_TABLE_ENTRIES = 8,
    S_LOOPING = 9,
    S_SUBBLOCKS = 10,
    S_PLAIN_TEXT = 11,
    S_DESCRIPTOR = 12,
    S_TRAILER = 13,
    S_CONTROL = 14,
    S_COMMENT = 15,
    S_APPLICATION = 16,
    S_IMAGE_DATA = 17,
    S_LABEL = 18,
    S_FRAME_UNITS = 19,
    S_CODE_SIZE = 20,
    S_FRAME_DELAY = 21,
    S_FRAME_END = 22,
    S_ERROR = 23,
    S_FINISHED = 24,
    S_FIRST_RECT = 25,
    S_HEADER_CHECK = 26,
    S_REPLAY = 27,
    S_REPLAY_2 = 28,
    S_COUNT = 29,
};

constexpr std::uint32_t kTableBytes = 256 * 3;

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
constexpr IME_RESULT kContinue{1, 0};

IME_RESULT need(std::uint32_t missing) { return result(IME_STEP_NEED_INPUT, missing); }

IME_RESULT fail(IME_GIF_DECODER* d, std::uint32_t reason) {
    ime_state_set(&d->state, S_ERROR);
    return result(0, reason);
}

void go(IME_GIF_DECODER* d, std::uint32_t state) { ime_state_set(&d->state, state); }

bool decoding(const IME_GIF_DECODER* d) { return d->mode == IME_GIF_DECODE_MODE; }

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void consume(IME_GIF_DECODER* d, std::uint32_t n) {
    d->input.in_next += n;
    d->input.in_count -= n;
}

// Pushes a, then b (b on top); a failed push is a failure for lack of memory.
bool push2(IME_GIF_DECODER* d, std::uint32_t a, std::uint32_t b) {
    return ime_state_push(&d->state, a) && ime_state_push(&d->state, b);
}

IME_RESULT pop_state(IME_GIF_DECODER* d) {
    std::uint32_t next;
    if (!ime_state_pop(&d->state, &next)) return fail(d, IME_REASON_UNSPECIFIED);
    go(d, next);
    return kContinue;
}

IME_RESULT units(IME_GIF_DECODER* d, std::uint64_t out) {
    auto* u = static_cast<IME_UNITS*>(ime_malloc(sizeof(IME_UNITS)));
    if (!u) return fail(d, IME_REASON_NO_MEMORY);
    u->in = 256;
    u->out = out > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(out);
    return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(u));
}

IME_RESULT frame_op(IME_GIF_DECODER* d, std::uint32_t kind, const std::uint8_t* data, std::uint32_t n) {
    auto* op = static_cast<IME_FRAME_OP*>(ime_calloc(sizeof(IME_FRAME_OP)));
    if (!op) return fail(d, IME_REASON_NO_MEMORY);
    op->kind = kind;
    if (n) std::memcpy(op->data, data, n);
    return result(IME_STEP_FRAME_OP, reinterpret_cast<std::uintptr_t>(op));
}

std::uint8_t* table_in_use(IME_GIF_DECODER* d, std::uint16_t* count) {
    if (d->table_in_use == 1) {
        *count = d->local_count;
        return d->local_table;
    }
    *count = d->global_count;
    return d->table_in_use == 0 ? d->global_table : nullptr;
}

// ---- Handlers ----

IME_RESULT on_version(IME_GIF_DECODER* d) {
    if (d->input.in_count < 3) return need(256);
    const std::uint8_t* v = d->input.in_next;
    if (std::memcmp(v, "87a", 3) == 0)
        d->is_87a = 1;
    else if (std::memcmp(v, "89a", 3) == 0)
        d->is_87a = 0;
    else
        return fail(d, IME_REASON_CORRUPT);
    consume(d, 3);
    go(d, S_SCREEN);
    return kContinue;
}

IME_RESULT on_screen(IME_GIF_DECODER* d) {
    if (d->input.in_count < 4) return need(4);
    const std::uint16_t w = le16(d->input.in_next);
    const std::uint16_t h = le16(d->input.in_next + 2);
    consume(d, 4);
    if (d->is_87a) {
        if (decoding(d)) {
            d->canvas_width = 0xFFFF;
            d->canvas_height = 0xFFFF;
        }
        go(d, S_SCREEN_FLAGS);
        return kContinue;
    }
    if (decoding(d)) {
        // A screen without pixels has no rows to ask units for.
        if (!w || !h) return fail(d, IME_REASON_CORRUPT);
        d->frame_width = w;
        d->frame_height = h;
        go(d, S_SCREEN_UNITS);
        return result(IME_STEP_NOTHING, 0);
    }
    d->info->width = w;
    d->info->height = h;
    d->wanted &= ~IME_GIF_WANT_SIZE;
    if (!ime_state_push(&d->state, S_SCREEN_FLAGS)) return fail(d, IME_REASON_NO_MEMORY);
    go(d, S_HEADER_CHECK);
    return kContinue;
}

IME_RESULT on_screen_flags(IME_GIF_DECODER* d) {
    if (d->input.in_count < 3) return need(3);
    const std::uint8_t packed = d->input.in_next[0];
    const std::uint8_t background = d->input.in_next[1];
    consume(d, 3);
    if (decoding(d)) {
        d->restart_offset = 13;
        d->first_frame = 1;
    }
    if (!(packed & 0x80)) {
        if (decoding(d)) {
            d->table_in_use = 2;
            d->background = 0xFFFF;
        }
        go(d, S_BLOCK);
        return kContinue;
    }
    const std::uint16_t count = static_cast<std::uint16_t>(2u << (packed & 7));
    if (!decoding(d)) {
        d->skip_count = static_cast<std::uint16_t>(3 * count);
        if (!ime_state_push(&d->state, S_BLOCK)) return fail(d, IME_REASON_NO_MEMORY);
        go(d, S_SKIP);
        return kContinue;
    }
    d->background = background;
    if (!d->global_table) d->global_table = static_cast<std::uint8_t*>(ime_malloc(kTableBytes));
    if (!d->global_table) return fail(d, IME_REASON_NO_MEMORY);
    if (d->background >= count) d->background = 0xFFFF;
    d->global_count = count;
    d->table_in_use = 0;
    d->restart_offset = static_cast<std::uint16_t>(d->restart_offset + 3 * count);
    if (!push2(d, S_BLOCK, 0)) return fail(d, IME_REASON_NO_MEMORY);
    go(d, S_TABLE_ENTRIES);
    return kContinue;
}

IME_RESULT on_table_entries(IME_GIF_DECODER* d) {
    std::uint32_t entry;
    if (!ime_state_pop(&d->state, &entry)) return fail(d, IME_REASON_UNSPECIFIED);
    std::uint16_t count;
    std::uint8_t* table = table_in_use(d, &count);
    if (!table) return fail(d, IME_REASON_UNSPECIFIED);
    while (entry < count && d->input.in_count >= 3) {
        std::memcpy(table + 3 * entry, d->input.in_next, 3);
        consume(d, 3);
        ++entry;
    }
    if (entry < count) {
        if (!ime_state_push(&d->state, entry)) return fail(d, IME_REASON_NO_MEMORY);
        return need(0);
    }
    std::memset(table + 3 * count, 0, kTableBytes - 3 * count);
    return pop_state(d);
}

IME_RESULT on_screen_units(IME_GIF_DECODER* d) {
    go(d, S_SCREEN_FLAGS);
    return units(d, 4ull * d->frame_width);
}

IME_RESULT on_block(IME_GIF_DECODER* d) {
    if (d->input.in_count < 1) return need(1);
    const std::uint8_t introducer = d->input.in_next[0];
    consume(d, 1);
    if (introducer == 0x21)
        go(d, S_LABEL);
    else if (introducer == 0x2C)
        go(d, S_DESCRIPTOR);
    else if (introducer == 0x3B)
        go(d, S_TRAILER);
    return kContinue;
}

IME_RESULT on_skip(IME_GIF_DECODER* d) {
    const std::uint32_t n = d->input.in_count < d->skip_count ? d->input.in_count : d->skip_count;
    consume(d, n);
    d->skip_count = static_cast<std::uint16_t>(d->skip_count - n);
    if (d->skip_count) return need(d->skip_count);
    return pop_state(d);
}

IME_RESULT on_looping(IME_GIF_DECODER* d) {
    if (d->input.in_count < 1) return need(0);
    if (d->input.in_next[0] != 3) {
        go(d, S_SUBBLOCKS);
        return kContinue;
    }
    if (d->input.in_count < 4) return need(3);
    const std::uint16_t loops = le16(d->input.in_next + 2);
    consume(d, 4);
    go(d, S_SUBBLOCKS);
    if (decoding(d)) {
        if (!d->loop_seen) {
            d->loops_left = loops == 0 || loops > d->loop_limit ? d->loop_limit : loops;
            d->loop_seen = 1;
        }
    } else if (d->wanted & IME_GIF_WANT_LOOPS) {
        d->info->loop_count = loops;
        d->wanted &= ~IME_GIF_WANT_LOOPS;
        if (!ime_state_push(&d->state, S_SUBBLOCKS)) return fail(d, IME_REASON_NO_MEMORY);
        go(d, S_HEADER_CHECK);
    }
    return kContinue;
}

IME_RESULT on_subblocks(IME_GIF_DECODER* d) {
    if (ime_gif_subblocks_skip(&d->input)) return need(0);
    go(d, S_BLOCK);
    return kContinue;
}

IME_RESULT on_plain_text(IME_GIF_DECODER* d) {
    go(d, S_SUBBLOCKS);
    return kContinue;
}

IME_RESULT on_descriptor(IME_GIF_DECODER* d) {
    if (d->input.in_count < 9) return need(9);
    const std::uint8_t* p = d->input.in_next;
    const std::uint16_t left = le16(p), top = le16(p + 2), width = le16(p + 4), height = le16(p + 6);
    const std::uint8_t packed = p[8];
    consume(d, 9);
    const std::uint16_t local = packed & 0x80 ? static_cast<std::uint16_t>(2u << (packed & 7)) : 0;

    if (!decoding(d)) {
        ++d->info->frame_count;
        d->wanted &= ~IME_GIF_WANT_FIRST_FRAME;
        if (d->wanted & IME_GIF_WANT_SIZE) {
            d->info->width = width;
            d->info->height = height;
            d->wanted &= ~IME_GIF_WANT_SIZE;
        }
        d->skip_count = static_cast<std::uint16_t>(1 + 3 * local);
        if (!push2(d, S_SUBBLOCKS, S_SKIP)) return fail(d, IME_REASON_NO_MEMORY);
        go(d, S_HEADER_CHECK);
        return kContinue;
    }

    d->frame_left = left;
    d->frame_top = top;
    d->frame_width = width;
    d->frame_height = height;
    // Edges in 32 bits: a frame that wraps 16 bits lies outside any canvas.
    const std::uint32_t right = std::uint32_t{left} + width;
    const std::uint32_t bottom = std::uint32_t{top} + height;
    if (d->is_87a && d->first_frame && (right > 0xFFFF || bottom > 0xFFFF)) return fail(d, IME_REASON_CORRUPT);
    if (d->canvas_width < right || d->canvas_height < bottom || width == 0 || height == 0) {
        d->skip_count = static_cast<std::uint16_t>(1 + 3 * local);
        if (!ime_state_push(&d->state, S_SUBBLOCKS)) return fail(d, IME_REASON_NO_MEMORY);
        go(d, S_SKIP);
        return kContinue;
    }
    if (d->is_87a && d->first_frame) {
        d->canvas_width = static_cast<std::uint16_t>(right);
        d->canvas_height = static_cast<std::uint16_t>(bottom);
    }
    d->interlaced = packed & 0x40 ? 1 : 0;
    if (d->interlaced) {
        d->row = 0;
        d->pass = 1;
    }
    if (local) {
        d->local_count = local;
        if (!d->local_table) d->local_table = static_cast<std::uint8_t*>(ime_malloc(kTableBytes));
        if (!d->local_table) return fail(d, IME_REASON_NO_MEMORY);
        d->table_in_use = 1;
        if (!push2(d, S_FRAME_UNITS, 0)) return fail(d, IME_REASON_NO_MEMORY);
        go(d, S_TABLE_ENTRIES);
    } else {
        go(d, S_FRAME_UNITS);
    }
    if (d->table_in_use == 2) return fail(d, IME_REASON_CORRUPT);
    return result(IME_STEP_NOTHING, 0);
}

IME_RESULT on_trailer(IME_GIF_DECODER* d) {
    if (!decoding(d)) {
        d->wanted = 0;
        go(d, S_HEADER_CHECK);
        return kContinue;
    }
    go(d, S_FINISHED);
    if (d->first_frame) return fail(d, IME_REASON_CORRUPT);
    if (d->loop_seen && d->loops_left) {
        --d->loops_left;
        go(d, S_REPLAY);
        return frame_op(d, IME_FRAME_OP_REPLAY, nullptr, 0);
    }
    return result(IME_STEP_ENDED, 0);
}

IME_RESULT on_control(IME_GIF_DECODER* d) {
    if (d->input.in_count < 1) return need(5);
    const std::uint8_t size = d->input.in_next[0];
    if (d->input.in_count < std::uint32_t{size} + 1) return need(size);
    const std::uint8_t* p = d->input.in_next;
    go(d, S_SUBBLOCKS);
    if (decoding(d) && size == 4) {
        d->disposal = (p[1] >> 2) & 7;
        d->transparent = p[1] & 1;
        d->delay = le16(p + 2);
        d->transparent_index = p[4];
        consume(d, 5);
        if (d->disposal == 3) {
            const std::uint8_t save = 0;
            return frame_op(d, IME_FRAME_OP_PREVIOUS, &save, 1);
        }
        return kContinue;
    }
    consume(d, std::uint32_t{size} + 1);
    return kContinue;
}

IME_RESULT on_comment(IME_GIF_DECODER* d) {
    go(d, S_SUBBLOCKS);
    return kContinue;
}

IME_RESULT on_application(IME_GIF_DECODER* d) {
    if (d->input.in_count < 1) return need(12);
    if (d->input.in_next[0] != 11) {
        go(d, S_SUBBLOCKS);
        return kContinue;
    }
    if (d->input.in_count < 12) return need(11);
    const bool looping = std::memcmp(d->input.in_next + 1, "NETSCAPE2.0", 11) == 0 ||
                         std::memcmp(d->input.in_next + 1, "ANIMEXTS1.0", 11) == 0;
    consume(d, 12);
    go(d, looping ? S_LOOPING : S_SUBBLOCKS);
    return kContinue;
}

IME_RESULT on_label(IME_GIF_DECODER* d) {
    if (d->input.in_count < 1) return need(1);
    const std::uint8_t label = d->input.in_next[0];
    consume(d, 1);
    switch (label) {
    case 0x01: go(d, S_PLAIN_TEXT); break;
    case 0xF9: go(d, S_CONTROL); break;
    case 0xFE: go(d, S_COMMENT); break;
    case 0xFF: go(d, S_APPLICATION); break;
    default: go(d, S_SUBBLOCKS); break;
    }
    return kContinue;
}

IME_RESULT on_frame_units(IME_GIF_DECODER* d) {
    const std::uint64_t row = 4ull * d->frame_width;
    go(d, d->is_87a && d->first_frame ? S_FIRST_RECT : S_CODE_SIZE);
    return units(d, d->interlaced ? row * d->frame_height : row);
}

IME_RESULT on_code_size(IME_GIF_DECODER* d) {
    if (!d->lzw) return fail(d, IME_REASON_UNSPECIFIED);
    const int r = ime_gif_lzw_code_size(&d->input, d->lzw);
    if (r == 1) return need(1);
    if (r == 3) return fail(d, IME_REASON_CORRUPT);
    ime_gif_lzw_reset(d->lzw);
    go(d, S_FRAME_DELAY);
    return kContinue;
}

IME_RESULT on_frame_delay(IME_GIF_DECODER* d) {
    go(d, S_IMAGE_DATA);
    const std::uint16_t previous = d->previous_delay;
    d->previous_delay = d->delay;
    if (decoding(d) && !d->first_frame) return result(IME_STEP_STOPPED, previous);
    return kContinue;
}

// Moves an interlaced frame's next row on by its pass.
bool interlace_advance(IME_GIF_DECODER* d) {
    static const std::uint8_t kStep[5] = {0, 8, 8, 4, 2};
    static const std::uint8_t kFirst[6] = {0, 0, 4, 2, 1, 1};
    if (d->pass < 1 || d->pass > 4) return false;
    d->row = static_cast<std::uint16_t>(d->row + kStep[d->pass]);
    while (d->row >= d->frame_height) {
        ++d->pass;
        if (d->pass < 2 || d->pass > 5) return false;
        d->row = kFirst[d->pass];
    }
    return true;
}

IME_RESULT on_image_data(IME_GIF_DECODER* d) {
    std::uint16_t count;
    const std::uint8_t* palette = table_in_use(d, &count);
    if (!palette || !d->lzw) return fail(d, IME_REASON_UNSPECIFIED);
    const int transparent = d->transparent ? d->transparent_index : -1;
    // The four bytes of every index: its colour and 0xFF, or the
    // transparent grey and 0.
    std::uint8_t colours[256][4];
    for (int i = 0; i < 256; ++i) {
        if (i == transparent) {
            colours[i][0] = colours[i][1] = colours[i][2] = 0x77;
            colours[i][3] = 0x00;
        } else {
            std::memcpy(colours[i], palette + 3 * i, 3);
            colours[i][3] = 0xFF;
        }
    }
    const std::uint32_t w = d->frame_width;
    const std::uint64_t whole = 4ull * w * d->frame_height;
    while (d->rows_done < d->frame_height) {
        // An interlaced frame writes anywhere in its window: all of it must be there.
        if (d->out_space < 4 * (w - d->pixels_done) || (d->interlaced && d->out_space < whole))
            return result(IME_STEP_OUTPUT_FULL, 0);
        std::uint8_t* row = d->interlaced ? d->out_next + 4 * (std::size_t{d->row} * w + d->pixels_done) : d->out_next;
        std::uint8_t* px = row;
        while (d->pixels_done < w) {
            // The indices a run at a time, then their colours.
            std::uint8_t indices[256];
            const std::uint32_t wanted = std::min<std::uint32_t>(w - d->pixels_done, sizeof indices);
            std::uint32_t given = 0;
            const int status = ime_gif_lzw_next_indices(&d->input, d->lzw, indices, wanted, &given);
            for (std::uint32_t i = 0; i < given; ++i, px += 4) std::memcpy(px, colours[indices[i]], 4);
            d->pixels_done += given;
            if (status == 1) {
                if (!d->interlaced) {
                    const std::uint32_t written = static_cast<std::uint32_t>(px - row);
                    d->out_next += written;
                    d->out_space -= written;
                }
                return need(0);
            }
        }
        d->pixels_done = 0;
        if (!d->interlaced) {
            const std::uint32_t written = static_cast<std::uint32_t>(px - row);
            d->out_next += written;
            d->out_space -= written;
        }
        ++d->rows_done;
        // The last row needs no next row (a one-row interlaced frame has none).
        if (d->interlaced && d->rows_done < d->frame_height && !interlace_advance(d))
            return fail(d, IME_REASON_UNSPECIFIED);
    }
    d->rows_done = 0;
    if (d->interlaced) {
        d->out_next += whole;
        d->out_space -= static_cast<std::uint32_t>(whole);
    }
    go(d, S_FRAME_END);
    if (d->table_in_use == 1) {
        ime_free(d->local_table);
        d->local_table = nullptr;
        d->local_count = 0;
        d->table_in_use = d->global_table ? 0 : 2;
    }
    d->first_frame = 0;
    return result(IME_STEP_IMAGE, 0);
}

IME_RESULT on_frame_end(IME_GIF_DECODER* d) {
    // The code stream may have ended early with its terminator already read.
    go(d, d->lzw && d->lzw->terminator_seen ? S_BLOCK : S_SUBBLOCKS);
    if (d->disposal == 2 && d->background != 0xFFFF && d->global_table)
        return frame_op(d, IME_FRAME_OP_BACKGROUND, d->global_table + 3 * d->background, 3);
    if (d->disposal == 3) {
        const std::uint8_t restore = 1;
        return frame_op(d, IME_FRAME_OP_PREVIOUS, &restore, 1);
    }
    return kContinue;
}

IME_RESULT on_error(IME_GIF_DECODER*) { return result(0, IME_REASON_UNSPECIFIED); }

IME_RESULT on_finished(IME_GIF_DECODER*) { return result(IME_STEP_ENDED, 0); }

IME_RESULT on_first_rect(IME_GIF_DECODER* d) {
    go(d, S_CODE_SIZE);
    return result(IME_STEP_NOTHING, 0);
}

IME_RESULT on_header_check(IME_GIF_DECODER* d) {
    if (d->wanted) return pop_state(d);
    go(d, S_FINISHED);
    return result(IME_STEP_INFO, 0);
}

IME_RESULT on_replay(IME_GIF_DECODER* d) {
    go(d, S_BLOCK);
    return result(IME_STEP_AGAIN, d->restart_offset);
}

using Handler = IME_RESULT (*)(IME_GIF_DECODER*);
constexpr Handler kHandlers[S_COUNT] = {
    nullptr,          on_version,      on_screen,      on_screen_flags, on_table_entries, on_screen_units,
    on_block,         on_skip,         on_table_entries, on_looping,    on_subblocks,     on_plain_text,
    on_descriptor,    on_trailer,      on_control,     on_comment,      on_application,   on_image_data,
    on_label,         on_frame_units,  on_code_size,   on_frame_delay,  on_frame_end,     on_error,
    on_finished,      on_first_rect,   on_header_check, on_replay,      on_replay,
};

}  // namespace

IME_RESULT ime_gif_signature(IME_GIF_INPUT* input) {
    if (input->in_count < 3) return result(IME_STEP_NEED_INPUT, 3 - input->in_count);
    const bool gif = std::memcmp(input->in_next, "GIF", 3) == 0;
    input->in_next += 3;
    input->in_count -= 3;
    return result(gif ? 1 : 0, 0);
}

IME_RESULT ime_gif_run(IME_GIF_DECODER* decoder, IME_GLOBAL* global) {
    for (;;) {
        const std::uint32_t state = ime_state_get(&decoder->state);
        const Handler handler = state < S_COUNT ? kHandlers[state] : nullptr;
        if (!handler) return fail(decoder, IME_REASON_UNSPECIFIED);
        const IME_RESULT r = handler(decoder);
        if (r.step == 1) continue;
        if (r.step == IME_STEP_NOTHING && global) {
            global->x = static_cast<std::int16_t>(decoder->frame_left);
            global->y = static_cast<std::int16_t>(decoder->frame_top);
            global->out_width = static_cast<std::int16_t>(decoder->frame_width);
            global->out_height = static_cast<std::int16_t>(decoder->frame_height);
        }
        return r;
    }
}

void ime_gif_decoder_free(IME_GIF_DECODER* decoder) {
    if (!decoder) return;
    ime_gif_lzw_free(&decoder->lzw);
    ime_free(decoder->global_table);
    ime_free(decoder->local_table);
    ime_state_clear(&decoder->state);
    ime_free(decoder);
}
