// The power application's panels. None of them shows a widget or maps an
// event: the power panel stands in the panel server's fixed slot 9 all the
// time the phone runs and must leave the idle screen's drawing and keys
// as they are; the timed panel (slot 8) and the closing panel (under the
// default parent) mark the switch-off's steps.
#include "panel.h"
#include "power_i_app.h"

const PANEL_DEFINITION power_i_power_panel = {nullptr, nullptr, 0};
const PANEL_DEFINITION power_i_timed_panel = {nullptr, nullptr, 0};
const PANEL_DEFINITION power_i_closing_panel = {nullptr, nullptr, 0};
