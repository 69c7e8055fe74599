// The Arabic script handler: presentation forms by joining context, the
// LAM-ALEF ligatures, LAM-ALEF kept together for the caret and deletion,
// and plain glyph runs in logical order.
#include <algorithm>
#include <iterator>

#include "txl.h"
#include "txl_internal.h"
#include "txl_script_internal.h"

namespace {

using namespace txl_detail;

struct Form {
    std::uint16_t letter;
    // How the letter joins: 1 joins only to the letter before it, 2 joins on both sides, 3 is
    // transparent and skipped when neighbours are sought, 0 does not join.
    std::uint8_t joining;
    std::uint16_t forms[4];  // isolated, final, initial, medial
};
// Find indexes the first 50 entries directly, so they must cover 0x0621 to 0x0652 in order without
// gaps; the entries after them must ascend by letter for the binary search.
constexpr Form kForms[] = {
#include "txl_arabic_forms.inc"
};
enum { kIsolated = 0, kFinal = 1, kInitial = 2, kMedial = 3 };

constexpr txl_char kLam = 0x0644;
constexpr txl_char kZwj = 0x200D;

// Returns null for a character outside the table. LAM, 0x0644, is found at index 0x23 without a
// search.
const Form* Find(txl_char c) {
    if (c >= 0x0621 && c <= 0x0652) return &kForms[c - 0x0621];
    const auto* end = std::end(kForms);
    const auto* it = std::lower_bound(std::begin(kForms) + 50, end, c,
                                      [](const Form& f, txl_char v) { return f.letter < v; });
    return it != end && it->letter == c ? it : nullptr;
}

std::uint8_t Joining(txl_char c) {
    // A zero width joiner counts as joining on both sides, so a letter beside it takes a connected
    // form although nothing is drawn there.
    if (c == kZwj) return 2;
    const Form* f = Find(c);
    return f ? f->joining : 0;
}

// Index of an ALEF that forms a ligature with LAM, or -1.
int AlefIndex(txl_char c) {
    switch (c) {
    case 0x0622: return 0;
    case 0x0623: return 1;
    case 0x0625: return 2;
    case 0x0627: return 3;
    default: return -1;
    }
}
bool IsAlef(txl_char c) { return AlefIndex(c) >= 0; }

// Rows follow AlefIndex; column 0 is the isolated ligature, column 1 the final one.
constexpr txl_char kLigatures[4][2] = {{0xFEF5, 0xFEF6}, {0xFEF7, 0xFEF8}, {0xFEF9, 0xFEFA}, {0xFEFB, 0xFEFC}};

bool NotDrawn(txl_char c) {
    return (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || c == 0x206C || c == 0x206D ||
           (c >= 0x064B && c <= 0x0652);
}
bool IsMark(txl_char c) { return c >= 0x064B && c <= 0x0652; }

// The next character after the look-ahead, skipping transparent ones; the
// look-ahead is left where it was.
txl_char NextSkippingMarks(txl_source* s) {
    const std::int16_t ahead = s->ahead;
    txl_char n;
    // Either end value, 0 or 0xFFFF, stops the loop, and both reach the caller as 0, which no
    // letter joins to.
    do n = s->ops->next(s);
    while (n != 0 && n != 0xFFFF && Joining(n) == 3);
    s->ahead = ahead;
    return n == 0xFFFF ? 0 : n;
}

txl_char PreviousSkippingMarks(txl_source* s) {
    const std::int16_t ahead = s->ahead;
    txl_char p;
    do p = s->ops->previous(s);
    while (p != 0 && p != 0xFFFF && Joining(p) == 3);
    s->ahead = ahead;
    return p == 0xFFFF ? 0 : p;
}

// The context packs three joining classes, four bits each: previous, current, next. 0x222 gives
// the medial form and 0x022 the initial one; 0x122 is also initial, because a class 1 letter does
// not connect onwards. Combinations not listed stay isolated.
txl_char Shape(txl_char c, std::uint32_t context) {
    const Form* f = Find(c);
    if (!f) return c;
    const std::uint32_t p = (context >> 8) & 0xF, cur = (context >> 4) & 0xF, n = context & 0xF;
    int form = kIsolated;
    if (cur == 2) {
        if ((p == 0 || p == 1) && (n == 1 || n == 2)) form = kInitial;
        else if (p == 2 && n == 0) form = kFinal;
        else if (p == 2 && (n == 1 || n == 2)) form = kMedial;
    } else if (cur == 1 && p == 2 && n <= 2) {
        form = kFinal;
    }
    return f->forms[form];
}

// The previous character (direct neighbour) is LAM and the current one an ALEF.
bool InsideLamAlef(txl_source* s) {
    if (!IsAlef(SrcCurrent(s))) return false;
    const std::int16_t ahead = s->ahead;
    const txl_char p = s->ops->previous(s);
    s->ahead = ahead;
    return p == kLam;
}

// Answers 0 on a LAM directly followed by an ALEF, so that the pair offers no stop between its
// halves.
std::uint8_t CursorStop(txl_source* s) {
    if (SrcCurrent(s) != kLam) return 1;
    const txl_char n = s->ops->next(s);
    s->ops->drop(s);
    return IsAlef(n) ? 0 : 1;
}

// Look-ahead over the cluster at the look-ahead position: LAM-ALEF as one.
txl_char PassCluster(txl_source* s) {
    const txl_char c = SrcCurrent(s);
    txl_char n = s->ops->next(s);
    if (c == kLam && IsAlef(n)) n = s->ops->next(s);
    return n;
}

std::uint8_t Step(txl_source* s, std::uint8_t code) {
    switch (code) {
    case TXL_STEP_ALIGN:
        s->ops->drop(s);
        // On the ALEF of a pair, the position goes back to the LAM, where the cluster starts.
        if (InsideLamAlef(s)) s->ops->previous(s);
        s->ops->commit(s);
        return TXL_DONE;
    case TXL_STEP_FORWARD: {
        s->ops->drop(s);
        const txl_char n = PassCluster(s);
        // At the end of the text the look-ahead is dropped instead of committed, so a failed step
        // leaves the position alone.
        if (n == 0 || n == 0xFFFF) {
            s->ops->drop(s);
            return TXL_NO_NEXT;
        }
        s->ops->commit(s);
        return TXL_DONE;
    }
    case TXL_STEP_BACK:
        // Aligning first makes the default step start from the LAM; from the ALEF it would start
        // inside the cluster.
        Step(s, TXL_STEP_ALIGN);
        return DefaultStep(s, TXL_STEP_BACK);
    default:
        return TXL_NOTHING;
    }
}

std::uint8_t Edit(txl_source* s, std::uint8_t code, const txl_char* ch) {
    switch (code) {
    case TXL_EDIT_STEP:
        s->ops->drop(s);
        // The look-ahead stays past the cluster, neither committed nor dropped here.
        PassCluster(s);
        return ch ? txl_char_class(*ch) : 1;
    case TXL_EDIT_INSERT:
        return ch ? s->ops->insert_advance(s, *ch) : static_cast<std::uint8_t>(TXL_NOTHING);
    case TXL_EDIT_REPLACE:
        return ch ? s->ops->replace(s, *ch) : static_cast<std::uint8_t>(TXL_NOTHING);
    case TXL_EDIT_DELETE:
        s->ops->drop(s);
        // For a LAM-ALEF pair the position moves on to the ALEF before the deletion starts; a LAM
        // alone is deleted from where it stands.
        if (SrcCurrent(s) == kLam) {
            if (IsAlef(s->ops->next(s)))
                s->ops->commit(s);
            else
                s->ops->drop(s);
        }
        return DeleteAndStepBack(s);
    default:
        return TXL_NOTHING;
    }
}

// The LAM of a pair reports a count of 2. Its ALEF reports a count of 1 with flags set to 2.
std::uint8_t ClusterInfo(txl_source* s, txl_cluster_info* out) {
    s->ops->drop(s);
    txl_cluster_info info{1, 0};
    if (SrcCurrent(s) == kLam) {
        if (IsAlef(s->ops->next(s))) info.count = 2;
        s->ops->drop(s);
    }
    if (InsideLamAlef(s)) info.flags = 2;
    if (out) *out = info;
    return TXL_DONE;
}

// Appends one glyph per character, with glyph 0 for marks, controls and the ALEF of a ligature, so
// a glyph's index is also its character's offset in the run. CaretOffset relies on this.
txl_run_node* BuildRun(txl_text* t, txl_source* s, txl_run_request* req, txl_run_node* reuse) {
    RunBuilder b(t, s, req, 0);
    if (!b.Begin()) return nullptr;
    s->ops->drop(s);
    txl_char c = SrcCurrent(s);
    // Read from before the run, so the first letter still connects to a letter that ended the
    // previous run.
    txl_char prev = PreviousSkippingMarks(s);
    const std::uint8_t bidi = BidiOf(c);
    while (c != 0 && req->chars > 0) {
        txl_char glyph = c;
        if (NotDrawn(c)) {
            glyph = 0;
            // Marks leave prev alone, so the letters around them still join; a control replaces
            // it.
            if (!IsMark(c)) prev = c;
        } else if (c == kLam && IsAlef(NextSkippingMarks(s))) {
            // LAM with 0x0627 becomes 0xFEFC after a letter that joins onwards, otherwise 0xFEFB.
            glyph = kLigatures[AlefIndex(NextSkippingMarks(s))][Joining(prev) == 2 ? 1 : 0];
        } else if (IsAlef(c) && PreviousSkippingMarks(s) == kLam) {
            // Drawn by the ligature of the LAM before it, in this run or another.
            glyph = 0;
            prev = c;
        } else {
            const std::uint32_t context =
                static_cast<std::uint32_t>(Joining(prev)) << 8 | Joining(c) << 4 | Joining(NextSkippingMarks(s));
            prev = c;
            glyph = Shape(c, context);
        }
        GDI_GLYPH g{};
        const std::int32_t w = b.Measure(glyph, &g);
        // Tested before the character is counted or passed, so one that does not fit is left for
        // the next run. An exact fit is accepted.
        if (req->width < b.width + w) {
            req->flags |= TXL_RUN_WIDTH_EXHAUSTED;
            break;
        }
        --req->chars;
        if (!b.Append(glyph, 0, w, g)) return b.Fail();
        c = SrcForward(s);
        if (RunEndsBefore(req, c, 2, bidi)) break;
    }
    return b.Finish(reuse, NodeDirection(bidi));
}

// Lays the node out again from its start and returns the width reached. A real index measures
// through that character, so index 2 asks for 3 characters; 0xFFFF instead finds the character at
// the given width. The text's source is moved in both cases.
std::int32_t CaretOffset(txl_run_node* node, std::uint16_t index, std::uint16_t width, txl_text* t, GDI_GLYPH* glyph) {
    if (!node || !t->source) return 0;
    txl_source* s = t->source;
    SrcSeek(s, node->start);
    txl_run_request req{0, index != 0xFFFF ? node->width : width,
                        static_cast<std::uint16_t>(index != 0xFFFF ? index + 1 : node->length)};
    txl_run_node* tmp = BuildRun(t, s, &req, nullptr);
    if (!tmp) return 0;
    GDI_GLYPH last{};
    if (tmp->glyph_count > 0) font_get_glyph(tmp->font, &last, tmp->glyphs[tmp->glyph_count - 1]);
    // With a rebuilt width of 40 and a last advance of 10, a width of 44 steps back one character
    // and 45 does not.
    if (index == 0xFFFF && tmp->glyph_count > 0 && width < tmp->width + Advance(last) / 2)
        t->ops->prev_char(t, SrcCurrent(s));
    if (glyph) *glyph = last;
    const std::int32_t w = tmp->width;
    txl_run_classes[tmp->klass].destroy(tmp);
    return w;
}

}  // namespace

// The entries are positional, so their order must match the fields of txl_script_handler.
const txl_script_handler txl_arabic_handler = {
    txl_char_class, CursorStop, DefaultReadChar, DefaultControl, Edit, Step,
    DefaultClusterCopy, DefaultCharAtCursor, ClusterInfo, BuildRun, CaretOffset, DefaultMulti,
};
