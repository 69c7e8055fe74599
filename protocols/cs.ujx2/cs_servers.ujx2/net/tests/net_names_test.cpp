// The names of networks over the run folder's language pack: name texts of
// PLMNs, the SIM operator list, network name elements, operator name
// records and the network-provided names; the replay of the decoders'
// fuzz seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "language_pack.h"
#include "net_fuzz.h"
#include "net_names.h"
#include "net_ppm_gsm_name.h"
#include "os_mem.h"
#include "seed_replay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The configuration, the loaded pack, the alphabet table and the stored names outlive a single
// test, so SetUp sets the properties and clears old state before it loads the table. TearDown
// clears names and table again, so that no test depends on the one before it.
class NetNames : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("R740_HOME");
        // The joined path is a temporary that lives to the end of this statement, so its c_str()
        // pointer is valid during the call.
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        ppm_unload_for_test();
        net_ppm_reset_for_test();
        gsm_alphabet_table_load();
        net_oper_name_reset_for_test();
    }
    void TearDown() override {
        net_oper_name_reset_for_test();
        gsm_alphabet_table_set(nullptr);
        net_ppm_reset_for_test();
    }
};

// Takes a count of characters, not bytes, and reads two bytes for each, high byte first. A
// character with a nonzero high byte becomes '?', so such text fails a comparison with plain
// letters.
std::string Text(const std::uint8_t* ucs2, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s.push_back(ucs2[2 * i] ? '?' : static_cast<char>(ucs2[2 * i + 1]));
    return s;
}

TEST_F(NetNames, NameTextsOfPlmns) {
    struct Case {
        Bytes plmn;
        const char* text;
    };
    // A PLMN holds its digits with the low half of each byte first, and F marks a missing third
    // MNC digit: 13 00 62 is MCC 310, MNC 260, and 00 F1 10 is MCC 001, MNC 01. A network without
    // a name of its own gets country initials and MNC, or the MCC digits when the country has no
    // initials either, as in "999 01".
    const Case cases[] = {
        {{0x00, 0xF1, 0x10}, "Test Network"},
        {{0x00, 0xF1, 0x30}, "TST 03"},
        {{0x99, 0xF9, 0x10}, "999 01"},
        {{0x13, 0x00, 0x62}, "T-Mobile"},
        {{0x13, 0x10, 0x62}, "USA 261"},
        {{0x42, 0xF4, 0x50}, "FIN 05"},  // MCC 244 MNC 05 is in the tables as "Elisa"
    };
    for (const Case& c : cases) {
        const char* text = network_name_text_get(c.plmn.data());
        ASSERT_NE(text, nullptr);
        if (std::string(c.text) == "FIN 05")
            EXPECT_STREQ(text, "Elisa");
        else
            EXPECT_STREQ(text, c.text);
    }
    EXPECT_STREQ(network_name_country_initials(244), "FIN");
    // A number without initials is filled up to three digits.
    EXPECT_STREQ(network_name_country_initials(5), "005");
    std::uint8_t count = 0;
    const Bytes home = {0x00, 0xF1, 0x10};
    ASSERT_NE(network_name_ucs2_get(home.data(), &count), nullptr);
    EXPECT_EQ(count, 12);
}

TEST_F(NetNames, OperatorListWildcardsAndRanges) {
    // Each entry is a PLMN, the lowest and highest location area, and the record number. The D in
    // the first PLMN stands for any digit, so it covers MCC 244 with every MNC from 00 to 09.
    const NET_OPER_LIST_ENTRY list[] = {
        {{0x42, 0xF4, 0xD0}, {0x00, 0x00}, {0xFF, 0xFF}, 2},
        {{0x62, 0xF2, 0x20}, {0x01, 0x00}, {0x01, 0xFF}, 3},
        {{0x13, 0x00, 0x21}, {0x00, 0x00}, {0xFF, 0xFF}, 4},
    };
    struct Case {
        Bytes plmn;
        std::uint16_t lac;
        std::uint8_t record;
    };
    // 42 F4 15 is MNC 51, whose first digit is not the entry's 0, so nothing matches and the
    // result is 0. The area range includes both ends: 0x0100 and 0x01FF match, 0x00FF and 0x0200
    // do not.
    const Case cases[] = {
        {{0x42, 0xF4, 0x10}, 0x1234, 2}, {{0x42, 0xF4, 0x15}, 0x0000, 0},
        {{0x62, 0xF2, 0x20}, 0x0100, 3}, {{0x62, 0xF2, 0x20}, 0x01FF, 3},
        {{0x62, 0xF2, 0x20}, 0x0200, 0}, {{0x62, 0xF2, 0x20}, 0x00FF, 0},
        // A PCS1900 network's two-digit broadcast against the list's three.
        {{0x13, 0xF0, 0x21}, 0x0001, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net_oper_list_record(list, 3, c.plmn.data(), c.lac), c.record) << std::hex << c.lac;
}

TEST_F(NetNames, NameElementsToNameSubBlocks) {
    // "Test" in 7 bits: T e s t = 0x54 0x65 0x73 0x74.
    const std::uint8_t septets[] = {0x54, 0x65, 0x73, 0x74, 0x4E, 0x65, 0x74, 0x77, 0x6F};
    std::uint8_t packed[16];
    // Nine characters of 7 bits make 63 bits, which fill eight octets but for one bit.
    const std::uint16_t octets = gsm_pack_7bit(packed, septets, 9);
    ASSERT_EQ(octets, 8);
    struct Case {
        std::uint8_t coding;
        std::size_t text_octets;
        std::uint8_t chars;
    };
    // The low three bits of the coding octet give the number of spare bits. Seven octets hold
    // exactly eight characters, so a spare count of 7 there means that the last one is only
    // filling and 7 remain. Eight octets hold nine characters with one bit over, and the same
    // count takes none away.
    const Case cases[] = {
        {0x80, 8, 9}, {0x87, 8, 9}, {0x80, 7, 8}, {0x87, 7, 7}, {0x81, 7, 8},
    };
    for (const Case& c : cases) {
        // The element's length octet counts the coding octet as well as the text, hence the + 1.
        Bytes element = {static_cast<std::uint8_t>(c.text_octets + 1), c.coding};
        element.insert(element.end(), packed, packed + c.text_octets);
        std::uint8_t* sb = cs_net_name_to_sub_block(element.data(), 1, NET_NAME_KIND_FULL);
        ASSERT_NE(sb, nullptr);
        EXPECT_EQ(sb[0], NET_SB_NAME);
        EXPECT_EQ(sb[2], NET_NAME_KIND_FULL);
        EXPECT_EQ(sb[5], c.chars) << int(c.coding) << " " << c.text_octets;
        EXPECT_EQ(sb[1] % 4, 0);
        // Every case keeps at least seven characters, so the first four can be compared in all of
        // them.
        EXPECT_EQ(Text(sb + 6, 4), "Test");
        os_block_dealloc(sb);
    }
    // Country initials for an MCC without a country: its three digits.
    const Bytes ucs2 = {5, 0x98, 0x00, 'O', 0x00, 'K'};
    std::uint8_t* sb = cs_net_name_to_sub_block(ucs2.data(), 999, NET_NAME_KIND_SHORT);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb[3], 1);
    EXPECT_EQ(Text(sb + 6, sb[5]), "999 OK");
    os_block_dealloc(sb);
    // Another scheme, a length outside 2 to 254: no name.
    EXPECT_EQ(cs_net_name_to_sub_block(Bytes{3, 0xA0, 0x41, 0x42}.data(), 1, 1), nullptr);
    EXPECT_EQ(cs_net_name_to_sub_block(Bytes{1, 0x80}.data(), 1, 1), nullptr);
    // A long UCS-2 name keeps the whole characters that fit.
    Bytes longest = {254, 0x90};
    // The 253 text octets are 126 characters and half of another. The sub-block's length is one
    // byte and a multiple of 4, so it ends at 252, and after the six header octets at most 123
    // characters fit.
    for (int i = 0; i < 253; ++i) longest.push_back(i % 2 ? 'x' : 0);
    sb = cs_net_name_to_sub_block(longest.data(), 1, 1);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb[5], NET_NAME_MAX_CHARS);
    EXPECT_EQ(sb[1], 252);
    os_block_dealloc(sb);
}

TEST_F(NetNames, OperatorNameRecordsAndTheirSubBlocks) {
    const Bytes test = {0x00, 0xF1, 0x10}, unnamed = {0x00, 0xF1, 0x30}, unknown = {0x99, 0xF9, 0x10};
    // Each record that net_oper_name_get returns belongs to the caller, so the test frees it
    // before it asks for the next one.
    NET_OPER_NAME* name = net_oper_name_get(test.data(), 0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->length, 12);
    std::uint8_t sb[260];
    // The function returns the position after what it wrote: four header octets and 12 characters
    // of two octets make 28. The 8-bit text of the record is widened to UCS-2 on the way.
    EXPECT_EQ(net_oper_name_sub_block(name, sb, 0), sb + 28);
    EXPECT_EQ(Bytes(sb, sb + 4), (Bytes{NET_SB_OPER_NAME, 28, 0, 12}));
    EXPECT_EQ(Text(sb + 4, 12), "Test Network");
    net_oper_name_free(name);

    // With no better name to be had, the highest priority request still answers, and the type
    // tells which fallback it used: 6 for this network, 7 for the one whose country has no
    // initials.
    name = net_oper_name_get(unnamed.data(), NET_HIGHEST_PRIORITY_OPER_NAME);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, 6);
    net_oper_name_free(name);
    name = net_oper_name_get(unknown.data(), NET_HIGHEST_PRIORITY_OPER_NAME);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name->text), name->length), "999 01");
    // Five characters: length 16, two zero bytes of padding.
    name->length = 5;
    EXPECT_EQ(net_oper_name_sub_block(name, sb, 0), sb + 16);
    EXPECT_EQ(sb[3], 5);
    EXPECT_EQ(sb[14], 0);
    EXPECT_EQ(sb[15], 0);
    net_oper_name_free(name);
    EXPECT_EQ(net_oper_name_get(test.data(), 1), nullptr);

    // 130 UCS-2 characters are cut to 124.
    std::vector<std::uint8_t> chars(260, 0);
    // This record is built on the stack over the vector's text, so it must not go to
    // net_oper_name_free. The cut to 124 characters gives 4 + 248 = 252 octets.
    NET_OPER_NAME wide{chars.data(), 3, 130, 0, 1, 0};
    std::vector<std::uint8_t> out(300, 0xEE);
    EXPECT_EQ(net_oper_name_sub_block(&wide, out.data(), 0), out.data() + 252);
    EXPECT_EQ(out[3], 124);
}

TEST_F(NetNames, NetworkProvidedNamesOfTheCurrentNetwork) {
    const Bytes test = {0x00, 0xF1, 0x10}, other = {0x00, 0xF1, 0x20};
    // The second octet is the sub-block's whole length: 6 + 3 * 2 = 12 for "Net" and 6 + 2 = 8 for
    // "N". Joined they make 20, with the short name starting at octet 12.
    const Bytes full = {NET_SB_NAME, 12, NET_NAME_KIND_FULL, 0, 0, 3, 0, 'N', 0, 'e', 0, 't'};
    const Bytes brief = {NET_SB_NAME, 8, NET_NAME_KIND_SHORT, 0, 0, 1, 0, 'N'};
    net_oper_name_store_nitz(test.data(), full.data(), brief.data());
    std::uint8_t count = 0;
    std::uint16_t length = 0;
    std::uint8_t* both = net_oper_name_nitz_sub_blocks(test.data(), &count, &length);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(length, 20);
    EXPECT_EQ(both[12], NET_SB_NAME);
    os_block_dealloc(both);
    // The names belong to the network they were stored for. The count still holds 2 from the call
    // above, so the 0 shows that a miss clears it.
    EXPECT_EQ(net_oper_name_nitz_sub_blocks(other.data(), &count, &length), nullptr);
    EXPECT_EQ(count, 0);
    // Type 3 the full name, type 2 the short one; the best is the full one.
    for (const auto& [type, text] : {std::pair<std::uint8_t, std::string>{3, "Net"}, {2, "N"}, {255, "Net"}}) {
        NET_OPER_NAME* name = net_oper_name_get(test.data(), type);
        ASSERT_NE(name, nullptr) << int(type);
        EXPECT_EQ(name->ucs2, 1);
        EXPECT_EQ(Text(name->text, name->length), text);
        net_oper_name_free(name);
    }
    EXPECT_EQ(net_oper_name_get(other.data(), 3), nullptr);
}

TEST(NetFuzzSeeds, ReplayThroughTheDecoders) {
    // Besides well-formed elements the seeds hold a length of 200 with nothing behind it, an entry
    // of the operator list and an empty input. The expected 5 belongs to this set, so a seed added
    // or removed may change it.
    const std::vector<Bytes> seeds = {
        {9, 0x80, 0xD4, 0xF2, 0x9C, 0x0E, 0x9A, 0x97, 0xE5, 0xEF},
        {5, 0x98, 0x00, 'O', 0x00, 'K'},
        {2, 0x90, 0x41},
        {1, 0x80},
        {3, 0xA0, 0x41, 0x42},
        {200},
        {0x42, 0xF4, 0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x02},
        {},
    };
    EXPECT_EQ(fuzz_seeds_replay(seeds, "net_name", net_name_fuzz_one), 5u);
}

}  // namespace
