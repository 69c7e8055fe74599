// The order list as the memories use it, against oracles of the test's own:
// 300 random names (Latin with accents, Hebrew, Thai) placed one by one at
// the place a halving search finds with the strict comparison come out in
// the order of the fixture table's weights; a halving search with the
// plain comparison finds the first entry of every prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "pb_collate.h"
#include "pb_order_test_support.h"

namespace pb_order_sort_test {
namespace {

using namespace pb_order_test_support;
using ppmgen::Bytes;
using ppmgen::CollationRange;

// The fixture: language 33 (Thai exchange on) with Latin (kind 0), Hebrew
// (kind 2, level 1, finals with their letters through runs), Thai (kind 1,
// level 2: a rising run of consonants and the leading vowels), and a default
// table (kind 3) mapping accented letters onto Latin ones. Its weights as
// the oracle computes them.
struct Oracle {
    std::map<char16_t, std::uint32_t> primary;  // the characters' primaries
    std::map<char16_t, char16_t> accent;        // default table
    // Hebrew alphabet positions of U+05D0..U+05EA.
    static constexpr std::uint8_t kHebrew[27] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 11, 12, 13,
                                                 13, 14, 14, 15, 16, 17, 17, 18, 18, 19, 20, 21, 22};
    Oracle() {
        for (char16_t c = u'A'; c <= u'Z'; ++c) primary[c] = 0x200 + (c - u'A') + 1;
        for (char16_t c = u'a'; c <= u'z'; ++c) primary[c] = 0x200 + (c - u'a') + 1;
        for (int d = 0; d < 27; ++d) primary[static_cast<char16_t>(0x05D0 + d)] = 0x10000 + 0x300 + kHebrew[d];
        for (char16_t c = 0x0E01; c <= 0x0E2E; ++c) primary[c] = 0x20000 + 0x400 + 1 + (c - 0x0E01);
        for (char16_t c = 0x0E40; c <= 0x0E44; ++c) primary[c] = 0x20000 + 0x400 + 100 + (c - 0x0E40);
        accent = {{u'\u00C0', u'A'}, {u'\u00C9', u'E'}, {u'\u00E0', u'a'}, {u'\u00E1', u'a'}, {u'\u00E9', u'e'},
                  {u'\u00E8', u'e'}, {u'\u00F6', u'o'}, {u'\u00FC', u'u'}, {u'\u00F1', u'n'}, {u'\u00E7', u'c'}};
    }
    Bytes Language() const {
        Bytes latin;
        for (char16_t c = u'A'; c <= u'z'; ++c)
            latin.push_back(c <= u'Z' ? c - u'A' + 1 : (c >= u'a' ? c - u'a' + 1 : 0));
        CollationRange hebrew;
        hebrew.first = 0x05D0;
        hebrew.last = 0x05EA;
        hebrew.base = 0x300;
        hebrew.kind = 2;
        hebrew.level = 1;
        for (int d = 0; d < 27; ++d) {
            if (d + 1 < 27 && kHebrew[d] == kHebrew[d + 1]) {  // a final form and its letter: a run of 2
                hebrew.data.insert(hebrew.data.end(), {static_cast<std::uint8_t>(d), kHebrew[d], 0xFF, 2});
                ++d;
            } else {
                hebrew.data.insert(hebrew.data.end(), {static_cast<std::uint8_t>(d), kHebrew[d]});
            }
        }
        CollationRange thai;
        thai.first = 0x0E01;
        thai.last = 0x0E44;
        thai.base = 0x400;
        thai.kind = 1;
        thai.level = 2;
        thai.data = {0, 1, 0xFF, 45};
        for (int v = 0; v < 5; ++v) thai.data.insert(thai.data.end(), {static_cast<std::uint8_t>(0x3F + v), static_cast<std::uint8_t>(100 + v)});
        return ppmgen::collation_table(33, {ppmgen::direct_range(u'A', u'z', 0x200, latin), hebrew, thai});
    }
    Bytes Default() const {
        std::vector<std::pair<char16_t, std::uint16_t>> entries;
        for (const auto& [from, to] : accent) entries.emplace_back(from, to);
        return ppmgen::collation_table(53, {ppmgen::list_range(0xC0, 0xFF, entries)});
    }
    struct Elements {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> list;  // primary, secondary
        std::size_t characters = 0;
    };
    Elements Of(std::u16string s) const {
        for (std::size_t i = 0; i < s.size();) {  // the Thai exchange
            if (s[i] >= 0x0E40 && s[i] <= 0x0E44 && i + 1 < s.size()) {
                std::swap(s[i], s[i + 1]);
                i += 2;
            } else {
                ++i;
            }
        }
        // Leading spaces are skipped after the exchange: a leading vowel
        // before a space puts the space first.
        s.erase(0, std::min(s.find_first_not_of(u" \u00A0"), s.size()));
        Elements e;
        e.characters = s.size();
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char16_t c = s[i];
            if (c == u' ') {
                while (i + 1 < s.size() && s[i + 1] == u' ') ++i;
                e.list.emplace_back(1, 0);
            } else if (accent.count(c)) {
                e.list.emplace_back(primary.at(accent.at(c)), c);
            } else {
                const std::uint32_t p = primary.at(c);
                e.list.emplace_back(p, c + (p & 0xFF0000));
            }
        }
        return e;
    }
    bool Less(const std::u16string& a, const std::u16string& b) const {
        const Elements ea = Of(a), eb = Of(b);
        for (std::size_t i = 0; i < ea.list.size() && i < eb.list.size(); ++i)
            if (ea.list[i].first != eb.list[i].first) return ea.list[i].first < eb.list[i].first;
        if (ea.list.size() != eb.list.size()) return ea.list.size() < eb.list.size();
        for (std::size_t i = 0; i < ea.list.size(); ++i)
            if (ea.list[i].second != eb.list[i].second) return ea.list[i].second < eb.list[i].second;
        return ea.characters < eb.characters;
    }
    // The ordinary comparison's answer.
    std::uint8_t Ordinary(const std::u16string& a, const std::u16string& b) const {
        const Elements ea = Of(a), eb = Of(b);
        for (std::size_t i = 0;; ++i) {
            const bool enda = i >= ea.list.size(), endb = i >= eb.list.size();
            if (enda && endb) return PB_COLL_EQUAL;
            if (enda) return PB_COLL_PREFIX;
            if (endb) return PB_COLL_LONGER;
            if (ea.list[i].first != eb.list[i].first)
                return ea.list[i].first < eb.list[i].first ? PB_COLL_BEFORE : PB_COLL_AFTER;
        }
    }
};

bool IsLeadingVowel(char16_t c) { return c >= 0x0E40 && c <= 0x0E44; }

std::string Hex(const std::u16string& s) {
    std::string out;
    char buffer[8];
    for (char16_t c : s) {
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

std::vector<std::u16string> RandomNames(const Oracle& oracle) {
    std::u16string pool;
    for (const auto& [c, p] : oracle.primary) pool += c;
    for (const auto& [c, to] : oracle.accent) pool += std::u16string(3, c);  // accents often
    std::mt19937 random(120);
    std::vector<std::u16string> names;
    for (int i = 0; i < 300; ++i) {
        std::u16string name;
        const int words = 1 + static_cast<int>(random() % 3);
        for (int w = 0; w < words; ++w) {
            if (w) name += std::u16string(1 + random() % 2, u' ');
            const int letters = 1 + static_cast<int>(random() % 6);
            for (int l = 0; l < letters; ++l) name += pool[random() % pool.size()];
        }
        names.push_back(name);
    }
    // Near neighbours: the same name in capitals, and shared beginnings.
    for (int i = 0; i < 20; ++i) {
        std::u16string n = names[i];
        for (char16_t& c : n)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        names[299 - i] = n;
        names[250 - i] = names[40 + i].substr(0, 2) + names[60 + i];
    }
    // A leading vowel before a space: the exchange puts the space first, and
    // the comparison skips it as a leading space.
    names[100] = u"\u0E40 \u0E01";
    names[101] = u"\u0E41  ab";
    names[102] = u"ab\u0E40 \u0E01";
    return names;
}

// A memory's name list: location l holds names[l - 1].
class OrderedNames : public ::testing::Test {
protected:
    OrderedNames() : list_(&LocationList_Class, PB_ORDER_NAME, 400) {}
    void SetUp() override { pb_collate_use_tables(language_.data(), language_.size(), nullptr, 0, fallback_.data(), fallback_.size()); }
    void TearDown() override { pb_collate_reset(); }

    OocWord Compare(const std::u16string& key, std::uint16_t index) {
        const std::uint16_t location = list_.Get(index).location;
        return ooc_send(&manager_, PB_CMP_COMPARE, ooc_ptr(key.c_str()), ooc_ptr(names_[location - 1].c_str()),
                        PB_ORDER_NAME);
    }
    // The halving search for `key`: the index of the first entry the key
    // does not sort after (count + 1 when it sorts after all).
    std::uint16_t Search(const std::u16string& key, int* probes) {
        PbOlWindow w{};
        std::uint16_t index = 0;
        if (ooc_send(&list_.list, PB_OL_SEARCH_START, ooc_ptr(&index), 0, ooc_ptr(&w)) == 2) return 1;
        for (*probes = 1;; ++*probes) {
            const OocWord after = Compare(key, index) >= PB_CMP_LONGER;
            const OocWord r = ooc_send(&list_.list, PB_OL_SEARCH_STEP, after, ooc_ptr(&index), ooc_ptr(&w));
            EXPECT_NE(r, 2u);
            if (r != 1) return static_cast<std::uint16_t>(w.probe + after);
            EXPECT_EQ(w.probe, index);
        }
    }
    std::vector<std::u16string> Sorted() {
        std::vector<std::u16string> out;
        for (std::uint16_t location : list_.Locations()) out.push_back(names_[location - 1]);
        return out;
    }

    const Oracle oracle_;
    const Bytes language_ = oracle_.Language();
    const Bytes fallback_ = oracle_.Default();
    const std::vector<std::u16string> names_ = RandomNames(oracle_);
    TestList list_;
    CompareMgr manager_{&CompareMgr_Class, 0, 0};
};

TEST_F(OrderedNames, InsertedByHalvingTheySortLikeTheFixtureWeights) {
    ooc_send1(&manager_, PB_CMP_STRICT_ON, 0);
    int most = 0;
    for (std::uint16_t location = 1; location <= names_.size(); ++location) {
        int probes = 0;
        std::uint16_t place = Search(names_[location - 1], &probes);
        most = std::max(most, probes);
        ASSERT_EQ(list_.Put(location, &place, 1), 0u);
    }
    ooc_send1(&manager_, PB_CMP_STRICT_OFF, 0);
    // The window halves with each probe: 9 probes reach one entry of 300,
    // and the probe that converges may come once more.
    EXPECT_LE(most, 11);
    std::vector<std::u16string> expected = names_;
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) { return oracle_.Less(a, b); });
    const std::vector<std::u16string> sorted = Sorted();
    ASSERT_EQ(sorted.size(), expected.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        ASSERT_TRUE(sorted[i] == expected[i]) << i << ": " << Hex(sorted[i]) << "/ " << Hex(expected[i]);
}

TEST_F(OrderedNames, HalvingFindsTheFirstEntryOfEveryPrefix) {
    std::vector<std::u16string> sorted = names_;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) { return oracle_.Less(a, b); });
    // The memory's list in that order (locations as in names_).
    std::vector<bool> taken(names_.size(), false);
    for (const auto& name : sorted) {
        for (std::size_t l = 0; l < names_.size(); ++l)
            if (!taken[l] && names_[l] == name) {
                taken[l] = true;
                ASSERT_EQ(list_.Append(static_cast<std::uint16_t>(l + 1)), 0u);
                break;
            }
    }
    ASSERT_EQ(list_.list.count, names_.size());
    int searched = 0;
    for (const auto& name : sorted) {
        for (std::size_t n = 1; n <= name.size(); ++n) {
            // A prefix cut after a leading vowel is not a prefix of the name
            // as the comparison sees it (the vowel follows its consonant).
            if (n < name.size() && IsLeadingVowel(name[n - 1])) continue;
            const std::u16string prefix = name.substr(0, n);
            // The oracle: the first name that the prefix begins or equals.
            std::size_t first = 0;
            while (first < sorted.size() && oracle_.Ordinary(prefix, sorted[first]) > PB_COLL_EQUAL) ++first;
            ASSERT_LT(first, sorted.size()) << Hex(prefix) << "of " << Hex(name);
            int probes = 0;
            ASSERT_EQ(Search(prefix, &probes), first + 1) << searched;
            ++searched;
        }
    }
    EXPECT_GT(searched, 1000);
}

}  // namespace
}  // namespace pb_order_sort_test
