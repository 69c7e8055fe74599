// The alphabet's septets, their packing and TP address fields against
// libosmocore: random texts of the characters whose septets both
// alphabets give alike, packed without a header and behind a six-octet
// concatenation header; numbers packed as TP addresses.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm0411_utils.h>
}

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gsm_lib.h"
#include "os_mem.h"
#include "sms_alphabet.h"
#include "sms_test_util.h"

namespace sms_osmocom_test {

namespace {

using smst::Bytes;

Bytes OurSeptets(const std::string& text) {
    std::vector<ucs2_char> wide(text.begin(), text.end());
    for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<std::uint8_t>(text[i]);
    std::uint8_t* out = nullptr;
    const std::uint16_t n = ucs2_to_gsm7(wide.data(), static_cast<std::uint16_t>(wide.size()), &out);
    return smst::TakeBytes(out, n);
}

// libosmocore's packer with a fill-bit padding (the form it names
// deprecated for its 255-septet limit; the texts here stay below it).
Bytes TheirPacking(const Bytes& septets, std::uint8_t padding) {
    Bytes out(septets.size() + 2, 0);
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    const int n = gsm_septets2octets(out.data(), septets.data(), static_cast<std::uint8_t>(septets.size()), padding);
#pragma clang diagnostic pop
    out.resize(static_cast<std::size_t>(n));
    return out;
}

Bytes TheirSeptets(const std::string& text) {
    std::vector<std::uint8_t> out(2 * text.size() + 2, 0);
    const int n = gsm_septet_encode(out.data(), text.c_str());
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The 8-bit characters (read as Latin-1) whose septets libosmocore and
// this alphabet give alike; a character both send as a space for want of
// a septet is left out.
std::string SharedCharacters() {
    std::string shared;
    for (unsigned c = 1; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        const Bytes ours = OurSeptets(one);
        if (ours == TheirSeptets(one) && (c == ' ' || ours != Bytes{0x20})) shared.push_back(static_cast<char>(c));
    }
    return shared;
}

TEST(SmsOsmocom, SeptetsAndPackingOfRandomTexts) {
    const std::string shared = SharedCharacters();
    // The printable ASCII characters, the extension characters and the
    // Latin-1 letters of the basic table at the least.
    ASSERT_GE(shared.size(), 100u) << shared;
    for (char c : std::string("{}[]~\\^|")) ASSERT_NE(shared.find(c), std::string::npos) << c;
    std::mt19937 random(740);
    std::uniform_int_distribution<std::size_t> pick(0, shared.size() - 1);
    const std::uint8_t udh[6] = {5, 0x00, 0x03, 0x2A, 0x02, 0x01};
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const std::size_t length = 1 + random() % 120;
        for (std::size_t i = 0; i < length; ++i) text.push_back(shared[pick(random)]);
        const Bytes ours = OurSeptets(text), theirs = TheirSeptets(text);
        ASSERT_EQ(ours, theirs) << text;
        ASSERT_LE(ours.size(), 248u);
        const auto count = static_cast<std::uint8_t>(ours.size());

        // No header: padding 0.
        Bytes packed(ours.size() + 1, 0);
        packed.resize(gsm_pack_7bit(packed.data(), ours.data(), count));
        ASSERT_EQ(packed, TheirPacking(theirs, 0)) << text;

        // Behind the header: its 48 bits take seven septets' place, so the
        // text starts on the septet boundary one fill bit after it.
        Bytes with_header(7 + ours.size(), 0);
        std::memcpy(with_header.data() + 7, ours.data(), ours.size());
        Bytes ud(with_header.size() + 1, 0);
        ud.resize(gsm_pack_7bit(ud.data(), with_header.data(), static_cast<std::uint16_t>(with_header.size())));
        std::memcpy(ud.data(), udh, sizeof udh);
        Bytes their_ud(udh, udh + sizeof udh);
        const Bytes tail = TheirPacking(theirs, 1);
        their_ud.insert(their_ud.end(), tail.begin(), tail.end());
        ASSERT_EQ(ud, their_ud) << text;
    }
}

TEST(SmsOsmocom, TpAddressesOfNumbers) {
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        const std::size_t digits = 1 + round % 20;  // odd and even counts up to 20
        std::string number;
        for (std::size_t i = 0; i < digits; ++i) number.push_back(static_cast<char>('0' + random() % 10));
        const bool international = round % 2 == 0;
        const std::string text = (international ? "+" : "") + number;
        std::vector<ucs2_char> wide(text.begin(), text.end());
        wide.push_back(0);
        std::uint8_t ours[SMS_ADDRESS_MAX];
        const std::uint32_t n = sms_address_pack(ours, wide.data(), SMS_ADDRESS_TP);
        std::uint8_t theirs[SMS_ADDRESS_MAX + 4] = {};
        // International (type 1) with a +; a national number as the
        // unknown type (0), as 0x81 is; both in the ISDN plan.
        const int m = gsm340_gen_oa(theirs, sizeof theirs, international ? 1 : 0, 1, number.c_str());
        ASSERT_EQ(static_cast<int>(n), m) << text;
        ASSERT_EQ(Bytes(ours, ours + n), Bytes(theirs, theirs + m)) << text;
    }
}

}  // namespace

}  // namespace sms_osmocom_test
