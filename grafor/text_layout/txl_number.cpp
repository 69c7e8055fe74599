// The number text: reads its text from the end, so that a bottom-up
// controller keeps the last digit typed at the bottom right; keeps a display
// copy with digit groups separated by the grouping rules, maps the cursor
// between copy and plain text, and shows an item string and a template.
#include <algorithm>

#include "text.h"
#include "txl.h"
#include "txl_internal.h"
#include "ucs2.h"
#include "user_setting.h"

namespace {

using namespace txl_detail;

// ---- The built-in grouping rules ----

constexpr std::uint8_t kTwoToNine[] = {12, '2', '9', 0};
constexpr std::uint8_t kOne[] = {'1', 0};
constexpr std::uint8_t kZeroOneOne[] = {'0', '1', '1', 0};
// An action word has the position in its low byte and the action in the bits above; action 1
// inserts the word that follows it.
constexpr std::uint16_t kInsert = 1 << 8;
// Turns 5551234 into 555 1234.
constexpr std::uint16_t kAfter3[] = {kInsert | 3, ' ', 0};
constexpr std::uint16_t kAfter3And6[] = {kInsert | 3, ' ', kInsert | 6, ' ', 0};
constexpr std::uint16_t kAfter1And4[] = {kInsert | 1, ' ', kInsert | 4, ' ', 0};
// Turns 15551234567 into 1 555 123 4567.
constexpr std::uint16_t kAfter1And4And7[] = {kInsert | 1, ' ', kInsert | 4, ' ', kInsert | 7, ' ', 0};

// A rule names its pattern, the smallest and largest count of leading digits, and its actions.
constexpr txl_group_rule kRule0{kTwoToNine, 4, 7, kAfter3};
constexpr txl_group_rule kRule1{kTwoToNine, 8, 255, kAfter3And6};
constexpr txl_group_rule kRule2{kOne, 5, 8, kAfter1And4};
// Eight digits also satisfy rule 2, which stands earlier in the table and wins; in effect this
// rule starts at nine.
constexpr txl_group_rule kRule3{kOne, 8, 255, kAfter1And4And7};
constexpr txl_group_rule kRule4{kZeroOneOne, 4, 255, kAfter3};

// The cast relies on the object having been allocated with the full number text size, which Create
// ensures.
txl_number_text* N(txl_text* t) { return reinterpret_cast<txl_number_text*>(t); }

std::uint16_t Len(txl_text* t) { return t->source ? t->source->length : 0; }

// 1 matches, 0 does not, -1 the pattern is not valid.
int Matches(const std::uint8_t* pattern, txl_source* s) {
    // The text is 1-based and the pattern is a prefix, so characters beyond it are not looked at.
    // Past the end of the text c is 0, which fails every kind of test.
    std::uint16_t i = 1;
    for (const std::uint8_t* p = pattern; *p; ++i) {
        const txl_char c = i <= s->length ? s->chars[i] : 0;
        bool ok;
        if (*p >= '0' && *p <= '9') {
            ok = c == *p;
            ++p;
        } else if (*p == 255) {
            // 255 accepts any character, 10 any character except the byte after it, and 12 a range
            // given by the two bytes after it, so 12, '2', '9' accepts 2 to 9.
            ok = c != 0;
            ++p;
        } else if (*p == 10) {
            if (!p[1]) return -1;
            ok = c != 0 && c != p[1];
            p += 2;
        } else if (*p == 12) {
            if (!p[1] || !p[2]) return -1;
            ok = c >= p[1] && c <= p[2];
            p += 3;
        } else {
            return -1;
        }
        if (!ok) return 0;
    }
    return 1;
}

// A position of the plain text moved by the characters inserted (+1) or
// dropped (-1) before it.
void Shift(std::uint16_t plain_pos, std::int32_t* moved, std::uint16_t at, int by) {
    // The test uses the untouched plain position while the movement is summed up apart, so several
    // actions add up properly. With an insertion after 3 characters, position 3 stays and position
    // 4 moves by one.
    if (plain_pos != TXL_NO_POSITION && plain_pos > at) *moved += by;
}
std::uint16_t Moved(std::uint16_t plain_pos, std::int32_t moved) {
    // TXL_NO_POSITION means there is no mark or cursor and must pass through unmoved.
    return plain_pos == TXL_NO_POSITION ? plain_pos : static_cast<std::uint16_t>(std::max(0, plain_pos + moved));
}

}  // namespace

namespace txl_detail {

// Applies the rules to plain into copy; the rule index caches the result.
// Answers 1 when a rule matched.
std::uint32_t ApplyRules(const txl_group_rule* const* rules, txl_group_request* req, std::uint16_t* rule_index) {
    // Picks a rule by the run of leading digits and the pattern, then writes the plain text into
    // the copy while carrying out the rule's actions. On failure the copy is left empty and the
    // request's cursor and mark keep their values.
    txl_source* plain = req->plain;
    txl_source* copy = req->copy;
    if (!plain || !copy) return 0;
    if (!rules) rules = txl_group_rules_builtin;
    const std::uint16_t saved = SrcPosition(plain);
    copy->ops->control(copy, TXL_SRC_CONTROL_CLEAR, 0);
    std::uint16_t digits = 0;
    while (digits < plain->length && ucs2_isdigit(plain->chars[digits + 1])) ++digits;
    std::int32_t chosen = -1;
    // TXL_NO_POSITION in the index means that no search has been made, 0xFFFE that a search found
    // nothing. Both answers are reused as long as the text is unchanged.
    if (*rule_index != TXL_NO_POSITION && req->changed == TXL_UNCHANGED) {
        if (*rule_index != 0xFFFE) chosen = *rule_index;
    } else {
        for (std::int32_t i = 0; rules[i]; ++i) {
            const txl_group_rule* r = rules[i];
            if (digits < r->min_digits || digits > r->max_digits) continue;
            const int m = Matches(r->pattern, plain);
            // An invalid pattern ends the search without a rule; later rules are not tried.
            if (m < 0) break;
            if (m == 1) {
                chosen = i;
                break;
            }
        }
    }
    bool ok = chosen >= 0;
    const std::uint16_t cursor = req->cursor, mark = req->mark;
    std::int32_t cursor_moved = 0, mark_moved = 0;
    std::uint16_t copied = 0;
    // Brings the copy up to plain position p and does nothing when it is already there. An answer
    // of 128 or more from the source is a failure.
    const auto copy_to = [&](std::uint16_t p) {
        while (copied < p && copied < plain->length) {
            if (copy->ops->insert_advance(copy, plain->chars[++copied]) >= 128) ok = false;
        }
    };
    if (ok) {
        for (const std::uint16_t* a = rules[chosen]->actions; *a && ok; ++a) {
            const std::uint16_t word = *a;
            std::int32_t p = word & 0xFF;
            // The top bit counts from the end of the digits: with 10 digits, 4 gives position 6.
            if (word & 0x8000) p = digits - p;
            const std::uint16_t action = (word >> 8) & 0x7F;
            // Actions must come in ascending order. One that goes back or lies past the text ends
            // the list without failing, and the remaining characters are copied as they are.
            if (p < copied || p > plain->length) break;
            copy_to(static_cast<std::uint16_t>(p));
            // Action 1 inserts a character and 3 replaces one. Both take it from the next word,
            // which therefore may not be 0.
            if (action == 1 || action == 3) {
                if (!a[1]) {
                    ok = false;
                    break;
                }
                if (action == 3 && copied < plain->length) {
                    // Stepping over the plain character makes the inserted one its replacement.
                    // The length is unchanged, so cursor and mark need no shift.
                    ++copied;
                } else if (action == 3) {
                    ok = false;
                    break;
                }
                if (copy->ops->insert_advance(copy, *++a) >= 128) ok = false;
                if (action == 1) {
                    Shift(cursor, &cursor_moved, static_cast<std::uint16_t>(p), 1);
                    Shift(mark, &mark_moved, static_cast<std::uint16_t>(p), 1);
                }
            } else if (action == 2) {
                // Action 2 drops the character after p, so later positions move back by one.
                if (copied < plain->length) ++copied;
                Shift(cursor, &cursor_moved, static_cast<std::uint16_t>(p), -1);
                Shift(mark, &mark_moved, static_cast<std::uint16_t>(p), -1);
            }
        }
    }
    if (ok) copy_to(plain->length);
    SrcSeek(plain, saved);
    if (!ok) {
        // Remembering 0xFFFE below lets the next call with an unchanged text skip the search.
        copy->ops->control(copy, TXL_SRC_CONTROL_CLEAR, 0);
        *rule_index = 0xFFFE;
        return 0;
    }
    *rule_index = static_cast<std::uint16_t>(chosen);
    // For 5551234 with the cursor at 5, the space after 3 makes it 6 in the copy.
    req->cursor = Moved(cursor, cursor_moved);
    req->mark = Moved(mark, mark_moved);
    return 1;
}

}  // namespace txl_detail

// The order is the priority, since the first match wins, and the null pointer ends the search.
const txl_group_rule* const txl_group_rules_builtin[] = {&kRule0, &kRule1, &kRule2, &kRule3, &kRule4, nullptr};

namespace {

// The source is either the plain text itself or a copy made here, and the comparison keeps the
// plain text from being destroyed. Afterwards the source is the plain text in both cases.
void DropCopy(txl_number_text* n) {
    if (n->base.source && n->base.source != n->plain) txl_source_destroy(n->base.source);
    n->base.source = n->plain;
}

void SetChangedFrom(txl_text* t, std::uint16_t p) {
    txl_source* s = t->source;
    const std::uint16_t len = Len(t);
    if (!s || p > len) return;
    // Text positions count from the end of the source. With length 10, text position 4 is source
    // position 6.
    std::uint16_t v = static_cast<std::uint16_t>(len - p);
    std::uint16_t old = 0;
    // An earlier change is merged: the larger source position is nearer the end and so comes first
    // in reading order. With 6 new and 8 old, 8 stays.
    if (s->ops->position(s, TXL_SRC_POS_TAKE_CHANGED, &old) == TXL_DONE && old > v) v = old;
    s->ops->position(s, TXL_SRC_POS_SET_CHANGED, &v);
}

std::uint16_t ChangedFrom(txl_text* t) {
    // Turns the source's change position round again and translates its special answers: at the
    // end means unchanged, empty means changed from 0.
    txl_source* s = t->source;
    if (!s) return TXL_UNCHANGED;
    std::uint16_t v = 0;
    const std::uint8_t r = s->ops->position(s, TXL_SRC_POS_TAKE_CHANGED, &v);
    if (r == TXL_AT_END) return TXL_UNCHANGED;
    if (r == TXL_EMPTY) return 0;
    return static_cast<std::uint16_t>(std::max(0, Len(t) - v));
}

txl_text* Create(const gdi_font_record* font, std::uint8_t spacing, void* source, std::int32_t size) {
    const std::int32_t need = static_cast<std::int32_t>(sizeof(txl_number_text));
    // A negative size asks for allocation without waiting, so the minimum is applied to its
    // magnitude and the sign is kept.
    const std::int32_t n = size < 0 ? -std::max(-size, need) : std::max(size, need);
    txl_text* t = txl_base_text_class.create(font, spacing, nullptr, n);
    if (!t) return nullptr;
    t->ops = &txl_number_text_class;
    txl_number_text* nt = N(t);
    // The base is created without a source and receives it here, once the table and the plain text
    // pointer are in place.
    nt->plain = static_cast<txl_source*>(source);
    t->source = nt->plain;
    nt->item_position = nt->rule_index = nt->saved_cursor = nt->saved_mark = TXL_NO_POSITION;
    nt->v_align = 1;
    t->ops->set_changed_from(t, 0);
    return t;
}

void Destroy(txl_text* t) {
    // The copy and the template are released first, while the object's fields can still be read.
    DropCopy(N(t));
    os_block_dealloc(t->templ);
    BaseDestroy(t);
}

void Rebuild(txl_number_text* n) {
    // Brings the display copy in line with the plain text: creates it, replaces it when it is too
    // small, or keeps it when text, cursor and mark are all as before. If no rule applies, the
    // plain text is shown.
    txl_source* plain = n->plain;
    txl_text* t = &n->base;
    std::uint16_t changed = 0;
    // This takes the change position out of the plain source, so the paths below have to pass it
    // on.
    const std::uint8_t r = plain->ops->position(plain, TXL_SRC_POS_TAKE_CHANGED, &changed);
    if (r == TXL_AT_END) changed = TXL_UNCHANGED;
    else if (r == TXL_EMPTY) changed = 0;
    const std::uint16_t cursor = SrcPosition(plain);
    const std::uint16_t mark = SrcMark(plain);
    // Leaves space for separators: 7 characters ask for a room of 17.
    const std::int32_t room = plain->length + 10;
    bool fresh = false;
    if (t->source == plain) {
        t->source = txl_source_new(room);
        fresh = true;
    } else if (t->source->room >= room) {
        if (changed == TXL_UNCHANGED && cursor == n->saved_cursor && mark == n->saved_mark) return;
    } else {
        txl_source_destroy(t->source);
        t->source = txl_source_new(room);
        fresh = true;
    }
    if (!t->source) {
        // Without memory for a copy the number is shown ungrouped.
        t->source = plain;
        return;
    }
    n->saved_cursor = cursor;
    n->saved_mark = mark;
    txl_group_request req{plain, t->source, cursor, mark, changed};
    if (!ApplyRules(n->rules, &req, &n->rule_index)) {
        DropCopy(n);
        if (fresh) {
            // The plain text was on display before and still is, so its own change position is
            // given back.
            if (changed != TXL_UNCHANGED) plain->ops->position(plain, TXL_SRC_POS_SET_CHANGED, &changed);
        } else {
            // The grouped copy was on display and its separators now vanish, so everything has to
            // be laid out again.
            t->ops->set_changed_from(t, 0);
        }
        return;
    }
    txl_source* copy = t->source;
    SrcSeek(copy, req.cursor);
    std::uint16_t mark_at = req.mark;
    if (mark_at == TXL_NO_POSITION)
        copy->ops->mark(copy, TXL_SRC_MARK_CLEAR, nullptr);
    else
        copy->ops->mark(copy, TXL_SRC_MARK_SET, &mark_at);
    std::uint16_t ignored = 0;
    // Filling the copy leaves a change position of its own. It is taken and dropped, so that a
    // mere cursor move does not count as a change of the text.
    copy->ops->position(copy, TXL_SRC_POS_TAKE_CHANGED, &ignored);
    if (changed != TXL_UNCHANGED || fresh) t->ops->set_changed_from(t, 0);
}

void Reset(txl_text* t, std::uint8_t mode, std::uint8_t spacing, const gdi_font_record* font) {
    txl_number_text* n = N(t);
    // The copy must be rebuilt before the base resets, because the base then works with the source
    // shown.
    if (n->rules && n->plain) Rebuild(n);
    BaseReset(t, mode, spacing, font);
}

void Seek(txl_text* t, std::uint16_t p) {
    const std::uint16_t len = Len(t);
    // With 7 characters, text position 0 is source position 7, the last digit. Positions past the
    // length are ignored.
    if (t->source && p <= len) SrcSeek(t->source, static_cast<std::uint16_t>(len - p));
}

std::uint16_t Position(txl_text* t) {
    if (!t->source) return 0;
    // The source may stand one past its last character, which would give -1; it is held at 0.
    return static_cast<std::uint16_t>(std::max(0, Len(t) - SrcPosition(t->source)));
}

std::uint16_t Mark(txl_text* t) {
    const std::uint16_t m = t->source ? SrcMark(t->source) : TXL_NO_POSITION;
    return m == TXL_NO_POSITION ? m : static_cast<std::uint16_t>(std::max(0, Len(t) - m));
}

txl_char PrevChar(txl_text* t, txl_char current) {
    // Reading runs backwards through the source, so the previous character in the text is a step
    // forward in the source, and NextChar steps back. An answer of 128 or more means no step and
    // gives 0.
    if (!t->source || StepWithHandlerOf(current, t->source, TXL_STEP_FORWARD) >= 128) return 0;
    return t->ops->current_char(t);
}

txl_char NextChar(txl_text* t, txl_char current) {
    if (!t->source || StepWithHandlerOf(current, t->source, TXL_STEP_BACK) >= 128) return 0;
    return t->ops->current_char(t);
}

txl_char CurrentChar(txl_text* t) { return t->source ? SrcCurrent(t->source) : 0; }

std::uint32_t MeasureChar(txl_text* t, const gdi_font_record* font, txl_char ch, std::uint16_t* width, GDI_GLYPH* glyph) {
    // The base gets a fixed room of 48; what the caller's width holds on entry is not read.
    std::uint16_t room = 48;
    const std::uint32_t r = BaseMeasureChar(t, font, ch, &room, glyph);
    if (width) *width = room;
    return r;
}

// Whether the character at the copy's position p was inserted by the rules.
bool Inserted(txl_number_text* n, std::uint16_t p) {
    // Walks both texts side by side and takes a copy character that differs from the next plain
    // one as inserted. In 555 1234 position 4 is a space where the plain text has 1, so it is
    // inserted. An inserted character equal to the next plain one would pass as plain.
    txl_source* copy = n->base.source;
    txl_source* plain = n->plain;
    if (copy == plain || p == 0 || p > copy->length) return false;
    std::uint16_t j = 0;
    for (std::uint16_t i = 1; i <= p; ++i) {
        const bool same = j < plain->length && copy->chars[i] == plain->chars[j + 1];
        if (same) ++j;
        if (i == p) return !same;
    }
    return false;
}

std::uint32_t MeasureSpan(txl_text* t, std::uint16_t limit, std::uint16_t width_limit, txl_span* span, GDI_GLYPH* glyph) {
    GDI_GLYPH g{};
    BaseMeasureSpan(t, limit, width_limit, span, &g);
    txl_number_text* n = N(t);
    if (t->source != n->plain) {
        // A grouped number may take one more character when at most half of it hangs over. With
        // limit 100 and width 95, a 10 wide character is taken and a 12 wide one is not.
        const txl_char c = t->ops->current_char(t);
        const std::int32_t w = Advance(g);
        if (c != 0 && w > 0 && t->ops->position(t) < limit && span->count < span->room &&
            span->width + w - width_limit <= w / 2) {
            span->width = static_cast<std::uint16_t>(span->width + w);
            ++span->count;
            t->ops->next_char(t, c);
            g = GDI_GLYPH{};
            font_get_glyph(t->font, &g, t->ops->current_char(t));
        }
        // The span must not stop on a separator, so it steps back over inserted characters, 8 at
        // most.
        for (std::int32_t guard = 0; guard < 8 && span->count > 0 && Inserted(n, SrcPosition(t->source)); ++guard) {
            t->ops->prev_char(t, t->ops->current_char(t));
            --span->count;
        }
    }
    if (glyph) *glyph = g;
    return span->width;
}

// Collects the run in reading order, which is from the right, and turns it round for drawing: the
// first 4 characters of 5551234 arrive as 4321 and are drawn as 1234. An item string whose
// position is the run's start is drawn to their left.
void DrawRun(txl_text* t, std::uint8_t flags, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, txl_run* run) {
    if (!run || run->count == 0) return;
    txl_number_text* n = N(t);
    const std::uint16_t start = t->ops->position(t);
    const bool item = start == n->item_position && n->item && n->item_length;
    const std::uint32_t total = run->count + (item ? n->item_length : 0u);
    auto* buffer = static_cast<txl_char*>(AllocMode((total + 1) * sizeof(txl_char), t->mode == TXL_MODE_NO_WAIT));
    if (!buffer) return;
    run->buffer = buffer;
    // The text order, from the end of the number.
    std::uint16_t count = 0;
    txl_char c = t->ops->current_char(t);
    if (c == 0) c = t->ops->next_char(t, c);
    while (c != 0 && count < run->count) {
        buffer[count++] = c;
        // No step is made after the last character, so the text stays on it.
        if (count < run->count) c = t->ops->next_char(t, c);
    }
    std::uint16_t first = 0;
    // buffer[0] is the rightmost character here and buffer[count - 1] the leftmost, as the order
    // has not been turned round yet.
    if ((flags & TXL_RUN_SKIP_LEADING) && count > 0 && IsBreak(buffer[0]) && start != 0) first = 1;
    if ((flags & TXL_RUN_SKIP_TRAILING) && count > first && IsBreak(buffer[count - 1])) --count;
    std::reverse(buffer + first, buffer + count);
    std::int16_t x = run->x;
    const gdi_font_record* font = run->font ? run->font : t->font;
    if (item)
        for (std::uint8_t i = 0; i < n->item_length && n->item[i]; ++i) x = gdi_char(disp, ctx, font, n->item[i], x, run->y);
    for (std::uint16_t i = first; i < count; ++i) x = gdi_char(disp, ctx, font, buffer[i], x, run->y);
    run->buffer = nullptr;
    os_block_dealloc(buffer);
}

// The plain text's cursor follows the copy's.
void MapCursorBack(txl_number_text* n) {
    txl_source* copy = n->base.source;
    txl_source* plain = n->plain;
    if (!plain) return;
    if (copy == plain) return;
    // Counts the copy's characters up to the cursor that match the plain text. In 555 1234, copy
    // position 5 becomes plain position 4, and position 4, the space, becomes 3.
    const std::uint16_t target = std::min<std::uint16_t>(SrcPosition(copy), copy->length);
    std::uint16_t j = 0;
    for (std::uint16_t i = 1; i <= target; ++i)
        if (j < plain->length && copy->chars[i] == plain->chars[j + 1]) ++j;
    SrcSeek(plain, j);
}

std::uint32_t TemplateField(txl_text* t, std::int32_t f) {
    const auto* templ = static_cast<const txl_char*>(t->templ);
    if (!templ) return 0;
    const std::int32_t len = static_cast<std::int32_t>(ucs2_strlen(templ));
    // Fields are counted from the template's end. The search goes down when f lies below the
    // current field and up otherwise; 0 has no character, so it also goes up. In ##-## with field
    // 2, f 3 hits the dash and goes on to 4.
    const std::int32_t dir = (f < t->field && f != 0) ? -1 : 1;
    for (; f >= 0 && f <= len; f += dir) {
        const std::int32_t idx = len - f;
        if (idx >= 0 && idx < len && templ[idx] == '#') {
            t->ops->seek(t, static_cast<std::uint16_t>(f));
            // Op 11 carries the new cursor over to the plain text.
            t->ops->control(t, 11, 0, nullptr);
            t->field = Byte(t->ops->position(t));
            return 1;
        }
    }
    return 0;
}

void SetTemplate(txl_text* t, std::uint32_t field, const txl_char* str) {
    if (!str || !*str) {
        os_block_dealloc(t->templ);
        t->templ = nullptr;
        return;
    }
    const auto* current = static_cast<const txl_char*>(t->templ);
    // An identical template is not merged again, but the text is still marked changed and the
    // field is still moved.
    if (current != str && (!current || ucs2_strcmp(current, str) != 0)) {
        const std::uint32_t len = std::min<std::uint32_t>(ucs2_strlen(str), 0x7FFF);
        const std::uint32_t room = std::max<std::uint32_t>(len, Len(t)) + 1;
        auto* merged = static_cast<txl_char*>(Alloc(static_cast<std::int32_t>(room * sizeof(txl_char)), room * sizeof(txl_char)));
        if (!merged) return;
        // From the ends of the display text and of the template.
        std::uint32_t m = 0;
        // Both strings are read from their ends, and a space in the display text puts a dash in
        // the result without using up a template character. For 555 1234 and ####### the result is
        // ###-####. Template characters left over at the front are dropped.
        std::int32_t ti = static_cast<std::int32_t>(len) - 1;
        txl_source* s = t->source;
        for (std::int32_t i = s ? s->length : 0; i >= 1 && ti >= 0 && m + 1 < room; --i)
            merged[m++] = s->chars[i] == ' ' ? '-' : str[ti--];
        std::reverse(merged, merged + m);
        merged[m] = 0;
        // The old template is freed after the new one is complete, so a failed allocation leaves
        // it in use.
        if (current != str) os_block_dealloc(t->templ);
        t->templ = merged;
    }
    t->ops->set_changed_from(t, 0);
    TemplateField(t, static_cast<std::int32_t>(field));
}

std::uint32_t Control(txl_text* t, std::uint16_t op, std::uint32_t arg, void* ptr) {
    txl_number_text* n = N(t);
    switch (op) {
    case 0:
    case 1:
        // Converts between text and source positions; the same subtraction serves both directions.
        return arg < Len(t) ? Len(t) - arg : 0;
    case 3:
        // The copy has to go before plain is replaced, since DropCopy recognises a copy by
        // comparing it with plain.
        DropCopy(n);
        n->plain = static_cast<txl_source*>(ptr);
        t->source = n->plain;
        n->rule_index = TXL_NO_POSITION;
        t->ops->set_changed_from(t, 0);
        return 1;
    case 9:
        return ApplyRules(n->rules, static_cast<txl_group_request*>(ptr), &n->rule_index);
    case 10:
        DropCopy(n);
        n->rules = arg == 1 ? txl_group_rules_builtin : nullptr;
        // Forgetting the index and the saved positions forces a new search. The copy itself is
        // built at the next Reset.
        n->rule_index = n->saved_cursor = n->saved_mark = TXL_NO_POSITION;
        t->length = Len(t);
        t->ops->set_changed_from(t, 0);
        return arg <= 1 ? 1 : 0;
    case 11:
        MapCursorBack(n);
        return 1;
    case 12:
        if (!ptr && n->item_position != TXL_NO_POSITION) {
            // The place where the item stood is marked before its position is forgotten.
            t->ops->set_changed_from(t, n->item_position);
            n->item_position = TXL_NO_POSITION;
        }
        n->item = static_cast<const txl_char*>(ptr);
        // arg has the length in its low byte and the width in the next one; op 14 returns these
        // two the other way round.
        n->item_width = ptr ? static_cast<std::uint8_t>(arg >> 8) : 0;
        n->item_length = ptr ? static_cast<std::uint8_t>(arg) : 0;
        return 0;
    case 13:
        n->item_position = static_cast<std::uint16_t>(arg);
        return 0;
    case 14:
        if (ptr) *static_cast<const txl_char**>(ptr) = n->item;
        return static_cast<std::uint32_t>(n->item_position) << 16 | static_cast<std::uint32_t>(n->item_length) << 8 |
               n->item_width;
    case 15:
        return n->v_align;
    case 16:
        n->v_align = static_cast<std::uint8_t>(arg);
        return 0;
    case 28:
        SetTemplate(t, arg, static_cast<const txl_char*>(ptr));
        return 0;
    case 29:
        return TemplateField(t, static_cast<std::int32_t>(arg));
    case 30:
    case 31:
        if (!t->templ) return 0;
        // From field 1, op 31 asks for 0, which searches upwards again.
        return TemplateField(t, t->field + (op == 30 ? 1 : -1));
    default:
        return BaseControl(t, op, arg, ptr);
    }
}

}  // namespace

const txl_text_ops txl_number_text_class = {
    Create,   Destroy,  Reset,       BaseRewind,  MeasureSpan,   BaseBreakLine,   Seek,
    Position, Mark,     BaseLength,  PrevChar,    NextChar,      CurrentChar,     SetChangedFrom,
    ChangedFrom, DrawRun, MeasureChar, Control,   BaseBreakLineEx,
};

// Returns a new source that the caller owns, or null when the plain one cannot be allocated. Any
// failure in grouping falls back to the plain text.
txl_source* txl_number_source_new(const txl_char* text, std::uint8_t group) {
    const txl_char* str = text_get(text, text_current_language);
    const std::uint32_t len = str ? std::min<std::uint32_t>(ucs2_strlen(str), 0x7FF0) : 0;
    txl_source* plain = txl_source_new(static_cast<std::int32_t>(len + 1));
    if (!plain) return nullptr;
    // Characters start at index 1 and a 0 follows the last one, hence the extra room of one.
    for (std::uint32_t i = 0; i < len; ++i) plain->chars[i + 1] = str[i];
    plain->length = static_cast<std::uint16_t>(len);
    plain->chars[len + 1] = 0;
    plain->capacity = static_cast<std::uint16_t>(len);
    plain->changed = 0;
    plain->position = 1;
    std::uint8_t setting = 0;
    // Grouping needs both the caller's request and a stored setting of 1; a setting that cannot be
    // read counts as off.
    if (group != 1 || user_setting_get(13, 0, &setting) != 0 || setting != 1) return plain;
    txl_source* grouped = txl_source_new(static_cast<std::int32_t>(len + 10));
    if (!grouped) return plain;
    // A fresh index makes ApplyRules search, and the request has no cursor or mark to move.
    std::uint16_t rule = TXL_NO_POSITION;
    txl_group_request req{plain, grouped, TXL_NO_POSITION, TXL_NO_POSITION, 0};
    if (!ApplyRules(nullptr, &req, &rule)) {
        txl_source_destroy(grouped);
        return plain;
    }
    txl_source_destroy(plain);
    grouped->changed = 0;
    grouped->position = 1;
    return grouped;
}

txl_source* txl_text_buffer_grouped(const txl_char* text, std::uint8_t group) { return txl_number_source_new(text, group); }
