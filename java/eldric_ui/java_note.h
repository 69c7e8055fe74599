// The Java applications' note: a text and an "OK" key (text 2765) on
// layout 0x180, the text in zone 111 and the key in zone 25. Its first
// command (66) sets the text's attributes; the End key ends it with
// notification 0x41 carrying 1, the other keys with 0x41 carrying 2.
#pragma once
#include <cstdint>

#include "panel.h"
#include "panel_app.h"

constexpr std::uint16_t JAVA_APP_NOTE_ENDED = 0x41;
constexpr std::uint16_t JAVA_APP_NOTE_LAYOUT = 0x180;
constexpr std::uint16_t JAVA_APP_NOTE_TEXT_ZONE = 111;
constexpr std::uint16_t JAVA_APP_NOTE_KEY_ZONE = 25;

// The note's keys and its text command.
extern const PANEL_MAP_ENTRY java_note_map[];
// The attributes of its "OK" key.
const AttrWord* java_note_key_attrs();
// The note with an empty text until its first command.
extern const PANEL_DEFINITION java_note_panel;
