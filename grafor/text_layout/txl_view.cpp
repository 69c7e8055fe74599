// The plain view: format after edits, draw the lines of the window, mark
// and highlight character ranges, clear the frame around the box.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"
#include "txl_rich_internal.h"
#include "txl_view_internal.h"

namespace txl_detail {

bool BottomUp(const txl_view* v) { return (v->ctrl->flags & TXL_CTRL_BOTTOM_UP) != 0; }

// A bottom-up control numbers its lines in window order. Going straight to the window control's
// get_line passes by that numbering and gives the lines in text order.
std::uint16_t TextOrderLine(txl_view* v, std::int16_t index, txl_line_info* info) {
    if (!BottomUp(v)) return v->ctrl->ops->get_line(v->ctrl, index, info);
    return txl_window_ctrl_class.get_line(v->ctrl, index, info);
}

// Asks for the line just below the last visible one; if there is none, the text ends inside the
// window.
bool EndInside(txl_view* v) {
    txl_line_info info{};
    return (TextOrderLine(v, static_cast<std::int16_t>(v->ctrl->visible), &info) & TXL_LINE_NONE) != 0;
}

// The width runs up to position but leaves out the character there, whose own advance goes to
// char_width. Add the two to include that character, as RangeSegments does at the end of a range.
std::uint16_t MeasureTo(txl_view* v, std::uint16_t line_start, std::uint16_t position, std::uint16_t* char_width) {
    txl_text* t = v->text;
    txl_span span{line_start, 0, 0, 0xFFFF};
    GDI_GLYPH g{};
    t->ops->measure_span(t, position, 0xFFFF, &span, &g);
    if (char_width) *char_width = static_cast<std::uint16_t>(Advance(g));
    return span.width;
}

// The mark can come back as TXL_NO_POSITION, so the caller has to test for that before using the
// result.
std::uint16_t ResolvePosition(txl_view* v, std::uint16_t p) {
    txl_text* t = v->text;
    switch (p) {
    case TXL_POS_START: return 0;
    case TXL_POS_END: return t->ops->length(t);
    case TXL_POS_CURSOR: return t->cursor;
    case TXL_POS_MARK: return t->ops->mark(t);
    default: return p;
    }
}

// For a box of 100 and a line of 60, alignment 2 gives 20 and 3 gives 40. Alignments 0 and 4 give
// 0, or 40 for right-to-left lines, and 5 is their mirror image.
std::int32_t AlignOffset(std::uint8_t alignment, std::int32_t box, std::int32_t w, bool right_to_left) {
    switch (alignment) {
    case 0:
    case 4: return right_to_left ? box - w : 0;
    case 2: return (box - w) / 2;
    case 3: return box - w;
    case 5: return right_to_left ? 0 : box - w;
    default: return 0;
    }
}

// Adds up the heights of the lines above, skipping empty ones as Draw does. It uses the v->y and
// v_offset stored by Draw, so Draw must have run first. The cast to a signed type is needed
// because v_offset is stored unsigned and may hold a negative shift.
std::int32_t LineTop(txl_view* v, std::int16_t line) {
    txl_line_ctrl* c = v->ctrl;
    std::int32_t y = v->y + static_cast<std::int16_t>(v->v_offset);
    for (std::int16_t i = 0; i < line; ++i) {
        txl_line_info info{};
        if (!(c->ops->get_line(c, i, &info) & TXL_LINE_INSIDE) || info.count == 0) continue;
        y += c->ops->line_metrics(c, i, 0, nullptr, nullptr) & 0xFF;
    }
    return y;
}

// Cuts a range into one piece for each visible line it touches, with x measured from the left of
// the box. The ends may come in either order and the character at the later end is included. With
// lines starting at 0 and 8, the range 3 to 12 gives a piece from character 3 to the end of the
// first line, and one from 0 to the right edge of character 12.
std::int32_t RangeSegments(txl_view* v, std::uint16_t start, std::uint16_t end, Segment* out, std::int32_t room) {
    txl_line_ctrl* c = v->ctrl;
    const bool bu = BottomUp(v);
    const std::int32_t visible = c->visible;
    const bool empty = end == TXL_POS_EMPTY;
    std::uint16_t a = ResolvePosition(v, start);
    std::uint16_t b = empty ? a : ResolvePosition(v, end);
    if (a == TXL_NO_POSITION || b == TXL_NO_POSITION) return 0;
    if (a > b) std::swap(a, b);
    const auto to_text = [&](std::int16_t window_line) { return bu ? visible - 1 - window_line : window_line; };
    const auto from_text = [&](std::int32_t text_line) { return static_cast<std::int16_t>(bu ? visible - 1 - text_line : text_line); };

    std::int16_t la = 0;
    txl_line_info ia{};
    std::uint16_t st = c->ops->find_line(c, a, &la, &ia);
    if (st & TXL_LINE_AFTER) return 0;
    std::int32_t ta, tb, offset_a = 0, offset_b = 0;
    if (st & TXL_LINE_BEFORE) {
        ta = 0;
    } else {
        ta = to_text(la);
        offset_a = MeasureTo(v, ia.start, a, nullptr);
    }
    if (empty) {
        tb = ta;
        offset_b = offset_a;
    } else {
        std::int16_t lb = 0;
        txl_line_info ib{};
        st = c->ops->find_line(c, b, &lb, &ib);
        if (st & TXL_LINE_BEFORE) return 0;
        // A range that goes on below the window is cut at the full width of the last visible line.
        if (st & TXL_LINE_AFTER) {
            tb = visible - 1;
            txl_line_info last{};
            TextOrderLine(v, static_cast<std::int16_t>(tb), &last);
            offset_b = last.width;
        } else {
            tb = to_text(lb);
            std::uint16_t cw = 0;
            offset_b = MeasureTo(v, ib.start, b, &cw) + cw;
        }
    }
    std::int32_t n = 0;
    for (std::int32_t tl = ta; tl <= tb && n < room; ++tl) {
        txl_line_info info{};
        TextOrderLine(v, static_cast<std::int16_t>(tl), &info);
        const std::int32_t w = info.width;
        const std::int32_t s = tl == ta ? offset_a : 0;
        const std::int32_t e = tl == tb ? offset_b : w;
        Segment seg{from_text(tl), s, e, w, tl == ta, tl == tb};
        // Offsets measured along the text are turned round and pushed to the right edge. In a box
        // of 100, a line of 60 with a range from 10 to 30 gets a shift of 40, so the piece runs
        // from 70 to 90. first and last change places because the range now starts at the right
        // end of its piece.
        if (bu) {
            const std::int32_t shift = c->width - w;
            seg.x0 = w - e + shift;
            seg.x1 = w - s + shift;
            seg.line_width = w + shift;
            std::swap(seg.first, seg.last);
        }
        out[n++] = seg;
    }
    return n;
}

namespace {

// The view takes over text and ctrl: ViewDestroy destroys both along with it. A goal_x of 0xFFFF
// means that no column is remembered.
txl_view* Create(txl_text* text, txl_line_ctrl* ctrl, std::uint32_t, std::int32_t size) {
    auto* v = static_cast<txl_view*>(Alloc(size, sizeof(txl_view)));
    if (!v) return nullptr;
    v->ops = &txl_plain_view_class;
    v->text = text;
    v->ctrl = ctrl;
    v->goal_x = 0xFFFF;
    v->changed_from = TXL_UNCHANGED;
    return v;
}

}  // namespace

void ViewDestroy(txl_view* v) {
    if (v->ctrl) v->ctrl->ops->destroy(v->ctrl);
    if (v->text) v->text->ops->destroy(v->text);
    os_block_dealloc(v);
}

// Brings the cursor's line into the window, then scrolls towards the mark as far as the cursor can
// stay visible. If both do not fit, the cursor wins. The answer is the cursor's window line.
std::int16_t CursorIntoWindow(txl_view* v, std::uint16_t cursor, std::uint16_t mark) {
    txl_line_ctrl* c = v->ctrl;
    std::int16_t line = 0;
    const std::uint16_t st = c->ops->find_line(c, cursor, &line, nullptr);
    bool inside = (st & TXL_LINE_INSIDE) != 0;
    if (st & (TXL_LINE_BEFORE | TXL_LINE_AFTER)) {
        if (st & TXL_LINE_BEFORE) {
            c->ops->scroll_up_to(c, cursor);
            inside = mark != TXL_NO_POSITION && mark < cursor;
        } else {
            c->ops->scroll_down_to(c, cursor);
            inside = mark == TXL_NO_POSITION || cursor < mark;
        }
        // The window is filled again after the jump, before the cursor's line is looked up in it.
        c->ops->fill(c, 0);
        c->ops->find_line(c, cursor, &line, nullptr);
    }
    if (mark != TXL_NO_POSITION && inside) {
        // The loop scrolls at most capacity times, so it ends even if the mark cannot be reached.
        for (std::int32_t guard = 0; guard < c->capacity; ++guard) {
            std::int16_t mline = 0;
            const std::uint16_t ms = c->ops->find_line(c, mark, &mline, nullptr);
            if (ms & TXL_LINE_INSIDE) break;
            if ((ms & TXL_LINE_BEFORE) && line != c->visible - 1) {
                c->ops->scroll(c, -1);
                ++line;
            } else if ((ms & TXL_LINE_AFTER) && line != 0) {
                c->ops->scroll(c, 1);
                --line;
            } else {
                break;
            }
        }
    }
    return line;
}

namespace {

std::uint32_t Format(txl_view* v, std::uint16_t flags) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    // The low byte of flags is the mode. The reset has to come first, as it refreshes the cached
    // cursor, mark and length that line breaking and the rewind at the end depend on.
    t->ops->reset(t, static_cast<std::uint8_t>(flags & 0xFF), 0, nullptr);
    if (t->templ) t->ops->control(t, 28, t->field, t->templ);
    const std::uint16_t cursor = t->ops->position(t);
    const std::uint16_t mark = t->ops->mark(t);
    const std::uint16_t changed = t->ops->changed_from(t);
    v->changed_from = changed;
    // The remembered column holds while the cursor stands where goal_cursor left it; a cursor
    // elsewhere, or any change to the text, clears it.
    if (cursor != v->goal_cursor) v->goal_x = 0xFFFF;
    // The changed position was asked for with a take request above, so it is written back when the
    // caller wants later readers to see it.
    if ((flags & TXL_FORMAT_KEEP_CHANGED) && changed != TXL_UNCHANGED) t->ops->set_changed_from(t, changed);
    if (changed != TXL_UNCHANGED) {
        v->goal_x = 0xFFFF;
        // If the source is filled to capacity, the lines are invalidated from 0, whatever position
        // was reported as changed.
        const bool full = t->source && t->source->length >= t->source->capacity;
        const std::uint8_t r = c->ops->invalidate(c, full ? 0 : changed);
        if (r == TXL_SCROLL_ALL || r == TXL_SCROLL_UP) {
            c->ops->scroll_up_to(c, changed);
        } else if (r == TXL_SCROLL_ABOVE_CHANGED) {
            // Line -1 is the one above the window; its start becomes the scroll target, so the
            // line before the change is broken again too.
            txl_line_info info{};
            c->ops->get_line(c, -1, &info);
            c->ops->scroll_up_to(c, info.start);
        } else if (r == TXL_SCROLL_NONE) {
            c->ops->scroll_down_to(c, changed);
        }
    }
    c->ops->fill(c, 0);
    const std::int16_t line = CursorIntoWindow(v, cursor, mark);
    v->cursor_line = static_cast<std::uint16_t>(line);
    const txl_char* item = nullptr;
    const std::uint32_t pending = t->ops->control(t, 14, 0, &item);
    if (pending & 0xFF) {
        std::uint32_t at = c->ops->control(c, 7, pending & 0xFF, nullptr);
        // The three highest values are not usable positions and are passed on as the single value
        // 0xFFFF.
        if (at >= 0xFFFD && at <= 0xFFFF) at = 0xFFFF;
        t->ops->control(t, 13, at, nullptr);
    }
    // Breaking and measuring have moved the reading position, so it is put back on the cursor.
    t->ops->rewind(t);
    return c->ops->extent(c);
}

std::uint16_t Draw(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint8_t x, std::uint8_t y,
                   std::uint8_t height) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    // The origin is kept because DrawMarking, DrawHighlight and LineTop place their output by it.
    // They must follow a Draw at the same place.
    v->x = x;
    v->y = y;
    if (v->frame_on) {
        // The margins are used in the order top, bottom, left, right; the frame is the box grown
        // by them.
        const txl_frame_rect frame{Byte(x - v->margins[2]), Byte(y - v->margins[0]),
                                   static_cast<std::uint16_t>(c->width + v->margins[2] + v->margins[3]),
                                   Byte(c->box_height + v->margins[0] + v->margins[1])};
        v->ops->clear_frame(v, disp, ctx, x, y, height, &frame);
    }
    const std::uint16_t saved = t->ops->position(t);
    const std::uint32_t valign = t->ops->control(t, 15, 0, nullptr);
    std::int32_t offset = 0;
    v->v_offset = 0;
    // Value 1 puts the lines at the bottom and 2 in the middle. Two lines of 20 in a height of 50
    // leave 30, so the shift is 30 for the bottom and 15 for the middle. LineTop picks it up
    // through v_offset, so markings move with the text.
    if (valign == 1 || valign == 2) {
        std::int32_t fit = 0, all = 0;
        for (std::int16_t i = 0; i < c->visible; ++i) {
            txl_line_info info{};
            if (!(c->ops->get_line(c, i, &info) & TXL_LINE_INSIDE)) break;
            if (info.count == 0) continue;
            const std::int32_t h = c->ops->line_metrics(c, i, 0, nullptr, nullptr) & 0xFF;
            all += h;
            if (fit + h <= height) fit += h;
        }
        offset = height - fit;
        std::int32_t kept = height - all;
        if (valign == 2) {
            offset /= 2;
            kept /= 2;
        }
        v->v_offset = static_cast<std::uint16_t>(kept);
    }
    std::int32_t yy = y;
    std::uint16_t handled = 0;
    const std::int32_t bottom = y + height;
    for (std::int16_t i = 0; i < c->visible; ++i) {
        txl_line_info info{};
        const std::uint16_t st = c->ops->get_line(c, i, &info);
        if (!(st & TXL_LINE_INSIDE)) break;
        // An empty line takes no height but still counts as handled.
        if (info.count == 0) {
            ++handled;
            continue;
        }
        const std::uint32_t m = c->ops->line_metrics(c, i, 0, nullptr, nullptr);
        const std::int32_t h = m & 0xFF;
        const std::int32_t ascent = (m >> 8) & 0xFF;
        t->ops->seek(t, info.start);
        const txl_char* item = nullptr;
        const std::uint32_t pending = t->ops->control(t, 14, 0, &item);
        std::int32_t w = info.width;
        // A pending item that starts on this line adds its width, from the low byte, before
        // aligning, so a centred or right-aligned line leaves space for it.
        if ((pending & 0xFF) && (pending >> 16) == info.start) w += pending & 0xFF;
        const std::int32_t dx = AlignOffset(v->alignment, c->width, w, (st & TXL_LINE_BOTTOM_UP) != 0);
        const std::int32_t baseline = yy + ascent + offset;
        if (yy + h > bottom) break;
        yy += h;
        // draw_run reads from the current position, which the control call may have moved, so the
        // line start is sought again.
        t->ops->seek(t, info.start);
        txl_run run{nullptr, nullptr, static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(baseline), info.count};
        t->ops->draw_run(t, TXL_RUN_SKIP_LEADING | TXL_RUN_SKIP_TRAILING, disp, ctx, &run);
        ++handled;
    }
    v->lines_drawn = handled;
    // Restores the reading position from before drawing, so drawing does not move the cursor.
    t->ops->seek(t, saved);
    return handled;
}

// Works on a copy, so the caller's context keeps its own settings. The ink pointer is borrowed and
// must stay valid while the copy is in use.
GDI_CONTEXT RangeContext(const GDI_CONTEXT* ctx, const std::uint8_t* ink, std::uint8_t pen, std::uint8_t thickness) {
    GDI_CONTEXT c = *ctx;
    c.ink = ink;
    c.pen_width = pen;
    c.thickness = thickness;
    return c;
}

// Draws a horizontal line along each piece of the range and bars at its two ends, each as the
// marking asks. The answer is 1 if anything was drawn and 0 if not, for example when the range
// lies outside the window.
std::uint32_t DrawMarking(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint16_t background,
                          std::uint16_t line_colour, const txl_marking* r) {
    if (!r) return 0;
    Segment segs[256];
    const std::int32_t n = RangeSegments(v, r->start, r->end, segs, 256);
    if (n == 0) return 0;
    txl_line_ctrl* c = v->ctrl;
    GDI_CONTEXT g = RangeContext(ctx, r->ink, r->pen_width, r->thickness);
    g.fg = line_colour;
    g.bg = background;
    // An end bar moved to the left could fall outside the clip, so the clip grows on that side
    // while its right edge stays. A clip at 10 with width 50 and an adjustment of -3 becomes 7
    // with width 53, still ending at 60.
    if (r->end_adjust < 0) {
        const std::int32_t x = std::max(0, g.clip_x + r->end_adjust);
        g.clip_width = static_cast<std::int16_t>(g.clip_width + (g.clip_x - x));
        g.clip_x = static_cast<std::int16_t>(x);
    }
    // Cuts the clip to the frame after the widening above, so the markings stay within the
    // margins. Without an overlap the size becomes 0 and not negative.
    if (v->frame_on) {
        const std::int32_t fx = v->x - v->margins[2], fy = v->y - v->margins[0];
        const std::int32_t fw = c->width + v->margins[2] + v->margins[3];
        const std::int32_t fh = c->box_height + v->margins[0] + v->margins[1];
        const std::int32_t x0 = std::max<std::int32_t>(g.clip_x, fx), y0 = std::max<std::int32_t>(g.clip_y, fy);
        const std::int32_t x1 = std::min<std::int32_t>(g.clip_x + g.clip_width, fx + fw);
        const std::int32_t y1 = std::min<std::int32_t>(g.clip_y + g.clip_height, fy + fh);
        g.clip_x = static_cast<std::int16_t>(x0);
        g.clip_y = static_cast<std::int16_t>(y0);
        g.clip_width = static_cast<std::int16_t>(std::max(0, x1 - x0));
        g.clip_height = static_cast<std::int16_t>(std::max(0, y1 - y0));
    }
    std::uint32_t drawn = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const Segment& s = segs[i];
        const std::int32_t top = LineTop(v, s.line);
        if ((r->placement & 0x0F) && s.x1 > s.x0) {
            // Both values start at the top of the line, and line_metrics moves them to the place
            // chosen by placement.
            std::int16_t y1 = static_cast<std::int16_t>(top), y2 = y1;
            c->ops->line_metrics(c, s.line, r->placement, &y1, &y2);
            const std::int32_t ly = y1 + r->y1_adjust;
            // Set again for each line, because bar() below leaves its own thickness in the same
            // context.
            g.thickness = r->thickness;
            gdi_line(disp, &g, static_cast<std::int16_t>(v->x + s.x0), static_cast<std::int16_t>(ly),
                     static_cast<std::int16_t>(v->x + s.x1 - 1), static_cast<std::int16_t>(ly));
            drawn = 1;
        }
        const auto bar = [&](std::int32_t bx) {
            std::int16_t y1 = static_cast<std::int16_t>(top), y2 = y1;
            c->ops->line_metrics(c, s.line, r->flags & 0x0F, &y1, &y2);
            g.thickness = r->bar_thickness;
            gdi_line(disp, &g, static_cast<std::int16_t>(bx), static_cast<std::int16_t>(y1 + r->y1_adjust),
                     static_cast<std::int16_t>(bx), static_cast<std::int16_t>(y2 + r->y2_adjust));
            drawn = 1;
        };
        // Only the piece that holds an end of the range gets that end's bar, so a range over three
        // lines has one bar at each end and none on the middle line.
        if (s.last && (r->flags & TXL_MARK_BAR_END)) bar(v->x + s.x1 + r->end_adjust);
        if (s.first && (r->flags & TXL_MARK_BAR_START)) bar(v->x + s.x0 + r->start_adjust);
    }
    return drawn;
}

void DrawHighlight(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint16_t first, std::uint16_t second,
                   const txl_highlight* r) {
    if (!r) return;
    Segment segs[256];
    const std::int32_t n = RangeSegments(v, r->start, r->end, segs, 256);
    txl_line_ctrl* c = v->ctrl;
    for (std::int32_t i = 0; i < n; ++i) {
        const Segment& s = segs[i];
        GDI_CONTEXT g = RangeContext(ctx, r->ink, r->pen_width, r->thickness);
        const std::int32_t top = LineTop(v, s.line);
        std::int16_t y1 = static_cast<std::int16_t>(top), y2 = y1;
        c->ops->line_metrics(c, s.line, r->placement, &y1, &y2);
        const std::int32_t left = v->x + r->left_adjust + s.x0;
        // Taking left_adjust off the width again keeps the right edge in place when the left edge
        // moves. For a piece from 10 to 30 with left_adjust -2 and width_adjust 1, the area starts
        // at 8 and is 23 wide, ending at 31.
        std::int32_t width = s.x1 - s.x0 - r->left_adjust + r->width_adjust;
        // An empty range has no width and comes out as a bar one unit wide with thickness 0, which
        // also covers adjustments that would make the width negative.
        if (width < 2) {
            width = 1;
            g.thickness = 0;
        }
        const std::int32_t ya = y1 + r->y1_adjust, yb = y2 + r->y2_adjust;
        // Exchanges colours inside the area and does not paint over it, so text already drawn
        // there stays readable; the highlight therefore has to come after Draw.
        gdi_color_replace(disp, &g, second, first, static_cast<std::int16_t>(left), static_cast<std::int16_t>(ya),
                          static_cast<std::int16_t>(width), static_cast<std::int16_t>(std::max(0, yb - ya)));
    }
}

}  // namespace

void ViewClearFrame(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint8_t x, std::uint8_t y, std::uint8_t,
                const txl_frame_rect* f) {
    if (!f) return;
    txl_line_ctrl* c = v->ctrl;
    const std::int32_t left = x - f->x, top = y - f->y;
    const std::int32_t right = f->width - left - c->width;
    const std::int32_t bottom = f->height - top - c->box_height;
    // One thickness serves all four sides, so the widest margin decides: margins of 2, 3, 4 and 5
    // give 5. On the narrower sides such a line can reach into the box, which is why Draw calls
    // this before drawing any text.
    const std::int32_t margin = std::max({left, top, right, bottom});
    if (margin <= 0) return;
    GDI_CONTEXT g = *ctx;
    // The frame is cleared by drawing its outline in the background colour, on a copy of the
    // context.
    g.fg = ctx->bg;
    g.thickness = Byte(margin);
    gdi_rect(disp, &g, f->x, f->y, static_cast<std::int16_t>(f->width), f->height);
}

}  // namespace txl_detail

const txl_view_ops txl_plain_view_class = {
    txl_detail::Create,      txl_detail::ViewDestroy, txl_detail::Format,
    txl_detail::Draw,        txl_detail::DrawMarking, txl_detail::DrawHighlight,
    txl_detail::Navigate,    txl_detail::ViewControl, txl_detail::ViewClearFrame,
};
