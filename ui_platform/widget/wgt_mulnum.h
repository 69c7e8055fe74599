// MultiNumInputWidget: an input line of numeric fields with separators (a
// time or a date, for instance), edited field by field with digit keys,
// next and previous, increment and decrement, each field kept within its
// minimum and maximum.
#pragma once

#include <cstdint>

#include "wgt_progress.h"

struct MULNUM_FIELD {
    MULNUM_FIELD* next;
    MULNUM_FIELD* prev;
    std::uint32_t min;
    std::uint32_t max;
    std::uint32_t value;
    std::uint16_t separator;  // the character that ends the field; 0 for the last
    std::uint8_t length;
    std::uint8_t start;       // index in the template
    std::uint8_t untouched;
};

struct MultiNumInputWidget {
    SingleLineWidget base;
    MULNUM_FIELD* first;
    MULNUM_FIELD* last;
    MULNUM_FIELD* current;
    char16_t* value_text;    // template length + 1
    char16_t* display_text;
    std::uint32_t timer;
    std::uint8_t typed;
    std::uint8_t internal_update;
    std::uint8_t typing;
    std::uint8_t blink;
};

extern const WidgetClass MultiNumInputWidget_Class;

// Events.
constexpr std::uint16_t MULNUM_COMMIT = 0x7310;
constexpr std::uint16_t MULNUM_DIGIT = 0x7311;
constexpr std::uint16_t MULNUM_NEXT = 0x7312;
constexpr std::uint16_t MULNUM_PREV = 0x7313;
constexpr std::uint16_t MULNUM_INCREMENT = 0x7314;
constexpr std::uint16_t MULNUM_DECREMENT = 0x7315;

// Attributes.
constexpr std::uint16_t ATTR_MULNUM_TEMPLATE = 0x300D;
constexpr std::uint16_t ATTR_MULNUM_SEPARATORS = 0x300E;
constexpr std::uint16_t ATTR_MULNUM_MIN = 0x300F;
constexpr std::uint16_t ATTR_MULNUM_MAX = 0x3010;
constexpr std::uint16_t ATTR_MULNUM_COMPLETION = 0x3011;
constexpr std::uint16_t ATTR_MULNUM_VALUE = 0x3012;
constexpr std::uint16_t ATTR_MULNUM_DISPLAY = 0x3013;
constexpr std::uint16_t ATTR_MULNUM_ENABLED = 0xC013;
constexpr std::uint16_t ATTR_MULNUM_WRAP = 0xC014;
constexpr std::uint16_t ATTR_MULNUM_HIGHLIGHT = 0xC015;
constexpr std::uint16_t ATTR_MULNUM_RELAXED_MIN = 0xC026;

// A field value holds at most this many digits.
constexpr std::uint32_t MULNUM_MAX_DIGITS = 9;
