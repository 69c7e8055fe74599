// The GIF decoder: GIF87a and GIF89a images and animations from input that
// arrives in pieces of any size. A table-driven state machine over the
// blocks of the format, with a variable-length-code LZW decompressor that
// can stop at any byte and resume. In header mode it only gathers the facts
// format detection reports; in decode mode it produces each frame as RGBA
// rows, with the records the output stage composes an animation from.
#pragma once

#include <cstdint>

#include "ime_stage.h"

// The decoder's input window: bytes left and the next byte. Every function
// here consumes by advancing the pointer and lowering the count.
struct IME_GIF_INPUT {
    std::uint32_t in_count;
    const std::uint8_t* in_next;
};

// ---- LZW ----
constexpr std::uint32_t IME_GIF_LZW_CODES = 4096;

struct IME_GIF_LZW {
    const std::uint8_t* block_next;  // next unread byte of the current sub-block
    std::uint16_t min_code_size;     // 2..12
    std::uint16_t clear_code;
    std::uint16_t end_code;
    std::uint16_t code_size;
    std::uint16_t code_limit;
    std::uint16_t next_code;
    std::uint16_t old_code;
    std::uint16_t first_char;
    std::uint16_t* prefix;   // 4096 entries
    std::uint8_t* suffix;    // 4096 entries
    std::uint8_t* stack;     // 4096 entries
    std::uint16_t* length;   // 4096 entries: the string length of each table code
    std::uint8_t* stack_top;
    std::uint8_t data_ended;
    std::uint8_t clear_pending;
    std::uint8_t first_code_pending;
    std::uint8_t terminator_seen;  // the sub-blocks' terminator has been consumed
    std::uint32_t bit_buffer;      // least significant bit first
    std::uint32_t block_bits;      // unread bits of the current sub-block
    std::uint32_t bit_count;
};

// 0, or 1 when there is no slot or memory is short (the slot is then empty).
int ime_gif_lzw_new(IME_GIF_LZW** slot);
int ime_gif_lzw_free(IME_GIF_LZW** slot);
// Reads the minimum code size byte: 0, 1 when no byte is there, 3 when it
// lies outside 2..12.
int ime_gif_lzw_code_size(IME_GIF_INPUT* input, IME_GIF_LZW* lzw);
void ime_gif_lzw_reset(IME_GIF_LZW* lzw);
void ime_gif_lzw_restart(IME_GIF_LZW* lzw);
// Takes a whole data sub-block: 0 with its size and first data byte, or 1
// (nothing consumed) when it is not all there.
int ime_gif_subblock_next(IME_GIF_INPUT* input, const std::uint8_t** cursor, std::uint32_t* size);
// Skips sub-blocks up to and including the terminator: 0, or 1 when the
// input ran out (what was skipped stays consumed).
int ime_gif_subblocks_skip(IME_GIF_INPUT* input);
int ime_gif_lzw_read_code(IME_GIF_INPUT* input, IME_GIF_LZW* lzw, std::uint16_t* code);
// One colour index: 0; 1 when more input is needed; 2 when the end code came
// and the sub-blocks behind it cannot all be skipped yet (index 0).
int ime_gif_lzw_next_index(IME_GIF_INPUT* input, IME_GIF_LZW* lzw, std::uint8_t* index);
// Up to `count` colour indices into `indices`, as that many calls of
// ime_gif_lzw_next_index would give them; stops early only where a call
// would return 1. Returns 1 then and 0 otherwise, with the indices given in
// `given`.
int ime_gif_lzw_next_indices(IME_GIF_INPUT* input, IME_GIF_LZW* lzw, std::uint8_t* indices, std::uint32_t count,
                             std::uint32_t* given);

// ---- Decoder ----
enum : std::uint32_t {
    IME_GIF_HEADER_MODE = 1,
    IME_GIF_DECODE_MODE = 2,
};

// Facts header mode still looks for.
constexpr std::uint32_t IME_GIF_WANT_SIZE = 0x1;
constexpr std::uint32_t IME_GIF_WANT_FIRST_FRAME = 0x4;
constexpr std::uint32_t IME_GIF_WANT_TRAILER = 0x8;
constexpr std::uint32_t IME_GIF_WANT_LOOPS = 0x10;

struct IME_GIF_DECODER {
    std::uint32_t mode;
    std::uint32_t is_87a;
    IME_GIF_INPUT input;
    IME_STATE state;
    std::uint16_t skip_count;
    std::uint8_t size_reported;
    std::uint8_t* global_table;  // 256 x R, G, B
    std::uint16_t global_count;
    std::uint8_t* local_table;
    std::uint16_t local_count;
    std::uint8_t table_in_use;   // 0 global, 1 local, 2 none
    IME_GIF_LZW* lzw;
    std::uint16_t background;    // 0xFFFF: none
    std::uint16_t frame_left;
    std::uint16_t frame_top;
    std::uint16_t frame_width;
    std::uint16_t frame_height;
    std::uint16_t canvas_width;
    std::uint16_t canvas_height;
    std::uint16_t delay;         // hundredths of a second
    std::uint8_t disposal;
    std::uint8_t transparent;
    std::uint8_t transparent_index;
    std::uint32_t out_space;
    std::uint8_t* out_next;
    std::uint16_t rows_done;
    std::uint16_t pixels_done;
    std::uint16_t loops_left;
    std::uint16_t loop_limit;
    std::uint8_t loop_seen;
    std::uint16_t restart_offset;
    std::uint8_t first_frame;
    std::uint8_t interlaced;
    std::uint8_t pass;
    std::uint16_t row;
    std::uint16_t previous_delay;
    // Header mode: the facts still wanted and the record they go into.
    std::uint32_t wanted;
    IME_IMAGE_INFO* info;
};

// 3 (value: the bytes missing) with fewer than 3 bytes; otherwise consumes
// 3 bytes and answers 1 for "GIF", else 0.
IME_RESULT ime_gif_signature(IME_GIF_INPUT* input);
// Runs the state handlers until one answers anything but 1. On 9 the frame
// rectangle goes into the global record's x, y, output width and height.
IME_RESULT ime_gif_run(IME_GIF_DECODER* decoder, IME_GLOBAL* global);
// Frees the decoder's tables, LZW decoder, state stack and record.
void ime_gif_decoder_free(IME_GIF_DECODER* decoder);

// The stage operations of type 0.
IME_RESULT ime_gif_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_gif_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_gif_stage_destroy(IME_STAGE_IO* io);
IME_RESULT ime_gif_stage_capabilities();
