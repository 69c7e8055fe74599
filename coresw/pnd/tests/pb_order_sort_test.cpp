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
#include "pb_collate_oracle.h"
#include "pb_order_test_support.h"

namespace pb_order_sort_test {
namespace {

using namespace pb_order_test_support;
using ppmgen::Bytes;
using ppmgen::CollationRange;

using pb_collate_oracle::Oracle;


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
    std::vector<std::u16string> names = pb_collate_oracle::RandomNames(oracle, 120);
    // Shared beginnings.
    for (int i = 0; i < 20; ++i) names[250 - i] = names[40 + i].substr(0, 2) + names[60 + i];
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
