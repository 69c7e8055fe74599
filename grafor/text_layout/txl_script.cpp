// Script classes, character properties and the default script handler.
#include <algorithm>
#include <iterator>

#include "txl.h"
#include "txl_internal.h"
#include "txl_script_internal.h"

namespace {

using namespace txl_detail;

// Answers what a character is (bidirectional type, case, script class, property bits) from tables
// and fixed ranges, and supplies the default script handler that txl_script_handlers names for
// classes 0 and 1. The handler's operations read and edit through the source's look-ahead: drop
// forgets it, next and previous move it, commit makes it the reading position. Run building starts
// at the current character and stops where width, script class or strong direction calls for
// another run. DefaultStep moves by whole clusters and hands the last alignment to the handler of
// the character it lands on.
struct BidiRange {
    std::uint16_t first;
    std::uint8_t type;
};
// Must ascend by first, as the search relies on it. A range has no stored end: it runs up to the
// next one's first.
constexpr BidiRange kBidi[] = {
#include "txl_bidi_table.inc"
};

// The type of the range a character falls in, found by a binary search over
// the ranges.
constexpr std::uint8_t BidiTypeBySearch(txl_char ch) {
    // Finds the first range that starts after ch, so the range holding ch is the one before it. A
    // character below the first range has none before it and counts as left to right.
    const auto* it = std::upper_bound(std::begin(kBidi), std::end(kBidi), ch,
                                      [](txl_char c, const BidiRange& r) { return c < r.first; });
    return it == std::begin(kBidi) ? static_cast<std::uint8_t>(TXL_BIDI_L) : (it - 1)->type;
}

// Latin-1's types read from the ranges once, when the program is built: most
// text measured is Latin-1, and every character of it asks for its type.
struct Latin1Bidi {
    std::uint8_t type[256];
};
constexpr Latin1Bidi MakeLatin1Bidi() {
    Latin1Bidi t{};
    for (unsigned c = 0; c < 256; ++c) t.type[c] = BidiTypeBySearch(static_cast<txl_char>(c));
    return t;
}
constexpr Latin1Bidi kLatin1Bidi = MakeLatin1Bidi();

std::uint8_t BidiType(txl_char ch) { return ch < 256 ? kLatin1Bidi.type[ch] : BidiTypeBySearch(ch); }

// ---- Case ----

struct CaseRange {
    txl_char lower_first;
    txl_char lower_last;
    txl_char upper_first;
    std::uint8_t step;   // 1: a block of lower case and one of upper case; 2: pairs upper, lower
};
// In a step 2 row the upper case letter comes first: 0x0100 pairs with 0x0101. The gaps are meant:
// 0x00D7 and 0x00F7 are signs, not letters, and 0x03C2 has no capital at the matching place,
// 0x03A2.
constexpr CaseRange kCases[] = {
    {0x0061, 0x007A, 0x0041, 1}, {0x00E0, 0x00F6, 0x00C0, 1}, {0x00F8, 0x00FE, 0x00D8, 1},
    {0x0101, 0x012F, 0x0100, 2}, {0x0133, 0x0137, 0x0132, 2}, {0x013A, 0x0148, 0x0139, 2},
    {0x014B, 0x0177, 0x014A, 2}, {0x017A, 0x017E, 0x0179, 2}, {0x03B1, 0x03C1, 0x0391, 1},
    {0x03C3, 0x03C9, 0x03A3, 1}, {0x0430, 0x044F, 0x0410, 1}, {0x0450, 0x045F, 0x0400, 1},
    {0x0461, 0x0481, 0x0460, 2}, {0x048B, 0x04BF, 0x048A, 2}, {0x04D1, 0x04FF, 0x04D0, 2},
};

// The other case of a letter, or 0.
txl_char OtherCase(txl_char ch) {
    for (const CaseRange& r : kCases) {
        if (r.step == 1) {
            const txl_char span = static_cast<txl_char>(r.lower_last - r.lower_first);
            if (ch >= r.lower_first && ch <= r.lower_last) return static_cast<txl_char>(r.upper_first + ch - r.lower_first);
            // A row stores no end for its capitals, so the length of the lower block gives it:
            // 0x7A - 0x61 = 0x19, hence 0x41 to 0x5A.
            if (ch >= r.upper_first && ch <= r.upper_first + span) return static_cast<txl_char>(r.lower_first + ch - r.upper_first);
        } else if (ch >= r.upper_first && ch <= r.lower_last) {
            // An odd distance from the row's first capital means lower case: 0x0101 is 1 away and
            // gives 0x0100, while 0x0100 is 0 away and gives 0x0101.
            return ((ch - r.upper_first) & 1) ? static_cast<txl_char>(ch - 1) : static_cast<txl_char>(ch + 1);
        }
    }
    // One way only: 0x03A3 goes to 0x03C3, so changing case twice does not bring a final sigma
    // back.
    if (ch == 0x03C2) return 0x03A3;  // final sigma
    return 0;
}

bool IsLower(txl_char ch) {
    for (const CaseRange& r : kCases) {
        if (r.step == 1 && ch >= r.lower_first && ch <= r.lower_last) return true;
        if (r.step == 2 && ch >= r.upper_first && ch <= r.lower_last && ((ch - r.upper_first) & 1)) return true;
    }
    // Lower case letters that no row holds. OtherCase answers 0 for 0x00DF and 0x00FF, so
    // DefaultControl leaves them as they are.
    return ch == 0x03C2 || ch == 0x00DF || ch == 0x00FF;
}

// ---- The default handler ----

std::uint8_t CursorStop(txl_source*) { return 1; }


}  // namespace

namespace txl_detail {

txl_char DefaultReadChar(txl_source* s) { return SrcCurrent(s); }

// Code 2 switches the case of the character at the reading position. The look-ahead is dropped
// first because both the read and the replace work where it points.
std::uint8_t DefaultControl(txl_source* s, std::uint8_t code) {
    if (code != 2) return TXL_NOTHING;
    s->ops->drop(s);
    const txl_char other = OtherCase(SrcCurrent(s));
    if (other == 0) return TXL_NOTHING;
    return s->ops->replace(s, other);
}

}  // namespace txl_detail

namespace {

std::uint8_t DefaultEdit(txl_source* s, std::uint8_t code, const txl_char* ch) {
    switch (code) {
    case TXL_EDIT_STEP:
        s->ops->next(s);
        return ch ? txl_char_class(*ch) : 1;
    case TXL_EDIT_INSERT:
        return ch ? s->ops->insert_advance(s, *ch) : static_cast<std::uint8_t>(TXL_NOTHING);
    case TXL_EDIT_REPLACE:
        return ch ? s->ops->replace(s, *ch) : static_cast<std::uint8_t>(TXL_NOTHING);
    case TXL_EDIT_DELETE:
        return DeleteAndStepBack(s);
    // Deletes the character after the reading position by moving onto it, removing it and moving
    // back. In "abc" at position 1, 'b' goes and the position stays on 'a'.
    case TXL_EDIT_DELETE_NEXT: {
        s->ops->drop(s);
        const std::uint16_t p = SrcPosition(s);
        if (p >= s->length) return TXL_EMPTY;
        SrcSeek(s, static_cast<std::uint16_t>(p + 1));
        const std::uint8_t r = s->ops->remove(s);
        SrcSeek(s, p);
        return r;
    }
    default:
        return TXL_NOTHING;
    }
}

}  // namespace

namespace txl_detail {

std::uint8_t DefaultClusterCopy(txl_source* s, txl_char* out, std::uint16_t* room) {
    const txl_char c = SrcCurrent(s);
    if (c == 0) return TXL_NOTHING;
    // Checked before anything is written. A null out still uses up one place of the room, so a
    // caller can count without copying.
    if (!room || *room == 0) return TXL_REFUSED;
    if (out) *out = c;
    --*room;
    return TXL_DONE;
}

std::uint8_t DefaultCharAtCursor(txl_source* s, txl_char* out) {
    const txl_char c = SrcCurrent(s);
    if (out) *out = c;
    return c == 0 ? TXL_NOTHING : TXL_DONE;
}

}  // namespace txl_detail

namespace {

std::uint8_t DefaultClusterInfo(txl_source* s, txl_cluster_info* out) {
    const txl_char c = SrcCurrent(s);
    if (out) *out = {static_cast<std::uint8_t>(c ? 1 : 0), 0};
    return c == 0 ? TXL_NOTHING : TXL_DONE;
}

// Strong direction of a bidirectional type: 1 left to right, 4 right to
// left, 0 none.
std::uint8_t Strong(std::uint8_t type) {
    if (type == TXL_BIDI_L) return 1;
    if (type == TXL_BIDI_R || type == TXL_BIDI_AL) return 4;
    return 0;
}

// Takes characters until the text, the request's count or its width runs out, or the next one
// needs another run; the flags tell which, and a used-up count sets none. The first character is
// taken without a class test, so the caller must have picked this handler for it. Finish gets the
// run's length from how far the reading position has moved.
txl_run_node* DefaultBuildRun(txl_text* t, txl_source* s, txl_run_request* req, txl_run_node* reuse) {
    RunBuilder b(t, s, req, 0);
    if (!b.Begin()) return nullptr;
    txl_char c = SrcCurrent(s);
    std::uint8_t direction = Strong(BidiType(c));
    while (c != 0 && req->chars > 0) {
        GDI_GLYPH g{};
        const std::int32_t w = b.Measure(c, &g);
        // Tested before the count drops and the source moves on, so a character that does not fit
        // stays unread for the next run. One that fills the width exactly still fits.
        if (b.width + w > req->width) {
            req->flags |= TXL_RUN_WIDTH_EXHAUSTED;
            break;
        }
        --req->chars;
        if (!b.Append(c, 0, w, g)) return b.Fail();
        c = SrcForward(s);
        if (c == 0) {
            req->flags |= TXL_RUN_END_OF_TEXT;
            break;
        }
        if (txl_char_class(c) >= 2) {
            req->flags |= TXL_RUN_SCRIPT_CHANGE;
            break;
        }
        const std::uint8_t strong = Strong(BidiType(c));
        // A run opening with spaces or digits has no direction yet and takes that of its first
        // strong character. Weak characters never end a run; if no strong one comes, Finish stores
        // 1.
        if (direction == 0) direction = strong;
        if (strong != 0 && strong != direction) {
            req->flags |= TXL_RUN_DIRECTION_CHANGE;
            break;
        }
    }
    return b.Finish(reuse, direction);
}

// Works in two ways. With an index it adds the widths of glyphs 0 to index, that glyph included.
// With 0xFFFF it finds the caret place nearest to width, passing a glyph once its middle is
// reached: for glyphs 10 wide, 14 gives 10 and 15 gives 20. The glyph handed back is the last one
// passed, or zeros when none was.
std::int32_t DefaultCaretOffset(txl_run_node* node, std::uint16_t index, std::uint16_t width, txl_text* t,
                                GDI_GLYPH* glyph) {
    if (!node) return 0;
    std::int32_t x = 0;
    GDI_GLYPH last{};
    // A reversed run keeps its glyphs in display order: read them back.
    const bool reversed = (node->flags & TXL_RUN_REVERSED) != 0;
    for (std::uint16_t i = 0; i < node->glyph_count; ++i) {
        GDI_GLYPH g{};
        const std::uint16_t glyph = node->glyphs[reversed ? node->glyph_count - 1 - i : i];
        font_get_glyph(node->font ? node->font : t->font, &g, glyph);
        const std::int32_t w = Advance(g);
        if (index == 0xFFFF ? x + w / 2 > width : i > index) break;
        x += w;
        last = g;
    }
    if (glyph) *glyph = last;
    return x;
}


}  // namespace

namespace txl_detail {

std::uint8_t BidiOf(txl_char ch) { return BidiType(ch); }

std::uint8_t BidiOfBySearch(txl_char ch) { return BidiTypeBySearch(ch); }

std::uint8_t DefaultMulti(txl_source*, std::uint8_t, std::uint16_t* count) {
    if (count) *count = 0;
    return TXL_NOTHING;
}

std::uint8_t DeleteAndStepBack(txl_source* s) {
    s->ops->drop(s);
    const std::uint8_t r = s->ops->remove(s);
    // The removal leaves the position on the character that moved up: "abc" at 2 becomes "ac" with
    // 'c' current, and the step leads back to 'a'. Answers of 128 and above skip the step.
    if (r < 128) StepWithHandlerOf(SrcCurrent(s), s, TXL_STEP_BACK);
    return r;
}

std::uint8_t DefaultStep(txl_source* s, std::uint8_t code) {
    switch (code) {
    case TXL_STEP_BACK: {
        s->ops->drop(s);
        if (SrcPosition(s) == 0) return TXL_NO_PREVIOUS;
        const txl_char over = SrcCurrent(s);
        txl_char reached = s->ops->previous(s);
        // A carriage return and line feed are passed as one cluster: from the line feed at 4, with
        // its carriage return at 3, the step ends at 2.
        if ((over == kLineFeed && reached == kCarriageReturn) || (over == kCarriageReturn && reached == kLineFeed))
            reached = s->ops->previous(s);
        s->ops->commit(s);
        // The character reached may belong to another script with longer clusters, so its own
        // handler settles the final place. The commit must come first, as aligning starts from the
        // reading position.
        StepWithHandlerOf(SrcCurrent(s), s, TXL_STEP_ALIGN);
        return TXL_DONE;
    }
    case TXL_STEP_FORWARD: {
        s->ops->drop(s);
        const txl_char c = s->ops->next(s);
        // 0 is the terminator behind the last character and 0xFFFF is past it. Dropping the
        // look-ahead leaves the reading position where it was.
        if (c == 0 || c == 0xFFFF) {
            s->ops->drop(s);
            return TXL_NO_NEXT;
        }
        if (c == kCarriageReturn) {
            const txl_char after = s->ops->next(s);
            // A lone carriage return is a cluster by itself, so the look-ahead goes back onto it
            // before the commit.
            if (after != kLineFeed) s->ops->previous(s);
        }
        s->ops->commit(s);
        return TXL_DONE;
    }
    case TXL_STEP_ALIGN:
        s->ops->commit(s);
        return TXL_DONE;
    default:
        return TXL_NOTHING;
    }
}

}  // namespace txl_detail

const txl_script_handler txl_default_handler = {
    txl_char_class, CursorStop, txl_detail::DefaultReadChar, txl_detail::DefaultControl, DefaultEdit,
    txl_detail::DefaultStep, txl_detail::DefaultClusterCopy, txl_detail::DefaultCharAtCursor, DefaultClusterInfo,
    DefaultBuildRun, DefaultCaretOffset, txl_detail::DefaultMulti,
};

// The slots follow txl_char_class's answers, 1 default, 2 Arabic, 3 Thai, so the order must match
// it.
const txl_script_handler* const txl_script_handlers[4] = {
    &txl_default_handler, &txl_default_handler, &txl_arabic_handler, &txl_thai_handler,
};

std::uint8_t txl_char_class(txl_char ch) {
    if (ch >= 0x0600 && ch <= 0x06FF) {
        if ((ch >= 0x0660 && ch <= 0x0669) || ch == 0x066B || ch == 0x066C || (ch >= 0x06F1 && ch <= 0x06F9)) return 1;
        return 2;
    }
    // Presentation forms, joiners and direction controls go with Arabic, so they do not break up
    // an Arabic run.
    if ((ch >= 0xFE70 && ch <= 0xFEFC) || (ch >= 0x200C && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) ||
        ch == 0x206C || ch == 0x206D)
        return 2;
    // The Thai digits 0x0E50 to 0x0E59 are left out and get class 1.
    if ((ch >= 0x0E01 && ch <= 0x0E4F) || ch == 0x0E5A || ch == 0x0E5B) return 3;
    return 1;
}

std::uint32_t txl_char_property(txl_char ch, std::uint8_t selector) {
    return selector == TXL_PROP_BIDI ? BidiType(ch) : 0;
}

std::uint32_t txl_script_property(txl_char ch) {
    if ((ch >= '0' && ch <= '9') || (ch >= 0x0660 && ch <= 0x0669) || (ch >= 0x06F0 && ch <= 0x06F9) ||
        (ch >= 0x0E50 && ch <= 0x0E59))
        return TXL_PROP_DIGIT;
    if (ch == ' ' || ch == '\t' || ch == kLineFeed || ch == kCarriageReturn || ch == 0x00A0) return TXL_PROP_SPACE;
    std::uint32_t script = 0;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
        (ch >= 0x00C0 && ch <= 0x024F && ch != 0x00D7 && ch != 0x00F7))
        script = TXL_PROP_LATIN;
    else if (ch >= 0x0386 && ch <= 0x03FF && ch != 0x0387)
        script = TXL_PROP_GREEK;
    else if (ch >= 0x0400 && ch <= 0x04FF && !(ch >= 0x0482 && ch <= 0x0489))
        script = TXL_PROP_CYRILLIC;
    if (script) {
        std::uint32_t f = script | TXL_PROP_LETTER;
        // Must come before the OtherCase test, which also answers for lower case letters. A letter
        // without a pair, such as 0x0138, gets neither bit.
        if (IsLower(ch)) f |= TXL_PROP_LOWER;
        else if (OtherCase(ch)) f |= TXL_PROP_UPPER;
        return f;
    }
    // Hebrew and Arabic letters carry their script's bit, as the editor's
    // word patterns of those languages ask for it.
    if (ch >= 0x05D0 && ch <= 0x05EA) return TXL_PROP_HEBREW | TXL_PROP_LETTER;
    if ((ch >= 0x0621 && ch <= 0x064A) || (ch >= 0x0671 && ch <= 0x06D3) || (ch >= 0xFB50 && ch <= 0xFDFF) ||
        (ch >= 0xFE70 && ch <= 0xFEFC))
        return TXL_PROP_ARABIC | TXL_PROP_LETTER;
    // Thai consonants get the letter bit without a script bit; the vowels and tone marks after
    // them fall through to 0.
    if (ch >= 0x0E01 && ch <= 0x0E2E) return TXL_PROP_LETTER;
    return 0;
}
