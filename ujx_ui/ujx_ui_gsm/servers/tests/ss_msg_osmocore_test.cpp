// The USSD strings against libosmocore: gsm_ussd_string_pack packs random
// strings as gsm_7bit_encode_n_ussd does, and gsm_ussd_string_decode reads
// back what gsm_7bit_decode_n_ussd reads (seeded; the seed is printed on a
// failure).
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <cstring>
#include <random>
#include <string>

#include "os_mem.h"
#include "ss_msg.h"
#include "ss_msg_test_support.h"

namespace {

using ss_msg_test::Bytes;

// Characters of one septet each, the same in ASCII, in the phone's
// character set and in the GSM default alphabet.
const std::string kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !\"#%&'()*+,-./:;<=>?@$_";

Bytes OsmoEncode(const std::string& text) {
    std::uint8_t out[256] = {};
    int octets = 0;
    gsm_7bit_encode_n_ussd(out, sizeof out, text.c_str(), &octets);
    return Bytes(out, out + octets);
}

std::string OsmoDecode(const Bytes& octets) {
    char text[256] = {};
    gsm_7bit_decode_n_ussd(text, sizeof text, octets.data(), static_cast<std::uint8_t>(octets.size() * 8 / 7));
    return text;
}

std::string Decode(const Bytes& octets) {
    UssdData d{};
    d.dcs = 0x0F;
    d.length = static_cast<std::uint8_t>(octets.size());
    if (!octets.empty()) std::memcpy(d.data, octets.data(), octets.size());
    ucs2_char out[200] = {};
    EXPECT_TRUE(gsm_ussd_string_decode(&d, out, 200));
    std::string text;
    for (std::size_t i = 0; out[i]; ++i) text.push_back(out[i] < 0x80 ? static_cast<char>(out[i]) : '?');
    return text;
}

class UssdStringOsmocore : public ::testing::Test {
protected:
    void SetUp() override { ss_msg_test::alphabet_load(); }
};

TEST_F(UssdStringOsmocore, RandomStringsPackAndDecodeAsLibosmocore) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 3000; ++round) {
        // Every length up to the 182 characters of 160 octets, then random ones.
        const std::size_t n = round <= 182 ? static_cast<std::size_t>(round) : random() % 183;
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text.push_back(kAlphabet[random() % kAlphabet.size()]);

        UssdStringBlock* b = gsm_ussd_string_pack(2, text.c_str(), 0x0F);
        ASSERT_NE(b, nullptr);
        const Bytes ours(b->data, b->data + b->length);
        os_block_dealloc(b);
        const Bytes theirs = OsmoEncode(text);
        ASSERT_EQ(ours, theirs) << "'" << text << "' (" << n << " characters)";
        ASSERT_LE(ours.size(), SS_USSD_DATA_MAX);

        const std::string decoded = Decode(ours);
        EXPECT_EQ(decoded, text) << n;
        // libosmocore drops a last character whose upper bits of the last
        // octet read as a carriage return for any count of octets; the fill
        // is only there (and only dropped here) when the count is a multiple
        // of 7.
        const std::string osmo = OsmoDecode(ours);
        if (!ours.empty() && ours.size() % 7 != 0 && (ours.back() >> 1) == 0x0D)
            ASSERT_EQ(osmo + text.back(), decoded) << "'" << text << "'";
        else
            ASSERT_EQ(osmo, decoded) << "'" << text << "'";
    }
}

TEST_F(UssdStringOsmocore, LibosmocoresStringsDecode) {
    for (const char* text : {"*100#", "1234567", "*#1234567890123#", "Menu: 1-Item 2-Item", ""}) {
        EXPECT_EQ(Decode(OsmoEncode(text)), text);
    }
}

}  // namespace
