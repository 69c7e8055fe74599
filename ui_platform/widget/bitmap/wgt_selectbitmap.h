// SelectBitmapWidget: one image from memory (a GIF, animated when it has
// several frames, a WBMP, or any format the image engine decodes) centred
// in its rectangle when smaller, scrolled in 10-pixel steps when larger;
// without an image its text on one line with an ellipsis.
#pragma once

#include <cstdint>

#include "bitmap_image.h"
#include "wgt_core.h"

struct SelectBitmapWidget {
    DrawableWidget base;
    BitmapImage image;            // its buffer owned; null: none
    std::uint16_t width;          // as shown (0xC003 may replace the decoded one)
    std::uint16_t height;
    std::uint8_t direction;       // 0 up, 1 down, 2 left, 3 right, 9 none
    std::uint16_t x_offset;
    std::uint16_t y_offset;
    std::uint16_t window_width;
    std::uint16_t window_height;
    const std::uint16_t* text;    // 0x3004
    std::uint16_t loop_count;     // 0xC042, 0 endless
    std::uint16_t frame_count;    // 0xC043
    std::uint16_t data_size;      // 0xC044 as kept (the frame size after a GIF or WBMP load)
    std::uint16_t frame;          // current frame
    std::uint16_t loops_done;
    std::uint16_t start_flag;
    std::uint32_t timer;
};

extern const WidgetClass SelectBitmapWidget_Class;

// Events.
constexpr std::uint16_t SELECTBMP_UP = 0x6153;
constexpr std::uint16_t SELECTBMP_DOWN = 0x6152;
constexpr std::uint16_t SELECTBMP_LEFT = 0x6150;
constexpr std::uint16_t SELECTBMP_RIGHT = 0x6151;

// Notifications.
constexpr std::uint16_t SELECTBMP_NOTE_TOP = 143;
constexpr std::uint16_t SELECTBMP_NOTE_BOTTOM = 144;

// Attributes.
constexpr std::uint16_t ATTR_BMP_SOURCE = 0x3019;
constexpr std::uint16_t ATTR_BMP_HEIGHT = 0xC002;
constexpr std::uint16_t ATTR_BMP_WIDTH = 0xC003;
constexpr std::uint16_t ATTR_BMP_SHOWN = 0xC012;
constexpr std::uint16_t ATTR_BMP_LOOPS = 0xC042;
constexpr std::uint16_t ATTR_BMP_FRAMES = 0xC043;
constexpr std::uint16_t ATTR_BMP_SIZE = 0xC044;
