// The rich text: lines of glyph runs of one direction each. A line is
// measured word by word with the script handlers' glyph runs, its
// characters are grouped into runs of one bidirectional type and script,
// their levels are resolved and the runs put in display order. The
// editing controller's records keep the line's glyph runs; the static
// controller's extended records keep the logical runs. The caret is
// placed and stepped through the runs of a line in visual order.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"
#include "txl_rich_internal.h"
#include "txl_script_internal.h"

namespace txl_detail {

namespace {

constexpr txl_char kFormFeed = 0x000C;
constexpr txl_char kParagraph = 0x2029;
constexpr txl_char kLrm = 0x200E;
constexpr txl_char kRlm = 0x200F;
constexpr txl_char kHyphen = 0x002D;

txl_rich_text* Rich(txl_text* t) { return reinterpret_cast<txl_rich_text*>(t); }

bool IsTerminator(txl_char c) { return c == kLineFeed || c == kCarriageReturn || c == kFormFeed || c == kParagraph; }

txl_char Ch(const txl_source* s, std::int32_t p) {
    return s && p >= 1 && p <= s->length ? s->chars[p] : 0;
}

bool NoWait(const txl_text* t) { return t->mode == TXL_MODE_NO_WAIT; }

const txl_script_handler* HandlerAt(const txl_source* s, std::int32_t p) {
    return txl_handler_for(txl_char_class(Ch(s, p)));
}

// One glyph run of the characters [from, from + most) with the room given;
// null when no memory could be had.
txl_run_node* BuildNode(txl_text* t, std::int32_t from, std::int32_t most, std::int32_t room, std::uint32_t* flags) {
    txl_source* s = t->source;
    SrcSeek(s, static_cast<std::uint16_t>(from));
    s->ops->drop(s);
    txl_run_request req{0, static_cast<std::uint16_t>(std::clamp(room, 0, 0xFFFF)),
                        static_cast<std::uint16_t>(std::clamp(most, 0, 0xFFFF))};
    txl_run_node* node = HandlerAt(s, from)->build_run(t, s, &req, nullptr);
    if (flags) *flags = req.flags;
    if (node && node->start + node->length > from + most) node->length = static_cast<std::uint16_t>(from + most - node->start);
    return node;
}

void DestroyNode(txl_run_node* node) {
    if (node) txl_run_classes[node->klass % 3].destroy(node);
}

struct Metrics {
    std::int32_t ascent;
    std::int32_t descent;
    void Raise(const txl_run_node* n) {
        ascent = std::max<std::int32_t>(ascent, n->ascent);
        descent = std::max<std::int32_t>(descent, n->height - n->ascent);
    }
};

// Measures the characters [from, to) as one word with the room given:
// answers the characters that fit (whole clusters) and their width.
std::int32_t MeasureWord(txl_text* t, std::int32_t from, std::int32_t to, std::int32_t room, std::int32_t* width,
                         Metrics* m, bool* failed) {
    std::int32_t cur = from;
    *width = 0;
    while (cur < to) {
        std::uint32_t flags = 0;
        txl_run_node* node = BuildNode(t, cur, to - cur, room - *width, &flags);
        if (!node) {
            *failed = true;
            break;
        }
        const std::int32_t n = node->length;
        if (n > 0) {
            *width += node->width;
            m->Raise(node);
        }
        DestroyNode(node);
        if (n <= 0) break;
        cur += n;
        if (flags & TXL_RUN_WIDTH_EXHAUSTED) break;
    }
    return cur - from;
}

}  // namespace

std::uint8_t ParagraphDirection(txl_text* t, std::uint16_t first) {
    txl_source* s = t->source;
    std::int32_t q = first;
    for (std::int32_t guard = 0; guard < 4096 && q > 1; ++guard) {
        const txl_char c = Ch(s, q - 1);
        if (c == 0 || IsTerminator(c)) break;
        --q;
    }
    const txl_char c = Ch(s, q);
    if (c == kLrm) return 1;
    if (c == kRlm) return 4;
    return Rich(t)->direction == 4 ? 4 : 1;
}

LineSpan MeasureLine(txl_text* t, std::uint16_t start, std::uint16_t width, std::uint16_t limit, bool hyphen) {
    txl_source* s = t->source;
    LineSpan span{};
    const std::int32_t len = s ? s->length : 0;
    const std::int32_t first = start == 0 ? 1 : start;
    span.first = static_cast<std::uint16_t>(first);
    span.trailing = static_cast<std::uint16_t>(first);
    span.direction = s ? ParagraphDirection(t, static_cast<std::uint16_t>(first)) : Rich(t)->direction;
    Metrics m{t->ascent, t->line_height - t->ascent};
    bool failed = false;
    const auto finish = [&](std::int32_t content_end, std::int32_t end, std::int32_t next, bool at_end) {
        span.failed = failed;
        span.content_end = static_cast<std::uint16_t>(std::max(content_end, first - 1));
        span.end = static_cast<std::uint16_t>(std::max(end, first - 1));
        span.next = static_cast<std::uint16_t>(next);
        span.at_end = at_end;
        span.ascent = Byte(m.ascent);
        span.height = Byte(m.ascent + m.descent + Rich(t)->extra_height);
    };
    if (first > len) {
        finish(first - 1, first - 1, len + 1, true);
        return span;
    }
    if (Ch(s, first) == kFormFeed) {
        // A form feed makes a line of its own that breaks the page.
        std::int32_t end = first;
        if (Ch(s, end + 1) == kCarriageReturn) ++end;
        if (Ch(s, end + 1) == kLineFeed) ++end;
        span.page_break = true;
        finish(first - 1, end, end + 1, false);
        return span;
    }
    std::int32_t stop = first;
    while (stop <= len && !IsTerminator(Ch(s, stop))) ++stop;
    bool limited = false;
    if (limit != 0 && limit < len && stop > limit + 1) {
        stop = limit + 1;
        limited = true;
    }
    const bool single = (t->flags & TXL_TEXT_SINGLE_LINE) != 0;
    std::int32_t used = 0;
    std::int32_t cur = first;
    std::int32_t content_end = first - 1;
    // The white space after the last word: where it begins, the width before it.
    std::int32_t trail_from = first, used_at_trail = 0;
    const auto trailing = [&](std::int32_t from) {
        span.trailing = static_cast<std::uint16_t>(from);
        span.trailing_width = static_cast<std::uint16_t>(std::clamp(used - used_at_trail, 0, 0xFFFF));
        span.width = static_cast<std::uint16_t>(std::min(used, 0xFFFC));
    };
    while (cur < stop && !failed) {
        const txl_char c = Ch(s, cur);
        if (c == kSpace && !single) {
            // A space always fits: it hangs into what is left of the line.
            std::uint16_t room = static_cast<std::uint16_t>(std::clamp<std::int32_t>(width - used, 0, 0xFFFF));
            t->ops->measure_char(t, nullptr, c, &room, nullptr);
            used += room;
            content_end = cur++;
            continue;
        }
        std::int32_t wend = cur;
        if (single) wend = stop;
        else
            while (wend < stop && Ch(s, wend) != kSpace) ++wend;
        std::int32_t ww = 0;
        const std::int32_t k = MeasureWord(t, cur, wend, width - used, &ww, &m, &failed);
        if (k == wend - cur) {
            used += ww;
            content_end = wend - 1;
            cur = wend;
            trail_from = single ? stop : wend;
            used_at_trail = used;
            continue;
        }
        if (content_end >= first || failed) {
            // The word goes to the next line.
            trailing(trail_from);
            finish(content_end, content_end, content_end + 1, false);
            return span;
        }
        // A word longer than the line is cut where the width runs out.
        std::int32_t cut = k, cut_width = ww;
        if (hyphen && !single) {
            GDI_GLYPH g{};
            font_get_glyph(t->font, &g, kHyphen);
            cut = MeasureWord(t, cur, wend, width - used - Advance(g), &cut_width, &m, &failed);
            if (cut == 0) {
                cut = k;
                cut_width = ww;
            }
        }
        if (cut == 0 && !failed) {
            // Nothing fits: one cluster all the same.
            txl_run_node* node = BuildNode(t, cur, 1, 0xFFFF, nullptr);
            if (node) {
                cut = std::max<std::int32_t>(node->length, 1);
                cut_width = node->width;
                m.Raise(node);
                DestroyNode(node);
            } else {
                failed = true;
            }
        }
        if (cut == 0) {
            finish(first - 1, first - 1, first, false);
            return span;
        }
        used += cut_width;
        used_at_trail = used;
        const std::int32_t end = cur + cut - 1;
        span.hyphen = hyphen && !single && end + 1 < wend;
        trailing(end + 1);
        finish(end, end, end + 1, false);
        return span;
    }
    trailing(trail_from);
    if (failed) {
        finish(content_end, content_end, content_end + 1, false);
        return span;
    }
    if (limited) {
        finish(content_end, content_end, content_end + 1, false);
        return span;
    }
    if (stop > len) {
        finish(content_end, content_end, len + 1, true);
        return span;
    }
    if (Ch(s, stop) == kFormFeed) {
        finish(content_end, content_end, stop, false);
        return span;
    }
    std::int32_t end = stop;
    if (Ch(s, stop) == kCarriageReturn && Ch(s, stop + 1) == kLineFeed) ++end;
    finish(content_end, end, end + 1, false);
    return span;
}

txl_bidi_run* LogicalRuns(txl_text* t, const LineSpan& span) {
    txl_source* s = t->source;
    const std::int32_t first = span.first, last = span.content_end;
    const bool no_wait = NoWait(t);
    std::int32_t n = 0;
    std::uint8_t prev_type = 0, prev_script = 0xFF;
    for (std::int32_t p = first; p <= last; ++p) {
        const txl_char c = Ch(s, p);
        const std::uint8_t type = static_cast<std::uint8_t>(txl_char_property(c, TXL_PROP_BIDI));
        const std::uint8_t script = p >= span.trailing ? 0 : txl_char_class(c);
        if (p == first || type != prev_type || script != prev_script) ++n;
        prev_type = type;
        prev_script = script;
    }
    auto* runs = static_cast<txl_bidi_run*>(AllocMode(sizeof(txl_bidi_run) * static_cast<std::size_t>(n + 1), no_wait));
    if (!runs) return nullptr;
    std::int32_t i = -1;
    for (std::int32_t p = first; p <= last; ++p) {
        const txl_char c = Ch(s, p);
        const std::uint8_t type = static_cast<std::uint8_t>(txl_char_property(c, TXL_PROP_BIDI));
        const std::uint8_t script = p >= span.trailing ? 0 : txl_char_class(c);
        if (i < 0 || type != runs[i].type || script != runs[i].script)
            runs[++i] = {static_cast<std::uint16_t>(p), 0, 0, type, 0, 0, script};
        ++runs[i].length;
    }
    // The trailing white space keeps only the room the line left it.
    if (i >= 0 && runs[i].script == 0) runs[i].width = span.trailing_width;
    runs[n] = {};
    return runs;
}

}  // namespace txl_detail

namespace txl_detail {

namespace {

void LinkAfter(txl_run_node** head, txl_run_node** tail, txl_run_node* node) {
    node->next = nullptr;
    if (*tail) (*tail)->next = node;
    else *head = node;
    *tail = node;
}

}  // namespace

void DestroyChain(txl_run_node* node) {
    while (node) {
        txl_run_node* next = node->next;
        DestroyNode(node);
        node = next;
    }
}

txl_run_node* BuildDisplayNode(txl_text* t, const txl_bidi_run& run, std::int32_t room) {
    txl_rich_text* r = Rich(t);
    txl_run_node* head = nullptr;
    txl_run_node* tail = nullptr;
    std::int32_t cur = run.start;
    const std::int32_t end = run.start + run.length;
    std::int32_t left = room;
    while (cur < end) {
        txl_run_node* node = BuildNode(t, cur, end - cur, left, nullptr);
        if (!node) {
            DestroyChain(head);
            return nullptr;
        }
        node->start = static_cast<std::uint16_t>(cur);
        // What does not fit (white space at the end of a line) collapses
        // into the run without glyphs.
        if (node->length == 0) node->length = static_cast<std::uint16_t>(end - cur);
        cur += node->length;
        left -= node->width;
        node->direction = run.direction == 4 ? 4 : 1;
        node->level = run.level;
        node->style = r->style;
        node->extra_height = r->extra_height;
        if (node->direction == 4) {
            txl_run_classes[node->klass % 3].reverse(node);
            node->flags ^= TXL_RUN_REVERSED;
        }
        LinkAfter(&head, &tail, node);
    }
    if (run.direction == 4) {
        // Right to left: the pieces of the run stand in reverse.
        txl_run_node* reversed = nullptr;
        while (head) {
            txl_run_node* next = head->next;
            head->next = reversed;
            reversed = head;
            head = next;
        }
        head = reversed;
    }
    return head;
}

namespace {

// ---- Breaking lines ----

std::uint16_t LineCount(const LineSpan& span) {
    return static_cast<std::uint16_t>(std::max<std::int32_t>(0, span.end - span.first + 1));
}

txl_run_node* BuildChain(txl_text* t, const LineSpan& span, std::uint16_t width, Metrics* m, std::int32_t* total) {
    *total = 0;
    if (span.content_end < span.first) return nullptr;
    txl_bidi_run* runs = LogicalRuns(t, span);
    if (!runs) return nullptr;
    const std::uint8_t mode = TXL_BIDI_DISPLAY_ORDER | (NoWait(t) ? TXL_BIDI_NO_WAIT : 0);
    txl_bidi_run* display = txl_resolve_bidi_types(runs, span.direction, mode);
    os_block_dealloc(runs);
    if (!display) return nullptr;
    std::int32_t count = 0;
    while (display[count].length) ++count;
    auto* chains = static_cast<txl_run_node**>(AllocMode(sizeof(txl_run_node*) * static_cast<std::size_t>(count + 1), NoWait(t)));
    if (!chains) {
        os_block_dealloc(display);
        return nullptr;
    }
    // The white space at the end of the line takes what the others leave.
    std::int32_t content = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (display[i].script == 0) continue;
        chains[i] = BuildDisplayNode(t, display[i], 0xFFFF);
        for (txl_run_node* n = chains[i]; n; n = n->next) content += n->width;
    }
    for (std::int32_t i = 0; i < count; ++i)
        if (display[i].script == 0) chains[i] = BuildDisplayNode(t, display[i], std::max<std::int32_t>(0, width - content));
    txl_run_node* head = nullptr;
    txl_run_node* tail = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        for (txl_run_node* n = chains[i]; n;) {
            txl_run_node* next = n->next;
            *total += n->width;
            m->Raise(n);
            LinkAfter(&head, &tail, n);
            n = next;
        }
    }
    os_block_dealloc(chains);
    os_block_dealloc(display);
    return head;
}

std::uint32_t RichBreakLine(txl_text* t, void* record, std::uint32_t* word, std::uint16_t width) {
    auto* L = static_cast<txl_edit_line*>(record);
    txl_edit_line* N = L + 1;
    if (word) *word = 0;
    const std::uint16_t start = L->start;
    txl_edit_line_reset(L, start, 0);
    const std::uint16_t len = t->source ? t->source->length : 0;
    if (!t->source) {
        txl_edit_line_reset(N, static_cast<std::uint16_t>(len + 1), TXL_WIDTH_END);
        L->height = t->line_height;
        L->ascent = t->ascent;
        L->flags = Rich(t)->direction == 4 ? TXL_EDIT_LINE_RTL : TXL_EDIT_LINE_LTR;
        return TXL_BREAK_END;
    }
    const std::uint16_t saved = SrcPosition(t->source);
    const LineSpan span = MeasureLine(t, start, width, 0, false);
    Metrics m{span.ascent, span.height - span.ascent - Rich(t)->extra_height};
    std::int32_t total = 0;
    L->runs = BuildChain(t, span, width, &m, &total);
    L->width = static_cast<std::uint16_t>(std::clamp(total, 0, 0xFFFC));
    L->count = LineCount(span);
    L->ascent = Byte(m.ascent);
    L->height = Byte(m.ascent + m.descent + Rich(t)->extra_height);
    L->flags = static_cast<std::uint8_t>((span.direction == 4 ? TXL_EDIT_LINE_RTL : TXL_EDIT_LINE_LTR) |
                                         (span.page_break ? TXL_EDIT_LINE_PAGE_BREAK : 0));
    SrcSeek(t->source, saved);
    if (span.at_end) {
        txl_edit_line_reset(N, static_cast<std::uint16_t>(len + 1), TXL_WIDTH_END);
        return TXL_BREAK_END;
    }
    // The next record holds the next line's start, not laid out yet.
    txl_edit_line_reset(N, span.next, 0);
    return 0;
}

std::uint16_t RichBreakLineEx(txl_text* t, void* record, std::uint16_t start, std::uint16_t width, std::uint32_t) {
    auto* rec = static_cast<txl_line_ex*>(record);
    os_block_dealloc(rec->runs);
    os_block_dealloc(rec->display);
    rec->runs = rec->display = nullptr;
    const std::uint16_t limit = rec->end;
    rec->start = start;
    rec->flags &= TXL_LINE_EX_SHORT | TXL_LINE_EX_MARK | TXL_LINE_EX_PAGE_START;
    if (!t->source) {
        rec->end = start;
        rec->width = 0;
        rec->glyphs = 0;
        rec->height = t->line_height;
        rec->ascent = t->ascent;
        if (Rich(t)->direction == 4) rec->flags |= TXL_LINE_EX_RTL;
        return TXL_LINE_EX_END;
    }
    const std::uint16_t saved = SrcPosition(t->source);
    const LineSpan span = MeasureLine(t, start, width, limit, true);
    rec->end = span.end;
    rec->width = span.width;
    rec->glyphs = LineCount(span);
    rec->height = span.height;
    rec->ascent = span.ascent;
    if (span.direction == 4) rec->flags |= TXL_LINE_EX_RTL;
    if (span.page_break) rec->flags |= TXL_LINE_EX_PAGE_BREAK;
    if (span.hyphen) rec->flags |= TXL_LINE_EX_HYPHEN;
    if (span.content_end >= span.first) rec->runs = LogicalRuns(t, span);
    SrcSeek(t->source, saved);
    return span.at_end ? TXL_LINE_EX_END : span.next;
}

// ---- The caret ----

struct SavedSource {
    txl_source* s;
    std::uint16_t position;
    std::int16_t ahead;
    explicit SavedSource(txl_source* src) : s(src), position(src ? SrcPosition(src) : 0), ahead(src ? src->ahead : 0) {}
    void Restore() const {
        if (!s) return;
        SrcSeek(s, position);
        s->ahead = ahead;
    }
};

std::int32_t Offset(txl_text* t, txl_run_node* n, std::int32_t index, GDI_GLYPH* glyph) {
    const txl_script_handler* h = HandlerAt(t->source, n->start);
    return h->caret_offset(n, static_cast<std::uint16_t>(index), 0, t, glyph);
}

// The last character of a line.
std::int32_t LineLast(const txl_line_info* line) {
    const std::int32_t first = line->start == 0 ? 1 : line->start;
    return first + line->count - 1;
}

std::int32_t CaretToX(txl_text* t, txl_caret_span* cs, GDI_GLYPH* glyph) {
    const txl_line_info* line = cs->line;
    const std::int32_t p = cs->position;
    const std::int32_t first = line->start == 0 ? 1 : line->start;
    cs->run = nullptr;
    cs->flags = 0;
    if (glyph) *glyph = GDI_GLYPH{};
    std::int32_t x0 = 0;
    // The run of the character, else the runs of the line's first and last
    // characters drawn.
    txl_run_node* at_first = nullptr;
    txl_run_node* at_last = nullptr;
    std::int32_t x_first = 0, x_last = 0, last_char = -1;
    for (txl_run_node* n = line->runs; n; n = n->next) {
        const std::int32_t a = n->start, b = n->start + n->length - 1;
        if (p >= a && p <= b) {
            const std::int32_t off = Offset(t, n, p - a, glyph);
            const bool rtl = n->direction == 4;
            cs->run = n;
            cs->flags = static_cast<std::uint8_t>((rtl ? TXL_CARET_RTL : 0) | (p == b ? TXL_CARET_RUN_EDGE : 0));
            return rtl ? x0 + n->width - off : x0 + off;
        }
        if (a <= first && first <= b) {
            at_first = n;
            x_first = x0;
        }
        if (b > last_char) {
            last_char = b;
            at_last = n;
            x_last = x0;
        }
        x0 += n->width;
    }
    cs->flags = TXL_CARET_RUN_EDGE;
    if (p < first && at_first) {
        // Before the line's first character: its logical start edge.
        cs->run = at_first;
        if (at_first->direction == 4) {
            cs->flags |= TXL_CARET_RTL;
            return x_first + at_first->width;
        }
        return x_first;
    }
    if (at_last) {
        // After the characters drawn (a line feed): the logical end edge.
        cs->run = at_last;
        if (at_last->direction == 4) {
            cs->flags |= TXL_CARET_RTL;
            return x_last;
        }
        return x_last + at_last->width;
    }
    if (line->direction == 4) cs->flags |= TXL_CARET_RTL;
    return 0;
}

std::uint16_t CaretFromX(txl_text* t, txl_caret_span* cs) {
    const txl_line_info* line = cs->line;
    const std::int32_t x = cs->x;
    std::int32_t best = -1, best_pos = 0, best_x = 0;
    txl_run_node* best_run = nullptr;
    std::int32_t x0 = 0;
    for (txl_run_node* n = line->runs; n; n = n->next) {
        const bool rtl = n->direction == 4;
        for (std::int32_t k = 0; k <= n->length; ++k) {
            const std::int32_t off = k == 0 ? 0 : Offset(t, n, k - 1, nullptr);
            const std::int32_t bx = rtl ? x0 + n->width - off : x0 + off;
            const std::int32_t pos = n->start - 1 + k;
            const std::int32_t d = bx > x ? bx - x : x - bx;
            if (best < 0 || d < best || (d == best && pos > best_pos)) {
                best = d;
                best_pos = pos;
                best_x = bx;
                best_run = n;
            }
        }
        x0 += n->width;
    }
    if (best < 0) {
        // A line without runs: its own position.
        best_pos = line->start == 0 ? 0 : (line->count > 0 ? line->start : line->start - 1);
        best_x = 0;
    }
    cs->run = best_run;
    cs->x = static_cast<std::int16_t>(best_x);
    return static_cast<std::uint16_t>(std::max(best_pos, 0));
}

std::uint32_t RichMeasureSpan(txl_text* t, std::uint16_t limit, std::uint16_t width_limit, txl_span* span,
                              GDI_GLYPH* glyph) {
    if (!span || span->room != TXL_SPAN_CARET) return BaseMeasureSpan(t, limit, width_limit, span, glyph);
    auto* cs = reinterpret_cast<txl_caret_span*>(span);
    if (!cs->line || !t->source) {
        cs->run = nullptr;
        cs->flags = 0;
        cs->x = 0;
        if (glyph) *glyph = GDI_GLYPH{};
        return 0;
    }
    const SavedSource saved(t->source);
    if (cs->mode == TXL_CARET_FROM_X) {
        const std::uint16_t p = CaretFromX(t, cs);
        saved.Restore();
        cs->position = p;
        t->ops->seek(t, p);
        if (glyph) *glyph = GDI_GLYPH{};
        return static_cast<std::uint16_t>(cs->x);
    }
    const std::int32_t x = CaretToX(t, cs, glyph);
    saved.Restore();
    cs->x = static_cast<std::int16_t>(x);
    return static_cast<std::uint16_t>(x);
}

// ---- Visual steps ----

// The caret stops of a line in the order of its reading direction: runs
// in display order from the line's start edge, characters in text order
// inside a run, then the line feed. Answers the number of stops.
std::int32_t Stops(const txl_line_info* line, std::uint16_t* out, std::int32_t room) {
    std::int32_t n = 0;
    const auto add = [&](std::int32_t p) {
        if (n < room) out[n++] = static_cast<std::uint16_t>(p);
    };
    if (line->start == 0) add(0);
    // Runs of one level stand together on screen; each is one stretch of
    // the text, however many glyph runs it took.
    struct Group {
        std::int32_t from, to;
    };
    Group groups[256];
    std::int32_t count = 0;
    std::int32_t last = line->start == 0 ? 0 : line->start - 1;
    const txl_run_node* prev = nullptr;
    for (const txl_run_node* r = line->runs; r; prev = r, r = r->next) {
        const std::int32_t a = r->start, b = r->start + r->length - 1;
        last = std::max(last, b);
        if (prev && prev->level == r->level && count > 0) {
            groups[count - 1].from = std::min(groups[count - 1].from, a);
            groups[count - 1].to = std::max(groups[count - 1].to, b);
        } else if (count < 256) {
            groups[count++] = {a, b};
        }
    }
    const bool rtl = line->direction == 4;
    for (std::int32_t i = 0; i < count; ++i) {
        const Group& g = groups[rtl ? count - 1 - i : i];
        for (std::int32_t p = g.from; p <= g.to; ++p) add(p);
    }
    for (std::int32_t p = last + 1; p <= LineLast(line); ++p) add(p);
    return n;
}

std::uint32_t Step(txl_text* t, bool right, std::uint32_t entry, const txl_line_info* line) {
    if (!line || !t->source) return 0;
    const std::int32_t room = line->count + 2;
    auto* stops = static_cast<std::uint16_t*>(AllocMode(sizeof(std::uint16_t) * static_cast<std::size_t>(room), NoWait(t)));
    if (!stops) return 0;
    const std::int32_t n = Stops(line, stops, room);
    std::uint32_t answer = 0;
    if (entry >= TXL_ENTER_FORWARD && entry <= TXL_ENTER_LAST_RTL) {
        std::int32_t to = -1;
        if (entry == TXL_ENTER_FORWARD) {
            const std::int32_t skip = line->start == 0 ? 1 : 0;
            if (n > skip) to = stops[skip];
        } else if (n > 0) {
            to = stops[n - 1];
        }
        if (to >= 0) {
            t->ops->seek(t, static_cast<std::uint16_t>(to));
            answer = 1;
        }
        os_block_dealloc(stops);
        return answer;
    }
    const bool forward = right != (line->direction == 4);
    const std::int32_t p = t->ops->position(t);
    std::int32_t i = -1;
    for (std::int32_t k = 0; k < n; ++k)
        if (stops[k] == p) i = k;
    std::int32_t to = -1;
    if (forward) {
        if (i < 0) to = n > 0 && p < stops[0] ? stops[0] : -1;
        else if (i + 1 < n) to = stops[i + 1];
        answer = to >= 0 ? 1 : 3;
    } else {
        if (i > 0) to = stops[i - 1];
        answer = to >= 0 ? 1 : 2;
    }
    if (to >= 0) t->ops->seek(t, static_cast<std::uint16_t>(to));
    os_block_dealloc(stops);
    return answer;
}

// The direction of the run under the cursor (control 23).
std::uint32_t RunDirection(txl_text* t, const txl_line_info* line) {
    if (!line || !t->source) return 0;
    txl_caret_span cs{{0, 0, 0, TXL_SPAN_CARET}, line, t->ops->position(t), 0, nullptr, TXL_CARET_TO_X, 0};
    RichMeasureSpan(t, 0, 0, &cs.span, nullptr);
    return cs.run ? cs.run->direction : line->direction;
}

// ---- Directional marks around typing ----
// An input method tells the text before it types (control 19) or deletes
// (control 21) a character and then asks (20, 22) which directional marks
// to put in or take out. The answers keep a neutral character on the side
// of the run it was typed in: where the paragraph's levels would put it at
// the other side's direction, a U+200E or U+200F goes beside it. A mark
// next to the cursor that no longer changes the level of any character of
// its paragraph goes, and the clear key takes a visible character with a
// mark it meets. The mark at a paragraph's start decides the paragraph's
// direction: it is neither put nor taken here.

enum : std::uint32_t {
    kPutLtrMark = 0x01,       // the mark is U+200E
    kPutRtlMark = 0x02,       // the mark is U+200F
    kMarkBeforeTyped = 0x08,  // after typing: the mark goes before the character
    kMarkAfterTyped = 0x10,   //   or after it
    kDropBeforeTyped = 0x20,  // after typing: the mark before the character goes; after deleting: the one before the cursor
    kDropAfterTyped = 0x40,   // after typing: the mark after the character goes; after deleting: the one after the cursor
    kDropOneMore = 0x80,      // after deleting: the character before the cursor goes as well
    kDropNext = 0x100,        // after deleting: the character after the cursor goes
    kLineStateKept = 0xFFFF0000u,
};
enum : std::uint8_t { kToldNothing = 0, kToldTyping = 1, kToldDeleting = 2 };

bool IsMark(txl_char c) { return c == kLrm || c == kRlm; }
std::uint8_t BidiType(txl_char c) { return static_cast<std::uint8_t>(txl_char_property(c, TXL_PROP_BIDI)); }
// The neutral and weak characters that a mark keeps on a run's side; the
// digits keep their own.
bool Keepable(txl_char c) {
    const std::uint8_t t = BidiType(c);
    return t >= TXL_BIDI_PDF && t <= TXL_BIDI_ON && t != TXL_BIDI_EN && t != TXL_BIDI_AN;
}

// The paragraph of the cursor as it would stand after the steps answered
// so far: its characters, the cursor among them, its direction.
class MarkModel {
public:
    MarkModel(const MarkModel&) = delete;
    MarkModel& operator=(const MarkModel&) = delete;
    explicit MarkModel(txl_text* t) : no_wait_(NoWait(t)) {
        const txl_source* s = t->source;
        const std::int32_t cursor = std::min<std::int32_t>(t->ops->position(t), s->length);
        std::int32_t a = cursor;
        while (a >= 1 && !IsTerminator(Ch(s, a))) --a;
        ++a;  // the paragraph's first character
        std::int32_t b = cursor + 1;
        while (b <= s->length && !IsTerminator(Ch(s, b))) ++b;
        b = std::min<std::int32_t>(b, s->length);  // its last, its terminator included
        n_ = std::max(0, b - a + 1);
        cursor_ = cursor - a + 1;
        direction_ = ParagraphDirection(t, static_cast<std::uint16_t>(a));
        const std::size_t room = static_cast<std::size_t>(n_) + 2;
        chars_ = static_cast<txl_char*>(AllocMode(room * sizeof(txl_char), no_wait_));
        types_ = static_cast<std::uint8_t*>(AllocMode(room, no_wait_));
        levels_ = static_cast<std::uint8_t*>(AllocMode(room, no_wait_));
        other_ = static_cast<std::uint8_t*>(AllocMode(room, no_wait_));
        if (chars_)
            for (std::int32_t i = 0; i < n_; ++i) chars_[i] = Ch(s, a + i);
    }
    ~MarkModel() {
        os_block_dealloc(chars_);
        os_block_dealloc(types_);
        os_block_dealloc(levels_);
        os_block_dealloc(other_);
    }
    bool Ready() const { return chars_ && types_ && levels_ && other_; }
    std::int32_t Size() const { return n_; }
    std::int32_t Cursor() const { return cursor_; }
    txl_char At(std::int32_t i) const { return i >= 0 && i < n_ ? chars_[i] : 0; }
    // The paragraph's own mark.
    bool Leading(std::int32_t i) const { return i == 0 && IsMark(chars_[0]); }

    void Erase(std::int32_t i) {
        std::copy(chars_ + i + 1, chars_ + n_, chars_ + i);
        --n_;
        if (cursor_ > i) --cursor_;
    }
    // Puts c at i; the cursor stays before it when it stood at i.
    void Insert(std::int32_t i, txl_char c) {
        std::copy_backward(chars_ + i, chars_ + n_, chars_ + n_ + 1);
        chars_[i] = c;
        ++n_;
        if (cursor_ > i) ++cursor_;
    }

    // 1 or 4: the direction the character at i resolves to.
    std::uint8_t Resolved(std::int32_t i) {
        if (!Levels(-1, levels_)) return 0;
        return (levels_[i] & 1) ? 4 : 1;
    }
    // The direction of the run a character at i stands in as typed: that
    // of the nearest character before it that is not keepable (digits as
    // neutrals see them), with none the nearest after it, else the
    // paragraph's.
    std::uint8_t Side(std::int32_t i) const {
        for (std::int32_t k = i - 1; k >= 0; --k)
            if (!Keepable(chars_[k])) return DirectionOf(k);
        for (std::int32_t k = i + 1; k < n_; ++k)
            if (!Keepable(chars_[k])) return DirectionOf(k);
        return direction_;
    }
    // A mark changes the level of some other character of the paragraph.
    bool Needed(std::int32_t i) {
        if (Leading(i)) return true;
        if (!Levels(-1, levels_) || !Levels(i, other_)) return true;
        for (std::int32_t k = 0, j = 0; k < n_; ++k) {
            if (k == i) continue;
            if (levels_[k] != other_[j++]) return true;
        }
        return false;
    }

private:
    std::uint8_t DirectionOf(std::int32_t k) const {
        switch (BidiType(chars_[k])) {
        case TXL_BIDI_L:
        case TXL_BIDI_LRE:
        case TXL_BIDI_LRO: return 1;
        case TXL_BIDI_EN:
            // European digits after left-to-right text count as it.
            for (std::int32_t j = k - 1; j >= 0; --j) {
                const std::uint8_t t = BidiType(chars_[j]);
                if (t == TXL_BIDI_L) return 1;
                if (t == TXL_BIDI_R || t == TXL_BIDI_AL) return 4;
            }
            return direction_;
        case TXL_BIDI_R:
        case TXL_BIDI_AL:
        case TXL_BIDI_RLE:
        case TXL_BIDI_RLO:
        case TXL_BIDI_AN: return 4;
        default: return direction_;
        }
    }
    // The levels of the characters without the one at `skip` (-1: all).
    bool Levels(std::int32_t skip, std::uint8_t* out) {
        std::int32_t m = 0;
        for (std::int32_t k = 0; k < n_; ++k)
            if (k != skip) types_[m++] = BidiType(chars_[k]);
        return m == 0 || BidiLevels(types_, out, m, direction_ == 4 ? 1 : 0, no_wait_);
    }

    bool no_wait_;
    std::int32_t n_ = 0;
    std::int32_t cursor_ = 0;
    std::uint8_t direction_ = 1;
    txl_char* chars_ = nullptr;
    std::uint8_t* types_ = nullptr;
    std::uint8_t* levels_ = nullptr;
    std::uint8_t* other_ = nullptr;
};

std::uint32_t MarkFor(std::uint8_t direction) { return direction == 4 ? kPutRtlMark : kPutLtrMark; }
txl_char MarkChar(std::uint8_t direction) { return direction == 4 ? kRlm : kLrm; }

// Puts the mark of the character's side at `at` when that brings the
// character at i (its place before the mark went in) to its side.
bool TryMark(MarkModel& m, std::int32_t i, std::int32_t at) {
    if (at <= 0 || at > m.Size()) return false;
    const std::uint8_t side = m.Side(i);
    m.Insert(at, MarkChar(side));
    if (m.Resolved(at <= i ? i + 1 : i) == side) return true;
    m.Erase(at);
    return false;
}

// Before typing or deleting: what stands at the cursor now.
std::uint32_t Tell(txl_text* t, std::uint8_t what) {
    txl_rich_text* r = Rich(t);
    r->told = kToldNothing;
    if (!t->source) return 0;
    const std::uint16_t p = t->ops->position(t);
    r->told = what;
    r->told_position = p;
    r->told_length = t->source->length;
    r->told_char = Ch(t->source, p);
    return 0;
}

// After typing one character before the cursor.
std::uint32_t AfterTyping(txl_text* t) {
    txl_rich_text* r = Rich(t);
    const bool told = r->told == kToldTyping;
    r->told = kToldNothing;
    const txl_source* s = t->source;
    if (!told || !s) return 0;
    const std::uint16_t p = t->ops->position(t);
    if (s->length != r->told_length + 1 || p != r->told_position + 1) return 0;  // nothing went in
    const txl_char typed = Ch(s, p);
    if (IsMark(typed) || IsTerminator(typed)) return 0;
    MarkModel m(t);
    if (!m.Ready() || m.Cursor() < 1) return 0;
    std::int32_t i = m.Cursor() - 1;
    std::uint32_t answer = 0;
    if (IsMark(m.At(i + 1)) && !m.Needed(i + 1)) {
        m.Erase(i + 1);
        answer |= kDropAfterTyped;
    }
    if (IsMark(m.At(i - 1)) && !m.Needed(i - 1)) {
        m.Erase(i - 1);
        --i;
        answer |= kDropBeforeTyped;
    }
    if (Keepable(typed) && m.Resolved(i) != m.Side(i)) {
        const std::uint32_t mark = MarkFor(m.Side(i));
        if (TryMark(m, i, i + 1)) answer |= mark | kMarkAfterTyped;
        else if (TryMark(m, i, i)) answer |= mark | kMarkBeforeTyped;
    }
    return answer;
}

// After deleting the character before the cursor.
std::uint32_t AfterDeleting(txl_text* t) {
    txl_rich_text* r = Rich(t);
    const bool told = r->told == kToldDeleting;
    r->told = kToldNothing;
    const txl_source* s = t->source;
    if (!told || !s) return kLineStateKept;
    const std::uint16_t p = t->ops->position(t);
    if (s->length + 1 != r->told_length || p + 1 != r->told_position) return kLineStateKept;  // nothing went
    MarkModel m(t);
    if (!m.Ready()) return kLineStateKept;
    std::uint32_t answer = kLineStateKept;
    // A mark alone is nothing to see: the character before it goes too.
    if (IsMark(r->told_char) && m.Cursor() >= 1 && !m.Leading(m.Cursor() - 1)) {
        m.Erase(m.Cursor() - 1);
        answer |= kDropOneMore;
    }
    const std::int32_t q = m.Cursor();
    if (q >= 1 && IsMark(m.At(q)) && !m.Needed(q)) {
        m.Erase(q);
        answer |= (answer & kDropOneMore) ? kDropAfterTyped : kDropNext;
    }
    if (q >= 2 && IsMark(m.At(q - 1)) && !m.Needed(q - 1)) {
        m.Erase(q - 1);
        answer |= kDropBeforeTyped;
    }
    // A mark at the cursor for the neutral before it or after it. (With a
    // mark dropped after the cursor last, none can go in before it.)
    if (answer & kDropAfterTyped) return answer;
    const std::int32_t c = m.Cursor();
    for (const std::int32_t i : {c - 1, c}) {
        if (i < 0 || i >= m.Size() || !Keepable(m.At(i)) || IsTerminator(m.At(i))) continue;
        if (m.Resolved(i) == m.Side(i)) continue;
        const std::uint32_t mark = MarkFor(m.Side(i));
        if (TryMark(m, i, c)) {
            answer |= mark;
            break;
        }
    }
    return answer;
}

// ---- The truncation mark ----

std::uint32_t BuildMark(txl_text* t, std::uint16_t width) {
    txl_rich_text* r = Rich(t);
    DestroyChain(r->mark);
    r->mark = nullptr;
    if (!r->mark_text) return 1;
    std::int32_t len = 0;
    while (len < 255 && r->mark_text[len] != 0) ++len;
    txl_source* s = txl_source_new(NoWait(t) ? -(len + 1) : len + 1);
    if (!s) return 0;
    for (std::int32_t i = 0; i < len; ++i) s->ops->insert_advance(s, r->mark_text[i]);
    SrcSeek(s, 1);
    const std::uint8_t mode = t->mode;
    if (mode == TXL_MODE_CHOOSING) t->mode = 0;
    txl_run_request req{0, width, static_cast<std::uint16_t>(len)};
    r->mark = len > 0 ? txl_default_handler.build_run(t, s, &req, nullptr) : nullptr;
    t->mode = mode;
    if (r->mark) {
        r->mark->next = nullptr;
        r->mark->style = r->style;
    }
    txl_source_destroy(s);
    return 1;
}

// ---- The class ----

txl_text* RichCreate(const gdi_font_record* font, std::uint8_t spacing, void* source, std::int32_t size) {
    const std::int32_t minimum = static_cast<std::int32_t>(sizeof(txl_rich_text));
    const std::int32_t n = size < 0 ? -std::max(-size, minimum) : std::max(size, minimum);
    txl_text* t = txl_base_text_class.create(font, spacing, source, n);
    if (!t) return nullptr;
    t->ops = &txl_rich_text_class;
    txl_rich_text* r = Rich(t);
    r->direction = 1;
    return t;
}

void RichDestroy(txl_text* t) {
    DestroyChain(Rich(t)->mark);
    Rich(t)->mark = nullptr;
    BaseDestroy(t);
}

std::uint32_t RichControl(txl_text* t, std::uint16_t op, std::uint32_t arg, void* ptr) {
    txl_rich_text* r = Rich(t);
    switch (op) {
    case 2: {
        const auto* font = static_cast<const gdi_font_record*>(ptr);
        const bool changed = (font && font != t->font) || static_cast<std::uint8_t>(arg) != t->spacing;
        BaseControl(t, 2, arg, ptr);
        return changed ? 1 : 0;
    }
    case 3:
    case 26:
        if (!ptr) return 0;
        t->source = static_cast<txl_source*>(ptr);
        return 1;
    case 5:
    case 6: {
        const std::uint8_t d = arg == 4 ? 4 : 1;
        const bool changed = d != r->direction;
        r->direction = d;
        return changed ? 1 : 0;
    }
    case 7: {
        const bool changed = static_cast<std::uint8_t>(arg) != r->extra_height;
        r->extra_height = static_cast<std::uint8_t>(arg);
        return changed ? 1 : 0;
    }
    case 8: {
        const std::uint32_t old = r->style;
        r->style = arg == 0 ? 0 : (r->style | arg);
        if (r->mark) r->mark->style = r->style;
        return r->style != old ? 1 : 0;
    }
    case 10:
        return 0;
    case 17:
    case 18:
        return Step(t, op == 18, arg, static_cast<const txl_line_info*>(ptr));
    case 19:
        return Tell(t, kToldTyping);
    case 20:
        return AfterTyping(t);
    case 21:
        return Tell(t, kToldDeleting);
    case 22:
        return AfterDeleting(t);
    case 23:
        return RunDirection(t, static_cast<const txl_line_info*>(ptr));
    case 25:
        if (arg == 0) {
            const bool had = r->mark_text != nullptr || r->mark != nullptr;
            r->mark_text = nullptr;
            BuildMark(t, 0);
            return had ? 1 : 0;
        }
        r->mark_text = static_cast<const txl_char*>(ptr);
        return BuildMark(t, static_cast<std::uint16_t>(arg >> 16));
    case 27:
        return r->mark_text ? BuildMark(t, static_cast<std::uint16_t>(arg)) : 0;
    default:
        return BaseControl(t, op, arg, ptr);
    }
}

}  // namespace

}  // namespace txl_detail

using namespace txl_detail;

void txl_edit_line_reset(txl_edit_line* line, std::uint16_t start, std::uint16_t marker) {
    if (!line) return;
    DestroyChain(line->runs);
    line->runs = nullptr;
    line->start = start;
    line->width = marker;
    line->count = 0;
    line->height = 0;
    line->ascent = 0;
    if (marker != TXL_WIDTH_BREAK_AGAIN) line->flags = 0;
}

std::uint8_t txl_rich_char_kind(txl_text* text, std::uint16_t position) {
    if (!text || !text->source) return 0;
    const txl_char c = Ch(text->source, position);
    return c == kLrm || c == kRlm ? TXL_KIND_DIRECTION_MARK : 0;
}

const txl_text_ops txl_rich_text_class = {
    RichCreate,      RichDestroy,     BaseReset,        BaseRewind,     RichMeasureSpan,
    RichBreakLine,   BaseSeek,        BasePosition,     BaseMark,       BaseLength,
    BasePrevChar,    BaseNextChar,    BaseCurrentChar,  BaseSetChangedFrom, BaseChangedFrom,
    BaseDrawRun,     BaseMeasureChar, RichControl,      RichBreakLineEx,
};
