// The picture media object "Zivov Ovuvud UVOD" (ZivovOvuvudUVOD_Class in
// mo_objects.h): its instance and the values its tests read.
//
// The object decodes still and animated pictures with the image engine,
// through the media object base's decode context, into off-screen buffers
// of the graphics context lock it is given (MO_SET_ATTRIBUTE kind 1). The
// first frame is decoded by MO_DRAW into the decoding buffer; after the
// lock has drawn it (callback MO_IMAGE_BUFFER_DRAWN) the object copies it
// into a display buffer, and decodes the next frames in slices of 10
// ticks while the display buffer shows the last complete one. The frame
// timer paces the frames of an animation.
#pragma once

#include <cstdint>

#include "MO_base.h"
#include "gdi.h"

// The callback event the locked context sends after drawing the selected
// buffer (a1 the buffer).
constexpr std::uint16_t MO_IMAGE_BUFFER_DRAWN = 0x8030;

// Decoding states.
enum : std::uint32_t {
    MO_IMAGE_IDLE = 0,
    MO_IMAGE_FIRST_SHOWN = 1,
    MO_IMAGE_NEXT_WAITING = 2,
    MO_IMAGE_DECODING_ON = 4,
    MO_IMAGE_FINISHED = 6,
    MO_IMAGE_FAILED = 8,
};

// Play modes.
enum : std::uint32_t {
    MO_IMAGE_STOPPED = 0,
    MO_IMAGE_START_WANTED = 1,
    MO_IMAGE_STILL = 2,
    MO_IMAGE_PAUSED = 3,
    MO_IMAGE_READY = 4,
    MO_IMAGE_ANIMATING = 5,
};

// Deferred actions and the defer state.
constexpr std::uint32_t MO_IMAGE_RENDER_AGAIN = 2;
constexpr std::uint32_t MO_IMAGE_DECODE_FURTHER = 3;
constexpr std::uint32_t MO_IMAGE_DEFER_RUNNING = 9;
constexpr std::uint32_t MO_IMAGE_DEFER_EXPIRED = 4;
constexpr std::uint16_t MO_IMAGE_DEFER_TICKS = 10;

// Timer user bytes.
constexpr std::uint8_t MO_IMAGE_FRAME_TIMER = 0;
constexpr std::uint8_t MO_IMAGE_DEFER_TIMER = 1;

// Frame-due flag values.
constexpr std::uint32_t MO_IMAGE_FRAME_RUNNING = 1;
constexpr std::uint32_t MO_IMAGE_FRAME_DUE = 3;

// Verbs and text ids.
constexpr std::uint32_t MO_IMAGE_VERB_PLAY = 2;
constexpr std::uint32_t MO_IMAGE_VERB_SCREEN_SAVER = 3;
constexpr std::uint16_t MO_IMAGE_TEXT_PLAY = 950;
constexpr std::uint16_t MO_IMAGE_TEXT_SCREEN_SAVER = 605;
constexpr std::uint16_t MO_IMAGE_TEXT_PAUSED = 2769;
constexpr std::uint16_t MO_IMAGE_TEXT_RESOLUTION = 599;
constexpr std::uint16_t MO_IMAGE_TEXT_FORMAT = 589;
constexpr std::uint16_t MO_IMAGE_TEXT_YES_NO = 581;
constexpr std::uint16_t MO_IMAGE_TEXT_YES = 583;
constexpr std::uint16_t MO_IMAGE_TEXT_NO = 582;

// Client notifications (MO_NOTIFY's first argument).
constexpr OocWord MO_IMAGE_NOTE_CHANGED = 42;   // draw again
constexpr OocWord MO_IMAGE_NOTE_COMPLETE = 43;  // the content is complete

// The properties the object reads.
constexpr std::uint32_t MO_IMAGE_TAG_STILL = 1;
constexpr std::uint32_t MO_IMAGE_TAG_MASK = 12;
constexpr std::uint32_t MO_IMAGE_TAG_WIDTH = 19;
constexpr std::uint32_t MO_IMAGE_TAG_HEIGHT = 20;
constexpr std::uint32_t MO_IMAGE_TAG_MAX_WIDTH = 21;
constexpr std::uint32_t MO_IMAGE_TAG_MAX_HEIGHT = 22;
constexpr std::uint32_t MO_IMAGE_MAX_WIDTH = 320;
constexpr std::uint32_t MO_IMAGE_MAX_HEIGHT = 240;

// The screen saver delegate's start request, owned while it runs.
struct MO_ImageSaverRequest {
    std::uint32_t number;    // the content id
    std::uint32_t category;
    std::uint32_t zero;
};

struct ZivovOvuvudUVOD {
    MediaObject base;
    MO_DecodeCtx* record;            // owned; its output is the decoding buffer
    MO_ImageSaverRequest* saver;     // while the screen saver delegate runs
    std::uint16_t width;             // 0 until the size probe has run
    std::uint16_t height;
    std::uint32_t defer_timer;       // 0: none
    std::uint32_t deferred_action;
    std::uint32_t default_verb;      // 2 or 0xFFFFFFFF
    std::uint8_t error_class;
    std::uint8_t animation_started;
    std::uint8_t first_reset;
    std::uint8_t yes_no;
    // The decoding record's own fields.
    GDI_DISPLAY* display_buffer;
    std::uint32_t defer_state;
    std::uint32_t decoding_state;
    std::uint32_t frame_due;
    std::uint32_t play_mode;
    std::uint16_t frame_delay;       // ticks
    std::uint32_t frame_timer;       // 0: none
    std::uint8_t pixel_type;
};

// The frame delay in ticks of a delay in hundredths of a second: 50 ms
// less, limited to 0 to 65535 ms.
std::uint16_t mo_image_frame_ticks(std::uint32_t hundredths);
