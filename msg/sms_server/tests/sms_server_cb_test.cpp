// Cell broadcast routing of the SMS server. First its pure pieces: the
// routing type and language of a page from its coding scheme and content
// (the language codes packed by libosmocore), the type bytes of the topic
// block, the topic block itself and the reading of a 0x0B or 0x0E request
// within its payload. Then on the running phone (sms_server_fixture.h):
// the registrations of two clients (the test client and the port receiver)
// with what the network is told, the routing of pages handed over as the
// network's primitives, and pages of the simulation's cell broadcast test
// files, made by libosmocore's gsm0341_build_msg.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/core/talloc.h>
#include <osmocom/gsm/gsm0341.h>
#include <osmocom/gsm/gsm_utils.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SimOS.h"
#include "cb_lib.h"
#include "cb_mm.h"
#include "cm_commgr.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "sms_server_fixture.h"
#include "sms_msg.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace sms_server_cb_test {

namespace {

using sms_fx::Bytes;
using sms_fx::Key;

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
    std::uint8_t block[SMS_SRV_TOPIC_BLOCK];
    // 48 identifiers: all of them, high bytes from 3, low bytes from 51.
    std::memset(block, 0xAA, sizeof block);
    sms_srv_topic_block_fill(block, ids.data(), 48, 0, 0);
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
    sms_srv_topic_block_fill(block, ids.data(), 49, 0, 0);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 1);
    for (std::size_t i = 2; i < sizeof block; ++i) EXPECT_EQ(block[i], 0) << i;
    // A language byte.
    sms_srv_topic_block_fill(block, ids.data(), 1, 1, 0x44);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[2], 1);
    EXPECT_EQ(block[3], 0x10);
    EXPECT_EQ(block[51], 0x00);
    EXPECT_EQ(block[99], 0x44);
    sms_srv_topic_block_fill(block, nullptr, 0, 0, 0);
    for (std::size_t i = 0; i < sizeof block; ++i) EXPECT_EQ(block[i], 0) << i;
}

// A 0x0B or 0x0E request: identifiers, then the language bytes.
Bytes Request(std::uint8_t id, std::uint8_t operation, std::uint8_t type, std::uint8_t flag,
              const std::vector<std::uint16_t>& ids, const Bytes& languages, std::uint8_t tid = 0x21) {
    Bytes m = {tid, id, operation, type, flag, static_cast<std::uint8_t>(ids.size()),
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

// ---- On the phone ----

constexpr std::uint8_t kTopics = SMS_CB_TOPICS_REQ, kRouting = SMS_CB_ROUTING_REQ;

// The port receiver (object 0x34) as a second client: it sends to resource
// 0x02 and keeps what comes back.
void SendFromPort(const Bytes& payload) {
    sms_fx::InUi([payload] {
        void* port = CM_ComMgr_ObjectByAddress(zn_address_make(0, sms_fx::kPortObject));
        ASSERT_NE(port, nullptr);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, payload.data(), payload.size());
        EXPECT_EQ(CM_ComMgr_SendToResource(SMS_RESOURCE, port, m), 0);
    });
}

const sms_fx::Got* FindIn(const std::vector<sms_fx::Got>& got, std::uint16_t key, int tid) {
    return sms_fx::Find(got, key, tid);
}

// The port's answer of `answer_id` to its request.
Bytes AskFromPort(const Bytes& request, std::uint8_t answer_id) {
    SendFromPort(request);
    Bytes answer;
    const bool came = kt::wait_until(
        [&] {
            const auto got = sms_fx::PortKept();
            const sms_fx::Got* g = FindIn(got, Key(answer_id), request[0]);
            if (g) answer = g->bytes;
            return g != nullptr;
        },
        sms_fx::kWaitMs);
    EXPECT_TRUE(came) << "no answer 0x" << std::hex << int(answer_id) << " to the port's request " << int(request[0]);
    return answer;
}

// The status byte of the answer (0xEE when none came).
std::uint8_t Status(const Bytes& answer) { return answer.size() > 2 ? answer[2] : 0xEE; }
std::uint8_t AskStatus(const Bytes& request) {
    const Bytes a = sms_fx::Ask(request, request[1] == kTopics ? SMS_CB_TOPICS_RESP : SMS_CB_ROUTING_RESP);
    if (!a.empty()) EXPECT_EQ(a.size(), 4u);
    return Status(a);
}
std::uint8_t PortStatus(const Bytes& request) {
    return Status(AskFromPort(request, request[1] == kTopics ? SMS_CB_TOPICS_RESP : SMS_CB_ROUTING_RESP));
}

// The topic block of the latest primitive `id` once SMS_TASK has `count`
// of them.
Bytes TopicBlock(std::uint16_t id, std::size_t count) {
    EXPECT_TRUE(sms_fx::AwaitPrimitives(count, id)) << std::hex << id << " " << std::dec << count;
    const auto p = sms_fx::PrimitivesOf(id);
    if (p.size() < count) return {};
    EXPECT_FALSE(p[count - 1].first_null);
    EXPECT_GE(p[count - 1].first.size(), SMS_SRV_TOPIC_BLOCK);
    return p[count - 1].first;
}
std::vector<std::uint16_t> BlockIds(const Bytes& block) {
    std::vector<std::uint16_t> ids;
    if (block.size() < SMS_SRV_TOPIC_BLOCK) return ids;
    for (std::size_t i = 0; i < block[0] && i < SMS_SRV_TOPIC_IDS_MAX; ++i)
        ids.push_back(static_cast<std::uint16_t>(block[3 + i] << 8 | block[51 + i]));
    return ids;
}

std::size_t PrimitiveCount(std::uint16_t id) { return sms_fx::PrimitivesOf(id).size(); }

void RegistrationsBody() {
    sms_fx::PhoneUp();
    // The first registration of 50: the network listens to 50.
    EXPECT_EQ(AskStatus(Request(kTopics, 1, 8, 0, {50}, {}, 1)), SMS_CB_DONE);
    Bytes b = TopicBlock(SMS_LL_CB_LIST, 1);
    EXPECT_EQ(BlockIds(b), std::vector<std::uint16_t>{50});
    EXPECT_EQ(b.at(1), 0);
    EXPECT_EQ(b.at(2), 0);
    // A second client for 50 of the same type is refused; of another type,
    // or for another identifier, it is not.
    EXPECT_EQ(PortStatus(Request(kTopics, 1, 8, 0, {51, 50}, {}, 2)), SMS_CB_NOT_NOW);
    EXPECT_EQ(PortStatus(Request(kTopics, 1, 7, 0, {50}, {}, 3)), SMS_CB_DONE);
    EXPECT_EQ(PortStatus(Request(kTopics, 1, 8, 0, {51, 0x1234}, {}, 4)), SMS_CB_DONE);
    b = TopicBlock(SMS_LL_CB_LIST, 3);
    EXPECT_EQ(BlockIds(b), (std::vector<std::uint16_t>{50, 51, 0x1234}));
    // No identifier with topic-list flag 0, identifiers or languages
    // passing the payload: invalid, and the network is not told.
    const std::size_t lists = PrimitiveCount(SMS_LL_CB_LIST);
    EXPECT_EQ(AskStatus(Request(kTopics, 1, 8, 0, {}, {}, 5)), SMS_CB_INVALID);
    Bytes cut = Request(kTopics, 1, 8, 0, {52}, {1}, 6);
    cut.pop_back();
    EXPECT_EQ(AskStatus(cut), SMS_CB_INVALID);
    cut.resize(7);
    EXPECT_EQ(AskStatus(cut), SMS_CB_INVALID);
    // The client's entry is unchanged by them: 50 is still its.
    EXPECT_EQ(PortStatus(Request(kTopics, 1, 8, 0, {50}, {}, 7)), SMS_CB_NOT_NOW);
    EXPECT_EQ(PrimitiveCount(SMS_LL_CB_LIST), lists);
    // The union holds at most 48: 47 of the client's with the port's 51 and
    // 0x1234 make 49 (every identifier); 46 make 48.
    std::vector<std::uint16_t> many;
    for (std::uint16_t i = 0; i < 47; ++i) many.push_back(static_cast<std::uint16_t>(100 + i));
    EXPECT_EQ(AskStatus(Request(kTopics, 1, 8, 0, many, {}, 8)), SMS_CB_DONE);
    b = TopicBlock(SMS_LL_CB_LIST, lists + 1);
    EXPECT_EQ(b.at(0), 0);
    EXPECT_EQ(b.at(1), 1);
    for (std::size_t i = 3; i < 99; ++i) EXPECT_EQ(b.at(i), 0) << i;
    many.pop_back();
    EXPECT_EQ(AskStatus(Request(kTopics, 1, 8, 0, many, {}, 9)), SMS_CB_DONE);
    b = TopicBlock(SMS_LL_CB_LIST, lists + 2);
    EXPECT_EQ(b.at(0), 48);
    EXPECT_EQ(b.at(1), 0);
    EXPECT_EQ(BlockIds(b).front(), 51);  // the port's entry is now the older one
    // An entry that lists no wanted identifiers (flag 1): every identifier.
    EXPECT_EQ(AskStatus(Request(kTopics, 1, 6, 1, {}, {}, 10)), SMS_CB_DONE);
    b = TopicBlock(SMS_LL_CB_LIST, lists + 3);
    EXPECT_EQ(b.at(0), 0);
    EXPECT_EQ(b.at(1), 1);
    // A second client without identifiers of the same type is refused.
    EXPECT_EQ(PortStatus(Request(kTopics, 1, 6, 1, {}, {}, 11)), SMS_CB_NOT_NOW);
    // Removing every entry: the last removal turns cell broadcast off, once.
    EXPECT_EQ(AskStatus(Request(kTopics, 0, 8, 0, {}, {}, 12)), SMS_CB_DONE);
    b = TopicBlock(SMS_LL_CB_LIST, lists + 4);
    EXPECT_EQ(BlockIds(b), (std::vector<std::uint16_t>{51, 0x1234}));
    EXPECT_EQ(PortStatus(Request(kTopics, 0, 8, 0, {}, {}, 13)), SMS_CB_DONE);
    EXPECT_TRUE(sms_fx::AwaitPrimitives(1, SMS_LL_CB_CHANGE_CONST));
    // (A request answered after it shows nothing more was posted.)
    EXPECT_EQ(sms_fx::Ask({14, SMS_SERVER_STATE_REQ, 0, 0}, SMS_SERVER_STATE_RESP).size(), 8u);
    EXPECT_EQ(PrimitiveCount(SMS_LL_CB_CHANGE_CONST), 1u);
    EXPECT_EQ(PrimitiveCount(SMS_LL_CB_LIST), lists + 4);
    EXPECT_EQ(sms_fx::InServer([](SMS_Server* s) { return s->cb->topics; }), nullptr);
}

TEST(SmsServerCb, TopicRegistrationsAndWhatTheNetworkIsTold) { EXPECT_EQ(sms_fx::Run(RegistrationsBody), 0); }

// The client's typed entry: its items as (type, identifier, language flag,
// language), or none.
std::vector<std::vector<int>> TypedItems(std::uint16_t object) {
    return sms_fx::InServer([object](SMS_Server* s) {
        std::vector<std::vector<int>> items;
        for (const SmsSrvCbTypedEntry* e = s->cb->typed; e; e = e->next) {
            if ((e->client_address & 0x3FF) != object) continue;
            items.push_back({});  // the entry's mark
            for (std::size_t k = 0; k < e->item_count; ++k) {
                const SmsSrvCbItem& it = e->items[k];
                items.push_back({it.routing_type, it.id_high << 8 | it.id_low, it.language_flag, it.language});
            }
        }
        return items;
    });
}

// The typed routing request of the home zone application for 221: type 8,
// one identifier, one language byte 0 (and 0x55 in byte 7).
Bytes HomeZone(std::uint8_t operation, std::uint8_t tid) {
    return {tid, kRouting, operation, 8, 0, 1, 1, 0x55, 0x00, 0xDD, 0};
}

void TypedBody() {
    sms_fx::PhoneUp();
    // The home zone's request: answered {tid, 0x0F, 0, 0}; the network is
    // told 221 with the language byte.
    EXPECT_EQ(sms_fx::Ask(HomeZone(1, 0x31), SMS_CB_ROUTING_RESP), (Bytes{0x31, SMS_CB_ROUTING_RESP, 0, 0}));
    Bytes b = TopicBlock(SMS_LL_CB_LIST_2, 1);
    EXPECT_EQ(BlockIds(b), std::vector<std::uint16_t>{221});
    EXPECT_EQ(b.at(2), 1);
    EXPECT_EQ(b.at(99), 0);
    // The same again from the same client: a duplicate.
    EXPECT_EQ(AskStatus(HomeZone(1, 0x32)), SMS_CB_NOT_NOW);
    // Another client: another language of type 8 is no duplicate, nor is
    // type 11 against a type-8 item; a type-8 request without a language
    // matches the type-11 item.
    EXPECT_EQ(PortStatus(Request(kRouting, 1, 8, 0, {221}, {1}, 0x33)), SMS_CB_DONE);
    EXPECT_EQ(PortStatus(Request(kRouting, 1, 11, 0, {221}, {}, 0x34)), SMS_CB_DONE);
    EXPECT_EQ(AskStatus(Request(kRouting, 1, 8, 0, {221}, {}, 0x35)), SMS_CB_NOT_NOW);
    // An add without identifiers.
    EXPECT_EQ(AskStatus(Request(kRouting, 1, 2, 0, {}, {}, 0x36)), SMS_CB_NOT_NOW);
    // Identifiers passing the payload.
    Bytes cut = Request(kRouting, 1, 2, 0, {300, 301}, {}, 0x37);
    cut.pop_back();
    EXPECT_EQ(AskStatus(cut), SMS_CB_INVALID);
    // Other types: the type byte; above 11, 0xFF.
    EXPECT_EQ(AskStatus(Request(kRouting, 1, 2, 0, {300}, {}, 0x38)), SMS_CB_DONE);
    b = TopicBlock(SMS_LL_CB_LIST_2, 4);
    EXPECT_EQ(BlockIds(b), std::vector<std::uint16_t>{300});
    EXPECT_EQ(b.at(2), 1);
    EXPECT_EQ(b.at(99), 0x51);
    EXPECT_EQ(AskStatus(Request(kRouting, 1, 12, 0, {301, 302}, {}, 0x39)), SMS_CB_DONE);
    b = TopicBlock(SMS_LL_CB_LIST_2, 5);
    EXPECT_EQ(BlockIds(b), (std::vector<std::uint16_t>{301, 302}));
    EXPECT_EQ(b.at(99), 0xFF);
    EXPECT_EQ(TypedItems(sms_fx::kClientObject),
              (std::vector<std::vector<int>>{{}, {8, 221, 1, 0}, {2, 300, 0, 0}, {12, 301, 0, 0}, {12, 302, 0, 0}}));
    // Removals: each item by its own type (and language); the network is
    // told each time (after the SIM start-up's own removal of the card's
    // identifiers).
    const std::size_t removed = sms_fx::PrimitivesOf(SMS_LL_CB_CHANGE).size();
    EXPECT_EQ(sms_fx::Ask(HomeZone(0, 0x3A), SMS_CB_ROUTING_RESP), (Bytes{0x3A, SMS_CB_ROUTING_RESP, 0, 0}));
    b = TopicBlock(SMS_LL_CB_CHANGE, removed + 1);
    EXPECT_EQ(BlockIds(b), std::vector<std::uint16_t>{221});
    EXPECT_EQ(b.at(2), 1);
    EXPECT_EQ(b.at(99), 0);
    EXPECT_EQ(AskStatus(Request(kRouting, 0, 3, 0, {300}, {}, 0x3B)), SMS_CB_DONE);  // not of its type
    EXPECT_EQ(AskStatus(Request(kRouting, 0, 2, 0, {300}, {}, 0x3C)), SMS_CB_DONE);
    EXPECT_EQ(TypedItems(sms_fx::kClientObject), (std::vector<std::vector<int>>{{}, {12, 301, 0, 0}, {12, 302, 0, 0}}));
    // The last identifiers removed: the entry goes; the port's stays.
    EXPECT_EQ(AskStatus(Request(kRouting, 0, 12, 0, {301, 302}, {}, 0x3D)), SMS_CB_DONE);
    EXPECT_TRUE(TypedItems(sms_fx::kClientObject).empty());
    EXPECT_EQ(TypedItems(sms_fx::kPortObject), (std::vector<std::vector<int>>{{}, {8, 221, 1, 1}, {11, 221, 0, 0}}));
    // A removal that lists no identifiers removes the whole entry.
    EXPECT_EQ(PortStatus(Request(kRouting, 0, 5, 0, {}, {}, 0x3E)), SMS_CB_DONE);
    EXPECT_TRUE(TypedItems(sms_fx::kPortObject).empty());
    EXPECT_TRUE(sms_fx::AwaitPrimitives(removed + 5, SMS_LL_CB_CHANGE));
}

TEST(SmsServerCb, TypedRoutingRequests) { EXPECT_EQ(sms_fx::Run(TypedBody), 0); }

// An 88-byte page by libosmocore: message `id`, coding scheme `dcs`, the
// content (at most 82 bytes), padded with 0x0D as the simulation pads.
Bytes Page(std::uint16_t id, std::uint8_t dcs, const Bytes& content, std::uint8_t page = 1, std::uint8_t total = 1) {
    Bytes data = content;
    gsm341_ms_message* msg = gsm0341_build_msg(nullptr, 0, 0x12, 3, id, dcs, total, page, data.data(),
                                               static_cast<std::uint8_t>(data.size()));
    EXPECT_NE(msg, nullptr);
    if (!msg) return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(msg);
    Bytes out(p, p + sizeof *msg + data.size());
    talloc_free(msg);
    out.resize(SMS_SIM_CB_PAGE_SIZE, SMS_SIM_CB_FILL);
    return out;
}
Bytes Text(const std::string& text) {
    const Bytes packed = Packed(text);
    return Bytes(packed.begin(), packed.begin() + 82);
}

// The page message a client gets for `page`: 0x0D or 0x10 with the
// transaction id of its request.
Bytes PageMessage(std::uint8_t id, std::uint8_t tid, const Bytes& page) {
    Bytes m = {tid, id, 0, 1, SMS_SB_CB_PAGE, SMS_CB_PAGE_SB_LENGTH};
    m.insert(m.end(), page.begin(), page.end());
    m.resize(SMS_CB_PAGE_MSG_LENGTH, 0);
    return m;
}

// The pages of `key` that reached the client, or the port.
std::vector<Bytes> ClientPages(std::uint16_t key) {
    std::vector<Bytes> pages;
    for (const auto& g : sms_fx::Kept())
        if (g.key == key) pages.push_back(g.bytes);
    return pages;
}
std::vector<Bytes> PortPages(std::uint16_t key) {
    std::vector<Bytes> pages;
    for (const auto& g : sms_fx::PortKept())
        if (g.key == key) pages.push_back(g.bytes);
    return pages;
}
bool AwaitPages(bool port, std::uint16_t key, std::size_t count) {
    return kt::wait_until([&] { return (port ? PortPages(key) : ClientPages(key)).size() >= count; },
                          sms_fx::kWaitMs);
}

std::vector<int> SlotsInUse() {
    return sms_fx::InServer([](SMS_Server* s) {
        std::vector<int> in_use;
        for (std::size_t i = 0; i < SMS_SRV_SLOTS; ++i)
            if (!s->slots[i].free) in_use.push_back(static_cast<int>(i));
        return in_use;
    });
}

constexpr std::uint16_t kTopicPage = Key(SMS_CB_TOPICS_PAGE), kTypedPage = Key(SMS_CB_ROUTING_PAGE);

void PagesBody() {
    sms_fx::PhoneUp();
    // The SIM card lists 60 for data download (an empty entry first).
    sms_fx::InCs([] {
        SmsSrvCbContext* cb = SMS_Server_object()->cb;
        cb->sim_id_count = 2;
        cb->sim_ids[0] = 0xFFFF;
        cb->sim_ids[1] = 60;
    });
    // The client: 50 and 60 of type 8. The port: 70 of type 8 in English
    // only, and typed 221 (type 8, language 0).
    EXPECT_EQ(AskStatus(Request(kTopics, 1, 8, 0, {50, 60}, {}, 0x41)), SMS_CB_DONE);
    EXPECT_EQ(PortStatus(Request(kTopics, 1, 8, 0, {70}, {1}, 0x42)), SMS_CB_DONE);
    EXPECT_EQ(PortStatus(HomeZone(1, 0x43)), SMS_CB_DONE);
    // 50 as 0x0D to the client; the typed look-up of its 0xC84 finds none.
    const Bytes p50 = Page(50, 0x0F, Text("Weather"));
    sms_fx::CbPage(p50);
    ASSERT_TRUE(AwaitPages(false, kTopicPage, 1));
    EXPECT_EQ(ClientPages(kTopicPage).at(0), PageMessage(SMS_CB_TOPICS_PAGE, 0x41, p50));
    // 60 is the SIM card's: its 0xC83 reaches no client, its 0xC84 goes to
    // the card, whose answer ends the transaction.
    sms_fx::CbPage(Page(60, 0x0F, Text("for the card")));
    // 70 in English (dcs 0x10, "en" first) reaches the port, in German not.
    const Bytes german = Page(70, 0x10, Text("de\rWetter"));
    const Bytes english = Page(70, 0x10, Text("en\rWeather"));
    sms_fx::CbPage(german);
    sms_fx::CbPage(english);
    ASSERT_TRUE(AwaitPages(true, kTopicPage, 1));
    // 221 (dcs 0x00: language 0) as 0x10 to the port from 0xC84 only.
    const Bytes p221 = Page(221, 0x00, Text("X=12,Y=34"));
    sms_fx::CbPage(p221);
    ASSERT_TRUE(AwaitPages(true, kTypedPage, 1));
    // 50 again, after all of them: the client got 50 twice and nothing
    // between.
    sms_fx::CbPage(p50);
    ASSERT_TRUE(AwaitPages(false, kTopicPage, 2));
    EXPECT_EQ(ClientPages(kTopicPage).size(), 2u);
    EXPECT_EQ(ClientPages(kTopicPage).at(1), PageMessage(SMS_CB_TOPICS_PAGE, 0x41, p50));
    EXPECT_TRUE(ClientPages(kTypedPage).empty());
    EXPECT_EQ(PortPages(kTopicPage), std::vector<Bytes>{PageMessage(SMS_CB_TOPICS_PAGE, 0x42, english)});
    EXPECT_EQ(PortPages(kTypedPage), std::vector<Bytes>{PageMessage(SMS_CB_ROUTING_PAGE, 0x43, p221)});
    EXPECT_TRUE(kt::wait_until([] { return SlotsInUse().empty(); }, sms_fx::kWaitMs));
}

TEST(SmsServerCb, PagesReachTheirClients) { EXPECT_EQ(sms_fx::Run(PagesBody), 0); }

void PageLimitsBody() {
    sms_fx::PhoneUp();
    // Five language bytes: four are kept. Type 8 in languages 1 to 5 for 80.
    EXPECT_EQ(AskStatus(Request(kTopics, 1, 8, 0, {80}, {1, 2, 3, 4, 5}, 0x51)), SMS_CB_DONE);
    // The pages' languages from their coding schemes: 5 (not kept), 4.
    const Bytes fifth = Page(80, 0x05, Text("five"));
    const Bytes fourth = Page(80, 0x04, Text("four"));
    sms_fx::CbPage(fifth, false);
    sms_fx::CbPage(fourth, false);
    ASSERT_TRUE(AwaitPages(false, kTopicPage, 1));
    // Every identifier but 90 and 91 (flag 1) of type 7 for the port: 90 and
    // 91 do not reach it, 92 does.
    EXPECT_EQ(PortStatus(Request(kTopics, 1, 7, 1, {90, 91}, {}, 0x52)), SMS_CB_DONE);
    const Bytes p92 = Page(92, 0x44, Text("92"));
    sms_fx::CbPage(Page(90, 0x44, Text("90")), false);
    sms_fx::CbPage(Page(91, 0x44, Text("91")), false);
    sms_fx::CbPage(p92, false);
    ASSERT_TRUE(AwaitPages(true, kTopicPage, 1));
    // A page of 0xFFFF is no match of the SIM card's empty entries: with
    // every identifier registered (type 6, flag 1) it reaches the client.
    sms_fx::InCs([] {
        SmsSrvCbContext* cb = SMS_Server_object()->cb;
        cb->sim_id_count = 5;
        for (auto& id : cb->sim_ids) id = 0xFFFF;
    });
    EXPECT_EQ(AskStatus(Request(kTopics, 1, 6, 1, {}, {}, 0x53)), SMS_CB_DONE);
    const Bytes last = Page(0xFFFF, 0xE0, Text("reserved"));
    sms_fx::CbPage(last);
    ASSERT_TRUE(AwaitPages(false, kTopicPage, 2));
    // A primitive whose page block is short: dropped; the next is routed.
    sms_fx::FromNetwork([]() -> void* {
        auto* p = static_cast<SmsLlCbPage*>(os_block_alloc(sizeof(SmsLlCbPage)));
        std::memset(static_cast<void*>(p), 0, sizeof *p);
        p->head = {1, SMS_SIM_LOWER_LAYER, SMS_LL_CB_PAGE_1};
        p->page = static_cast<std::uint8_t*>(os_block_alloc(SMS_SIM_CB_PAGE_SIZE - 1));
        std::memset(p->page, 0, SMS_SIM_CB_PAGE_SIZE - 1);
        return p;
    });
    sms_fx::CbPage(last, false);
    ASSERT_TRUE(AwaitPages(false, kTopicPage, 3));
    EXPECT_EQ(ClientPages(kTopicPage), (std::vector<Bytes>{PageMessage(SMS_CB_TOPICS_PAGE, 0x51, fourth),
                                                           PageMessage(SMS_CB_TOPICS_PAGE, 0x53, last),
                                                           PageMessage(SMS_CB_TOPICS_PAGE, 0x53, last)}));
    EXPECT_EQ(PortPages(kTopicPage), std::vector<Bytes>{PageMessage(SMS_CB_TOPICS_PAGE, 0x52, p92)});
}

TEST(SmsServerCb, LanguagesKeptAndIdentifiersExcluded) { EXPECT_EQ(sms_fx::Run(PageLimitsBody), 0); }

// ---- Against the simulation: the cell broadcast test files ----

std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = sms_fx::Folder() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}
void Name(const std::string& path) {
    EXPECT_EQ(HWOutput(sms_sim_cb_port, static_cast<std::uint32_t>(path.size()), path.data()), SIM_OK);
}

void TestFilesBody() {
    sms_fx::PhoneUp();
    // A topic client of 50 and the home zone's typed routing of 221.
    EXPECT_EQ(AskStatus(Request(kTopics, 1, 8, 0, {50}, {}, 0x61)), SMS_CB_DONE);
    EXPECT_EQ(sms_fx::Ask(HomeZone(1, 0x62), SMS_CB_ROUTING_RESP), (Bytes{0x62, SMS_CB_ROUTING_RESP, 0, 0}));
    // A file of 40 octets (page 1 of 2): the simulation pads it with 0x0D.
    Bytes file50 = Page(50, 0x0F, Text("Rain tomorrow"), 1, 2);
    file50.resize(40);
    Name(WriteFile("page50.cbs", file50));
    ASSERT_TRUE(AwaitPages(false, kTopicPage, 1));
    Bytes padded = file50;
    padded.resize(SMS_SIM_CB_PAGE_SIZE, SMS_SIM_CB_FILL);
    EXPECT_EQ(ClientPages(kTopicPage).at(0), PageMessage(SMS_CB_TOPICS_PAGE, 0x61, padded));
    // The cell broadcast library takes the page in: stored as the first page
    // of its message of two, whose second page is not there.
    const Bytes message = ClientPages(kTopicPage).at(0);
    std::uint8_t store = 0, first = 0, pages = 0, page1 = 0, page2 = 1;
    sms_fx::InUi([&] {
        CbPage* page = cb_page_from_bytes(message.data(), message.size());
        if (!page) return;
        cb_page_accept(page, &store, &first);
        const std::uint16_t code = cb_serial_code(page->serial);
        pages = cbmm_message_page_count(50, code);
        page1 = cbmm_page_present(50, code, 0);
        page2 = cbmm_page_present(50, code, 1);
        sms_buf_free(page);
    });
    EXPECT_EQ(store, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(page1, 1);
    EXPECT_EQ(page2, 0);
    // 221 with dcs 0x00, whole: the 0x10 of the home zone's routing.
    const Bytes file221 = Page(221, 0x00, Text("X=1234,Y=5678"));
    Name(WriteFile("page221.cbs", file221));
    ASSERT_TRUE(AwaitPages(false, kTypedPage, 1));
    const Bytes got = ClientPages(kTypedPage).at(0);
    EXPECT_EQ(got, PageMessage(SMS_CB_ROUTING_PAGE, 0x62, file221));
    EXPECT_EQ(got.at(8) << 8 | got.at(9), 221);  // where the home zone reads it
    EXPECT_EQ(ClientPages(kTopicPage).size(), 1u);
    // The home zone's removal ends its routing.
    EXPECT_EQ(sms_fx::Ask(HomeZone(0, 0x63), SMS_CB_ROUTING_RESP), (Bytes{0x63, SMS_CB_ROUTING_RESP, 0, 0}));
    EXPECT_TRUE(TypedItems(sms_fx::kClientObject).empty());
    std::remove((sms_fx::Folder() + "/page50.cbs").c_str());
    std::remove((sms_fx::Folder() + "/page221.cbs").c_str());
}

TEST(SmsServerCb, CellBroadcastTestFilesReachTheirRoutings) { EXPECT_EQ(sms_fx::Run(TestFilesBody), 0); }


}  // namespace

}  // namespace sms_server_cb_test
