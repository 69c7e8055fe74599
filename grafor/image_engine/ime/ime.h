// The image engine: image files into the phone's 16-bit pixmaps (and pixels
// into image files) a chunk of input at a time, so that no phone task blocks
// on a whole file. A request is opened with ime_open, fed and run with
// ime_process and ended with ime_close; ime_detect_format tells the format
// and size of an image without decoding it.
//
// Every operation answers a pair: a step code and a value. Step 0 is a
// failure with the reason in the value; for other steps the value is a
// count, a file offset or a heap block handed to the caller.
#pragma once

#include <cstdint>

#include "gdi.h"
#include "ime_taglist.h"

struct IME_RESULT {
    std::uint32_t step;
    std::uintptr_t value;
};

// ---- Step codes ----
enum : std::uint32_t {
    IME_STEP_FAILED = 0,
    IME_STEP_DONE = 1,          // done, matched, or the pipeline is built
    IME_STEP_NEED_INPUT = 3,
    IME_STEP_STOPPED = 4,       // a stage stopped the pipeline (a frame's delay)
    IME_STEP_IMAGE = 5,         // the image (or frame) is complete in the caller's bitmap
    IME_STEP_ENDED = 6,
    IME_STEP_AGAIN = 8,         // feed again: the first bytes, or from a file offset
    IME_STEP_NOTHING = 9,
    IME_STEP_OUTPUT_FULL = 10,
    IME_STEP_RESTART = 11,
    IME_STEP_SLICE = 12,        // a time slice ended; call again
    IME_STEP_INFO = 129,        // value: a new IME_IMAGE_INFO
    IME_STEP_FRAME = 130,       // value: the bitmap's pixel pointer
    IME_STEP_LAST_FRAME = 131,
    IME_STEP_UNITS = 132,       // value: a new IME_UNITS
    IME_STEP_CAPS = 133,        // value: a new IME_CAPS
    IME_STEP_FRAME_OP = 134,    // value: a new IME_FRAME_OP
    IME_STEP_CHUNK = 135,       // value: a new IME_ENCODED_CHUNK
};

// ---- Reasons (value of step 0) ----
enum : std::uint32_t {
    IME_REASON_UNSPECIFIED = 0,  // a stage fault, or the caller's chunk did not fit
    IME_REASON_NO_MEMORY = 1,
    IME_REASON_BAD_ARGUMENT = 3,
    IME_REASON_CORRUPT = 6,      // corrupt data, or the pipeline stalled or ended early
    IME_REASON_UNKNOWN_FORMAT = 7,
    IME_REASON_NO_COMMON_FORMAT = 10,
    IME_REASON_IMPOSSIBLE = 12,  // impossible conversion or row-order mismatch
    IME_REASON_TOO_LARGE = 13,
};

// ---- Operations (first argument of ime_open) ----
enum : std::uint32_t {
    IME_OP_DECODE = 0,
    IME_OP_CONVERT = 1,      // decode, scale unless tag 7 is 1, encode to tag 17's kind
    IME_OP_CONVERT_RAW = 5,  // encode the caller's raw pixmap (tag 15)
    IME_OP_LIST = 0x8000,    // the second argument is an IME_TAGLIST
};

// ---- Source kinds ----
enum : std::uint32_t {
    IME_SRC_GIF = 0,
    IME_SRC_JPEG = 1,
    IME_SRC_PNG = 2,
    IME_SRC_BMP = 3,
    IME_SRC_WBMP = 4,
    IME_SRC_OTA = 5,
    IME_SRC_DETECT = 6,  // GIF, JPEG, PNG or BMP by signature
    IME_SRC_RAW = 8,     // the caller's raw pixmap (conversions)
};

// Limits of an image and of a link between stages.
constexpr std::uint32_t IME_MAX_EDGE = 5000;
constexpr std::uint32_t IME_MAX_PIXELS = 10000000;
constexpr std::uint32_t IME_MAX_LINK = 70000;
// The first stage's input stream, and the signature window.
constexpr std::uint32_t IME_INPUT_CAPACITY = 4096;
constexpr std::uint32_t IME_INPUT_FULL_MARK = 2048;
constexpr std::uint32_t IME_SIGNATURE_BYTES = 20;

// Input: the engine copies what it takes.
struct IME_CHUNK {
    std::uint32_t length;
    const std::uint8_t* data;
};

struct IME_RECT16 {
    std::uint16_t x;
    std::uint16_t y;
    std::uint16_t width;
    std::uint16_t height;
};

// A caller's raw pixmap (tag 15).
struct IME_RAW_PIXMAP {
    std::uint32_t format;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t* pixels;
};

// The description record of operations 0, 1 and 5 (turned into tags).
struct IME_DESCRIPTION {
    std::uint32_t output_kind;  // tag 2
    IME_RECT16 first;           // tag 3 (its address)
    IME_RECT16 second;          // tag 4 (its address)
    std::uint8_t caller_byte_1; // tag 5
    std::uint8_t caller_byte_2; // tag 6
    std::uint32_t scaling_mode; // tag 9
    union {
        struct {
            std::uint16_t replay_limit;  // tag 10
            std::uint8_t png_alpha;      // tag 11
            std::uint8_t caller_byte_3;  // tag 12
            std::uint8_t caller_byte_4;  // tag 13
        } decode;
        struct {
            std::uint32_t target_kind;   // tag 17
            const IME_RAW_PIXMAP* raw;   // tag 15
            std::uint32_t chunk_size;    // tag 18
            std::uint8_t target_option;  // tag 19 (target kind 1) or 20 (kind 0)
        } convert;
    };
};

// ---- Output descriptions (fifth argument of ime_open) ----

// Output kind 2: the caller's bitmap, the graphics library's display record
// (its memory width and height are not read). Pixmap type 8 is a canvas the
// image is blended into, type 9 takes the image's alpha as it comes; both
// 16-bit, 4 bits each of alpha, red, green and blue, little-endian, rows
// `width` pixels apart.
using IME_BITMAP_DESC = GDI_DISPLAY;
constexpr std::uint8_t IME_PIXMAP_TYPE_CANVAS = GDI_TYPE_RGB444;
constexpr std::uint8_t IME_PIXMAP_TYPE_ALPHA = GDI_TYPE_ARGB4444;
constexpr std::uint32_t IME_OUTPUT_BITMAP = 2;

// Bitmap formats of the output stage.
constexpr std::uint32_t IME_BITMAP_CANVAS = 4;  // input with alpha is blended in
constexpr std::uint32_t IME_BITMAP_ALPHA = 5;   // alpha taken as it comes

struct IME_BITMAP {
    std::uint32_t format;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t* pixels;
};

// Any other output kind: a rectangle of a bitmap.
struct IME_PIXMAP_VIEW {
    std::uint16_t pitch;  // pixels a bitmap row
    std::uint16_t rows;
    std::uint16_t depth;  // colour depth in bits a pixel
    std::uint16_t x;
    std::uint16_t y;
    std::uint16_t width;
    std::uint16_t height;
    IME_BITMAP* bitmap;
};

// What a header parse reports (20 bytes; owned by the receiver, a C-heap
// block).
struct IME_IMAGE_INFO {
    std::uint16_t width;
    std::uint16_t height;
    std::uint32_t reserved;
    std::uint32_t animation;    // 1: more than one frame, 2: a still image
    std::uint16_t frame_count;  // GIF, call kind 2
    std::uint16_t spare;
    std::uint16_t loop_count;   // GIF, call kind 2: as in the file (0 loops for ever)
    std::uint16_t spare2;
};
static_assert(sizeof(IME_IMAGE_INFO) == 20);

// Step 135: a chunk of encoded output; both blocks belong to the caller.
struct IME_ENCODED_CHUNK {
    std::uint32_t length;
    std::uint8_t* bytes;
};

struct IME_SESSION;

// Starts a request and feeds it until its headers are understood. `list` is
// an IME_DESCRIPTION, or an IME_TAGLIST for operation 0x8000. Step 1: built;
// 3: call again with the next chunk; 8: no session yet, call again with the
// first bytes followed by more; 6: the image ended in its header; 0: failed,
// the slot is empty.
IME_RESULT ime_open(std::uint32_t operation, const void* list, const IME_CHUNK* input, std::uint32_t source_kind,
                    const void* output, IME_SESSION** slot);
// Feeds a chunk (or none) and runs the pipeline: 3 needs input, 12 call again,
// 5 image done, 130/131 frame done, 6 ended, 135 encoded chunk, 8 feed again
// from the file offset in the value, 4 stopped (value: at least 15), 0 failed.
IME_RESULT ime_process(const IME_CHUNK* input, IME_SESSION* session);
// Frees the session and clears the slot; (0, 3) without a slot.
IME_RESULT ime_close(IME_SESSION** slot);

// Call kinds of ime_detect_format and the header parsers.
enum : std::uint32_t {
    IME_DETECT_SIGNATURE = 0,
    IME_DETECT_SIZE = 1,
    IME_DETECT_HEADER = 2,
    IME_DETECT_FREE = 3,
};
// Which format the bytes are (call kind 0: step 1) and the header's facts
// (kinds 1 and 2: step 129 with an IME_IMAGE_INFO); the slot receives the
// format. Step 3: call again with only the new bytes and the same slots.
IME_RESULT ime_detect_format(const IME_CHUNK* input, std::uint32_t call_kind, std::uint32_t* source_kind,
                             void** state);
