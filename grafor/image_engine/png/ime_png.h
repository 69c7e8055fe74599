// The PNG decoder: a chunk reader that walks the file chunk by chunk across
// input pieces of any size (header pass up to the first image data, data
// pass to the end), and the image data reader that inflates the IDAT bytes
// row by row, undoes the row filters and the Adam7 interlacing and turns
// every colour type and bit depth into the engine's 8-bit layouts.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "ime_stage.h"

// Chunk kinds.
enum : std::int32_t {
    PNG_CHUNK_IHDR = 0,
    PNG_CHUNK_IDAT = 1,
    PNG_CHUNK_IEND = 2,
    PNG_CHUNK_PLTE = 3,
    PNG_CHUNK_BKGD = 4,
    PNG_CHUNK_TRNS = 5,
    PNG_CHUNK_OTHER = 6,
};

// Chunk states.
enum : std::int32_t {
    PNG_STATE_SIGNATURE = 0,
    PNG_STATE_LENGTH = 1,
    PNG_STATE_TYPE = 2,
    PNG_STATE_CRC = 3,
    PNG_STATE_IHDR = 4,
    PNG_STATE_IDAT = 5,
    PNG_STATE_PLTE = 6,
    PNG_STATE_BKGD = 7,
    PNG_STATE_TRNS = 8,
    PNG_STATE_IEND = 9,
    PNG_STATE_OTHER = 10,
    PNG_STATE_CRC_FAILED = 11,
    PNG_STATE_IEND_DONE = 12,
};

// Statuses of a chunk step.
enum : std::int32_t {
    PNG_STEP_DONE = 0,
    PNG_STEP_MORE = 1,        // more input needed
    PNG_STEP_FULL = 3,        // a row is out, or the output has no room for one
    PNG_STEP_FORMAT = 4,      // format error
    PNG_STEP_CORRUPT = 5,
    PNG_STEP_NO_MEMORY = 6,
    PNG_STEP_ENDED = 7,       // the compressed data ended
    PNG_STEP_TOO_LARGE = 8,   // a width or height beyond 16 bits
};

// Stage statuses.
enum : std::int32_t {
    PNG_STAGE_NEW = 0,
    PNG_STAGE_HEADER_INCOMPLETE = 1,
    PNG_STAGE_HEADER_READ = 2,
    PNG_STAGE_UNITS = 3,
    PNG_STAGE_DECODING = 5,
    PNG_STAGE_FINISHED = 7,
    PNG_STAGE_FAILED = 9,
};

struct PNG_IHDR {
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t bit_depth;
    std::uint8_t colour_type;
    std::uint8_t compression;
    std::uint8_t filter;
    std::uint8_t interlace;
    std::uint8_t keep_alpha;  // chosen when decoding starts
    std::uint32_t read;
};

struct PNG_PLTE {
    std::uint32_t entries;
    std::uint8_t* data;  // red, green, blue triples
    std::uint32_t entries_read;
};

struct PNG_BKGD {
    std::uint8_t colour_type;
    std::uint8_t index;
    std::uint16_t grey;
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
};

struct PNG_TRNS {
    std::uint8_t colour_type;
    std::uint32_t length;
    std::uint32_t table_size;  // the palette's entries
    std::uint8_t* alpha;       // 256 entries, 255 where the chunk says nothing
    std::uint16_t grey;
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
    std::uint32_t bytes_read;
};

struct PNG_SKIP {
    std::uint32_t length;
    std::uint32_t bytes_read;
    std::uint32_t active;
};

// The image data reader's state, from the first IDAT byte.
struct PNG_INFLATE {
    std::uint32_t chunk_length;
    std::uint32_t chunk_consumed;
    std::uint32_t filled;        // bytes of the current raw row inflated so far
    std::uint32_t chunk_active;
    std::uint32_t started;
    std::uint8_t* row_a;
    std::uint8_t* row_b;
    std::uint8_t* current;       // the filter byte and the row
    std::uint8_t* prior;
    std::uint32_t raw_size;      // row bytes + 1
    std::uint8_t bits_per_pixel;
    std::uint32_t row_bytes;
    std::uint8_t interlaced;
    std::uint8_t pass;           // 0 to 6; 7 after the last
    std::uint32_t pass_row_bytes;
    std::uint32_t pass_columns;
    std::uint32_t pass_rows;
    std::uint32_t pass_raw_size;
    std::uint8_t pass_completed;
    std::uint32_t pass_rows_done;
    std::uint32_t produced;      // output bytes of the last step
    std::uint64_t produced_total;
    std::uint64_t total;         // output bytes of the whole image
    z_stream zs;
    std::uint8_t inflate_ready;
    std::uint8_t ended;          // the compressed stream has ended
};

struct PNG_DECODER {
    PNG_IHDR* ihdr;
    PNG_PLTE* plte;
    PNG_INFLATE* inflate;
    void* iend;  // present once IEND has been read
    PNG_BKGD* bkgd;
    PNG_TRNS* trns;
    PNG_SKIP* skip;
    std::uint8_t bits_per_pixel;
    std::uint8_t channels;
    std::uint32_t row_bytes;
    std::int32_t chunk_state;
    std::int32_t stage_status;
    IME_STREAM* window;  // 1024 bytes, for the header parser
    std::uint32_t chunk_length;
    std::uint32_t crc;
    std::int32_t chunk_kind;
    std::uint32_t ancillary;
    std::uint8_t keep_alpha;   // the stage's parameter
    std::uint8_t read_to_end;
    std::uint8_t seen_idat;    // an IDAT chunk has begun
};

// Where a step writes: the unwritten part of the output.
struct PNG_WINDOW {
    std::uint8_t* data;
    std::uint32_t free;
};

// What a chunk step did.
struct PNG_STEP {
    std::int32_t status;
    std::uint32_t consumed;
    std::uint32_t produced;
};

PNG_DECODER* png_decoder_new();
void png_decoder_free(PNG_DECODER* d);

// The failure a step's status stands for: (0, 6) corrupt, (0, 1) out of
// memory, (0, 13) too large, else (0, 0).
IME_RESULT png_failure(std::int32_t status);
// One step of the chunk state machine over the unread bytes.
PNG_STEP png_chunk_step(PNG_DECODER* d, const std::uint8_t* data, std::uint32_t count, PNG_WINDOW* out);
// Chunk steps over the unread bytes of `in` until `stop` answers a status
// for the reader's state (a negative one: go on) or a step answers anything
// but done; the bytes the steps took are consumed. The last status.
std::int32_t png_read_chunks(IME_STREAM* in, PNG_DECODER* d, std::int32_t (*stop)(const PNG_DECODER*));
// The header pass: from the signature to the first byte of image data.
// 1 there, 3 for more input, (0, reason).
IME_RESULT png_read_header(IME_STREAM* in, PNG_DECODER* d);
// The data pass: image data to the end. 5 when the image is complete, 3
// for more input, 10 when the output is full, (0, reason).
IME_RESULT png_read_data(IME_STREAM* in, IME_STREAM* out, PNG_DECODER* d);

// Whether the alpha channel is kept or composited onto the background.
void png_choose_output(PNG_DECODER* d);
// Output bytes a pixel (1 or 3, and 1 with alpha), a row and the image.
std::uint32_t png_output_pixel_bytes(const PNG_DECODER* d);
std::uint32_t png_output_row_bytes(const PNG_DECODER* d);
std::uint64_t png_output_total(const PNG_DECODER* d);
// The output's format word.
std::uint32_t png_output_format(const PNG_DECODER* d);

// The IDAT data step (chunk state 5).
PNG_STEP png_read_image_data(const std::uint8_t* data, std::uint32_t count, PNG_WINDOW* out, PNG_DECODER* d);

// Row filters (1 Sub, 2 Up, 3 Average, 4 Paeth; any other leaves the row)
// over `length` bytes with `bpp` bytes a complete pixel.
void png_unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::uint32_t length,
                  std::uint32_t bpp);
// A sample of 1, 2, 4, 8 or 16 bits reduced to 8 bits.
std::uint8_t png_reduce(std::uint32_t sample, std::uint8_t depth);
// Blending of a sample onto a background at alpha 1 to 254.
std::uint8_t png_blend(std::uint8_t c, std::uint8_t background, std::uint8_t alpha);

IME_RESULT ime_png_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_png_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_png_stage_destroy(IME_STAGE_IO* io);
IME_RESULT ime_png_stage_capabilities();
