// The charge server's answers on a server of the test's own, its sends
// caught by a port of the test's: the sub-blocks of 0x14 in units and in
// currency, the start answer, the reads waiting for the card, the PIN2 and
// the writes as the SIM server gets them, what is told when the card's
// values change, and the value texts of the writes. The card scenario
// (aoc_server_card_test.cpp) runs the server against the real SIM server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aoc_server.h"
#include "dialog_harness.h"
#include "kmf_msg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
    char to;  // 'c' client, 'i' indication, 's' SIM, 'p' security
    Bytes bytes;
};
std::vector<Sent> g_sent;

void Keep(char to, std::uint8_t* m) {
    g_sent.push_back({to, Bytes(m, m + kmf_payload_available(m))});
    CM_KMFMes_Free(m);
}
const AocServerPort kPort = {[](void*, void*, std::uint8_t* m) { Keep('c', m); },
                             [](void*, std::uint8_t* m) { Keep('i', m); },
                             [](void*, std::uint8_t* m) { Keep('s', m); },
                             [](void*, std::uint8_t* m) { Keep('p', m); }};

ConnLayer g_requester{&ConnLayer_Class, 0x61, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::vector<Sent> Take() {
    std::vector<Sent> s;
    s.swap(g_sent);
    return s;
}

void In(AocServer* s, std::uint8_t resource, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::copy(b.begin(), b.end(), m);
    ooc_send(s, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m), resource << 8 | b.at(1));
}

// The card's values as the SIM server answers its reads.
struct Card {
    std::uint8_t meter_status = 0x01;  // 0x24: not held
    std::uint32_t meter = 0, limit = 0;
    std::string currency;
    std::uint16_t price = 0;
    std::int8_t exponent = 0;
};

Card NoValues() {
    Card c;
    c.meter_status = 0x24;
    return c;
}
Card Units(std::uint32_t meter, std::uint32_t limit, const std::string& currency = "") {
    Card c;
    c.meter = meter;
    c.limit = limit;
    c.currency = currency;
    return c;
}
Card Priced(std::uint32_t meter, std::uint32_t limit, const std::string& currency, std::uint16_t price,
            std::int8_t exponent) {
    Card c = Units(meter, limit, currency);
    c.price = price;
    c.exponent = exponent;
    return c;
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Answers the three reads the server sent (meter, ACMmax, PUCT); false when
// they were not those.
::testing::AssertionResult AnswerReads(AocServer* s, const Card& c) {
    const std::vector<Sent> sent = Take();
    if (sent.size() != 3) return ::testing::AssertionFailure() << sent.size() << " sent";
    const Bytes heads[] = {{0x15, 0x14, 0}, {0x15, 0x16, 0}, {0x17, 0x14, 0}};
    for (int i = 0; i < 3; ++i) {
        if (sent[i].to != 's' || Bytes(sent[i].bytes.begin() + 1, sent[i].bytes.end()) != heads[i])
            return ::testing::AssertionFailure() << "read " << i;
    }
    Bytes meter(12, 0), limit(8, 0), puct(16, 0);
    meter[0] = sent[0].bytes[0], meter[1] = 0x16, meter[2] = 0x14, meter[3] = c.meter_status;
    Put32(meter, 4, c.meter);
    limit[0] = sent[1].bytes[0], limit[1] = 0x16, limit[2] = 0x16, limit[3] = 0x01;
    Put32(limit, 4, c.limit);
    puct[0] = sent[2].bytes[0], puct[1] = 0x18, puct[2] = 0x14, puct[3] = 0x01;
    for (std::size_t i = 0; i < c.currency.size(); ++i) puct[5 + 2 * i] = static_cast<std::uint8_t>(c.currency[i]);
    puct[12] = static_cast<std::uint8_t>(c.price >> 8), puct[13] = static_cast<std::uint8_t>(c.price);
    puct[14] = static_cast<std::uint8_t>(c.exponent);
    In(s, 9, meter);
    In(s, 9, limit);
    In(s, 9, puct);
    return ::testing::AssertionSuccess();
}

// A sub-block of one text: {id, 0, length, 0, the text with its
// terminator, length mod 4 pad bytes}.
Bytes Block(std::uint8_t id, const std::u16string& text) {
    const std::uint8_t length = static_cast<std::uint8_t>(2 * text.size() + 2);
    Bytes b = {id, 0, length, 0};
    for (char16_t c : text) b.insert(b.end(), {static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    b.insert(b.end(), {0, 0});
    b.insert(b.end(), length % 4, 0);
    return b;
}
Bytes Tariff(const std::u16string& currency, const std::u16string& price) {
    Bytes a = Block(AOC_SB_TARIFF, currency), b = Block(AOC_SB_TARIFF, price);
    a[3] = b[2];
    a.insert(a.end(), b.begin() + 4, b.end());
    return a;
}
Bytes Values(std::uint8_t transaction, std::uint8_t code, const std::vector<Bytes>& blocks) {
    Bytes b = {transaction, AOC_READ_VALUES_RESP, code, static_cast<std::uint8_t>(blocks.size())};
    for (const Bytes& x : blocks) b.insert(b.end(), x.begin(), x.end());
    return b;
}

struct Fresh {
    AocServer server;
    Fresh() {
        aoc_server_port_set(&kPort);
        g_sent.clear();
        aoc_server_init(&server);
    }
    ~Fresh() {
        ooc_send0(&server, OOC_FINALIZE);
        aoc_server_port_set(nullptr);
    }
};

// ---- 0x14 in units and in currency ----

void ValuesInUnitsAndCurrency() {
    struct Case {
        const char* name;
        Card card;
        std::uint8_t code;
        std::vector<Bytes> blocks;
    };
    const Case cases[] = {
        {"no values on the card", NoValues(), 0x9F, {{AOC_SB_NO_VALUES, 0, 0, 0}}},
        {"units, no limit", Units(40, 0, "EUR"), 0x9F,
         {Block(0x21, u"40"), Block(0x20, u"0"), Block(0x22, u"0"), Tariff(u"EUR", u"0"), Block(0x24, u"40")}},
        {"units under a limit: the rest", Units(40, 100, ""), 0x84,
         {Block(0x21, u"40"), Block(0x20, u"0"), Block(0x22, u"100"), Tariff(u"", u"0"), Block(0x24, u"60")}},
        {"units over the limit: none left", Units(120, 100, ""), 0x9F,
         {Block(0x21, u"120"), Block(0x20, u"0"), Block(0x22, u"100"), Tariff(u"", u"0"), Block(0x24, u"0")}},
        {"currency: 25 hundredths a unit", Priced(40, 100, "EUR", 25, -2), 0x88,
         {Block(0x21, u"EUR 10.00"), Block(0x20, u"EUR 0.00"), Block(0x22, u"EUR 25.00"), Tariff(u"EUR", u"0.25"),
          Block(0x24, u"EUR 15.00")}},
        {"currency: a price of 5 tens, no limit", Priced(3, 0, "GBP", 5, 1), 0x9F,
         {Block(0x21, u"GBP 150.00"), Block(0x20, u"GBP 0.00"), Block(0x22, u"0"), Tariff(u"GBP", u"50"),
          Block(0x24, u"GBP 150.00")}},
        {"currency: thousandths rounded", Priced(7, 0, "DM", 5, -3), 0x9F,
         {Block(0x21, u"DM 0.04"), Block(0x20, u"DM 0.00"), Block(0x22, u"0"), Tariff(u"DM", u"0.005"),
          Block(0x24, u"DM 0.04")}},
        {"the call summary's request: the last call first", Units(40, 0, ""), AOC_READ_LAST_CALL_COST,
         {Block(0x20, u"0"), Block(0x21, u"40"), Block(0x22, u"0"), Tariff(u"", u"0"), Block(0x24, u"40")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        In(&f.server, 7, {0x20, AOC_READ_VALUES_REQ, c.code, 0});
        ASSERT_TRUE(AnswerReads(&f.server, c.card));
        const auto sent = Take();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().to, 'c');
        EXPECT_EQ(sent.back().bytes, Values(0x20, c.code, c.blocks));
    }
}
TEST(AocServer, ValuesInUnitsAndCurrency) { dialog_test::Run(ValuesInUnitsAndCurrency); }

// ---- The start answer, the read-all, reads waiting ----

void StartAnswerAndWaitingReads() {
    struct Case {
        const char* name;
        Card card;
        Bytes answer;
    };
    const Case cases[] = {
        {"no values", NoValues(), {1, 0x1D, 28, 0}},
        {"no limit", Units(40, 0), {1, 0x1D, 16, 26}},
        {"one unit under the limit", Units(99, 100), {1, 0x1D, 16, 26}},
        {"at the limit", Units(100, 100), {1, 0x1D, 16, 25}},
        {"over it", Units(101, 100), {1, 0x1D, 16, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        In(&f.server, 7, {1, AOC_START_REQ, 0, 0});
        ASSERT_TRUE(AnswerReads(&f.server, c.card));
        auto sent = Take();
        // At the limit the subscribers are told as well (the call server
        // refuses calls from then on).
        const bool at = c.answer[3] == 25;
        ASSERT_EQ(sent.size(), at ? 2u : 1u);
        if (at) {
            EXPECT_EQ(sent[0].to, 'i');
            EXPECT_EQ(sent[0].bytes, (Bytes{0, AOC_LIMIT_IND, 25, 0}));
        }
        EXPECT_EQ(sent.back().to, 'c');
        EXPECT_EQ(sent.back().bytes, c.answer);
    }

    // Requests that come while the card is read wait for the read, are
    // answered in order, and one read follows for them.
    Fresh f;
    In(&f.server, 7, {1, AOC_START_REQ, 0, 0});
    const auto first = g_sent;
    In(&f.server, 7, {2, AOC_READ_ALL_REQ, 0, 0});
    In(&f.server, 7, {3, AOC_READ_VALUES_REQ, 0x9F, 0});
    EXPECT_EQ(g_sent.size(), first.size()) << "nothing more sent while the card is read";
    ASSERT_TRUE(AnswerReads(&f.server, Units(5, 0)));
    auto sent = Take();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].bytes, (Bytes{1, 0x1D, 16, 26}));
    EXPECT_EQ(sent[1].bytes, (Bytes{2, AOC_READ_ALL_IND, 0, 0}));
    EXPECT_EQ(sent[2].bytes.at(0), 3);
    EXPECT_EQ(sent[2].bytes.at(1), AOC_READ_VALUES_RESP);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(sent[i].to, 's') << "the read that follows";
    g_sent = sent;
    g_sent.erase(g_sent.begin(), g_sent.begin() + 3);
    ASSERT_TRUE(AnswerReads(&f.server, Units(5, 0)));
    EXPECT_TRUE(Take().empty()) << "nothing changed, nothing told";
}
TEST(AocServer, StartAnswerAndWaitingReads) { dialog_test::Run(StartAnswerAndWaitingReads); }

}  // namespace
