// AnimationWidget shows a static pixmap or an animation of the UI
// resources: a script of 8-byte records (frames with delays, loops,
// transforms and a scrolling strip) found by its id in the animation
// tables, paced by a framework timer and controlled by play, stop, pause
// and resume; the end of an animation is reported to the panel.
#pragma once

#include <cstdint>
#include <vector>

#include "wgt_pixmap.h"

constexpr unsigned ANIM_LOOP_LEVELS = 4;

// The state of a loaded script (one record for every kind).
struct ANIM_STATE {
    const std::uint8_t* position;      // the next record
    const std::uint8_t* frame;         // current frame pixmap, or null
    const std::uint8_t* frame_mask;
    const std::uint8_t* loop_position[ANIM_LOOP_LEVELS];
    std::uint16_t loop_count[ANIM_LOOP_LEVELS];
    std::uint16_t depth;
    std::uint32_t timer;               // 0: none
    std::uint16_t remaining;           // ticks saved by a pause
    std::uint16_t saved_x;             // 0x8000: not saved
    std::uint16_t saved_y;
    const std::uint8_t* strip;
    const std::uint8_t* strip_mask;
    std::uint16_t strip_offset;
    std::uint16_t strip_step;
    std::int16_t dx;
    std::int16_t dy;
    std::uint8_t saved_rotation;       // 255: not saved
    std::uint8_t saved_h_align;        // 255: not saved
    std::uint8_t saved_v_align;
};

struct AnimationWidget {
    PixmapDrawer base;                 // its source kind is the mode: 1 animation, 2 static pixmap
    ANIM_STATE* state;
    std::uint32_t animation_id;        // 0x3018
    OocWord static_pixmap;             // 0x301A
    OocWord ready_pixmap;              // 0x301B
    OocWord mask;                      // 0x301C
    OocWord data_with_list;            // 0x3019
    std::uint16_t c040;
    std::uint16_t width;               // 0xC003
    std::uint16_t height;              // 0xC002
    std::uint8_t play_state;           // 0xC041: 1 playing, 2 stopped, 3 paused
    std::uint8_t kind;                 // 0 none, 1 single picture, 2 frames with loops, 3 transforms or a strip
    std::uint8_t start_on_first_draw;
    std::uint8_t frames_enabled;
    std::uint8_t loading;
};

// The static pixmap record of attribute 0x301A: one-bit vertical pixels.
struct ANIM_STATIC_PIXMAP {
    const std::uint8_t* pixels;
    std::uint32_t reserved;
    std::uint8_t width;
    std::uint8_t height;
};

extern const WidgetClass AnimationWidget_Class;

// Events.
constexpr std::uint16_t ANIM_PLAY = 0x7341;
constexpr std::uint16_t ANIM_STOP = 0x7342;
constexpr std::uint16_t ANIM_RESUME = 0x7343;
constexpr std::uint16_t ANIM_PAUSE = 0x7344;
constexpr std::uint16_t ANIM_NOTIFY_END = 51;

// Attributes.
constexpr std::uint16_t ATTR_ANIM_ID = 0x3018;
constexpr std::uint16_t ATTR_ANIM_DATA = 0x3019;
constexpr std::uint16_t ATTR_ANIM_STATIC = 0x301A;
constexpr std::uint16_t ATTR_ANIM_READY = 0x301B;
constexpr std::uint16_t ATTR_ANIM_MASK = 0x301C;
constexpr std::uint16_t ATTR_ANIM_STATE = 0xC041;

// ---- Test view ----
// The tick counts of the frame timer starts, oldest first (at most 64).
std::vector<std::uint16_t> anim_timer_starts();
void anim_timer_starts_clear();
