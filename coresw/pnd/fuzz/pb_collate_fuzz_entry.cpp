/*
 * Cuts one input into two tables and two names, installs the tables, runs the comparison that the
 * selector picks, and resets the collation at the end. The tables reach the collation as raw
 * pointers into local vectors, so the reset runs while those vectors still exist. Comparison
 * results are ignored: the run looks for crashes and bad reads, not for a right order.
 */
#include "pb_collate_fuzz_entry.h"

#include <vector>

#include "pb_collate.h"
#include "t9_cn.h"

namespace {

// A database of a few characters, for the Chinese comparisons over names.
const std::vector<std::uint8_t>& SmallDatabase() {
    // Built on the first call and kept for the whole process, so later inputs don't pay for it
    // again.
    static const std::vector<std::uint8_t> db = t9_cn_build_database(
        {{u'\u4E00', "yi", {1}},
         {u'\u738B', "wang", {1, 1, 2, 1}},
         {u'\u6C6A', "wang", {4, 4, 1, 1, 1, 2, 1}},
         {u'\u7FDF', "di", {5, 4, 1, 5, 4, 1, 3, 2, 4, 1, 1, 1, 2, 1}}},
        23);
    return db;
}

}  // namespace

int pb_collate_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t selector = data[0];
    const std::size_t n1 = data[1] | data[2] << 8, n2 = data[3] | data[4] << 8;
    std::size_t at = 5;
    // Comparing with what is left, not adding to the offset, can't wrap: the offset never exceeds
    // the size here.
    if (size - at < n1) return 0;
    // Exact copies, so that a read past a table is seen.
    const std::vector<std::uint8_t> table(data + at, data + at + n1);
    at += n1;
    if (size - at < n2) return 0;
    const std::vector<std::uint8_t> fallback(data + at, data + at + n2);
    at += n2;
    std::u16string names[2];
    int which = 0;
    // The first zero unit switches to the second name and later zeros are dropped, so neither name
    // holds an inner terminator. Units 0041 0000 0042 0000 0043 give "A" and "BC". An odd last
    // byte is ignored.
    for (; at + 1 < size; at += 2) {
        const char16_t c = static_cast<char16_t>(data[at] | data[at + 1] << 8);
        if (c == 0 && which == 0) {
            which = 1;
            continue;
        }
        if (c != 0) names[which].push_back(c);
    }
    pb_collate_use_tables(table.empty() ? nullptr : table.data(), table.size(), table.empty() ? nullptr : table.data(),
                          table.size(), fallback.empty() ? nullptr : fallback.data(), fallback.size());
    if (selector & 0x08)
        pb_collate_chinese_use(fallback.empty() ? nullptr : fallback.data(), fallback.size());
    else
        pb_collate_chinese_use(SmallDatabase().data(), SmallDatabase().size());
    const char16_t* a = names[0].c_str();
    const char16_t* b = names[1].c_str();
    switch (selector & 0x03) {
    case 0:
        pb_collate_compare(a, b);
        break;
    case 1:
        pb_collate_compare_strict(a, b);
        break;
    case 2:
        pb_collate_compare_chinese(a, b, PB_COLL_MODE_PINYIN, (selector & 0x04) != 0);
        break;
    default:
        pb_collate_compare_chinese(a, b, PB_COLL_MODE_STROKES, (selector & 0x04) != 0);
        break;
    }
    if (!names[0].empty()) pb_collate_first_letter(names[0][0]);
    // Two fixed characters are looked up for each input that gets this far, even when both names
    // are empty.
    pb_collate_first_letter(700);
    pb_collate_first_letter(100);
    pb_collate_reset();
    return 0;
}
