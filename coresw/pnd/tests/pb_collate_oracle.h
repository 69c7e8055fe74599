// The name-collation fixture the phonebook's property tests share: a
// language table with Latin, Hebrew and Thai ranges and a default table for
// accented letters, the weights it gives computed independently of the
// collation, and random names over its characters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "collation_tables.h"
#include "pb_collate.h"

namespace pb_collate_oracle {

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
    ppmgen::Bytes Language() const {
        ppmgen::Bytes latin;
        for (char16_t c = u'A'; c <= u'z'; ++c)
            latin.push_back(c <= u'Z' ? c - u'A' + 1 : (c >= u'a' ? c - u'a' + 1 : 0));
        ppmgen::CollationRange hebrew;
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
        ppmgen::CollationRange thai;
        thai.first = 0x0E01;
        thai.last = 0x0E44;
        thai.base = 0x400;
        thai.kind = 1;
        thai.level = 2;
        thai.data = {0, 1, 0xFF, 45};
        for (int v = 0; v < 5; ++v) thai.data.insert(thai.data.end(), {static_cast<std::uint8_t>(0x3F + v), static_cast<std::uint8_t>(100 + v)});
        return ppmgen::collation_table(33, {ppmgen::direct_range(u'A', u'z', 0x200, latin), hebrew, thai});
    }
    ppmgen::Bytes Default() const {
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

// 300 names of one to three words over the fixture's characters (accented
// letters often, words apart by one or two spaces), the last 20 the first
// 20 in capitals.
inline std::vector<std::u16string> RandomNames(const Oracle& oracle, unsigned seed) {
    std::u16string pool;
    for (const auto& [c, p] : oracle.primary) pool += c;
    for (const auto& [c, to] : oracle.accent) pool += std::u16string(3, c);
    std::mt19937 random(seed);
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
    for (int i = 0; i < 20; ++i) {
        std::u16string n = names[i];
        for (char16_t& ch : n)
            if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
        names[299 - i] = n;
    }
    return names;
}

}  // namespace pb_collate_oracle
