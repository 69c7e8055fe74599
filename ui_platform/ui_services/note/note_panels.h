// The standard note panels of the applications, opened through the
// PanelApp note request (0x7232: descriptor, text parameter, 0), and the
// text parameter record that names a note's text.
#pragma once

#include <cstdint>

#include "panel.h"
#include "ui_types.h"
#include "wgt_phonenum.h"

// A text for a panel or note: {kind 3, property "text" (0x3004) with count
// 2, the text}, the text a text id (TEXT_ID) or a UCS-2 string. Laid out as
// the attribute list the note's label takes.
struct text_param {
    AttrWord kind;
    AttrWord property;
    AttrWord text;
};
inline text_param text_param_make(const void* text) {
    return text_param{3, attr_long(ATTR_TEXT), static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(text))};
}

// The warning note (3 s) and the notice (1.5 s): the text parameter's text
// in a label; a key ends them before their time, the end key with 1, the
// others with 2, as the time does.
extern const PANEL_DEFINITION NOTE_WARNING;
extern const PANEL_DEFINITION NOTE_NOTICE;
// The confirmation of a completed request (1.5 s), ended as the notice.
extern const PANEL_DEFINITION NOTE_WAIT;
// A note without a graphic (1.5 s), ended as the notice.
extern const PANEL_DEFINITION NOTE_PLAIN;
// The notice with a heading: the note's text parameter is the heading, its
// second value the text parameter of the body.
extern const PANEL_DEFINITION NOTE_NOTICE_HEADED;
