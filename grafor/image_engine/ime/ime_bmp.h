// Windows bitmap files: the header reader shared by format detection and
// the decoder stage, the palette reader, the stage (type 3) and the pixel
// decoders for uncompressed rows and the two run-length encodings. Rows
// leave the stage as RGB, 3 bytes a pixel, in file order (bottom-up).
#pragma once

#include <cstdint>

#include "ime_stage.h"

// The headers as read, in file order (little-endian in the file).
struct IME_BMP_HEADER {
    std::uint16_t magic;  // 0x4D42, "BM"
    std::uint32_t file_size;
    std::uint16_t reserved1;
    std::uint16_t reserved2;
    std::uint32_t data_offset;
    std::uint32_t info_size;  // 40 or 108
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t planes;
    std::uint16_t bits_per_pixel;  // 1, 4, 8 or 24
    std::uint32_t compression;     // 0 none, 1 RLE8, 2 RLE4
    std::uint32_t image_size;
    std::uint32_t x_resolution;
    std::uint32_t y_resolution;
    std::uint32_t colours_used;
    std::uint32_t colours_important;
    std::uint32_t red_mask;
    std::uint32_t green_mask;
    std::uint32_t blue_mask;
    std::uint32_t alpha_mask;
    std::uint32_t colour_space;
    std::uint32_t end_points[9];
    std::uint32_t gamma_red;
    std::uint32_t gamma_green;
    std::uint32_t gamma_blue;
};

constexpr std::uint32_t IME_BMP_FILE_HEADER = 14;
constexpr std::uint32_t IME_BMP_PALETTE_ENTRIES = 256;

// Decoder states.
enum : std::uint32_t {
    IME_BMP_NEW = 0,
    IME_BMP_HEADER_READ = 1,
    IME_BMP_SIZE_REPORTED = 2,
    IME_BMP_UNITS = 3,
    IME_BMP_DECODING = 5,
    IME_BMP_FINISHED = 7,
    IME_BMP_FAILED = 9,
};

// Sub-states of the run-length decoder.
enum : std::uint32_t {
    IME_BMP_RLE_START = 0,
    IME_BMP_RLE_COMMAND = 1,
    IME_BMP_RLE_ABSOLUTE = 2,
    IME_BMP_RLE_ENCODED = 3,
    IME_BMP_RLE_LINE_END = 4,
    IME_BMP_RLE_DELTA = 5,
};

struct IME_BMP_DECODER {
    std::uint32_t state;
    IME_BMP_HEADER* header;
    std::uint8_t* palette;  // 256 entries of red, green, blue and a fourth byte
    IME_STREAM* window;     // 1078 bytes, for the header parser
    std::uint32_t header_state;
    std::uint32_t palette_state;  // 0 new, 1 reading, 2 read
    std::uint32_t decoding;       // 1 inside the stage
    std::uint32_t rle_state;
    std::uint32_t row_stride;
    // The pixel decoders' counters.
    std::uint16_t rows_done;
    std::uint16_t row_bytes;
    std::uint16_t absolute_bytes;
    std::uint16_t row_pixels;
    std::uint32_t delta_pixels;
    std::uint8_t run_count;
    std::uint8_t run_index;
    std::uint8_t run_padded;
    std::uint8_t delta_pending;  // a delta's two bytes have been read
    std::uint8_t run_done;       // pixels of the current run written
    // The palette reader's progress: entries still to read (a 24-bit file
    // may list any number, the first 256 are kept), entries kept, and the
    // bytes between the palette and the pixel data still to skip.
    std::uint32_t entries_left;
    std::uint32_t entries_read;
    std::uint64_t gap_left;
};

// The header reader: (129, a new IME_IMAGE_INFO) outside the stage or
// (129, 0) inside it when the header is complete; (3, 2) for the magic,
// (8, n) while n header bytes are missing; (0, 0) for a header it does not
// take, (0, 13) for a size beyond 16 bits, (0, 1).
IME_RESULT ime_bmp_read_header(IME_STREAM* stream, IME_BMP_DECODER** decoder);
// The palette reader, and the bytes up to the pixel data: 1 when done,
// (3, bytes wanted), (0, 0) for a colour count the depth does not allow.
IME_RESULT ime_bmp_read_palette(IME_STREAM* stream, IME_BMP_DECODER** decoder);

IME_RESULT ime_bmp_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_bmp_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_bmp_stage_destroy(IME_STAGE_IO* io);
IME_RESULT ime_bmp_stage_capabilities();

// Pixel decoders: 5 when all rows are done, (3, bytes wanted), 10 when the
// output is full, (0, 6) for corrupt data, (0, 0) otherwise.
IME_RESULT ime_bmp_rows_plain(IME_STAGE_IO* io);
IME_RESULT ime_bmp_rows_rle(IME_STAGE_IO* io);
// The steps of the run-length decoder: 1 done, 3 more input, 10 output full,
// 0 failed.
IME_RESULT ime_bmp_rle_command(IME_STAGE_IO* io);
IME_RESULT ime_bmp_rle_absolute(IME_STAGE_IO* io);
IME_RESULT ime_bmp_rle_encoded(IME_STAGE_IO* io);
IME_RESULT ime_bmp_rle_line_end(IME_STAGE_IO* io);
IME_RESULT ime_bmp_rle_delta(IME_STAGE_IO* io);
