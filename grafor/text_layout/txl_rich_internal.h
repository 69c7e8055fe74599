// Pieces of the rich text that its line controllers and views share.
#pragma once

#include <cstdint>

#include "txl.h"

namespace txl_detail {

// One line as measured: its characters, where the next begins, its width
// and metrics. Positions count from 1; `first` is the first character.
struct LineSpan {
    std::uint16_t first;
    std::uint16_t content_end;    // last character drawn (first - 1: none)
    std::uint16_t end;            // last character of the line, its line feed included
    std::uint16_t next;           // first character of the next line
    std::uint16_t trailing;       // first character of the white space at its end
    std::uint16_t trailing_width; // the room that white space takes
    std::uint16_t width;
    std::uint8_t height;
    std::uint8_t ascent;
    std::uint8_t direction;       // 1 or 4
    bool at_end;                  // the text ends in this line: no line follows
    bool page_break;
    bool hyphen;                  // a word was cut inside
    bool failed;                  // a glyph run could not be built (no memory without waiting)
};

// Measures the line from `start` (0: the text's first line) in the width;
// a non-zero limit is the last character it may take. With `hyphen` a
// word cut inside leaves room for a hyphen.
LineSpan MeasureLine(txl_text* t, std::uint16_t start, std::uint16_t width, std::uint16_t limit, bool hyphen);
// The runs of one bidirectional type and script of a measured line's
// characters (the white space at its end a run of script 0); a memory block.
txl_bidi_run* LogicalRuns(txl_text* t, const LineSpan& span);
// The direction of the paragraph that holds a character: a U+200E or
// U+200F at its start decides, else the text's direction.
std::uint8_t ParagraphDirection(txl_text* t, std::uint16_t first);

// Levels of n characters of the types given (rules X1 to I2 and L1);
// false when no memory could be had.
bool BidiLevels(const std::uint8_t* types, std::uint8_t* levels, int n, int para, bool no_wait);
// txl_resolve_bidi_types by every rule, for the `count` runs of `chars`
// characters of any line (a left-to-right line with nothing to reorder
// takes a shorter way to the same answer).
txl_bidi_run* ResolveBidiTypesInFull(const txl_bidi_run* runs, std::int32_t count, std::int32_t chars,
                                     std::uint8_t direction, std::uint8_t mode);
// The order of n characters of the levels given for display (rule L2).
void BidiReorder(const std::uint8_t* levels, std::uint16_t* order, int n);

// Builds the glyph run of a resolved run for drawing: its characters from
// the text's source, its direction (glyphs reversed right to left), the
// text's style and extra height. `room` limits the trailing white space.
txl_run_node* BuildDisplayNode(txl_text* t, const txl_bidi_run& run, std::int32_t room);
// Destroys a chain of glyph runs.
void DestroyChain(txl_run_node* node);

}  // namespace txl_detail
