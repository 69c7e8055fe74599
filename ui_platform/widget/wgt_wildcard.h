// WildCardWidget: a template text in which every wildcard character is a
// position the user fills by stepping through a range of characters (the
// digits, for instance); drawn with the current position marked.
#pragma once

#include <cstdint>

#include "wgt_core.h"

struct WildCardWidget {
    CoreWidget core;
    const char16_t* tmpl;      // 0x300D
    const char16_t* first_wild;
    const char16_t* last_wild;
    const char16_t* current;   // into the template; at its end: no current cell
    char16_t* display;         // template length + 1
    char16_t* value;           // starts as a copy of the template
    char16_t* cell;            // the current value cell, or null
    char16_t first_value;      // 0x300F
    char16_t last_value;       // 0x3010
    char16_t wildcard;         // 0x300E
    std::uint8_t wrap;         // 0xC014
};

extern const WidgetClass WildCardWidget_Class;

// Events.
constexpr std::uint16_t WILDCARD_RIGHT = 0x9120;
constexpr std::uint16_t WILDCARD_PUBLISH = 0x9121;
constexpr std::uint16_t WILDCARD_SEEK = 0x9122;
constexpr std::uint16_t WILDCARD_INCREASE = 0x9123;
constexpr std::uint16_t WILDCARD_DECREASE = 0x9124;
constexpr std::uint16_t WILDCARD_TYPE = 0x9125;
constexpr std::uint16_t WILDCARD_LEFT = 0x9126;

// Attributes.
constexpr std::uint16_t ATTR_WILD_FONT = 0x3001;
constexpr std::uint16_t ATTR_WILD_HIGHLIGHT_FONT = 0x3002;
constexpr std::uint16_t ATTR_WILD_STYLE = 0x3003;
constexpr std::uint16_t ATTR_WILD_TEMPLATE = 0x300D;
constexpr std::uint16_t ATTR_WILD_CHAR = 0x300E;
constexpr std::uint16_t ATTR_WILD_FIRST = 0x300F;
constexpr std::uint16_t ATTR_WILD_LAST = 0x3010;
constexpr std::uint16_t ATTR_WILD_VALUE = 0x3012;
constexpr std::uint16_t ATTR_WILD_WRAP = 0xC014;
constexpr std::uint16_t ATTR_WILD_MARK = 0xC015;
constexpr std::uint16_t ATTR_WILD_ALIGN = 0xC006;
