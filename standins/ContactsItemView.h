// Stand-in for the context of the contacts item view delegate (the contacts
// applications come later): the parameter records of its three panel
// variants and the four panel values it sends to its panel as commands 144
// (value A), 147 (value B), 145 (value C) and 146 (icon).
#pragma once

#include <cstdint>

// Parameter records, fields in order.
struct PB_VIEW_ITEM_PARAMS_10 {
    std::uint32_t a;
};
struct PB_VIEW_ITEM_PARAMS_11 {
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t c;
    std::uint8_t icon_flag;
};
struct PB_VIEW_ITEM_PARAMS_12 {
    std::uint32_t b;
    std::uint8_t icon_flag;
    std::uint32_t c;
};

struct PB_VIEW_ITEM_CONTEXT {
    const PB_VIEW_ITEM_PARAMS_10* params10;
    const PB_VIEW_ITEM_PARAMS_11* params11;
    const PB_VIEW_ITEM_PARAMS_12* params12;
    std::uint32_t value_a;
    std::uint32_t value_b;
    std::uint32_t value_c;
    std::uint32_t icon;
};
