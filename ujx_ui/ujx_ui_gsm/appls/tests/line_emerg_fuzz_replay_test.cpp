// The line selection's and the emergency delegate's fuzz entry on the
// answers the servers give, cut short at every length and with single
// bytes changed, and on pseudo-random inputs; and what the readers take
// from those answers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "als_app.h"
#include "emerg_deleg.h"
#include "line_emerg_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kInfoOn = {0, 0x03, 0, 1, 0x47, 8, 1, 1, 1, 1, 0, 0};
const Bytes kFound = {0, 0x62, 1, 3, 0, '1', 0, '1', 0, '2'};

TEST(LineEmergReaders, TheProductEntryAndTheCheckedNumber) {
    struct Info {
        Bytes answer;
        bool on;
    };
    const Info infos[] = {
        {kInfoOn, true},
        {{0, 0x03, 0, 1, 0x47, 8, 1, 1, 1, 0, 0, 0}, false},        // value 0
        {{0, 0x03, 1, 1, 0x47, 8, 1, 1, 1, 1, 0, 0}, false},        // failed answer
        {{0, 0x03, 0, 0, 0x47, 8, 1, 1, 1, 1, 0, 0}, false},        // no entries
        {{0, 0x03, 0, 1, 0x47, 8, 1, 1, 1}, false},                 // the value cut off
        {{0, 0x03, 0, 2, 0x46, 8, 1, 1, 1, 1, 0, 0, 0x47, 8, 1, 1, 1, 1, 0, 0}, true},  // the second entry
        {{0, 0x03, 0, 2, 0x46, 0, 1, 1, 1, 1, 0x47, 8, 1, 1, 1, 1}, false},             // a zero length stops
    };
    for (const Info& c : infos) EXPECT_EQ(als_product_entry_on(c.answer.data(), static_cast<std::uint32_t>(c.answer.size())), c.on);

    struct Check {
        Bytes answer;
        std::u16string number;
    };
    Bytes six = {0, 0x62, 1, 6};
    for (char ch : std::string("123456")) six.insert(six.end(), {0, static_cast<std::uint8_t>(ch)});
    Bytes seven = six;
    seven[3] = 7;
    seven.insert(seven.end(), {0, '7'});
    const Check checks[] = {
        {kFound, u"112"},
        {Bytes(kFound.begin(), kFound.end() - 1), u""},  // one byte short
        {{0, 0x62, 0, 3, 0, '1', 0, '1', 0, '2'}, u""},   // not found
        {{0, 0x62, 1, 0}, u""},
        {six, u"123456"},
        {seven, u""},  // more than the six keys
        {{0, 0x62, 1}, u""},
    };
    for (const Check& c : checks) {
        ucs2_char out[EMERG_KEYS + 1];
        const std::uint32_t k = ujx2_ui_emerg_deleg_number_read(c.answer.data(), static_cast<std::uint32_t>(c.answer.size()),
                                                                out, EMERG_KEYS + 1);
        EXPECT_EQ(k, c.number.size());
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out), k), c.number);
    }
}

TEST(LineEmergFuzzReplay, AnswersCutShortChangedAndRandom) {
    for (const Bytes& base : {kInfoOn, kFound}) {
        for (std::size_t n = 0; n <= base.size(); ++n) EXPECT_EQ(line_emerg_fuzz_one(base.data(), n), 0);
        for (std::size_t i = 0; i < base.size(); ++i) {
            for (int v : {0x00, 0x01, 0x06, 0x07, 0x47, 0xFF}) {
                Bytes b = base;
                b[i] = static_cast<std::uint8_t>(v);
                EXPECT_EQ(line_emerg_fuzz_one(b.data(), b.size()), 0);
            }
        }
    }
    std::mt19937 random(185);
    for (int run = 0; run < 2000; ++run) {
        Bytes b(random() % 40);
        for (auto& x : b) x = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 8 : random());
        EXPECT_EQ(line_emerg_fuzz_one(b.data(), b.size()), 0);
    }
}

}  // namespace
