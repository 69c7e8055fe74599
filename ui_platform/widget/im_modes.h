// The widget trees of the input modes: one input panel per input method,
// its first child the method (widget id 1, zone 0xA5), then the timer
// widgets 10, 9, 20, 21, 22 and 27 and the sound widget 55. The panel's
// event map starts the method when the panel is made, starts and stops the
// timers on the method's notifications, turns their expiries into the
// method's commands (timer N: command N), passes the application's
// commands to the method, and hands the method's other notifications to
// the editor panel around it (185, 187, 189 and 191 as 184, 186, 188 and
// 190; 151 and 152 as 91 and 90).
#pragma once

#include <cstdint>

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
constexpr std::uint16_t IM_SOUND_ID = 55;

// The period in ms of an input panel's timer widget (9, 10, 20, 21, 22 or
// 27), taken by the input panels made from then on; others are ignored
// (period 0).
void im_modes_set_timer_period(std::uint16_t timer, std::uint32_t ms);
// The input methods' 0xC058 (the cursor wraps at the ends of the text),
// taken by the input panels made from then on.
void im_modes_set_cursor_wrap(bool wrap);
bool im_modes_cursor_wrap();
std::uint32_t im_modes_timer_period(std::uint16_t timer);
