// The window controller: an array of line records covering the visible
// lines and a few around them, broken lazily by the text object and slid
// when the text runs past its end; and the bottom-up controller, which
// numbers the visible lines from the bottom of the box.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"

namespace {

using namespace txl_detail;

// Widths from TXL_WIDTH_BREAK_AGAIN upwards are markers and not measurements, so one comparison
// separates laid-out lines from the rest.
bool Known(const txl_line& l) { return l.width < TXL_WIDTH_BREAK_AGAIN; }
bool IsEnd(const txl_line& l) { return l.width == TXL_WIDTH_END; }
// A record that holds a line start, laid out or to be broken again.
bool Startable(const txl_line& l) { return Known(l) || l.width == TXL_WIDTH_BREAK_AGAIN; }
// Clear and MarkAgain change the width alone, so an old carry bit can outlive its line; the width
// is tested too for that reason.
bool Carries(const txl_line& l) { return (l.count & TXL_COUNT_CARRY) != 0 && Known(l); }

std::int32_t Cap(const txl_line_ctrl* c) { return c->capacity; }
txl_line& Rec(txl_line_ctrl* c, std::int32_t i) { return txl_ctrl_lines(c)[i]; }

// top can hold TXL_NO_POSITION before the first ScrollUpTo, so the flag and the range are both
// checked before a record is read through top.
bool Usable(const txl_line_ctrl* c) { return !(c->flags & TXL_CTRL_VOID) && c->top < c->capacity; }

// Breaks record i; record i + 1 receives the start of the next line.
std::uint32_t BreakAt(txl_line_ctrl* c, std::int32_t i) {
    txl_text* t = c->text;
    // Two records are written, so i + 1 must lie inside the array. Callers slide the array or stop
    // first when i is its last record.
    return t->ops->break_line(t, &Rec(c, i), nullptr, c->width);
}

// Wipes the widths and leaves the starts; a cleared record's start is stale and must not be read
// as a line.
void Clear(txl_line_ctrl* c, std::int32_t from) {
    for (std::int32_t i = std::max(from, 0); i < Cap(c); ++i) Rec(c, i).width = TXL_WIDTH_NONE;
}

// Unlike Clear this also zeroes starts and counts, and it leaves top alone. The window stays
// unusable until Invalidate or ScrollUpTo takes the flag off.
void Void(txl_line_ctrl* c) {
    for (std::int32_t i = 0; i < Cap(c); ++i) Rec(c, i) = {0, TXL_WIDTH_NONE, 0};
    c->flags |= TXL_CTRL_VOID;
}

// Drops record 0; the window keeps its lines where it can.
void Slide(txl_line_ctrl* c, bool move_top = true) {
    txl_line* l = txl_ctrl_lines(c);
    std::memmove(l, l + 1, (Cap(c) - 1) * sizeof(txl_line));
    l[Cap(c) - 1].width = TXL_WIDTH_NONE;
    // top follows its line down by one index. At 0 it stays, so there the window itself moves on
    // by one line.
    if (move_top && c->top > 0 && c->top != TXL_NO_POSITION) --c->top;
}

void MarkAgain(txl_line_ctrl* c, std::int32_t i) {
    // A carrying record keeps its width and its carry bit, so the next break of it still sees
    // both.
    if (!Carries(Rec(c, i))) Rec(c, i).width = TXL_WIDTH_BREAK_AGAIN;
}

txl_line_info Info(const txl_line_ctrl* c, const txl_line& l) { return {l.start, l.width, static_cast<std::uint16_t>(l.count & 0x7FFF), c->width, nullptr, 0, 0, 1}; }

// The record array follows the header in the same block. The capacity is at least three more than
// the visible lines: 4 lines with a capacity of 5 give 7 records, and the limit of 252 lines gives
// 255, which still fits the byte it is stored in.
txl_line_ctrl* Create(std::int32_t capacity, std::int32_t size, const txl_geometry* geometry, txl_text* text) {
    const std::int32_t lines = std::clamp<std::int32_t>(geometry ? geometry->lines : 1, 1, 252);
    std::int32_t cap = std::clamp<std::int32_t>(capacity < 0 ? -capacity : capacity, 0, 255);
    cap = std::max(cap, lines + 3);
    const std::size_t need = sizeof(txl_line_ctrl) + static_cast<std::size_t>(cap) * sizeof(txl_line);
    auto* c = static_cast<txl_line_ctrl*>(Alloc(size, need));
    if (!c) return nullptr;
    c->ops = &txl_window_ctrl_class;
    c->text = text;
    c->flags = TXL_CTRL_VOID;
    c->visible = c->saved_visible = static_cast<std::uint16_t>(lines);
    c->width = geometry ? geometry->width : 0;
    c->top = TXL_NO_POSITION;
    c->capacity = static_cast<std::uint8_t>(cap);
    c->box_height = 0;
    Void(c);
    return c;
}

void Destroy(txl_line_ctrl* c) { os_block_dealloc(c); }

// Drops the lines from the one holding position onwards and has the line before it broken again,
// since a change can pull text back onto that line. With starts 0, 10, 20, 30 and position 25,
// records 3 and 2 are cleared and record 1 is marked. Position 0 voids the whole window.
std::uint8_t Invalidate(txl_line_ctrl* c, std::uint16_t position) {
    c->flags &= ~TXL_CTRL_VOID;
    if (c->top == TXL_NO_POSITION || position == 0) {
        Void(c);
        return TXL_SCROLL_ALL;
    }
    std::int32_t i = Cap(c) - 1;
    for (; i >= 0; --i) {
        const bool last = Known(Rec(c, i)) && Rec(c, i).start <= position;
        Rec(c, i).width = TXL_WIDTH_NONE;
        if (last) break;
    }
    // Without a record before the changed line there is no start to break from, so the window is
    // voided.
    if (i <= 0) {
        Void(c);
        return TXL_SCROLL_ALL;
    }
    Rec(c, i - 1).width = TXL_WIDTH_BREAK_AGAIN;
    if (i == c->top) {
        // The top line itself was hit. Breaking the line before it rewrites this record's start,
        // and a different start means that the lines above the box have changed as well.
        const std::uint16_t old = Rec(c, i).start;
        BreakAt(c, i - 1);
        if (Rec(c, i).start != old) return TXL_SCROLL_ABOVE_CHANGED;
    }
    return i - 1 < c->top ? TXL_SCROLL_UP : TXL_SCROLL_NONE;
}

// Looks back from top for a laid-out line that starts at or before position and makes it the top.
// The search ends at record 0 without testing it, and then the window restarts at the beginning of
// the text.
std::uint8_t ScrollUpTo(txl_line_ctrl* c, std::uint16_t position) {
    const std::uint16_t old = Usable(c) ? Rec(c, c->top).start : TXL_NO_POSITION;
    if (!Usable(c)) {
        Void(c);
        c->top = 0;
    }
    c->flags &= ~TXL_CTRL_VOID;
    std::int32_t j = std::min<std::int32_t>(c->top, Cap(c) - 1);
    while (j > 0 && !(Known(Rec(c, j)) && Rec(c, j).start <= position)) --j;
    // The line found can serve as it is when the next record is laid out; otherwise it is broken
    // again to obtain the start that follows it.
    if (j == 0 || !Known(Rec(c, j + 1)) || IsEnd(Rec(c, j + 1))) {
        if (j == 0) {
            Rec(c, 0) = {0, TXL_WIDTH_BREAK_AGAIN, 0};
            Clear(c, 1);
        } else {
            MarkAgain(c, j);
        }
        std::int32_t k = j;
        for (;;) {
            const std::uint32_t flags = BreakAt(c, k);
            // Breaking goes on while the following record carries, since such a line has to be
            // broken in its turn.
            if ((flags & TXL_BREAK_END) || !Carries(Rec(c, k + 1))) break;
            ++k;
            if (k + 1 >= Cap(c)) {
                // With the array full, a slide makes room as long as it does not push out record
                // j, the future top. A line that starts where the one before it does means no
                // progress, so the loop ends.
                if (j == 0 || Rec(c, k).start == Rec(c, k - 1).start) break;
                // top is assigned after the loop, so the slide must not move it; j and k are
                // lowered by hand instead.
                Slide(c, false);
                --j;
                --k;
            }
        }
    }
    c->top = static_cast<std::uint16_t>(j);
    return Rec(c, j).start < old ? TXL_SCROLL_UP : TXL_SCROLL_NONE;
}

// Walks from top to the line that holds position, breaking lines as it goes, and moves top just
// far enough to show that line last in the box. With 4 visible lines, top 0 and the line at record
// 5, top becomes 2. TXL_SCROLL_UNKNOWN means there was no line to start from.
std::uint8_t ScrollDownTo(txl_line_ctrl* c, std::uint16_t position) {
    if (!Usable(c) || !Startable(Rec(c, c->top))) return TXL_SCROLL_UNKNOWN;
    std::int32_t k = c->top;
    // Bounded: every round breaks a line or slides the array by one.
    for (std::int32_t guard = 0; guard < 0x20000; ++guard) {
        if (k + 1 >= Cap(c)) {
            if (IsEnd(Rec(c, k)) || k == 0) break;
            // The last record has no successor to receive a start. Sliding lowers top together
            // with k, so their distance survives, and the break then fills the freed record.
            Slide(c);
            --k;
            MarkAgain(c, k);
            BreakAt(c, k);
            continue;
        }
        if (Rec(c, k).width == TXL_WIDTH_BREAK_AGAIN) {
            BreakAt(c, k);
            continue;
        }
        txl_line& next = Rec(c, k + 1);
        if (!Known(next) && !IsEnd(next)) {
            if (IsEnd(Rec(c, k))) break;
            MarkAgain(c, k);
            BreakAt(c, k);
            continue;
        }
        // An equal start means the break took no characters; going on would never reach position.
        if (IsEnd(next) || next.start > position || next.start == Rec(c, k).start) break;
        ++k;
    }
    if (k >= c->top + c->visible) {
        c->top = static_cast<std::uint16_t>(k - c->visible + 1);
        return TXL_SCROLL_DOWN;
    }
    return TXL_SCROLL_NONE;
}

// Lays out the box and the start of the line after it. With top 0, 4 visible lines and records 0
// and 1 known, k is 1 and 3 breaks are missing: records 1, 2 and 3 are broken and record 4
// receives its start.
void Fill(txl_line_ctrl* c, std::uint16_t flag) {
    if (!Usable(c) || !Startable(Rec(c, c->top))) return;
    std::int32_t k = c->top;
    if (Known(Rec(c, k)))
        while (k + 1 < Cap(c) && Known(Rec(c, k + 1)) && k < c->top + c->visible) ++k;
    std::int32_t missing = c->top + c->visible - k;
    if (missing > 0) {
        MarkAgain(c, k);
        for (;;) {
            if (k + 1 >= Cap(c)) {
                Slide(c);
                --k;
            }
            const std::uint32_t flags = BreakAt(c, k);
            --missing;
            ++k;
            if ((flags & TXL_BREAK_END) || missing <= 0) break;
        }
    }
    if (missing <= 0) return;
    // The text ended inside the box: show its end at the bottom.
    const std::int32_t top = c->top - missing;
    // Moving top up by the missing count puts the end record just past the box. With top 3 and 2
    // missing, top becomes 1.
    if (top > 0) {
        c->top = static_cast<std::uint16_t>(top);
        return;
    }
    // Record 0 is the start of the text, so the text is shorter than the box and stays at the top.
    if (Rec(c, 0).start == 0) {
        c->top = 0;
        return;
    }
    // Lines above record 0 are no longer in the array, so the window is voided and laid out again
    // by ScrollUpTo.
    const std::uint16_t first = Rec(c, 0).start;
    Invalidate(c, 0);
    ScrollUpTo(c, first);
    const std::int32_t sum = c->top + top;
    if (sum <= 0) {
        if (Rec(c, 0).start != 0) ScrollUpTo(c, 0);
        c->top = 0;
    } else {
        c->top = static_cast<std::uint16_t>(sum);
    }
    // The repeated call passes 1, which keeps the recursion to a single level.
    if (flag == 0) Fill(c, 1);
}

// Breaks up to count lines from index and returns the index of the first record not broken. With 8
// records, index 2 and count 3 break records 2 to 4 and return 5; a count of 0 runs up to record
// 7. An index without a following record comes back unchanged.
std::int32_t BreakLines(txl_line_ctrl* c, std::int32_t index, std::int32_t count, std::uint16_t limit) {
    if (index < 0 || index >= Cap(c) - 1) return index;
    std::int32_t last = index + count;
    if (count <= 0 || last > Cap(c) - 1) last = Cap(c) - 1;
    MarkAgain(c, index);
    std::int32_t i = index;
    while (i < last && Rec(c, i).start <= limit) {
        const std::uint32_t flags = BreakAt(c, i);
        ++i;
        if (flags & TXL_BREAK_END) break;
    }
    return i;
}

// Packs the line count in the low half and the height, capped at 0xFFFF, in the high half. A count
// of visible + 1 says there is more text than the box shows. Two lines of height 20 with spacing 2
// give 2 and 44.
std::uint32_t Extent(txl_line_ctrl* c) {
    std::int32_t lines = c->visible + 1;
    if (Rec(c, 0).start == 0) {
        std::int32_t i = std::min<std::int32_t>(c->visible, Cap(c) - 1);
        while (i > 0 && Rec(c, i).width >= TXL_WIDTH_BREAK_AGAIN) --i;
        lines = i + 1;
    }
    const std::int32_t height = (c->text->line_height + c->text->spacing) * std::min<std::int32_t>(lines, c->visible);
    return static_cast<std::uint32_t>(lines) | static_cast<std::uint32_t>(std::min(height, 0xFFFF)) << 16;
}

std::uint16_t BottomUpFlag(const txl_line_ctrl* c) { return c->flags & TXL_CTRL_BOTTOM_UP ? TXL_LINE_BOTTOM_UP : 0; }

// Scans upwards from the record after the box, so the first start at or before position belongs to
// its line. With 3 visible lines starting at 10, 20, 30 and the next at 40, position 25 gives
// index 1 inside and 45 gives index 2 with TXL_LINE_AFTER.
std::uint16_t FindLine(txl_line_ctrl* c, std::uint16_t position, std::int16_t* index, txl_line_info* info) {
    txl_line_info out{0, 0, 0, c->width, nullptr, 0, 0, 1};
    std::uint16_t status = TXL_LINE_BEFORE;
    std::int16_t at = 0;
    if (Usable(c)) {
        out = Info(c, Rec(c, c->top));
        const std::int32_t from = std::min<std::int32_t>(c->top + c->visible, Cap(c) - 1);
        for (std::int32_t i = from; i >= c->top; --i) {
            const txl_line& l = Rec(c, i);
            if (!(Known(l) || IsEnd(l)) || l.start > position) continue;
            out = Info(c, l);
            if (i == c->top + c->visible) {
                at = static_cast<std::int16_t>(c->visible - 1);
                status = TXL_LINE_AFTER;
            } else {
                at = static_cast<std::int16_t>(i - c->top);
                status = TXL_LINE_INSIDE;
            }
            // The end record has a start but no characters, and its width is a marker that must
            // not reach the caller.
            if (IsEnd(l)) {
                out.width = out.count = 0;
                status |= TXL_LINE_NONE;
            }
            break;
        }
    }
    if (index) *index = at;
    if (info) *info = out;
    return status | BottomUpFlag(c);
}

// Any negative index means the record just above the box, and any index from visible on the record
// just after it.
std::uint16_t GetLine(txl_line_ctrl* c, std::int16_t index, txl_line_info* info) {
    std::uint16_t status;
    std::int32_t record;
    if (index < 0) {
        status = TXL_LINE_BEFORE;
        record = static_cast<std::int32_t>(c->top) - 1;
    } else if (index >= c->visible) {
        status = TXL_LINE_AFTER;
        record = c->top + c->visible;
    } else {
        status = TXL_LINE_INSIDE;
        record = c->top + index;
    }
    txl_line_info out{0, 0, 0, c->width, nullptr, 0, 0, 1};
    if (!Usable(c) || record >= Cap(c)) {
        status |= TXL_LINE_NONE;
    } else {
        if (record < 0) {
            record = 0;
            status |= TXL_LINE_BEFORE_TEXT;
        }
        const txl_line& l = Rec(c, record);
        out = Info(c, l);
        if (l.width >= TXL_WIDTH_BREAK_AGAIN) status |= TXL_LINE_NONE;
    }
    // The start is kept, so a caller can still learn where the line after the box begins.
    if (status & (TXL_LINE_NONE | TXL_LINE_AFTER)) out.width = out.count = 0;
    if (info) *info = out;
    return status | BottomUpFlag(c);
}

// Works through the table, so a derived controller's own operations are used. With top 5, -2 lines
// scrolls to the start of record 3; going down takes one line at a time, because a slide may
// change the index of the line after the box.
void Scroll(txl_line_ctrl* c, std::int16_t lines) {
    if (!Usable(c)) return;
    if (lines < 0 && c->top != 0) {
        const std::int32_t n = lines + c->top;
        c->ops->scroll_up_to(c, n <= 0 ? Rec(c, 0).start : Rec(c, n).start);
    } else if (lines > 0) {
        for (std::int32_t i = 0; i < lines; ++i) {
            const std::int32_t after = c->top + c->visible;
            if (after >= Cap(c) || !Known(Rec(c, after))) break;
            if (c->ops->scroll_down_to(c, Rec(c, after).start) != TXL_SCROLL_DOWN) break;
        }
    }
    c->ops->fill(c, 0);
}

// Metrics bytes of a line, with or without the spacing, and the y values
// moved by the placement.
std::uint32_t Metrics(txl_line_ctrl* c, bool with_spacing, std::uint8_t placement, std::int16_t* y1, std::int16_t* y2) {
    return PlaceMetrics(c->text->line_height, c->text->ascent, c->text->spacing, with_spacing, placement, y1, y2);
}

std::uint32_t LineMetrics(txl_line_ctrl* c, std::int16_t index, std::uint8_t placement, std::int16_t* y1,
                          std::int16_t* y2) {
    return Metrics(c, index != 0, placement, y1, y2);
}

// The line that holds the cursor, broken again with another width into
// copies of its records: where that line would end.
std::uint32_t EndWithWidth(txl_line_ctrl* c, std::uint16_t width) {
    if (!Usable(c)) return 0;
    std::int16_t index = 0;
    txl_line_info info{};
    c->ops->find_line(c, c->text->cursor, &index, &info);
    // The break writes into this local pair, so the window's own records keep their layout.
    txl_line pair[2] = {{info.start, TXL_WIDTH_BREAK_AGAIN, 0}, {info.start, 0, 0}};
    txl_text* t = c->text;
    // break_line moves the text's position, so it is put back afterwards.
    const std::uint16_t saved = t->ops->position(t);
    t->ops->break_line(t, pair, nullptr, width);
    t->ops->seek(t, saved);
    const std::int32_t count = pair[0].count & 0x7FFF;
    // A line starting at 0 holds characters 1 to count, a later one begins with the character at
    // its start: start 0 and count 8 end at 8, start 20 and count 8 end at 27.
    return static_cast<std::uint32_t>(pair[0].start + count - (pair[0].start == 0 ? 0 : 1));
}

std::uint32_t Control(txl_line_ctrl* c, std::uint16_t op, std::uint32_t arg, void* ptr) {
    switch (op) {
    case 0: {
        const auto* g = static_cast<const txl_geometry*>(ptr);
        if (g) {
            // The array is not reallocated here, so a line count that leaves fewer than three
            // spare records is ignored.
            if (g->lines >= 1 && g->lines <= Cap(c) - 3) c->visible = c->saved_visible = g->lines;
            if (g->width > 20 && g->width != c->width) {
                c->width = g->width;
                c->ops->invalidate(c, 0);
            }
        }
        return c->visible;
    }
    case 2:
        if (Usable(c) && Rec(c, c->top).start <= arg) {
            std::int32_t k = c->top;
            while (k + 1 < Cap(c) && Known(Rec(c, k + 1)) && Rec(c, k + 1).start <= arg) ++k;
            // top moves to the last known line starting at or before arg, and the lines below it
            // are dropped for a new layout.
            c->top = static_cast<std::uint16_t>(k);
            Clear(c, k + 1);
        }
        return 0;
    case 3:
    case 4:
        c->ops->invalidate(c, 0);
        c->top = 0;
        return 0;
    case 5:
        return EndWithWidth(c, static_cast<std::uint16_t>(arg));
    case 8: {
        const std::uint16_t before = c->visible;
        // saved_visible is not touched, so any argument other than 1 restores the full box.
        c->visible = arg == 1 ? 1 : c->saved_visible;
        return before;
    }
    default:
        return 0;
    }
}

// ---- Bottom-up ----

txl_line_ctrl* BottomUpCreate(std::int32_t capacity, std::int32_t size, const txl_geometry* geometry, txl_text* text) {
    txl_line_ctrl* c = txl_window_ctrl_class.create(capacity, size, geometry, text);
    if (!c) return nullptr;
    c->ops = &txl_bottom_up_ctrl_class;
    // The flag is added to TXL_CTRL_VOID from the window's create; assigning it would make the
    // empty array look usable.
    c->flags |= TXL_CTRL_BOTTOM_UP;
    return c;
}

std::uint16_t BottomUpFindLine(txl_line_ctrl* c, std::uint16_t position, std::int16_t* index, txl_line_info* info) {
    std::int16_t at = 0;
    const std::uint16_t status = FindLine(c, position, &at, info);
    // Mirrors the index: with 4 visible lines, the top one, 0, becomes 3 and the bottom one
    // becomes 0.
    if (index) *index = static_cast<std::int16_t>(c->visible - at - 1);
    return status;
}

std::uint16_t BottomUpGetLine(txl_line_ctrl* c, std::int16_t index, txl_line_info* info) {
    txl_line_info out{};
    const std::uint16_t status = GetLine(c, static_cast<std::int16_t>(c->visible - index - 1), &out);
    // An empty row inside the box may still have an old start, so blank values are reported
    // instead.
    if ((status & TXL_LINE_NONE) && index >= 0 && index < c->visible) out = {0, 0, 0, c->width, nullptr, 0, 0, 1};
    if (info) *info = out;
    return status;
}

// Leaves the spacing off the lowest line of text. With 3 lines, rows 0 and 1 from the top get it
// and row 2 does not; a single line has none.
std::uint32_t BottomUpLineMetrics(txl_line_ctrl* c, std::int16_t index, std::uint8_t placement, std::int16_t* y1,
                                  std::int16_t* y2) {
    const std::int32_t i = c->visible - index - 1;
    const std::int32_t n = std::min<std::int32_t>(Extent(c) & 0xFFFF, c->visible);
    bool spacing = i != 0;
    if (i == n - 1 && i != 0) spacing = false;
    if (i == 0 && n != 1) spacing = true;
    return Metrics(c, spacing, placement, y1, y2);
}

// Op 7 breaks the bottom visible line again with arg less width and returns its start. 0xFFFE
// means that no such line is laid out, 0xFFFD that the text ends in or right after the box, 0xFFFF
// that arg exceeds the width.
std::uint32_t BottomUpControl(txl_line_ctrl* c, std::uint16_t op, std::uint32_t arg, void* ptr) {
    if (op == 6) return Usable(c) ? Rec(c, c->top).start : 0;
    if (op != 7) return Control(c, op, arg, ptr);
    if (!Usable(c)) return 0xFFFE;
    const std::int32_t last = c->top + c->visible - 1;
    for (std::int32_t i = c->top; i <= std::min(last + 1, Cap(c) - 1); ++i)
        if (IsEnd(Rec(c, i))) return 0xFFFD;
    if (last >= Cap(c) - 1 || !Known(Rec(c, last))) return 0xFFFE;
    if (arg > c->width) return 0xFFFF;
    txl_text* t = c->text;
    MarkAgain(c, last);
    t->ops->break_line(t, &Rec(c, last), nullptr, static_cast<std::uint16_t>(c->width - arg));
    // The following records were laid out after the wider line and no longer fit on to it.
    Clear(c, last + 1);
    return Rec(c, last).start;
}

}  // namespace

const txl_line_ctrl_ops txl_window_ctrl_class = {
    Create, Destroy, Invalidate, ScrollUpTo, ScrollDownTo, Fill, BreakLines,
    Extent, FindLine, GetLine, Scroll, LineMetrics, Control,
};

const txl_line_ctrl_ops txl_bottom_up_ctrl_class = {
    BottomUpCreate, Destroy, Invalidate, ScrollUpTo, ScrollDownTo, Fill, BreakLines,
    Extent, BottomUpFindLine, BottomUpGetLine, Scroll, BottomUpLineMetrics, BottomUpControl,
};

// Narrows the box to lines rows, shift records further down; 1 means done, 2 refused. The bound
// keeps the record after the box in the array: top 0, shift 2 and 3 lines need more than 5
// records.
std::uint8_t txl_window_shrink(txl_line_ctrl* c, std::int32_t lines, std::int32_t shift) {
    if (lines > 0 && lines < c->visible && shift > 0 && shift < Cap(c) - 1 &&
        !(c->text->flags & TXL_TEXT_SINGLE_LINE) && c->top != TXL_NO_POSITION &&
        c->top + shift + lines < Cap(c)) {
        c->top = static_cast<std::uint16_t>(c->top + shift);
        c->visible = static_cast<std::uint16_t>(lines);
        c->text->flags |= TXL_TEXT_WINDOW_SHRUNK;
        return 1;
    }
    return 2;
}

std::uint8_t txl_window_grow(txl_line_ctrl* c, std::int32_t lines) {
    if (!(c->text->flags & TXL_TEXT_WINDOW_SHRUNK) || lines == 0) return 2;
    const std::int32_t v = c->visible + lines;
    // saved_visible still holds the full height, so growth stops there and the shrunk mark goes
    // away. top is not moved back.
    if (v >= c->saved_visible) {
        c->visible = c->saved_visible;
        c->text->flags &= ~TXL_TEXT_WINDOW_SHRUNK;
    } else {
        c->visible = static_cast<std::uint16_t>(v);
    }
    return 1;
}
