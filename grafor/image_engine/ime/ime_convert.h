// The colour conversion stage (stage type 6): the adapter a session puts
// between two stages that share no pixel format. It lays out the rows on
// both sides (unit sizes, plane offsets) and runs one of the pixel
// converters over them, one unit (a row, two rows for 4:2:0) at a time.
#pragma once

#include <cstdint>

#include "ime_stage.h"

// Row layouts on either side.
enum : std::uint32_t {
    IME_LAYOUT_YUV444 = 1,    // Y, U, V planes of w bytes, then alpha (w)
    IME_LAYOUT_YUV422 = 2,    // Y (u), U (u/2), V (u/2), then alpha (u)
    IME_LAYOUT_YUV420 = 3,    // two Y rows (u each), U (u/2), V (u/2), then two alpha rows
    IME_LAYOUT_GREY = 4,      // Y (w), then alpha (w)
    IME_LAYOUT_RGB = 5,       // R, G, B a pixel, and A when the pixels have alpha
    IME_LAYOUT_YUYV = 7,      // packed 4:2:2: Y0, U, Y1, V a pixel pair (source only)
};

// Alpha modes.
enum : std::uint32_t {
    IME_ALPHA_NONE = 0,
    IME_ALPHA_DROP = 1,   // the input has alpha, the output not
    IME_ALPHA_CARRY = 2,  // both have it
};

// Context states.
enum : std::uint32_t {
    IME_CONVERT_NEW = 0,
    IME_CONVERT_LAID_OUT = 1,
    IME_CONVERT_RUNNING = 2,
    IME_CONVERT_FRAME_DONE = 3,
    IME_CONVERT_FAILED = 4,
};

struct IME_CONVERT_CTX;

// A converter runs over the stage's streams: 5 when the frame's last unit
// is written, 10 when the output has no room for a unit, (3, input unit)
// when the input holds less than a unit, (0, 3) for a pair it does not serve.
using IME_CONVERTER = IME_RESULT (*)(IME_STAGE_IO* io);
// Converts one row of a unit into another layout.
using IME_ROW_STEP = void (*)(const IME_CONVERT_CTX* ctx, const std::uint8_t* in, std::uint8_t* out);

// The planes of one image row inside a unit, at the row's own resolution.
struct IME_CONVERT_PLANES {
    const std::uint8_t* y;
    const std::uint8_t* u;  // null for grey
    const std::uint8_t* v;
    const std::uint8_t* a;  // null without alpha
    std::uint32_t y_length; // bytes of the Y and alpha planes
    bool half_chroma;       // one U and V sample a pixel pair
};
// A source layout's row reader: the planes of row `row` (0, or 1 in a unit
// of two rows) of the unit at `unit`.
using IME_ROW_READER = IME_CONVERT_PLANES (*)(const IME_CONVERT_CTX* ctx, const std::uint8_t* unit,
                                              std::uint32_t row);

struct IME_CONVERT_CTX {
    std::uint32_t state;
    std::uint32_t started;  // 1 while a frame is being converted
    IME_CONVERTER converter;
    IME_ROW_READER row_reader;        // planar sources (layouts 1 to 4)
    IME_ROW_STEP second_converter;    // packed 4:2:2 to planar 4:2:2: the row step
    std::uint32_t source_layout;
    std::uint32_t target_layout;
    std::uint32_t alpha_mode;
    std::uint32_t input_unit;   // bytes consumed a step
    std::uint32_t output_unit;  // bytes produced a step
    std::uint32_t last_plane_offset;
    std::uint32_t plane2_offset;
    std::uint32_t plane3_offset;
    std::uint32_t plane_offset;
    std::uint16_t width;   // the frame's output size the layout was made for
    std::uint16_t height;
    std::uint16_t padded_width;   // made even where a layout needs it
    std::uint16_t padded_height;
    std::uint16_t row_count;
    std::uint16_t row_count2;
    std::uint16_t stride1;
    std::uint16_t stride2;
    std::uint16_t stride3;
    std::uint8_t flag1;
    std::uint8_t odd_width;
    std::uint8_t odd_height;
    std::uint8_t flag2;
};

// The four stage operations.
IME_RESULT ime_convert_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_convert_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_convert_free(IME_STAGE_IO* io);
IME_RESULT ime_convert_caps();

// Lays the units out for the frame's output size: (132, new IME_UNITS), with
// units {0, 0} (and the context freed) when there is nothing to convert.
IME_RESULT ime_convert_layout(const IME_GLOBAL* global, IME_STAGE_IO* io);

// ---- Pixel converters ----
IME_RESULT ime_convert_yuv_to_rgb(IME_STAGE_IO* io);    // layouts 1 to 4 into 5
IME_RESULT ime_convert_rgb_to_yuv(IME_STAGE_IO* io);    // 5 into 1 to 4
IME_RESULT ime_convert_planar(IME_STAGE_IO* io);        // 1 to 4 among themselves
IME_RESULT ime_convert_yuyv_to_rgb(IME_STAGE_IO* io);   // 7 into 5
IME_RESULT ime_convert_yuyv_to_422(IME_STAGE_IO* io);   // 7 into 2
void ime_convert_yuyv_row(const IME_CONVERT_CTX* ctx, const std::uint8_t* in, std::uint8_t* out);  // one row of it

// Row readers of the planar source layouts.
IME_CONVERT_PLANES ime_convert_row_from_444(const IME_CONVERT_CTX* ctx, const std::uint8_t* unit, std::uint32_t row);
IME_CONVERT_PLANES ime_convert_row_from_422(const IME_CONVERT_CTX* ctx, const std::uint8_t* unit, std::uint32_t row);
IME_CONVERT_PLANES ime_convert_row_from_420(const IME_CONVERT_CTX* ctx, const std::uint8_t* unit, std::uint32_t row);
IME_CONVERT_PLANES ime_convert_row_from_grey(const IME_CONVERT_CTX* ctx, const std::uint8_t* unit, std::uint32_t row);

// Single pixels, as the converters compute them.
struct IME_RGB8 {
    std::uint8_t r, g, b;
};
struct IME_YUV8 {
    std::uint8_t y, u, v;
};
// Full-range YCbCr (JFIF) to RGB.
IME_RGB8 ime_yuv_to_rgb(std::uint8_t y, std::uint8_t u, std::uint8_t v);
IME_YUV8 ime_rgb_to_yuv(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Studio-range YCbCr (ITU-R BT.601) to RGB, and its luma expanded to full range.
IME_RGB8 ime_studio_to_rgb(std::uint8_t y, std::uint8_t u, std::uint8_t v);
std::uint8_t ime_studio_luma_expand(std::uint8_t y);
