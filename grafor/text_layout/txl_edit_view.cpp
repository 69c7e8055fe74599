// The editing view: lines of glyph runs of either direction over the rich
// text and the editing controller. It draws run by run, places carets and
// ranges by the run that holds each character, and moves the cursor
// horizontally in visual order, stepping over directional marks.
#include <algorithm>

#include "txl.h"
#include "txl_edit_view_internal.h"
#include "txl_internal.h"
#include "txl_view_internal.h"

namespace txl_detail {

namespace {

// The cast is unchecked, so a view of this class must stand on a text made by the rich text class;
// Draw reads the style bits through it.
txl_rich_text* Rich(txl_view* v) { return reinterpret_cast<txl_rich_text*>(v->text); }

}  // namespace

// The line status carries direction in its bottom-up bit, and the alignment offset is worked out
// from that bit.
bool RightToLeft(std::uint16_t status) { return (status & TXL_LINE_BOTTOM_UP) != 0; }

std::int32_t LineOffset(txl_view* v, const txl_line_info& info, std::uint16_t status) {
    return AlignOffset(v->alignment, v->ctrl->width, info.width, RightToLeft(status));
}

std::int32_t EditLineTop(txl_view* v, std::int16_t line) {
    txl_line_ctrl* c = v->ctrl;
    std::int32_t y = v->y + static_cast<std::int16_t>(v->v_offset);
    for (std::int16_t i = 0; i < line; ++i) y += c->ops->line_metrics(c, i, 0, nullptr, nullptr) & 0xFF;
    return y;
}

// Sends a caret span through the text's measure_span, which fills in the x after the character,
// the run and the flags. The other edge lies one advance away, on the side the direction gives:
// with x at 30 and an advance of 8, before is 22 left-to-right and 38 right-to-left.
bool CaretOf(txl_view* v, std::uint16_t p, const txl_line_info& info, CharCaret* out) {
    txl_text* t = v->text;
    txl_caret_span cs{{0, 0, 0, TXL_SPAN_CARET}, &info, p, 0, nullptr, TXL_CARET_TO_X, 0};
    GDI_GLYPH g{};
    t->ops->measure_span(t, 0, 0, &cs.span, &g);
    // Without a run there is no glyph to measure, so the width is 0 and both edges fall on the
    // same x.
    const std::int32_t w = cs.run ? Advance(g) : 0;
    const bool rtl = (cs.flags & TXL_CARET_RTL) != 0;
    out->after = cs.x;
    out->before = rtl ? cs.x + w : cs.x - w;
    out->rtl = rtl;
    out->edge = (cs.flags & TXL_CARET_RUN_EDGE) != 0;
    out->run = cs.run;
    out->glyph = g;
    return cs.run != nullptr;
}

// Turns the symbolic positions into real ones and passes other values through. The result may be
// TXL_NO_POSITION, which EditRange checks for before it looks up a line.
std::uint16_t ResolveRangeEnd(txl_view* v, std::uint16_t p) {
    txl_text* t = v->text;
    switch (p) {
    case TXL_POS_START: return 0;
    case TXL_POS_END: return t->ops->length(t);
    case TXL_POS_CURSOR: return t->ops->position(t);
    case TXL_POS_MARK: return t->ops->mark(t);
    default: return p;
    }
}

// Resolves both ends, finds their window lines and fills one record per line between them. A
// return of 0 means there is nothing to draw; the flags tell callers which ends were cut off by
// the window, so that they put no bar or caret at a false end.
std::int32_t EditRange(txl_view* v, std::uint16_t start, std::uint16_t end, RangeLine* out, std::int32_t room,
                       std::uint8_t* flags) {
    txl_line_ctrl* c = v->ctrl;
    *flags = 0;
    // These three end values are markers, not positions. They must not reach ResolveRangeEnd; the
    // end collapses onto the start instead.
    const bool empty = end == TXL_POS_EMPTY || end == TXL_POS_CARET || end == TXL_POS_BLOCK;
    std::uint16_t a = ResolveRangeEnd(v, start);
    std::uint16_t b = empty ? a : ResolveRangeEnd(v, end);
    if (a == TXL_NO_POSITION || b == TXL_NO_POSITION) {
        *flags |= TXL_RANGE_HIDDEN;
        return 0;
    }
    // The mark may stand after the cursor, so the ends are put in order first: 20 and 12 become 12
    // and 20. The line clipping below depends on a <= b.
    if (a > b) std::swap(a, b);
    if (empty) *flags |= TXL_RANGE_EMPTY;
    std::int16_t la = 0, lb = 0;
    txl_line_info ia{}, ib{};
    std::uint16_t sa = c->ops->find_line(c, a, &la, &ia);
    // The range starts past the last window line, and since b is not before a, its end cannot be
    // visible either.
    if ((sa & TXL_LINE_AFTER) || (sa & TXL_LINE_NONE)) {
        *flags |= TXL_RANGE_HIDDEN;
        return 0;
    }
    bool from_edge = false;
    if (sa & TXL_LINE_BEFORE) {
        *flags |= TXL_RANGE_ABOVE;
        la = 0;
        from_edge = true;
    }
    bool to_edge = false;
    if (empty) {
        lb = la;
    } else {
        const std::uint16_t sb = c->ops->find_line(c, b, &lb, &ib);
        if (sb & TXL_LINE_BEFORE) {
            *flags |= TXL_RANGE_HIDDEN;
            return 0;
        }
        if (sb & TXL_LINE_AFTER) {
            *flags |= TXL_RANGE_BELOW;
            // The end is below the window, so the range runs through to the edge of the last
            // visible line.
            lb = static_cast<std::int16_t>(c->visible - 1);
            to_edge = true;
        }
    }
    std::int32_t n = 0;
    for (std::int16_t i = la; i <= lb && n < room; ++i) {
        txl_line_info info{};
        const std::uint16_t st = c->ops->get_line(c, i, &info);
        if (!(st & TXL_LINE_INSIDE) || (st & TXL_LINE_NONE)) break;
        RangeLine& r = out[n++];
        r.line = i;
        r.info = info;
        r.status = st;
        r.offset = LineOffset(v, info, st);
        // Characters count from 1, but the first line's start is 0. A line with start 0 and 10
        // characters therefore holds 1 to 10, and one with start 11 and 10 characters holds 11 to
        // 20.
        const std::int32_t first = info.start == 0 ? 1 : info.start;
        const std::int32_t last = first + info.count - 1;
        r.from = (i == la && !from_edge) ? std::max<std::int32_t>(a, first) : first;
        r.to = (i == lb && !to_edge) ? std::min<std::int32_t>(b, last) : last;
        // True when neither end of the range falls on this line, which lets Pieces use the line
        // width without measuring characters.
        r.whole = !(i == la && !from_edge) && !(i == lb && !to_edge);
    }
    return n;
}

namespace {

// ---- Create, format, draw ----

txl_view* Create(txl_text* text, txl_line_ctrl* ctrl, std::uint32_t reserved, std::int32_t size) {
    const std::int32_t minimum = static_cast<std::int32_t>(sizeof(txl_view));
    // The sign of size is handed on to the plain class and only the magnitude is raised to the
    // minimum. A size of 0 becomes sizeof(txl_view), and -8 becomes its negative.
    const std::int32_t n = size < 0 ? -std::max(-size, minimum) : std::max(size, minimum);
    txl_view* v = txl_plain_view_class.create(text, ctrl, reserved, n);
    if (!v) return nullptr;
    // The plain class has built the object by now; replacing the table afterwards routes later
    // calls to the editing methods.
    v->ops = &txl_edit_view_class;
    v->alignment = 0;
    v->frame_on = 0;
    std::memset(v->margins, 0, sizeof v->margins);
    return v;
}

}  // namespace

// Brings the line window up to date with the text and then moves it to the cursor. The order
// matters: the text is reset before its positions are read, changed lines are invalidated before
// fill, and the cursor's line is looked up in the filled window.
std::uint32_t EditFormat(txl_view* v, std::uint16_t flags) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    t->ops->reset(t, static_cast<std::uint8_t>(flags & 0xFF), 0, nullptr);
    const std::uint16_t cursor = t->ops->position(t);
    const std::uint16_t mark = t->ops->mark(t);
    const std::uint16_t changed = t->ops->changed_from(t);
    v->changed_from = changed;
    // The goal column belongs to the position in goal_cursor. Once the cursor stands elsewhere, or
    // the text has changed, it is set back to 0xFFFF.
    if (cursor != v->goal_cursor) v->goal_x = 0xFFFF;
    // Writes the change position back to the text, so that it is still there for whoever reads it
    // next.
    if ((flags & TXL_FORMAT_KEEP_CHANGED) && changed != TXL_UNCHANGED) t->ops->set_changed_from(t, changed);
    if (changed != TXL_UNCHANGED) {
        v->goal_x = 0xFFFF;
        // The controller answers how the window has to follow the change, and the branches scroll
        // accordingly.
        const std::uint8_t r = c->ops->invalidate(c, changed);
        if (r == TXL_SCROLL_ALL || r == TXL_SCROLL_UP) {
            c->ops->scroll_up_to(c, changed);
        } else if (r == TXL_SCROLL_ABOVE_CHANGED) {
            txl_line_info info{};
            c->ops->get_line(c, -1, &info);
            c->ops->scroll_up_to(c, info.start);
        } else if (r == TXL_SCROLL_NONE) {
            c->ops->scroll_down_to(c, changed);
            txl_line_info first{};
            c->ops->get_line(c, 0, &first);
            // A window at top 0 must begin with the character at 0. If its first line starts
            // anywhere else, the lines are invalidated from 0 and the scroll is done again.
            if (c->top == 0 && first.start != 0) {
                c->ops->invalidate(c, 0);
                c->ops->scroll_up_to(c, changed);
            }
        }
    }
    c->ops->fill(c, 0);
    std::int16_t line = CursorIntoWindow(v, cursor, mark);
    // A page-break line above the cursor starts the window.
    for (std::int16_t i = line; i > 0; --i) {
        txl_line_info pinfo{};
        if (c->ops->get_line(c, i, &pinfo) & TXL_LINE_PAGE_BREAK) {
            c->ops->control(c, 2, pinfo.start, nullptr);
            c->ops->fill(c, pinfo.start);
            // The refill can give the cursor's line another index, so it is looked up again before
            // it is stored.
            c->ops->find_line(c, cursor, &line, nullptr);
            break;
        }
    }
    v->cursor_line = static_cast<std::uint16_t>(line);
    t->ops->rewind(t);
    return c->ops->extent(c);
}

namespace {

// Draws whole lines from the top until one no longer fits and answers how many were drawn. It also
// stores the origin in the view, which the marking and highlight methods use, so it has to run
// before them.
std::uint16_t Draw(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint8_t x, std::uint8_t y,
                   std::uint8_t height) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    txl_rich_text* r = Rich(v);
    v->x = x;
    v->y = y;
    v->v_offset = 0;
    if (v->frame_on) {
        // The margins are used in the order top, bottom, left, right. With x at 20, a width of 100
        // and side margins of 4 and 6, the frame starts at 16 and is 110 wide.
        const txl_frame_rect frame{Byte(x - v->margins[2]), Byte(y - v->margins[0]),
                                   static_cast<std::uint16_t>(c->width + v->margins[2] + v->margins[3]),
                                   Byte(c->box_height + v->margins[0] + v->margins[1])};
        v->ops->clear_frame(v, disp, ctx, x, y, height, &frame);
    }
    // The loop seeks the text to the start of each line, so the position is kept here and put back
    // at the end; otherwise drawing would move the cursor.
    const std::uint16_t saved = t->ops->position(t);
    const bool raise_style = (r->style & (TXL_STYLE_BOLD | TXL_STYLE_ITALIC | TXL_STYLE_INVERSE)) != 0;
    const bool raise_flag = (t->flags & TXL_TEXT_RUN_METRICS) != 0;
    std::int32_t yy = y;
    const std::int32_t bottom = y + height;
    std::uint16_t handled = 0;
    for (std::int16_t i = 0; i < c->visible; ++i) {
        txl_line_info info{};
        const std::uint16_t st = c->ops->get_line(c, i, &info);
        if (!(st & TXL_LINE_INSIDE) || (st & TXL_LINE_NONE)) break;
        // A page-break line may open the window, but further down it ends the drawing.
        if ((st & TXL_LINE_PAGE_BREAK) && i > 0) break;
        t->ops->seek(t, info.start);
        const std::uint32_t m = c->ops->line_metrics(c, i, 0, nullptr, nullptr);
        // The metrics word packs height, ascent and spacing into its three low bytes: 0x020C10 is
        // height 16, ascent 12 and spacing 2.
        const std::int32_t h = m & 0xFF, ascent = (m >> 8) & 0xFF, spacing = (m >> 16) & 0xFF;
        // Lines are not drawn in part. In a height of 30, two lines of 12 are drawn and the third,
        // which would need 36, is left out.
        if (yy + h > bottom) break;
        txl_pen pen{static_cast<std::int16_t>(x + LineOffset(v, info, st)), static_cast<std::int16_t>(yy + ascent)};
        const std::int32_t line_descent = h - ascent;
        for (txl_run_node* n = info.runs; n; n = n->next) {
            // The raised metrics serve this draw alone. The run belongs to the line's list, so its
            // own values are saved here and restored after the call.
            const txl_run_node kept = *n;
            n->run_state = t->run_state;
            if (raise_style || raise_flag) {
                // The run takes at least the line's ascent and descent.
                n->ascent = Byte(std::max<std::int32_t>(n->ascent, ascent));
                n->descent = Byte(std::max<std::int32_t>(n->descent, line_descent));
                n->height = Byte(n->ascent + n->descent);
                // The extra spacing is given to the run only if it still fits above the bottom
                // limit.
                if (raise_style && yy + h + t->spacing <= bottom) n->spacing = t->spacing;
            }
            (void)spacing;
            txl_run_classes[n->klass % 3].draw(n, disp, ctx, &pen);
            n->ascent = kept.ascent;
            n->descent = kept.descent;
            n->height = kept.height;
            n->spacing = kept.spacing;
        }
        yy += h;
        ++handled;
    }
    v->lines_drawn = handled;
    t->ops->seek(t, saved);
    return handled;
}

// ---- Ranges ----

GDI_CONTEXT RangeContext(const GDI_CONTEXT* ctx, const std::uint8_t* ink, std::uint8_t pen, std::uint8_t thickness) {
    // Works on a copy, so the caller's context keeps its own ink and widths.
    GDI_CONTEXT g = *ctx;
    g.ink = ink;
    g.pen_width = pen;
    g.thickness = thickness;
    return g;
}

// The pieces of a range line in x, one per stretch of characters that
// stand side by side on screen; answers the count.
std::int32_t Pieces(txl_view* v, const RangeLine& r, std::int32_t* x0, std::int32_t* x1, std::int32_t room) {
    if (r.whole) {
        x0[0] = 0;
        x1[0] = r.info.width;
        return 1;
    }
    std::int32_t n = 0;
    // Characters are measured one at a time because neighbours in the text may stand apart on
    // screen where directions mix. A character without a run or without width adds nothing.
    for (std::int32_t q = r.from; q <= r.to; ++q) {
        CharCaret cc{};
        if (!CaretOf(v, static_cast<std::uint16_t>(q), r.info, &cc)) continue;
        const std::int32_t a = std::min(cc.before, cc.after), b = std::max(cc.before, cc.after);
        if (b <= a) continue;
        std::int32_t k = 0;
        for (; k < n; ++k) {
            // Left-to-right characters extend a piece at its right end and right-to-left ones at
            // its left. Spans 0 to 8 and 8 to 15 give 0 to 15; spans 40 to 48 and then 32 to 40
            // give 32 to 48.
            if (a == x1[k]) {
                x1[k] = b;
                break;
            }
            if (b == x0[k]) {
                x0[k] = a;
                break;
            }
        }
        // A character that touches no piece opens a new one, as long as the caller's arrays have
        // room.
        if (k == n && n < room) {
            x0[n] = a;
            x1[n] = b;
            ++n;
        }
    }
    return n;
}

// Intersects the clip with the frame, margins included; with the frame off the clip stays as it
// is.
void ClipToFrame(txl_view* v, GDI_CONTEXT* g) {
    if (!v->frame_on) return;
    txl_line_ctrl* c = v->ctrl;
    const std::int32_t fx = v->x - v->margins[2], fy = v->y - v->margins[0];
    const std::int32_t fw = c->width + v->margins[2] + v->margins[3];
    const std::int32_t fh = c->box_height + v->margins[0] + v->margins[1];
    const std::int32_t x0 = std::max<std::int32_t>(g->clip_x, fx), y0 = std::max<std::int32_t>(g->clip_y, fy);
    const std::int32_t x1 = std::min<std::int32_t>(g->clip_x + g->clip_width, fx + fw);
    const std::int32_t y1 = std::min<std::int32_t>(g->clip_y + g->clip_height, fy + fh);
    g->clip_x = static_cast<std::int16_t>(x0);
    g->clip_y = static_cast<std::int16_t>(y0);
    // If the two do not overlap, the difference is negative and becomes 0: a clip ending at 50 and
    // a frame starting at 60 leave no width.
    g->clip_width = static_cast<std::int16_t>(std::max(0, x1 - x0));
    g->clip_height = static_cast<std::int16_t>(std::max(0, y1 - y0));
}

constexpr std::int32_t kPieces = 64;

// Draws up to three things for each line of the range: a rule along the characters, a caret or
// block for an empty range, and bars at the real ends. Answers 1 if anything was drawn.
std::uint32_t DrawMarking(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint16_t background,
                          std::uint16_t line_colour, const txl_marking* rec) {
    if (!rec) return 0;
    txl_line_ctrl* c = v->ctrl;
    RangeLine lines[64];
    std::uint8_t flags = 0;
    const std::int32_t n = EditRange(v, rec->start, rec->end, lines, 64, &flags);
    if (n == 0) return 0;
    GDI_CONTEXT g = RangeContext(ctx, rec->ink, rec->pen_width, rec->thickness);
    g.fg = line_colour;
    g.bg = background;
    // A negative adjustment moves the end bar left, so the clip grows to the left and keeps its
    // right edge. With clip_x 2, width 50 and -5, the clip becomes 0 and 52. This comes before
    // ClipToFrame, which still has the last word.
    if (rec->end_adjust < 0) {
        const std::int32_t x = std::max(0, g.clip_x + rec->end_adjust);
        g.clip_width = static_cast<std::int16_t>(g.clip_width + (g.clip_x - x));
        g.clip_x = static_cast<std::int16_t>(x);
    }
    ClipToFrame(v, &g);
    // The byte is read as signed, so 0xFE moves the marking up by 2.
    const std::int32_t y_offset = static_cast<std::int8_t>(rec->reserved2);
    const bool empty = (flags & TXL_RANGE_EMPTY) != 0;
    std::uint32_t drawn = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const RangeLine& r = lines[i];
        const std::int32_t top = EditLineTop(v, r.line) + y_offset;
        const std::int32_t left = v->x + rec->start_adjust + r.offset;
        // Both values start at the line's top, line_metrics turns them into the span for the
        // placement, and the record's adjustments come last.
        const auto ys = [&](std::uint8_t placement, std::int16_t* y1, std::int16_t* y2) {
            *y1 = *y2 = static_cast<std::int16_t>(top);
            c->ops->line_metrics(c, r.line, placement, y1, y2);
            *y1 = static_cast<std::int16_t>(*y1 + rec->y1_adjust);
            *y2 = static_cast<std::int16_t>(*y2 + rec->y2_adjust);
        };
        if ((rec->placement & 0x0F) && !empty) {
            std::int16_t y1 = 0, y2 = 0;
            ys(rec->placement, &y1, &y2);
            g.thickness = rec->thickness;
            std::int32_t x0[kPieces], x1[kPieces];
            const std::int32_t k = Pieces(v, r, x0, x1, kPieces);
            for (std::int32_t j = 0; j < k; ++j) {
                // x1 is the edge past the last column, so the rule stops one before it.
                gdi_line(disp, &g, static_cast<std::int16_t>(left + x0[j]), y1, static_cast<std::int16_t>(left + x1[j] - 1), y1);
                drawn = 1;
            }
        }
        // A range cut off by the window has no real end on its outermost line, so no caret or bar
        // is drawn there.
        const bool first = i == 0 && !(flags & TXL_RANGE_ABOVE);
        const bool last = i == n - 1 && !(flags & TXL_RANGE_BELOW);
        CharCaret ca{}, cb{};
        if (first) CaretOf(v, static_cast<std::uint16_t>(r.from), r.info, &ca);
        if (last) CaretOf(v, static_cast<std::uint16_t>(r.to), r.info, &cb);
        if (first && empty && (rec->end == TXL_POS_CARET || rec->end == TXL_POS_BLOCK)) {
            std::int16_t y1 = 0, y2 = 0;
            ys(rec->placement, &y1, &y2);
            g.thickness = rec->thickness;
            if (rec->end == TXL_POS_BLOCK) {
                gdi_line(disp, &g, static_cast<std::int16_t>(left + ca.before), y1, static_cast<std::int16_t>(left + ca.after), y2);
            } else {
                // A slanted caret leans with the direction of the character
                // before it; at a run boundary its neighbours decide.
                bool rtl = ca.rtl;
                // With this bit set, the run just ahead of the caret's run in the list decides the
                // lean; for the first run there is none and the character's own direction stays.
                if ((rec->reserved & 1) && ca.run) {
                    txl_run_node* before = nullptr;
                    for (txl_run_node* p = r.info.runs; p && p != ca.run; p = p->next) before = p;
                    if (before) rtl = before->direction == 4;
                } else if (ca.edge && ca.run && ca.run->next && (ca.run->next->direction == 4) != rtl) {
                    rtl = ca.run->direction == 4;
                }
                const std::int32_t x = left + ca.after;
                std::int32_t lean = rtl ? -3 : 3;
                // Near the left border a lean of -3 would take the tip below 0, so at x = 2 it
                // leans by 1 only.
                if (rtl && x - 3 < 0) lean = -1;
                gdi_line(disp, &g, static_cast<std::int16_t>(x), y2, static_cast<std::int16_t>(x + lean), y1);
            }
            drawn = 1;
        }
        const auto bar = [&](std::int32_t bx, bool tick, bool tick_right) {
            std::int16_t y1 = 0, y2 = 0;
            ys(rec->flags & 0x0F, &y1, &y2);
            // The context is shared by the rule, the caret and the bars, so each sets its own
            // thickness before drawing.
            g.thickness = rec->bar_thickness;
            gdi_line(disp, &g, static_cast<std::int16_t>(bx), y1, static_cast<std::int16_t>(bx), y2);
            if (tick) {
                const std::int32_t len = rec->thickness;
                // The tick points back over the character it ends: to the left for left-to-right
                // text, to the right otherwise. It is dropped if it would leave the line's text.
                const std::int32_t tx = tick_right ? bx + len : bx - len;
                if (tx >= left && tx <= left + r.info.width)
                    gdi_line(disp, &g, static_cast<std::int16_t>(bx), y2, static_cast<std::int16_t>(tx), y2);
            }
            drawn = 1;
        };
        if (first && (rec->flags & TXL_MARK_BAR_START)) bar(left + ca.before, false, false);
        if (last && (rec->flags & TXL_MARK_BAR_END))
            bar(left + cb.after + rec->end_adjust, (rec->flags & TXL_MARK_EDITING) != 0, cb.rtl);
    }
    return drawn;
}

// Uses the same lines and pieces as DrawMarking, but exchanges colours in a rectangle per piece.
// An empty range has no pieces and so draws nothing.
void DrawHighlight(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint16_t first, std::uint16_t second,
                   const txl_highlight* rec) {
    if (!rec) return;
    txl_line_ctrl* c = v->ctrl;
    RangeLine lines[64];
    std::uint8_t flags = 0;
    const std::int32_t n = EditRange(v, rec->start, rec->end, lines, 64, &flags);
    for (std::int32_t i = 0; i < n; ++i) {
        const RangeLine& r = lines[i];
        // A fresh copy for each line, because a narrow piece sets the thickness to 0 below.
        GDI_CONTEXT g = RangeContext(ctx, rec->ink, rec->pen_width, rec->thickness);
        std::int16_t y1 = static_cast<std::int16_t>(EditLineTop(v, r.line)), y2 = y1;
        c->ops->line_metrics(c, r.line, rec->placement, &y1, &y2);
        const std::int32_t ya = y1 + rec->y1_adjust, yb = y2 + rec->y2_adjust;
        std::int32_t x0[kPieces], x1[kPieces];
        const std::int32_t k = (flags & TXL_RANGE_EMPTY) ? 0 : Pieces(v, r, x0, x1, kPieces);
        for (std::int32_t j = 0; j < k; ++j) {
            const std::int32_t left = v->x + r.offset + x0[j] + rec->left_adjust;
            // left_adjust moves the left edge while the right one stays, and width_adjust then
            // moves the right. A piece from 10 to 30 with -1 and 2 starts at 9 and is 23 wide.
            std::int32_t width = x1[j] - x0[j] - rec->left_adjust + rec->width_adjust;
            if (width < 2) {
                width = 1;
                g.thickness = 0;
            }
            gdi_color_replace(disp, &g, second, first, static_cast<std::int16_t>(left), static_cast<std::int16_t>(ya),
                              static_cast<std::int16_t>(width), static_cast<std::int16_t>(std::max(0, yb - ya)));
        }
    }
}

}  // namespace

}  // namespace txl_detail

// The entries are matched by position, so their order must follow the members of txl_view_ops.
const txl_view_ops txl_edit_view_class = {
    txl_detail::Create,       txl_detail::ViewDestroy, txl_detail::EditFormat,
    txl_detail::Draw,         txl_detail::DrawMarking, txl_detail::DrawHighlight,
    txl_detail::EditNavigate, txl_detail::EditControl, txl_detail::ViewClearFrame,
};
