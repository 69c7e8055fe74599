// Bidirectional text against ICU: the mirror table, the display order of
// the static view's lines and the caret order of the editing view's
// horizontal steps, for generated mixed strings in both paragraph
// directions.
#include <gtest/gtest.h>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "txl.h"
#include "txl_rich_internal.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

TEST(Mirror, EveryBmpPairOfIcu) {
    txl_mirror_table_init();
    int pairs = 0;
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
        txl_char_request req{static_cast<txl_char>(c), TXL_QUERY_MIRROR, 0};
        const std::uint8_t r = txl_char_query(&req);
        const UChar32 icu = u_charMirror(static_cast<UChar32>(c));
        if (icu != static_cast<UChar32>(c) && icu <= 0xFFFF) {
            ASSERT_EQ(r, TXL_QUERY_FOUND) << std::hex << c;
            ASSERT_EQ(req.result, icu) << std::hex << c;
            ++pairs;
        } else {
            ASSERT_EQ(r, TXL_QUERY_NONE) << std::hex << c;
        }
    }
    EXPECT_GE(pairs, 140);
    txl_char_request other{'(', 1, 0};
    EXPECT_EQ(txl_char_query(&other), TXL_QUERY_NONE);
}

// Characters the generated strings are made of: strong letters of three
// kinds, both kinds of digits, separators and terminators, neutrals other
// than paired brackets, a mark, the directional marks and the explicit
// embeddings and overrides.
const char16_t kAlphabet[] = {
    u'a', u'b', u'c', u'd', 0x05D0, 0x05D1, 0x05D2, 0x0628, 0x062A, 0x0644, 0x0627, u'1', u'2', u'3',
    0x0661, 0x0662, 0x0663, u' ', u' ', u' ', u'.', u',', u'-', u'+', u'%', u'$', u'!', u':', u'/', u'#',
    0x064E, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
};

U16 Generate(std::mt19937& rng, std::size_t n) {
    U16 s;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kAlphabet) - 1);
    for (std::size_t i = 0; i < n; ++i) s.push_back(kAlphabet[pick(rng)]);
    return s;
}

// Characters the algorithm removes (their place on screen is not given).
bool Removed(char16_t c) { return c >= 0x202A && c <= 0x202E; }
bool DirectionMark(char16_t c) { return c == 0x200E || c == 0x200F; }

// The characters of a string in ICU's visual order (logical indices from
// 0), the removed ones left out.
std::vector<int> IcuVisual(const U16& s, int level) {
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(s.size()), 0, &err);
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                  static_cast<UBiDiLevel>(level), nullptr, &err);
    EXPECT_TRUE(U_SUCCESS(err));
    std::vector<int> out;
    for (int32_t v = 0; v < static_cast<int32_t>(s.size()); ++v) {
        const int32_t l = ubidi_getLogicalIndex(bidi, v, &err);
        if (!Removed(s[static_cast<std::size_t>(l)])) out.push_back(l);
    }
    ubidi_close(bidi);
    return out;
}

// ICU's visual runs from the line's start edge, each in text order: the
// order in which steps in the reading direction pass the characters.
std::vector<int> IcuCaretOrder(const U16& s, int level) {
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(s.size()), 0, &err);
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                  static_cast<UBiDiLevel>(level), nullptr, &err);
    const int32_t runs = ubidi_countRuns(bidi, &err);
    std::vector<int> out;
    for (int32_t i = 0; i < runs; ++i) {
        int32_t start = 0, length = 0;
        ubidi_getVisualRun(bidi, level ? runs - 1 - i : i, &start, &length);
        for (int32_t k = start; k < start + length; ++k)
            if (!Removed(s[static_cast<std::size_t>(k)]) && !DirectionMark(s[static_cast<std::size_t>(k)])) out.push_back(k);
    }
    ubidi_close(bidi);
    return out;
}

std::string Show(const U16& s) {
    std::string out;
    char buf[8];
    for (char16_t c : s) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

class Bidi : public Engine {};

// A left-to-right line with no right-to-left character and no explicit
// code goes a shorter way than every rule: it answers the same runs, in
// both orders, for random lines of the other types (touching and parted
// runs, scripts that change, widths to add), lines with one type that needs
// the rules, and runs that end at the last position or would reach past it.
TEST_F(Bidi, LeftToRightLinesAnswerWhatEveryRuleAnswers) {
    const auto same = [](std::vector<txl_bidi_run> runs, const std::string& what) {
        runs.push_back({});
        const auto count = static_cast<std::int32_t>(runs.size() - 1);
        std::int32_t chars = 0;
        for (std::int32_t i = 0; i < count; ++i) chars += runs[static_cast<std::size_t>(i)].length;
        for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{TXL_BIDI_DISPLAY_ORDER}}) {
            txl_bidi_run* got = txl_resolve_bidi_types(runs.data(), 1, mode);
            txl_bidi_run* want = txl_detail::ResolveBidiTypesInFull(runs.data(), count, chars, 1, mode);
            ASSERT_TRUE(got && want) << what;
            for (int k = 0;; ++k) {
                const txl_bidi_run &g = got[k], &w = want[k];
                EXPECT_TRUE(g.start == w.start && g.length == w.length && g.width == w.width && g.type == w.type &&
                            g.level == w.level && g.direction == w.direction && g.script == w.script)
                    << what << " run " << k << ": " << g.start << "+" << g.length << " w" << g.width << " l"
                    << int(g.level) << " s" << int(g.script) << " against " << w.start << "+" << w.length << " w"
                    << w.width << " l" << int(w.level) << " s" << int(w.script);
                if (g.length == 0 || w.length == 0) break;
            }
            os_block_dealloc(got);
            os_block_dealloc(want);
        }
    };
    const std::uint8_t plain[] = {TXL_BIDI_L,   TXL_BIDI_EN, TXL_BIDI_ES, TXL_BIDI_ET, TXL_BIDI_CS, TXL_BIDI_NSM,
                                  TXL_BIDI_BN,  TXL_BIDI_B,  TXL_BIDI_S,  TXL_BIDI_WS, TXL_BIDI_ON};
    const std::uint8_t ruled[] = {TXL_BIDI_R,   TXL_BIDI_AL,  TXL_BIDI_AN, TXL_BIDI_LRE,
                                  TXL_BIDI_LRO, TXL_BIDI_RLE, TXL_BIDI_RLO, TXL_BIDI_PDF};
    std::mt19937 rng(129);
    for (int round = 0; round < 2000; ++round) {
        std::vector<txl_bidi_run> runs;
        std::uint32_t at = 1 + rng() % 50;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            const auto length = static_cast<std::uint16_t>(1 + rng() % 5);
            const std::uint8_t type = round % 4 == 3 && i == n / 2 ? ruled[rng() % std::size(ruled)]
                                                                    : plain[rng() % std::size(plain)];
            runs.push_back({static_cast<std::uint16_t>(at), length, static_cast<std::uint16_t>(rng() % 40), type, 0, 0,
                            static_cast<std::uint8_t>(rng() % 3)});
            at += length + (rng() % 4 == 0 ? rng() % 3 : 0);
        }
        same(runs, "round " + std::to_string(round));
    }
    same({}, "no runs");
    // Up to the last position: inside, and one past it.
    same({{0xFFF0, 8, 5, TXL_BIDI_L, 0, 0, 1}, {0xFFF8, 8, 7, TXL_BIDI_WS, 0, 0, 1}}, "to the last position");
    same({{0xFFF0, 8, 5, TXL_BIDI_L, 0, 0, 1}, {0xFFF8, 9, 7, TXL_BIDI_WS, 0, 0, 1}}, "one past it");
    same({{0xFFFF, 2, 5, TXL_BIDI_L, 0, 0, 1}, {1, 3, 7, TXL_BIDI_L, 0, 0, 1}}, "a run past it and one after");
}

// The conformance cases of the Unicode Character Database (BidiTest.txt):
// sequences of bidirectional types with the levels and the display order
// for explicit paragraph levels; cases with isolates, which count as other
// neutrals here, are left out. Every seventh line is taken (all of them
// pass; the whole file takes half a minute under the sanitizers).
TEST_F(Bidi, LevelsAndOrderOfTheConformanceCases) {
    std::ifstream in(R740_UCD_DIR "/BidiTest.txt");
    ASSERT_TRUE(in) << "BidiTest.txt of unicode-data";
    const std::map<std::string, std::uint8_t> types = {
        {"L", TXL_BIDI_L},    {"LRE", TXL_BIDI_LRE}, {"LRO", TXL_BIDI_LRO}, {"R", TXL_BIDI_R},   {"AL", TXL_BIDI_AL},
        {"RLE", TXL_BIDI_RLE}, {"RLO", TXL_BIDI_RLO}, {"PDF", TXL_BIDI_PDF}, {"EN", TXL_BIDI_EN}, {"ES", TXL_BIDI_ES},
        {"ET", TXL_BIDI_ET},   {"CS", TXL_BIDI_CS},   {"AN", TXL_BIDI_AN},   {"NSM", TXL_BIDI_NSM}, {"BN", TXL_BIDI_BN},
        {"B", TXL_BIDI_B},     {"S", TXL_BIDI_S},     {"WS", TXL_BIDI_WS},   {"ON", TXL_BIDI_ON},
    };
    std::vector<std::string> levels;
    std::vector<int> order;
    std::string line;
    int cases = 0, failures = 0, data_lines = 0;
    while (std::getline(in, line) && failures < 20) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("@Levels:", 0) == 0) {
            std::istringstream f(line.substr(8));
            levels.clear();
            for (std::string w; f >> w;) levels.push_back(w);
            continue;
        }
        if (line.rfind("@Reorder:", 0) == 0) {
            std::istringstream f(line.substr(9));
            order.clear();
            for (int i; f >> i;) order.push_back(i);
            continue;
        }
        const auto semi = line.find(';');
        if (semi == std::string::npos || data_lines++ % 7 != 0) continue;
        std::istringstream f(line.substr(0, semi));
        std::vector<txl_bidi_run> runs;
        bool isolate = false;
        for (std::string w; f >> w;) {
            const auto it = types.find(w);
            if (it == types.end()) {
                isolate = true;
                break;
            }
            runs.push_back({static_cast<std::uint16_t>(runs.size() + 1), 1, 0, it->second, 0, 0, 1});
        }
        if (isolate) continue;
        runs.push_back({});
        const int bits = std::stoi(line.substr(semi + 1));
        for (const int level : {0, 1}) {
            if (!(bits & (2 << level))) continue;
            ++cases;
            std::vector<std::string> got(runs.size() - 1, "x");
            txl_bidi_run* logical = txl_resolve_bidi_types(runs.data(), level ? 4 : 1, 0);
            for (const txl_bidi_run* d = logical; d->length; ++d)
                for (int k = 0; k < d->length; ++k) got[d->start - 1 + k] = std::to_string(d->level);
            os_block_dealloc(logical);
            std::vector<int> shown;
            txl_bidi_run* display = txl_resolve_bidi_types(runs.data(), level ? 4 : 1, TXL_BIDI_DISPLAY_ORDER);
            for (const txl_bidi_run* d = display; d->length; ++d)
                for (int k = 0; k < d->length; ++k) {
                    const int p = (d->direction == 4 ? d->start + d->length - 1 - k : d->start + k) - 1;
                    if (levels[static_cast<std::size_t>(p)] != "x") shown.push_back(p);
                }
            os_block_dealloc(display);
            for (std::size_t i = 0; i < got.size(); ++i)
                if (levels[i] == "x") got[i] = "x";
            if (got != levels || shown != order) {
                ++failures;
                ADD_FAILURE() << line << " paragraph level " << level;
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(cases, 20000);
}

TEST_F(Bidi, StaticLinesShowIcusVisualOrder) {
    std::mt19937 rng(26);
    int lines_checked = 0;
    for (int round = 0; round < 1000; ++round) {
        const U16 text = Generate(rng, 1 + rng() % 40);
        for (const std::uint8_t direction : {1, 4}) {
            txl_source* s = Source(text, 64);
            const txl_geometry g{0, 80, 120};
            txl_view* v = txl_view_new_static(font_, 0, s, &g, 3);
            if (direction == 4) txl_view_control(v, 8, 1, nullptr);
            txl_view_layout(v, 0);
            txl_view_control(v, 27, 0, nullptr);  // every line of the text broken
            auto* c = reinterpret_cast<txl_static_ctrl*>(v->ctrl);
            for (std::uint16_t r = 0; r <= c->last && c->lines[r].start < TXL_LINE_EX_END; ++r) {
                const txl_line_ex& line = c->lines[r];
                const int first = line.start == 0 ? 1 : line.start;
                if (!line.runs) continue;
                const U16 part = text.substr(static_cast<std::size_t>(first - 1), line.glyphs);
                // A directional mark at the start of the paragraph sets its direction.
                const int level = (line.flags & TXL_LINE_EX_RTL) ? 1 : 0;
                if (text[0] == 0x200E) EXPECT_EQ(level, 0);
                else if (text[0] == 0x200F) EXPECT_EQ(level, 1);
                else EXPECT_EQ(level, direction == 4 ? 1 : 0);
                txl_bidi_run* shown = txl_resolve_bidi_types(line.runs, level ? 4 : 1, TXL_BIDI_DISPLAY_ORDER);
                ASSERT_NE(shown, nullptr);
                std::vector<int> ours;
                for (const txl_bidi_run* d = shown; d->length; ++d) {
                    for (int k = 0; k < d->length; ++k) {
                        const int p = d->direction == 4 ? d->start + d->length - 1 - k : d->start + k;
                        if (!Removed(text[static_cast<std::size_t>(p - 1)])) ours.push_back(p - first);
                    }
                }
                os_block_dealloc(shown);
                EXPECT_EQ(ours, IcuVisual(part, level)) << Show(part) << " level " << level;
                ++lines_checked;
            }
            txl_view_destroy(v);
            txl_source_destroy(s);
        }
    }
    EXPECT_GT(lines_checked, 1000);
}

TEST_F(Bidi, EditingStepsPassTheCharactersInIcusRunOrder) {
    std::mt19937 rng(42);
    for (int round = 0; round < 800; ++round) {
        const U16 text = Generate(rng, 1 + rng() % 16);
        for (const std::uint8_t direction : {1, 4}) {
            txl_source* s = Source(text, 64);
            const txl_geometry g{0, 250, 40};
            txl_view* v = txl_view_new_editing(font_, 0, s, &g, 0);
            if (direction == 4) txl_view_control(v, 8, 1, nullptr);
            txl_text* t = v->text;
            t->ops->seek(t, 0);
            txl_view_layout(v, 0);
            ASSERT_EQ(txl_view_layout(v, 0) & 0xFFFF, 1u) << "one line";
            // Forward is right in a left-to-right paragraph, left in the other;
            // a directional mark at its start decides its direction.
            const int level = text[0] == 0x200E ? 0 : text[0] == 0x200F ? 1 : direction == 4 ? 1 : 0;
            const std::uint16_t forward = level ? 42 : 43, back = level ? 43 : 42;
            std::vector<int> passed;
            for (std::size_t i = 0; i < text.size() + 2; ++i) {
                const std::uint16_t before = t->ops->position(t);
                txl_view_control(v, 21, forward, nullptr);
                const std::uint16_t now = t->ops->position(t);
                if (now == before) break;
                if (!Removed(text[now - 1])) passed.push_back(now - 1);
            }
            EXPECT_EQ(passed, IcuCaretOrder(text, level)) << Show(text) << " level " << level;
            // And back again, in the reverse order, to the start.
            std::vector<int> back_passed;
            for (std::size_t i = 0; i < text.size() + 2; ++i) {
                const std::uint16_t before = t->ops->position(t);
                txl_view_control(v, 21, back, nullptr);
                const std::uint16_t now = t->ops->position(t);
                if (now == before || before == 0) break;
                if (!Removed(text[before - 1]) && !DirectionMark(text[before - 1])) back_passed.insert(back_passed.begin(), before - 1);
            }
            EXPECT_EQ(back_passed, IcuCaretOrder(text, level)) << Show(text) << " back, level " << level;
            txl_view_destroy(v);
            txl_source_destroy(s);
        }
    }
}

}  // namespace
