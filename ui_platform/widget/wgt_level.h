// LevelWidget: a level (a volume, for instance) drawn as a row or column of
// pictures of a UI animation, a lit picture for each step below the level
// and an unlit one for the others. PixmapDrawer places and draws each.
#pragma once

#include <cstdint>

#include "wgt_pixmap.h"

struct LevelWidget {
    PixmapDrawer base;
    const std::uint8_t* animation;  // the element list; null without a valid animation
    std::uint16_t total_height;     // frames 0 to N - 1
    std::uint16_t total_width;
    std::uint16_t lit_width;        // the first "maximum" frames
    std::uint8_t frame_count;       // 2N
};

extern const WidgetClass LevelWidget_Class;

// Events.
constexpr std::uint16_t LEVEL_SET = 0x73E0;
constexpr std::uint16_t LEVEL_GET = 0x73E1;
constexpr std::uint16_t LEVEL_INCREASE = 0x73E2;
constexpr std::uint16_t LEVEL_DECREASE = 0x73E3;

// Attributes.
constexpr std::uint16_t ATTR_LEVEL_ANIMATION = 0x3018;
constexpr std::uint16_t ATTR_LEVEL_MAX = 0xC070;
constexpr std::uint16_t ATTR_LEVEL = 0xC077;
constexpr std::uint16_t ATTR_LEVEL_ORIENTATION = 0xC03F;  // 2 horizontal, else vertical
