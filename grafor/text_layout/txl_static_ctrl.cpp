// The static controller: every line of a read-only rich text from its
// first, in a growing array of extended line records; pages of the box
// height, page-break lines, and a last visible line broken short of the
// truncation mark when the text does not fit.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"

namespace {

using namespace txl_detail;

// Breaks a text into line records on demand and shows a window of them that starts at c->top. A
// record is broken, still unbroken, or the end record behind the last line; BreakLines fills them
// in order and Grow adds more. Fill brings the window up to the box height, FitLines counts what
// fits, and Truncate shortens the last visible line if text follows. Scroll moves the top through
// Step or by the page starts that Paginate sets after walking the whole text. A new controller has
// no top, and the window operations do nothing until Control 3 or 4 sets it to 0.
constexpr std::int32_t kGuard = 0x8000;

// The cast needs the line controller to be the first thing in txl_static_ctrl.
txl_static_ctrl* S(txl_line_ctrl* c) { return reinterpret_cast<txl_static_ctrl*>(c); }
// The reference points into the array, which Grow replaces: do not hold one across a call that may
// break lines.
txl_line_ex& Rec(txl_line_ctrl* c, std::int32_t i) { return S(c)->lines[i]; }
// The index of the last record, not their number, so loops run up to and including it.
std::int32_t Last(txl_line_ctrl* c) { return S(c)->last; }
txl_rich_text* Rich(txl_line_ctrl* c) { return reinterpret_cast<txl_rich_text*>(c->text); }

// A start below TXL_LINE_EX_END is a text position; the values for unbroken and end records are
// not.
bool Broken(const txl_line_ex& l) { return l.start < TXL_LINE_EX_END; }
bool IsEnd(const txl_line_ex& l) { return l.start == TXL_LINE_EX_END; }
bool PageBreak(const txl_line_ex& l) { return Broken(l) && (l.flags & TXL_LINE_EX_PAGE_BREAK); }
std::int32_t Nominal(const txl_line_ctrl* c) { return c->text->line_height; }
std::int32_t MarkWidth(txl_line_ctrl* c) { return Rich(c)->mark ? Rich(c)->mark->width : 0; }

// Releases what the record owns and clears its flags; the record itself stays in the array as
// unbroken.
void Free(txl_line_ex& l) {
    os_block_dealloc(l.runs);
    os_block_dealloc(l.display);
    l = txl_line_ex{};
    l.start = TXL_LINE_EX_NONE;
}

void FreeAll(txl_line_ctrl* c) {
    if (!S(c)->lines) return;
    for (std::int32_t i = 0; i <= Last(c); ++i) Free(Rec(c, i));
    os_block_dealloc(S(c)->lines);
    S(c)->lines = nullptr;
}

// Starts over with one unbroken record. Without memory lines stays null, which is why the other
// functions test it first.
bool Fresh(txl_line_ctrl* c) {
    FreeAll(c);
    const bool no_wait = c->text->mode == TXL_MODE_NO_WAIT;
    S(c)->lines = static_cast<txl_line_ex*>(AllocMode(sizeof(txl_line_ex), no_wait));
    S(c)->last = 0;
    // 0xFFFF means not worked out yet; Control 11 and 13 go by it.
    S(c)->page_count = S(c)->widest = 0xFFFF;
    if (!S(c)->lines) return false;
    S(c)->lines[0].start = TXL_LINE_EX_NONE;
    return true;
}

// One more record at the end of the array; false when no memory.
bool Grow(txl_line_ctrl* c) {
    txl_static_ctrl* s = S(c);
    if (s->last >= 0x7FFE) return false;
    // last is an index: with last at 3 there are 4 records and the new array needs 5.
    const std::size_t n = static_cast<std::size_t>(s->last) + 2;
    auto* lines = static_cast<txl_line_ex*>(AllocMode(n * sizeof(txl_line_ex), c->text->mode == TXL_MODE_NO_WAIT));
    if (!lines) return false;
    // The copy takes over the runs and display blocks, so the old array is released without
    // freeing its records' contents.
    std::memcpy(lines, s->lines, (n - 1) * sizeof(txl_line_ex));
    lines[n - 1] = txl_line_ex{};
    lines[n - 1].start = TXL_LINE_EX_NONE;
    os_block_dealloc(s->lines);
    s->lines = lines;
    ++s->last;
    return true;
}

// Counts the lines from the top that fit the box, with spacing only between them: for lines of 10,
// spacing 2 and a box of 34 the sums are 10, 22 and 34, so 3 fit. A page-break line counts and
// ends the window.
std::uint16_t FitLines(txl_line_ctrl* c) {
    txl_text* t = c->text;
    if (t->flags & TXL_TEXT_WINDOW_SHRUNK) return 1;
    if (c->top == TXL_NO_POSITION || !S(c)->lines) return 0;
    std::int32_t sum = 0, count = 0;
    for (std::int32_t i = c->top; i <= Last(c); ++i) {
        const txl_line_ex& l = Rec(c, i);
        if (!Broken(l)) break;
        sum += l.height;
        if (l.flags & TXL_LINE_EX_PAGE_BREAK) {
            ++count;
            break;
        }
        if (sum > c->box_height) break;
        ++count;
        sum += t->spacing;
    }
    return static_cast<std::uint16_t>(count);
}

// Breaks lines from index on and returns the index of the last one broken. It goes on while count
// lasts, or while a limit is set and the line ends before it: index 2 with count 3 breaks 2, 3 and
// 4. Limits 0 and 0xFFFF both mean none. The line before index must already be broken, as its end
// gives the start.
std::int32_t BreakLines(txl_line_ctrl* c, std::int32_t index, std::int32_t count, std::uint16_t limit) {
    if (!S(c)->lines || index < 0 || index > Last(c) || IsEnd(Rec(c, index))) return index;
    txl_text* t = c->text;
    std::uint16_t start = static_cast<std::uint16_t>(index == 0 ? 0 : Rec(c, index - 1).end + 1);
    const std::uint16_t lim = limit == 0xFFFF ? 0 : limit;
    std::int32_t i = index;
    for (std::int32_t guard = 0; guard < kGuard; ++guard) {
        // Done before the reference is taken, because growing moves the array. It also makes sure
        // a record follows this one for the end mark.
        if (i == Last(c) && !Grow(c)) break;
        txl_line_ex& l = Rec(c, i);
        // Goes in as the limit and is read back below as the line's real end.
        l.end = lim;
        std::int32_t w = c->width;
        // Leaves room for the truncation mark, unless the box is narrower than the mark itself.
        if ((l.flags & (TXL_LINE_EX_SHORT | TXL_LINE_EX_MARK)) && c->width >= MarkWidth(c)) w -= MarkWidth(c);
        const std::uint16_t next = t->ops->break_line_ex(t, &l, start, static_cast<std::uint16_t>(w), 0);
        start = static_cast<std::uint16_t>(l.end + 1);
        count = std::max(0, count - 1);
        // Either the text is finished or the break made no progress; both close the list here. The
        // record behind may still hold an old line, so it is freed before it becomes the end.
        if (next == TXL_LINE_EX_END || next == l.start) {
            txl_line_ex& after = Rec(c, i + 1);
            Free(after);
            after.start = TXL_LINE_EX_END;
            break;
        }
        if (!(count > 0 || (lim != 0 && l.end < lim))) break;
        ++i;
    }
    // New line heights can change how many lines fit, so the count is taken again.
    c->visible = FitLines(c);
    return i;
}

void Truncate(txl_line_ctrl* c) {
    txl_text* t = c->text;
    if (!Rich(c)->mark || c->top == TXL_NO_POSITION || !S(c)->lines) return;
    for (std::int32_t i = 0; i <= Last(c); ++i)
        if (Rec(c, i).flags & TXL_LINE_EX_MARK) return;
    // The last visible line, held one short of the last record so that the one after it can be
    // looked at.
    const std::int32_t i = std::min<std::int32_t>(c->top + c->visible - 1, Last(c) - 1);
    // With the end record next, the text fits and needs no mark.
    if (i < 0 || !Broken(Rec(c, i)) || IsEnd(Rec(c, i + 1))) return;
    Rec(c, i).flags |= TXL_LINE_EX_SHORT;
    const std::uint8_t flags = t->flags;
    // Holds for this one break only; the text's flags are put back right after it.
    t->flags |= TXL_TEXT_SINGLE_LINE;
    BreakLines(c, i, 1, 0xFFFF);
    t->flags = flags;
}

void Fill(txl_line_ctrl* c, std::uint16_t) {
    if (!S(c)->lines || c->top == TXL_NO_POSITION) return;
    // Undoes an earlier truncation first, since the window may have moved or the text may now fit.
    // Truncate then decides afresh at the end.
    for (std::int32_t i = 0; i <= Last(c) && Broken(Rec(c, i)); ++i) {
        if (Rec(c, i).flags & TXL_LINE_EX_SHORT) {
            Rec(c, i).flags &= static_cast<std::uint8_t>(~TXL_LINE_EX_SHORT);
            BreakLines(c, i, 1, 0xFFFF);
            break;
        }
    }
    std::int32_t sum = 0;
    for (std::int32_t i = c->top; i <= Last(c) && sum < c->box_height; ++i) {
        if (IsEnd(Rec(c, i))) break;
        if (!Broken(Rec(c, i))) {
            // Lines are broken only as far as the box needs. If this one stays unbroken, no more
            // can be had and the loop ends.
            BreakLines(c, i, 1, 0xFFFF);
            if (!Broken(Rec(c, i))) break;
        }
        sum += Rec(c, i).height + c->text->spacing;
    }
    // Truncate finds the last visible line from this count, so it must be current.
    c->visible = FitLines(c);
    Truncate(c);
}

// One line down or up; true when the top line changed.
bool Step(txl_line_ctrl* c, bool down) {
    const std::uint16_t old = c->top;
    if (down) {
        if (c->top + 1 <= Last(c) && !IsEnd(Rec(c, c->top + 1))) {
            ++c->top;
            if (!Broken(Rec(c, c->top))) {
                // Starts again from the old top so that the new one gets its start from a broken
                // line. If that yields no line, the move is taken back.
                BreakLines(c, c->top - 1, 2, 0);
                if (!Broken(Rec(c, c->top))) --c->top;
            }
        }
    } else if (c->top > 0) {
        --c->top;
    }
    Fill(c, 0);
    return c->top != old;
}

void Paginate(txl_line_ctrl* c) {
    txl_static_ctrl* s = S(c);
    if (!s->lines || c->top == TXL_NO_POSITION) return;
    const std::uint16_t saved = c->top;
    c->top = 0;
    Fill(c, 0);
    for (std::int32_t guard = 0; guard < kGuard && Step(c, true);) {
        ++guard;
        Rec(c, c->top).flags &= static_cast<std::uint8_t>(~TXL_LINE_EX_PAGE_START);
    }
    c->top = saved;
    std::int32_t sum = 0;
    s->widest = 0;
    for (std::int32_t i = 0; i <= Last(c) && Broken(Rec(c, i)); ++i) {
        txl_line_ex& l = Rec(c, i);
        s->widest = std::max(s->widest, l.width);
        sum += l.height;
        // The first line, a line that overflows the box and the line after a page break each open
        // a page, and the height sum starts again with that line.
        if (i == 0 || sum > c->box_height || PageBreak(Rec(c, i - 1))) {
            l.flags |= TXL_LINE_EX_PAGE_START;
            sum = l.height;
        } else {
            l.flags &= static_cast<std::uint8_t>(~TXL_LINE_EX_PAGE_START);
        }
        // No spacing is added ahead of a page-break line, so spacing alone cannot push it onto the
        // next page.
        if (!(i + 1 <= Last(c) && PageBreak(Rec(c, i + 1)))) sum += c->text->spacing;
    }
    c->visible = FitLines(c);
    Truncate(c);
}

txl_line_ctrl* Create(std::int32_t, std::int32_t, const txl_geometry* geometry, txl_text* text) {
    auto* c = static_cast<txl_line_ctrl*>(Alloc(static_cast<std::int32_t>(sizeof(txl_static_ctrl)), sizeof(txl_static_ctrl)));
    if (!c) return nullptr;
    c->ops = &txl_static_ctrl_class;
    c->text = text;
    c->width = geometry ? geometry->width : 0;
    c->box_height = geometry ? geometry->height : 0;
    // A guess from the nominal line height, until FitLines counts real lines.
    c->visible = c->saved_visible =
        static_cast<std::uint16_t>(text && text->line_height ? c->box_height / text->line_height : 0);
    c->top = TXL_NO_POSITION;
    c->capacity = 0;
    if (!Fresh(c)) {
        os_block_dealloc(c);
        return nullptr;
    }
    return c;
}

void Destroy(txl_line_ctrl* c) {
    FreeAll(c);
    os_block_dealloc(c);
}

// The position is ignored: all records go, and the next Fill breaks the text again.
std::uint8_t Invalidate(txl_line_ctrl* c, std::uint16_t) {
    Fresh(c);
    // The window cannot stay below the one record left.
    if (c->top != TXL_NO_POSITION) c->top = 0;
    return TXL_SCROLL_NONE;
}

std::uint8_t NoScroll(txl_line_ctrl*, std::uint16_t) { return TXL_SCROLL_NONE; }

std::uint32_t Extent(txl_line_ctrl* c) {
    c->visible = FitLines(c);
    return c->visible;
}

// Does no search: it clears the answers and returns 0.
std::uint16_t FindLine(txl_line_ctrl*, std::uint16_t, std::int16_t* index, txl_line_info* info) {
    if (index) *index = 0;
    if (info) *info = txl_line_info{};
    return 0;
}

// The index counts from the top line. With top 5 and 3 lines visible, -6 lies before the text, -1
// before the window, 2 is inside, and 4 is after it and is answered with record 8, the first
// behind the window.
std::uint16_t GetLine(txl_line_ctrl* c, std::int16_t index, txl_line_info* info) {
    if (info) *info = txl_line_info{};
    if (!S(c)->lines || c->top == TXL_NO_POSITION) return TXL_LINE_NONE | (index < 0 ? TXL_LINE_BEFORE : 0);
    std::int32_t r = c->top + index;
    std::uint16_t status;
    if (r < 0) {
        r = 0;
        status = TXL_LINE_BEFORE_TEXT;
    } else if (r < c->top) {
        status = TXL_LINE_BEFORE;
    } else if (r < c->top + c->visible) {
        status = TXL_LINE_INSIDE;
    } else {
        r = c->top + c->visible;
        status = TXL_LINE_AFTER;
    }
    r = std::min(r, Last(c));
    const txl_line_ex& l = Rec(c, r);
    if (IsEnd(l) || !Broken(l)) status |= TXL_LINE_NONE;
    if (l.flags & TXL_LINE_EX_RTL) status |= TXL_LINE_BOTTOM_UP;
    if (l.flags & TXL_LINE_EX_PAGE_BREAK) status |= TXL_LINE_PAGE_BREAK;
    if (!info) return status;
    info->box_width = c->width;
    info->height = l.height;
    info->ascent = l.ascent;
    info->width = Broken(l) ? l.width : 0;
    info->direction = (l.flags & TXL_LINE_EX_RTL) ? 4 : 1;
    // The line behind the window may not be broken yet, so its start is worked out from the end of
    // the last visible line, or of the top line when none is visible.
    if (status & TXL_LINE_AFTER) {
        const std::int32_t v = c->top + c->visible - 1;
        const std::int32_t from = std::min<std::int32_t>(c->visible == 0 ? c->top : v, Last(c));
        info->start = static_cast<std::uint16_t>(Rec(c, from).end + 1);
        info->count = 0;
    } else if (Broken(l)) {
        info->start = l.start;
        info->count = l.glyphs;
    } else {
        info->width = 0;
    }
    return status;
}

void Scroll(txl_line_ctrl* c, std::int16_t command) {
    if (!S(c)->lines || c->top == TXL_NO_POSITION) return;
    // A missing record is not taken for the end, as the text may go on there.
    const auto next_is_end = [&](std::int32_t i) { return i + 1 > Last(c) ? false : IsEnd(Rec(c, i + 1)); };
    switch (command) {
    case 0:
        Fill(c, 0);
        break;
    case 1: {
        // Once the end record follows the window there is nothing more to bring in, so the top
        // stays.
        const std::int32_t after = c->top + c->visible;
        if (after <= Last(c) && IsEnd(Rec(c, after))) break;
        Step(c, true);
        const std::int32_t t = c->top;
        // A page-break line that arrives at the top is stepped over, unless another one stands
        // before it or the text ends after it.
        if (PageBreak(Rec(c, t)) && t > 0 && !PageBreak(Rec(c, t - 1)) && !next_is_end(t)) Step(c, true);
        break;
    }
    case 2:
        if (c->top == 0) break;
        Step(c, false);
        if (PageBreak(Rec(c, c->top)) && c->top != 0 && !PageBreak(Rec(c, c->top - 1))) Step(c, false);
        break;
    case 3:
        c->top = 0;
        Fill(c, 0);
        break;
    case 4: {
        // Page down: from the last visible line on to the next page start.
        Paginate(c);
        const std::int32_t old = c->top;
        const std::int32_t target = std::min<std::int32_t>(c->visible == 0 ? c->top : c->top + c->visible - 1, Last(c));
        std::int32_t top = c->top == target ? (next_is_end(c->top) ? c->top : c->top + 1) : target;
        while (top < Last(c) && Broken(Rec(c, top)) && !(Rec(c, top).flags & TXL_LINE_EX_PAGE_START) && !next_is_end(top))
            ++top;
        if (top <= target || !Broken(Rec(c, top))) top = old;
        c->top = static_cast<std::uint16_t>(top);
        Fill(c, 0);
        break;
    }
    case 5:
        Paginate(c);
        if (c->top != 0) {
            --c->top;
            while (c->top > 0 && !(Rec(c, c->top).flags & TXL_LINE_EX_PAGE_START)) --c->top;
        }
        Fill(c, 0);
        break;
    // Goes to the start of the last page, found as the last record with the page-start flag.
    case 6: {
        Paginate(c);
        std::int32_t page = 0;
        for (std::int32_t i = 0; i <= Last(c) && Broken(Rec(c, i)); ++i)
            if (Rec(c, i).flags & TXL_LINE_EX_PAGE_START) page = i;
        c->top = static_cast<std::uint16_t>(page);
        Fill(c, 0);
        break;
    }
    case 7:
        c->top = 0;
        Fill(c, 0);
        // Stops as soon as the end record follows the window, so the last lines fill the box,
        // whereas command 8 steps until no line is left below the top.
        for (std::int32_t guard = 0; guard < kGuard; ++guard) {
            const std::int32_t after = c->top + c->visible;
            if (after <= Last(c) && IsEnd(Rec(c, after))) break;
            if (!Step(c, true)) break;
        }
        break;
    case 8:
        for (std::int32_t guard = 0; guard < kGuard && Step(c, true); ++guard) {
        }
        break;
    case 9:
        Step(c, true);
        if (PageBreak(Rec(c, c->top)) && !next_is_end(c->top)) Step(c, true);
        break;
    default:
        break;
    }
}

std::uint32_t LineMetrics(txl_line_ctrl* c, std::int16_t index, std::uint8_t placement, std::int16_t* y1,
                          std::int16_t* y2) {
    txl_text* t = c->text;
    std::int32_t h = t->line_height, a = t->ascent;
    if (S(c)->lines && c->top != TXL_NO_POSITION) {
        const std::int32_t r = std::clamp<std::int32_t>(c->top + index, 0, Last(c));
        // The last record may still be unbroken. Fill can grow the array, so the reference is
        // taken after it.
        if (r == Last(c)) Fill(c, 0);
        const txl_line_ex& l = Rec(c, std::min<std::int32_t>(r, Last(c)));
        if (Broken(l)) {
            h = l.height;
            a = l.ascent;
        }
    }
    return PlaceMetrics(h, a, t->spacing, index != 0, placement, y1, y2);
}

std::uint32_t Control(txl_line_ctrl* c, std::uint16_t op, std::uint32_t arg, void* ptr) {
    txl_static_ctrl* s = S(c);
    switch (op) {
    case 0: {
        const auto* g = static_cast<const txl_geometry*>(ptr);
        if (!g || g->width == 0 || g->width == c->width) return 0;
        const bool grew = g->width > c->width;
        c->width = g->width;
        // Lines survive a narrower box that still holds the widest of them: with a widest line of
        // 150, going from 200 to 160 keeps them and 140 drops them. A wider box could join lines,
        // so it drops them too.
        if (grew || s->widest == 0xFFFF || g->width < s->widest) Invalidate(c, 0);
        return 1;
    }
    case 1:
        // Accepts heights from 7 to 255 and breaks no lines itself.
        if (arg <= 6 || arg > 0xFF || arg == c->box_height) return 0;
        c->box_height = static_cast<std::uint8_t>(arg);
        return 1;
    // Walks to the wanted top line by line, so that those between get broken, and answers 1 if it
    // got there.
    case 2: {
        if (!s->lines || c->top == TXL_NO_POSITION) return 0;
        const std::int32_t target = static_cast<std::int32_t>(arg);
        for (std::int32_t guard = 0; guard < kGuard && c->top > target; ++guard)
            if (!Step(c, false)) break;
        for (std::int32_t guard = 0; guard < kGuard && c->top < target; ++guard)
            if (!Step(c, true)) break;
        return c->top == target ? 1 : 0;
    }
    case 3:
    case 4:
        c->visible = static_cast<std::uint16_t>(Nominal(c) ? c->box_height / Nominal(c) : 0);
        Invalidate(c, 0);
        c->top = 0;
        return 0;
    case 10:
        return c->text->ops->control(c->text, 26, 0, ptr);
    case 11:
        // Counted once and kept until Fresh resets it.
        if (s->page_count == 0xFFFF && s->lines && c->top != TXL_NO_POSITION) {
            Paginate(c);
            std::uint16_t n = 0;
            for (std::int32_t i = 0; i <= Last(c) && Broken(Rec(c, i)); ++i)
                if (Rec(c, i).flags & TXL_LINE_EX_PAGE_START) ++n;
            s->page_count = n;
        }
        return s->page_count == 0xFFFF ? 0 : s->page_count;
    case 12: {
        Paginate(c);
        std::uint32_t n = 0;
        for (std::int32_t i = 0; s->lines && i <= Last(c) && Broken(Rec(c, i)); ++i) ++n;
        c->visible = FitLines(c);
        return n;
    }
    case 13:
        // Control 11 is called for its Paginate, which measures the widest line on the way.
        if (s->widest == 0xFFFF) Control(c, 11, 0, nullptr);
        return s->widest == 0xFFFF ? 0 : s->widest;
    case 14: {
        auto* r = Rich(c);
        if ((arg & 0x20000) && s->lines) {
            const std::int32_t extra = std::max(1, Rec(c, 0).height / 10);
            // Only the difference from the extra height already given is added, so repeats do not
            // pile up: a height of 20 gets 2 and becomes 22, and a second call adds 0.
            const std::int32_t grow = extra - r->extra_height;
            r->extra_height = static_cast<std::uint8_t>(extra);
            for (std::int32_t i = 0; i <= Last(c) && !IsEnd(Rec(c, i)); ++i)
                if (Broken(Rec(c, i))) Rec(c, i).height = Byte(Rec(c, i).height + grow);
        }
        constexpr std::uint32_t kInPlace = 0x10000 | 0x20000 | 0x800000;
        // Answers 0 when arg holds bits of kInPlace and no others; an arg of 0 answers 1.
        return (arg != 0 && (arg & ~kInPlace) == 0) ? 0 : 1;
    }
    default:
        return 0;
    }
}

}  // namespace

const txl_line_ctrl_ops txl_static_ctrl_class = {
    Create, Destroy, Invalidate, NoScroll, NoScroll, Fill, BreakLines,
    Extent, FindLine, GetLine, Scroll, LineMetrics, Control,
};
