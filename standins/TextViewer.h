// Stand-in for the text viewer dialog text_viewer_delegApplication (Common
// dialogs): its help request record and events, and a dialog that records
// the help requests it gets and ends when a test says so. Deleted when the
// real viewer lands.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

// TEXT_VIEWER_HELP_REQ's record, owned by the caller while the viewer runs.
struct text_viewer_help_req {
    const ucs2_char* prompt;      // text reference
    const ucs2_char* soft_key_a;  // text reference
    const ucs2_char* soft_key_b;  // text reference
    const ucs2_char* soft_key_c;  // text reference; 0 or empty: text 2731
    const ucs2_char* text;        // the text to show, or null
    std::uint16_t flags;
    std::uint8_t text_style;
    std::uint8_t open_argument;
};

constexpr std::uint16_t TEXT_VIEWER_HELP_REQ = 0x74E5;
constexpr std::uint16_t TEXT_VIEWER_RESP = 0x74EB;

void* text_viewer_delegApplication_create(OocWord object, void* caller);

// The help requests the stand-in viewers got, in order.
std::vector<text_viewer_help_req> text_viewer_help_seen();
void text_viewer_reset();
// Ends the last viewer started: TEXT_VIEWER_RESP (result) to its caller.
// False when none runs.
bool text_viewer_finish(OocWord result);
