// Stand-in for the blank-screen dialog blank_delegApplication (Common dialogs
// and delegates): only the instance fields that its conditions and actions
// read and write. Deleted by the [Common dialogs] issue.
#pragma once

#include <cstdint>

#include "panel_app.h"

// The start record of a start with a record (event 0x9076), owned by the
// starting application. The values are texts (text ids or UCS-2 pointers).
struct BLANK_START_RECORD {
    OocWord first;
    OocWord second;
    OocWord unused;
    std::uint8_t keep_on_end_key;
    std::uint8_t digit_key;
    std::uint8_t reserved[2];
};

struct BlankDelegate {
    PanelApp base;
    void* saved_descriptor;
    OocWord saved_parent;
    void* caller;
    OocWord first;
    OocWord second;
    const BLANK_START_RECORD* start;
    std::uint8_t keep_on_end_key;
    std::uint8_t machine;  // 0 idle, 1 waiting for the start, 2 running
    std::uint8_t panel_state;
    std::uint8_t wanted;
};
