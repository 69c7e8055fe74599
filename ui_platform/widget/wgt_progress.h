// SingleLineWidget: a text on one line with the text attribute block of the
// phone number widget, laid out by a single-line view; ProgressbarWidget and
// SLMProgressbarWidget: a framed bar filled in proportion to a value, with a
// label on it and step events, the second with a level-meter mode.
#pragma once

#include <cstdint>

#include "wgt_phonenum.h"

// The single-line widget keeps the text block of the phone number widget
// and takes its attribute handling; its draw is its own.
struct SingleLineWidget {
    PhoneNumberWidget base;
};

extern const WidgetClass SingleLineWidget_Class;
extern const WidgetClass ProgressbarWidget_Class;
extern const WidgetClass SLMProgressbarWidget_Class;

// The single-line draw into a rectangle: the drawn rectangle (a static
// record), the empty rectangle when nothing is drawn.
const WIDGET_RECT* SingleLineWidget_DrawText(void* widget, const WIDGET_RECT* rect);

// Events.
constexpr std::uint16_t PROGRESS_STEP_UP = 0x89B0;
constexpr std::uint16_t PROGRESS_STEP_DOWN = 0x89B1;

// Notifications.
constexpr std::uint16_t PROGRESS_NOTE_MIN = 36;
constexpr std::uint16_t PROGRESS_NOTE_MAX = 37;
constexpr std::uint16_t PROGRESS_NOTE_ABOVE = 38;
constexpr std::uint16_t PROGRESS_NOTE_BELOW = 39;

// Attributes.
constexpr std::uint16_t ATTR_PROGRESS_VALUE = 0xC077;
constexpr std::uint16_t ATTR_PROGRESS_MAX = 0xC070;
constexpr std::uint16_t ATTR_PROGRESS_MIN = 0xC06F;
constexpr std::uint16_t ATTR_PROGRESS_STEP = 0xC071;
constexpr std::uint16_t ATTR_PROGRESS_HORIZONTAL = 0xC031;
constexpr std::uint16_t ATTR_PROGRESS_FRAME = 0xC0A6;
