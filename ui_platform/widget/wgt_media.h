// WindowWidget: owns a graphics context lock of the colour LCD
// (LockGDIContext_lcd_hal) for its rectangle, flushes it when drawn and
// deactivates it while its panel is hidden.
// MediaWidget: a media object (picture, animation, sound) in such a window,
// the widget's attributes passed on as media properties and the object's
// reports forwarded to the owner.
#pragma once

#include <cstdint>

#include "wgt_core.h"

struct WindowWidget {
    DrawableWidget base;
    void* context;  // the graphics context lock; null when it could not be made
};

struct MediaWidget {
    WindowWidget base;
    void* object;
    OocWord last_result;  // of the last property set
    std::uint8_t owned;
    std::uint8_t first_draw;
};

extern const WidgetClass WindowWidget_Class;
extern const WidgetClass MediaWidget_Class;

// Events.
constexpr std::uint16_t WINDOW_REQUEST_REDRAW = 0xC01B;
constexpr std::uint16_t MEDIA_FORWARD_1 = 0x8031;
constexpr std::uint16_t MEDIA_FORWARD_2 = 0x8032;
constexpr std::uint16_t MEDIA_FORWARD_3 = 0x8033;
constexpr std::uint16_t MEDIA_ATTACH = 0x8035;
constexpr std::uint16_t MEDIA_DETACH = 0x8036;
constexpr std::uint16_t MEDIA_REPORT_OBJECT = 0x8037;
constexpr std::uint16_t MEDIA_DETAILS = 0x8038;
constexpr std::uint16_t MEDIA_KEY = 0x8039;
constexpr std::uint16_t MEDIA_COMMAND = 0x803A;
constexpr std::uint16_t MEDIA_SET_PROPERTY = 0x803B;
constexpr std::uint16_t MEDIA_GET_PROPERTY = 0x803C;

// Attributes.
constexpr std::uint16_t ATTR_WINDOW_DEPTH = 0xC06E;
constexpr std::uint16_t ATTR_WINDOW_PARAM1 = 0xC092;
constexpr std::uint16_t ATTR_WINDOW_PARAM2 = 0xC093;
constexpr std::uint16_t ATTR_MEDIA_SOURCE = 0x3037;
constexpr std::uint16_t ATTR_MEDIA_KIND = 0xC08A;
constexpr std::uint16_t ATTR_MEDIA_BYTE_B = 0xC08B;
constexpr std::uint16_t ATTR_MEDIA_BYTE_C = 0xC08C;
constexpr std::uint16_t ATTR_MEDIA_IN_PLACE = 0xC090;

// The media property of an attribute (0: none).
std::uint32_t MediaWidget_PropertyCode(std::uint16_t attribute);
