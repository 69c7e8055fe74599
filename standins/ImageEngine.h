// Stand-in for the image engine core that the JPEG stages plug into: the
// result pair, the stream buffers, the stage message queue, the records a
// stage receives (stage io, frame record, units, capabilities, image info),
// the engine's heap and the header feed the header parsers share. Only what
// the JPEG codec and its stages use; names and records are the engine's.
#pragma once

#include <cstddef>
#include <cstdint>

struct IME_RESULT {
    std::uint32_t step;
    std::uintptr_t value;
};

enum : std::uint32_t {
    IME_STEP_FAILED = 0,
    IME_STEP_DONE = 1,
    IME_STEP_NEED_INPUT = 3,
    IME_STEP_IMAGE = 5,
    IME_STEP_ENDED = 6,
    IME_STEP_AGAIN = 8,
    IME_STEP_NOTHING = 9,
    IME_STEP_OUTPUT_FULL = 10,
    IME_STEP_INFO = 129,
    IME_STEP_UNITS = 132,
    IME_STEP_CAPS = 133,
};

enum : std::uint32_t {
    IME_REASON_UNSPECIFIED = 0,
    IME_REASON_NO_MEMORY = 1,
    IME_REASON_BAD_ARGUMENT = 3,
    IME_REASON_UNKNOWN_FORMAT = 7,
};

enum : std::uint32_t {
    IME_DETECT_SIGNATURE = 0,
    IME_DETECT_SIZE = 1,
    IME_DETECT_HEADER = 2,
    IME_DETECT_FREE = 3,
};

struct IME_CHUNK {
    std::uint32_t length;
    const std::uint8_t* data;
};

constexpr std::uint32_t IME_FMT_ENCODED = 0x1;
constexpr std::uint32_t IME_FMT_RGB = 0x2;
constexpr std::uint32_t IME_FMT_YUV444 = 0x20;
constexpr std::uint32_t IME_FMT_YUV422 = 0x40;
constexpr std::uint32_t IME_FMT_YUV420 = 0x80;
constexpr std::uint32_t IME_FMT_GREY = 0x100;
constexpr std::uint32_t IME_FMT_ALPHA = 0x200;
constexpr std::uint32_t IME_FMT_NEEDS_ORDER = 0x40000;
constexpr std::uint32_t IME_FMT_BOTTOM_UP = 0x80000;

struct IME_STREAM {
    std::uint32_t format;
    std::uint32_t capacity;
    std::uint32_t write_pos;
    std::uint32_t read_pos;
    std::uint32_t full_mark;
    std::uint8_t* data;
    std::uint8_t locked;
    std::uint8_t borrowed;
};

int ime_stream_new(IME_STREAM** slot, std::uint32_t capacity, std::uint32_t full_mark, std::uint32_t format);
int ime_stream_free(IME_STREAM* stream);
std::uint8_t* ime_stream_read(IME_STREAM* stream, std::uint32_t n);
int ime_stream_write(IME_STREAM* stream, const void* bytes, std::uint32_t n);
std::uint32_t ime_stream_available(const IME_STREAM* stream);
std::uint32_t ime_stream_space(const IME_STREAM* stream);
std::uint8_t* ime_stream_write_ptr(IME_STREAM* stream);
std::uint32_t ime_stream_write_pos(const IME_STREAM* stream);
std::uint32_t ime_stream_read_pos(const IME_STREAM* stream);
int ime_stream_set_write_pos(IME_STREAM* stream, std::uint32_t pos);
int ime_stream_set_read_pos(IME_STREAM* stream, std::uint32_t pos);
int ime_stream_compact(IME_STREAM* stream);
void ime_stream_set_format(IME_STREAM* stream, std::uint32_t format);
std::uint32_t ime_stream_format(const IME_STREAM* stream);

struct IME_NODE {
    void* data;
    IME_NODE* next;
    IME_NODE* prev;
};

struct IME_MSG {
    std::uint16_t id;
    std::uint32_t kind;
    std::uintptr_t value;
};

struct IME_MSGQ {
    IME_NODE* first;
    IME_NODE* last;
};

constexpr std::uint16_t IME_MSG_SOURCE_DEPTH = 0x4001;

int ime_msgq_new(IME_MSGQ** slot);
int ime_msgq_free(IME_MSGQ** slot);
int ime_msgq_post(IME_MSGQ** slot, std::uint16_t id, std::uint32_t kind, std::uintptr_t value);
int ime_msgq_has(IME_MSGQ** slot, std::uint16_t id);

struct IME_GLOBAL {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t dest_x;
    std::uint16_t dest_y;
    std::int16_t x;
    std::int16_t y;
    std::int16_t out_width;
    std::int16_t out_height;
    std::uint8_t flags;
    std::uint8_t input_ended;
    IME_MSGQ** messages;
};

struct IME_STAGE_IO {
    IME_STREAM* in;
    IME_STREAM* out;
    void* state;
};

struct IME_UNITS {
    std::uint32_t in;
    std::uint32_t out;
};

struct IME_CAPS {
    std::uint32_t accept;
    std::uint32_t produce;
};

struct IME_STAGE_OPS {
    IME_RESULT (*create)(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
    IME_RESULT (*process)(IME_GLOBAL* global, IME_STAGE_IO* io);
    IME_RESULT (*destroy)(IME_STAGE_IO* io);
    IME_RESULT (*capabilities)();
};

struct IME_IMAGE_INFO {
    std::uint16_t width;
    std::uint16_t height;
    std::uint32_t reserved;
    std::uint32_t animation;
    std::uint16_t frame_count;
    std::uint16_t spare;
    std::uint16_t loop_count;
    std::uint16_t spare2;
};
static_assert(sizeof(IME_IMAGE_INFO) == 20);

void* ime_malloc(std::size_t bytes);
void* ime_calloc(std::size_t bytes);
void ime_free(void* block);

using IME_HEADER_STEP = IME_RESULT (*)(IME_STREAM* window, void* state);
IME_RESULT ime_header_feed(const IME_CHUNK* input, void* state, IME_HEADER_STEP step, IME_STREAM* window);
