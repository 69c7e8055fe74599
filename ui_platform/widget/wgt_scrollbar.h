// ScrollbarWidget: a position inside a range, kept in its attributes, drawn
// by one of three appearances (a thin menu bar of filled rectangles, an
// equalizer picture bar with a rising knob, a horizontal picture bar).
#pragma once

#include <cstdint>

#include "wgt_core.h"

constexpr std::uint16_t ATTR_SCROLL_POSITION = 0xC005;
constexpr std::uint16_t ATTR_SCROLL_MINIMUM = 0xC06F;
constexpr std::uint16_t ATTR_SCROLL_MAXIMUM = 0xC070;
constexpr std::uint16_t ATTR_SCROLL_STEP = 0xC071;
constexpr std::uint16_t ATTR_SCROLL_C072 = 0xC072;
constexpr std::uint16_t ATTR_SCROLL_APPEARANCE = 0xC074;
constexpr std::uint16_t ATTR_SCROLL_FRAME = 0xC075;
constexpr std::uint16_t ATTR_SCROLL_WRAP = 0xC076;

// Events.
constexpr std::uint16_t SCROLLBAR_INCREASE = 0x7210;
constexpr std::uint16_t SCROLLBAR_DECREASE = 0x7211;
constexpr std::uint16_t SCROLLBAR_EXTEND = 0x7212;
constexpr std::uint16_t SCROLLBAR_SHRINK = 0x7213;
constexpr std::uint16_t SCROLLBAR_APPEARANCE_DRAW = 0xC007;

// Appearances (attribute 0xC074).
enum : std::uint16_t { SCROLLBAR_MENU = 1, SCROLLBAR_EQUALIZER = 2, SCROLLBAR_HORIZONTAL = 3 };

// The pictures of the appearances: the first frame of each animation.
constexpr std::uint32_t SCROLLBAR_EQUALIZER_BAR = 0x8000006C;
constexpr std::uint32_t SCROLLBAR_EQUALIZER_KNOB = 0x8000006D;
constexpr std::uint32_t SCROLLBAR_HORIZONTAL_BAR = 0x8000006E;
constexpr std::uint32_t SCROLLBAR_HORIZONTAL_KNOB = 0x8000006F;

using ScrollbarWidget = DrawableWidget;

// An appearance lives for one draw: its class and the animation cursor.
struct ScrollbarAppearance {
    const OocClass* cls;
    const std::uint8_t* cursor;
};

extern const WidgetClass ScrollbarWidget_Class;
extern const OocClass ScrollbarAppearance_Class;
extern const OocClass MenuScrollbar_Class;
extern const OocClass EqualizerScrollbar_Class;
extern const OocClass HorizontalScrollbar_Class;
