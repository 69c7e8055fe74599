// The two monochrome formats of the phone: WBMP (type 0; decoded to 8-bit
// grey, a set bit white) and the OTA bitmap of picture messages (decoded to
// grey with an alpha plane, a set bit black and opaque, a clear bit
// transparent). Each has a header reader that format detection runs over
// a small window and the decoder stage runs over its input stream.
#pragma once

#include <cstdint>

#include "ime_stage.h"

// Status of both.
enum : std::uint32_t {
    IME_MONO_NEW = 0,          // header not read
    IME_MONO_HEADER_READ = 1,
    IME_MONO_UNITS = 2,        // unit sizes reported
    IME_MONO_DECODING = 3,
    IME_MONO_FINISHED = 4,
    IME_MONO_FAILED = 5,
};

struct IME_WBMP_HEADER {
    std::uint32_t status;
    std::uint32_t reader;   // 0 type and fixed header, 1 width, 2 height, 3 done
    IME_STREAM* window;     // 4 bytes, for the header parser
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t row_bytes;  // input bytes a row
    std::uint16_t rows_done;
    std::uint8_t padded;      // the width is not a multiple of 8
};

struct IME_OTA_HEADER {
    std::uint32_t status;
    std::uint32_t reader;   // 0 info field, 1 first extension, 2 more extensions, 3 size, 4 done
    IME_STREAM* window;     // 7 bytes, for the header parser
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t row_bytes;  // the input unit
    std::uint16_t rows_done;
    std::uint8_t extension;   // the first extension byte
    std::uint8_t depth;
    std::uint8_t info_low;    // low nibble of the info field
    std::uint8_t wide;        // info bit 0x10: two-byte width and height
    std::uint8_t bit20;
    std::uint8_t bit40;
    std::uint8_t more;        // info bit 0x80: extension bytes follow
};

// Header readers: 1 when complete, 3 when the stream ran empty at a field
// boundary, 8 when a field is incomplete (its bytes stay unread), (0, reason)
// on a bad header (0: not type 0; 7: a bad value).
IME_RESULT ime_wbmp_read_header(IME_STREAM* stream, IME_WBMP_HEADER** header);
IME_RESULT ime_ota_read_header(IME_STREAM* stream, IME_OTA_HEADER** header);

IME_RESULT ime_wbmp_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_wbmp_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_wbmp_stage_destroy(IME_STAGE_IO* io);
IME_RESULT ime_wbmp_stage_capabilities();
IME_RESULT ime_ota_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_ota_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_ota_stage_destroy(IME_STAGE_IO* io);
IME_RESULT ime_ota_stage_capabilities();
