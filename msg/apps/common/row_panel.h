// The row panel: the list panel of the messaging dialogs. A title in the
// strip, a list of rows (a mark and a text each) and two soft keys.
//
// A dialog writes its own panel definition from the pieces here: the
// children (ROW_PANEL_TITLE_CHILD ... ROW_PANEL_ROWS_CHILD) and its own
// panel map, which routes the dialog's commands to the children: the title
// record to ROW_PANEL_CHILD_TITLE (WGT_SET_ATTRIBUTES), the key texts to
// ROW_PANEL_CHILD_LEFT / _RIGHT (ATTR_TEXT), the rows to the rows widget
// ROW_PANEL_CHILD_ROWS with the events below (two values a, b each), the
// list's focus report LIST_CODE_FOCUS to the rows widget too, and up and
// down to the list (row_panel_up, row_panel_down).
//
// The rows widget's own attribute list (given in ROW_PANEL_ROWS_CHILD)
// names the notifications it sends the panel's owner and how marks are
// chosen:
//   ROW_PANEL_ATTR_ROWS_NTF   code sent with (0, count) once the rows exist
//   ROW_PANEL_ATTR_FOCUS_NTF  code sent with the focused row on a focus move
//   ROW_PANEL_ATTR_FOCUS_SECOND  1: the row goes in the second value (0, row)
//   ROW_PANEL_ATTR_MAX_ROWS   the most rows made (default 255)
//   ROW_PANEL_ATTR_MARK_OF    (long) RowPanelMarkOf: the mark of
//                             ROW_PANEL_ROWS_MARK's value; without it the
//                             value is a RowMark.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "panel.h"
#include "pnl_list.h"
#include "ucs2.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_core.h"

// The children of the row panel.
constexpr std::uint16_t ROW_PANEL_CHILD_TITLE = 1;
constexpr std::uint16_t ROW_PANEL_CHILD_LEFT = 3;
constexpr std::uint16_t ROW_PANEL_CHILD_RIGHT = 4;
constexpr std::uint16_t ROW_PANEL_CHILD_LIST = 5;
constexpr std::uint16_t ROW_PANEL_CHILD_ROWS = 6;
// The list layout (title strip, list, soft keys).
constexpr std::uint16_t ROW_PANEL_LAYOUT = 0x1D6;

// Events of the rows widget (a, b).
constexpr std::uint16_t ROW_PANEL_ROWS_COUNT = 0x7F30;  // (-, count): the rows, made once per panel
constexpr std::uint16_t ROW_PANEL_ROWS_FOCUS = 0x7F31;  // (-, row): focus a row
constexpr std::uint16_t ROW_PANEL_ROWS_MARK = 0x7F32;   // (row, mark value)
constexpr std::uint16_t ROW_PANEL_ROWS_TEXT = 0x7F33;   // (row, text or text id): the widget keeps a copy
// Answers the list's first shown row (LIST_ATTR_FIRST); no values.
constexpr std::uint16_t ROW_PANEL_ROWS_TOP = 0x7F34;

// The rows widget's attributes.
constexpr std::uint16_t ROW_PANEL_ATTR_ROWS_NTF = 0xC7A0;
constexpr std::uint16_t ROW_PANEL_ATTR_FOCUS_NTF = 0xC7A1;
constexpr std::uint16_t ROW_PANEL_ATTR_FOCUS_SECOND = 0xC7A2;
constexpr std::uint16_t ROW_PANEL_ATTR_MAX_ROWS = 0xC7A3;
constexpr std::uint16_t ROW_PANEL_ATTR_MARK_OF = 0x7F40;

// The mark pictures.
enum RowMark : std::uint8_t {
    ROW_MARK_PAGE = 0,    // a page (also any mark not known)
    ROW_MARK_UNREAD,      // a closed envelope
    ROW_MARK_READ,        // an open envelope
    ROW_MARK_SENT,        // a page sent (an arrow)
    ROW_MARK_FAILED,      // a cross
    ROW_MARK_TO_SEND,     // a page waiting (an hourglass)
    ROW_MARK_FOLDER,      // a folder
    ROW_MARK_TEMPLATE,    // a page with lines
    ROW_MARK_REPORT,      // a tick
    ROW_MARK_CHECKED,     // a box with a cross
    ROW_MARK_UNCHECKED,   // an empty box
    ROW_MARK_NONE,        // nothing drawn
    ROW_MARK_COUNT
};
const ANIM_STATIC_PIXMAP* row_panel_mark(std::uint8_t mark);

using RowPanelMarkOf = std::uint8_t (*)(OocWord value);

extern const WidgetClass RowPanelRows_Class;
extern const AttrWord row_panel_title_attrs[];
extern const AttrWord row_panel_key_attrs[];
extern const AttrWord row_panel_list_attrs[];
extern const PANEL_DEFINITION row_panel_list_rows;
extern const PanelActionWord row_panel_up[];
extern const PanelActionWord row_panel_down[];

#define ROW_PANEL_TITLE_CHILD \
    {ROW_PANEL_CHILD_TITLE, 0, &LabelWidget_Class.base, 0x01, 0, row_panel_title_attrs, nullptr, 0}
#define ROW_PANEL_LIST_CHILD \
    {ROW_PANEL_CHILD_LIST, 0, &ListPanel_Class.base, 30, 0, row_panel_list_attrs, &row_panel_list_rows, 0}
#define ROW_PANEL_LEFT_CHILD \
    {ROW_PANEL_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, row_panel_key_attrs, nullptr, 0}
#define ROW_PANEL_RIGHT_CHILD \
    {ROW_PANEL_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25, 0, row_panel_key_attrs, nullptr, 0}
// The rows widget with its attribute list; `zone` PANEL_ZONE_LAST when it ends the children.
#define ROW_PANEL_ROWS_CHILD(attrs, zone) \
    {ROW_PANEL_CHILD_ROWS, 0, &RowPanelRows_Class.base, (zone), 0, (attrs), nullptr, 0}
