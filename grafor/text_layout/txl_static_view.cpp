// The static view: read-only rich text laid out from its start, drawn with
// its bidirectional runs, alignment, hyphens and truncation mark, scrolled
// by lines and pages; it can show the end of a long text instead of its
// start.
#include <algorithm>

#include "txl.h"
#include "txl_edit_view_internal.h"
#include "txl_internal.h"
#include "txl_view_internal.h"

namespace txl_detail {

namespace {

// Values kept in the view's changed_from, which serves here as a layout state and not as a text
// position. A pending kLayOut covers a pending kHeightChanged, since a full layout also takes in
// the new height.
enum : std::uint16_t { kLaidOut = 0, kLayOut = 1, kHeightChanged = 2 };
constexpr std::uint8_t kShowEnd = 0x02;
constexpr txl_char kHyphen = 0x002D;
// Upper limit on the rounds of FitEnd, so that its loop ends even if the line control never
// reports the end of the text.
constexpr std::int32_t kGuard = 0x8000;

txl_rich_text* Rich(txl_view* v) { return reinterpret_cast<txl_rich_text*>(v->text); }
txl_static_ctrl* S(txl_view* v) { return reinterpret_cast<txl_static_ctrl*>(v->ctrl); }
std::int32_t MarkWidth(txl_view* v) { return Rich(v)->mark ? Rich(v)->mark->width : 0; }

txl_line_ex* Record(txl_view* v, std::int32_t window_line) {
    txl_static_ctrl* s = S(v);
    const std::int32_t r = v->ctrl->top + window_line;
    if (!s->lines || v->ctrl->top == TXL_NO_POSITION || r < 0 || r > s->last) return nullptr;
    return &s->lines[r];
}

// The edit view's create builds the object; replacing ops afterwards makes it a static view.
// Starting in kLayOut makes the first Format break the lines.
txl_view* Create(txl_text* text, txl_line_ctrl* ctrl, std::uint32_t reserved, std::int32_t size) {
    txl_view* v = txl_edit_view_class.create(text, ctrl, reserved, size);
    if (!v) return nullptr;
    v->ops = &txl_static_view_class;
    v->changed_from = kLayOut;
    return v;
}

// Declared ahead because Format and Shown call each other.
std::uint32_t Format(txl_view* v, std::uint16_t flags);

// Shows the end of a text that does not fit: the window ends with the
// text, and its first line carries the truncation mark before its text.
void FitEnd(txl_view* v) {
    txl_line_ctrl* c = v->ctrl;
    txl_static_ctrl* s = S(v);
    c->ops->scroll(c, 7);
    // With top at 0 nothing is cut off before the window, so no mark is needed.
    if (c->top == 0 || c->visible == 0 || !s->lines) return;
    for (std::int32_t guard = 0; guard < kGuard; ++guard) {
        const std::int32_t top = c->top;
        // Breaking sets these flags anew for a window; leftovers of an earlier top would make Draw
        // place a second mark.
        for (std::int32_t i = 0; i <= s->last; ++i)
            s->lines[i].flags &= static_cast<std::uint8_t>(~(TXL_LINE_EX_SHORT | TXL_LINE_EX_MARK));
        s->lines[top].flags |= TXL_LINE_EX_MARK;
        // The lines from the window's first again, with room for the mark.
        c->ops->break_lines(c, top, 0, 0xFFFE);
        c->visible = static_cast<std::uint16_t>(c->ops->extent(c));
        const std::int32_t after = top + c->visible;
        // The range test must come first, as it guards the lookup of lines[after]. The last test
        // keeps top from moving past the last record.
        if (after > s->last || s->lines[after].start == TXL_LINE_EX_END || top >= s->last) break;
        // The line about to leave the window gives up the mark and is broken again without its
        // room, so the line after it starts at the right character.
        s->lines[top].flags &= static_cast<std::uint8_t>(~TXL_LINE_EX_MARK);
        c->ops->break_lines(c, top, 1, 0xFFFF);
        ++c->top;
    }
    txl_line_ex& first = s->lines[c->top];
    // Draw aligns a line by its stored width, so the mark has to be counted in it. The cap keeps
    // the sum from wrapping in 16 bits.
    if (first.flags & TXL_LINE_EX_MARK) first.width = static_cast<std::uint16_t>(std::min(first.width + MarkWidth(v), 0xFFFC));
}

// Answers bit 4 when the window starts at the first line and bit 8 when nothing follows its last
// line; 12 therefore means that the whole text is in view. An empty window answers 0.
std::uint32_t Shown(txl_view* v) {
    Format(v, 0);
    txl_line_ctrl* c = v->ctrl;
    if (c->visible == 0) return 0;
    std::uint32_t r = 0;
    if (c->top == 0) r |= 4;
    txl_line_info info{};
    // Looks at the line just below the window. That get_line finds none there is not enough: the
    // record must also be absent or be the end entry.
    if (c->ops->get_line(c, static_cast<std::int16_t>(c->visible), &info) & TXL_LINE_NONE) {
        const txl_line_ex* after = Record(v, c->visible);
        if (!after || after->start == TXL_LINE_EX_END) r |= 8;
    }
    return r;
}

// Brings the layout up to date before anything reads it, and costs little when nothing changed. A
// new height just scrolls in place and keeps the line breaks; other changes break the text again
// from its first character.
std::uint32_t Format(txl_view* v, std::uint16_t flags) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    if (v->changed_from == kHeightChanged) {
        c->ops->scroll(c, 0);
        v->changed_from = kLaidOut;
    } else if (v->changed_from != kLaidOut) {
        const std::uint16_t old_top = c->top;
        c->top = 0;
        t->ops->reset(t, static_cast<std::uint8_t>(flags & 0xFF), 0, nullptr);
        if (Rich(v)->mark_text) t->ops->control(t, 27, c->width, nullptr);
        c->ops->invalidate(c, 0);
        c->ops->break_lines(c, 0, 1, 0);
        c->ops->fill(c, 0);
        // Must be cleared before the Shown call below: Shown calls Format, which would otherwise
        // start the layout again without end.
        v->changed_from = kLaidOut;
        if (old_top != TXL_NO_POSITION && old_top != c->top) c->ops->control(c, 2, old_top, nullptr);
        // The end is fitted only for a text with a mark that does not show completely; a text that
        // fits stays as laid out from its start.
        if ((v->flags & kShowEnd) && Rich(v)->mark && (Shown(v) & 12) != 12) FitEnd(v);
    }
    return c->ops->extent(c);
}

// Draws a chain of glyph runs at the pen; answers its width.
std::int32_t DrawChain(txl_view* v, txl_run_node* chain, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, txl_pen* pen,
                       std::int32_t line_height, std::int32_t line_ascent, bool* first) {
    txl_text* t = v->text;
    const bool raise_style = (Rich(v)->style & (TXL_STYLE_BOLD | TXL_STYLE_ITALIC | TXL_STYLE_INVERSE)) != 0;
    const bool raise_flag = (t->flags & TXL_TEXT_RUN_METRICS) != 0;
    std::int32_t width = 0;
    for (txl_run_node* n = chain; n; n = n->next) {
        // The caller's flag is shared by all chains of one Draw, so a single run, the first one
        // drawn, gets TXL_RUN_FIRST.
        if (*first) {
            n->flags |= TXL_RUN_FIRST;
            *first = false;
        }
        n->run_state = t->run_state;
        // Stretches a run that is lower than its line to the full line, so styling covers an even
        // band. In a line of height 16 and ascent 12, a run of height 10 becomes 16 with ascent 12
        // and descent 4; with spacing 2, 4 + 2 fits in 16 and the decoration gap becomes 2.
        if ((raise_style || raise_flag) && n->height < line_height) {
            n->height = Byte(line_height);
            n->ascent = Byte(line_ascent);
            n->descent = Byte(line_height - line_ascent);
            if (raise_style && n->descent + t->spacing <= line_height) n->decoration_gap = t->spacing;
        }
        txl_run_classes[n->klass % 3].draw(n, disp, ctx, pen);
        width += n->width;
    }
    return width;
}

// The mark is one node kept by the text and drawn again on each line that needs it, so its link
// and metrics are set afresh for the current line and it is not destroyed after drawing.
void DrawMark(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, txl_pen* pen, std::int32_t h, std::int32_t a,
              bool* first) {
    txl_run_node* mark = Rich(v)->mark;
    if (!mark) return;
    mark->next = nullptr;
    mark->height = Byte(h);
    mark->ascent = Byte(a);
    mark->extra_height = Rich(v)->extra_height;
    DrawChain(v, mark, disp, ctx, pen, h, a, first);
}

std::uint16_t Draw(txl_view* v, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint8_t x, std::uint8_t y,
                   std::uint8_t height) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    // The height goes in before Format, so that a changed height is handled by this same call.
    v->ops->control(v, 3, height, nullptr);
    Format(v, 0);
    v->x = x;
    v->y = y;
    if (v->frame_on) {
        const txl_frame_rect frame{Byte(x - v->margins[2]), Byte(y - v->margins[0]),
                                   static_cast<std::uint16_t>(c->width + v->margins[2] + v->margins[3]),
                                   Byte(c->box_height + v->margins[0] + v->margins[1])};
        v->ops->clear_frame(v, disp, ctx, x, y, height, &frame);
    }
    // Drawing seeks through the text and may alter its flags; both are put back at the end, so a
    // draw leaves the reading position as it was.
    const std::uint8_t flags = t->flags;
    const std::uint16_t saved = t->ops->position(t);
    const std::int32_t box = c->width;
    const std::int32_t mark_width = MarkWidth(v);
    const bool no_wait = t->mode == TXL_MODE_NO_WAIT;
    std::int32_t yy = y;
    const std::int32_t bottom = y + height;
    std::uint16_t handled = 0;
    bool first = true;
    for (std::int16_t i = 0; i < c->visible + 1; ++i) {
        txl_line_info info{};
        const std::uint16_t st = c->ops->get_line(c, i, &info);
        if (!(st & TXL_LINE_INSIDE) || (st & TXL_LINE_NONE) || info.count == 0) break;
        txl_line_ex* rec = Record(v, i);
        if (!rec) break;
        t->ops->seek(t, info.start);
        const bool rtl = (rec->flags & TXL_LINE_EX_RTL) != 0;
        const std::uint32_t m = c->ops->line_metrics(c, i, 0, nullptr, nullptr);
        const std::int32_t h = m & 0xFF, a = (m >> 8) & 0xFF;
        const std::int32_t baseline = yy + a;
        yy += h;
        // The height is added before the test, so a line that would cross the bottom is left out
        // whole. With lines of 16 in a height of 40, the sums 16 and 32 pass and 48 stops the loop
        // after two lines.
        if (yy > bottom || (rec->flags & TXL_LINE_EX_PAGE_BREAK)) break;
        // The display order is worked out at the first draw of a line and kept in its record, so
        // later draws reuse it.
        if (!rec->display && rec->runs)
            rec->display = txl_resolve_bidi_types(rec->runs, rtl ? 4 : 1,
                                                  TXL_BIDI_DISPLAY_ORDER | (no_wait ? TXL_BIDI_NO_WAIT : 0));
        txl_pen pen{static_cast<std::int16_t>(x + AlignOffset(v->alignment, box, rec->width, rtl)),
                    static_cast<std::int16_t>(baseline)};
        std::int32_t drawn = 0;
        bool draw_runs = true;
        // The mark comes before the runs in two cases: the window shows the end of the text, or a
        // right-to-left line was cut short, whose end lies on the left.
        const bool mark_first = Rich(v)->mark && ((rec->flags & TXL_LINE_EX_MARK) || (rtl && (rec->flags & TXL_LINE_EX_SHORT)));
        if (mark_first) {
            if (mark_width <= box) {
                DrawMark(v, disp, ctx, &pen, h, a, &first);
                drawn += mark_width;
            }
            const txl_bidi_run* d = rec->display;
            // If the mark and the first run together exceed the box, the runs are skipped and the
            // mark stands alone.
            if (d && d->length && d->width && mark_width + d->width > box) draw_runs = false;
        }
        // The pen moves from left to right, so the hyphen that ends a right-to-left line is drawn
        // ahead of its runs; a left-to-right line gets it after them.
        if (rtl && (rec->flags & TXL_LINE_EX_HYPHEN)) pen.x = gdi_char(disp, ctx, t->font, kHyphen, pen.x, pen.y);
        for (const txl_bidi_run* d = rec->display; draw_runs && d && d->length; ++d) {
            std::int32_t room = d->script == 0 ? d->width : 0xFFFF;
            // A line broken short of the mark keeps the mark's room: white
            // space at its end that does not fit collapses.
            if ((rec->flags & TXL_LINE_EX_SHORT) && !rtl) room = std::min(room, box - drawn - mark_width);
            txl_run_node* chain = BuildDisplayNode(t, *d, std::max<std::int32_t>(room, 0));
            if (!chain) break;
            std::int32_t w = 0;
            for (txl_run_node* n = chain; n; n = n->next) w += n->width;
            // A chain that is still too wide is dropped along with the runs after it. With 60
            // drawn and a mark of 12 in a box of 100, a chain of 30 makes 102 and is not drawn.
            if ((rec->flags & TXL_LINE_EX_SHORT) && !rtl && drawn + w + mark_width > box) {
                DestroyChain(chain);
                break;
            }
            drawn += DrawChain(v, chain, disp, ctx, &pen, h, a, &first);
            // Each chain is built for this one run and must be released on both paths.
            DestroyChain(chain);
        }
        if (!rtl && (rec->flags & TXL_LINE_EX_HYPHEN)) pen.x = gdi_char(disp, ctx, t->font, kHyphen, pen.x, pen.y);
        if (!rtl && (rec->flags & TXL_LINE_EX_SHORT) && drawn + mark_width <= box) DrawMark(v, disp, ctx, &pen, h, a, &first);
        ++handled;
    }
    v->lines_drawn = handled;
    t->ops->seek(t, saved);
    t->flags = flags;
    return handled;
}

// Partial drawing and highlighting have slots in the method table that must be filled; a static
// view answers them without drawing.
std::uint32_t DrawNothing(txl_view*, GDI_DISPLAY*, const GDI_CONTEXT*, std::uint16_t, std::uint16_t, const txl_marking*) {
    return 0;
}
void HighlightNothing(txl_view*, GDI_DISPLAY*, const GDI_CONTEXT*, std::uint16_t, std::uint16_t, const txl_highlight*) {}

// Translates a navigation command to a scroll code of the line control. The answer is the command
// itself if the top line moved, and 35 if it did not, which includes unknown commands.
std::uint32_t StaticNavigate(txl_view* v, std::uint16_t command) {
    txl_line_ctrl* c = v->ctrl;
    Format(v, 0);
    std::int16_t scroll = -1;
    switch (command) {
    case 35: scroll = 0; break;
    case 36: scroll = 2; break;
    case 37: scroll = 1; break;
    case 38: scroll = 3; break;
    case 39: scroll = 4; break;
    case 40: scroll = 5; break;
    case 41: scroll = 6; break;
    case 50: scroll = 8; break;
    case 51: scroll = 7; break;
    case 52: scroll = 9; break;
    default: break;
    }
    // Read after Format, because a layout may itself move the top line and that must not count as
    // scrolling.
    const std::uint16_t top = c->top;
    if (scroll >= 0) c->ops->scroll(c, scroll);
    return c->top == top ? 35 : command;
}

// Measures the lines that fit the box from the top line on. A null pointer just brings the layout
// up to date.
std::uint32_t Extent(txl_view* v, void* ptr) {
    auto* g = static_cast<txl_geometry*>(ptr);
    Format(v, 0);
    if (!g) return 1;
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    txl_static_ctrl* s = S(v);
    std::int32_t width = 0, height = 0;
    bool page_break = false;
    for (std::int32_t r = c->top; s->lines && c->top != TXL_NO_POSITION && r <= s->last; ++r) {
        const txl_line_ex& l = s->lines[r];
        // Tests the line without the spacing after it. With lines of 16, spacing 2 and box 50, two
        // lines give 36, the third would need 52 and stops the loop, and the result is 34 once the
        // last spacing is taken off.
        if (l.start >= TXL_LINE_EX_END || height + l.height > c->box_height) break;
        // A page break claims the rest of the box, so the height is the full box and no spacing is
        // subtracted.
        if (l.flags & TXL_LINE_EX_PAGE_BREAK) {
            height = c->box_height;
            page_break = true;
            break;
        }
        width = std::max<std::int32_t>(width, l.width);
        height += l.height + t->spacing;
        if (t->flags & TXL_TEXT_WINDOW_SHRUNK) break;
    }
    if (!page_break && height > 0) height -= t->spacing;
    g->width = static_cast<std::uint16_t>(width);
    g->height = Byte(height);
    return 1;
}

std::uint32_t Control(txl_view* v, std::uint16_t op, std::uint32_t arg, void* ptr) {
    txl_text* t = v->text;
    txl_line_ctrl* c = v->ctrl;
    switch (op) {
    case 0:
        return 0;
    case 1:
        Format(v, 0);
        return c->ops->control(c, 2, arg, nullptr);
    case 2: {
        const std::uint32_t r = t->ops->control(t, 2, arg, ptr);
        // An accepted new value needs the mark prepared again for the current width and a full
        // layout; a refused one leaves the layout alone.
        if (r == 1) {
            if (Rich(v)->mark_text)
                t->ops->control(t, 25, static_cast<std::uint32_t>(c->width) << 16 | 1, const_cast<txl_char*>(Rich(v)->mark_text));
            c->ops->control(c, 3, 0, nullptr);
            v->changed_from = kLayOut;
        }
        return r;
    }
    case 3: {
        const std::uint32_t r = c->ops->control(c, 1, arg, nullptr);
        // A pending full layout must not be lowered to a height change, or the lines would stay
        // broken for the old text or width.
        if (r == 1 && v->changed_from == kLaidOut) v->changed_from = kHeightChanged;
        return r;
    }
    case 4: {
        const txl_geometry g{0, static_cast<std::uint16_t>(arg & 0xFF), c->box_height};
        const std::uint32_t r = c->ops->control(c, 0, 0, const_cast<txl_geometry*>(&g));
        if (r == 1) {
            t->ops->set_changed_from(t, 0);
            v->changed_from = kLayOut;
        }
        return r;
    }
    case 5:
        // Bits 16 to 23 hold the width and the low half the height: 0x00640020 sets width 100 and
        // height 32. The single bar makes both calls run, and in either order a new width leaves
        // kLayOut pending.
        return Control(v, 4, (arg >> 16) & 0xFF, nullptr) | Control(v, 3, arg & 0xFFFF, nullptr);
    case 7: {
        const std::uint32_t r = t->ops->control(t, 3, 0, ptr);
        if (r == 1) {
            c->ops->control(c, 4, 0, nullptr);
            v->changed_from = kLayOut;
        }
        return r;
    }
    case 8: {
        const std::uint32_t r = t->ops->control(t, 5, arg == 1 ? 4 : 1, nullptr);
        v->changed_from = kLayOut;
        return r;
    }
    case 9: {
        // Draw works out the offset from the alignment each time, so no new layout is needed.
        v->alignment = static_cast<std::uint8_t>(arg);
        return (c->ops->get_line(c, 0, nullptr) & TXL_LINE_BOTTOM_UP) || Rich(v)->direction == 4 ? 3 : 1;
    }
    case 11:
        return t->ops->control(t, 7, arg, ptr);
    case 12: {
        if (arg == 0) t->ops->control(t, 8, 0, nullptr);
        const std::uint32_t style = ViewStyle(arg);
        const std::uint32_t r = t->ops->control(t, 8, style, nullptr);
        if (r == 1 && c->ops->control(c, 14, style, nullptr) == 1) v->changed_from = kLayOut;
        return r;
    }
    case 13:
        return Extent(v, ptr);
    case 14: {
        txl_line_info info{};
        if (c->visible == 0) return 0;
        c->ops->get_line(c, static_cast<std::int16_t>(c->visible - 1), &info);
        const txl_line_ex* rec = Record(v, c->visible - 1);
        return rec ? static_cast<std::uint32_t>(rec->end - 1) : 0;
    }
    case 15:
        return Shown(v);
    case 16: {
        std::uint32_t r = 0;
        if (arg == 0) r = t->ops->control(t, 25, 0, nullptr);
        else if (ptr) r = t->ops->control(t, 25, static_cast<std::uint32_t>(c->width) << 16 | 1, ptr);
        if (r == 1) v->changed_from = kLayOut;
        return 0;
    }
    case 20:
        return 0;
    case 22:
    case 23:
        c->ops->control(c, op == 22 ? 9 : 10, arg, ptr);
        return 1;
    case 24:
        if (ptr) *static_cast<const gdi_font_record**>(ptr) = t->font;
        return 1;
    case 25:
        Format(v, 0);
        return c->top;
    case 26:
        // With a mark set the answer is 1 at once, without a layout.
        if (Rich(v)->mark) return 1;
        Format(v, 0);
        return c->ops->control(c, 11, 0, nullptr);
    case 27:
        if (Rich(v)->mark) return 1;
        Format(v, 0);
        return c->ops->control(c, 12, 0, nullptr);
    case 28: {
        const std::uint8_t old = v->flags;
        if (arg == 1) v->flags |= kShowEnd;
        else if (arg == 0) v->flags &= static_cast<std::uint8_t>(~kShowEnd);
        // Setting the flag to the value it already has keeps the existing layout.
        if (v->flags != old) v->changed_from = kLayOut;
        return 1;
    }
    case 37:
        return c->ops->control(c, 13, 0, nullptr);
    default:
        return EditControl(v, op, arg, ptr);
    }
}

}  // namespace

}  // namespace txl_detail

// The entries are matched by position, so their order must follow the fields of txl_view_ops.
const txl_view_ops txl_static_view_class = {
    txl_detail::Create,   txl_detail::ViewDestroy, txl_detail::Format,
    txl_detail::Draw,     txl_detail::DrawNothing, txl_detail::HighlightNothing,
    txl_detail::StaticNavigate, txl_detail::Control,     txl_detail::ViewClearFrame,
};
