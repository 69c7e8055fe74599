// The collation's fuzz entry under the regular sanitizer build: seeds of
// authored tables cut at every length, then pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "pb_collate_fuzz_entry.h"

namespace pb_collate_fuzz_replay_test {
namespace {

using ppmgen::Bytes;

// Packs seeds for the collation fuzz entry and replays them truncated and altered, expecting 0
// each time. An input is a selector, two 16-bit sizes with the low byte first, the two tables,
// then two strings of 16-bit units, each ended by a zero unit. Seeds supplies the base inputs for
// both tests.
Bytes Input(std::uint8_t selector, const Bytes& table, const Bytes& fallback, const std::u16string& a,
            const std::u16string& b) {
    Bytes in{selector, static_cast<std::uint8_t>(table.size()), static_cast<std::uint8_t>(table.size() >> 8),
             static_cast<std::uint8_t>(fallback.size()), static_cast<std::uint8_t>(fallback.size() >> 8)};
    in.insert(in.end(), table.begin(), table.end());
    in.insert(in.end(), fallback.begin(), fallback.end());
    for (const std::u16string* s : {&a, &b}) {
        for (char16_t c : *s) {
            in.push_back(static_cast<std::uint8_t>(c));
            in.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        in.push_back(0);
        in.push_back(0);
    }
    return in;
}

std::vector<Bytes> Seeds() {
    std::vector<std::uint16_t> area;
    ppmgen::add_contraction(area, 7, {{3, u"x"}, {4, u"xy"}});
    ppmgen::CollationRange k0 = ppmgen::direct_range(u'a', u'z', 0x100, Bytes(26, 5));
    k0.data[0] = 0x80;
    // The contraction value is the byte offset of the area within the range's data: 26 here, right
    // behind one byte per letter, and 6 for k1.
    k0.contraction = 26;
    ppmgen::append_units(k0.data, area);
    ppmgen::CollationRange k1;
    k1.first = 0x4E00;
    k1.last = 0x4EFF;
    k1.kind = 1;
    k1.data = {0, 1, 0xFF, 0x83, 8, 0x80};
    k1.contraction = 6;
    ppmgen::append_units(k1.data, area);
    const Bytes table = ppmgen::collation_table(33, {k0, k1, ppmgen::list_range(0x738B, 0x7FDF, {{0x738B, 2}, {0x7FDF, 1}})});
    const Bytes fallback = ppmgen::collation_table(53, {ppmgen::list_range(0xC0, 0xFF, {{0xE9, u'e'}})});
    std::vector<Bytes> seeds;
    // Selectors 8 to 15 have bit 8 set and go without a fallback table. The strings mix characters
    // inside the table ranges, one found only in the fallback and some in neither.
    for (std::uint8_t selector = 0; selector < 16; ++selector)
        seeds.push_back(Input(selector, table, selector & 8 ? Bytes{} : fallback, u"ax\u0E40\u738B \u4E00y",
                              u"\u00E9\u7FDF\u6C6A  \u4E08"));
    return seeds;
}

TEST(PbCollateFuzzReplay, SeedsCutAtEveryLength) {
    for (const Bytes& in : Seeds())
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(pb_collate_fuzz_one(in.data(), n), 0);
}

TEST(PbCollateFuzzReplay, PseudoRandomChangesRunClean) {
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random(1510);
    const std::vector<Bytes> seeds = Seeds();
    for (int i = 0; i < 3000; ++i) {
        Bytes in = seeds[random() % seeds.size()];
        const int changes = 1 + static_cast<int>(random() % 8);
        // Changes start at byte 5, so the selector and sizes stay intact and the damage falls on
        // tables and strings.
        for (int k = 0; k < changes; ++k) in[5 + random() % (in.size() - 5)] = static_cast<std::uint8_t>(random());
        ASSERT_EQ(pb_collate_fuzz_one(in.data(), in.size()), 0);
    }
}

}  // namespace
}  // namespace pb_collate_fuzz_replay_test
