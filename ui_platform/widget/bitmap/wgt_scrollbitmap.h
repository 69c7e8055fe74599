// ScrollBitmapWidget: an image from memory (an animated GIF, a WBMP or a
// format the image engine converts), scrolled by rows through scroll
// commands that report reaching the top and the end; without an image a
// fallback text in a highlight frame. BmpAnchorWidget: the same as a link
// anchor, its fallback text in the alternate highlight with a cursor.
#pragma once

#include <cstdint>

#include "bitmap_image.h"
#include "wgt_core.h"

struct ScrollBitmapWidget {
    DrawableWidget base;
    BitmapImage image;               // its buffer owned
    std::uint16_t width;             // as shown (0xC003 may replace the decoded one)
    std::uint16_t height;
    const std::uint16_t* fallback;   // 0x3004
    std::uint16_t loop_count;        // 0 endless
    std::uint16_t image_cnt;
    std::uint16_t source_size;       // 0xC044: the encoded size
    std::uint16_t loops_done;
    std::uint16_t image_curr;
    std::uint16_t restart;
    std::uint32_t image_animation_timer;
    std::uint16_t src_x, src_y, src_width, src_height;
    std::uint16_t position;
    std::uint8_t command;            // 0 none, 1 to 8
    std::uint8_t h_align;
    std::uint8_t v_align;
};

struct BmpAnchorWidget {
    ScrollBitmapWidget base;
    std::uint8_t anchor_byte;        // event 0x43F0
};

extern const WidgetClass ScrollBitmapWidget_Class;
extern const WidgetClass BmpAnchorWidget_Class;

// Scroll events (the step is made at the next draw).
constexpr std::uint16_t SCROLLBMP_TOP = 0x7435;
constexpr std::uint16_t SCROLLBMP_BOTTOM = 0x7436;
constexpr std::uint16_t SCROLLBMP_DOWN = 0x4340;
constexpr std::uint16_t SCROLLBMP_DOWN_10 = 0x7433;
constexpr std::uint16_t SCROLLBMP_PAGE_DOWN = 0x7431;
constexpr std::uint16_t SCROLLBMP_UP = 0x4341;
constexpr std::uint16_t SCROLLBMP_UP_10 = 0x7434;
constexpr std::uint16_t SCROLLBMP_PAGE_UP = 0x7432;
constexpr std::uint16_t BMPANCHOR_SET = 0x43F0;

// Notifications.
constexpr std::uint16_t SCROLLBMP_NOTE_TOP = 36;
constexpr std::uint16_t SCROLLBMP_NOTE_END = 37;
constexpr std::uint16_t SCROLLBMP_NOTE_PAST_TOP = 39;
constexpr std::uint16_t SCROLLBMP_NOTE_PAST_END = 40;
