// The GSM call server's tables: call modes to network call types, the
// presentation handed to the network, the split of a dialled string into
// number and extension, and the order in which the restriction bits decide
// the refusal cause.
#include <gtest/gtest.h>

#include <string>

#include "gsm_call_server.h"

namespace gsm_call_server_test {

namespace {

TEST(GsmCallTables, CallModesGiveNetworkCallTypes) {
    const std::uint8_t types[] = {0, 3, 6, 5, 9, 1, 1, 0, 4, 8, 7, 2, 10, 0, 0};
    for (std::uint8_t mode = 0; mode < sizeof types; ++mode)
        EXPECT_EQ(gsm_call_type_of_mode(mode), types[mode]) << int(mode);
    EXPECT_EQ(gsm_call_type_of_mode(0xFF), 0);
}

TEST(GsmCallTables, IdentityPresentationToTheNetworks) {
    const std::uint8_t to_network[] = {0, 2, 1, 2, 1, 0, 0};
    for (std::uint8_t p = 0; p < sizeof to_network; ++p) EXPECT_EQ(gsm_call_presentation(p), to_network[p]) << int(p);
}

TEST(GsmCallTables, DialledStringsSplitAtTheFirstPauseWaitOrInnerPlus) {
    struct Row {
        const char16_t* dialled;
        std::uint32_t number;
    };
    const Row rows[] = {
        {u"0123", 4},   {u"123p45", 3},  {u"123w45", 3}, {u"123P45", 3}, {u"+4930123", 8},
        {u"12+34", 2},  {u"p12", 0},     {u"w", 0},      {u"1p2w3", 1},  {u"", 0},
        {u"+", 1},      {u"*31#0123", 8},
    };
    for (const Row& r : rows) {
        const std::u16string s(r.dialled);
        EXPECT_EQ(gsm_call_number_split(reinterpret_cast<const ucs2_char*>(s.c_str()), static_cast<std::uint32_t>(s.size())),
                  r.number)
            << std::string(s.begin(), s.end());
    }
}

// Each bit alone gives its cause; with every bit below it set too, the bit
// earlier in the order still decides.
TEST(GsmCallTables, TheFirstRestrictionBitInOrderDecidesTheCause) {
    struct Row {
        std::uint16_t bit;
        std::uint8_t cause;
    };
    const Row order[] = {{0x0100, 0x6F}, {0x0080, 0xA8}, {0x0040, 0x8A}, {0x0020, 0x8D}, {0x0010, 0x8F}, {0x0008, 0xA9},
                         {0x0004, 0x80}, {0x0002, 0x72}, {0x0400, 0x71}, {0x0001, 0x6B}, {0x0200, 0x99}, {0x0800, 0x6F}};
    EXPECT_EQ(gsm_call_restriction_cause(0), 0);
    std::uint16_t later = 0;
    for (int i = static_cast<int>(std::size(order)) - 1; i >= 0; --i) {
        EXPECT_EQ(gsm_call_restriction_cause(order[i].bit), order[i].cause) << std::hex << order[i].bit;
        EXPECT_EQ(gsm_call_restriction_cause(static_cast<std::uint16_t>(order[i].bit | later)), order[i].cause)
            << std::hex << order[i].bit;
        later |= order[i].bit;
    }
}

}  // namespace

}  // namespace gsm_call_server_test
