// The one-line editor's keeper: an invisible child of an editor panel that
// holds the text the user types and shows it in the panel's text label.
//
// The typing is the text editor panel's (child LINE_EDITOR_PANEL of the
// same panel, see im_editor_panel.h): it takes no zone of its own, and its
// input method takes the keys in the modes of the editor type. The keeper
// collects what the application gives before the start (the limit, the
// prompt, the text, the editor type), starts the text editor panel with
// them, puts the text into the input method and keeps a copy of the
// method's text for the application. The panel's map sends the keeper its
// events; the ones that report to the application carry the notification
// code as their first argument.
#pragma once

#include <cstdint>

#include "panel.h"

// The children the keeper works with, by id: the label that shows the
// text, the right soft key, the text editor panel and the keeper itself.
constexpr std::uint16_t LINE_EDITOR_TEXT = 3;
constexpr std::uint16_t LINE_EDITOR_RIGHT = 5;
constexpr std::uint16_t LINE_EDITOR_PANEL = 6;
constexpr std::uint16_t LINE_EDITOR_KEYS = 7;
// The most units the keeper holds (a limit above it is cut to it).
constexpr std::uint16_t LINE_EDITOR_MAX = 40;

// The keeper's events.
enum : std::uint16_t {
    LINE_EDITOR_LIMIT = 0x7F40,    // (maximum length)
    LINE_EDITOR_SET_TEXT,          // (UCS-2 text)
    LINE_EDITOR_PROMPT,            // (prompt text): given to the editor at the start
    LINE_EDITOR_START,             // (editor type, case mode)
    LINE_EDITOR_OK,                // (notification): the copy taken again, reported (code, the text)
    LINE_EDITOR_SYNC,              // (notification): the copy taken again, reported (code, its length)
    LINE_EDITOR_CLEAR,             // the character before the cursor deleted
    LINE_EDITOR_TYPE,              // (editor type): kept for LINE_EDITOR_START_CASE
    LINE_EDITOR_START_CASE,        // (case mode): the start with the type kept
    LINE_EDITOR_CLEAR_OR_BACK,     // (notification): clear; on an empty text reported (code)
    // (clear text, back text): from now on the right soft key reads the
    // first while there is text, the second while the text is empty.
    LINE_EDITOR_CLEAR_LABEL,
};

extern const WidgetClass LineEditorKeys_Class;

// The input panel's requests that replace the input mode (98, 100, 184,
// 186, 188, 190, 194), passed on to the text editor panel, whose map gives
// them to the mode manager: an editor panel's map nests it
// ({PANEL_MAP_NESTED, 0, line_editor_mode_map}).
extern const PANEL_MAP_ENTRY line_editor_mode_map[];
