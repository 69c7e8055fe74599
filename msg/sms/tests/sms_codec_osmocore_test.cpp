// The sub-block codec against libosmocore: the 7-bit user data it builds,
// with and without a concatenation header, decodes with libosmocore to the
// message's text, and the time stamps it writes to their dates.
#include <gtest/gtest.h>

extern "C" {
// The SMS protocol header first: the SMS helpers use its alphabet enumeration.
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/gsm0411_utils.h>
}

#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"

namespace sms_codec_osmocore_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Characters that are the same in ASCII and the GSM default alphabet.
constexpr char kSame[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !\"#%&'()*+,-./:;<=>?";

std::string RandomText(std::mt19937& rng, std::size_t n) {
    // The upper bound is inclusive and sizeof counts the terminating zero, hence minus 2 for the
    // last character.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kSame - 2);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(kSame[pick(rng)]);
    return s;
}

ucs2_char* NewText(const std::string& t) {
    auto* p = static_cast<ucs2_char*>(sms_buf_alloc((t.size() + 1) * sizeof(ucs2_char)));
    // The cast through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
    // character.
    for (std::size_t i = 0; i < t.size(); ++i) p[i] = static_cast<unsigned char>(t[i]);
    p[t.size()] = 0;
    return p;
}

// Dropping the high byte loses nothing here, as the texts consist of ASCII characters. A null
// pointer gives an empty string.
std::string Narrow(const ucs2_char* p) {
    std::string s;
    if (p)
        for (; *p; ++p) s.push_back(static_cast<char>(*p));
    return s;
}

// The user-data sub-block of the memory-form chain of `m`, part `part`.
Bytes UserData(const SmsMessage* m, std::uint8_t part) {
    std::uint16_t length = 0;
    std::uint8_t* chain = nullptr;
    if (!sms_msg_build_subblocks(m, 0, &length, &chain, SMS_BUILD_STORE, part)) return {};
    const std::uint8_t* ud = sms_sb_find_nested(chain, length, SMS_SB_USER_DATA, 0);
    // The block points into the chain, so it is copied before the chain is freed. Its second byte
    // is its length. A failed build or a missing block gives an empty vector, which the callers'
    // size checks catch.
    Bytes b = ud ? Bytes(ud, ud + ud[1]) : Bytes{};
    sms_buf_free(chain);
    return b;
}

TEST(SmsCodecOsmocore, UserDataDecodesToTheTextWithTheOracle) {
    std::mt19937 rng(131);
    // Eight septets fill seven octets, so the lengths lie around multiples of 8, where packing
    // errors show, and go up to 160, the most one message holds.
    for (std::size_t n : {1, 2, 7, 8, 9, 15, 16, 17, 100, 159, 160}) {
        for (int round = 0; round < 10; ++round) {
            const std::string text = RandomText(rng, n);
            SCOPED_TRACE(text);
            SmsMessage* m = sms_msg_new();
            m->dcs = SMS_DCS_GSM7;
            m->text = NewText(text);
            const Bytes ud = UserData(m, 0);
            sms_msg_free(m);
            // The text starts at byte 4, behind a header whose byte 3 is the septet count. The
            // size check has to stop the test before these are read. The count equals the number
            // of characters because none of them needs an escape.
            ASSERT_GE(ud.size(), 4u);
            ASSERT_EQ(ud[3], n);
            char decoded[256] = {};
            gsm_7bit_decode_n(decoded, sizeof decoded, ud.data() + 4, ud[3]);
            EXPECT_EQ(decoded, text);
        }
    }
}

TEST(SmsCodecOsmocore, ConcatenatedPartsDecodeBehindTheirHeaderWithTheOracle) {
    std::mt19937 rng(459);
    // A 6-octet header takes the room of 7 septets, which leaves 160 - 7 = 153 per part. So 161 is
    // the first length that needs two parts, 306 fills two exactly, 307 starts a third and 459
    // fills three.
    for (std::size_t n : {161, 200, 306, 307, 459}) {
        const std::string text = RandomText(rng, n);
        SmsMessage* m = sms_msg_new();
        m->dcs = SMS_DCS_GSM7;
        m->text = NewText(text);
        ASSERT_TRUE(sms_msg_parts_split(m));
        for (std::uint8_t part = 1; part <= m->part_count; ++part) {
            SCOPED_TRACE(part);
            const Bytes ud = UserData(m, part);
            // The 4 bytes of the block's header and 6 of the concatenation header have to be there
            // before decoding.
            ASSERT_GE(ud.size(), 10u);
            char decoded[256] = {};
            // The last argument says that a header leads the data. The count in byte 3 includes
            // the header's 7 septets, and the decoder leaves them out of the text.
            gsm_7bit_decode_n_hdr(decoded, sizeof decoded, ud.data() + 4, ud[3], 1);
            // Part numbers start at 1, the array of texts at 0.
            EXPECT_EQ(decoded, Narrow(m->part_text[part - 1]));
        }
        sms_msg_free(m);
    }
}

TEST(SmsCodecOsmocore, TimeStampsDecodeToTheirDatesWithTheOracle) {
    std::mt19937 rng(2009);
    // The stamp stores two digits of the year, so the range stays within years that both decoders
    // place in this century.
    std::uniform_int_distribution<std::int64_t> when(1009843200, 2145916799);  // 2002-01-01 to 2037-12-31
    for (int round = 0; round < 500; ++round) {
        const std::time_t t = static_cast<std::time_t>(when(rng));
        std::tm tm{};
        // The date is taken in UTC to match the time zone of 0 in the stamp; local time would
        // shift the result by the machine's offset.
        gmtime_r(&t, &tm);
        const time_date date{static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint8_t>(tm.tm_mon + 1),
                             static_cast<std::uint8_t>(tm.tm_mday)};
        const time_of_day time{static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_min),
                               static_cast<std::uint8_t>(tm.tm_sec)};
        std::uint8_t bcd[7] = {};  // time zone 0
        sms_timestamp_encode(bcd, &date, &time);
        // Equality to the second checks all the fields at once, while the decoder's own way back
        // is compared field by field below.
        EXPECT_EQ(gsm340_scts(bcd), t);
        time_date back{};
        time_of_day back_time{};
        sms_timestamp_decode(bcd, &back, &back_time);
        EXPECT_EQ(back.year, date.year);
        EXPECT_EQ(back.month, date.month);
        EXPECT_EQ(back.day, date.day);
        EXPECT_EQ(back_time.seconds, time.seconds);
    }
}

}  // namespace

}  // namespace sms_codec_osmocore_test
