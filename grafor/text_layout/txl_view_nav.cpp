// The plain view's navigation commands and control operations.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"
#include "txl_view_internal.h"
#include "user_setting.h"

namespace txl_detail {

namespace {

// Caps the loops whose progress depends on the controller, such as the passes of PageUp and the
// page steps of command 41. Commands 50 and 51 pass it as the line limit of ScrollTowardsEnd
// instead, where it stands for "as far as the end".
constexpr std::int32_t kLoopGuard = 0x4000;

std::uint32_t Reformat(txl_view* v) { return v->ops->format(v, 0); }

// Control 11 follows the seek when the move is a real cursor placement; Vertical sends the same
// operation after placing the iterator itself. CopyWindow puts its iterator back with a bare seek.
void MoveCursor(txl_view* v, std::uint16_t position) {
    txl_text* t = v->text;
    t->ops->seek(t, position);
    t->ops->control(t, 11, 0, nullptr);
}

void CursorToWindowLine(txl_view* v, std::int16_t line) {
    txl_line_info info{};
    v->ctrl->ops->get_line(v->ctrl, line, &info);
    MoveCursor(v, info.start);
}

// Undoes the shrinking that PageDown and commands 41, 50 and 52 leave behind, so that a walk from
// the start of the text counts in full windows. Without the shrunk flag it does nothing.
void FullSize(txl_view* v) {
    txl_line_ctrl* c = v->ctrl;
    if (v->text->flags & TXL_TEXT_WINDOW_SHRUNK) txl_window_grow(c, c->saved_visible);
}

std::uint16_t ExtentLines(txl_view* v) { return static_cast<std::uint16_t>(v->ctrl->ops->extent(v->ctrl) & 0xFFFF); }

// Scrolls down one line at a time until the end of the text is inside the
// window or `most` lines have scrolled; answers the lines scrolled.
std::int32_t ScrollTowardsEnd(txl_view* v, std::int32_t most) {
    txl_line_ctrl* c = v->ctrl;
    std::int32_t n = 0;
    // Answers 0 both when the end is already inside and when the first scroll has no effect, so
    // callers that loop must stop on 0.
    while (n < most && !EndInside(v)) {
        txl_line_info before{}, after{};
        TextOrderLine(v, 0, &before);
        c->ops->scroll(c, 1);
        TextOrderLine(v, 0, &after);
        // An unchanged first line means the scroll did nothing. Leaving before the count goes up
        // keeps that attempt out of the answer.
        if (after.start == before.start) break;
        ++n;
    }
    return n;
}

void CursorToLastLine(txl_view* v) {
    const std::int32_t last = std::min<std::int32_t>(ExtentLines(v) - 1, v->ctrl->visible - 1);
    CursorToWindowLine(v, static_cast<std::int16_t>(std::max(last, 0)));
}

std::uint32_t PageDown(txl_view* v) {
    txl_line_ctrl* c = v->ctrl;
    Reformat(v);
    txl_line_info after{};
    // Index `visible` is the line just past the window. It has to be read before scrolling, while
    // the index still refers to the old window, because its start becomes the new cursor. Without
    // such a line neither the cursor nor the window moves.
    const std::uint16_t st = c->ops->get_line(c, static_cast<std::int16_t>(c->visible), &after);
    if (st & TXL_LINE_NONE) return 39;
    const std::int32_t visible = c->visible;
    const std::int32_t scrolled = ScrollTowardsEnd(v, visible);
    // A partial step means the end came into view early, with old lines still on top. With 5
    // visible and 2 scrolled, the shrink gets 2 and 3, so that the page starts at the line after
    // the old window.
    if (scrolled < visible && scrolled > 0) {
        txl_window_shrink(c, scrolled, visible - scrolled);
        Reformat(v);
    }
    MoveCursor(v, after.start);
    return 39;
}

std::uint32_t PageUp(txl_view* v) {
    txl_line_ctrl* c = v->ctrl;
    txl_line_info first{};
    c->ops->get_line(c, 0, &first);
    for (std::int32_t guard = 0; guard < kLoopGuard; ++guard) {
        txl_window_grow(c, 1);
        txl_line_info was{};
        c->ops->get_line(c, 0, &was);
        c->ops->scroll(c, -1);
        txl_line_info now{};
        c->ops->get_line(c, 0, &now);
        std::int16_t line = 0;
        if (!(c->ops->find_line(c, first.start, &line, nullptr) & TXL_LINE_INSIDE)) break;
        // Stops at the start of the text, and also when the scroll leaves the first line
        // unchanged.
        if (now.start == 0 || now.start == was.start) break;
    }
    CursorToWindowLine(v, 0);
    return 40;
}

std::uint32_t Vertical(txl_view* v, std::uint16_t command) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    const bool bu = BottomUp(v);
    std::int32_t line = v->cursor_line;
    const std::uint16_t cursor = t->ops->position(t);
    if (v->goal_x == 0xFFFF || cursor != v->goal_cursor) {
        std::int16_t at = 0;
        txl_line_info info{};
        c->ops->find_line(c, cursor, &at, &info);
        line = at;
        std::uint16_t cw = 0;
        const std::uint16_t w = MeasureTo(v, info.start, cursor, &cw);
        // Top-down the goal is the right edge of the cursor's character, bottom-up its left edge.
        // The choice of character near the end of this method relies on that difference.
        v->goal_x = static_cast<std::uint16_t>(w + (bu ? 0 : cw));
        v->goal_cursor = cursor;
    }
    std::int32_t target = line;
    switch (command) {
    case 1: target = line + 1; break;
    case 2: target = line - 1; break;
    case 17: target = v->lines_drawn; break;
    case 34: target = -1; break;
    default: break;
    }
    const auto fetch = [&](std::int32_t index, txl_line_info* info) {
        const std::int32_t i = bu ? c->visible - index - 1 : index;
        return TextOrderLine(v, static_cast<std::int16_t>(std::clamp(i, -1, 0x7FFF)), info);
    };
    txl_line_info info{};
    std::uint16_t st = fetch(target, &info);
    if (st & (TXL_LINE_NONE | TXL_LINE_BEFORE_TEXT)) {
        // Without wrapping the cursor stays put, yet the command still counts as handled. A goal
        // measured above is kept.
        if (!(v->flags & TXL_VIEW_WRAP)) return command & 0xFF;
        // Top-down, a line before the text wraps to the end and a missing line wraps to the start;
        // bottom-up swaps the two.
        const bool to_last = (st & TXL_LINE_BEFORE_TEXT) ? !bu : bu;
        // Breaking the lines at the other end moves the text's iterator,
        // which the format takes for a cursor move: the goal x stays.
        const std::uint16_t goal = v->goal_x;
        if (to_last) {
            c->ops->scroll_down_to(c, t->ops->length(t));
            Reformat(v);
            target = 0;
            // The window may have unused or empty lines after the text, so the search runs down to
            // the first index that holds characters. With 5 visible lines and 3 filled, it settles
            // on index 2; if none qualifies, index 0 stays.
            for (std::int32_t i = c->visible - 1; i >= 0; --i) {
                txl_line_info probe{};
                if (!(fetch(i, &probe) & TXL_LINE_NONE) && probe.count > 0) {
                    target = i;
                    break;
                }
            }
        } else {
            c->ops->scroll_up_to(c, 0);
            Reformat(v);
            target = bu ? c->visible - 1 : 0;
        }
        v->goal_x = goal;
        st = fetch(target, &info);
    }
    // The line exists but lies past the window. Scrolling shifts the indices, so the target steps
    // back by one, from 5 to 4 in a top-down window of 5, and the line is fetched again.
    if (st & TXL_LINE_AFTER) {
        c->ops->scroll_down_to(c, info.start);
        target += bu ? 1 : -1;
        st = fetch(target, &info);
    }
    std::int32_t x = std::min<std::int32_t>(v->goal_x, info.width);
    if (bu) {
        if (info.count == 0) {
            x = 0;
        } else {
            txl_line_info below{};
            // If a line exists at the next index, x may go no further than the left edge of this
            // line's last character. With width 60, a last advance of 8 and goal 70, x becomes 52.
            if (!(fetch(target + 1, &below) & TXL_LINE_NONE)) {
                std::uint16_t cw = 0;
                txl_span span{info.start, 0, 0, static_cast<std::uint16_t>(info.count - 1)};
                GDI_GLYPH g{};
                t->ops->measure_span(t, 0xFFFF, 0xFFFF, &span, &g);
                cw = static_cast<std::uint16_t>(Advance(g));
                x = std::min<std::int32_t>(v->goal_x, info.width - cw);
            }
        }
    }
    txl_span span{info.start, 0, 0, 0xFFFF};
    GDI_GLYPH g{};
    // The measuring also places the cursor: it leaves the iterator at the character where x was
    // reached, and the position is read from there below.
    t->ops->measure_span(t, 0xFFFF, static_cast<std::uint16_t>(std::max(x, 0)), &span, &g);
    if (!bu && info.count > 0) {
        const txl_char under = t->ops->current_char(t);
        const std::int32_t left = span.width;
        const std::int32_t cw = Advance(g);
        // Takes the previous character when x is nearer to the left edge of the one reached, or
        // when the text has ended. A goal of 40 from a character at 32 to 40 stops at the next one
        // with left 40; the distance 0 is less than 8, so the step back finds the character in the
        // same column.
        if (under == 0 || x - left < left + cw - x) t->ops->prev_char(t, under);
    }
    // Remembering the landing place lets the next vertical move recognise an undisturbed cursor
    // and keep goal_x.
    v->goal_cursor = t->ops->position(t);
    t->ops->control(t, 11, 0, nullptr);
    return command & 0xFF;
}

// Brings a text position to the top of the window; the window line it had.
std::uint32_t BringToTop(txl_view* v, std::uint16_t p) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    std::int16_t before = 0;
    const std::uint16_t st = c->ops->find_line(c, p, &before, nullptr);
    // A position without a line leaves the window and the iterator's state alone. The cast here
    // sign-extends a negative line, while the normal return keeps the low 16 bits.
    if (st & TXL_LINE_NONE) return static_cast<std::uint32_t>(before);
    t->ops->reset(t, t->mode, 0, nullptr);
    // Scrolling up ends with the position's line reached from above. In the other cases the line
    // is first brought in if it lies after the window, and control 2 then works from the position
    // itself.
    if (st & TXL_LINE_BEFORE) {
        c->ops->scroll_up_to(c, p);
    } else {
        if (st & TXL_LINE_AFTER) c->ops->scroll_down_to(c, p);
        c->ops->control(c, 2, p, nullptr);
    }
    c->ops->fill(c, 0);
    t->ops->rewind(t);
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(before));
}

bool ItemPending(txl_view* v) {
    // The low byte of control 14's answer is nonzero while an item is pending. Measure uses that
    // byte as the item's width, and control operation 15 reads a text position from the upper
    // half.
    const txl_char* item = nullptr;
    return (v->text->ops->control(v->text, 14, 0, &item) & 0xFF) != 0;
}

// Counts by really paging through the text, then puts the window and cursor back. For 13 lines in
// a window of 5 the steps are 5 and 3, so there are 3 pages, the last step is 3, and the lines are
// 2 * 5 + 3 = 13.
std::uint32_t PagesAndLines(txl_view* v, bool lines) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    if (ItemPending(v)) return lines ? std::min<std::uint32_t>(ExtentLines(v), c->visible) : 1;
    const std::uint16_t cursor = t->ops->position(t);
    const std::uint8_t flags = t->flags;
    const std::uint16_t visible = c->visible;
    FullSize(v);
    MoveCursor(v, 0);
    Reformat(v);
    std::uint32_t pages = 1, last = ExtentLines(v);
    if (!EndInside(v)) {
        last = c->visible;
        for (std::int32_t guard = 0; guard < kLoopGuard && !EndInside(v); ++guard) {
            const std::int32_t n = ScrollTowardsEnd(v, c->visible);
            if (n == 0) break;
            ++pages;
            last = static_cast<std::uint32_t>(n);
        }
    }
    // The line count goes back first, because BringToTop refills the window by it. The flags go
    // last, after the calls that may change them.
    c->visible = visible;
    BringToTop(v, cursor);
    MoveCursor(v, cursor);
    t->flags = flags;
    return lines ? (pages - 1) * c->visible + last : pages;
}

std::uint32_t Measure(txl_view* v, void* ptr) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    // The caller's buffer is read through this layout: width at byte 2, height at byte 4. The
    // first field is left unwritten.
    struct Size {
        std::uint16_t reserved;
        std::uint16_t width;
        std::uint8_t height;
    };
    auto* size = static_cast<Size*>(ptr);
    if (!size) return c->visible;
    // In single-line mode the width reported is the box's, not that of the text.
    if (t->flags & TXL_TEXT_SINGLE_LINE) {
        size->width = c->width;
        size->height = t->line_height;
        return c->visible;
    }
    std::int32_t widest = 0, height = 0, first_width = -1;
    for (std::int16_t i = 0; i < c->visible; ++i) {
        txl_line_info info{};
        if (!(c->ops->get_line(c, i, &info) & TXL_LINE_INSIDE) || info.count == 0) continue;
        if (first_width < 0) first_width = info.width;
        widest = std::max<std::int32_t>(widest, info.width);
        height += c->ops->line_metrics(c, i, 0, nullptr, nullptr) & 0xFF;
    }
    const txl_char* item = nullptr;
    const std::uint32_t pending = t->ops->control(t, 14, 0, &item);
    // The pending item is taken to continue the first non-empty line. With that line at 50, the
    // widest at 60 and an item of 20, the width becomes 70.
    if (pending & 0xFF) widest = std::max<std::int32_t>(widest, std::max(first_width, 0) + (pending & 0xFF));
    size->width = Byte(widest);
    size->height = Byte(height);
    return c->visible;
}

std::uint32_t CopyWindow(txl_view* v, txl_source* dest) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    if (!dest) return 0;
    const std::uint16_t saved = t->ops->position(t);
    std::uint32_t result = 0;
    std::int16_t i = 0;
    for (; i < c->visible; ++i) {
        txl_line_info info{};
        const std::uint16_t st = c->ops->get_line(c, i, &info);
        if (!(st & TXL_LINE_INSIDE) || (st & TXL_LINE_NONE)) break;
        // The feed goes before each line but the first, so the copy does not end in an extra one.
        if (i > 0) dest->ops->insert_advance(dest, txl_detail::kLineFeed);
        txl_char ch = Begin(t, info.start);
        for (std::uint16_t k = 0; k < info.count && ch != 0; ++k) {
            dest->ops->insert_advance(dest, ch);
            // The iterator advances only if another character of this line is due, so it isn't
            // pushed past the line's end.
            if (k + 1 < info.count) ch = t->ops->next_char(t, ch);
        }
        std::uint32_t s = t->ops->control(t, 0, info.start, nullptr);
        // When control 0 gives something other than the start itself, the line's length is taken
        // off. A start of 12 with count 8 that maps to 8 yields 0 and sets 0x200.
        if (s != info.start) s -= info.count;
        if (s == 0) result |= 0x200;
    }
    if (BottomUp(v)) {
        // The line after the last copied one in text order lies above the
        // box: 0x100 tells that no text is left there, the whole text fits.
        const std::int32_t after = c->top + c->visible;
        bool more = false;
        if (c->top != TXL_NO_POSITION && after < c->capacity) {
            const txl_line& l = txl_ctrl_lines(c)[after];
            // Laid out or holding the next line's start only, both start
            // inside the text.
            more = l.width <= TXL_WIDTH_BREAK_AGAIN && l.start <= t->ops->length(t);
        }
        if (!more) result |= 0x100;
    } else {
        // Here `i` is the line at which the copying stopped, so it is the first one not copied. If
        // it is missing or empty, nothing follows the window.
        txl_line_info next{};
        const std::uint16_t st = c->ops->get_line(c, i, &next);
        if ((st & (TXL_LINE_NONE | TXL_LINE_BEFORE_TEXT)) || next.count == 0) result |= 0x100;
    }
    std::uint16_t zero = 0;
    dest->ops->position(dest, TXL_SRC_POS_SET, &zero);
    t->ops->seek(t, saved);
    return result;
}

}  // namespace

// Answers the number of the command it handled; 0 from command 52 means that the window can't move
// or shrink any further. Numbers without a case of their own go to Vertical.
std::uint32_t Navigate(txl_view* v, std::uint16_t command) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    switch (command) {
    case 35:
        return 35;
    case 36:
        txl_window_grow(c, 1);
        c->ops->scroll(c, -1);
        CursorToWindowLine(v, 0);
        return 36;
    case 37:
        c->ops->scroll(c, 1);
        CursorToWindowLine(v, 0);
        return 37;
    case 38:
        FullSize(v);
        MoveCursor(v, 0);
        t->ops->set_changed_from(t, 0);
        return 38;
    case 39:
        return PageDown(v);
    case 40:
        return PageUp(v);
    case 41: {
        FullSize(v);
        MoveCursor(v, 0);
        t->ops->set_changed_from(t, 0);
        Reformat(v);
        const std::int32_t visible = c->visible;
        std::int32_t last = visible;
        // Steps by whole windows from the start so that the last page begins where repeated
        // PageDown would put it. With 13 lines and 5 visible, the steps are 5 and 3, and the
        // shrink to 3 leaves the last three lines. A text that fits at once keeps `last` equal to
        // `visible` and is not shrunk.
        for (std::int32_t guard = 0; guard < kLoopGuard && !EndInside(v); ++guard) {
            last = ScrollTowardsEnd(v, visible);
            if (last == 0) break;
        }
        txl_line_info first{};
        c->ops->get_line(c, 0, &first);
        if (last > 0 && last < visible && first.start != 0) {
            txl_window_shrink(c, last, visible - last);
            Reformat(v);
        }
        CursorToWindowLine(v, 0);
        return 41;
    }
    case 50: {
        Reformat(v);
        ScrollTowardsEnd(v, kLoopGuard);
        const std::int32_t last = std::min<std::int32_t>(ExtentLines(v) - 1, c->visible - 1);
        // The cursor is placed before the shrink, since `last` counts lines of the larger window.
        // It is also the number of lines above the one that stays.
        CursorToWindowLine(v, static_cast<std::int16_t>(std::max(last, 0)));
        txl_window_shrink(c, 1, last);
        return 50;
    }
    case 51:
        FullSize(v);
        MoveCursor(v, 0);
        Reformat(v);
        ScrollTowardsEnd(v, kLoopGuard);
        CursorToLastLine(v);
        c->ops->fill(c, 0);
        return 51;
    case 52:
        Reformat(v);
        if (!EndInside(v)) {
            c->ops->scroll(c, 1);
            CursorToWindowLine(v, static_cast<std::int16_t>(c->visible - 1));
            c->ops->fill(c, 0);
            return 52;
        }
        // With the end already in view, moving down means dropping the top line: a window of 5
        // shrinks with 4 and 1. The cursor line is computed from `visible` as it stands after the
        // shrink.
        if (ExtentLines(v) > 1) {
            txl_window_shrink(c, c->visible - 1, 1);
            CursorToWindowLine(v, static_cast<std::int16_t>(c->visible - 1));
            return 52;
        }
        return 0;
    default:
        return Vertical(v, command);
    }
}

std::uint32_t ViewControl(txl_view* v, std::uint16_t op, std::uint32_t arg, void* ptr) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    switch (op) {
    case 0: {
        for (std::int32_t i = std::min<std::int32_t>(static_cast<std::int16_t>(arg), c->visible - 1); i >= 0; --i) {
            txl_line_info info{};
            const std::uint16_t st = c->ops->get_line(c, static_cast<std::int16_t>(i), &info);
            if ((st & TXL_LINE_INSIDE) && !(st & TXL_LINE_NONE)) return t->ops->control(t, 0, info.start, nullptr);
        }
        txl_line_info info{};
        c->ops->get_line(c, 0, &info);
        return t->ops->control(t, 0, info.start, nullptr);
    }
    case 1:
        return BringToTop(v, static_cast<std::uint16_t>(t->ops->control(t, 1, arg, nullptr)));
    case 2: {
        const std::uint32_t r = t->ops->control(t, 2, arg, ptr);
        if (r == 1) {
            const txl_char* item = nullptr;
            // A pending item is sent through operation 16 again, so that its width is measured
            // anew after the change.
            if (t->ops->control(t, 14, 0, &item) & 0xFF) ViewControl(v, 16, 1, const_cast<txl_char*>(item));
            t->ops->set_changed_from(t, 0);
            c->ops->control(c, 3, 0, nullptr);
        }
        return r;
    }
    case 3: {
        c->box_height = static_cast<std::uint8_t>(arg);
        const std::int32_t per = t->line_height + t->spacing;
        // Spacing is needed only between lines, so one extra is added before dividing. Height 50
        // with lines of 10 and spacing 2 gives 52 / 12 = 4 lines, which take 46.
        const std::int32_t lines = per > 0 ? (static_cast<std::int32_t>(arg & 0xFF) + t->spacing) / per : 1;
        const txl_geometry g{Byte(lines), static_cast<std::uint16_t>(c->width & 0xFF), c->box_height};
        return ViewControl(v, 6, 0, const_cast<txl_geometry*>(&g));
    }
    case 4: {
        const txl_geometry g{Byte(c->visible), static_cast<std::uint16_t>(arg & 0xFF), c->box_height};
        return ViewControl(v, 6, 0, const_cast<txl_geometry*>(&g));
    }
    case 6:
        c->ops->control(c, 0, 0, ptr);
        t->ops->control(t, 4, 0, nullptr);
        return c->visible;
    case 7:
        if (t->ops->control(t, 3, 0, ptr)) {
            c->ops->control(c, 4, 0, nullptr);
            return 1;
        }
        return 0;
    case 9:
        v->alignment = static_cast<std::uint8_t>(arg);
        return BottomUp(v) ? 3 : 1;
    case 10:
        if (arg <= 2) {
            t->ops->control(t, 16, arg, nullptr);
            return 1;
        }
        t->ops->control(t, 16, 0, nullptr);
        return 0;
    case 12: {
        if (arg & 1) {
            c->ops->control(c, 8, 1, nullptr);
            const std::uint32_t r = t->ops->control(t, 8, TXL_TEXT_SINGLE_LINE, nullptr);
            t->ops->set_changed_from(t, 0);
            return r;
        }
        const std::uint8_t old = t->flags;
        if (old & TXL_TEXT_SINGLE_LINE) {
            c->ops->control(c, 8, 0, nullptr);
            t->ops->control(t, 8, 0, nullptr);
            // The call with 0 clears the flags, so the ones besides single-line are sent again.
            if (old & ~TXL_TEXT_SINGLE_LINE) t->ops->control(t, 8, old & ~TXL_TEXT_SINGLE_LINE, nullptr);
            t->ops->set_changed_from(t, 0);
        }
        return old;
    }
    case 13:
        return Measure(v, ptr);
    case 14:
        for (std::int32_t i = c->visible - 1; i >= 0; --i) {
            txl_line_info info{};
            const std::uint16_t st = c->ops->get_line(c, static_cast<std::int16_t>(i), &info);
            if ((st & TXL_LINE_INSIDE) && !(st & TXL_LINE_NONE) && info.count > 0)
                return static_cast<std::uint16_t>(info.start - 1 + info.count);
        }
        return 0;
    case 15: {
        std::uint32_t r = 0;
        txl_line_info first{};
        const std::uint16_t st = TextOrderLine(v, 0, &first);
        if (!(st & TXL_LINE_NONE) && first.start == 0) r |= 4;
        if (EndInside(v)) {
            const txl_char* item = nullptr;
            const std::uint32_t pending = t->ops->control(t, 14, 0, &item);
            // The end counts as shown, bit 8, unless an item is pending at or past the text's
            // length. Bit 4 tells that the window begins at position 0.
            if (!(pending & 0xFF) || (pending >> 16) < t->ops->length(t)) r |= 8;
        }
        return r;
    }
    case 16: {
        if (arg == 0 || !ptr) {
            t->ops->control(t, 12, 0, nullptr);
            return 1;
        }
        const auto* str = static_cast<const txl_char*>(ptr);
        std::int32_t width = 0, length = 0;
        // The limit of 255 keeps the length within the low byte of the packed argument below, with
        // the width in the byte above it: width 40 and length 5 give 0x2805.
        for (; str[length] != 0 && length < 255; ++length) {
            GDI_GLYPH g{};
            font_get_glyph(t->font, &g, str[length]);
            width += gdi_glyph_advance(g);
        }
        t->ops->set_changed_from(t, static_cast<std::uint16_t>(c->ops->control(c, 6, 0, nullptr)));
        t->ops->control(t, 12, static_cast<std::uint32_t>(Byte(width)) << 8 | static_cast<std::uint32_t>(length),
                        const_cast<txl_char*>(str));
        return 1;
    }
    case 17: {
        std::uint8_t value = 0;
        if (arg == 0) {
            t->ops->control(t, 10, 0, nullptr);
            return 1;
        }
        // The stored setting has the last word: a request to switch on takes effect only if the
        // setting can be read and equals 1.
        if (arg == 1 && user_setting_get(13, 0, &value) == 0 && value == 1) {
            t->ops->control(t, 10, 1, nullptr);
            return 1;
        }
        t->ops->control(t, 10, 0, nullptr);
        return 0;
    }
    case 18:
        return CopyWindow(v, static_cast<txl_source*>(ptr));
    case 19: {
        const std::uint8_t old = t->flags;
        if (ptr) {
            // The caller's bit 2 overrides single-line mode just for the controller call; the old
            // flags are put back right after it.
            if (*static_cast<const std::uint32_t*>(ptr) & 2)
                t->flags |= TXL_TEXT_SINGLE_LINE;
            else
                t->flags &= ~TXL_TEXT_SINGLE_LINE;
        }
        const std::uint32_t r = c->ops->control(c, 5, arg, nullptr);
        t->flags = old;
        return r;
    }
    case 20: {
        txl_line_info info{};
        c->ops->get_line(c, static_cast<std::int16_t>(arg), &info);
        return static_cast<std::uint32_t>(info.count) << 16 | info.start;
    }
    case 26:
        return PagesAndLines(v, false);
    case 27:
        return PagesAndLines(v, true);
    case 30:
        if (arg == 1 && ptr) {
            v->frame_on = 1;
            std::memcpy(v->margins, ptr, 4);
        } else {
            v->frame_on = 0;
        }
        return 0;
    case 31:
        t->ops->control(t, 28, 0, arg ? ptr : nullptr);
        return 0;
    case 32:
        return t->ops->control(t, 30, 0, nullptr);
    case 33:
        return t->ops->control(t, 31, 0, nullptr);
    case 34:
        if (arg == 1)
            v->flags |= TXL_VIEW_WRAP;
        else
            v->flags &= ~TXL_VIEW_WRAP;
        return 0;
    default:
        return 0;
    }
}

}  // namespace txl_detail
