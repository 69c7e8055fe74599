// Bidirectional text: the embedding levels of the characters of one line
// by the Unicode Bidirectional Algorithm (explicit embeddings and
// overrides, the weak and neutral rules, implicit levels, trailing white
// space; isolates count as other neutrals and paired brackets get no
// special treatment), runs in display order, and the table of mirrored
// characters.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "txl.h"
#include "txl_internal.h"
#include "txl_rich_internal.h"

namespace {

using namespace txl_detail;

constexpr int kMaxDepth = 125;

bool Removed(std::uint8_t t) {
    return t == TXL_BIDI_LRE || t == TXL_BIDI_RLE || t == TXL_BIDI_LRO || t == TXL_BIDI_RLO || t == TXL_BIDI_PDF ||
           t == TXL_BIDI_BN;
}
bool Strong(std::uint8_t t) { return t == TXL_BIDI_L || t == TXL_BIDI_R || t == TXL_BIDI_AL; }
bool Neutral(std::uint8_t t) { return t == TXL_BIDI_B || t == TXL_BIDI_S || t == TXL_BIDI_WS || t == TXL_BIDI_ON; }
std::uint8_t Embedding(int level) { return (level & 1) ? TXL_BIDI_R : TXL_BIDI_L; }

// Explicit levels and overrides (rules X1 to X8); removed characters keep
// the level in force where they stand.
void Explicit(std::uint8_t* t, std::uint8_t* lv, int n, int para) {
    struct Entry {
        std::uint8_t level;
        std::uint8_t override_type;  // 0 none, else L or R
    };
    Entry stack[kMaxDepth + 2];
    int depth = 0;
    int overflow = 0;
    stack[0] = {static_cast<std::uint8_t>(para), 0};
    for (int i = 0; i < n; ++i) {
        const std::uint8_t type = t[i];
        const Entry& top = stack[depth];
        switch (type) {
        case TXL_BIDI_RLE:
        case TXL_BIDI_LRE:
        case TXL_BIDI_RLO:
        case TXL_BIDI_LRO: {
            lv[i] = top.level;
            const bool rtl = type == TXL_BIDI_RLE || type == TXL_BIDI_RLO;
            const int next = rtl ? (top.level + 1) | 1 : (top.level + 2) & ~1;
            if (next <= kMaxDepth && overflow == 0 && depth + 1 < kMaxDepth + 2) {
                std::uint8_t ov = 0;
                if (type == TXL_BIDI_RLO) ov = TXL_BIDI_R;
                if (type == TXL_BIDI_LRO) ov = TXL_BIDI_L;
                stack[++depth] = {static_cast<std::uint8_t>(next), ov};
            } else {
                ++overflow;
            }
            break;
        }
        case TXL_BIDI_PDF:
            lv[i] = top.level;
            if (overflow > 0) --overflow;
            else if (depth > 0) --depth;
            break;
        case TXL_BIDI_B:
            // A paragraph separator ends every embedding.
            depth = 0;
            overflow = 0;
            lv[i] = static_cast<std::uint8_t>(para);
            break;
        case TXL_BIDI_BN:
            lv[i] = top.level;
            break;
        default:
            lv[i] = top.level;
            if (top.override_type) t[i] = top.override_type;
            break;
        }
    }
}

// The weak, neutral and implicit rules over one level run: the retained
// characters idx[0..m) at one level, with the types before and after it.
void Run(std::uint8_t* t, std::uint8_t* lv, const std::uint16_t* idx, int m, std::uint8_t sos, std::uint8_t eos) {
    const int level = lv[idx[0]];
    // W1: non-spacing marks take the type before them.
    std::uint8_t prev = sos;
    for (int k = 0; k < m; ++k) {
        std::uint8_t& x = t[idx[k]];
        if (x == TXL_BIDI_NSM) x = prev;
        prev = x;
    }
    // W2, W3: European digits after Arabic letters are Arabic digits; AL is R.
    std::uint8_t strong = sos;
    for (int k = 0; k < m; ++k) {
        std::uint8_t& x = t[idx[k]];
        if (x == TXL_BIDI_EN && strong == TXL_BIDI_AL) x = TXL_BIDI_AN;
        if (Strong(x)) strong = x;
    }
    for (int k = 0; k < m; ++k)
        if (t[idx[k]] == TXL_BIDI_AL) t[idx[k]] = TXL_BIDI_R;
    // W4: one separator between two numbers of a kind.
    for (int k = 1; k + 1 < m; ++k) {
        std::uint8_t& x = t[idx[k]];
        const std::uint8_t a = t[idx[k - 1]], b = t[idx[k + 1]];
        if (x == TXL_BIDI_ES && a == TXL_BIDI_EN && b == TXL_BIDI_EN) x = TXL_BIDI_EN;
        else if (x == TXL_BIDI_CS && a == TXL_BIDI_EN && b == TXL_BIDI_EN) x = TXL_BIDI_EN;
        else if (x == TXL_BIDI_CS && a == TXL_BIDI_AN && b == TXL_BIDI_AN) x = TXL_BIDI_AN;
    }
    // W5: terminators next to European digits.
    for (int k = 0; k < m;) {
        if (t[idx[k]] != TXL_BIDI_ET) {
            ++k;
            continue;
        }
        int e = k;
        while (e < m && t[idx[e]] == TXL_BIDI_ET) ++e;
        const bool en = (k > 0 && t[idx[k - 1]] == TXL_BIDI_EN) || (e < m && t[idx[e]] == TXL_BIDI_EN);
        if (en)
            for (int j = k; j < e; ++j) t[idx[j]] = TXL_BIDI_EN;
        k = e;
    }
    // W6: other separators and terminators are neutral.
    for (int k = 0; k < m; ++k) {
        std::uint8_t& x = t[idx[k]];
        if (x == TXL_BIDI_ES || x == TXL_BIDI_ET || x == TXL_BIDI_CS) x = TXL_BIDI_ON;
    }
    // W7: European digits after left-to-right text are left to right.
    strong = sos;
    for (int k = 0; k < m; ++k) {
        std::uint8_t& x = t[idx[k]];
        if (x == TXL_BIDI_EN && strong == TXL_BIDI_L) x = TXL_BIDI_L;
        if (x == TXL_BIDI_L || x == TXL_BIDI_R) strong = x;
    }
    // N1, N2: neutrals between two of one direction take it (digits count
    // as right to left), others the embedding direction.
    const auto dir = [](std::uint8_t x) -> std::uint8_t {
        if (x == TXL_BIDI_L) return TXL_BIDI_L;
        if (x == TXL_BIDI_R || x == TXL_BIDI_EN || x == TXL_BIDI_AN) return TXL_BIDI_R;
        return 0;
    };
    for (int k = 0; k < m;) {
        if (!Neutral(t[idx[k]])) {
            ++k;
            continue;
        }
        int e = k;
        while (e < m && Neutral(t[idx[e]])) ++e;
        const std::uint8_t before = k > 0 ? dir(t[idx[k - 1]]) : sos;
        const std::uint8_t after = e < m ? dir(t[idx[e]]) : eos;
        const std::uint8_t to = before == after ? before : Embedding(level);
        for (int j = k; j < e; ++j) t[idx[j]] = to;
        k = e;
    }
    // I1, I2.
    for (int k = 0; k < m; ++k) {
        const std::uint8_t x = t[idx[k]];
        std::uint8_t& l = lv[idx[k]];
        if ((l & 1) == 0) {
            if (x == TXL_BIDI_R) l = static_cast<std::uint8_t>(l + 1);
            else if (x == TXL_BIDI_AN || x == TXL_BIDI_EN) l = static_cast<std::uint8_t>(l + 2);
        } else if (x == TXL_BIDI_L || x == TXL_BIDI_EN || x == TXL_BIDI_AN) {
            l = static_cast<std::uint8_t>(l + 1);
        }
    }
}

}  // namespace

namespace txl_detail {

namespace {

bool ParagraphLevels(const std::uint8_t* types, std::uint8_t* levels, int n, int para, bool no_wait) {
    auto* t = static_cast<std::uint8_t*>(AllocMode(static_cast<std::size_t>(n) * 2, no_wait));
    auto* idx = static_cast<std::uint16_t*>(AllocMode(static_cast<std::size_t>(n) * sizeof(std::uint16_t), no_wait));
    if (!t || !idx) {
        os_block_dealloc(t);
        os_block_dealloc(idx);
        return false;
    }
    std::uint8_t* embedding = t + n;  // the explicit levels, kept while the runs resolve
    std::memcpy(t, types, static_cast<std::size_t>(n));
    Explicit(t, levels, n, para);
    std::memcpy(embedding, levels, static_cast<std::size_t>(n));
    // The retained characters in order; level runs among them (X9, X10).
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (!Removed(types[i])) idx[m++] = static_cast<std::uint16_t>(i);
    for (int a = 0; a < m;) {
        int b = a;
        while (b < m && embedding[idx[b]] == embedding[idx[a]]) ++b;
        const int level = embedding[idx[a]];
        const int before = a > 0 ? embedding[idx[a - 1]] : para;
        const int after = b < m ? embedding[idx[b]] : para;
        Run(t, levels, idx + a, b - a, Embedding(std::max(level, before)), Embedding(std::max(level, after)));
        a = b;
    }
    // Removed characters stand at the level of what is before them.
    int last = para;
    for (int i = 0; i < n; ++i) {
        if (Removed(types[i])) levels[i] = static_cast<std::uint8_t>(last);
        else last = levels[i];
    }
    // L1: separators, and white space before them or at the end of the
    // line, go back to the paragraph level.
    bool trailing = true;
    for (int i = n - 1; i >= 0; --i) {
        const std::uint8_t x = types[i];
        if (x == TXL_BIDI_S || x == TXL_BIDI_B) {
            levels[i] = static_cast<std::uint8_t>(para);
            trailing = true;
        } else if (x == TXL_BIDI_WS || Removed(x)) {
            if (trailing) levels[i] = static_cast<std::uint8_t>(para);
        } else {
            trailing = false;
        }
    }
    os_block_dealloc(t);
    os_block_dealloc(idx);
    return true;
}

}  // namespace

bool BidiLevels(const std::uint8_t* types, std::uint8_t* levels, int n, int para, bool no_wait) {
    // Each paragraph separator ends a paragraph of its own.
    for (int a = 0; a < n;) {
        int b = a;
        while (b < n - 1 && types[b] != TXL_BIDI_B) ++b;
        if (!ParagraphLevels(types + a, levels + a, b - a + 1, para & 1, no_wait)) return false;
        a = b + 1;
    }
    return true;
}

void BidiReorder(const std::uint8_t* levels, std::uint16_t* order, int n) {
    for (int i = 0; i < n; ++i) order[i] = static_cast<std::uint16_t>(i);
    if (n <= 0) return;
    int high = 0, low_odd = 255;
    for (int i = 0; i < n; ++i) {
        high = std::max<int>(high, levels[i]);
        if (levels[i] & 1) low_odd = std::min<int>(low_odd, levels[i]);
    }
    for (int lev = high; lev >= low_odd && lev > 0; --lev) {
        for (int i = 0; i < n;) {
            if (levels[order[i]] < lev) {
                ++i;
                continue;
            }
            int e = i;
            while (e < n && levels[order[e]] >= lev) ++e;
            std::reverse(order + i, order + e);
            i = e;
        }
    }
}

}  // namespace txl_detail

namespace {

std::int32_t Count(const txl_bidi_run* runs) {
    std::int32_t n = 0;
    if (runs)
        while (runs[n].length != 0) ++n;
    return n;
}

// Where run i starts when it follows the one before it at once.
std::int32_t Joined(const txl_bidi_run* runs, std::int32_t i) { return runs[i - 1].start + runs[i - 1].length; }

// Whether every character of a left-to-right line resolves to level 0:
// no right-to-left type (R, AL, AN) and no explicit embedding, override or
// pop. The weak and neutral rules then find L on both sides of everything,
// and no run reaches past the last position.
bool AllAtLevelZero(const txl_bidi_run* runs, std::int32_t count, std::uint8_t direction) {
    if (direction == 4) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t t = runs[i].type;
        if ((t >= TXL_BIDI_LRE && t <= TXL_BIDI_PDF) || t == TXL_BIDI_AN) return false;
        if (runs[i].start + runs[i].length > 0x10000) return false;
    }
    return true;
}

// The runs of such a line, the ones that touch and share a script joined:
// what the whole resolution answers for it, in one block.
txl_bidi_run* LevelZeroRuns(const txl_bidi_run* runs, std::int32_t count, bool no_wait) {
    std::int32_t pieces = 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (i == 0 || runs[i].script != runs[i - 1].script || runs[i].start != Joined(runs, i)) ++pieces;
    auto* out = static_cast<txl_bidi_run*>(AllocMode(sizeof(txl_bidi_run) * (static_cast<std::size_t>(pieces) + 1), no_wait));
    if (!out) return nullptr;
    std::int32_t k = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        const txl_bidi_run& r = runs[i];
        if (k >= 0 && r.script == out[k].script && r.start == out[k].start + out[k].length) {
            out[k].length = static_cast<std::uint16_t>(out[k].length + r.length);
            out[k].width = static_cast<std::uint16_t>(out[k].width + r.width);
        } else {
            out[++k] = {r.start, r.length, r.width, 0, 0, 1, r.script};
        }
    }
    out[pieces] = {};
    return out;
}

}  // namespace

txl_bidi_run* txl_resolve_bidi_types(const txl_bidi_run* runs, std::uint8_t direction, std::uint8_t mode) {
    const std::int32_t count = Count(runs);
    std::int32_t chars = 0;
    for (std::int32_t i = 0; i < count; ++i) chars += runs[i].length;
    if (chars > 0x7FFF) return nullptr;
    const bool no_wait = (mode & TXL_BIDI_NO_WAIT) != 0;
    if (AllAtLevelZero(runs, count, direction)) return LevelZeroRuns(runs, count, no_wait);
    return txl_detail::ResolveBidiTypesInFull(runs, count, chars, direction, mode);
}

// Every rule run over the characters' types (what answers for any line).
txl_bidi_run* txl_detail::ResolveBidiTypesInFull(const txl_bidi_run* runs, std::int32_t count, std::int32_t chars,
                                                 std::uint8_t direction, std::uint8_t mode) {
    const bool no_wait = (mode & TXL_BIDI_NO_WAIT) != 0;
    auto* types = static_cast<std::uint8_t*>(AllocMode(static_cast<std::size_t>(chars) + 1, no_wait));
    auto* levels = static_cast<std::uint8_t*>(AllocMode(static_cast<std::size_t>(chars) + 1, no_wait));
    if (!types || !levels) {
        os_block_dealloc(types);
        os_block_dealloc(levels);
        return nullptr;
    }
    for (std::int32_t i = 0, k = 0; i < count; ++i)
        for (std::uint16_t j = 0; j < runs[i].length; ++j) types[k++] = runs[i].type;
    txl_bidi_run* out = nullptr;
    if (BidiLevels(types, levels, chars, direction == 4 ? 1 : 0, no_wait)) {
        // Pieces of one level and one script, in logical order: at most
        // one per character.
        struct Piece {
            std::uint16_t start, length, width;
            std::uint8_t level, script;
        };
        std::int32_t pieces = 0;
        auto* piece = static_cast<Piece*>(AllocMode(sizeof(Piece) * (static_cast<std::size_t>(chars) + 1), no_wait));
        if (piece) {
            for (std::int32_t i = 0, k = 0; i < count; ++i) {
                const txl_bidi_run& r = runs[i];
                bool whole = true;
                for (std::uint16_t j = 1; j < r.length; ++j)
                    if (levels[k + j] != levels[k]) whole = false;
                for (std::uint16_t j = 0; j < r.length; ++j, ++k) {
                    const std::uint16_t at = static_cast<std::uint16_t>(r.start + j);
                    Piece* last = pieces > 0 ? &piece[pieces - 1] : nullptr;
                    if (last && last->level == levels[k] && last->script == r.script &&
                        last->start + last->length == at) {
                        ++last->length;
                    } else {
                        piece[pieces++] = {at, 1, 0, levels[k], r.script};
                    }
                    if (j == 0 && whole) piece[pieces - 1].width = static_cast<std::uint16_t>(piece[pieces - 1].width + r.width);
                }
            }
            auto* piece_levels = static_cast<std::uint8_t*>(AllocMode(static_cast<std::size_t>(pieces) + 1, no_wait));
            auto* order = static_cast<std::uint16_t*>(AllocMode(sizeof(std::uint16_t) * (static_cast<std::size_t>(pieces) + 1), no_wait));
            out = static_cast<txl_bidi_run*>(AllocMode(sizeof(txl_bidi_run) * (static_cast<std::size_t>(pieces) + 1), no_wait));
            if (piece_levels && order && out) {
                for (std::int32_t i = 0; i < pieces; ++i) piece_levels[i] = piece[i].level;
                if (mode & TXL_BIDI_DISPLAY_ORDER) {
                    BidiReorder(piece_levels, order, pieces);
                } else {
                    for (std::int32_t i = 0; i < pieces; ++i) order[i] = static_cast<std::uint16_t>(i);
                }
                for (std::int32_t i = 0; i < pieces; ++i) {
                    const Piece& p = piece[order[i]];
                    out[i] = {p.start, p.length, p.width, 0, p.level,
                              static_cast<std::uint8_t>((p.level & 1) ? 4 : 1), p.script};
                }
                out[pieces] = {};
            } else {
                os_block_dealloc(out);
                out = nullptr;
            }
            os_block_dealloc(piece_levels);
            os_block_dealloc(order);
            os_block_dealloc(piece);
        }
    }
    os_block_dealloc(types);
    os_block_dealloc(levels);
    return out;
}

// ---- Mirrored characters ----

namespace {

struct MirrorPair {
    txl_char ch;
    txl_char partner;
};
constexpr MirrorPair kMirrors[] = {
#include "txl_mirror_table.inc"
};

}  // namespace

// The table is constant and built in: there is nothing left to install.
void txl_mirror_table_init() {}

std::uint8_t txl_char_query(txl_char_request* request) {
    if (!request) return TXL_QUERY_NONE;
    if (request->kind != TXL_QUERY_MIRROR) return TXL_QUERY_NONE;
    const auto* it = std::lower_bound(std::begin(kMirrors), std::end(kMirrors), request->ch,
                                      [](const MirrorPair& p, txl_char c) { return p.ch < c; });
    if (it == std::end(kMirrors) || it->ch != request->ch) return TXL_QUERY_NONE;
    request->result = it->partner;
    return TXL_QUERY_FOUND;
}
