// LayoutSelector: lets an input method switch the layout of the panel that
// hosts its editor when the input mode changes. Its table comes from the
// input mode manager, which publishes one for the mode it applies; a
// selector takes the table current at its construction.
#pragma once

#include <cstdint>

#include "ui_types.h"

struct LAYOUT_SELECTOR_ENTRY {
    std::uint8_t key;
    std::uint16_t layout_id;   // 0 ends a table
    const AttrWord* attributes;  // applied to the input method
};

struct LAYOUT_SELECTOR_INFO {
    const LAYOUT_SELECTOR_ENTRY* entry;
    std::uint16_t left;
    std::uint16_t top;
    std::uint16_t right;
    std::uint16_t bottom;
    std::uint8_t count;
    std::uint16_t zone;  // input
};

struct LayoutSelector {
    const OocClass* cls;
    void* owner;  // the input method widget
    const LAYOUT_SELECTOR_ENTRY* table;
};

extern const OocClass LayoutSelector_Class;

// The table of the applied input mode (null: none).
void layout_selector_publish(const LAYOUT_SELECTOR_ENTRY* table);
const LAYOUT_SELECTOR_ENTRY* layout_selector_published();

constexpr std::uint16_t PM_LAYOUTSELECTOR_SELECT = 0x7391;    // (-, key)
constexpr std::uint16_t PM_LAYOUTSELECTOR_GETFIRST = 0x7392;  // (-, info)
constexpr std::uint16_t PM_LAYOUTSELECTOR_APPLY = 0x7393;     // (entry)
constexpr std::uint16_t PM_LAYOUTSELECTOR_GETBYKEY = 0x7394;  // (-, info, key)
// What the owner's parent panel is told after a layout switch.
constexpr std::uint16_t LAYOUT_SELECTOR_CHANGED = 182;
