// The output stage (stage type 7, the last of every chain): places each
// frame in the caller's bitmap, clips it to the view, writes 16-bit pixels,
// carries out an animation's frame disposal and the picture effects, and
// hands encoded bytes back to the caller in chunks.
#pragma once

#include <cstdint>

#include "ime_effects.h"
#include "ime_stage.h"

struct IME_OUTPUT_CTX {
    IME_PIXMAP_VIEW* view;
    const IME_BITMAP_DESC* bitmap_desc;
    std::uint16_t owned;  // 1: the view was allocated here; 2: its bitmap record was
    std::uint32_t kind;   // tag 2
    std::uint32_t disposal_area;
    std::uint32_t disposal_flag;
    std::int64_t dest;    // next pixel to write, in pixels from the bitmap's start
    std::uint8_t bit_offset;
    IME_FRAME_OP* pending_op;   // applied at the next frame start
    std::uint16_t* saved_area;  // the pixels under a frame that restores them
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t out_width;
    std::uint32_t out_height;
    IME_STATE state;
    std::uint32_t view_x;
    std::uint32_t view_y;
    std::uint32_t pitch;
    std::uint16_t out_bpp;
    std::uint16_t in_bpp;
    std::int32_t v_offset;
    std::int32_t h_offset;
    std::uint32_t clip_below;
    std::uint32_t clip_right;
    std::uint32_t clip_above;
    std::uint32_t clip_left;
    std::uint64_t skip;  // input bytes still to skip; encoded path: the last byte count seen
    std::uint8_t writer;
    std::uint8_t disposal;
    IME_EFFECT_CHAIN* effects;
    std::uint8_t pixels_per_byte;
    std::uint8_t key_set;
    std::uint8_t key_red;
    std::uint8_t key_green;
    std::uint8_t key_blue;
    std::uint32_t chunk_size;
    std::uint32_t column;
    std::uint32_t rows_written;
    std::uint32_t saved_width;
    std::uint32_t saved_height;
    std::uint32_t frame_width;  // before clipping
    std::uint32_t frame_height;
};

// Output states.
enum : std::uint32_t {
    IME_OUT_FRAME_START = 0,
    IME_OUT_ROWS = 1,
    IME_OUT_ENDED = 2,
    IME_OUT_NEXT_FRAME = 3,
    IME_OUT_AFTER_ROWS = 4,
    IME_OUT_SKIP_BELOW = 5,
    IME_OUT_FRAME_DONE = 6,
    IME_OUT_SKIP_ABOVE = 7,
    IME_OUT_ENCODED = 8,
};

IME_RESULT ime_output_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_output_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_output_free(IME_STAGE_IO* io);
IME_RESULT ime_output_caps();

// What the output accepts for an output kind (tag 2).
std::uint32_t ime_output_accept_mask(std::uintptr_t kind);
// Narrows a capability word of the output stage by tag 2 of the list.
std::uint32_t ime_output_caps_restrict(std::uint32_t type, std::uint32_t word, IME_TAGLIST* list);

// Clips the frame of the global record to the view (changing it in place).
void ime_output_clip(IME_OUTPUT_CTX* ctx, IME_GLOBAL* global);
// Fills the view with the key colour, or with the record's colour (format 4).
void ime_output_fill(IME_OUTPUT_CTX* ctx, const IME_FRAME_OP* op, std::uint32_t format);
void ime_output_key_colour(IME_OUTPUT_CTX* ctx);
// Row writers: 1 when the frame's last row is written, 3 for more input.
IME_RESULT ime_output_rows_rgb(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_output_rows_rgba(IME_GLOBAL* global, IME_STAGE_IO* io);
// Frame disposal: mode 0 for a record arriving at frame start, 1 for the
// pending record once the new frame is clipped.
IME_RESULT ime_output_frame_op(IME_OUTPUT_CTX* ctx, const IME_FRAME_OP* op, std::uint32_t mode);
IME_RESULT ime_output_encoded_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_output_encoded_process(IME_GLOBAL* global, IME_STAGE_IO* io);

// 16-bit pixels of 4 bits each of alpha, red, green and blue.
constexpr std::uint16_t ime_pixel_opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>(0xF000 | (r >> 4) << 8 | (g & 0xF0) | b >> 4);
}
