// The media list's UI data: the layouts of its entry panels and of its
// preview panel (grafor/uilayout/layouts.txt), the zones its widgets take
// in them, and the ids of the texts it shows (the language pack's).
#pragma once

#include <cstdint>

// ---- Layouts ----

// An entry panel's layout and the zones of its icon widget (141, a media
// widget) and its name label; zone 0 places no widget.
struct MML_EntryLayout {
    std::uint16_t panel;
    std::uint16_t icon;
    std::uint16_t name;
};

// The name-and-icon panels: view types 0 and 1 the name alone, in the
// class layer's list item layout; view type 2 a small icon beside the name.
// They fit the 13-row cells of the list dialog's seven-row list (222).
constexpr MML_EntryLayout MML_LAYOUT_NAME_ONLY{19, 0, 77};
constexpr MML_EntryLayout MML_LAYOUT_NAME_ICON{21, 79, 81};

// The name-and-size panel (view type 3): the icon, the name beside it and
// the size below the name, right-aligned; it fits the 22-row cells of the
// list dialog's four-row list (240). The name and the size share two rows
// (the name's descenders, the size's blank top rows): add the size label
// before the name label, so that the name is drawn over it.
constexpr std::uint16_t MML_LAYOUT_NAME_SIZE = 15;
constexpr std::uint16_t MML_ZONE_SIZE_PANEL_ICON = 71;
constexpr std::uint16_t MML_ZONE_SIZE_PANEL_NAME = 73;
constexpr std::uint16_t MML_ZONE_SIZE_PANEL_SIZE = 75;

// The name-and-icon panel of a view type 0 to 2 (others: the name-only
// layout).
constexpr MML_EntryLayout mml_entry_layout(std::uint8_t view_type) {
    return view_type == 2 ? MML_LAYOUT_NAME_ICON : MML_LAYOUT_NAME_ONLY;
}

// The preview panel: the whole screen, its key-absorbing widget (132) in
// the one zone.
constexpr std::uint16_t MML_LAYOUT_PREVIEW = 0x1D8;
constexpr std::uint16_t MML_ZONE_PREVIEW = 0x01;

// ---- Texts ----

constexpr std::uint16_t MML_TEXT_SORT = 0x23C;          // the option and the sort dialog's title
constexpr std::uint16_t MML_TEXT_SORT_NAME = 0x242;     // the sort dialog's items, in order
constexpr std::uint16_t MML_TEXT_SORT_DATE = 0x241;
constexpr std::uint16_t MML_TEXT_SORT_TYPE = 0x244;
constexpr std::uint16_t MML_TEXT_SORT_SIZE = 0x243;
constexpr std::uint16_t MML_TEXT_OPTIONS = 0xAD0;
constexpr std::uint16_t MML_TEXT_SELECT = 0xAD8;
constexpr std::uint16_t MML_TEXT_BACK = 0xAAB;
constexpr std::uint16_t MML_TEXT_EXIT = 0xABA;
constexpr std::uint16_t MML_TEXT_OPEN = 0xACE;
constexpr std::uint16_t MML_TEXT_SORTING = 0x268;       // wait note of a read after a new sort order
constexpr std::uint16_t MML_TEXT_CANCEL = 0xAAD;        // its soft key
constexpr std::uint16_t MML_TEXT_PLEASE_WAIT = 0xA46;   // wait note of any other read
constexpr std::uint16_t MML_TEXT_SAVING = 0x232;        // wait note while the sort order is stored
constexpr std::uint16_t MML_TEXT_VIEW0_NAME = 0xB88;
constexpr std::uint16_t MML_TEXT_SIZE_KB = 0x251;       // "%U kB": the number as a text
constexpr std::uint16_t MML_TEXT_SIZE_MB = 0x252;
constexpr std::uint16_t MML_TEXT_DECIMAL_SEPARATOR = 0x60A;
constexpr std::uint16_t MML_TEXT_GALLERY = 0x239;       // the fixed folders' names
constexpr std::uint16_t MML_TEXT_GRAPHICS = 0x24F;
constexpr std::uint16_t MML_TEXT_TONES = 0x258;
constexpr std::uint16_t MML_TEXT_RECEIVED = 0x228;
