// The cell broadcast application's soft notifications (the new-page one and
// the class-0 one: the label shows the text of the record handed with the
// request; select reports 0x3D, the left and right soft keys 0x3C and 0x3E)
// and the soft indication of its idle-screen text.
#pragma once

#include <cstdint>

struct PANEL_DEFINITION;
struct PANEL_CHILD_ENTRY;

const PANEL_DEFINITION* cb_app_new_panel();
const PANEL_DEFINITION* cb_app_class0_panel();
const PANEL_CHILD_ENTRY* cb_app_indicator();
constexpr std::uint8_t CB_APP_NEW_PRIORITY = 12;
constexpr std::uint8_t CB_APP_CLASS0_PRIORITY = 7;
