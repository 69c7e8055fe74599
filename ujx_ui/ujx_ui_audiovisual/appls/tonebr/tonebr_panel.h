// The tone browser's list panel: a row panel (title strip, the rows, two
// soft keys) driven by the browser's panel commands.
//
// Commands: 151 (count - 1, highlighted, highlighted) makes the rows
// (the panel asks for their texts with 160 (0, count)), focuses the
// highlighted row and asks for the icons with 158 (0, count); 148 (index,
// item text record) gives a row its text, acknowledges it (162 (index)) and
// hands the record back (159 with 0x7296); 150 (icon record) hands the
// record back (159 with 0x7290); 153 (0, index) focuses a row; 155 (0, title
// record) the title; 152 (first, second) the soft-key texts (the PanelApp
// command event 0x7225); 154 and 156 are taken without a change. A focus
// move is reported as 161 (0, row). Keys: soft key A and the select key 157
// (1), soft key B and the clear key 157 (2), the End key 157 (3); up and
// down move the focus.
#pragma once

#include <cstdint>

#include "panel.h"

enum : std::uint16_t {
    TONEBR_CMD_ITEM = 148,
    TONEBR_CMD_ICONS = 150,
    TONEBR_CMD_RANGE = 151,
    TONEBR_CMD_SOFTKEYS = 152,
    TONEBR_CMD_FOCUS = 153,
    TONEBR_CMD_COUNT = 154,
    TONEBR_CMD_TITLE = 155,
    TONEBR_CMD_INDEX = 156,
    TONEBR_NTF_KEY = 157,
    TONEBR_NTF_ICONS = 158,
    TONEBR_NTF_RETURNED = 159,
    TONEBR_NTF_ITEMS = 160,
    TONEBR_NTF_FOCUS = 161,
    TONEBR_NTF_ACK = 162,
};
// Kinds of the records handed back (159).
constexpr std::uint32_t TONEBR_BLOCK_ICONS = 0x7290;
constexpr std::uint32_t TONEBR_BLOCK_ITEM = 0x7296;

extern const PANEL_DEFINITION tonebr_list_panel;
