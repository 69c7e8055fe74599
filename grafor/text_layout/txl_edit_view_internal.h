// Pieces of the editing view that its navigation and the static view share.
#pragma once

#include <cstdint>

#include "txl.h"
#include "txl_rich_internal.h"

namespace txl_detail {

// Where a character stands on its line, in x from the line's left edge.
struct CharCaret {
    std::int32_t before;   // its edge where the cursor stands before it
    std::int32_t after;    // its edge where the cursor stands after it
    bool rtl;              // it lies in a right-to-left run
    bool edge;             // it is the last character of its run
    txl_run_node* run;
    GDI_GLYPH glyph;
};

// One window line of a character range.
struct RangeLine {
    std::int16_t line;
    txl_line_info info;
    std::uint16_t status;
    std::int32_t offset;   // the line's alignment offset
    std::int32_t from;     // first and last character of the range on it
    std::int32_t to;
    bool whole;            // the range covers the line from edge to edge
};
enum : std::uint8_t {
    TXL_RANGE_ABOVE = 0x01,   // the range starts above the window
    TXL_RANGE_BELOW = 0x02,   // it ends below the window
    TXL_RANGE_HIDDEN = 0x10,  // nothing of it is visible
    TXL_RANGE_EMPTY = 0x20,
};

bool RightToLeft(std::uint16_t status);
std::int32_t LineOffset(txl_view* v, const txl_line_info& info, std::uint16_t status);
std::int32_t EditLineTop(txl_view* v, std::int16_t line);
// Where the character at a position stands on the line; false when no run
// holds it (the edges are then where the line's text begins or ends).
bool CaretOf(txl_view* v, std::uint16_t position, const txl_line_info& info, CharCaret* out);
std::uint16_t ResolveRangeEnd(txl_view* v, std::uint16_t p);
// The window lines of a range, at most `room`; answers their number.
std::int32_t EditRange(txl_view* v, std::uint16_t start, std::uint16_t end, RangeLine* out, std::int32_t room,
                       std::uint8_t* flags);

std::uint32_t EditFormat(txl_view* v, std::uint16_t flags);
std::uint32_t EditNavigate(txl_view* v, std::uint16_t command);
std::uint32_t EditControl(txl_view* v, std::uint16_t op, std::uint32_t arg, void* ptr);
// The text's style word for the style bits of the views' control 12 (0:
// plain).
std::uint32_t ViewStyle(std::uint32_t arg);

}  // namespace txl_detail
