// The network's USSD packing against libosmocore: the packed answers of
// ussd_sim_pack_text equal gsm_7bit_encode_n_ussd's for every length, and
// libosmocore's own USSD encoding of a request is understood.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <string>

#include "ss_sim_support.h"

namespace ss_test {
namespace {

using UssdOsmocore = SsNetwork;

Bytes OsmoUssd(const std::string& text) {
    std::uint8_t out[256] = {};
    int octets = 0;
    gsm_7bit_encode_n_ussd(out, sizeof out, text.c_str(), &octets);
    return Bytes(out, out + octets);
}

TEST_F(UssdOsmocore, PackingEqualsLibosmocoreForEveryLength) {
    const std::string letters = "Menu: 1-Item 2-Item 3-Item, USSD string sent from network? Bye!";
    for (std::size_t n = 1; n <= letters.size(); ++n) {
        const std::string text = letters.substr(0, n);
        EXPECT_EQ(packed(text), OsmoUssd(text)) << n;
    }
    // Seven characters: seven octets with the carriage return in the last.
    const Bytes seven = packed("ABCDEFG");
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven.back() & 0xFE, 0x1A);
    EXPECT_EQ(seven, OsmoUssd("ABCDEFG"));
}

TEST_F(UssdOsmocore, AnswersDecodeWithLibosmocore) {
    const struct {
        const char* request;
        const char* answer;
        std::uint8_t type;
    } dialogue[] = {{"*702#", "Menu: 1-Item 2-Item 3-Item", USSD_TYPE_REQUEST},
                    {"2", "Item2: B-back E-exit", USSD_TYPE_REQUEST},
                    {"x", "Choose one of B,E !", USSD_TYPE_REQUEST},
                    {"E", "Bye!", USSD_TYPE_FINAL}};
    for (const auto& d : dialogue) {
        const Bytes request = OsmoUssd(d.request);
        ussd_sim_request(0, block_of(request.data(), request.size()), static_cast<std::uint8_t>(request.size()),
                         0x0F);
        unsigned infos = 0;
        const std::vector<SsNetAnswer> a = answers(&infos);
        ASSERT_EQ(a.size(), 1u) << d.request;
        ASSERT_EQ(a[0].call, SsNetCall::Ussd);
        EXPECT_EQ(a[0].ussd.type, d.type);
        char text[256] = {};
        const int septets = static_cast<int>(a[0].data.size() * 8 / 7);
        gsm_7bit_decode_n_ussd(text, sizeof text, a[0].data.data(), static_cast<std::uint8_t>(septets));
        EXPECT_STREQ(text, d.answer) << d.request;
    }
    // The coded test entries: "USSD string sent from network" as libosmocore packs it.
    std::uint8_t sent[64] = {};
    int octets = 0;
    gsm_7bit_encode_n(sent, sizeof sent, "USSD string sent from network", &octets);
    ussd("*#1232");
    const std::vector<SsNetAnswer> a = answers();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(octets, 26);
    EXPECT_EQ(a[0].data, Bytes(sent, sent + octets));
}

}  // namespace
}  // namespace ss_test
