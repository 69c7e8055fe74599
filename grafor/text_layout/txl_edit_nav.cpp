// The editing view's cursor movement and control operations: vertical
// moves at a goal x, horizontal steps in visual order through runs of
// both directions, and the queries of the cursor's direction.
#include <algorithm>

#include "txl.h"
#include "txl_edit_view_internal.h"
#include "txl_internal.h"
#include "txl_view_internal.h"

namespace txl_detail {

namespace {

// These marks take part in the text but show nothing, so VisualStep passes over them instead of
// stopping where the cursor would not seem to move.
constexpr txl_char kLrm = 0x200E;
constexpr txl_char kRlm = 0x200F;

txl_rich_text* Rich(txl_view* v) { return reinterpret_cast<txl_rich_text*>(v->text); }

// Characters count from 1, and position 0 lies before the first one. It gives 0 there, past the
// end and without a source, so callers need no range check.
txl_char CharAt(txl_view* v, std::int32_t p) {
    const txl_source* s = v->text->source;
    return s && p >= 1 && p <= s->length ? s->chars[p] : 0;
}
bool IsDirectionMark(txl_char c) { return c == kLrm || c == kRlm; }

std::uint8_t SourceDirection(txl_view* v) { return v->text->source ? v->text->source->direction : 0; }
void SetSourceDirection(txl_view* v, std::uint8_t d) {
    if (v->text->source) v->text->source->direction = d;
}

// Touches bit 0 alone; the other bits of edge are kept.
void SetEdge(txl_view* v, bool on) {
    if (on) Rich(v)->edge |= 1;
    else Rich(v)->edge &= static_cast<std::uint8_t>(~1);
}

// The x of the cursor on its line, the line's alignment offset included.
std::int32_t CursorX(txl_view* v, std::uint16_t cursor, std::int16_t* line) {
    // The visible index of the line goes out through line, and the measurement leaves its result
    // in cs.x.
    txl_line_ctrl* c = v->ctrl;
    txl_line_info info{};
    const std::uint16_t st = c->ops->find_line(c, cursor, line, &info);
    txl_text* t = v->text;
    txl_caret_span cs{{0, 0, 0, TXL_SPAN_CARET}, &info, cursor, 0, nullptr, TXL_CARET_TO_X, 0};
    t->ops->measure_span(t, 0, 0, &cs.span, nullptr);
    return LineOffset(v, info, st) + cs.x;
}

// Moves the cursor to another line at the remembered goal x: 1 goes down, 2 up, 17 to the line
// after those drawn and 34 to the one above the box. Any other command places the cursor again on
// its own line.
std::uint32_t Vertical(txl_view* v, std::uint16_t command) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    const std::uint16_t cursor = t->ops->position(t);
    std::int32_t line = v->cursor_line;
    // The goal survives a series of vertical moves, so passing a short line does not lose the
    // column. It is measured anew if there is none (0xFFFF) or the cursor is no longer where the
    // last vertical move left it.
    if (v->goal_x == 0xFFFF || cursor != v->goal_cursor) {
        std::int16_t at = 0;
        // The upper limit of 0xFFFE keeps a real x apart from 0xFFFF, which stands for no goal.
        v->goal_x = static_cast<std::uint16_t>(std::clamp(CursorX(v, cursor, &at), 0, 0xFFFE));
        v->goal_cursor = cursor;
        line = at;
    }
    SetSourceDirection(v, 0);
    std::int32_t target = line;
    switch (command) {
    case 1: target = line + 1; break;
    case 2: target = std::max(line - 1, -1); break;
    case 17: target = v->lines_drawn; break;
    case 34: target = -1; break;
    default: break;
    }
    txl_line_info info{};
    std::uint16_t st = c->ops->get_line(c, static_cast<std::int16_t>(target), &info);
    if (st & (TXL_LINE_NONE | TXL_LINE_BEFORE_TEXT)) {
        // Without wrapping the cursor keeps its position, and the goal x stays for the next move.
        if (!(v->flags & TXL_VIEW_WRAP)) return command & 0xFF;
        if (st & TXL_LINE_BEFORE_TEXT) {
            // Going up from the first line wraps to the last one. After scrolling to the end the
            // box may have empty lines below the text, so the loop looks from the bottom for a
            // line that exists.
            c->ops->scroll_down_to(c, t->ops->length(t));
            v->ops->format(v, 0);
            target = 0;
            for (std::int32_t i = c->visible - 1; i >= 0; --i) {
                txl_line_info probe{};
                const std::uint16_t ps = c->ops->get_line(c, static_cast<std::int16_t>(i), &probe);
                if ((ps & TXL_LINE_INSIDE) && !(ps & TXL_LINE_NONE)) {
                    target = i;
                    break;
                }
            }
        } else {
            c->ops->scroll_up_to(c, 0);
            v->ops->format(v, 0);
            target = 0;
        }
        st = c->ops->get_line(c, static_cast<std::int16_t>(target), &info);
        if (st & TXL_LINE_NONE) return command & 0xFF;
    }
    if (st & TXL_LINE_AFTER) {
        // The line below the box is scrolled in and becomes the last visible one. It is then read
        // again, because get_line clears width and count for a line outside the box.
        c->ops->scroll_down_to(c, info.start);
        target = c->visible - 1;
        st = c->ops->get_line(c, static_cast<std::int16_t>(target), &info);
        if (st & TXL_LINE_NONE) return command & 0xFF;
    }
    const std::int32_t offset = LineOffset(v, info, st);
    std::int32_t x = RightToLeft(st) ? std::max<std::int32_t>(0, v->goal_x - offset)
                                     : std::min<std::int32_t>(v->goal_x, info.width);
    txl_caret_span cs{{0, 0, 0, TXL_SPAN_CARET}, &info, 0, static_cast<std::int16_t>(x), nullptr, TXL_CARET_FROM_X, 0};
    // With TXL_CARET_FROM_X the measurement runs from x to a position and moves the text's cursor
    // there, which is why the position is read right after it.
    t->ops->measure_span(t, 0, 0, &cs.span, nullptr);
    std::uint16_t now = t->ops->position(t);
    if (c->visible > 1 && now < t->ops->length(t)) {
        std::int16_t old_line = 0, new_line = 0;
        c->ops->find_line(c, cursor, &old_line, nullptr);
        c->ops->find_line(c, now, &new_line, nullptr);
        // A position at the very start of a line can still count as part of the line above. If the
        // lower line starts at 13 and x leads to 12, find_line names the upper line again, so one
        // more character is needed to arrive on the lower one.
        if (old_line == new_line && now != cursor) {
            now = static_cast<std::uint16_t>(now + 1);
            t->ops->seek(t, now);
        }
    }
    // Records where this move ended, so the next vertical move accepts the old goal x.
    v->goal_cursor = now;
    return command & 0xFF;
}

// ---- Horizontal steps ----

std::uint32_t Enter(txl_view* v, bool right, std::uint8_t mode, const txl_line_info& info) {
    txl_text* t = v->text;
    return t->ops->control(t, right ? 18 : 17, mode, const_cast<txl_line_info*>(&info));
}

// A step that left the text at one end goes on at the other: before the
// first character (in a right-to-left paragraph opening with a number, into
// the first line as into a last one) or after the last character of the
// last line.
void WrapToStart(txl_view* v, bool right) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    c->ops->scroll_up_to(c, 0);
    t->ops->seek(t, 0);
    const std::uint8_t first = static_cast<std::uint8_t>(txl_char_property(CharAt(v, 1), TXL_PROP_BIDI));
    if (Rich(v)->direction == 4 && (first == TXL_BIDI_EN || first == TXL_BIDI_AN)) {
        txl_line_info zero{};
        c->ops->get_line(c, 0, &zero);
        Enter(v, right, TXL_ENTER_LAST_LTR, zero);
    }
}

void WrapToEnd(txl_view* v, bool right) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    // The last line has to be in the window before find_line can describe it.
    c->ops->scroll_down_to(c, t->ops->length(t));
    std::int16_t last = 0;
    txl_line_info end{};
    const std::uint16_t es = c->ops->find_line(c, t->ops->length(t), &last, &end);
    Enter(v, right, RightToLeft(es) ? TXL_ENTER_LAST_RTL : TXL_ENTER_LAST_LTR, end);
}

// Makes one step to the left or right as seen on screen. The text steps within the line and
// answers 2 or 3 when the step leaves it toward the previous or the next line; the controller then
// supplies that line. At either end of the text the cursor stays or wraps around.
void VisualStep(txl_view* v, bool right) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    const std::uint16_t cursor = t->ops->position(t);
    const std::uint8_t direction = SourceDirection(v);
    std::int16_t li = 0;
    txl_line_info info{};
    const std::uint16_t st = c->ops->find_line(c, cursor, &li, &info);
    if (st & TXL_LINE_NONE) return;
    const std::uint32_t op = right ? 18 : 17;
    std::uint32_t a = t->ops->control(t, op, 0, &info);
    // An answer of 1 means the step stayed in the line. If it ended on a direction mark it is
    // repeated, so one key press passes the mark together with its neighbour.
    for (std::int32_t guard = 0; guard < 0x8000 && a == 1 && IsDirectionMark(CharAt(v, t->ops->position(t))); ++guard)
        a = t->ops->control(t, op, 0, &info);
    SetEdge(v, false);
    if (a == 2 || a == 3) {
        const bool rtl = RightToLeft(st);
        // Forward means in reading order: a step right in a left-to-right line, or a step left in
        // a right-to-left one. The other two cases enter the new line from behind.
        const std::uint8_t mode = (right && !rtl) || (!right && rtl) ? TXL_ENTER_FORWARD : TXL_ENTER_BACK;
        txl_line_info next{};
        std::uint16_t ns = c->ops->get_line(c, static_cast<std::int16_t>(a == 3 ? li + 1 : li - 1), &next);
        // The line below the box exists but is not shown yet. Scrolling makes it the last visible
        // line, and reading it again gives the width and count that were cleared.
        if ((ns & TXL_LINE_AFTER) && !(ns & TXL_LINE_NONE)) {
            c->ops->scroll_down_to(c, next.start);
            ns = c->ops->get_line(c, static_cast<std::int16_t>(c->visible - 1), &next);
        }
        const bool exists = !(ns & (TXL_LINE_NONE | TXL_LINE_BEFORE_TEXT));
        if (exists) {
            Enter(v, right, mode, next);
            // Position 0 has no character before it, so the edge bit records that the cursor
            // stands at the start of the text.
            if (t->ops->position(t) == 0) SetEdge(v, true);
        } else if (a == 2) {
            // The step left the text at its start: the cursor stays, or,
            // wrapping, goes on at the end of the text.
            if (!(v->flags & TXL_VIEW_WRAP)) {
                t->ops->seek(t, cursor);
                SetEdge(v, true);
            } else {
                WrapToEnd(v, right);
            }
        } else {
            // The step left the text at its end: the cursor stays, or,
            // wrapping, goes on at the start of the text.
            const bool rtl_char = txl_char_property(CharAt(v, cursor), TXL_PROP_BIDI) == TXL_BIDI_R ||
                                  txl_char_property(CharAt(v, cursor), TXL_PROP_BIDI) == TXL_BIDI_AL;
            if (!(v->flags & TXL_VIEW_WRAP) || (cursor == 0 && rtl_char && direction == 0)) {
                t->ops->seek(t, cursor);
                // The attempted step may have changed the source's direction, so it is put back
                // along with the position.
                SetSourceDirection(v, direction);
            } else {
                WrapToStart(v, right);
            }
            SetEdge(v, true);
        }
    }
    // A horizontal move ends the series of vertical ones. A change of direction at the same
    // position counts too, so the x is measured again.
    if (t->ops->position(t) != cursor || SourceDirection(v) != direction) v->goal_x = 0xFFFF;
}

std::uint32_t Horizontal(txl_view* v, std::uint32_t command) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    const std::uint16_t cursor = t->ops->position(t);
    switch (command) {
    case 42:
    case 43:
        VisualStep(v, command == 43);
        // Reports a change of position only; a step that changed nothing but the direction gives
        // 0.
        return t->ops->position(t) != cursor ? 1 : 0;
    case 44:
    case 45:
    case 46:
    case 47:
    case 48: {
        txl_line_info info{};
        std::int16_t line = 0;
        c->ops->find_line(c, cursor, &line, &info);
        // The five commands map in order onto text operations 19 to 23, so 44 becomes 19 and 48
        // becomes 23.
        const std::uint32_t r = t->ops->control(t, static_cast<std::uint16_t>(command - 44 + 19), 0, &info);
        if (t->ops->position(t) != cursor) v->goal_x = 0xFFFF;
        return r;
    }
    case 49:
        // Applies only while the source has a direction set: the cursor moves on by one, at most
        // to the end of the text, and the direction is cleared.
        if (SourceDirection(v) != 0 && t->source) {
            t->ops->seek(t, static_cast<std::uint16_t>(std::min<std::int32_t>(cursor + 1, t->ops->length(t))));
            SetSourceDirection(v, 0);
            v->goal_x = 0xFFFF;
            return 1;
        }
        return 0;
    case 53:
    case 54: {
        // A trial step: it runs VisualStep, notes where the cursor would go, then puts back the
        // position, direction, edge and goal x. Here the lower command is the step to the right,
        // the reverse of 42 and 43.
        const std::uint8_t direction = SourceDirection(v);
        const std::uint8_t edge = Rich(v)->edge;
        const std::uint16_t goal = v->goal_x;
        VisualStep(v, command == 53);
        const std::uint16_t to = t->ops->position(t);
        t->ops->seek(t, cursor);
        SetSourceDirection(v, direction);
        Rich(v)->edge = edge;
        v->goal_x = goal;
        return to;
    }
    default:
        return 0;
    }
}

// ---- Queries ----

// The direction at the cursor: 1 right to left, 2 left to right.
std::uint32_t DirectionAtCursor(txl_view* v) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    const std::uint16_t cursor = t->cursor;
    std::int16_t line = 0;
    txl_line_info info{};
    const std::uint16_t st = c->ops->find_line(c, cursor, &line, &info);
    const bool line_rtl = RightToLeft(st);
    std::uint32_t answer = line_rtl ? 1 : 2;
    // After the last character there is no run to ask, so the line's direction decides.
    if (cursor >= t->ops->length(t)) return answer;
    txl_run_node* before = nullptr;
    txl_run_node* run = nullptr;
    // Takes the first run that ends beyond the cursor, which relies on the chain being in text
    // order; before then holds the run ahead of it.
    for (txl_run_node* n = info.runs; n; before = n, n = n->next) {
        if (n->start + n->length > cursor) {
            run = n;
            break;
        }
    }
    if (!run) return answer;
    const txl_run_node* next = run->next;
    const bool at_end = cursor == run->start + run->length - 1;
    const auto strong_next = [&](std::uint8_t d) { return next && next->direction == d; };
    if (run->direction == 1) {
        answer = 2;
        // At the last character of a run the line's direction wins unless the next run goes the
        // same way. A left-to-right run with start 5 and length 4 ends at 8; with the cursor at 8
        // in a right-to-left line and a right-to-left run next, the answer is 1.
        if (!strong_next(1) && line_rtl && at_end) answer = 1;
    } else if (run->direction == 4) {
        answer = 1;
        if (!strong_next(4) && !line_rtl && at_end) answer = 2;
    } else {
        // A run without a direction of its own takes one from its surroundings. The later tests
        // override the earlier ones: line, then the run before, then at the run's last character
        // the run after.
        answer = line_rtl ? 1 : 2;
        if (before && before->direction == 1) answer = 2;
        if (before && before->direction == 4) answer = 1;
        if (next && at_end) answer = next->direction == 4 ? 1 : next->direction == 1 ? 2 : answer;
    }
    return answer;
}

// The position of a directional mark that opens the cursor's paragraph.
std::uint32_t ParagraphMark(txl_view* v, std::uint32_t arg) {
    txl_text* t = v->text;
    std::int32_t p = t->ops->position(t);
    // Walks back to the separator that ends the preceding paragraph, or to 0. A cursor directly
    // after a separator belongs to the new paragraph, so the walk ends at once there.
    for (std::int32_t guard = 0; guard < 0x8000 && p > 0; ++guard) {
        const txl_char ch = CharAt(v, p);
        if (ch == 0x0A || ch == 0x0D || ch == 0x0C || ch == 0x2029) break;
        --p;
    }
    // Gives the position before the mark. With a separator at 20 and a mark at 21 the answer is
    // 20; without a mark it is 0xFFFF, since 0 is a valid answer for the first paragraph.
    if (arg == 1) return txl_rich_char_kind(t, static_cast<std::uint16_t>(p + 1)) == TXL_KIND_DIRECTION_MARK ? p : 0xFFFF;
    if (IsDirectionMark(CharAt(v, p)) && txl_rich_char_kind(t, static_cast<std::uint16_t>(p + 1)) != TXL_KIND_DIRECTION_MARK)
        return p + 1;
    return 0xFFFF;
}

// Sums up the visible lines: their number is returned, and the widest width and total height go to
// ptr if it is given. A line with a page break is still counted and ends the sum.
std::uint32_t Measure(txl_view* v, void* ptr) {
    txl_line_ctrl* c = v->ctrl;
    // Describes the caller's memory behind ptr, so the member order and sizes are fixed. The
    // reserved member is left unwritten.
    struct Size {
        std::uint16_t reserved;
        std::uint16_t width;
        std::uint8_t height;
    };
    auto* size = static_cast<Size*>(ptr);
    std::int32_t widest = 0, height = 0, lines = 0;
    for (std::int16_t i = 0; i < c->visible; ++i) {
        txl_line_info info{};
        const std::uint16_t st = c->ops->get_line(c, i, &info);
        if (!(st & TXL_LINE_INSIDE) || (st & TXL_LINE_NONE)) break;
        widest = std::max<std::int32_t>(widest, info.width);
        height += c->ops->line_metrics(c, i, 0, nullptr, nullptr) & 0xFF;
        ++lines;
        if (st & TXL_LINE_PAGE_BREAK) break;
    }
    if (size) {
        size->width = static_cast<std::uint16_t>(widest);
        size->height = Byte(height);
    }
    return static_cast<std::uint32_t>(lines);
}

// Tells which ends of the text are in view: 4 for the start, 8 for the end. A text of two lines in
// a box for three gives 4 | 8 = 12.
std::uint32_t Shown(txl_view* v) {
    txl_line_ctrl* c = v->ctrl;
    std::uint32_t r = 0;
    txl_line_info first{};
    c->ops->get_line(c, 0, &first);
    if (first.start == 0) r |= 4;
    // Goes one line past the box on purpose: if no line exists there, the text ends exactly at the
    // bottom and 8 is still set. A page break ends the search without it.
    for (std::int16_t i = 0; i <= c->visible; ++i) {
        txl_line_info info{};
        const std::uint16_t st = c->ops->get_line(c, i, &info);
        if (st & TXL_LINE_PAGE_BREAK) break;
        if (st & TXL_LINE_NONE) {
            r |= 8;
            break;
        }
        if (st & TXL_LINE_AFTER) break;
    }
    return r;
}

}  // namespace

std::uint32_t EditNavigate(txl_view* v, std::uint16_t command) { return Vertical(v, command); }

// Translates the view's style bits into the text's. 0x01 wins over 0x02, the others add up, so
// 0x21 gives 0x20002. The bits 0x10, 0x20 and 0x80 become the ones the controller can apply
// without breaking lines again.
std::uint32_t ViewStyle(std::uint32_t arg) {
    if (arg == 0) return TXL_STYLE_PLAIN;
    std::uint32_t style = 0;
    if (arg & 0x01) style = 2;
    else if (arg & 0x02) style = 1;
    if (arg & 0x04) style |= 0x04;
    if (arg & 0x10) style |= 0x10000;
    if (arg & 0x20) style |= 0x20000;
    if (arg & 0x80) style |= 0x800000;
    if (arg & 0x08) style |= 0x40;
    return style;
}

std::uint32_t EditControl(txl_view* v, std::uint16_t op, std::uint32_t arg, void* ptr) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    switch (op) {
    case 0:
        // Looks upward from the requested line for one that exists and passes its start to the
        // text. An index past the box begins at the last visible line; a negative one or an empty
        // window falls back to position 0.
        for (std::int32_t i = std::min<std::int32_t>(static_cast<std::int16_t>(arg), c->visible - 1); i >= 0; --i) {
            txl_line_info info{};
            const std::uint16_t st = c->ops->get_line(c, static_cast<std::int16_t>(i), &info);
            if (!(st & TXL_LINE_NONE)) return t->ops->control(t, 0, info.start, nullptr);
        }
        return t->ops->control(t, 0, 0, nullptr);
    case 2: {
        const std::uint32_t r = t->ops->control(t, 2, arg, ptr);
        // The controller bases its visible count on the text's line height, so it is told after
        // the text has accepted the change.
        if (r == 1) c->ops->control(c, 3, 0, nullptr);
        return r;
    }
    case 3:
        if (c->ops->control(c, 1, arg, nullptr) != 0) t->ops->set_changed_from(t, 0);
        return 0;
    case 4: {
        // The line count is 0, which the controller ignores, so this can change the width alone.
        const txl_geometry g{0, static_cast<std::uint16_t>(arg), c->box_height};
        if (c->ops->control(c, 0, 0, const_cast<txl_geometry*>(&g)) != 0) t->ops->set_changed_from(t, 0);
        return 0;
    }
    case 5:
        // Height and width come packed in one value: 0x00780040 sets the height to 0x40 = 64 and
        // the width to 0x78 = 120. The mask limits the width to 255 here, unlike in case 4.
        EditControl(v, 3, arg & 0xFFFF, nullptr);
        EditControl(v, 4, (arg >> 16) & 0xFF, nullptr);
        t->ops->set_changed_from(t, 0);
        return 0;
    case 7:
        t->ops->control(t, 3, 0, ptr);
        c->ops->control(c, 4, 0, nullptr);
        return 1;
    case 8: {
        const std::uint32_t r = t->ops->control(t, 5, arg == 1 ? 4 : 1, nullptr);
        if (r == 1) t->ops->set_changed_from(t, 0);
        return r;
    }
    case 11:
        return t->ops->control(t, 7, arg, ptr);
    case 12: {
        if (arg == 0) t->ops->control(t, 8, 0, nullptr);
        const std::uint32_t style = ViewStyle(arg);
        t->ops->control(t, 8, style, nullptr);
        // The text gets the style first, since the controller copies it from there into the runs.
        // An answer of 1 means that is not enough, and all lines are broken again.
        if (c->ops->control(c, 14, style, nullptr) == 1) {
            c->ops->invalidate(c, 0);
            t->ops->set_changed_from(t, 0);
        }
        return 1;
    }
    case 13:
        return Measure(v, ptr);
    case 15:
        return Shown(v);
    case 20: {
        txl_line_info info{};
        c->ops->get_line(c, static_cast<std::int16_t>(arg), &info);
        // The count is in the upper half and the start in the lower one; for a line below the box
        // the count is 0.
        return static_cast<std::uint32_t>(info.count) << 16 | info.start;
    }
    case 21:
        return Horizontal(v, arg);
    case 22:
    case 23:
        c->ops->control(c, op == 22 ? 9 : 10, arg, ptr);
        return 1;
    case 24:
        if (ptr) *static_cast<const gdi_font_record**>(ptr) = t->font;
        return 1;
    case 25: {
        txl_line_info info{};
        c->ops->get_line(c, 0, &info);
        return info.start;
    }
    case 29:
        return DirectionAtCursor(v);
    case 38: {
        std::int16_t line = 0;
        // This answers 4 for right to left and 1 for left to right, by the line alone. Case 29
        // looks at the runs and uses 1 and 2 instead.
        return RightToLeft(c->ops->find_line(c, t->ops->position(t), &line, nullptr)) ? 4 : 1;
    }
    case 39:
        return ParagraphMark(v, arg);
    default:
        return ViewControl(v, op, arg, ptr);
    }
}

}  // namespace txl_detail
