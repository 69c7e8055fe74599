// The texts of the certificate UI in the phone's language: the details of
// certificates made by openssl (organisations, validity dates, the SHA-1
// fingerprint as openssl gives it), the key and encryption lines at their
// limits, and the dates of the certificate library's times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cert.h"
#include "dialog_harness.h"
#include "os_mem.h"
#include "ssl_ui.h"
#include "ssl_ui_test_certs.h"
#include "text.h"

namespace ssl_ui_texts_test {

namespace {

using namespace ssl_ui_test;

using dialog_test::InUi;

// Copies up to the terminating zero; a null pointer gives an empty string.
std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
std::u16string T(std::uint16_t id) { return Str(text_get(TEXT_ID(id), text_current_language)); }
// Widens byte by byte, so it is right for ASCII only, which is what the names, dates and
// fingerprints here are.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Builds the security info block that the details text reads. The 16-bit fields go in high byte
// first: a key exchange size of 256 bytes is stored as 0x01, 0x00. Bytes not set here stay zero.
std::vector<std::uint8_t> SecInfoBlock(std::uint8_t status, std::uint16_t keyBytes, std::uint16_t kxBytes,
                                       std::uint16_t suite) {
    std::vector<std::uint8_t> b(SSL_SECINFO_BYTES, 0);
    b[0] = 0xFE;
    b[1] = 0x01;
    b[3] = SSL_SECINFO_BYTES;
    b[SSL_SUBBLOCK_KEY_BYTES] = static_cast<std::uint8_t>(keyBytes >> 8);
    b[SSL_SUBBLOCK_KEY_BYTES + 1] = static_cast<std::uint8_t>(keyBytes);
    b[SSL_SUBBLOCK_MODULUS_BYTES] = static_cast<std::uint8_t>(kxBytes >> 8);
    b[SSL_SUBBLOCK_MODULUS_BYTES + 1] = static_cast<std::uint8_t>(kxBytes);
    b[SSL_SUBBLOCK_CIPHER_SUITE] = static_cast<std::uint8_t>(suite >> 8);
    b[SSL_SUBBLOCK_CIPHER_SUITE + 1] = static_cast<std::uint8_t>(suite);
    b[SSL_SUBBLOCK_LEVEL] = status;
    return b;
}

// The details text, freed; its length checked.
std::u16string Details(const std::vector<std::uint8_t>& secInfo, CertObject* cert) {
    // Starts at zero so that a null text, which Str turns into an empty string, still agrees with
    // the length check.
    std::uint16_t length = 0;
    ucs2_char* text = ssl_ui_details_text(secInfo.data(), cert, &length);
    const std::u16string s = Str(text);
    EXPECT_EQ(length, s.size());
    if (text) os_block_dealloc(text);
    return s;
}

// Formats text `id` with one number as the phone does.
std::u16string F(std::uint16_t id, unsigned n) {
    // Expected lines go through the phone's own formatter, so they follow the current language
    // instead of repeating its wording.
    return Str(text_format(text_get(TEXT_ID(id), text_current_language), n));
}

void DetailsOfMadeCertificates() {
    InUi([] {
        CertObject* shop = Certificate("shop");
        CertObject* bare = Certificate("bare");
        ASSERT_NE(shop, nullptr);
        ASSERT_NE(bare, nullptr);
        const std::u16string shopDates = T(3050) + u" " + EnglishDate(Fact("shop", "notBefore")) + u"\n" + T(3051) +
                                         u" " + EnglishDate(Fact("shop", "notAfter"));
        // If openssl's date could not be read, the expected text would merely lack it, and a
        // details text with the same gap would pass. This rules that out for the start date.
        EXPECT_FALSE(EnglishDate(Fact("shop", "notBefore")).empty());
        // The whole text is compared, so the order of the lines and each line break count. Status
        // 6 selects the first line, 256 key exchange bytes give 2048 bits, and 16 bulk key bytes
        // give 128.
        const std::u16string expected = T(3170) + u"\n" + T(3047) + u"\n" + T(3026) + u" Shop Example Ltd\n" +
                                        T(3039) + u" R740 Test Authority\n" + shopDates + u"\n" + T(3024) + u" " +
                                        U(Fact("shop", "sha1")) + u"\n" + T(3042) + u" " + F(3098, 2048) + u"\n" +
                                        T(3040) + u" " + F(1262, 128) + u"\n" + T(3025);
        EXPECT_EQ(Details(SecInfoBlock(6, 16, 256, 0x002F), shop), expected);
        // No organisations: no lines of them; the issuer's line break stays.
        const std::u16string bareExpected =
            T(1274) + u"\n" + T(3047) + u"\n\n" + T(3050) + u" " + EnglishDate(Fact("bare", "notBefore")) + u"\n" +
            T(3051) + u" " + EnglishDate(Fact("bare", "notAfter")) + u"\n" + T(3024) + u" " +
            U(Fact("bare", "sha1")) + u"\n" + T(3042) + u" " + F(3100, 1024) + u"\n" + T(3040) + u" " + F(1332, 128) +
            u"\n" + T(3025);
        // Status 8 changes the first line, 128 bytes times 8 give 1024 bits with text 3100, and
        // suite 0x0005 selects text 1332 in place of 1262.
        EXPECT_EQ(Details(SecInfoBlock(8, 16, 128, 0x0005), bare), bareExpected);
        // Without a certificate: the labels alone.
        EXPECT_EQ(Details(SecInfoBlock(1, 16, 128, 0x0035), nullptr),
                  T(1264) + u"\n" + T(3047) + u"\n\n" + T(3050) + u"\n" + T(3051) + u"\n" + T(3024) + u"\n" + T(3042) +
                      u" " + F(3100, 1024) + u"\n" + T(3040) + u" " + F(1262, 128) + u"\n" + T(3025));
        cert_release(&shop);
        cert_release(&bare);
    });
}
TEST(SslUiTexts, DetailsOfMadeCertificates) { dialog_test::Run(DetailsOfMadeCertificates); }

// The key-exchange key by its size at the limits (bytes times 8), and the
// encryption by the suite with the bulk key's bits.
void KeyAndEncryptionLines() {
    InUi([] {
        struct Key {
            std::uint16_t bytes;
            std::uint16_t text;
        };
        // The text changes just above 96 and just above 128 bytes: 96 (768 bits) still takes 3099,
        // 97 (776) and 128 (1024) take 3100, and 129 (1032) takes 3098. A size of zero falls in
        // the lowest group.
        for (const Key& k : {Key{96, 3099}, Key{97, 3100}, Key{128, 3100}, Key{129, 3098}, Key{0, 3099}}) {
            SCOPED_TRACE(k.bytes);
            const std::u16string d = Details(SecInfoBlock(6, 16, k.bytes, 0x002F), nullptr);
            // The line breaks on both sides make the search match a complete line, not a part of a
            // longer one.
            const std::u16string line = u"\n" + T(3042) + u" " + F(k.text, k.bytes * 8u) + u"\n";
            EXPECT_NE(d.find(line), std::u16string::npos) << std::string(d.begin(), d.end());
        }
        struct Suite {
            std::uint16_t suite;
            std::uint16_t keyBytes;
            std::u16string text;
        };
        // The bits come from the block's bulk key size, not from the suite: 0x0035 with 32 bytes
        // reads 256 here, while the case without a certificate above gives it 16 bytes and expects
        // 128. The last two suites have no encryption text, so only the label is expected.
        for (const Suite& s : {Suite{0x0005, 16, u" " + F(1332, 128)}, Suite{0x002F, 16, u" " + F(1262, 128)},
                               Suite{0x0035, 32, u" " + F(1262, 256)}, Suite{0x000A, 24, u""},
                               Suite{0x0004, 16, u""}}) {
            SCOPED_TRACE(s.suite);
            const std::u16string d = Details(SecInfoBlock(6, s.keyBytes, 128, s.suite), nullptr);
            // Including the text that follows pins the end of the line. With an empty s.text,
            // anything after the label would make the search fail.
            EXPECT_NE(d.find(u"\n" + T(3040) + s.text + u"\n" + T(3025)), std::u16string::npos)
                << std::string(d.begin(), d.end());
        }
        // The texts are ours, not placeholders.
        for (std::uint16_t id : {3047, 3042, 3098, 3099, 3100, 3040, 1332, 1262, 3025, 1336, 3104, 2759, 2767, 2731,
                                 2727, 2772, 1284, 2776, 2592, 3110, 1244, 1248, 2991, 1217, 1780, 1216}) {
            EXPECT_FALSE(T(id).empty()) << id;
            EXPECT_EQ(T(id).find(u"Text "), std::u16string::npos) << id << ": " << std::string(T(id).begin(), T(id).end());
        }
        // The expected lines above use the same formatter as F, so a format that dropped its
        // number would match on both sides. This looks for the digits themselves.
        EXPECT_NE(F(3100, 1024).find(u"1024"), std::u16string::npos);
    });
}
TEST(SslUiTexts, KeyAndEncryptionLines) { dialog_test::Run(KeyAndEncryptionLines); }

// Times relative to 2050-01-01 00:00:00 as dates: each month's format text
// with the day and the year.
void DatesOfTimes() {
    InUi([] {
        static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
        // Text ids in calendar order, January first; the ids themselves do not run in sequence, so
        // they cannot be computed from the month.
        static const std::uint16_t kTexts[] = {3031, 3030, 3034, 3027, 3035, 3033, 3032, 3028, 3038, 3037, 3036, 3029};
        static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // 2050
        // Seconds from the epoch to the first of the current month, advanced by that month's
        // length at the end of each pass.
        std::int32_t start = 0;
        for (int m = 0; m < 12; ++m) {
            SCOPED_TRACE(kNames[m]);
            ucs2_char out[48];
            // The 15th at noon.
            const std::int32_t seconds = start + 14 * 86400 + 12 * 3600;
            // The function both writes the date and returns the id of the month's text. For
            // February, start is 31 * 86400 = 2678400, and adding 14 days and 12 hours gives
            // 3931200.
            EXPECT_EQ(ssl_ui_date_text(seconds, out), kTexts[m]);
            EXPECT_EQ(Str(out), U(std::string("15 ") + kNames[m] + " 2050"));
            start += kDays[m] * 86400;
        }
        ucs2_char out[48];
        EXPECT_EQ(ssl_ui_date_text(0, out), 3031);
        EXPECT_EQ(Str(out), u"1 January 2050");
        // One second before the epoch belongs to the previous day, so negative times must round
        // down; division that truncates toward zero would give day 0, which is 1 January 2050.
        EXPECT_EQ(ssl_ui_date_text(-1, out), 3029);
        EXPECT_EQ(Str(out), u"31 December 2049");
        // 2027-01-01 00:00:00: 8401 days before.
        EXPECT_EQ(ssl_ui_date_text(-8401 * 86400, out), 3031);
        // 23 years of 365 days are 8395 days, and the leap days of 2028, 2032, 2036, 2040, 2044
        // and 2048 make 8401. The product, -725846400, still fits in 32 bits.
        EXPECT_EQ(Str(out), u"1 January 2027");
    });
}
TEST(SslUiTexts, DatesOfTimes) { dialog_test::Run(DatesOfTimes); }

}  // namespace

}  // namespace ssl_ui_texts_test
