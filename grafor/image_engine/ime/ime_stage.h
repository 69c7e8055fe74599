// The contract every stage of an image pipeline follows, the records a
// session keeps, and the stage and parser tables.
#pragma once

#include <cstdint>

#include "ime.h"
#include "ime_stream.h"

// One frame of the image as the stages see it.
struct IME_GLOBAL {
    std::uint16_t width;   // the image as decoded
    std::uint16_t height;
    std::uint16_t dest_x;  // target size
    std::uint16_t dest_y;
    std::int16_t x;        // the frame within the image
    std::int16_t y;
    std::int16_t out_width;  // the pixels that reach the output
    std::int16_t out_height;
    std::uint8_t flags;        // bit 0: rows arrive bottom-up
    std::uint8_t input_ended;  // no more input reaches the stages of this frame
    IME_MSGQ** messages;       // the session's message-queue field
};
constexpr std::uint8_t IME_GLOBAL_BOTTOM_UP = 0x01;

struct IME_STAGE_IO {
    IME_STREAM* in;
    IME_STREAM* out;
    void* state;  // the stage's own record
};

// Bytes a stage consumes and produces a step (normally a row).
struct IME_UNITS {
    std::uint32_t in;
    std::uint32_t out;
};

// Formats a stage accepts and produces.
struct IME_CAPS {
    std::uint32_t accept;
    std::uint32_t produce;
};

struct IME_STAGE_OPS {
    IME_RESULT (*create)(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
    IME_RESULT (*process)(IME_GLOBAL* global, IME_STAGE_IO* io);
    IME_RESULT (*destroy)(IME_STAGE_IO* io);
    IME_RESULT (*capabilities)();  // 133 with a new IME_CAPS
};

// Stage types (indexes into ime_stage_table).
enum : std::uint32_t {
    IME_STAGE_GIF = 0,
    IME_STAGE_JPEG = 1,
    IME_STAGE_PNG = 2,
    IME_STAGE_BMP = 3,
    IME_STAGE_WBMP = 4,
    IME_STAGE_OTA = 5,
    IME_STAGE_CONVERT = 6,
    IME_STAGE_OUTPUT = 7,
    IME_STAGE_SCALER = 8,
    IME_STAGE_JPEG_ENCODER = 9,
    IME_STAGE_TYPES = 10,
};

extern const IME_STAGE_OPS* const ime_stage_table[IME_STAGE_TYPES];

// Header parsers, by source kind 0 to 5.
using IME_HEADER_PARSER = IME_RESULT (*)(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
constexpr std::uint32_t IME_PARSERS = 6;
extern const IME_HEADER_PARSER ime_detect_table[IME_PARSERS];

// ---- Stage parameter records (built from the tags when a stage is planned) ----
struct IME_GIF_PARAMS {
    std::uint16_t replay_limit;
    std::uint8_t no_target;  // operation 1 with target kind 0
};
struct IME_JPEG_PARAMS {
    std::uint32_t state;
    std::uint32_t reduction;  // 0, 2, 4 or 8
    std::uint8_t spare;
    std::uint32_t spare2;
};
struct IME_PNG_PARAMS {
    std::uint32_t enable;
    std::uint8_t keep_alpha;
    std::uint8_t read_to_end;
};
struct IME_BMP_PARAMS {
    std::uint32_t state;
};
struct IME_CONVERT_PARAMS {
    std::uint32_t target;      // 1 to 5
    std::uint32_t alpha_mode;  // 0 none, 1 dropped, 2 kept
};
struct IME_OUTPUT_PARAMS {
    const IME_PIXMAP_VIEW* view;             // output kind other than 2
    const IME_BITMAP_DESC* bitmap_desc;      // output kind 2
    std::uintptr_t kind;                     // tag 2
    std::uintptr_t spare;
    std::uintptr_t chunk_size;               // tag 18
    std::uintptr_t placement;                // tag 14
};
struct IME_SCALE_PARAMS {
    std::uint32_t method;    // 0 or 1: nearest neighbour
    std::uint32_t fit_mode;  // tag 9
    std::uint8_t no_enlarge; // tag 22
};
struct IME_JPEG_ENCODER_PARAMS {
    std::uint32_t spare;
    std::uint32_t spare2;
    std::uint8_t quality;  // tag 19
    std::uint32_t spare3;
};

// An animation frame's disposal record (8 bytes, C heap).
struct IME_FRAME_OP {
    std::uint32_t kind;
    std::uint8_t data[4];
};
static_assert(sizeof(IME_FRAME_OP) == 8);
enum : std::uint32_t {
    IME_FRAME_OP_BACKGROUND = 2,  // data: R, G, B
    IME_FRAME_OP_PREVIOUS = 3,    // data[0]: 0 save the area, 1 restore it
    IME_FRAME_OP_REPLAY = 4,
};

// ---- The session ----
struct IME_STAGE {
    std::uint32_t type;
    IME_STAGE_IO* io;
    void* params;
    IME_UNITS* units;  // null until create reports them
    IME_GLOBAL* global;
    std::uint8_t finished;
    const IME_STAGE_OPS* ops;
    IME_CAPS caps;
    std::uint8_t negotiated;
    std::uint32_t seen;  // unread bytes of the input when the scheduler last left it
};

struct IME_SESSION {
    IME_NODE* first;     // stages (data: IME_STAGE)
    IME_NODE* frames;    // frame records (data: IME_GLOBAL); the last stage's first
    IME_MSGQ* messages;
    IME_NODE* current;   // where ime_process resumes
    std::uint32_t step_count;
    std::uint8_t frames_done;
    std::uint8_t whole_input;
    std::uint32_t operation;
    std::uintptr_t output_kind;  // tag 2
    std::uint8_t no_scaling;     // tag 7's low byte is 1
    std::uint8_t built;          // every stage has been created
    // The part of the caller's chunk that did not fit, during a call.
    const std::uint8_t* held;
    std::uint32_t held_length;
    std::uint32_t call_steps;    // stage steps of the last ime_process call
};

IME_RESULT ime_session_create(std::uint32_t operation, IME_TAGLIST* list, const IME_CHUNK* input,
                              std::uint32_t source_kind, const void* output, IME_SESSION** slot);

// Chooses the reduced-size decoding of a JPEG image for the target size;
// (0, 3) when the target has a zero edge, else 1.
IME_RESULT ime_jpeg_prescale(IME_STAGE* jpeg, IME_GLOBAL* global);

// Link sizing between a producer's output unit and a consumer's input unit:
// 1 with the size and full mark, or (0, 13) above 70,000 bytes, (0, 0) for
// a zero unit.
IME_RESULT ime_link_size(std::uint32_t producer_unit, std::uint32_t consumer_unit, std::uint32_t* size,
                         std::uint32_t* full_mark);

// Format negotiation for a stage whose input has the format `have` and that
// accepts `accept`: 1 with *convert set when a colour conversion must go
// before it, or (0, 10) / (0, 12).
IME_RESULT ime_formats_negotiate(std::uint32_t have, std::uint32_t accept, bool* convert);
// The conversion's parameter record for input and output formats; (0, 12)
// when there is none.
IME_RESULT ime_convert_params_choose(std::uint32_t fin, std::uint32_t fout, IME_CONVERT_PARAMS* params);

// A heap block that a step carries in its value (129, 132 to 135), or null.
void ime_result_free(IME_RESULT result);
