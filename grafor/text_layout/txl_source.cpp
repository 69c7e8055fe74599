// The text source: a UCS-2 buffer with a 0 before the first character and
// after the last, a reading position, a look-ahead, a mark and the lowest
// position changed since it was last taken.
#include <algorithm>
#include <cstring>

#include "os_mem.h"
#include "txl.h"
#include "txl_internal.h"

namespace {

// Keeps the text in chars[1] to chars[length] and lets callers look around before they move. The
// look-ahead is an offset from the reading position: Next and Previous change it, Commit turns it
// into the position and Drop forgets it. Remove and the inserts work at the reading position and
// clear the look-ahead, while Replace writes where the look-ahead points. Each edit keeps the
// terminators, the mark and the lowest changed position in step, and Position hands that last one
// out once.
std::uint16_t Ahead(const txl_source* s) {
    const std::int32_t q = s->position + s->ahead;
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(q, 0, s->length + 1));
}

// Either value can be the tighter one; the text counts as full at the lower.
std::uint16_t Limit(const txl_source* s) { return std::min(s->capacity, s->room); }

// Only the lowest position survives: changes at 7, 3 and 9 leave 3.
void NoteChange(txl_source* s, std::uint16_t position) {
    if (s->changed == TXL_NO_POSITION || position < s->changed) s->changed = position;
}

// Steps onto the closing 0 before it reports the end: over "ab" from position 0 the answers are
// 'a', 'b', 0 and then 0xFFFF, which no longer moves.
txl_char Next(txl_source* s) {
    const std::uint16_t q = Ahead(s);
    if (q >= s->length + 1) return 0xFFFF;
    s->ahead = static_cast<std::int16_t>(q + 1 - s->position);
    return s->ops->current(s);
}

txl_char Previous(txl_source* s) {
    const std::uint16_t q = Ahead(s);
    if (q == 0) return 0xFFFF;
    s->ahead = static_cast<std::int16_t>(q - 1 - s->position);
    return s->ops->current(s);
}

void Drop(txl_source* s) { s->ahead = 0; }

void Commit(txl_source* s) {
    // Read before the look-ahead is cleared. The position may become length + 1, which InsertAt
    // and Remove allow for.
    s->position = Ahead(s);
    s->ahead = 0;
}

txl_char Current(const txl_source* s) {
    const std::uint16_t q = Ahead(s);
    return q >= 1 && q <= s->length ? s->chars[q] : 0;
}

void Terminate(txl_source* s) {
    s->chars[0] = 0;
    s->chars[s->length + 1] = 0;
}

// Removes the character at the position and leaves the position alone, so the next character is
// then current. In "abcd" at 2, 'c' and 'd' move down one place.
std::uint8_t Remove(txl_source* s) {
    s->ahead = 0;
    const std::uint16_t p = s->position;
    if (s->length == 0 || p == 0 || p > s->length) return TXL_EMPTY;
    // Taken before the length drops, as afterwards the text is below its limit anyway.
    const bool was_full = s->length >= Limit(s);
    std::memmove(&s->chars[p], &s->chars[p + 1], (s->length - p) * sizeof(txl_char));
    --s->length;
    Terminate(s);
    // A mark on the removed character falls back to the one before it; later marks follow their
    // characters.
    if (s->mark != TXL_NO_POSITION && s->mark >= p && s->mark > 0) --s->mark;
    NoteChange(s, p);
    if (s->length == 0) return TXL_EMPTIED;
    return was_full ? TXL_NOT_FULL : TXL_DONE;
}

// Puts the character behind the position, at p + 1. In "abc" at 1, 'b' and 'c' move up and the new
// one takes place 2.
std::uint8_t InsertAt(txl_source* s, txl_char ch, bool advance) {
    s->ahead = 0;
    // Goes through the table, so the source's own operations decide what a full text answers.
    if (s->length >= Limit(s)) return s->ops->refused(s, ch);
    // The position may stand on the closing 0, one past the last character.
    const std::uint16_t p = std::min<std::uint16_t>(s->position, s->length);
    const bool was_empty = s->length == 0;
    std::memmove(&s->chars[p + 2], &s->chars[p + 1], (s->length - p) * sizeof(txl_char));
    s->chars[p + 1] = ch;
    ++s->length;
    Terminate(s);
    // A mark at p itself stays, so the new character comes after it.
    if (s->mark != TXL_NO_POSITION && s->mark > p) ++s->mark;
    NoteChange(s, static_cast<std::uint16_t>(p + 1));
    s->position = advance ? static_cast<std::uint16_t>(p + 1) : p;
    if (s->length >= Limit(s)) return TXL_DONE_FULL;
    return was_empty ? TXL_DONE_FIRST : TXL_DONE;
}

// Leaves the position before the new character: inserting 'a' and then 'b' gives "ba", where
// InsertAdvance gives "ab".
std::uint8_t Insert(txl_source* s, txl_char ch) { return InsertAt(s, ch, false); }
std::uint8_t InsertAdvance(txl_source* s, txl_char ch) { return InsertAt(s, ch, true); }

std::uint8_t Replace(txl_source* s, txl_char ch) {
    const std::uint16_t q = Ahead(s);
    if (q == 0 || q > s->length) return TXL_NOTHING;
    s->chars[q] = ch;
    NoteChange(s, q);
    return TXL_DONE;
}

// Capacity in the high half, length in the low: 10 and 3 give 0x000A0003.
std::uint32_t Size(const txl_source* s) { return static_cast<std::uint32_t>(s->capacity) << 16 | s->length; }

std::uint8_t Position(txl_source* s, std::uint8_t op, std::uint16_t* value) {
    switch (op) {
    case TXL_SRC_POS_START:
        s->position = 0;
        s->ahead = 0;
        return TXL_AT_START;
    case TXL_SRC_POS_END:
        s->position = s->length;
        s->ahead = 0;
        return TXL_AT_END;
    case TXL_SRC_POS_READ:
        if (value) *value = s->position;
        return TXL_DONE;
    case TXL_SRC_POS_SET:
        if (!value || *value > s->length + 1) return TXL_NOTHING;
        s->position = *value;
        s->ahead = 0;
        return TXL_DONE;
    // Reading the changed position also clears it, so a second call without an edit between
    // answers the text's length and TXL_AT_END.
    case TXL_SRC_POS_TAKE_CHANGED: {
        const std::uint16_t changed = s->changed;
        s->changed = TXL_NO_POSITION;
        if (s->length == 0) {
            if (value) *value = 0;
            return TXL_EMPTY;
        }
        if (changed == TXL_NO_POSITION) {
            if (value) *value = s->length;
            return TXL_AT_END;
        }
        if (value) *value = changed;
        return TXL_DONE;
    }
    // Stores the value as given, so it can raise the position as well as lower it.
    case TXL_SRC_POS_SET_CHANGED:
        if (!value) return TXL_NOTHING;
        s->changed = *value;
        return TXL_DONE;
    case TXL_SRC_POS_TO_MARK:
        if (s->mark == TXL_NO_POSITION) return TXL_NOTHING;
        s->position = std::min<std::uint16_t>(s->mark, s->length);
        s->ahead = 0;
        return TXL_DONE;
    default:
        return TXL_NOTHING;
    }
}

std::uint8_t Mark(txl_source* s, std::uint8_t op, std::uint16_t* value) {
    switch (op) {
    case TXL_SRC_MARK_START:
        s->mark = 0;
        return TXL_DONE;
    case TXL_SRC_MARK_END:
        s->mark = s->length;
        return TXL_DONE;
    case TXL_SRC_MARK_READ:
        if (value) *value = s->mark;
        return s->mark == TXL_NO_POSITION ? TXL_NOTHING : TXL_DONE;
    case TXL_SRC_MARK_SET:
        if (!value || *value > s->length) return TXL_NOTHING;
        s->mark = *value;
        return TXL_DONE;
    case TXL_SRC_MARK_AT_ITERATOR:
        // The look-ahead may stand on the closing 0, while a mark goes no further than the last
        // character.
        s->mark = std::min<std::uint16_t>(Ahead(s), s->length);
        return TXL_DONE;
    case TXL_SRC_MARK_CLEAR:
        s->mark = TXL_NO_POSITION;
        return TXL_DONE;
    default:
        return TXL_NOTHING;
    }
}

std::uintptr_t Query(const txl_source* s, std::uint8_t op) {
    if (op == TXL_SRC_QUERY_LENGTH) return s->length;
    // Skips the leading 0. The pointer leads into the source's own buffer, so later edits show
    // through it.
    if (op == TXL_SRC_QUERY_TEXT) return reinterpret_cast<std::uintptr_t>(s->chars + 1);
    return TXL_NOTHING;
}

std::uint8_t Control(txl_source* s, std::uint8_t op, std::uint32_t) {
    if (op != TXL_SRC_CONTROL_CLEAR) return TXL_NOTHING;
    s->position = 0;
    s->ahead = 0;
    s->mark = TXL_NO_POSITION;
    if (s->length == 0) return TXL_EMPTY;
    s->length = 0;
    Terminate(s);
    // 0 lies below any character's place, so text inserted after a clear still counts as changed
    // from the start.
    s->changed = 0;
    return TXL_EMPTIED;
}

std::uint8_t Refused(txl_source*, txl_char) { return TXL_REFUSED; }

// A negative capacity asks for its magnitude without waiting for memory.
txl_source* Create(std::int32_t capacity) {
    const bool no_wait = capacity < 0;
    std::int32_t n = no_wait ? -capacity : capacity;
    // The upper bound keeps length + 1 within 16 bits; the two extra places allocated are for the
    // terminators.
    n = std::clamp<std::int32_t>(n, 3, 0xFFFE - 2);
    const std::uint32_t bytes = static_cast<std::uint32_t>(sizeof(txl_source) + (n + 2) * sizeof(txl_char));
    void* block = no_wait ? os_block_alloc_no_wait(bytes) : os_block_alloc(bytes);
    if (!block) return nullptr;
    auto* s = static_cast<txl_source*>(block);
    std::memset(s, 0, sizeof(txl_source));
    s->ops = &txl_source_class;
    s->capacity = static_cast<std::uint16_t>(n);
    s->room = static_cast<std::uint16_t>(n);
    // The characters lie right behind the record in the same block, so one release frees both.
    s->chars = reinterpret_cast<txl_char*>(s + 1);
    s->mark = TXL_NO_POSITION;
    s->changed = TXL_NO_POSITION;
    s->direction = 1;
    s->length = 0;
    Terminate(s);
    return s;
}

void Destroy(txl_source* s) { os_block_dealloc(s); }

}  // namespace

const txl_source_ops txl_source_class = {
    Create, Destroy, Next, Previous, Remove, Insert, InsertAdvance, Replace, Drop, Commit,
    Current, Size, Position, Mark, Query, Control, Refused,
};

txl_source* txl_source_new(std::int32_t capacity) { return txl_source_class.create(capacity); }
txl_source* txl_line_list_new(std::int32_t capacity) { return txl_source_new(capacity); }

void txl_source_destroy(txl_source* source) {
    // Uses the table the source carries; null is ignored.
    if (source) source->ops->destroy(source);
}
