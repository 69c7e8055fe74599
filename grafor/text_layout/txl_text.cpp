// The base text class: reads a text source character by character,
// measures characters in its font, breaks lines and draws runs. Every
// reading goes through the object's own table, so derived classes that
// change what a position or a character is (number text, template text,
// password masking) get the line breaking and drawing of this class.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"

namespace txl_detail {

// A zero at the position is not yet taken as the end: next_char is tried once, and a zero from
// that too ends the caller's loop.
txl_char Begin(txl_text* t, std::uint16_t position) {
    t->ops->seek(t, position);
    txl_char c = t->ops->current_char(t);
    if (c == 0) c = t->ops->next_char(t, c);
    return c;
}

// The space glyph supplies the ascent and line height cached for the whole font. These fields go
// stale when t->font changes, so BaseReset and BaseControl call this again after storing a font.
void MeasureFont(txl_text* t) {
    GDI_GLYPH g{};
    font_get_glyph(t->font, &g, kSpace);
    t->space_width = Byte(gdi_glyph_advance(g));
    t->ascent = g.ascent;
    t->line_height = g.height;
}

// The low four bits of placement choose which of height h, ascent a and spacing s move y1 and y2.
// With h=12, a=9, s=2 and spacing on, h becomes 14 and a 11; placement 5 then adds 2 to y1 and 14
// to y2. The answer packs h, a and s into bytes 0, 1 and 2, here 0x020B0E.
std::uint32_t PlaceMetrics(std::int32_t h, std::int32_t a, std::int32_t s, bool with_spacing, std::uint8_t placement,
                           std::int16_t* y1, std::int16_t* y2) {
    if (with_spacing) {
        h += s;
        a += s;
    }
    std::int32_t d1 = 0, d2 = 0;
    switch (placement & 0x0F) {
    case 0: break;
    case 1: d1 = d2 = h; break;
    case 2: d1 = d2 = a; break;
    case 4: d1 = d2 = s; break;
    case 5: d1 = s; d2 = h; break;
    case 6: d1 = s; d2 = a; break;
    default: d1 = a; d2 = h; break;
    }
    // Both are in-out values: the offset is added to what the caller put there, such as the top of
    // a line.
    if (y1) *y1 = static_cast<std::int16_t>(*y1 + d1);
    if (y2) *y2 = static_cast<std::int16_t>(*y2 + d2);
    return static_cast<std::uint32_t>(Byte(h)) | static_cast<std::uint32_t>(Byte(a)) << 8 |
           static_cast<std::uint32_t>(Byte(s)) << 16;
}

// The font and the source are stored as plain pointers and BaseDestroy frees just the text block,
// so both must outlive the object.
txl_text* BaseCreate(const gdi_font_record* font, std::uint8_t spacing, void* source, std::int32_t size) {
    auto* t = static_cast<txl_text*>(Alloc(size, sizeof(txl_text)));
    if (!t) return nullptr;
    t->ops = &txl_base_text_class;
    t->font = font;
    t->spacing = spacing;
    t->source = static_cast<txl_source*>(source);
    t->mark = TXL_NO_POSITION;
    MeasureFont(t);
    return t;
}

void BaseDestroy(txl_text* t) { os_block_dealloc(t); }

void BaseReset(txl_text* t, std::uint8_t mode, std::uint8_t spacing, const gdi_font_record* font) {
    // This must come before the cursor is read again below: it reports the change at the cursor
    // cached by the previous reset, and just when that reset had set a mode other than 0.
    if (t->mode != 0 && t->source) t->ops->set_changed_from(t, t->cursor);
    if (font && font != t->font) {
        t->font = font;
        MeasureFont(t);
    }
    if (spacing) t->spacing = spacing;
    // While choosing, the width reserved at the cursor survives the reset; BaseBreakLine can then
    // widen it but not narrow it.
    if (mode != TXL_MODE_CHOOSING) t->cursor_width = 0;
    t->mode = mode;
    if (!t->source) return;
    t->length = t->ops->length(t);
    t->cursor = t->ops->position(t);
    t->mark = t->ops->mark(t);
}

// Goes back to the cursor cached by the last reset, wherever measuring or drawing has moved the
// source since.
void BaseRewind(txl_text* t) { t->ops->seek(t, t->cursor); }

void BaseSeek(txl_text* t, std::uint16_t position) {
    if (t->source) SrcSeek(t->source, position);
}

std::uint16_t BasePosition(txl_text* t) { return t->source ? SrcPosition(t->source) : 0; }

std::uint16_t BaseMark(txl_text* t) { return t->source ? SrcMark(t->source) : TXL_NO_POSITION; }

std::uint16_t BaseLength(txl_text* t) { return t->source ? t->source->length : 0; }

std::uint8_t StepWithHandlerOf(txl_char ch, txl_source* s, std::uint8_t code) {
    return txl_handler_for(txl_char_class(ch))->step(s, code);
}

// The handler is picked by the class of the current character, so a step back follows that
// script's own cluster rules. An answer of 128 or more counts as failure and reads as 0.
txl_char BasePrevChar(txl_text* t, txl_char current) {
    if (!t->source) return 0;
    if (StepWithHandlerOf(current, t->source, TXL_STEP_BACK) >= 128) return 0;
    return t->ops->current_char(t);
}

txl_char BaseNextChar(txl_text* t, txl_char) {
    if (!t->source || SrcForward(t->source) == 0) return 0;
    return t->ops->current_char(t);
}

txl_char BaseCurrentChar(txl_text* t) {
    if (!t->source) return 0;
    const txl_char c = SrcCurrent(t->source);
    if (c == 0 || !(t->flags2 & TXL_TEXT2_PASSWORD)) return c;
    // The character being chosen at the cursor stays readable; other positions show the asterisk.
    if (t->mode == TXL_MODE_CHOOSING && SrcPosition(t->source) == t->cursor) return c;
    return '*';
}

// Keeps the lowest changed position. With 7 stored, a report of 12 leaves 7, while a report of 3
// replaces it.
void BaseSetChangedFrom(txl_text* t, std::uint16_t position) {
    txl_source* s = t->source;
    if (!s) return;
    std::uint16_t v = 0;
    if (s->ops->position(s, TXL_SRC_POS_TAKE_CHANGED, &v) == TXL_DONE && v < position) position = v;
    s->ops->position(s, TXL_SRC_POS_SET_CHANGED, &position);
}

// An empty source answers 0, so it counts as changed from the start, while TXL_AT_END means that
// nothing changed.
std::uint16_t BaseChangedFrom(txl_text* t) {
    txl_source* s = t->source;
    if (!s) return TXL_UNCHANGED;
    std::uint16_t v = 0;
    const std::uint8_t r = s->ops->position(s, TXL_SRC_POS_TAKE_CHANGED, &v);
    if (r == TXL_AT_END) return TXL_UNCHANGED;
    if (r == TXL_EMPTY) return 0;
    return v;
}

// On entry *width holds the room left on the line, which matters for a space alone; on return it
// holds the width taken. A space 6 wide with 4 left measures 4. The returned width carries
// TXL_CHAR_BREAKS for a zero or a break character.
std::uint32_t BaseMeasureChar(txl_text* t, const gdi_font_record* font, txl_char ch, std::uint16_t* width,
                              GDI_GLYPH* glyph) {
    GDI_GLYPH g{};
    font_get_glyph(font ? font : t->font, &g, ch);
    std::uint32_t w = static_cast<std::uint32_t>(Advance(g));
    // A space may hang into what is left of the line.
    if (ch == kSpace && width && w > *width) w = *width;
    if (width) *width = static_cast<std::uint16_t>(w);
    if (glyph) *glyph = g;
    return w | (ch == 0 || IsBreak(ch) ? TXL_CHAR_BREAKS : 0);
}

namespace {

std::uint16_t Room(std::int32_t room) { return static_cast<std::uint16_t>(std::clamp(room, 0, 0xFFFF)); }

// The width stops at 0xFFFC to stay clear of the special width values, and masking the count with
// 0x7FFF removes the carry flag before adding.
void AddTo(txl_line* l, std::int32_t width, std::int32_t count) {
    l->width = static_cast<std::uint16_t>(std::clamp(l->width + width, 0, 0xFFFC));
    l->count = static_cast<std::uint16_t>(std::min((l->count & 0x7FFF) + count, 0x7FFF));
}

}  // namespace

// The record must be the first of two adjacent txl_line entries: L is the line being filled, N
// gathers the word not yet known to fit and becomes the next line. With width 8 and characters 1
// wide, "hello world" gives L "hello " with count 6, and N starts at 6 with width 2, count 2 and
// the carry flag for "wo". The next call continues at "r" without measuring "wo" again.
std::uint32_t BaseBreakLine(txl_text* t, void* record, std::uint32_t* word, std::uint16_t width) {
    auto* L = static_cast<txl_line*>(record);
    txl_line* N = L + 1;
    const txl_text_ops* ops = t->ops;
    txl_char c;
    if (L->width != TXL_WIDTH_BREAK_AGAIN && (L->count & TXL_COUNT_CARRY)) {
        // Go on with the word part carried over from the line before.
        *N = {L->start, L->width, static_cast<std::uint16_t>(L->count & 0x7FFF)};
        if (N->width >= TXL_WIDTH_BREAK_AGAIN) N->width = 0;
        *L = {L->start, 0, 0};
        c = Begin(t, N->start);
        for (std::uint16_t i = 0; i < N->count && c != 0; ++i) c = ops->next_char(t, c);
    } else {
        *L = {L->start, 0, 0};
        *N = {L->start, 0, 0};
        c = Begin(t, L->start);
    }
    for (;;) {
        if (c == 0) {
            AddTo(L, N->width, N->count);
            *N = {static_cast<std::uint16_t>(ops->length(t) + 1), TXL_WIDTH_END, 0};
            if (word) *word = 0;
            return TXL_BREAK_END;
        }
        const std::uint16_t p = ops->position(t);
        const std::int32_t room = static_cast<std::int32_t>(width) - L->width - N->width;
        std::uint16_t w16 = Room(room);
        ops->measure_char(t, nullptr, c, &w16, nullptr);
        std::int32_t w = w16;
        const bool line_feed = c == kLineFeed;
        // The character at the cursor takes at least the widest width seen there so far, so a
        // narrower candidate does not pull the following text back.
        if (!line_feed && p == t->cursor) {
            w = std::max<std::int32_t>(w, t->cursor_width);
            t->cursor_width = static_cast<std::uint16_t>(w);
        }
        const bool opportunity = line_feed || (c == kSpace && !(t->flags & TXL_TEXT_SINGLE_LINE));
        const bool line_empty = (L->count & 0x7FFF) == 0 && (N->count & 0x7FFF) == 0;
        if (line_feed && line_empty && L->start != 0) w = 0;
        // A character wider than an empty line is taken all the same, so
        // that every line holds at least one character.
        if (w > room && !line_empty) {
            // A word that fills the line alone is cut here: twelve letters 1 wide in width 8 leave
            // eight in L, and N starts at 8. Otherwise the whole word stays in N and moves to the
            // next line.
            if ((L->count & 0x7FFF) == 0 || opportunity) {
                AddTo(L, N->width, N->count);
                *N = {p, 0, 0};
            }
            if (N->count) N->count |= TXL_COUNT_CARRY;
            if (word) *word = N->count;
            return 0;
        }
        if (opportunity) {
            AddTo(L, N->width + w, N->count + 1);
            // The position is read after the step, so the next line starts behind the space or
            // line feed, which itself belongs to L.
            c = ops->next_char(t, c);
            *N = {ops->position(t), 0, 0};
            if (line_feed) {
                if (word) *word = 0;
                return 0;
            }
        } else {
            AddTo(N, w, 1);
            c = ops->next_char(t, c);
        }
    }
}

std::uint32_t BaseMeasureSpan(txl_text* t, std::uint16_t limit, std::uint16_t width_limit, txl_span* span,
                              GDI_GLYPH* glyph) {
    const txl_text_ops* ops = t->ops;
    span->width = 0;
    span->count = 0;
    txl_char c = Begin(t, span->start);
    GDI_GLYPH g{};
    while (c != 0) {
        const std::uint16_t p = ops->position(t);
        std::uint16_t w16 = Room(static_cast<std::int32_t>(width_limit) - span->width);
        ops->measure_char(t, nullptr, c, &w16, &g);
        // The character is measured before the limit is tested, so at the limit g already
        // describes the character standing there. MeasureTo relies on this for its width.
        if (p >= limit || span->count >= span->room) break;
        std::int32_t w = w16;
        if (IsBreak(c) && p == span->start && span->start != 0) w = 0;
        if (span->width + w > width_limit) break;
        span->width = static_cast<std::uint16_t>(span->width + w);
        ++span->count;
        c = ops->next_char(t, c);
        // Clearing the glyph makes a span that runs into the end of the text report an empty one,
        // not the last character's.
        g = GDI_GLYPH{};
    }
    if (glyph) *glyph = g;
    return span->width;
}

// Reads from the text's current position, so the caller must seek to the start of the run first.
// If the buffer cannot be allocated, nothing is drawn.
void BaseDrawRun(txl_text* t, std::uint8_t flags, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, txl_run* run) {
    if (!run || run->count == 0) return;
    const txl_text_ops* ops = t->ops;
    const std::uint16_t start = ops->position(t);
    auto* buffer = static_cast<txl_char*>(AllocMode((run->count + 1u) * sizeof(txl_char), t->mode == TXL_MODE_NO_WAIT));
    if (!buffer) return;
    run->buffer = buffer;
    std::uint16_t n = 0;
    txl_char c = ops->current_char(t);
    if (c == 0) c = ops->next_char(t, c);
    while (c != 0 && n < run->count) {
        buffer[n++] = c;
        if (n < run->count) c = ops->next_char(t, c);
    }
    std::uint16_t first = 0;
    if ((flags & TXL_RUN_SKIP_LEADING) && n > 0 && IsBreak(buffer[0]) && start != 0) first = 1;
    // Comparing n with first keeps a run of one break character from being dropped at both ends,
    // which would make the length negative.
    if ((flags & TXL_RUN_SKIP_TRAILING) && n > first && IsBreak(buffer[n - 1])) --n;
    const GDI_TEXT_STR str{run->font ? run->font : t->font, buffer, run->x, run->y, first,
                           static_cast<std::uint16_t>(n - first), GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
    gdi_text(disp, ctx, &str);
    run->buffer = nullptr;
    os_block_dealloc(buffer);
}

std::uint32_t BaseControl(txl_text* t, std::uint16_t op, std::uint32_t arg, void* ptr) {
    switch (op) {
    case 0:
    case 1:
        return arg;
    case 2: {
        const auto* font = static_cast<const gdi_font_record*>(ptr);
        const bool changed = font && font != t->font;
        if (font) t->font = font;
        t->spacing = static_cast<std::uint8_t>(arg);
        MeasureFont(t);
        return changed ? 1 : 0;
    }
    case 4:
        MeasureFont(t);
        return 0;
    case 8: {
        const std::uint8_t old = t->flags;
        // An argument of 0 clears all flags and other values are added to those set, so dropping a
        // single flag takes two calls. The old flags are returned for restoring.
        t->flags = arg == 0 ? 0 : static_cast<std::uint8_t>(t->flags | arg);
        return old;
    }
    // The base text has no pending item. Format and Draw test the low byte of this answer, so 0
    // switches off their handling of it.
    case 14:
        if (ptr) *static_cast<const txl_char**>(ptr) = nullptr;
        return 0;
    default:
        return 0;
    }
}

std::uint16_t BaseBreakLineEx(txl_text*, void*, std::uint16_t, std::uint16_t, std::uint32_t) { return 0; }

}  // namespace txl_detail

using namespace txl_detail;

// The entries are matched by position, so their order must follow the members of txl_text_ops.
const txl_text_ops txl_base_text_class = {
    BaseCreate,     BaseDestroy,     BaseReset,        BaseRewind,     BaseMeasureSpan,
    BaseBreakLine,  BaseSeek,        BasePosition,     BaseMark,       BaseLength,
    BasePrevChar,   BaseNextChar,    BaseCurrentChar,  BaseSetChangedFrom, BaseChangedFrom,
    BaseDrawRun,    BaseMeasureChar, BaseControl,      BaseBreakLineEx,
};
