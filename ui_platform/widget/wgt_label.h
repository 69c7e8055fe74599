// The text widgets of titles, captions, buttons and soft keys:
// LabelWidget (a PhoneNumberWidget that shows its text on one line through
// a static text view, truncated with a marker and scrolled by commands),
// ButtonWidget (a bold label that reports its activation) and
// SoftButtonWidget (the label of a soft key, drawn through OutDev, which
// turns presses of its key into notifications).
#pragma once

#include <cstdint>

#include "outdev.h"
#include "panel.h"
#include "wgt_phonenum.h"

struct LabelWidget {
    PhoneNumberWidget base;
    std::uint8_t end_shown;  // bit 0: the end of the text was shown by the last draw
};

struct ButtonWidget {
    LabelWidget base;
};

// The style of a soft button: its font, text flags and alignment.
struct SOFTBUTTON_STYLE {
    const FontSpec* font;
    std::uint8_t flags;
    std::uint32_t alignment;
};

struct SoftButtonWidget {
    DrawableWidget base;
    FontSpec font_spec;
    const std::uint16_t* label;  // text id or UCS-2 text
    OUTDEV_TEXT_STYLE style;
    std::uint16_t key;
    std::uint8_t small_font;
    std::uint8_t cut_lines;
    std::uint8_t ellipsis_first;
};

// The child entry of a soft button: its label, key code and style stand in
// the words that other widgets' entries give to the attribute list, the
// definition and the slot.
struct SOFTBUTTON_ENTRY {
    std::uint16_t id;
    std::uint16_t second;
    const OocClass* cls;
    std::uint16_t zone;
    std::uint16_t reserved;
    const std::uint16_t* label;
    OocWord key;
    const SOFTBUTTON_STYLE* style;
};
PANEL_CHILD_ENTRY softbutton_entry(std::uint16_t id, std::uint16_t zone, const std::uint16_t* label, std::uint16_t key,
                                   const SOFTBUTTON_STYLE* style = nullptr);

extern const WidgetClass LabelWidget_Class;
extern const WidgetClass ButtonWidget_Class;
extern const WidgetClass SoftButtonWidget_Class;

// Label attributes.
constexpr std::uint16_t ATTR_LABEL_FULL_WIDTH = 0xC008;  // 0: the result spans the offered width
constexpr std::uint16_t ATTR_LABEL_FOCUS = 0xC00B;
constexpr std::uint16_t ATTR_LABEL_C016 = 0xC016;
constexpr std::uint16_t ATTR_LABEL_C019 = 0xC019;
constexpr std::uint16_t ATTR_LABEL_BASE_MODE = 0xC01C;
constexpr std::uint16_t ATTR_LABEL_SHOW_END = 0xC021;
constexpr std::uint16_t ATTR_LABEL_START_AT_END = 0xC022;
constexpr std::uint16_t ATTR_SPARE_TEXT = 0x303B;

constexpr std::uint8_t TEXT_STATUS_BASE_MODE = 0x10;
constexpr std::uint8_t TEXT_OPTION_FULL_WIDTH = 0x02;
constexpr std::uint8_t TEXT_OPTION_C019 = 0x04;
constexpr std::uint8_t TEXT_OPTION_C016 = 0x20;

// Button events and notifications.
constexpr std::uint16_t BUTTON_PRESS = 0x7270;
constexpr std::uint16_t BUTTON_RELEASE = 0x7271;
constexpr std::uint16_t BUTTON_NOTIFY_PRESS = 54;
constexpr std::uint16_t BUTTON_NOTIFY_RELEASE = 55;

// Soft button events and notifications.
constexpr std::uint16_t SOFTBUTTON_GET_ALIGNMENT = 0x70A8;
constexpr std::uint16_t SOFTBUTTON_SET_ALIGNMENT = 0x70A9;
constexpr std::uint16_t SOFTBUTTON_SET_LABEL = 0x70AA;
constexpr std::uint16_t SOFTBUTTON_GET_LABEL = 0x70AB;
constexpr std::uint16_t SOFTBUTTON_NOTIFY_PRESS = 3;
constexpr std::uint16_t SOFTBUTTON_NOTIFY_OTHER = 7;

// The record that follows notifications 39 and 40 of a label: the pending
// command, which the receiver may replace.
struct LABEL_END_REC {
    UI_EVENT_REC rec;
    std::uint16_t command;
};
