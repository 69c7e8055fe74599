// The widget trees of the input modes: one mode panel per input method,
// its first child the method (widget id 1, zone 0xA5) and then the timers,
// sound, clear key and label widgets the method works with.
#pragma once

#include "panel.h"

extern const PANEL_DEFINITION im_tree_roman;
extern const PANEL_DEFINITION im_tree_multi;
extern const PANEL_DEFINITION im_tree_nalvo;
extern const PANEL_DEFINITION im_tree_t9;
extern const PANEL_DEFINITION im_tree_stdnum;
extern const PANEL_DEFINITION im_tree_form;
extern const PANEL_DEFINITION im_tree_special;

constexpr std::uint16_t IM_WIDGET_ID = 1;
constexpr std::uint16_t IM_ZONE = 0xA5;
