// item_view_delegApplication: shows one text on its own panel for the
// browser's widget interface (a select-list entry's full text, the text
// viewer of the application services). Created per request with
// RZ_ItemView_New(owner), started with 0x9B20 {text, kind}; it reports
// 0x9B21 to the owner when the user leaves it and then frees itself.
// 0x8460 ends it at any time without a report.
#pragma once

#include <cstdint>

#include "dialog_frame.h"
#include "panel.h"
#include "rz_types.h"

constexpr std::uint16_t ITEM_VIEW_SHOW = 0x9B20;      // (request)
constexpr std::uint16_t ITEM_VIEW_FINISHED = 0x9B21;  // to the owner, no arguments
constexpr std::uint16_t ITEM_VIEW_LEAVE = 0x8464;     // leave it (also message id 5 of resource 1)
constexpr std::uint16_t ITEM_VIEW_END = 0x8460;

// Panel commands and the leave notification of the viewer's panel.
constexpr std::uint16_t ITEM_VIEW_CMD_TEXT = 144;  // (0, text, 0)
constexpr std::uint16_t ITEM_VIEW_CMD_KIND = 145;  // (0, kind, 0)
constexpr std::uint16_t ITEM_VIEW_NTF_LEAVE = 146;

// The request {text, kind}: a block of the widget interface's that the
// viewer keeps while it shows the text; the text stays the sender's (the
// viewer shows a copy of its own, which lives as long as the viewer).
struct ItemViewRequest {
    const RZ_Ucs2* text;
    OocWord kind;  // bit 0 is used
};

enum : std::uint8_t { ITEM_VIEW_IDLE = 0, ITEM_VIEW_SHOWING = 1, ITEM_VIEW_WAITING = 2 };

struct item_view_delegApplication {
    DialogFrame frame;        // pending panel and argument, owner (caller), logic and panel state
    const RZ_Ucs2* text;      // the text shown
    ItemViewRequest* request;
    std::uint8_t kind;        // bit 0 of the request's kind
};

extern const OocClass item_view_delegApplication_Class;
extern const PANEL_DEFINITION item_view_deleg_panel;

// A new viewer for `owner`, registered under a free object number, waiting
// for its request; null when it cannot be made.
item_view_delegApplication* RZ_ItemView_New(void* owner);
