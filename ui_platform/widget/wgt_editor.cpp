// VEWidget, the editor's text model.
#include "wgt_editor.h"

#include <cstring>

#include "os_mem.h"
#include "panel.h"
#include "text_store_sms.h"
#include "wgt_dto.h"

namespace {

// Holds an editable text in a txl_source store and turns widget events into edits, cursor moves,
// marks, pattern matches and transfers on it. Edits go through Edit, which picks a script handler
// from the character at the cursor, keeps the widget's own length in step with the store and
// reports the outcome to the owner. Cursor and mark live in the store, so marking, matching,
// copying and range deletion share them and must restore or redefine them. Construct makes a first
// store, and VE_LOAD_ATTRIBUTES replaces it once the owner's attributes give a positive maximum.
constexpr AttrWord kDefaults[] = {5, attr_short(ATTR_EDIT_MAXIMUM, 180), attr_short(ATTR_EDIT_HISTORY, 0),
                                  attr_short(ATTR_EDIT_MODE, 0), attr_short(ATTR_EDIT_STORE, 0)};

VEWidget* V(void* o) { return static_cast<VEWidget*>(o); }

const txl_script_handler* HandlerOf(txl_char ch) { return txl_handler_for(txl_char_class(ch)); }
// The character at the cursor decides the script; `ch` counts only where there is none, as in an
// empty text, and with neither the default handler serves. Callers can therefore use the result
// without a null check.
const txl_script_handler* HandlerAtCursor(txl_source* s, const txl_char* ch) {
    const txl_char cur = s->ops->current(s);
    if (cur) return HandlerOf(cur);
    return ch ? HandlerOf(*ch) : &txl_default_handler;
}

std::uint16_t CursorOf(txl_source* s) {
    std::uint16_t p = 0;
    s->ops->position(s, TXL_SRC_POS_READ, &p);
    return p;
}
void SetCursor(txl_source* s, std::uint16_t p) { s->ops->position(s, TXL_SRC_POS_SET, &p); }
// The preset value stands when the store writes nothing, so callers test for TXL_NO_POSITION to
// learn that no mark is set.
std::uint16_t MarkOf(txl_source* s) {
    std::uint16_t m = TXL_NO_POSITION;
    s->ops->mark(s, TXL_SRC_MARK_READ, &m);
    return m;
}
void SetMark(txl_source* s, std::uint16_t m) { s->ops->mark(s, TXL_SRC_MARK_SET, &m); }

// An owner attribute, the class default when the owner has none.
std::uint32_t OwnerAttribute(VEWidget* w, std::uint16_t id) {
    if (w->core.parent) {
        const OocWord v = ooc_send1(w->core.parent, WGT_GET_ATTRIBUTE, id);
        if (v != ATTR_MISSING) return static_cast<std::uint32_t>(v);
    }
    return CoreWidget_GetAttribute(w, id);
}

void ClearHistory(VEWidget* w) {
    // Only the entry count in word 1 is reset. Word 0 keeps the capacity, and the entries from
    // word 2 on are left as they are, out of reach of a zero count.
    if (w->history) w->history[1] = 0;
}

txl_source* NewBuffer(std::uint8_t kind, std::int32_t capacity) {
    // The maximum is a signed 16-bit value and can arrive as zero or negative; the store still
    // gets room for one character.
    if (capacity < 1) capacity = 1;
    return kind == 2 ? SmsTextStore_Create(capacity) : txl_source_new(capacity);
}

// Translates an edit result into a note for the owner. Results without a case, such as a plain
// TXL_DONE, report nothing, so an ordinary keystroke in the middle of a text is silent here.
void Notify(VEWidget* w, std::uint8_t result) {
    if (w->flags & VE_FLAG_QUIET) return;
    std::uint16_t code = 0;
    switch (result) {
    case TXL_EMPTY: code = VE_NOTE_EMPTY_DELETE; break;
    case TXL_DONE_FIRST: code = VE_NOTE_NOT_EMPTY; break;
    case TXL_REFUSED: code = VE_NOTE_REFUSED; break;
    case TXL_DONE_FULL: code = VE_NOTE_FULL; break;
    case TXL_NOT_FULL:
    case 40: code = VE_NOTE_NOT_FULL; break;
    case TXL_EMPTIED:
        code = VE_NOTE_EMPTIED;
        ClearHistory(w);
        break;
    default: return;
    }
    CoreWidget_Report(w, code, 0);
}

// Must run after `length` has been changed, because it judges the new distance from the limit.
// With a limit of 10, growing to 10 reports AT_LIMIT and to 11 OVER_LIMIT; shrinking from 11 to 10
// reports BACK_AT_LIMIT and to 9 BELOW_LIMIT. Lengths further away report nothing. VE_FLAG_QUIET
// does not mute these notes.
void LimitCheck(VEWidget* w, int step) {
    if (!(w->flags & VE_FLAG_LIMIT)) return;
    const int d = w->length - w->limit;
    std::uint16_t code = 0;
    if (step == 1) {
        if (d == 0) code = VE_NOTE_AT_LIMIT;
        else if (d == 1) code = VE_NOTE_OVER_LIMIT;
    } else {
        if (d == -1) code = VE_NOTE_BELOW_LIMIT;
        else if (d == 0) code = VE_NOTE_BACK_AT_LIMIT;
    }
    if (code) CoreWidget_Report(w, code, 0);
}

// Single entry for changes made character by character: paste, SetText and range deletion come
// through here too, so the length, the limit notes and the result notes stay consistent. Results
// below TXL_NOTHING mean that something was done.
std::uint8_t Edit(VEWidget* w, std::uint8_t op, const txl_char* ch) {
    txl_source* s = w->buffer;
    const txl_char cur = s->ops->current(s);
    std::uint8_t r = TXL_NOTHING;
    switch (op) {
    case VE_OP_INSERT: {
        std::uint8_t klass = ch ? txl_char_class(*ch) : 1;
        if (cur) {
            // The handler of the character at the cursor goes first. It returns either a script
            // class, which selects the handler for the insertion below, or a finished result from
            // TXL_DONE upwards, which ends the operation without a new character being counted.
            klass = HandlerOf(cur)->edit(s, TXL_EDIT_STEP, ch);
            if (klass >= TXL_DONE) {
                r = klass;
                break;
            }
        }
        // With a maximum of 3 and a length of 2, a successful insertion makes the length 3 and
        // returns TXL_DONE_FULL; the next one takes the other branch, is refused and leaves the
        // length at 3.
        if (w->length < w->maximum) {
            r = txl_handler_for(klass)->edit(s, TXL_EDIT_INSERT, ch);
            if (r < TXL_NOTHING) {
                ++w->length;
                if (w->length == w->maximum) r = TXL_DONE_FULL;
                LimitCheck(w, 1);
            }
        } else {
            // The store is told which character was turned away, 0 standing for none given.
            s->ops->refused(s, ch ? *ch : 0);
            r = TXL_REFUSED;
        }
        break;
    }
    case VE_OP_REPLACE:
        r = HandlerAtCursor(s, ch)->edit(s, TXL_EDIT_REPLACE, ch);
        break;
    case VE_OP_DELETE:
    case VE_OP_DELETE_NEXT:
        // Deleting forward needs a character at the cursor. Plain deletion goes on without one and
        // leaves the answer to the handler.
        if (!cur && op == VE_OP_DELETE_NEXT) break;
        // `op` is passed on unchanged, so the two VE_OP delete codes must agree with the handler's
        // own edit codes.
        r = HandlerAtCursor(s, ch)->edit(s, op, ch);
        if (r == TXL_DONE || r == TXL_EMPTIED || r == TXL_NOT_FULL) {
            // Compared before the length drops: leaving a full text turns a plain TXL_DONE into
            // TXL_NOT_FULL, while TXL_EMPTIED keeps its meaning for a text with a maximum of 1.
            if (r == TXL_DONE && w->length == w->maximum) r = TXL_NOT_FULL;
            --w->length;
            LimitCheck(w, -1);
        }
        break;
    case VE_OP_MULTI_A:
    case VE_OP_MULTI_B: {
        if (!cur) break;
        const txl_script_handler* h = HandlerOf(cur);
        std::uint16_t n = 0;
        r = h->multi(s, op, &n);
        // A handler with no multi-character action for this place gets a control call instead, 2
        // for MULTI_A and 1 for MULTI_B, and the length stays untouched.
        if (r == TXL_NOTHING) {
            r = h->control(s, op == VE_OP_MULTI_A ? 2 : 1);
        } else {
            // One counted character has become `n`: a length of 5 with n = 3 gives 7, and n = 1
            // leaves it at 5.
            w->length = static_cast<std::int16_t>(w->length + n - 1);
            LimitCheck(w, n - 1);
        }
        break;
    }
    default:
        break;
    }
    // Runs last, so an owner that asks for the size while handling the note sees the new length.
    // Any limit note has gone out before it.
    Notify(w, r);
    return r;
}

// The end of the text is the place after its last character, where typing
// appends: no step back from there, which would leave the last character
// behind the cursor.
std::uint8_t ToEnd(txl_source* s) { return s->ops->position(s, TXL_SRC_POS_END, nullptr); }

std::uint8_t MoveCursor(VEWidget* w, std::uint8_t op, OocWord arg) {
    txl_source* s = w->buffer;
    switch (op) {
    case VE_OP_BACK:
    case VE_OP_FORWARD: {
        // A step count of 0 skips the loop and so counts as done.
        std::uint8_t r = TXL_DONE;
        // The handler is looked up again for each step, since the cursor may have crossed into
        // another script. The first step that fails ends the loop.
        for (OocWord i = 0; i < arg && r < TXL_NOTHING; ++i) r = HandlerOf(s->ops->current(s))->step(s, op);
        // Only results above TXL_NOTHING wrap; TXL_NOTHING itself is returned as it is. Wrapping
        // uses up the rest of the count: three steps forward with one character left end at the
        // start, not two characters in.
        if (r > TXL_NOTHING && (w->flags & VE_FLAG_WRAP)) {
            // Past one end the cursor continues at the other: before the
            // first character, or at the end.
            if (op == VE_OP_FORWARD) return s->ops->position(s, TXL_SRC_POS_START, nullptr);
            return ToEnd(s);
        }
        return r;
    }
    case VE_OP_START: return s->ops->position(s, TXL_SRC_POS_START, nullptr);
    case VE_OP_END: return ToEnd(s);
    case VE_OP_READ:
    case VE_OP_READ_POSITION: return s->ops->position(s, TXL_SRC_POS_READ, ooc_as<std::uint16_t>(arg));
    case VE_OP_SET: {
        std::uint16_t p = static_cast<std::uint16_t>(arg);
        return s->ops->position(s, TXL_SRC_POS_SET, &p);
    }
    case VE_OP_TO_MARK: return s->ops->position(s, TXL_SRC_POS_TO_MARK, nullptr);
    case VE_OP_WRAP_ON: w->flags |= VE_FLAG_WRAP; return TXL_DONE;
    case VE_OP_WRAP_OFF: w->flags &= static_cast<std::uint8_t>(~VE_FLAG_WRAP); return TXL_DONE;
    default: return TXL_NOTHING;
    }
}

// ---- The pattern matcher ----

// Pattern entries are four bytes: a group header {16, minimum, maximum, -};
// a condition {variable a, variable b, 16-bit mask}, true when a equals b AND
// mask; an alternative's end {4, counter variable, -, -}. The list ends with
// a header of maximum 0, followed, when its minimum byte is non-zero, by a
// final check {variable, minimum, maximum, -}.
struct PatternEntry {
    std::uint8_t a;
    std::uint8_t b;
    std::uint16_t mask;
};
// Markers share the first byte with variable numbers. 16 lies outside the 12 variables, but 4 does
// not, so variable 4 can stand only on the right side of a condition.
constexpr std::uint8_t kGroup = 16;
constexpr std::uint8_t kAlternativeEnd = 4;
constexpr int kMaxEntries = 512;  // a pattern without its end stops here

// Runs one pattern over the text without moving the store's cursor; `at` is its private position.
// The classifier, entries and v[4] are set once by MatchPattern, and the remaining variables
// change as groups are tried.
struct Matcher {
    txl_source* s;
    text_classifier classify;
    const PatternEntry* entries;
    // 0 is the mask of the condition under test, 2 the group's maximum, 3 its count of matches, 4
    // all ones, 5 to 7 the previous, current and next character, 8 to 10 their classes, 11 the
    // counter carried between groups.
    std::uint16_t v[12];
    std::uint16_t at;  // position of the current character (1-based; 0 before the text)

    // The text starts at chars[1]. Places outside it read as 0, which Attempt takes as the end of
    // the text.
    txl_char CharAt(int p) const { return (p >= 1 && p <= s->length) ? s->chars[p] : 0; }
    std::uint16_t Class(txl_char ch) { return static_cast<std::uint16_t>(classify(s, ch)); }
    // Must follow each change of `at`, or the conditions would test the neighbours of the old
    // position.
    void Load() {
        v[5] = CharAt(at - 1);
        v[6] = CharAt(at);
        v[7] = CharAt(at + 1);
        v[8] = Class(static_cast<txl_char>(v[5]));
        v[9] = Class(static_cast<txl_char>(v[6]));
        v[10] = Class(static_cast<txl_char>(v[7]));
    }
    bool Holds(const PatternEntry& e) {
        // Set before the comparison so that a condition can name the mask itself. {0, 9, 6} holds
        // when the current character's class has both bits of 6 set; {6, 4, 0x41} holds when the
        // current character is 0x41, because v[4] is all ones.
        v[0] = e.mask;
        // Variable numbers come from pattern data; those outside the array make the condition
        // false instead of reading past it.
        if (e.a >= 12 || e.b >= 12) return false;
        return v[e.a] == (v[e.b] & e.mask);
    }
    // Tests the alternatives from entry i (just after a group header); sets
    // `end` to the entry after the group's last alternative.
    bool Alternatives(int i, int* end) {
        bool matched = false;
        while (i < kMaxEntries && entries[i].a != kGroup) {
            // Conditions within an alternative are joined by AND, the alternatives by OR. An
            // alternative without conditions accepts whatever character is current.
            bool all = true;
            for (; i < kMaxEntries && entries[i].a != kAlternativeEnd && entries[i].a != kGroup; ++i)
                if (all && !Holds(entries[i])) all = false;
            // An alternative cut off by a header or by the entry bound has no end marker and does
            // not count as a match.
            if (i >= kMaxEntries || entries[i].a == kGroup) break;
            // The first alternative that holds wins and raises its counter once. The loop still
            // runs through the others, because `end` has to land behind the whole group.
            if (all && !matched) {
                matched = true;
                if (entries[i].b < 12) ++v[entries[i].b];
            }
            ++i;
        }
        *end = i;
        return matched;
    }
    int GroupEnd(int i) const {
        while (i < kMaxEntries && entries[i].a != kGroup) ++i;
        return i;
    }
    // Matches the groups in order from `at`. Each takes as many characters as it can and gives
    // none back, so a pattern whose first group swallows what the second needs fails at this
    // start.
    bool Attempt() {
        v[11] = 0;
        int i = 0;
        int min_adjust = 0, max_adjust = 0;
        while (i < kMaxEntries && entries[i].a == kGroup) {
            const std::uint8_t min_raw = static_cast<std::uint8_t>(entries[i].b);
            const std::uint8_t max_raw = static_cast<std::uint8_t>(entries[i].mask & 0xFF);
            // The closing header. Without a minimum the match is complete; otherwise one variable
            // must lie within the bounds of the entry that follows, both ends included.
            if (max_raw == 0) {
                if (!min_raw || i + 1 >= kMaxEntries) return true;
                const PatternEntry& f = entries[i + 1];  // final check {variable, minimum, maximum}
                return f.a < 12 && v[f.a] >= f.b && v[f.a] <= (f.mask & 0xFF);
            }
            int minimum = min_raw - min_adjust;
            int maximum = max_raw - max_adjust;
            v[2] = static_cast<std::uint16_t>(maximum < 0 ? 0 : maximum);
            int count = 0;
            int end = i + 1;
            // The next character is tested by stepping onto it. If no alternative accepts it, `at`
            // goes back, so it ends on the last character accepted.
            while (count < maximum && v[7] != 0) {
                ++at;
                Load();
                if (Alternatives(i + 1, &end)) {
                    ++count;
                    v[3] = static_cast<std::uint16_t>(count);
                } else {
                    --at;
                    Load();
                    break;
                }
            }
            // Worked out afresh because the loop above may not have run at all, leaving `end` just
            // behind the header.
            end = GroupEnd(i + 1);
            if (count < minimum) return false;
            // The counter passes to the next group's bounds.
            min_adjust = max_adjust = 0;
            // Characters already counted in v[11] are taken off the next group's bounds. With a
            // counter of 2, a header of minimum 3 and maximum 5 is tried as 1 to 3. The counter is
            // not cleared between groups.
            if (end < kMaxEntries && entries[end].a == kGroup && v[11] != 0) {
                const int next_max = entries[end].mask & 0xFF;
                const int next_min = entries[end].b;
                if (v[11] <= next_max) {
                    max_adjust = v[11];
                    if (next_min > v[11]) min_adjust = v[11];
                }
            }
            i = end;
        }
        return true;
    }
};

// Looks for the pattern at one start, or at successive starts forward or back. A hit leaves the
// mark before the first matched character and the cursor after the last, so the copy and delete
// range operations can follow directly. A miss restores the cursor but drops any earlier mark.
std::uint8_t MatchPattern(VEWidget* w, std::uint8_t op, const std::uint8_t* pattern) {
    txl_source* s = w->buffer;
    if (!pattern) return TXL_NOTHING;
    const auto* header = reinterpret_cast<const VE_PATTERN_HEADER*>(pattern);
    Matcher m{};
    m.s = s;
    // The remainder keeps the index inside the classifier table whatever the pattern header says.
    m.classify = text_classifiers[header->classifier % kTextClassifierCount];
    m.entries = reinterpret_cast<const PatternEntry*>(pattern + sizeof(VE_PATTERN_HEADER));
    m.v[4] = 0xFFFF;
    const std::uint16_t saved = CursorOf(s);
    // Matching begins with the character after `start`. A cursor at 5 gives start 4, so the first
    // character tried is the fifth, the one just before the cursor.
    int start = saved > 0 ? saved - 1 : 0;
    for (;;) {
        m.at = static_cast<std::uint16_t>(start);
        // Clears variables 5 to 11 for a new start; v[4] lies below the range and keeps its
        // all-ones value.
        std::memset(m.v + 5, 0, 7 * sizeof(std::uint16_t));
        m.Load();
        if (m.Attempt()) {
            SetMark(s, static_cast<std::uint16_t>(start));
            SetCursor(s, m.at);
            return TXL_DONE;
        }
        // The last start tried is length - 1, which leaves exactly the final character to test.
        if (op == VE_OP_MATCH_FORWARD && start + 1 < s->length) {
            ++start;
        } else if (op == VE_OP_MATCH_BACK && start > 0) {
            --start;
        } else {
            break;
        }
    }
    SetCursor(s, saved);
    s->ops->mark(s, TXL_SRC_MARK_CLEAR, nullptr);
    return TXL_NOTHING;
}

std::uint8_t Mark(VEWidget* w, std::uint8_t op, OocWord arg) {
    txl_source* s = w->buffer;
    switch (op) {
    case VE_OP_START: return s->ops->mark(s, TXL_SRC_MARK_START, nullptr);
    case VE_OP_MARK_AT_CURSOR: {
        SetMark(s, CursorOf(s));
        return TXL_DONE;
    }
    case VE_OP_MARK_CLEAR: return s->ops->mark(s, TXL_SRC_MARK_CLEAR, nullptr);
    case VE_OP_END: {
        // The store gives the end position only by moving there, so the cursor is taken to the
        // end, read and put back. If the move fails, the mark stays where it was.
        const std::uint16_t saved = CursorOf(s);
        const std::uint8_t r = ToEnd(s);
        if (r < TXL_NOTHING) SetMark(s, CursorOf(s));
        SetCursor(s, saved);
        return r;
    }
    case VE_OP_READ_POSITION: return s->ops->mark(s, TXL_SRC_MARK_READ, ooc_as<std::uint16_t>(arg));
    case VE_OP_SET: {
        std::uint16_t p = static_cast<std::uint16_t>(arg);
        return s->ops->mark(s, TXL_SRC_MARK_SET, &p);
    }
    case VE_OP_MATCH_ONCE:
    case VE_OP_MATCH_FORWARD:
    case VE_OP_MATCH_BACK: return MatchPattern(w, op, ooc_as<const std::uint8_t>(arg));
    case VE_OP_DELETE_RANGE: {
        const std::uint16_t mark = MarkOf(s);
        if (mark == TXL_NO_POSITION) return TXL_NOTHING;
        // Deletion runs backwards from the cursor, so the cursor must be the later end. With the
        // cursor at 2 and the mark at 6 they change places, and deletion goes from 6 down to 2.
        if (CursorOf(s) < mark) {
            const std::uint16_t cursor = CursorOf(s);
            SetCursor(s, mark);
            SetMark(s, cursor);
        }
        std::uint8_t r = TXL_DONE;
        // Both positions are read again each time round, as a single deletion may remove more than
        // one unit. Going through Edit means the owner can receive notes for each step.
        while (CursorOf(s) > MarkOf(s)) {
            r = Edit(w, VE_OP_DELETE, nullptr);
            if (r >= TXL_NOTHING || r == TXL_EMPTIED) break;
        }
        s->ops->mark(s, TXL_SRC_MARK_CLEAR, nullptr);
        return r;
    }
    default: return TXL_NOTHING;
    }
}

// Walks the marked range cluster by cluster: copies it into `out` (room at
// *room) or adds up its length at *room.
std::uint8_t Range(VEWidget* w, bool copy, txl_char* out, std::uint16_t* room) {
    txl_source* s = w->buffer;
    const std::uint16_t cursor = CursorOf(s);
    const std::uint16_t mark = MarkOf(s);
    if (mark == TXL_NO_POSITION) return TXL_NOTHING;
    const std::uint16_t lo = cursor < mark ? cursor : mark;
    const std::uint16_t hi = cursor < mark ? mark : cursor;
    if (lo == hi) return TXL_NOTHING;
    if (!copy && room) *room = 0;
    std::uint8_t r = TXL_DONE;
    SetCursor(s, lo);
    while (CursorOf(s) < hi) {
        const std::uint16_t before = CursorOf(s);
        // The handler comes from the character ahead of the cursor, the one about to be crossed. A
        // cluster that starts before `hi` is taken whole.
        const txl_script_handler* h = HandlerOf(s->chars[before + 1]);
        // A step that succeeds without advancing would loop for ever, so lack of progress ends the
        // walk too.
        if (h->step(s, TXL_STEP_FORWARD) >= TXL_NOTHING || CursorOf(s) <= before) break;
        const std::uint16_t n = static_cast<std::uint16_t>(CursorOf(s) - before);
        if (copy) {
            // Clusters are not split: if the next one does not fit, copying stops with
            // TXL_REFUSED, the earlier ones stay in `out` and *room holds the space left.
            if (!room || *room < n) {
                r = TXL_REFUSED;
                break;
            }
            std::memcpy(out, s->chars + before + 1, n * sizeof(txl_char));
            out += n;
            *room = static_cast<std::uint16_t>(*room - n);
        } else if (room) {
            *room = static_cast<std::uint16_t>(*room + n);
        }
    }
    // The walk moved the real cursor, so both ends are put back for a following deletion or second
    // pass.
    SetCursor(s, cursor);
    SetMark(s, mark);
    return r;
}

std::uint8_t Text(VEWidget* w, std::uint8_t op, OocWord output, OocWord pointer) {
    txl_source* s = w->buffer;
    auto* out = ooc_as<txl_char>(output);
    auto* room = ooc_as<std::uint16_t>(pointer);
    switch (op) {
    case VE_OP_CHAR: {
        const txl_char cur = s->ops->current(s);
        if (!cur) return TXL_NOTHING;
        HandlerOf(cur)->char_at_cursor(s, out);
        return TXL_DONE;
    }
    case VE_OP_CLUSTER: return HandlerAtCursor(s, nullptr)->cluster_copy(s, out, room);
    case VE_OP_COPY_RANGE: return Range(w, true, out, room);
    case VE_OP_RANGE_LENGTH: return Range(w, false, nullptr, room);
    default: return TXL_NOTHING;
    }
}

void Exchange(VEWidget* w, std::int32_t type, void* object) {
    if (type == VE_CUT || type == VE_COPY) {
        std::uint16_t length = 0;
        if (Text(w, VE_OP_RANGE_LENGTH, 0, ooc_ptr(&length)) >= TXL_NOTHING || length == 0) return;
        // One unit more than the text; with the zero fill it becomes the terminator that Range
        // does not write. A range of 3 units gets 4.
        const std::uint32_t bytes = (length + 1u) * sizeof(txl_char);
        auto* buffer = static_cast<txl_char*>(os_block_alloc(bytes));
        std::memset(buffer, 0, bytes);
        std::uint16_t room = length;
        Text(w, VE_OP_COPY_RANGE, ooc_ptr(buffer), ooc_ptr(&room));
        const DTO_CONSTRUCT record{1, DTO_FLAG_OWNS, static_cast<std::uint16_t>(bytes), buffer, 0};
        void* dto = ooc_new(&DTOText_Class, nullptr, ooc_ptr(&record), 0);
        // The range is deleted only after its text is in a buffer of its own, and before the owner
        // hears of the transfer, so the owner already finds the shortened text.
        if (type == VE_CUT) Mark(w, VE_OP_DELETE_RANGE, 0);
        CoreWidget_Report(w, VE_NOTE_TRANSFER, ooc_ptr(dto));
    } else if (type == VE_PASTE && object) {
        if (ooc_send(object, DTO_CAN_DELIVER, 1, 255, 1) == DTO_YES) {
            void* data = nullptr;
            const OocWord bytes = ooc_send1(object, DTO_GET_DATA, ooc_ptr(&data));
            const auto* text = static_cast<const txl_char*>(data);
            const std::uint32_t size = w->buffer->ops->size(w->buffer);
            // The store's size holds the used part in the low half and the capacity in the high
            // half; nothing is inserted when the two are equal.
            if (text && (size & 0xFFFF) < (size >> 16)) {
                // The object's length bounds a text without its terminator.
                for (OocWord i = 0; i < bytes / sizeof(txl_char) && text[i]; ++i) {
                    // Stops at the first character not taken, or as soon as one fills the text,
                    // which keeps the refusal note from being sent for the rest.
                    const std::uint8_t r = Edit(w, VE_OP_INSERT, text + i);
                    if (r >= TXL_NOTHING || r == TXL_DONE_FULL) break;
                }
            }
        }
        // The pasted object is used up here whether or not it could deliver text, so the sender
        // must not use it afterwards.
        ooc_send0(object, OOC_DELETE);
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&VEWidget_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id, 0);
    VEWidget* w = V(o);
    // The record's attribute pointer carries a number here, the maximum in its low 16 bits, and
    // must not be followed as an address.
    w->maximum = static_cast<std::int16_t>(reinterpret_cast<std::uintptr_t>(e->attributes) & 0xFFFF);
    w->unused = 0;
    w->history = nullptr;
    w->list = 0;
    w->limit = 0;
    w->length = 0;
    std::memset(w->option, 0, sizeof w->option);
    w->option[1] = 1;
    w->option[2] = 1;
    w->list_count = 0;
    w->flags = 0;
    w->kind = 0;
    w->buffer = NewBuffer(0, w->maximum);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    VEWidget* w = V(o);
    // The widget's own blocks go first, while the object still exists; the base class finishes the
    // event afterwards.
    txl_source_destroy(w->buffer);
    w->buffer = nullptr;
    if (w->history) os_block_dealloc(w->history);
    w->history = nullptr;
    return ooc_send_super(&VEWidget_Class.base, o, id, a1, a2, a3);
}

OocWord LoadAttributes(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    VEWidget* w = V(o);
    const auto maximum = static_cast<std::int16_t>(OwnerAttribute(w, ATTR_EDIT_MAXIMUM));
    w->kind = static_cast<std::uint8_t>(OwnerAttribute(w, ATTR_EDIT_STORE));
    w->maximum = maximum;
    // A new store starts empty, so loading attributes with a positive maximum discards the text,
    // and `length` has to return to 0 with it. Otherwise the present store stays.
    if (maximum > 0) {
        txl_source_destroy(w->buffer);
        w->buffer = NewBuffer(w->kind, maximum);
        w->length = 0;
    }
    const auto capacity = static_cast<std::uint16_t>(OwnerAttribute(w, ATTR_EDIT_HISTORY));
    if (capacity) {
        if (w->history) os_block_dealloc(w->history);
        // A capacity of 10 gives 13 words: the capacity, the entry count and eleven more for
        // entries.
        const std::uint32_t entries = (capacity + 3u) % 256u;
        const std::uint32_t bytes = (entries < 2 ? 2 : entries) * sizeof(std::uint16_t);
        w->history = static_cast<std::uint16_t*>(os_block_alloc(bytes));
        std::memset(w->history, 0, bytes);
        w->history[0] = capacity;
    }
    // Masked to 0 to 3, the same mode values that Flags accepts, so the shifted value cannot spill
    // into other flags.
    const std::uint32_t mode = OwnerAttribute(w, ATTR_EDIT_MODE) & 3;
    w->flags = static_cast<std::uint8_t>((w->flags & ~VE_FLAG_MODE_MASK) | mode << VE_FLAG_MODE_SHIFT);
    return 1;
}

OocWord EditEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return Edit(V(o), static_cast<std::uint8_t>(a1), ooc_as<const txl_char>(a2));
}
OocWord MoveEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return MoveCursor(V(o), static_cast<std::uint8_t>(a1), a2);
}
OocWord MarkEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return Mark(V(o), static_cast<std::uint8_t>(a1), a2);
}
OocWord ScriptControl(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    txl_source* s = V(o)->buffer;
    return HandlerAtCursor(s, nullptr)->control(s, static_cast<std::uint8_t>(a1));
}
// Codes 0 to 3 set the mode and 4 reads it. 5 and 6 switch the user flag, and 7 answers with
// whichever of those two codes describes its present state. 8 and 9 switch the result notes of
// Notify off and on.
OocWord Flags(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    VEWidget* w = V(o);
    switch (a1) {
    case 0: case 1: case 2: case 3:
        w->flags = static_cast<std::uint8_t>((w->flags & ~VE_FLAG_MODE_MASK) | a1 << VE_FLAG_MODE_SHIFT);
        return a1;
    case 4: return (w->flags & VE_FLAG_MODE_MASK) >> VE_FLAG_MODE_SHIFT;
    case 5: w->flags |= VE_FLAG_USER; return a1;
    case 6: w->flags &= static_cast<std::uint8_t>(~VE_FLAG_USER); return a1;
    case 7: return (w->flags & VE_FLAG_USER) ? 5 : 6;
    case 8: w->flags |= VE_FLAG_QUIET; return a1;
    case 9: w->flags &= static_cast<std::uint8_t>(~VE_FLAG_QUIET); return a1;
    default: return a1;
    }
}
// The maximum sits in the upper half and the length in the lower: 180 and 5 give 0x00B40005. The
// casts to 16 bits keep a negative length from spreading its sign over the maximum.
std::uint32_t ModelSize(const VEWidget* w) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(w->maximum)) << 16 |
           static_cast<std::uint16_t>(w->length);
}
OocWord Size(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    VEWidget* w = V(o);
    // The SMS store answers with its own figures, which may differ from the widget's count; for
    // other stores the widget's counters are used.
    if (w->buffer->ops == &SmsTextStore_class) return w->buffer->ops->size(w->buffer);
    return ModelSize(w);
}
OocWord Forward(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1) ooc_send1(ooc_as<void>(a1), VE_ATTACH, ooc_ptr(o));
    return 1;
}
OocWord SetLimits(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    VEWidget* w = V(o);
    if (a1) {
        w->limit = static_cast<std::uint16_t>(a1);
        w->flags |= VE_FLAG_LIMIT;
    } else {
        w->flags &= static_cast<std::uint8_t>(~VE_FLAG_LIMIT);
    }
    // The maximum can change only while the text is empty, so existing text is not caught above a
    // smaller one.
    if (a2 && w->length == 0) w->maximum = static_cast<std::int16_t>(a2);
    return 1;
}
OocWord GetText(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    txl_source* s = V(o)->buffer;
    return static_cast<OocWord>(s->ops->query(s, TXL_SRC_QUERY_TEXT));
}
OocWord Clear(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    VEWidget* w = V(o);
    const std::uint8_t r = w->buffer->ops->control(w->buffer, TXL_SRC_CONTROL_CLEAR, 0);
    if (r == TXL_EMPTIED) {
        // Uses the length from before the clearing, so it must come ahead of the reset. With a
        // limit of 10, clearing 12 characters sends this one note instead of one for each boundary
        // passed.
        if ((w->flags & VE_FLAG_LIMIT) && w->length >= w->limit) CoreWidget_Report(w, VE_NOTE_BELOW_LIMIT, 0);
        w->length = 0;
        // Notify clears the history for this result too, but returns early in quiet mode; doing it
        // here covers both cases.
        ClearHistory(w);
    }
    Notify(w, r);
    return 1;
}
OocWord Submit(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    txl_source* s = V(o)->buffer;
    CoreWidget_Report(o, VE_NOTE_SUBMIT, static_cast<OocWord>(s->ops->query(s, TXL_SRC_QUERY_TEXT)),
                      s->ops->size(s) & 0xFFFF);
    return 1;
}
OocWord SetText(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    VEWidget* w = V(o);
    // The old text is cleared directly in the store, without the notes that Clear would send. The
    // new characters go through Edit and can each cause notes. A null text just leaves the field
    // empty.
    w->buffer->ops->control(w->buffer, TXL_SRC_CONTROL_CLEAR, 0);
    w->length = 0;
    if (const auto* text = ooc_as<const txl_char>(a1)) {
        for (; *text; ++text)
            if (Edit(w, VE_OP_INSERT, text) >= TXL_NOTHING) break;
    }
    if (a2 & VE_SET_TEXT_CURSOR_START) w->buffer->ops->position(w->buffer, TXL_SRC_POS_START, nullptr);
    return 1;
}
// Two size words, the widget's counters and then the store's, go into the caller's record if there
// is one, which needs room for both; otherwise they are reported to the owner.
OocWord ReportCursor(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    VEWidget* w = V(o);
    const std::uint32_t buffer = w->buffer->ops->size(w->buffer);
    if (auto* record = ooc_as<std::uint32_t>(a1)) {
        record[0] = ModelSize(w);
        record[1] = buffer;
    } else {
        CoreWidget_Report(o, VE_NOTE_CURSOR, ModelSize(w), buffer);
    }
    return 1;
}
OocWord TextEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return Text(V(o), static_cast<std::uint8_t>(a1), a2, a3);
}
OocWord ReportHistory(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const std::uint16_t* h = V(o)->history;
    // The owner gets the entry count and a pointer into the widget's own block, usable only while
    // that block exists. Without a history both are 0.
    CoreWidget_Report(o, VE_NOTE_HISTORY, h ? h[1] : 0, h ? ooc_ptr(h + 2) : 0);
    return 1;
}
OocWord SetOption(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // Numbers 0 to 3 are single option bytes, so larger values are cut to 8 bits; 4 sets `list` in
    // full. Other numbers are ignored, though the answer is still 1.
    if (a1 < 4) V(o)->option[a1] = static_cast<std::uint8_t>(a2);
    else if (a1 == 4) V(o)->list = a2;
    return 1;
}
OocWord GetOption(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // `list` cannot be read this way. The answer is 1 even when nothing was written, so callers
    // should preset their byte.
    if (a1 < 4 && a2) *ooc_as<std::uint8_t>(a2) = V(o)->option[a1];
    return 1;
}
OocWord ExchangeEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Exchange(V(o), static_cast<std::int32_t>(a1), ooc_as<void>(a2));
    return 1;
}
OocWord Command(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }

// The closing {0, nullptr} entry is not part of the count of 22 in the class record below; adding
// or removing an event means changing that number too.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},      {OOC_FINALIZE, Finalize},     {VE_LOAD_ATTRIBUTES, LoadAttributes},
    {VE_EDIT, EditEvent},            {VE_MOVE_CURSOR, MoveEvent},  {VE_MARK, MarkEvent},
    {VE_SCRIPT_CONTROL, ScriptControl}, {VE_FLAGS, Flags},         {VE_SIZE, Size},
    {VE_FORWARD, Forward},           {VE_SET_LIMITS, SetLimits},   {VE_GET_TEXT, GetText},
    {VE_CLEAR, Clear},               {VE_SUBMIT, Submit},          {VE_SET_TEXT, SetText},
    {VE_REPORT_CURSOR, ReportCursor}, {VE_TEXT, TextEvent},        {VE_REPORT_HISTORY, ReportHistory},
    {VE_SET_OPTION, SetOption},      {VE_GET_OPTION, GetOption},   {VE_EXCHANGE, ExchangeEvent},
    {WGT_EVENT, Command},            {0, nullptr},
};

}  // namespace

const WidgetClass VEWidget_Class = {
    {&VEWidget_Class.base, &CoreWidget_Class.base, kEvents, 22, sizeof(VEWidget), "VEWidget"},
    kDefaults, nullptr, 0, 0, nullptr};
