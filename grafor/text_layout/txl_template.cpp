// The template text: shows a template whose placeholders take the typed
// characters of the text source, and translates positions between the
// shown text and the typed characters.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"

namespace {

using namespace txl_detail;

// The cast holds because Create never asks the base for fewer bytes than a txl_template_text
// needs.
txl_template_text* T(txl_text* t) { return reinterpret_cast<txl_template_text*>(t); }

std::int32_t L(const txl_template_text* t) { return t->templ ? t->templ->length : 0; }
std::int32_t P(const txl_template_text* t) { return t->templ ? t->templ->placeholders : 0; }

// Template characters count from 1. Index 0 stands before the first one and, like an index past
// the end, gives 0.
txl_char TemplateChar(const txl_template_text* t, std::int32_t index) {
    return index >= 1 && index <= L(t) ? t->templ->chars[index] : 0;
}
bool IsPlaceholder(txl_char c) { return c == TXL_TEMPLATE_ONE || c == TXL_TEMPLATE_TAIL; }

// Lists the template indexes of the placeholders, ended by 0, which no index uses. A tail
// placeholder is followed by the marker 255. A literal, two single placeholders and a tail give 2,
// 3, 4, 255, 0. This template of length 4 with 3 placeholders serves as the example below.
void BuildTable(txl_template_text* t) {
    if (t->table_built) return;
    const std::int32_t len = L(t);
    // Room for the worst case: two bytes for each character, if all were tails, and the closing 0.
    t->table = static_cast<std::uint8_t*>(Alloc(len * 2 + 2, static_cast<std::size_t>(len) * 2 + 2));
    // table_built stays clear when the allocation fails, so the next Reset tries again.
    if (!t->table) return;
    std::int32_t k = 0;
    for (std::int32_t i = 1; i <= len; ++i) {
        const txl_char c = TemplateChar(t, i);
        if (!IsPlaceholder(c)) continue;
        t->table[k++] = static_cast<std::uint8_t>(i);
        if (c == TXL_TEMPLATE_TAIL) {
            t->table[k++] = 255;
            t->tail = 1;
        }
    }
    t->table[k] = 0;
    t->table_built = 1;
}

// The typed position of a shown position.
std::uint16_t Typed(txl_template_text* t, std::int32_t p) {
    const std::int32_t len = L(t);
    if (len == 0) return static_cast<std::uint16_t>(std::max(p, 0));
    // Past the fixed part each shown position is one typed character. In the example, shown 6 is
    // typed 6 + 3 - 4 = 5.
    if (p > len - t->tail) return static_cast<std::uint16_t>(std::max(0, p + P(t) - len));
    if (!t->table) return 0;
    std::int32_t n = 0;
    for (const std::uint8_t* e = t->table; *e; ++e) {
        if (*e == 255) return static_cast<std::uint16_t>(std::max(p, 0));
        // Within the fixed part the answer is the number of placeholders at or before p: for p = 3
        // these are 2 and 3, so 2.
        if (*e > p) break;
        ++n;
    }
    return static_cast<std::uint16_t>(n);
}

txl_text* Create(const gdi_font_record* font, std::uint8_t spacing, void* value, std::int32_t size) {
    const std::int32_t need = static_cast<std::int32_t>(sizeof(txl_template_text));
    // The sign of size is kept and handed on to the allocations; just its magnitude is raised to
    // the minimum.
    const std::int32_t n = size < 0 ? -std::max(-size, need) : std::max(size, need);
    // The base gets no value, because here the value is a pair of source and template and not a
    // source; the source is set below.
    txl_text* base = txl_base_text_class.create(font, spacing, nullptr, n);
    if (!base) return nullptr;
    base->ops = &txl_template_text_class;
    txl_template_text* t = T(base);
    const auto* pair = static_cast<const txl_template_value*>(value);
    base->source = pair ? pair->source : nullptr;
    const txl_template* record = pair ? pair->templ : nullptr;
    const std::uint8_t len = record && record->chars ? record->length : 0;
    // Record and characters share one block, so one release frees both. The extra character is for
    // index 0, as the characters count from 1.
    const std::size_t bytes = sizeof(txl_template) + (len + 1u) * sizeof(txl_char);
    t->templ = static_cast<txl_template*>(Alloc(size < 0 ? -static_cast<std::int32_t>(bytes) : static_cast<std::int32_t>(bytes), bytes));
    if (!t->templ) {
        BaseDestroy(base);
        return nullptr;
    }
    auto* chars = reinterpret_cast<txl_char*>(t->templ + 1);
    std::uint8_t placeholders = 0;
    for (std::uint32_t i = 1; i <= len; ++i) {
        chars[i] = record->chars[i];
        if (IsPlaceholder(chars[i])) ++placeholders;
    }
    t->templ->length = len;
    // The count is the template's own: a record whose count disagrees with
    // its characters would map positions past the text and never end a line.
    t->templ->placeholders = placeholders;
    // Points into the text's own block, so the caller's template record is not needed after
    // Create.
    t->templ->chars = chars;
    return base;
}

// The table and the template are reached through the base object, so they go before it.
void Destroy(txl_text* base) {
    txl_template_text* t = T(base);
    os_block_dealloc(t->table);
    os_block_dealloc(t->templ);
    BaseDestroy(base);
}

// Puts the template index where the source's position belongs. BaseReset runs first, since the
// source position is read after it, and the table must exist before it is searched.
void Reset(txl_text* base, std::uint8_t mode, std::uint8_t spacing, const gdi_font_record* font) {
    BaseReset(base, mode, spacing, font);
    txl_template_text* t = T(base);
    BuildTable(t);
    const std::int32_t len = L(t);
    if (!base->source || len == 0 || !t->table) return;
    const std::int32_t s = SrcPosition(base->source);
    std::int32_t count = 0;
    while (t->table[count]) ++count;
    if (s < P(t) && s < count) {
        std::int32_t index;
        // Mode 0 stops just before the next open placeholder, so that the next step lands on it;
        // other modes stand on the placeholder filled last. In the example with one typed
        // character, both give 2.
        if (mode == 0) index = t->table[s] == 255 ? len : t->table[s] - 1;
        else index = s > 0 ? t->table[s - 1] : 0;
        t->index = static_cast<std::uint16_t>(std::clamp(index, 0, len));
        base->cursor = t->index;
    } else {
        t->index = static_cast<std::uint16_t>(len);
        // With all placeholders filled, the cursor counts on past the template: 5 typed characters
        // give 5 + 4 - 3 = 6.
        base->cursor = static_cast<std::uint16_t>(std::max(0, s + len - P(t)));
    }
}

// Moves the template index and the source together, as the two must agree. In the example, shown 6
// sets index 4, the tail, and source position 5.
void Seek(txl_text* base, std::uint16_t p) {
    txl_template_text* t = T(base);
    const std::int32_t len = L(t);
    t->index = len == 0 ? 0 : static_cast<std::uint16_t>(p > len - t->tail ? len : p);
    if (base->source) SrcSeek(base->source, Typed(t, p));
}

std::uint16_t Position(txl_text* base) {
    txl_template_text* t = T(base);
    const std::int32_t s = base->source ? SrcPosition(base->source) : 0;
    if (L(t) == 0) return static_cast<std::uint16_t>(s);
    // On the tail the index stands still while the source moves on, so the position comes from the
    // source: 5 + 1 + 4 - 3 - 1 = 6, the reverse of Seek.
    if (TemplateChar(t, t->index) == TXL_TEMPLATE_TAIL)
        return static_cast<std::uint16_t>(std::max(0, s + t->tail + L(t) - P(t) - 1));
    return t->index;
}

std::uint16_t Mark(txl_text*) { return TXL_NO_POSITION; }

std::uint16_t Length(txl_text* base) {
    txl_template_text* t = T(base);
    const std::int32_t typed = base->source ? base->source->length : 0;
    // The fixed part shows even when nothing is typed, but an empty tail does not count. The
    // example has length 3 with no typed characters and 6 with five.
    return static_cast<std::uint16_t>(std::max<std::int32_t>(L(t) - t->tail, std::max(0, typed + L(t) - P(t))));
}

txl_char CurrentChar(txl_text* base) {
    txl_template_text* t = T(base);
    if (L(t) == 0) return base->source ? SrcCurrent(base->source) : 0;
    const txl_char c = TemplateChar(t, t->index);
    if (!IsPlaceholder(c)) return c;
    const txl_char typed = base->source ? SrcCurrent(base->source) : 0;
    // A placeholder with no typed character yet shows as a space.
    return typed ? typed : ' ';
}

// The character after a step of the source over a placeholder.
txl_char AfterStep(txl_text* base, std::uint8_t answer) {
    txl_template_text* t = T(base);
    // A refused step leaves the placeholder unfilled, which shows as a space as long as the index
    // is inside the template.
    if (answer >= TXL_REFUSED) return t->index <= L(t) ? ' ' : 0;
    return CurrentChar(base);
}

txl_char PrevChar(txl_text* base, txl_char current) {
    txl_template_text* t = T(base);
    if (L(t) == 0) return BasePrevChar(base, current);
    if (t->index == 0) return 0;
    --t->index;
    if (t->index == 0) return 0;
    // Literals have no typed character behind them, so the source steps back just for
    // placeholders.
    if (IsPlaceholder(TemplateChar(t, t->index)) && base->source)
        return AfterStep(base, StepWithHandlerOf(current, base->source, TXL_STEP_BACK));
    return CurrentChar(base);
}

txl_char NextChar(txl_text* base, txl_char current) {
    txl_template_text* t = T(base);
    if (L(t) == 0) return BaseNextChar(base, current);
    // Only the tail placeholder takes more than one character; past the
    // last template character a template whose tail stands earlier ends.
    if (t->index <= L(t) - t->tail) ++t->index;
    else if (TemplateChar(t, t->index) != TXL_TEMPLATE_TAIL) return 0;
    if (t->index > L(t)) return 0;
    if (IsPlaceholder(TemplateChar(t, t->index)) && base->source) {
        // A handler may answer done at the end of the text without moving
        // (the Thai cluster step does): no progress is the end too.
        const std::uint16_t from = SrcPosition(base->source);
        std::uint8_t r = StepWithHandlerOf(current, base->source, TXL_STEP_FORWARD);
        if (r < TXL_REFUSED && SrcPosition(base->source) == from) r = TXL_NO_NEXT;
        // An unfilled tail ends the text, whereas an unfilled single placeholder goes on as a
        // space so that the literals after it still show.
        if (r >= TXL_REFUSED && TemplateChar(t, t->index) == TXL_TEMPLATE_TAIL) return 0;
        return AfterStep(base, r);
    }
    return CurrentChar(base);
}

void SetChangedFrom(txl_text* base, std::uint16_t p) {
    if (!base->source) return;
    std::uint16_t v = Typed(T(base), p);
    base->source->ops->position(base->source, TXL_SRC_POS_SET_CHANGED, &v);
}

// Asks the source for its first changed position and turns it into a shown one; an answer of
// TXL_AT_END means nothing changed.
std::uint16_t ChangedFrom(txl_text* base) {
    txl_template_text* t = T(base);
    txl_source* s = base->source;
    if (!s) return TXL_UNCHANGED;
    std::uint16_t v = 0;
    const std::uint8_t r = s->ops->position(s, TXL_SRC_POS_TAKE_CHANGED, &v);
    if (r == TXL_AT_END) return TXL_UNCHANGED;
    if (r == TXL_EMPTY || v == 0) return 0;
    if (L(t) == 0 || !t->table) return v;
    std::int32_t n = 0;
    while (t->table[n] && t->table[n] != 255) ++n;
    // Typed position v belongs to the v-th placeholder: in the example v = 2 gives shown 3. Beyond
    // the listed placeholders the tail formula applies, and v = 5 gives 6.
    if (v <= n) return t->table[v - 1];
    return static_cast<std::uint16_t>(std::max(0, v + t->tail + L(t) - P(t) - 1));
}

}  // namespace

// Entries go by position. Stepping, seeking and position mapping are the template's own, while
// measuring, breaking and drawing are the base's.
const txl_text_ops txl_template_text_class = {
    Create,      Destroy,     Reset,       BaseRewind,   BaseMeasureSpan, BaseBreakLine,   Seek,
    Position,    Mark,        Length,      PrevChar,     NextChar,        CurrentChar,     SetChangedFrom,
    ChangedFrom, BaseDrawRun, BaseMeasureChar, BaseControl, BaseBreakLineEx,
};
