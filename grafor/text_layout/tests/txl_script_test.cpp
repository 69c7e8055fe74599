// The script handlers: Thai clusters and mark variants, Arabic shaping and
// LAM-ALEF, deletion by cluster; the bidirectional types against ICU, the
// Arabic shaping against ICU's shaper and the Thai clusters against
// libthai's cells.
#include <gtest/gtest.h>
#include <thai/thcell.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "txl.h"
#include "txl_script_internal.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

// Pushes short strings through a source and checks the glyphs, run flags, cluster lengths or
// remaining text that come back. Shape and Delete pick the handler from the class of the character
// under the cursor, so a mixed text passes from one handler to the next as the cursor moves.
// Source leaves the cursor behind the last inserted character, which is why the tests set it
// before they build or edit. Expected values come from fixed tables, from ICU, or from libthai
// cells joined into clusters.
class Scripts : public Engine {
protected:
    // The glyphs op 9 builds over the whole text, run after run.
    std::vector<txl_char> Shape(const U16& text, std::vector<std::uint16_t>* attrs = nullptr) {
        txl_source* s = Source(text, 300);
        txl_text* t = txl_base_text_class.create(font_, 0, s, sizeof(txl_text));
        // Position 1 stands on the first character: the text begins at index 1 of the source's
        // chars, which is also where Text starts reading.
        std::uint16_t one = 1;
        s->ops->position(s, TXL_SRC_POS_SET, &one);
        std::vector<txl_char> out;
        // The bound keeps a source that stops advancing from hanging the test. A text cut off by
        // it shows up as missing glyphs in the caller's comparison.
        for (int guard = 0; guard < 400; ++guard) {
            const txl_char c = s->ops->current(s);
            if (c == 0) break;
            txl_run_request req{0, 0xFFFF, 0xFFFF};
            txl_run_node* node = txl_handler_for(txl_char_class(c))->build_run(t, s, &req, nullptr);
            EXPECT_NE(node, nullptr);
            if (!node) break;
            for (std::uint16_t i = 0; i < node->glyph_count; ++i) {
                out.push_back(node->glyphs[i]);
                // A run may carry no attributes; a 0 is stored for its glyphs so that attrs stays
                // index for index with the returned glyphs.
                if (attrs) attrs->push_back(node->attrs ? node->attrs[i] : 0);
            }
            std::uint16_t at = 0;
            s->ops->position(s, TXL_SRC_POS_READ, &at);
            // The length has to be read before destroy, because the node is gone afterwards.
            const bool moved = node->length > 0;
            txl_run_classes[node->klass].destroy(node);
            // A run of length 0 leaves the cursor where it was, and without this step the loop
            // would ask the same handler about the same character until the guard ran out.
            if (!moved) {
                // A character no handler takes: step over it.
                s->ops->next(s);
                s->ops->commit(s);
            }
        }
        // The text was created over s, so it goes first and the source after it.
        t->ops->destroy(t);
        txl_source_destroy(s);
        return out;
    }
    // Edits through the handler of the character at the given position, counted from 1, and
    // returns what is left. The text is copied out before the source is destroyed. Delete(u"abc",
    // 3) stands on the c and returns "ab".
    U16 Delete(const U16& text, std::uint16_t at) {
        txl_source* s = Source(text);
        s->ops->position(s, TXL_SRC_POS_SET, &at);
        const txl_char c = s->ops->current(s);
        txl_handler_for(txl_char_class(c))->edit(s, TXL_EDIT_DELETE, nullptr);
        const U16 out = Text(s);
        txl_source_destroy(s);
        return out;
    }
};

std::vector<txl_char> V(std::initializer_list<txl_char> l) { return l; }

// A mark's glyph depends on what is below it. MAI EK (U+0E48) comes out as E2E0 above KO KAI with
// SARA I, as E2E4 above PO PLA with SARA I, and as E2D9 directly on PO PLA, whose tall stem takes
// the room. SARA AM is split: its ring 0E4D goes before the tone mark and its 0E32 after it, so
// three characters give four glyphs in the first case.
TEST_F(Scripts, ThaiClustersTakeTheirMarkVariants) {
    struct Case {
        U16 text;
        std::vector<txl_char> glyphs;
    };
    const Case cases[] = {
        {u"\u0E01\u0E48\u0E33", V({0x0E01, 0x0E4D, 0xE2E0, 0x0E32})},
        {u"\u0E1B\u0E34\u0E48", V({0x0E1B, 0xE2D1, 0xE2E4})},
        {u"\u0E0D\u0E38", V({0x0E0D, 0xE2D5})},
        {u"\u0E1B\u0E48", V({0x0E1B, 0xE2D9})},
        {u"\u0E01\u0E34\u0E48", V({0x0E01, 0x0E34, 0xE2E0})},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> attrs;
        EXPECT_EQ(Shape(c.text, &attrs), c.glyphs);
        // Guards the two index reads below. The attributes are checked for the consonant and the
        // first glyph after it; later glyphs, such as the 0E32 split off from SARA AM, are
        // compared by code alone.
        ASSERT_GE(attrs.size(), 2u);
        EXPECT_EQ(attrs[0], TXL_GLYPH_BASE);
        EXPECT_EQ(attrs[1], TXL_GLYPH_STACKED);
    }
}

// The glyphs are presentation forms in text order. Three BEHs give initial FE91, medial FE92 and
// final FE90. ALEF does not join to the letter after it, so a BEH behind it stays isolated (FE8F).
// LAM-ALEF is one glyph, FEFB alone and FEFC when a BEH joins from before. A ZWJ gives no glyph
// but makes the BEH before it take its initial form.
TEST_F(Scripts, ArabicLettersJoinAndLamAlefLigates) {
    struct Case {
        U16 text;
        std::vector<txl_char> glyphs;
    };
    const Case cases[] = {
        {u"\u0628\u0628\u0628", V({0xFE91, 0xFE92, 0xFE90})},
        {u"\u0627\u0628", V({0xFE8D, 0xFE8F})},
        {u"\u0644\u0627", V({0xFEFB})},
        {u"\u0628\u0644\u0627", V({0xFE91, 0xFEFC})},
        // A FATHA between LAM and ALEF: the ligature, the mark not drawn,
        // and the ALEF absorbed although it starts a run of its own.
        {u"\u0644\u064E\u0627", V({0xFEFB})},
        {u"\u0628\u200D", V({0xFE91})},
    };
    for (const Case& c : cases) EXPECT_EQ(Shape(c.text), c.glyphs);
}

// Where the cursor stands inside a cluster does not matter: positions 1 and 3 of the Thai cluster
// both lose the tone mark, and both positions of LAM-ALEF lose the ALEF. Plain Latin loses the
// character at the cursor.
TEST_F(Scripts, DeletingRemovesTheOutermostMarkOrTheAlefFirst) {
    EXPECT_EQ(Delete(u"\u0E01\u0E34\u0E48", 1), u"\u0E01\u0E34");
    EXPECT_EQ(Delete(u"\u0E01\u0E34\u0E48", 3), u"\u0E01\u0E34");
    EXPECT_EQ(Delete(u"\u0644\u0627", 1), u"\u0644");
    EXPECT_EQ(Delete(u"\u0644\u0627", 2), u"\u0644");
    EXPECT_EQ(Delete(u"abc", 3), u"ab");
}

// Builds just the first run and looks at the reason build_run leaves in req.flags. Digits count as
// a change of script even when they come from the same Unicode block as the letters, and the FATHA
// after BEH ends the run through its direction. The test is for one bit, so further flags may be
// set as well.
TEST_F(Scripts, RunsEndAtScriptAndDirectionChanges) {
    struct Case {
        U16 text;
        std::uint32_t flag;
    };
    const Case cases[] = {
        {u"\u0E01\u0E51", TXL_RUN_SCRIPT_CHANGE},   // Thai digit
        {u"\u0E01a", TXL_RUN_SCRIPT_CHANGE},
        {u"\u0E01", TXL_RUN_END_OF_TEXT},
        {u"\u0628\u0661", TXL_RUN_SCRIPT_CHANGE},   // Arabic-Indic digit
        {u"\u0628\u064E", TXL_RUN_DIRECTION_CHANGE},
    };
    for (const Case& c : cases) {
        txl_source* s = Source(c.text);
        txl_text* t = txl_base_text_class.create(font_, 0, s, sizeof(txl_text));
        std::uint16_t one = 1;
        s->ops->position(s, TXL_SRC_POS_SET, &one);
        txl_run_request req{0, 0xFFFF, 0xFFFF};
        txl_run_node* node = txl_handler_for(txl_char_class(c.text[0]))->build_run(t, s, &req, nullptr);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(req.flags & c.flag) << std::hex << req.flags;
        txl_run_classes[node->klass].destroy(node);
        t->ops->destroy(t);
        txl_source_destroy(s);
    }
}

TEST_F(Scripts, BidiTypesAgreeWithIcuForEveryBmpCodePoint) {
    // ICU's UCharDirection in our numbering; the isolates count as ON.
    const std::uint8_t map[] = {
        /*L*/ 1, /*R*/ 4, /*EN*/ 9, /*ES*/ 10, /*ET*/ 11, /*AN*/ 13, /*CS*/ 12, /*B*/ 16, /*S*/ 17, /*WS*/ 18,
        /*ON*/ 19, /*LRE*/ 2, /*LRO*/ 3, /*AL*/ 5, /*RLE*/ 6, /*RLO*/ 7, /*PDF*/ 8, /*NSM*/ 14, /*BN*/ 15,
        /*FSI*/ 19, /*LRI*/ 19, /*RLI*/ 19, /*PDI*/ 19,
    };
    int mismatches = 0;
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
        // The map is indexed by ICU's enum value, so its entries must keep ICU's order. The digit
        // 5 is EN, value 2 in ICU, and map[2] gives 9.
        const std::uint8_t expected = map[u_charDirection(static_cast<UChar32>(c))];
        const std::uint32_t got = txl_char_property(static_cast<txl_char>(c), TXL_PROP_BIDI);
        // The counter goes up on each mismatch, but the text is printed for the first ten, so a
        // broken table does not flood the log.
        if (got != expected && ++mismatches <= 10) ADD_FAILURE() << std::hex << "U+" << c << ": " << got << " vs " << int(expected);
    }
    EXPECT_EQ(mismatches, 0);
}

// Compares two ways to the same type, BidiOf and the character property, with the plain range
// search. The whole BMP is walked, so the border between the Latin-1 table and the search is
// covered too.
TEST_F(Scripts, TheLatin1TableGivesTheTypesTheRangeSearchGives) {
    int mismatches = 0;
    for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
        const auto ch = static_cast<txl_char>(c);
        const std::uint8_t searched = txl_detail::BidiOfBySearch(ch);
        if (txl_detail::BidiOf(ch) != searched && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "U+" << c << ": " << int(txl_detail::BidiOf(ch)) << " vs " << int(searched);
        if (txl_char_property(ch, TXL_PROP_BIDI) != searched && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "U+" << c << " as a property";
    }
    EXPECT_EQ(mismatches, 0);
}

// Letters of the form table, with LAM-ALEF pairs, marks and ZWNJ.
std::vector<U16> ArabicWords(int count) {
    std::vector<txl_char> letters;
    // Leaves out U+063B to U+063F and the TATWEEL U+0640: 42 code points less 6 give 36 letters,
    // and the 15 extended letters below bring the list to 51.
    for (txl_char c = 0x0621; c <= 0x064A; ++c)
        if (!(c >= 0x063B && c <= 0x063F) && c != 0x0640) letters.push_back(c);
    for (txl_char c : {0x0671, 0x0679, 0x067E, 0x0686, 0x0688, 0x0691, 0x0698, 0x06A9, 0x06AF, 0x06BA, 0x06BE,
                       0x06C1, 0x06CC, 0x06D2, 0x06D3})
        letters.push_back(c);
    // The fixed seed and the plain modulo below give the same words on each run and with each
    // standard library; a library distribution would not promise that.
    std::mt19937 rng(740);
    std::vector<U16> words;
    for (int i = 0; i < count; ++i) {
        U16 w;
        const int n = 1 + static_cast<int>(rng() % 5);
        for (int k = 0; k < n; ++k) {
            // Of 20 picks, 0 adds a LAM-ALEF pair, 1 a mark, 2 a ZWNJ and the rest a letter. Picks
            // 1 and 2 fall through to a letter while the word is empty, so a word does not begin
            // with a mark or a ZWNJ. Five picks give at most ten characters.
            const int pick = static_cast<int>(rng() % 20);
            if (pick == 0) {
                w += u"\u0644\u0627";
            } else if (pick == 1 && !w.empty()) {
                w.push_back(static_cast<char16_t>(0x064B + rng() % 8));
            } else if (pick == 2 && !w.empty()) {
                w.push_back(u'\u200C');
            } else {
                w.push_back(static_cast<char16_t>(letters[rng() % letters.size()]));
            }
        }
        words.push_back(w);
    }
    return words;
}

// Shapes a word with ICU and drops what the comparison leaves out. The length may shrink, as
// LAM-ALEF becomes one character, so the loop runs to the returned n. If ICU reports an error the
// result is empty and differs from ours.
std::vector<txl_char> IcuShape(const U16& word) {
    UErrorCode err = U_ZERO_ERROR;
    std::vector<UChar> out(word.size() * 2 + 4);
    const int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(word.data()), static_cast<int32_t>(word.size()),
                                    out.data(), static_cast<int32_t>(out.size()),
                                    U_SHAPE_LETTERS_SHAPE | U_SHAPE_LENGTH_GROW_SHRINK | U_SHAPE_TEXT_DIRECTION_LOGICAL,
                                    &err);
    std::vector<txl_char> glyphs;
    for (int32_t i = 0; i < n && U_SUCCESS(err); ++i) {
        const UChar c = out[i];
        // Marks, their spacing forms in FE70 to FE7F, and the two joiners are skipped so that
        // letter forms are compared with letter forms.
        if ((c >= 0x064B && c <= 0x0652) || (c >= 0xFE70 && c <= 0xFE7F) || c == 0x200C || c == 0x200D) continue;
        glyphs.push_back(c);
    }
    return glyphs;
}

// Reads one code point per line from its first four hex digits; the rest of the line is free for
// notes. Empty lines and lines starting with # are skipped. A file that cannot be opened gives an
// empty set, which both callers treat as a failure.
std::set<char16_t> ReviewedDifferences() {
    std::set<char16_t> out;
    std::ifstream in(R740_TXL_TEST_DIR "/arabic_icu_differences.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out.insert(static_cast<char16_t>(std::stoul(line.substr(0, 4), nullptr, 16)));
    return out;
}

TEST_F(Scripts, TheReviewedDifferencesFromIcuShapeAsTheFormTableSays) {
    // Pins the size of the list, so a code point added to or taken from the file fails here until
    // the number is changed along with it.
    EXPECT_EQ(ReviewedDifferences().size(), 5u);
    EXPECT_EQ(Shape(u"\u0621"), V({0xFE80}));
    EXPECT_EQ(Shape(u"\u0628\u0649\u0628"), V({0xFE91, 0xFBE9, 0xFE90}));
    EXPECT_EQ(Shape(u"\u0628\u0671"), V({0xFE91, 0xFB51}));
    EXPECT_EQ(Shape(u"\u0628\u0640\u0628"), V({0xFE91, 0x0640, 0xFE90}));
    EXPECT_EQ(Shape(u"\u200D\u0628"), V({0xFE90}));
}

TEST_F(Scripts, ArabicShapingAgreesWithIcu) {
    const std::set<char16_t> reviewed = ReviewedDifferences();
    ASSERT_FALSE(reviewed.empty());
    int compared = 0, differ = 0;
    for (const U16& w : ArabicWords(4000)) {
        // One listed character anywhere drops the whole word, because it can also change the forms
        // of its neighbours.
        if (std::any_of(w.begin(), w.end(), [&](char16_t c) { return reviewed.count(c) != 0; })) continue;
        const std::vector<txl_char> ours = Shape(w);
        const std::vector<txl_char> icu = IcuShape(w);
        ++compared;
        if (ours != icu && ++differ <= 10) {
            std::string hex;
            const auto hexes = [](const auto& v) {
                std::string out;
                char b[8];
                for (auto c : v) {
                    std::snprintf(b, sizeof b, " %04X", static_cast<unsigned>(c));
                    out += b;
                }
                return out;
            };
            hex = hexes(w);
            ADD_FAILURE() << "word" << hex << ": ours" << hexes(ours) << ", ICU" << hexes(icu);
        }
    }
    EXPECT_EQ(differ, 0) << "of " << compared;
    // Without a lower limit, a list that filtered out nearly all words would let the test pass
    // with almost nothing compared.
    EXPECT_GT(compared, 2000);
}

TEST_F(Scripts, ThaiClustersAgreeWithLibthaiCells) {
    // Syllables: every consonant class with each leading vowel, upper and
    // lower vowel, tone mark, SARA AM and following vowel they allow.
    const std::vector<txl_char> consonants = {0x0E01, 0x0E1B, 0x0E0D, 0x0E2D};
    // A 0 in these lists means that the slot is empty. The loops give 1008 combinations, and the
    // two skips below leave 60 for each pair of leading vowel and consonant, 720 in all.
    const std::vector<txl_char> leading = {0, 0x0E40, 0x0E42};
    const std::vector<txl_char> vowels = {0, 0x0E31, 0x0E34, 0x0E37, 0x0E38, 0x0E39, 0x0E47};
    const std::vector<txl_char> tones = {0, 0x0E48, 0x0E4B};
    const std::vector<txl_char> following = {0, 0x0E30, 0x0E32, 0x0E33};
    int compared = 0;
    for (txl_char l : leading)
        for (txl_char c : consonants)
            for (txl_char v : vowels)
                for (txl_char t : tones)
                    for (txl_char f : following) {
                        if (v == 0x0E47 && t) continue;
                        if (f == 0x0E33 && v) continue;
                        U16 syl;
                        for (txl_char x : {l, c, v, t, f})
                            if (x) syl.push_back(static_cast<char16_t>(x));
                        // The extra KO KAI gives the syllable a cluster to end against; it must
                        // come out as the last entry, of length 1.
                        const U16 text = syl + u"\u0E01";  // a next cluster
                        // Our clusters: the characters each forward step passes.
                        txl_source* s = Source(text);
                        std::vector<int> ours;
                        std::uint16_t one = 1;
                        s->ops->position(s, TXL_SRC_POS_SET, &one);
                        for (int guard = 0; guard < 10; ++guard) {
                            txl_cluster_info info{};
                            std::uint16_t a = 0, b = 0;
                            s->ops->position(s, TXL_SRC_POS_READ, &a);
                            txl_thai_handler.step(s, TXL_STEP_FORWARD);
                            s->ops->position(s, TXL_SRC_POS_READ, &b);
                            (void)info;
                            if (b == a) {
                                ours.push_back(static_cast<int>(text.size()) + 1 - a);
                                break;
                            }
                            ours.push_back(b - a);
                        }
                        txl_source_destroy(s);
                        // libthai's cells over the TIS-620 bytes.
                        std::string tis;
                        // Thai code points map to TIS-620 by a fixed offset, U+0E01 to A1. One
                        // byte per character keeps libthai's counts comparable with positions in
                        // text.
                        for (char16_t ch : text) tis.push_back(static_cast<char>(ch - 0x0E00 + 0xA0));
                        std::vector<int> cells;
                        const thchar_t* p = reinterpret_cast<const thchar_t*>(tis.c_str());
                        size_t left = tis.size();
                        while (left > 0) {
                            struct thcell_t cell;
                            const size_t n = th_next_cell(p, left, &cell, 1);
                            if (n == 0) break;
                            cells.push_back(static_cast<int>(n));
                            p += n;
                            left -= n;
                        }
                        // Join: a leading vowel belongs to the cell after it,
                        // a following vowel to the cell before it.
                        std::vector<int> joined;
                        size_t at = 0;
                        for (size_t i = 0; i < cells.size(); ++i) {
                            const char16_t first = text[at];
                            const bool lead = first >= 0x0E40 && first <= 0x0E44;
                            const bool follow = first == 0x0E30 || first == 0x0E32 || first == 0x0E33;
                            // A leading vowel is stored as a negative length, meaning that it
                            // still waits for its consonant. For 0E40 0E01 0E48 0E32 and the extra
                            // 0E01 the cells are 1, 2, 1, 1: joined goes from -1 to 3, then to 4
                            // with the following vowel, and ends as {4, 1}.
                            if (follow && !joined.empty()) joined.back() += cells[i];
                            else if (!joined.empty() && joined.back() < 0) joined.back() = -joined.back() + cells[i];
                            else joined.push_back(lead ? -cells[i] : cells[i]);
                            at += static_cast<size_t>(cells[i]);
                        }
                        // Our forward steps stand on the cluster starts: compare the
                        // cluster sizes of the syllable (the last step reaches the end).
                        ++compared;
                        ASSERT_FALSE(joined.empty());
                        // The entries before the last must add up to the syllable, which shows
                        // that libthai did not draw the extra consonant into it.
                        EXPECT_EQ(std::accumulate(joined.begin(), joined.end() - 1, 0), static_cast<int>(syl.size()))
                            << "syllable of " << syl.size();
                        std::vector<int> clusters;
                        {
                            txl_source* s2 = Source(text);
                            std::uint16_t pos = 1;
                            s2->ops->position(s2, TXL_SRC_POS_SET, &pos);
                            while (s2->ops->current(s2) != 0) {
                                txl_run_request req{0, 0xFFFF, 0xFFFF};
                                txl_text* t2 = txl_base_text_class.create(font_, 0, s2, sizeof(txl_text));
                                // Even with chars at 1 a run is expected to take in a whole
                                // cluster, so the distance the source moves is the cluster's
                                // length.
                                req.chars = 1;
                                std::uint16_t a = 0, b = 0;
                                s2->ops->position(s2, TXL_SRC_POS_READ, &a);
                                txl_run_node* node = txl_thai_handler.build_run(t2, s2, &req, nullptr);
                                s2->ops->position(s2, TXL_SRC_POS_READ, &b);
                                if (node) txl_run_classes[node->klass].destroy(node);
                                t2->ops->destroy(t2);
                                // A run that does not move the source would repeat forever; the
                                // short list then fails the comparison below.
                                if (b == a) break;
                                clusters.push_back(b - a);
                            }
                            txl_source_destroy(s2);
                        }
                        EXPECT_EQ(clusters, joined) << "syllable of " << syl.size();
                    }
    EXPECT_GT(compared, 300);
}

}  // namespace
