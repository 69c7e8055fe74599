// InputModeManager: the invisible widget beside an editor that knows, for
// each editor type and language, the input modes the user cycles through,
// creates the input method of the current mode inside its owner, switches
// modes, remembers up to three earlier mode tables and reports every
// switch to its owner.
#pragma once

#include <cstdint>

#include "layout_selector.h"
#include "panel.h"
#include "wgt_core.h"

struct IMM_LAYOUT {
    std::uint16_t value;                  // the layout id input methods take
    const LAYOUT_SELECTOR_ENTRY* table;   // the selector table published with it
};

struct IMM_MODE {
    std::uint32_t id;
    const AttrWord* attributes;      // set on the owner: 0xC062 the sub-mode, sometimes 0xC052 = 0
    const PANEL_DEFINITION* tree;    // first child the input method (widget id 1, zone 0xA5)
};

struct IMM_MODE_LIST {
    std::uint8_t layout_count;
    std::uint8_t mode_count;
    std::uint8_t unused[2];
    const IMM_MODE* const* modes;
    const IMM_LAYOUT* layouts;
};

struct IMM_ROW {
    std::uint16_t editor_type;
    std::uint16_t language;          // 255: any
    const IMM_MODE_LIST* list;
    std::uint8_t default_mode;
};
constexpr std::uint16_t IMM_ANY_LANGUAGE = 255;

// Null-terminated.
extern const IMM_ROW* const imm_mode_table[];

struct IMM_HISTORY {
    const IMM_ROW* row;
    std::uint16_t mode;
    std::uint8_t argument;
};

struct InputModeManager {
    CoreWidget core;
    const IMM_MODE_LIST* list;
    const IMM_ROW* row;
    IMM_HISTORY history[3];
    std::uint16_t removal_id;
    std::int8_t current;
    std::uint8_t previous;
};

extern const WidgetClass InputModeManager_Class;

// The layout id that the mode trees' input methods point to, set by apply.
extern std::uint16_t imm_layout_value;

// Events.
constexpr std::uint16_t IMM_DEFAULT = 0x86A0;
constexpr std::uint16_t IMM_NEXT = 0x86A1;
constexpr std::uint16_t IMM_PREVIOUS = 0x86A2;
constexpr std::uint16_t IMM_FIRST = 0x86A3;
constexpr std::uint16_t IMM_SELECT = 0x86A4;          // (mode id)
constexpr std::uint16_t IMM_LOAD_TYPE = 0x86A5;       // (editor type or 0)
constexpr std::uint16_t IMM_APPLY = 0x86A6;
constexpr std::uint16_t IMM_REPORT_TABLES = 0x86A7;   // (value)
constexpr std::uint16_t IMM_HISTORY_OP = 0x86A8;      // (operation, argument)
constexpr std::uint16_t IMM_RETURN = 0x86A9;
constexpr std::uint16_t IMM_LOAD_ROW = 0x86AA;        // (editor type, language, mode id or 99)
constexpr std::uint16_t IMM_BACK = 0x86AB;
constexpr std::uint16_t IMM_ROW_QUERY = 0x86AC;
constexpr std::uint16_t IMM_HISTORY_QUERY = 0x86AD;   // (which, IMM_HISTORY_ANSWER*)

struct IMM_HISTORY_ANSWER {
    const IMM_ROW* row;
    std::uint16_t mode;
    std::uint16_t argument;
};

constexpr std::uint16_t IMM_MODE_PANEL_ID = 3;
constexpr std::uint16_t IMM_NO_REMOVAL = 99;
constexpr std::uint16_t IMM_NOTE_TABLES = 86;
constexpr std::uint16_t IMM_NOTE_TABLES_VALUE = 87;
constexpr std::uint16_t IMM_NOTE_MODE = 102;
constexpr std::uint16_t ATTR_IMM_DEFAULT_MODE = 0xC04B;
constexpr std::uint16_t ATTR_IMM_LANGUAGE = 0xC04C;
constexpr std::uint16_t ATTR_IMM_PREDICTIVE = 0xC05B;

// The record of notifications 86 and 87.
struct IMM_TABLES {
    const void* first;
    const void* second;
    const std::uint16_t* texts;
};
