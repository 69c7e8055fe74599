// Pieces the plain view's drawing and its navigation share.
#pragma once

#include <cstdint>

#include "txl.h"

namespace txl_detail {

// The part of one window line that a character range covers, in pixels
// from the box's left edge.
struct Segment {
    std::int16_t line;        // window line
    std::int32_t x0;
    std::int32_t x1;
    std::int32_t line_width;  // the line's right edge
    bool first;               // holds the range's start
    bool last;                // holds the range's end
};

bool BottomUp(const txl_view* v);
// The x offset of a line in its box by the alignment (0 to 5); right-to-left
// lines and bottom-up lines align alike.
std::int32_t AlignOffset(std::uint8_t alignment, std::int32_t box, std::int32_t width, bool right_to_left);
// Lines in text order, whatever the controller's numbering.
std::uint16_t TextOrderLine(txl_view* v, std::int16_t index, txl_line_info* info);
// The end of the text lies inside the window.
bool EndInside(txl_view* v);
// Width from a line's start up to a position (the character there not
// counted); its width in `char_width`.
std::uint16_t MeasureTo(txl_view* v, std::uint16_t line_start, std::uint16_t position, std::uint16_t* char_width);
std::uint16_t ResolvePosition(txl_view* v, std::uint16_t p);
std::int32_t LineTop(txl_view* v, std::int16_t line);
std::int32_t RangeSegments(txl_view* v, std::uint16_t start, std::uint16_t end, Segment* out, std::int32_t room);

// The cursor's line into the window, then the window towards the mark
// while the cursor stays inside (a format's last steps): the cursor's line.
std::int16_t CursorIntoWindow(txl_view* v, std::uint16_t cursor, std::uint16_t mark);

void ViewDestroy(txl_view* v);
void ViewClearFrame(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint8_t x, std::uint8_t y,
                    std::uint8_t height, const txl_frame_rect* frame);
std::uint32_t Navigate(txl_view* v, std::uint16_t command);
std::uint32_t ViewControl(txl_view* v, std::uint16_t op, std::uint32_t arg, void* ptr);

}  // namespace txl_detail
