// The text editor panel: the editor text model (widget 1), the input mode
// manager (widget 2) with the input panel of the current mode (widget 3,
// made by the manager from the mode's tree) and a small link widget (6)
// that answers the input method's history question. Its event map turns
// the input method's requests into the manager's events and passes the
// editor's and the method's reports on to the application.
//
// An application opens the panel and starts it with command
// EDP_CMD_START, whose argument is the editor's attribute list (editor
// type 0xC049, maximum 0xC04A, case mode 0xC04D, text store 0xC055, ...):
// the attributes are set, the editor takes them and the manager loads the
// modes of the editor type. The input methods' commands (174 set text, 175
// submit, 176 clear, ...) are passed to the input panel.
#pragma once

#include <cstdint>

#include "panel.h"

constexpr std::uint16_t EDP_EDITOR_ID = 1;
constexpr std::uint16_t EDP_MANAGER_ID = 2;
constexpr std::uint16_t EDP_MODE_PANEL_ID = 3;
constexpr std::uint16_t EDP_LINK_ID = 6;
constexpr std::uint16_t EDP_LAYOUT = 0x1C8;

// Commands of the application.
constexpr std::uint16_t EDP_CMD_START = 280;  // (attribute list)

// The link's event: *answer := 1 when the manager's history holds an entry,
// else 0.
constexpr std::uint16_t EDP_HISTORY_ASKED = 0x86E0;  // (OocWord* answer)

// The text editor panel that `parent` holds as child `id`, its text model
// and its input method (the current mode's method widget); null where one
// is missing (before the dialog added the panel, or without input modes).
Panel* edp_find(Panel* parent, std::uint16_t id);
void* edp_text_model(Panel* editor);
void* edp_input_method(Panel* editor);
// A command record to the panel (EDP_CMD_START, the input methods' commands).
void edp_command(Panel* editor, std::uint16_t code, OocWord a);

extern const PANEL_DEFINITION text_editor_panel;
extern const WidgetClass EditorModeLink_Class;
