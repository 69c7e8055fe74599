// Cell broadcast routing of the SMS server. First its pure pieces: the
// routing type and language of a page from its coding scheme and content
// (the language codes packed by libosmocore), the type bytes of the topic
// block, the topic block itself and the reading of a 0x0B or 0x0E request
// within its payload.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <cstring>
#include <string>
#include <vector>

#include "sms_srv_internal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SmsServerCbPieces, RoutingTypeFromTheCodingScheme) {
    struct Case {
        std::uint8_t dcs, type;
    };
    // Each rule at its edges, and the first rule winning where two apply.
    static const Case kCases[] = {
        {0x00, 8},  {0x0F, 8},  {0x10, 8},  {0x3F, 8},  {0x40, 8},  {0x48, 8},  {0x60, 8},  {0xF0, 8},
        {0x44, 7},  {0x47, 7},  {0x64, 7},  {0xF4, 7},  {0xE0, 6},  {0xEF, 6},  {0x50, 0},  {0x70, 0},
        {0x51, 2},  {0x71, 2},  {0x52, 3},  {0x72, 3},  {0xF1, 4},  {0xF5, 4},  {0xF2, 5},  {0xF6, 5},
        {0xF3, 1},  {0xF7, 1},  {0x53, 11}, {0x80, 11}, {0xC0, 11}, {0xD0, 11}, {0xDF, 11}, {0xF8, 11},
        {0xFF, 11},
    };
    for (const Case& c : kCases) EXPECT_EQ(sms_srv_cb_routing_type(c.dcs), c.type) << std::hex << int(c.dcs);
}

// Content whose first characters are `text`, packed as GSM 03.38 packs the
// default alphabet.
Bytes Packed(const std::string& text) {
    std::uint8_t out[SMS_CB_PAGE_CONTENT] = {};
    int octets = 0;
    gsm_7bit_encode_n(out, sizeof out, text.c_str(), &octets);
    return Bytes(out, out + SMS_CB_PAGE_CONTENT);
}

TEST(SmsServerCbPieces, LanguageFromTheCodingSchemeAndTheContent) {
    struct Code {
        const char* code;
        std::uint8_t language;
    };
    static const Code kCodes[] = {{"de", 0},  {"en", 1},  {"it", 2},  {"fr", 3},  {"es", 4},  {"nl", 5},
                                  {"sv", 6},  {"da", 7},  {"pt", 8},  {"fi", 9},  {"no", 10}, {"el", 11},
                                  {"tr", 12}, {"hu", 13}, {"pl", 14}, {"cs", 32}, {"xx", 15}, {"ne", 15},
                                  {"EN", 15}};
    for (const Code& c : kCodes) {
        for (std::uint8_t dcs : {0x10, 0x11}) {
            // The third character shares the second octet: it is not part
            // of the code.
            for (const char* rest : {"\rHello", "zzz", "@"}) {
                const Bytes content = Packed(std::string(c.code) + rest);
                EXPECT_EQ(sms_srv_cb_language(dcs, content.data(), content.size()), c.language)
                    << c.code << rest << " dcs " << int(dcs);
            }
        }
    }
    const Bytes en = Packed("en\r");
    // The coding scheme alone.
    for (std::uint8_t dcs = 0; dcs <= 0x0F; ++dcs) EXPECT_EQ(sms_srv_cb_language(dcs, en.data(), en.size()), dcs);
    EXPECT_EQ(sms_srv_cb_language(0x20, en.data(), en.size()), 32);
    for (std::uint8_t dcs : {0x12, 0x1F, 0x21, 0x40, 0xF0, 0xFF})
        EXPECT_EQ(sms_srv_cb_language(dcs, en.data(), en.size()), 15) << int(dcs);
    // Fewer than the two octets that hold the code.
    EXPECT_EQ(sms_srv_cb_language(0x10, en.data(), 2), 1);
    EXPECT_EQ(sms_srv_cb_language(0x10, en.data(), 1), 15);
    EXPECT_EQ(sms_srv_cb_language(0x10, nullptr, 0), 15);
}

TEST(SmsServerCbPieces, TypeBytesOfTheTopicBlock) {
    static const std::uint8_t kBytes[] = {0x50, 0x53, 0x51, 0x52, 0xF1, 0xF2, 0xE0, 0x44, 0x00, 0x00, 0x00, 0xFF};
    for (std::uint8_t t = 0; t < sizeof kBytes; ++t) EXPECT_EQ(sms_srv_cb_type_byte(t), kBytes[t]) << int(t);
    // No byte is defined above type 11: they send 0xFF.
    for (std::uint8_t t : {12, 13, 0x80, 0xFF}) EXPECT_EQ(sms_srv_cb_type_byte(t), 0xFF) << int(t);
}

TEST(SmsServerCbPieces, TopicBlock) {
    std::vector<std::uint16_t> ids;
    for (std::uint16_t i = 0; i < 49; ++i) ids.push_back(static_cast<std::uint16_t>(0x1000 + 0x0101 * i));
    std::uint8_t block[SMS_SRV_CB_TOPIC_BLOCK];
    // 48 identifiers: all of them, high bytes from 3, low bytes from 51.
    std::memset(block, 0xAA, sizeof block);
    sms_srv_cb_topic_block_fill(block, ids.data(), 48, nullptr);
    EXPECT_EQ(block[0], 48);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[2], 0);
    for (std::size_t i = 0; i < 48; ++i) {
        EXPECT_EQ(block[3 + i], ids[i] >> 8) << i;
        EXPECT_EQ(block[51 + i], ids[i] & 0xFF) << i;
    }
    for (std::size_t i = 99; i < sizeof block; ++i) EXPECT_EQ(block[i], 0) << i;
    // 49: byte 0 = 0, byte 1 = 1, no identifier bytes.
    std::memset(block, 0xAA, sizeof block);
    sms_srv_cb_topic_block_fill(block, ids.data(), 49, nullptr);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 1);
    for (std::size_t i = 2; i < sizeof block; ++i) EXPECT_EQ(block[i], 0) << i;
    // A language byte.
    const std::uint8_t language = 0x44;
    sms_srv_cb_topic_block_fill(block, ids.data(), 1, &language);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[2], 1);
    EXPECT_EQ(block[3], 0x10);
    EXPECT_EQ(block[51], 0x00);
    EXPECT_EQ(block[99], 0x44);
    sms_srv_cb_topic_block_fill(block, nullptr, 0, nullptr);
    for (std::size_t i = 0; i < sizeof block; ++i) EXPECT_EQ(block[i], 0) << i;
}

// A 0x0B or 0x0E request: identifiers, then the language bytes.
Bytes Request(std::uint8_t id, std::uint8_t operation, std::uint8_t type, std::uint8_t flag,
              const std::vector<std::uint16_t>& ids, const Bytes& languages) {
    Bytes m = {0x21, id, operation, type, flag, static_cast<std::uint8_t>(ids.size()),
               static_cast<std::uint8_t>(languages.size()), 0};
    for (std::uint16_t v : ids) m.push_back(static_cast<std::uint8_t>(v >> 8));
    for (std::uint16_t v : ids) m.push_back(static_cast<std::uint8_t>(v));
    m.insert(m.end(), languages.begin(), languages.end());
    return m;
}

TEST(SmsServerCbPieces, RequestReadWithinItsPayload) {
    const Bytes m = Request(0x0E, 1, 8, 0, {0x00DD, 0x1234}, {1, 2});
    SmsSrvCbRequest r;
    ASSERT_TRUE(sms_srv_cb_request_parse(m.data(), m.size(), &r));
    EXPECT_EQ(r.tid, 0x21);
    EXPECT_EQ(r.operation, 1);
    EXPECT_EQ(r.routing_type, 8);
    EXPECT_EQ(r.topic_list_flag, 0);
    ASSERT_EQ(r.id_count, 2);
    EXPECT_EQ(r.id_high[0], 0x00);
    EXPECT_EQ(r.id_low[0], 0xDD);
    EXPECT_EQ(r.id_high[1], 0x12);
    EXPECT_EQ(r.id_low[1], 0x34);
    ASSERT_EQ(r.language_count, 2);
    EXPECT_EQ(r.languages[1], 2);
    // A byte short: the last language byte, then an identifier byte, passes.
    for (std::size_t cut : {1u, 3u}) {
        EXPECT_FALSE(sms_srv_cb_request_parse(m.data(), m.size() - cut, &r)) << cut;
        EXPECT_EQ(r.tid, 0x21);
    }
    // The fixed part alone, one byte short of it.
    const Bytes bare = Request(0x0B, 0, 8, 0, {}, {});
    EXPECT_TRUE(sms_srv_cb_request_parse(bare.data(), bare.size(), &r));
    EXPECT_FALSE(sms_srv_cb_request_parse(bare.data(), bare.size() - 1, &r));
    // Five language bytes are read (the server keeps 4).
    const Bytes five = Request(0x0B, 1, 8, 0, {50}, {1, 2, 3, 4, 5});
    ASSERT_TRUE(sms_srv_cb_request_parse(five.data(), five.size(), &r));
    EXPECT_EQ(r.language_count, 5);
    EXPECT_FALSE(sms_srv_cb_request_parse(five.data(), five.size() - 1, &r));
}

TEST(SmsServerCbPieces, TopicKinds) {
    EXPECT_EQ(sms_srv_cb_topic_kind(0, 3), SMS_CB_KIND_LISTED);
    EXPECT_EQ(sms_srv_cb_topic_kind(1, 3), SMS_CB_KIND_EXCEPT);
    EXPECT_EQ(sms_srv_cb_topic_kind(1, 0), SMS_CB_KIND_ALL);
    EXPECT_EQ(sms_srv_cb_topic_kind(2, 3), SMS_CB_KIND_ANY_FLAG);
    EXPECT_EQ(sms_srv_cb_topic_kind(0xFF, 0), SMS_CB_KIND_ANY_FLAG);
}

}  // namespace
