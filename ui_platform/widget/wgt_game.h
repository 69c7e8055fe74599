// GameWidget: an empty widget for a game's own drawing code. It routes two
// key event codes to its parent panel, flushes the whole display to the
// screen and lets the game post notifications to the application.
#pragma once

#include <cstdint>

#include "wgt_core.h"

struct GameWidget {
    CoreWidget core;
};

extern const WidgetClass GameWidget_Class;

// Events.
constexpr std::uint16_t GAME_FLUSH = 0x4000;
constexpr std::uint16_t GAME_POST_NOTIFICATION = 0x4001;  // (code, a, b)
constexpr std::uint16_t GAME_REPORT_SELF = 0x4002;

// The key event codes routed to the parent.
constexpr std::uint16_t GAME_KEY_CODE_1 = 0xF008;
constexpr std::uint16_t GAME_KEY_CODE_2 = 0xF007;
constexpr std::uint16_t GAME_NOTE_SELF = 50;
