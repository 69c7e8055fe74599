// The editing controller: a window of line records over the rich text,
// each keeping its glyph runs, height, ascent and direction. The visible
// count follows the heights of the lines in the box.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"

namespace {

using namespace txl_detail;

// Bounds the rebreaking loops in ScrollUpTo, ScrollDownTo and Fill, so they finish even if
// breaking a line does not move on through the text.
constexpr std::int32_t kGuard = 0x8000;

// The cast holds because Create allocates the block with room for a txl_edit_ctrl followed by its
// line records.
txl_edit_ctrl* E(txl_line_ctrl* c) { return reinterpret_cast<txl_edit_ctrl*>(c); }
std::int32_t Cap(const txl_line_ctrl* c) { return c->capacity; }
txl_edit_line& Rec(txl_line_ctrl* c, std::int32_t i) { return txl_edit_lines(c)[i]; }

// Width doubles as the state of a record: values from TXL_WIDTH_BREAK_AGAIN up are markers, so a
// width must pass this test before it is used as a measure.
bool Known(const txl_edit_line& l) { return l.width < TXL_WIDTH_BREAK_AGAIN; }
bool IsEnd(const txl_edit_line& l) { return l.width == TXL_WIDTH_END; }
// The carry flag shares the count with the number of characters, which is why the count is masked
// with 0x7FFF wherever it is used as a length.
bool Carries(const txl_edit_line& l) { return Known(l) && (l.count & TXL_COUNT_CARRY) != 0; }
// A laid-out line: its runs are made (a line without characters to draw
// has an empty chain) and it has a height. The record after the last line
// broken holds only the next line's start.
bool HasRuns(const txl_edit_line& l) { return Known(l) && (l.runs || l.height != 0); }
// Must hold before Rec(c, c->top) is read: a void window has no valid records, and top may still
// be TXL_NO_POSITION.
bool Usable(const txl_line_ctrl* c) { return !(c->flags & TXL_CTRL_VOID) && c->top < c->capacity; }

std::int32_t Nominal(const txl_line_ctrl* c) { return c->text->line_height; }

// Hands the record its own start back, so the line can later be broken again from the same place
// although its layout is gone.
void Reset(txl_line_ctrl* c, std::int32_t i, std::uint16_t marker) { txl_edit_line_reset(&Rec(c, i), Rec(c, i).start, marker); }
// Asks for a line to be broken again, but leaves a line with the carry flag as it is.
void Mark(txl_line_ctrl* c, std::int32_t i) {
    if (!Carries(Rec(c, i))) Reset(c, i, TXL_WIDTH_BREAK_AGAIN);
}
void Unknown(txl_line_ctrl* c, std::int32_t from) {
    for (std::int32_t i = std::max(from, 0); i < Cap(c); ++i) Reset(c, i, TXL_WIDTH_NONE);
}
void ResetAll(txl_line_ctrl* c) {
    for (std::int32_t i = 0; i < Cap(c); ++i) txl_edit_line_reset(&Rec(c, i), 0, TXL_WIDTH_NONE);
}

// Drops record 0 and moves the others down; the last becomes unknown.
void Slide(txl_line_ctrl* c) {
    txl_edit_line* l = txl_edit_lines(c);
    // Record 0 is reset before the move overwrites it, since its run chain could not be reached
    // afterwards.
    txl_edit_line_reset(&l[0], 0, TXL_WIDTH_NONE);
    std::memmove(l, l + 1, static_cast<std::size_t>(Cap(c) - 1) * sizeof(txl_edit_line));
    // After the move the last two records point to the same run chain. Clearing this pointer first
    // leaves the chain to the record before, so the reset below does not touch it.
    l[Cap(c) - 1].runs = nullptr;
    txl_edit_line_reset(&l[Cap(c) - 1], l[Cap(c) - 1].start, TXL_WIDTH_NONE);
}

// Breaking a line also writes the next line's start into the record after it, so i must be below
// the last record. The callers keep to this by stopping or sliding the window at Cap(c) - 1.
std::uint32_t BreakAt(txl_line_ctrl* c, std::int32_t i) {
    txl_text* t = c->text;
    std::uint32_t word = c->box_height;
    return t->ops->break_line(t, &Rec(c, i), &word, c->width);
}

// The lines that fit the box from a record on, forward or backward.
std::uint16_t FitLines(txl_line_ctrl* c, std::int32_t index, bool forward) {
    txl_text* t = c->text;
    if (t->flags & TXL_TEXT_WINDOW_SHRUNK) return 1;
    std::int32_t sum = 0, count = 0;
    for (std::int32_t i = index; i >= 0 && i < Cap(c); i += forward ? 1 : -1) {
        const txl_edit_line& l = Rec(c, i);
        // Records that are not laid out are passed over rather than ending the count, so a gap
        // does not hide the lines behind it.
        if (!HasRuns(l)) continue;
        sum += l.height;
        // Spacing is added after a line has been counted, so the last line fits even when the
        // spacing below it does not.
        if (sum > c->box_height) break;
        ++count;
        sum += t->spacing;
    }
    // Room for one more nominal line means too few lines are laid out to fill the box, so the
    // nominal estimate replaces the count. With a box of 40 and a nominal height of 10, two lines
    // of 12 sum to 24, and 24 + 10 fits, giving 40 / 10 = 4. Three such lines sum to 36, and the
    // count stays 3.
    if (Nominal(c) > 0 && sum + Nominal(c) <= c->box_height) count = c->box_height / Nominal(c);
    return static_cast<std::uint16_t>(count);
}

// Allocates controller and records as one block and leaves the window void. The capacity asked for
// is a minimum and its sign is ignored: with a box of 64 and a nominal height of 10, asking for 5
// gives 64 / 10 + 3 = 9 records, and asking for -12 gives 12.
txl_line_ctrl* Create(std::int32_t capacity, std::int32_t size, const txl_geometry* geometry, txl_text* text) {
    const std::int32_t box = geometry ? geometry->height : 0;
    const std::int32_t nominal = text ? text->line_height : 0;
    std::int32_t cap = std::clamp<std::int32_t>(capacity < 0 ? -capacity : capacity, 0, 255);
    if (nominal > 0) cap = std::max(cap, std::min(box / nominal + 3, 255));
    // The other methods address the last record and the one before it without checking that they
    // exist, so a tiny capacity is raised.
    cap = std::max(cap, 4);
    const std::size_t need = sizeof(txl_edit_ctrl) + static_cast<std::size_t>(cap) * sizeof(txl_edit_line);
    auto* c = static_cast<txl_line_ctrl*>(Alloc(size, need));
    if (!c) return nullptr;
    c->ops = &txl_edit_ctrl_class;
    c->text = text;
    // With the void flag set and no top, queries give their empty answers until ScrollUpTo sets up
    // the window.
    c->flags = TXL_CTRL_VOID;
    c->top = TXL_NO_POSITION;
    c->width = geometry ? geometry->width : 0;
    c->capacity = static_cast<std::uint8_t>(cap);
    c->box_height = static_cast<std::uint8_t>(box);
    c->visible = c->saved_visible = static_cast<std::uint16_t>(nominal > 0 ? box / nominal : 0);
    ResetAll(c);
    return c;
}

void Destroy(txl_line_ctrl* c) {
    // The records live inside the block, so they have to be reset before it is freed.
    ResetAll(c);
    os_block_dealloc(c);
}

// Forgets the layout from the line holding the position onward and tells how the view is affected.
// With starts 0, 10, 20, 30 and position 25, the records from 2 on become unknown and record 1 is
// to be broken again. If no known line above record 0 holds the position, the whole window becomes
// void.
std::uint8_t Invalidate(txl_line_ctrl* c, std::uint16_t position) {
    c->flags &= ~TXL_CTRL_VOID;
    if (c->top == TXL_NO_POSITION || position == 0) {
        ResetAll(c);
        c->flags |= TXL_CTRL_VOID;
        return TXL_SCROLL_ALL;
    }
    std::int32_t i = Cap(c) - 1;
    for (; i >= 0; --i) {
        // Tested before the reset, which overwrites the width that Known looks at.
        const bool last = Known(Rec(c, i)) && Rec(c, i).start <= position;
        Reset(c, i, TXL_WIDTH_NONE);
        if (last) break;
    }
    if (i <= 0) {
        ResetAll(c);
        c->flags |= TXL_CTRL_VOID;
        return TXL_SCROLL_ALL;
    }
    // A change in one line can alter where the line before it ends, so that one is broken again
    // too. Reset is used instead of Mark because a carrying line must not be spared here.
    Reset(c, i - 1, TXL_WIDTH_BREAK_AGAIN);
    // The line before the top is out of view, so it is broken at once to see whether the top line
    // now starts elsewhere. Record i kept its start through the reset, which makes the comparison
    // possible.
    if (i == c->top) {
        const std::uint16_t old = Rec(c, i).start;
        BreakAt(c, i - 1);
        return Rec(c, i).start != old ? TXL_SCROLL_ABOVE_CHANGED : TXL_SCROLL_NONE;
    }
    return i < c->top ? TXL_SCROLL_UP : TXL_SCROLL_NONE;
}

// Breaks lines from index on and returns the record after the last one broken. It stops at the
// count, at the first line starting beyond limit, at the end of the text or at the last record.
std::int32_t BreakLines(txl_line_ctrl* c, std::int32_t index, std::int32_t count, std::uint16_t limit) {
    if (index < 0 || index >= Cap(c) || IsEnd(Rec(c, index))) return std::clamp<std::int32_t>(index, 0, Cap(c) - 1);
    // The last record is kept free for the start of the next line. With 9 records, index 2 and
    // count 3 the loop breaks records 2 to 4 and returns 5; a count of 7 would reach 9 and is cut
    // to 8.
    const std::int32_t last = (count == 0 || index + count > Cap(c) - 1) ? Cap(c) - 1 : index + count;
    Mark(c, index);
    std::int32_t i = index;
    // The limit is inclusive: a line that starts exactly at it is still broken.
    while (i < last && Rec(c, i).start <= limit) {
        const std::uint32_t flags = BreakAt(c, i);
        ++i;
        if (flags & TXL_BREAK_END) break;
    }
    return i;
}

// Makes the line holding the position the top line, looking from the current top upward. If no
// record above 0 holds it, breaking starts over at the beginning of the text.
std::uint8_t ScrollUpTo(txl_line_ctrl* c, std::uint16_t position) {
    // An unusable window counts as starting at 0, so the comparison at the end cannot report an
    // upward scroll for it.
    const std::uint16_t old = Usable(c) && Known(Rec(c, c->top)) ? Rec(c, c->top).start : 0;
    if (!Usable(c)) {
        ResetAll(c);
        c->top = 0;
    }
    c->flags &= ~TXL_CTRL_VOID;
    std::int32_t j = std::min<std::int32_t>(c->top, Cap(c) - 1);
    while (j >= 1 && !(Known(Rec(c, j)) && Rec(c, j).start <= position)) --j;
    if (j == 0 || !Known(Rec(c, j + 1)) || IsEnd(Rec(c, j + 1))) {
        // The search stops at 0 without testing that record, whose line may lie beyond the
        // position once the window has slid. The start of the text is the one place known to
        // precede every position.
        if (j == 0) {
            ResetAll(c);
            txl_edit_line_reset(&Rec(c, 0), 0, TXL_WIDTH_BREAK_AGAIN);
        } else {
            Mark(c, j);
        }
        std::int32_t from = j;
        for (std::int32_t guard = 0; guard < kGuard; ++guard) {
            const std::int32_t k = BreakLines(c, from, 0, position);
            if (IsEnd(Rec(c, k)) || k == 0 || Rec(c, k - 1).start >= position) break;
            if (k == Cap(c) - 1) {
                // Sliding would drop the intended top line itself when it is record 0.
                if (j == 0) break;
                Slide(c);
                // The records moved down by one, so the index of the top line follows them.
                --j;
            } else {
                Unknown(c, k + 1);
            }
            from = k - 1;
            // Breaking goes on only from a line with the carry flag; any other line ends the loop.
            if (!Carries(Rec(c, from))) break;
        }
    }
    c->top = static_cast<std::uint16_t>(j);
    c->visible = FitLines(c, j, true);
    return Rec(c, j).start < old ? TXL_SCROLL_UP : TXL_SCROLL_NONE;
}

std::uint8_t ScrollDownTo(txl_line_ctrl* c, std::uint16_t position) {
    // Without a start for the top line there is nothing to break from, so the window is left alone
    // and the caller is told.
    if (!Usable(c) || !(Known(Rec(c, c->top)) || Rec(c, c->top).width == TXL_WIDTH_BREAK_AGAIN)) return TXL_SCROLL_UNKNOWN;
    std::int32_t i = Cap(c) - 1;
    while (i > c->top && !(Known(Rec(c, i)) && Rec(c, i).start <= position)) --i;
    std::int32_t index = i;
    if (i != Cap(c) - 1) {
        Mark(c, i);
        // Later records still hold starts from the former layout and must not be taken for results
        // of this pass.
        Unknown(c, i + 1);
        index = BreakLines(c, i, 0, position);
        // Index is now the record after the last line broken, so counting backward from index - 1
        // puts that line at the bottom. With index 7 and 3 lines fitting, top becomes 4 and
        // records 4 to 6 are shown.
        c->visible = FitLines(c, index - 1, false);
        c->top = static_cast<std::uint16_t>(std::max(0, index - c->visible));
        if (!IsEnd(Rec(c, index)) && Rec(c, index).start > position) --index;
    }
    const std::int32_t last = Cap(c) - 1;
    for (std::int32_t guard = 0; guard < kGuard && index == last && !IsEnd(Rec(c, last)); ++guard) {
        if (Rec(c, last).start > position && Known(Rec(c, last - 1))) break;
        // Marked before the slide, so that it arrives at last - 1 ready to be broken there, with
        // the freed last record taking the next start.
        Mark(c, last);
        Slide(c);
        BreakAt(c, last - 1);
        c->visible = FitLines(c, last - 1, false);
        c->top = static_cast<std::uint16_t>(std::max(0, last - c->visible));
        if (Rec(c, last).start > position || IsEnd(Rec(c, last)) || Rec(c, 0).height == 0) break;
    }
    return TXL_SCROLL_NONE;
}

// Breaks lines until the box is full, sliding the window when records run out. If the text ends
// too early, it moves the top up to show more of the preceding lines. A nonzero position limits
// that move; 0 leaves it free.
void Fill(txl_line_ctrl* c, std::uint16_t position) {
    if (!Usable(c) || Rec(c, c->top).width == TXL_WIDTH_NONE || IsEnd(Rec(c, c->top))) return;
    c->visible = FitLines(c, c->top, true);
    std::int32_t k = c->top;
    while (k + 1 < Cap(c) && Known(Rec(c, k + 1))) ++k;
    if (!IsEnd(Rec(c, k)) && k < c->top + c->visible) Mark(c, k);
    std::int32_t idx = k;
    for (std::int32_t guard = 0; guard < kGuard; ++guard) {
        if (IsEnd(Rec(c, idx)) || idx >= c->top + c->visible) break;
        if (idx == Cap(c) - 1) {
            // With the top at record 0 a slide would lose the first visible line, so filling stops
            // there.
            if (c->top == 0) break;
            Slide(c);
            --c->top;
            --idx;
        }
        const std::uint32_t flags = BreakAt(c, idx);
        ++idx;
        // Counted again after each break, because the real height of the new line replaces the
        // nominal estimate and may change how many lines are needed.
        c->visible = FitLines(c, c->top, true);
        if (flags & TXL_BREAK_END) break;
    }
    if (IsEnd(Rec(c, idx)) && idx < c->top + c->visible) {
        // The text ends inside the box.
        c->visible = FitLines(c, idx - 1, false);
        std::int32_t top = std::max(0, idx - c->visible);
        if (position != 0) {
            std::int32_t holder = 0;
            while (holder + 1 < idx && Rec(c, holder + 1).start <= position) ++holder;
            top = std::max(top, holder);
        }
        // The top may move up but not down. With the end at index 5 and 3 lines fitting, top would
        // be 2; a position held by record 3 raises it to 3, and a former top of 4 then yields 3.
        c->top = static_cast<std::uint16_t>(std::min<std::int32_t>(top, c->top));
        c->visible = FitLines(c, c->top, true);
    }
}

std::uint32_t Extent(txl_line_ctrl* c) {
    if (!Usable(c)) return 1;
    std::int32_t n = 0;
    for (std::int32_t i = c->top; i < Cap(c) && n < c->visible && HasRuns(Rec(c, i)); ++i) ++n;
    // Callers get at least one line, also when nothing is laid out.
    return static_cast<std::uint32_t>(std::max(n, 1));
}

// The line's own flags take precedence over the text's direction, where 4 means right to left. The
// cast requires that the controller's text is a txl_rich_text.
bool RightToLeft(txl_line_ctrl* c, const txl_edit_line& l) {
    const auto* r = reinterpret_cast<const txl_rich_text*>(c->text);
    return (l.flags & TXL_EDIT_LINE_RTL) || (r->direction == 4 && !(l.flags & TXL_EDIT_LINE_LTR));
}

// The run chain is lent, not copied: info->runs points into the record and is valid until that
// record is reset or broken again.
void Info(txl_line_ctrl* c, const txl_edit_line& l, txl_line_info* info, bool with_ascent) {
    if (!info) return;
    const bool rtl = RightToLeft(c, l);
    *info = {l.start, l.width, static_cast<std::uint16_t>(l.count & 0x7FFF), c->width, l.runs, l.height,
             static_cast<std::uint8_t>(with_ascent ? l.ascent : 0), static_cast<std::uint8_t>(rtl ? 4 : 1)};
}

std::uint16_t FindLine(txl_line_ctrl* c, std::uint16_t position, std::int16_t* index, txl_line_info* info) {
    if (!Usable(c)) {
        if (index) *index = 0;
        txl_edit_line none{};
        Info(c, none, info, false);
        return TXL_LINE_BEFORE | TXL_LINE_NONE;
    }
    const std::int32_t top = c->top;
    // The search starts one record below the visible lines, so a position just past the box can be
    // told from one inside it.
    std::int32_t w = std::min<std::int32_t>(c->visible, Cap(c) - 1 - top);
    while (w >= 0 && !(Known(Rec(c, top + w)) && Rec(c, top + w).start <= position)) --w;
    std::uint16_t status;
    std::int32_t at = w;
    if (w < 0) {
        at = 0;
        status = TXL_LINE_BEFORE;
    } else if (w >= c->visible) {
        status = TXL_LINE_AFTER;
    } else {
        status = TXL_LINE_INSIDE;
    }
    const txl_edit_line& l = Rec(c, top + at);
    Info(c, l, info, false);
    if (IsEnd(l) || !Known(l)) {
        status |= TXL_LINE_NONE;
        if (info) info->width = info->count = 0;
    }
    if (RightToLeft(c, l)) status |= TXL_LINE_BOTTOM_UP;
    // For a position below the box the index is held at the last visible line, while info
    // describes the line below. With 3 visible lines and w = 3, the caller gets index 2 and
    // TXL_LINE_AFTER.
    if (index) *index = static_cast<std::int16_t>(w >= c->visible ? c->visible - 1 : at);
    return status;
}

std::uint16_t GetLine(txl_line_ctrl* c, std::int16_t index, txl_line_info* info) {
    if (!Usable(c)) {
        txl_edit_line none{};
        Info(c, none, info, true);
        if (info) info->width = info->count = 0;
        return static_cast<std::uint16_t>((index < 0 ? TXL_LINE_BEFORE : index >= c->visible ? TXL_LINE_AFTER : TXL_LINE_INSIDE) |
                                          TXL_LINE_NONE);
    }
    std::uint16_t status;
    std::int32_t r;
    if (index < 0) {
        status = TXL_LINE_BEFORE;
        r = c->top - 1;
        if (c->top == 0) {
            r = 0;
            status |= TXL_LINE_BEFORE_TEXT;
        }
    } else if (index >= c->visible) {
        status = TXL_LINE_AFTER;
        // Any index past the box means the line directly below it, and any negative index the line
        // directly above; the distance is not used.
        r = c->top + c->visible;
    } else {
        status = TXL_LINE_INSIDE;
        r = c->top + index;
    }
    r = std::clamp<std::int32_t>(r, 0, Cap(c) - 1);
    const txl_edit_line& l = Rec(c, r);
    Info(c, l, info, true);
    if (!Known(l)) status |= TXL_LINE_NONE;
    if (l.flags & TXL_EDIT_LINE_PAGE_BREAK) status |= TXL_LINE_PAGE_BREAK;
    if (RightToLeft(c, l)) status |= TXL_LINE_BOTTOM_UP;
    // For a line below the box the start remains valid but its width and count are cleared. A
    // caller scrolls to that start and asks again to get the measures.
    if (info && (status & (TXL_LINE_NONE | TXL_LINE_AFTER))) info->width = info->count = 0;
    return status;
}

void Scroll(txl_line_ctrl* c, std::int16_t lines) {
    if (!Usable(c)) return;
    if (lines < 0) {
        const std::int32_t i = std::max<std::int32_t>(0, c->top + lines);
        // An unknown record has no start to rely on, so the scroll goes back to the beginning of
        // the text.
        ScrollUpTo(c, Known(Rec(c, i)) ? Rec(c, i).start : 0);
    } else {
        for (std::int32_t n = 0; n < lines; ++n) {
            const std::int32_t after = c->top + c->visible;
            if (after >= Cap(c)) break;
            const txl_edit_line& l = Rec(c, after);
            if (IsEnd(l) || !(Known(l) || l.width == TXL_WIDTH_NONE)) break;
            // A record without a layout has a usable start only if the line before it was broken,
            // since that is what writes it.
            if (!Known(l) && Rec(c, after - 1).width >= TXL_WIDTH_BREAK_AGAIN) break;
            ScrollDownTo(c, l.start);
        }
    }
    Fill(c, 0);
}

std::uint32_t LineMetrics(txl_line_ctrl* c, std::int16_t index, std::uint8_t placement, std::int16_t* y1,
                          std::int16_t* y2) {
    txl_text* t = c->text;
    txl_line_info info{};
    GetLine(c, index, &info);
    // A laid-out line has its own height, also one without glyphs to draw.
    std::int32_t h = t->line_height, a = t->ascent;
    if (info.height != 0) {
        h = info.height;
        a = info.ascent;
    }
    return PlaceMetrics(h, a, t->spacing, index != 0, placement, y1, y2);
}

// Where the line that holds the text's position would end with another
// width; broken in a copy of its records, so the window stays as it is.
std::uint32_t WidthEnd(txl_line_ctrl* c, std::uint16_t width) {
    if (!Usable(c)) return 0;
    txl_text* t = c->text;
    const std::uint16_t p = t->ops->position(t);
    std::int32_t i = 0;
    while (i + 1 < Cap(c) && Known(Rec(c, i + 1)) && Rec(c, i).start + (Rec(c, i).count & 0x7FFF) < p) ++i;
    txl_edit_line pair[2] = {};
    pair[0].start = Rec(c, i).start;
    pair[0].width = TXL_WIDTH_BREAK_AGAIN;
    std::uint32_t word = c->box_height;
    t->ops->break_line(t, pair, &word, width);
    // Breaking works through the same text object, so its position is put back to the value read
    // above.
    t->ops->seek(t, p);
    // Positions count characters from 1, and the first line starts at 0, before its first
    // character. A line with start 0 and count 12 ends at 12; one with start 13 and count 12
    // covers 13 to 24, hence the 1 taken off.
    const std::uint32_t end = static_cast<std::uint32_t>(pair[0].start + (pair[0].count & 0x7FFF) - (pair[0].start == 0 ? 0 : 1));
    txl_edit_line_reset(&pair[0], 0, TXL_WIDTH_NONE);
    txl_edit_line_reset(&pair[1], 0, TXL_WIDTH_NONE);
    return end;
}

std::uint32_t Control(txl_line_ctrl* c, std::uint16_t op, std::uint32_t arg, void* ptr) {
    txl_text* t = c->text;
    switch (op) {
    case 0: {
        const auto* g = static_cast<const txl_geometry*>(ptr);
        if (!g) return c->visible;
        if (g->lines >= 1 && g->lines <= Cap(c) - 3) c->visible = std::max<std::uint16_t>(c->visible, g->lines);
        if (g->width != 0 && g->width != c->width) {
            const std::uint16_t old = c->width;
            c->width = g->width;
            Invalidate(c, 0);
            // The former width doubles as the sign of a change: EditControl starts a new layout on
            // any nonzero result.
            return old;
        }
        return 0;
    }
    case 1: {
        if (arg <= 6 || arg > 0xFF || arg == c->box_height) return 0;
        const std::uint8_t old = c->box_height;
        c->box_height = static_cast<std::uint8_t>(arg);
        if (c->top == TXL_NO_POSITION) c->visible = static_cast<std::uint16_t>(Nominal(c) ? c->box_height / Nominal(c) : 0);
        else if (Usable(c)) c->visible = FitLines(c, c->top, true);
        Invalidate(c, 0);
        return old;
    }
    case 2:
        // Makes the line holding arg the top line and forgets the lines after it. A position above
        // the current top changes nothing.
        if (Usable(c) && Rec(c, c->top).start <= arg) {
            std::int32_t i = Cap(c) - 1;
            while (i > c->top && (!Known(Rec(c, i)) || Rec(c, i).start > arg)) Reset(c, i--, TXL_WIDTH_NONE);
            c->top = static_cast<std::uint16_t>(i);
        }
        return 0;
    case 3:
    case 4:
        c->visible = static_cast<std::uint16_t>(Nominal(c) ? c->box_height / Nominal(c) : 0);
        Invalidate(c, 0);
        c->top = 0;
        return 0;
    case 5:
        return WidthEnd(c, static_cast<std::uint16_t>(arg));
    // Saves the state of the source for case 10 and drops the layouts, keeping the line starts so
    // the same window can be rebuilt.
    case 9: {
        txl_source* s = t->source;
        if (!s) return 0;
        txl_edit_ctrl* e = E(c);
        std::uint16_t v = TXL_NO_POSITION;
        if (s->ops->mark(s, TXL_SRC_MARK_READ, &v) >= 128) v = TXL_NO_POSITION;
        e->saved_mark = v;
        e->saved_position = SrcPosition(s);
        e->saved_ahead = s->ahead;
        e->saved_changed = s->changed;
        for (std::int32_t i = 0; i < Cap(c); ++i)
            if (Known(Rec(c, i))) Reset(c, i, TXL_WIDTH_BREAK_AGAIN);
        return 0;
    }
    case 10: {
        auto* s = static_cast<txl_source*>(ptr);
        if (!s) return 0;
        txl_edit_ctrl* e = E(c);
        std::uint16_t v = e->saved_mark;
        if (v != TXL_NO_POSITION) s->ops->mark(s, TXL_SRC_MARK_SET, &v);
        v = e->saved_position;
        s->ops->position(s, TXL_SRC_POS_SET, &v);
        s->ahead = e->saved_ahead;
        s->changed = e->saved_changed;
        t->ops->control(t, 26, 0, s);
        if (!Usable(c)) {
            ResetAll(c);
            c->top = 0;
            c->flags &= ~TXL_CTRL_VOID;
        }
        // Record 0 still has its start, so breaking the whole window from there restores the lines
        // that were shown before.
        BreakLines(c, 0, Cap(c) - 1, 0xFFFF);
        return 0;
    }
    case 14: {
        auto* r = reinterpret_cast<txl_rich_text*>(t);
        constexpr std::uint32_t kInPlace = 0x10000 | 0x20000 | 0x800000;
        // These style bits change the drawing but not where lines break, so the runs are updated
        // where they are. They take r->style, which EditControl sets through the text before it
        // calls this.
        if (arg & kInPlace) {
            for (std::int32_t i = 0; i < Cap(c); ++i)
                for (txl_run_node* n = Rec(c, i).runs; n; n = n->next) n->style = r->style;
        }
        if (arg & 0x20000) {
            const std::int32_t extra = std::max(1, Rec(c, 0).height / 10);
            // Only the difference to the former extra height is added, so repeating the call does
            // not let lines grow. A height of 24 without extra gets 24 / 10 = 2 and becomes 26;
            // the next time 26 / 10 is 2 again and the difference is 0.
            const std::int32_t grow = extra - r->extra_height;
            r->extra_height = static_cast<std::uint8_t>(extra);
            for (std::int32_t i = 0; i < Cap(c); ++i) {
                txl_edit_line& l = Rec(c, i);
                if (l.height != 0) l.height = Byte(l.height + grow);
                for (txl_run_node* n = l.runs; n; n = n->next) n->extra_height = r->extra_height;
            }
        }
        // 1 asks the caller for a new layout. 0x20000 alone gives 0, while 0x20004 or a plain 0
        // gives 1.
        return (arg != 0 && (arg & ~kInPlace) == 0) ? 0 : 1;
    }
    default:
        return 0;
    }
}

}  // namespace

// The entries are matched by position, so their order must follow the members of
// txl_line_ctrl_ops.
const txl_line_ctrl_ops txl_edit_ctrl_class = {
    Create, Destroy, Invalidate, ScrollUpTo, ScrollDownTo, Fill, BreakLines,
    Extent, FindLine, GetLine, Scroll, LineMetrics, Control,
};
