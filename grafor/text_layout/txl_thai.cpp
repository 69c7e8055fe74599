// The Thai script handler: display clusters (leading vowel, consonant,
// upper or lower vowel, tone mark, following vowels), glyph variants of the
// marks by the consonant that carries them, caret and deletion by cluster,
// and glyph runs with stacked marks.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"
#include "txl_script_internal.h"

namespace {

using namespace txl_detail;

// Build shifts these values into four-bit fields of Cluster::state, so a class stored there must
// stay below 16. The table below and CursorStop use the bare numbers, so renumbering a class means
// changing those too.
enum : std::uint8_t {
    kOther = 0, kConsonant = 1, kAscending = 2, kDescending = 3, kLeading = 4, kFollowing = 5,
    kUpper = 6, kLower = 7, kTone = 8, kSaraAm = 9, kDigit = 10, kNone = 0xFF,
};

constexpr std::uint8_t kThaiClass[0x5C] = {
    // 0E00
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3,
    // 0E10
    3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 2,
    // 0E20
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    // 0E30
    5, 6, 5, 9, 6, 6, 6, 6, 7, 7, 7, 0, 0, 0, 0, 1,
    // 0E40
    4, 4, 4, 4, 4, 1, 1, 6, 8, 8, 8, 8, 8, 6, 6, 1,
    // 0E50
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 1, 1,
};

// Codes outside the table give kNone, which ends a cluster, while kOther marks a code inside the
// block that fits no other class.
std::uint8_t ThaiClass(txl_char c) { return c >= 0x0E00 && c <= 0x0E5B ? kThaiClass[c - 0x0E00] : static_cast<std::uint8_t>(kNone); }
bool IsConsonant(txl_char c) {
    const std::uint8_t k = ThaiClass(c);
    return k == kConsonant || k == kAscending || k == kDescending;
}
bool IsVowelMark(txl_char c) {
    const std::uint8_t k = ThaiClass(c);
    return k == kUpper || k == kLower;
}
bool IsTone(txl_char c) { return ThaiClass(c) == kTone; }

constexpr txl_char kMaitaikhu = 0x0E47;
constexpr txl_char kNikhahit = 0x0E4D;
constexpr txl_char kSaraAa = 0x0E32;

// A Closed bit means that the slot is filled or may no longer be filled, because a character that
// belongs behind it has been taken.
enum : std::uint32_t {
    kVowelClosed = 1u << 0, kToneClosed = 1u << 1, kSaraAmTaken = 1u << 2, kLeadingClosed = 1u << 3,
    kFirstFollowing = 1u << 4, kSecondFollowing = 1u << 5, kConsonantClosed = 1u << 6, kStop = 1u << 7,
    kEndAfter = 1u << 8, kToneMark = 1u << 20,
};
// The vowel class sits in bits 22 to 25 and the consonant class in bits 27 to 30, above the flags.
// Select reads both back with the same shifts.
constexpr int kVowelShift = 22;
constexpr int kConsonantShift = 27;

// Slots stand in drawing order, which can differ from the order in the source. chars counts source
// characters and glyphs counts what is drawn for them; SARA AM makes the two differ, being one
// character drawn as two glyphs.
struct Cluster {
    txl_char slot[6];   // leading, consonant, vowel, tone, first following, second following
    std::uint32_t state;
    std::uint8_t glyphs;
    std::uint8_t ascent;
    std::uint8_t advance;
    std::uint8_t height;
    std::uint8_t chars;
    bool sara_am;
};

bool HasConsonant(const Cluster& c) { return c.slot[1] != 0; }

// Takes the characters of one cluster from the look-ahead position on;
// the look-ahead ends after them. Answers the characters taken.
std::uint8_t Build(txl_source* s, Cluster* cl) {
    *cl = Cluster{};
    std::uint32_t& st = cl->state;
    std::uint8_t count = 0;
    for (;;) {
        const txl_char c = SrcCurrent(s);
        const std::uint8_t k = ThaiClass(c);
        // Digits, the terminating zero and characters of other scripts end the cluster untaken.
        // Met first, they give a count of 0, which BuildRun and CaretOffset read as the end of the
        // Thai stretch.
        if (c < 0x0E01 || k == kNone || k == kDigit) break;
        bool stop = false, end = false;
        switch (k) {
        case kLeading:
            // The other classes that can stay in an open cluster close this slot, so a leading
            // vowel after any of them starts a new cluster.
            if (!(st & kLeadingClosed)) {
                cl->slot[0] = c;
                st |= kLeadingClosed;
            } else {
                stop = true;
            }
            break;
        case kConsonant:
        case kAscending:
        case kDescending:
            if (!(st & kConsonantClosed)) {
                cl->slot[1] = c;
                // The class is kept beside the flags because Select picks the glyph variants by
                // the kind of consonant.
                st |= static_cast<std::uint32_t>(k) << kConsonantShift | kConsonantClosed | kLeadingClosed;
            } else {
                stop = true;
            }
            break;
        case kTone:
            if (!(st & kToneClosed)) {
                cl->slot[3] = c;
                st |= kToneClosed | kToneMark;
                // A tone mark without a consonant before it also closes the slots for following
                // vowels, which a mark on a consonant leaves open.
                if (!(st & kConsonantClosed))
                    st |= kVowelClosed | kToneClosed | kLeadingClosed | kFirstFollowing | kSecondFollowing | kConsonantClosed;
                st |= kVowelClosed | kLeadingClosed | kConsonantClosed;
            } else {
                stop = true;
            }
            break;
        case kUpper:
        case kLower:
            if (!(st & kVowelClosed)) {
                cl->slot[2] = c;
                st |= static_cast<std::uint32_t>(k) << kVowelShift | kVowelClosed;
                if (!(st & kConsonantClosed))
                    st |= kVowelClosed | kToneClosed | kLeadingClosed | kFirstFollowing | kSecondFollowing | kConsonantClosed;
                st |= kLeadingClosed | kConsonantClosed;
                // MAITAIKHU takes no tone mark, so a tone behind it falls into the next cluster.
                // PassMarks and Delete keep the same rule.
                if (c == kMaitaikhu) st |= kToneClosed;
            } else {
                stop = true;
            }
            break;
        case kSaraAm:
            // The test looks at slot 2 and not at kVowelClosed, because a tone mark sets that bit
            // and may stand before SARA AM. For 0E01 0E49 0E33 the slots become 0E01, 0E4D, 0E49
            // and 0E32, with chars 3 and glyphs 4.
            if (!(st & kSaraAmTaken) && cl->slot[2] == 0) {
                cl->slot[2] = kNikhahit;
                st = (st & ~(0xFu << kVowelShift)) | static_cast<std::uint32_t>(kUpper) << kVowelShift;
                cl->slot[4] = kSaraAa;
                ++cl->glyphs;
                cl->sara_am = true;
                st |= kVowelClosed | kToneClosed | kSaraAmTaken | kLeadingClosed | kFirstFollowing | kConsonantClosed;
            } else {
                stop = true;
            }
            break;
        case kFollowing:
            if (!(st & kFirstFollowing)) {
                cl->slot[4] = c;
                st |= kVowelClosed | kToneClosed | kLeadingClosed | kFirstFollowing | kConsonantClosed;
            } else if (!(st & kSecondFollowing)) {
                cl->slot[5] = c;
                st |= kSecondFollowing;
            } else {
                stop = true;
            }
            break;
        default:  // other
            if ((st >> 17) == 0) {
                cl->slot[0] = c;
                end = true;
            } else {
                stop = true;
            }
            break;
        }
        // Stopping before next() leaves the refused character in the look-ahead, so it opens the
        // next cluster.
        if (stop) break;
        s->ops->next(s);
        ++count;
        ++cl->glyphs;
        if (end) break;
    }
    cl->chars = count;
    return count;
}

// The variants lie in the private use area, so the font must supply glyphs at these codes. A vowel
// without a variant passes through unchanged.
txl_char Upper(txl_char v) {
    switch (v) {
    case 0x0E31: return 0xE2D0;
    case 0x0E34: return 0xE2D1;
    case 0x0E35: return 0xE2D2;
    case 0x0E36: return 0xE2D3;
    case 0x0E37: return 0xE2D4;
    case 0x0E47: return 0xE2D8;
    case 0x0E4D: return 0xE2DE;
    case 0x0E4E: return 0xE2DF;
    default: return v;
    }
}
txl_char Lower(txl_char v) {
    switch (v) {
    case 0x0E38: return 0xE2D5;
    case 0x0E39: return 0xE2D6;
    case 0x0E3A: return 0xE2D7;
    default: return v;
    }
}
// The row is the tone mark's distance from 0E48 and the column is the variant that Select asks
// for.
constexpr txl_char kToneVariants[5][3] = {
    {0xE2D9, 0xE2E0, 0xE2E4}, {0xE2DA, 0xE2E1, 0xE2E5}, {0xE2DB, 0xE2E2, 0xE2E6},
    {0xE2DC, 0xE2E3, 0xE2E7}, {0xE2DD, 0xE2F8, 0xE2F9},
};
txl_char ToneVariant(txl_char t, int which) { return IsTone(t) ? kToneVariants[t - 0x0E48][which] : t; }

// Must run after Build and before Measure, as it replaces the codes that are measured and drawn.
// 0E1B is ascending, so with the upper vowel 0E35 and the tone 0E48 the vowel becomes E2D2 and the
// tone E2E4. Combinations not listed keep their codes, among them marks without a consonant.
void Select(Cluster* cl) {
    const std::uint32_t cc = (cl->state >> kConsonantShift) & 0xF;
    const std::uint32_t vc = (cl->state >> kVowelShift) & 0xF;
    const bool tone = (cl->state & kToneMark) != 0;
    txl_char& v = cl->slot[2];
    txl_char& t = cl->slot[3];
    if (cc == kConsonant && vc == kUpper && tone) t = ToneVariant(t, 1);
    else if (cc == kAscending && vc == 0 && tone) t = ToneVariant(t, 0);
    else if (cc == kAscending && vc == kLower && tone) t = ToneVariant(t, 0);
    else if (cc == kAscending && vc == kUpper && !tone) v = Upper(v);
    else if (cc == kAscending && vc == kUpper && tone) {
        v = Upper(v);
        t = ToneVariant(t, 2);
    } else if (cc == kDescending && vc == kUpper && tone) t = ToneVariant(t, 1);
    else if (cc == kDescending && vc == kLower) v = Lower(v);
}

// Advance of the cluster's slots from `first` to `last`.
std::int32_t MeasureSlots(const Cluster& cl, const gdi_font_record* font, int first, int last, GDI_GLYPH* out,
                          std::int32_t* height, std::int32_t* ascent) {
    std::int32_t advance = 0;
    for (int i = first; i <= last; ++i) {
        if (cl.slot[i] == 0) continue;
        GDI_GLYPH g{};
        font_get_glyph(font, &g, cl.slot[i]);
        if (height) *height = std::max<std::int32_t>(*height, g.height);
        if (ascent) *ascent = std::max<std::int32_t>(*ascent, g.ascent);
        const std::int32_t a = g.width + g.a_space + g.c_space;
        // Marks share the width of the consonant that carries them and widen the cluster only if
        // they reach past it. A consonant of 10 with a mark of 4 and a following vowel of 8 gives
        // 18, not 22. Without a consonant the mark counts in full.
        if ((i == 2 || i == 3) && HasConsonant(cl))
            advance = std::max(advance, a);
        else
            advance += a;
        // The caller gets the glyph of the last filled slot; if no slot in the range is filled,
        // *out keeps its old value.
        if (out) *out = g;
    }
    return std::max(advance, 0);
}

void Measure(Cluster* cl, const gdi_font_record* font, GDI_GLYPH* last) {
    std::int32_t h = 0, a = 0;
    cl->advance = Byte(MeasureSlots(*cl, font, 0, 5, last, &h, &a));
    cl->height = Byte(h);
    cl->ascent = Byte(a);
}

// Upper and lower vowels and tone marks are no stops, so the cursor does not rest between a
// consonant and its marks.
std::uint8_t CursorStop(txl_source* s) {
    const std::uint8_t k = ThaiClass(SrcCurrent(s));
    return (k >= 1 && k <= 5) || k == 9 || k == 10 ? 1 : 0;
}

// From a consonant, the look-ahead passes its upper or lower vowel and then
// its tone mark (none after MAITAIKHU); answers the character reached.
txl_char PassMarks(txl_source* s) {
    txl_char n = s->ops->next(s);
    if (IsVowelMark(n)) {
        const txl_char vowel = n;
        n = s->ops->next(s);
        if (IsTone(n) && vowel != kMaitaikhu) n = s->ops->next(s);
    } else if (IsTone(n)) {
        n = s->ops->next(s);
    }
    return n;
}

std::uint8_t Step(txl_source* s, std::uint8_t code) {
    switch (code) {
    case TXL_STEP_ALIGN: {
        // The walk back starts from the look-ahead position, which is committed first. On the tone
        // of 0E01 0E35 0E48, two steps back reach 0E01 and are committed; a walk that ends on
        // anything but a consonant is dropped, leaving the position where it was.
        s->ops->commit(s);
        txl_char c = SrcCurrent(s);
        bool after_tone = false;
        if (IsTone(c)) {
            c = s->ops->previous(s);
            after_tone = true;
        }
        // MAITAIKHU carries no tone, so a tone right behind it does not belong to the consonant
        // before, and the walk ends there.
        if (IsVowelMark(c) && !(c == kMaitaikhu && after_tone)) c = s->ops->previous(s);
        if (IsConsonant(c))
            s->ops->commit(s);
        else
            s->ops->drop(s);
        return TXL_DONE;
    }
    case TXL_STEP_FORWARD: {
        s->ops->drop(s);
        const txl_char n = IsConsonant(SrcCurrent(s)) ? PassMarks(s) : s->ops->next(s);
        // Zero and 0xFFFF both mean that no character follows, and the look-ahead is then given
        // up.
        if (n == 0 || n == 0xFFFF)
            s->ops->drop(s);
        else
            s->ops->commit(s);
        return TXL_DONE;
    }
    case TXL_STEP_BACK:
        // Aligning first makes the default step start from the consonant and not from one of its
        // marks.
        Step(s, TXL_STEP_ALIGN);
        return DefaultStep(s, TXL_STEP_BACK);
    default:
        return TXL_NOTHING;
    }
}

// Moves the committed position forward to the last mark of the cluster before handing over to
// DeleteAndStepBack. Each mark is committed once it is recognised, so a character that was merely
// looked at behind the cluster is not included.
std::uint8_t Delete(txl_source* s) {
    s->ops->commit(s);
    if (IsConsonant(SrcCurrent(s))) {
        txl_char n = s->ops->next(s);
        if (IsVowelMark(n)) {
            s->ops->commit(s);
            if (n != kMaitaikhu) n = s->ops->next(s);
        }
        if (IsTone(n)) s->ops->commit(s);
    }
    return DeleteAndStepBack(s);
}

std::uint8_t Edit(txl_source* s, std::uint8_t code, const txl_char* ch) {
    switch (code) {
    // Moves the look-ahead over one cluster without committing it; the caller decides whether to
    // keep the step.
    case TXL_EDIT_STEP:
        s->ops->drop(s);
        if (IsConsonant(SrcCurrent(s))) PassMarks(s);
        else s->ops->next(s);
        return ch ? txl_char_class(*ch) : 1;
    case TXL_EDIT_INSERT:
        return ch ? s->ops->insert_advance(s, *ch) : static_cast<std::uint8_t>(TXL_NOTHING);
    case TXL_EDIT_REPLACE:
        return ch ? s->ops->replace(s, *ch) : static_cast<std::uint8_t>(TXL_NOTHING);
    case TXL_EDIT_DELETE:
        return Delete(s);
    default:
        return TXL_NOTHING;
    }
}

// Counts the consonant and its marks and sets flag 1 if there is a mark. The look-ahead is dropped
// at the end, so asking does not move the source.
std::uint8_t ClusterInfo(txl_source* s, txl_cluster_info* out) {
    s->ops->drop(s);
    const txl_char c = SrcCurrent(s);
    if (c == 0) return TXL_NOTHING;
    txl_cluster_info info{1, 0};
    if (IsConsonant(c)) {
        txl_char n = s->ops->next(s);
        if (IsVowelMark(n)) {
            ++info.count;
            info.flags |= 1;
            n = s->ops->next(s);
        }
        if (IsTone(n)) {
            ++info.count;
            info.flags |= 1;
        }
    }
    s->ops->drop(s);
    if (out) *out = info;
    return TXL_DONE;
}

txl_run_node* BuildRun(txl_text* t, txl_source* s, txl_run_request* req, txl_run_node* reuse) {
    RunBuilder b(t, s, req, 1);
    if (!b.Begin()) return nullptr;
    // The direction is taken from the first character; it decides the node's direction and is
    // handed to RunEndsBefore to judge where the run ends.
    const std::uint8_t bidi = BidiOf(SrcCurrent(s));
    s->ops->drop(s);
    while (req->chars > 0) {
        const std::uint16_t at = SrcPosition(s);
        Cluster cl{};
        const std::uint8_t n = Build(s, &cl);
        if (n == 0) {
            s->ops->drop(s);
            // Build took nothing, so the run ends either at the end of the text or at a character
            // this handler does not cluster, such as a digit.
            req->flags |= SrcCurrent(s) == 0 ? TXL_RUN_END_OF_TEXT : TXL_RUN_SCRIPT_CHANGE;
            break;
        }
        Select(&cl);
        GDI_GLYPH last{};
        Measure(&cl, t->font, &last);
        // If the chosen character lies anywhere in this cluster, the width at the cursor is that
        // of the whole cluster, since its marks have no width of their own.
        if (t->mode == TXL_MODE_CHOOSING && t->cursor >= at && t->cursor < at + n) t->cursor_width = cl.advance;
        // A cluster is not split at the edge: if its full advance does not fit, it is dropped
        // whole and left for the next run.
        if (req->width < b.width + cl.advance) {
            req->flags |= TXL_RUN_WIDTH_EXHAUSTED;
            s->ops->drop(s);
            break;
        }
        // The last cluster may hold more characters than were asked for: with 2 left and a cluster
        // of 3, the count goes to 0 and the cluster is still drawn whole.
        req->chars = static_cast<std::uint16_t>(std::max(0, req->chars - n));
        bool stacked_seen = false;
        for (int i = 0; i < 6; ++i) {
            if (cl.slot[i] == 0) continue;
            std::uint16_t attr = 0;
            const bool stacked = (i == 2 || i == 3) && HasConsonant(cl);
            if (stacked) {
                attr = TXL_GLYPH_STACKED;
                // The base is marked once, before the first mark is appended, while the consonant
                // is still the last glyph in the builder. By the second mark the previous glyph
                // would be the first mark.
                if (!stacked_seen) {
                    b.MarkPreviousBase();
                    stacked_seen = true;
                }
            }
            if (!b.Append(cl.slot[i], attr, 0, GDI_GLYPH{})) return b.Fail();
        }
        b.width += cl.advance;
        b.Raise(cl.height, cl.ascent);
        // Commits before looking at the next character, so RunEndsBefore sees the one behind this
        // cluster.
        s->ops->commit(s);
        if (RunEndsBefore(req, SrcCurrent(s), 3, bidi)) break;
    }
    return b.Finish(reuse, NodeDirection(bidi));
}

// Walks whole clusters from the node's start, then adds part of the one that holds the index. With
// a first cluster of 3 characters 10 wide, and a second of a consonant 5 wide and a following
// vowel 4 wide, index 3 gives 15 and index 4 gives 19. The source is left where the walk ended.
std::int32_t CaretOffset(txl_run_node* node, std::uint16_t index, std::uint16_t width, txl_text* t, GDI_GLYPH* glyph) {
    if (!node || !t->source) return 0;
    txl_source* s = t->source;
    // pass is the number of characters to cover, counting the one at index. Index 0xFFFF asks for
    // up to 255 characters, bounded by width instead of the node's width.
    std::int32_t pass = index != 0xFFFF ? index + 1 : 255;
    const std::int32_t limit = index != 0xFFFF ? node->width : width;
    SrcSeek(s, node->start);
    std::int32_t offset = 0;
    GDI_GLYPH last{};
    for (;;) {
        Cluster cl{};
        const std::uint8_t n = Build(s, &cl);
        if (n == 0) {
            s->ops->drop(s);
            break;
        }
        Select(&cl);
        Measure(&cl, t->font, &last);
        if (n < pass) {
            if (offset + cl.advance >= limit) {
                s->ops->drop(s);
                break;
            }
            offset += cl.advance;
            pass -= n;
            s->ops->commit(s);
            continue;
        }
        // The position lies in this cluster: which slot holds it.
        int slot = 5;
        std::int32_t seen = 0;
        for (int i = 0; i < 6; ++i) {
            // Characters are counted by filled slots. SARA AM fills slots 2 and 4 with one
            // character, so slot 2 is skipped and it counts once, at slot 4.
            if (cl.slot[i] == 0 || (i == 2 && cl.sara_am)) continue;
            if (++seen >= pass) {
                slot = i;
                break;
            }
        }
        s->ops->commit(s);
        if (slot == 0) {
            offset += MeasureSlots(cl, t->font, 0, 0, &last, nullptr, nullptr);
        } else if (slot <= 3) {
            GDI_GLYPH part{};
            offset += MeasureSlots(cl, t->font, 0, 3, &part, nullptr, nullptr);
            part.a_space = part.c_space = 0;
            last = part;
        } else if (slot == 4) {
            offset += MeasureSlots(cl, t->font, 0, 4, &last, nullptr, nullptr);
        } else {
            offset += cl.advance;
        }
        break;
    }
    if (glyph) *glyph = last;
    return offset;
}

}  // namespace

const txl_script_handler txl_thai_handler = {
    txl_char_class, CursorStop, DefaultReadChar, DefaultControl, Edit, Step,
    DefaultClusterCopy, DefaultCharAtCursor, ClusterInfo, BuildRun, CaretOffset, DefaultMulti,
};
