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

namespace aoc_server_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A message the server sent, with its destination. One list holds the four kinds in sending order,
// so a test can check that an indication comes before the answer.
struct Sent {
    char to;  // 'c' client, 'i' indication, 's' SIM, 'p' security
    Bytes bytes;
};
// Shared by the tests: the port's functions append, Take empties it, Fresh clears it. Some tests
// put messages back here, since AnswerReads takes its three reads from this list.
std::vector<Sent> g_sent;

// The port's function owns the message it is handed: the payload is copied first and the message
// then freed, so the tests compare plain bytes and have nothing to release.
void Keep(char to, std::uint8_t* m) {
    g_sent.push_back({to, Bytes(m, m + kmf_payload_available(m))});
    CM_KMFMes_Free(m);
}
// The order of the four functions is that of the port's fields: client, indication, SIM, security.
// The client's function has one more pointer than the others. The lambdas capture nothing, which
// lets them convert to plain function pointers.
const AocServerPort kPort = {[](void*, void*, std::uint8_t* m) { Keep('c', m); },
                             [](void*, std::uint8_t* m) { Keep('i', m); },
                             [](void*, std::uint8_t* m) { Keep('s', m); },
                             [](void*, std::uint8_t* m) { Keep('p', m); }};

// Stands as the sender of the messages that In delivers, the card's and the security server's
// answers included. The answers do not travel to it; the port catches them.
ConnLayer g_requester{&ConnLayer_Class, 0x61, 0, COMMMGR_NOT_REGISTERED_INDEX};

// The swap leaves the list empty, so the next Take holds just what was sent in between. A test
// that must show silence checks that the result is empty.
std::vector<Sent> Take() {
    std::vector<Sent> s;
    s.swap(g_sent);
    return s;
}

// Delivers a message as if from the given resource: 7 for requests to the charge server, 9 for the
// SIM server, 8 for the security server, 1 for the call server. The last argument joins resource
// and message id, so resource 7 with id 0x05 gives 0x0705. The message is not freed here, as it
// passes to the receiver. The bytes must number two or more, or at(1) throws.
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
    // Together with the exponent this is the price of a unit, price times ten to the exponent: 25
    // and -2 mean 0.25. A price of 0 makes the server show units.
    std::uint16_t price = 0;
    std::int8_t exponent = 0;
};

// Just the meter's read reports that nothing is held; AnswerReads still answers ACMmax and PUCT
// with status 0x01 and zeros.
Card NoValues() {
    Card c;
    c.meter_status = 0x24;
    return c;
}
// The price stays 0, so the values are shown in units even when a currency is given.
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

// Most significant byte first, written over bytes that must already exist: 40 at position 4 gives
// 0, 0, 0, 0x28 in bytes 4 to 7.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Answers the three reads the server sent (meter, ACMmax, PUCT); false when
// they were not those.
::testing::AssertionResult AnswerReads(AocServer* s, const Card& c) {
    // Takes the whole list, so an indication or answer sent beside the three reads makes the count
    // wrong and fails the check.
    const std::vector<Sent> sent = Take();
    if (sent.size() != 3) return ::testing::AssertionFailure() << sent.size() << " sent";
    // The expected reads without their first byte. That byte is the transaction the server chose,
    // which cannot be known here and is copied into the answer below.
    const Bytes heads[] = {{0x15, 0x14, 0}, {0x15, 0x16, 0}, {0x17, 0x14, 0}};
    for (int i = 0; i < 3; ++i) {
        if (sent[i].to != 's' || Bytes(sent[i].bytes.begin() + 1, sent[i].bytes.end()) != heads[i])
            return ::testing::AssertionFailure() << "read " << i;
    }
    Bytes meter(12, 0), limit(8, 0), puct(16, 0);
    // An answer's id is the request's plus one, 0x15 to 0x16 and 0x17 to 0x18, with byte 2
    // repeated. Meter and ACMmax share the id 0x16, so byte 2 tells them apart.
    meter[0] = sent[0].bytes[0], meter[1] = 0x16, meter[2] = 0x14, meter[3] = c.meter_status;
    Put32(meter, 4, c.meter);
    limit[0] = sent[1].bytes[0], limit[1] = 0x16, limit[2] = 0x16, limit[3] = 0x01;
    Put32(limit, 4, c.limit);
    puct[0] = sent[2].bytes[0], puct[1] = 0x18, puct[2] = 0x14, puct[3] = 0x01;
    // Two bytes a character with the high byte left 0, so "EUR" fills bytes 5, 7 and 9. Bytes 10
    // and 11 stay 0 as the terminator, ahead of the price at 12.
    for (std::size_t i = 0; i < c.currency.size(); ++i) puct[5 + 2 * i] = static_cast<std::uint8_t>(c.currency[i]);
    puct[12] = static_cast<std::uint8_t>(c.price >> 8), puct[13] = static_cast<std::uint8_t>(c.price);
    // The exponent travels as a signed byte: -2 becomes 0xFE.
    puct[14] = static_cast<std::uint8_t>(c.exponent);
    // The server handles these within the calls, so whatever it sends once the third read is in
    // can be taken as soon as this function returns.
    In(s, 9, meter);
    In(s, 9, limit);
    In(s, 9, puct);
    return ::testing::AssertionSuccess();
}

// A sub-block of one text: {id, 0, length, 0, the text with its
// terminator, length mod 4 pad bytes}.
Bytes Block(std::uint8_t id, const std::u16string& text) {
    // The length counts the terminator and is even, which is why length mod 4 is also the padding
    // needed to reach a multiple of 4. For "40" the length is 6 and 2 pad bytes follow, 12 bytes
    // with the head.
    const std::uint8_t length = static_cast<std::uint8_t>(2 * text.size() + 2);
    Bytes b = {id, 0, length, 0};
    for (char16_t c : text) b.insert(b.end(), {static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    b.insert(b.end(), {0, 0});
    b.insert(b.end(), length % 4, 0);
    return b;
}
Bytes Tariff(const std::u16string& currency, const std::u16string& price) {
    // Two texts share one head: byte 2 keeps the currency's length and byte 3, zero in other
    // blocks, takes the price's. Each text keeps its own padding. "EUR" and "0.25" give lengths 8
    // and 10 and a block of 4 + 8 + 12 = 24 bytes.
    Bytes a = Block(AOC_SB_TARIFF, currency), b = Block(AOC_SB_TARIFF, price);
    a[3] = b[2];
    a.insert(a.end(), b.begin() + 4, b.end());
    return a;
}
Bytes Values(std::uint8_t transaction, std::uint8_t code, const std::vector<Bytes>& blocks) {
    // Byte 3 is the number of blocks, not of bytes; the tariff with its two texts counts as one.
    Bytes b = {transaction, AOC_READ_VALUES_RESP, code, static_cast<std::uint8_t>(blocks.size())};
    for (const Bytes& x : blocks) b.insert(b.end(), x.begin(), x.end());
    return b;
}

// A server for one case, so that no grant, held request or earlier card value carries over from
// the case before.
struct Fresh {
    AocServer server;
    Fresh() {
        // The port is in place and the list empty before the server is set up, so anything sent
        // during the set-up would show in the test's first count.
        aoc_server_port_set(&kPort);
        g_sent.clear();
        aoc_server_init(&server);
    }
    ~Fresh() {
        // The server is finalized while the test's port is still set; the port goes back to null
        // after that.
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
    // The last block is what is left under a limit, or the meter itself without one: 100 - 40 =
    // 60, 120 over 100 gives 0, and 40 with no limit gives 40. At 0.25 a unit, 40 units are 10.00
    // and the remaining 60 are 15.00. A price of 5 tens makes 3 units 150.00. Seven units at 0.005
    // are 0.035, shown as 0.04, while the tariff keeps its three decimals. A limit of 0 stays a
    // bare "0" even in currency.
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
        // Here 0x20 is the transaction, which the answer must repeat, and not a sub-block's id.
        In(&f.server, 7, {0x20, AOC_READ_VALUES_REQ, c.code, 0});
        ASSERT_TRUE(AnswerReads(&f.server, c.card));
        const auto sent = Take();
        ASSERT_FALSE(sent.empty());
        // The last message is the one compared, because a card over its limit also makes the
        // server send an indication ahead of the answer.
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
    // Byte 2 is 16 when the card's values are known. Byte 3 is 25 once the meter has reached the
    // limit, so 100 of 100 already counts, and 26 below it. A limit of 0 means none, so 40 units
    // over 0 still give 26.
    const Case cases[] = {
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

    // Without values on the card the answer waits for the SIM server to
    // have read the card (or to find none): the card states before do not
    // answer it.
    for (const std::uint8_t state : {0x0B, 0x06, 0x07, 0x0C, 0x0F}) {
        SCOPED_TRACE(::testing::Message() << "card state " << int(state));
        Fresh f;
        // The request is held, not refused: the card has answered the reads, but with no values,
        // and no card state has yet said that this is final.
        In(&f.server, 7, {1, AOC_START_REQ, 0, 0});
        ASSERT_TRUE(AnswerReads(&f.server, NoValues()));
        EXPECT_TRUE(Take().empty());
        // A card state message sets off a new round of three reads by itself, even when the held
        // request stays unanswered after it.
        In(&f.server, 9, {0, 0xEF, 5, 0x2B, 8, 1});  // another card: still being read
        ASSERT_TRUE(AnswerReads(&f.server, NoValues()));
        EXPECT_TRUE(Take().empty());
        In(&f.server, 9, {0, 0xEF, 5, state, 8, 1});
        ASSERT_TRUE(AnswerReads(&f.server, NoValues()));
        const auto sent = Take();
        ASSERT_EQ(sent.size(), 1u);
        // The answer carries transaction 1 of the request held since the start, with 28 in byte 2
        // for a card without values.
        EXPECT_EQ(sent[0].bytes, (Bytes{1, 0x1D, 28, 0}));
        // From then on it is answered at once.
        In(&f.server, 7, {2, AOC_START_REQ, 0, 0});
        // Even when nothing needs to be waited for, the card is read before the request is
        // answered.
        ASSERT_TRUE(AnswerReads(&f.server, NoValues()));
        EXPECT_EQ(Take().size(), 1u);
    }
    {
        // Values read after the PIN: the held answer carries them.
        Fresh f;
        In(&f.server, 7, {1, AOC_START_REQ, 0, 0});
        ASSERT_TRUE(AnswerReads(&f.server, NoValues()));
        In(&f.server, 9, {0, 0xEF, 5, 0x0B, 8, 1});
        ASSERT_TRUE(AnswerReads(&f.server, Units(3, 0)));
        const auto sent = Take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, (Bytes{1, 0x1D, 16, 26}));
    }

    // Requests that come while the card is read wait for the read, are
    // answered in order, and one read follows for them.
    Fresh f;
    In(&f.server, 7, {1, AOC_START_REQ, 0, 0});
    // A copy, not a Take: the three reads must stay in the list for AnswerReads further down.
    const auto first = g_sent;
    In(&f.server, 7, {2, AOC_READ_ALL_REQ, 0, 0});
    In(&f.server, 7, {3, AOC_READ_VALUES_REQ, 0x9F, 0});
    EXPECT_EQ(g_sent.size(), first.size()) << "nothing more sent while the card is read";
    ASSERT_TRUE(AnswerReads(&f.server, Units(5, 0)));
    auto sent = Take();
    // Three answers and then three new reads. The two later requests are served from the read
    // already under way, and share a single read after it.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].bytes, (Bytes{1, 0x1D, 16, 26}));
    EXPECT_EQ(sent[1].bytes, (Bytes{2, AOC_READ_ALL_IND, 0, 0}));
    EXPECT_EQ(sent[2].bytes.at(0), 3);
    EXPECT_EQ(sent[2].bytes.at(1), AOC_READ_VALUES_RESP);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(sent[i].to, 's') << "the read that follows";
    // Drops the three answers and puts the reads back, as AnswerReads accepts a list of exactly
    // three messages.
    g_sent = sent;
    g_sent.erase(g_sent.begin(), g_sent.begin() + 3);
    ASSERT_TRUE(AnswerReads(&f.server, Units(5, 0)));
    EXPECT_TRUE(Take().empty()) << "nothing changed, nothing told";
}
TEST(AocServer, StartAnswerAndWaitingReads) { dialog_test::Run(StartAnswerAndWaitingReads); }

// ---- The PIN2 ----

Bytes Status(std::uint8_t tid, std::uint8_t id, std::uint8_t code, std::uint8_t cause) {
    // Byte 3 is the failure flag and byte 7 the cause, so success is zeros in both: cause 0 gives
    // flag 0, another cause gives flag 1.
    return {tid, id, code, static_cast<std::uint8_t>(cause ? 1 : 0), 0, 0, 0, cause};
}

Bytes Write(std::uint8_t tid, std::uint8_t code, const std::u16string& text, bool no_value = false) {
    // The payload has a fixed size and starts as zeros, which supplies the terminator and the
    // padding. "50" gives size 6 and the bytes 0, '5', 0, '0', 0, 0.
    Bytes b(AOC_WRITE_PAYLOAD, 0);
    b[0] = tid;
    b[1] = AOC_WRITE_REQ;
    b[2] = code;
    b[3] = static_cast<std::uint8_t>(no_value ? 4 : 2 * text.size() + 2);
    // A cleared value is not an empty text: its size is 4 and its first character is 0x00FF. The
    // callers pass an empty text with it, so the loop below leaves the marker alone.
    if (no_value) {
        b[4] = 0x00;
        b[5] = 0xFF;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        b[4 + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        b[5 + 2 * i] = static_cast<std::uint8_t>(text[i]);
    }
    return b;
}

// 0x03 (or 0x04) and the security server's answer to the PIN2 query.
std::vector<Sent> AskThePin2(AocServer* s, std::uint8_t request, const Bytes& security_answer) {
    In(s, 7, {9, request, 0, 0});
    auto sent = Take();
    // An EXPECT with an early return, since a function that returns a value cannot use ASSERT;
    // without the return, sent[0] would be read from an empty list.
    EXPECT_EQ(sent.size(), 1u);
    if (sent.size() != 1) return sent;
    EXPECT_EQ(sent[0].to, 'p');
    EXPECT_EQ(Bytes(sent[0].bytes.begin() + 1, sent[0].bytes.end()), (Bytes{0x0A, 4, 0}));
    Bytes a = security_answer;
    // The server drops a security answer whose transaction is not that of its query, so the byte
    // is copied from the query just caught.
    a[0] = sent[0].bytes[0];
    In(s, 8, a);
    return Take();
}

void ThePin2() {
    struct Case {
        const char* name;
        Bytes answer;  // of the security server, its transaction filled in
        std::uint8_t cause;
    };
    // Id 0x0B grants and 0x0C refuses, with the reason in byte 2. Reasons 16, 15 and 9 are told as
    // cancelled, 8 as blocked, and another one such as 7 as a failed code.
    const Case cases[] = {
        {"given", {0, 0x0B, 0, 0}, 0},
        {"the entry left with back", {0, 0x0C, 16, 0}, AOC_CAUSE_CANCELLED},
        {"the entry left with the end key", {0, 0x0C, 15, 0}, AOC_CAUSE_CANCELLED},
        {"the query given up", {0, 0x0C, 9, 0}, AOC_CAUSE_CANCELLED},
        {"the PIN2 blocked", {0, 0x0C, 8, 0}, AOC_CAUSE_BLOCKED},
        {"refused otherwise", {0, 0x0C, 7, 0}, AOC_CAUSE_CODE_FAILED},
    };
    for (const std::uint8_t request : {AOC_LIMIT_STATUS_REQ, AOC_CURRENCY_STATUS_REQ}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", request " << int(request));
            Fresh f;
            const auto sent = AskThePin2(&f.server, request, c.answer);
            ASSERT_EQ(sent.size(), 1u);
            // The status answer's id is the request's plus 0x13: 0x03 gives 0x16 and 0x04 gives
            // 0x17.
            EXPECT_EQ(sent[0].bytes, Status(9, static_cast<std::uint8_t>(request + 0x13), 0, c.cause));
            // A write goes to the card only with the PIN2.
            In(&f.server, 7, Write(10, AOC_WRITE_LIMIT, u"50"));
            const auto write = Take();
            ASSERT_EQ(write.size(), 1u);
            if (c.cause) {
                EXPECT_EQ(write[0].to, 'c');
                EXPECT_EQ(write[0].bytes, Status(10, AOC_WRITE_RESP, AOC_WRITE_LIMIT, AOC_CAUSE_NOT_GRANTED));
            } else {
                EXPECT_EQ(write[0].to, 's');
                // The grant holds: the other menu is answered at once.
                In(&f.server, 7, {11, static_cast<std::uint8_t>(request ^ 7), 0, 0});
                const auto again = Take();
                ASSERT_EQ(again.size(), 1u);
                EXPECT_EQ(again[0].to, 'c');
                EXPECT_EQ(again[0].bytes.at(AOC_STATUS_FAILED_BYTE), 0);
            }
        }
    }

    // A second query while one waits is refused; an answer of another
    // transaction is dropped; the menus left end the grant.
    Fresh f;
    In(&f.server, 7, {1, AOC_LIMIT_STATUS_REQ, 0, 0});
    const auto query = Take();
    ASSERT_EQ(query.size(), 1u);
    // The refusal must leave the first query untouched: its answer is still accepted below, under
    // transaction 1.
    In(&f.server, 7, {2, AOC_CURRENCY_STATUS_REQ, 0, 0});
    auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Status(2, AOC_CURRENCY_STATUS_RESP, 0, AOC_CAUSE_BUSY));
    In(&f.server, 8, {static_cast<std::uint8_t>(query[0].bytes[0] + 1), 0x0B, 0, 0});
    EXPECT_TRUE(Take().empty());
    In(&f.server, 8, {query[0].bytes[0], 0x0B, 0, 0});
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Status(1, AOC_LIMIT_STATUS_RESP, 0, 0));
    In(&f.server, 7, Write(3, AOC_WRITE_MENUS_LEFT, u""));
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Status(3, AOC_WRITE_RESP, AOC_WRITE_MENUS_LEFT, 0));
    In(&f.server, 7, Write(4, AOC_WRITE_LIMIT, u"50"));
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Status(4, AOC_WRITE_RESP, AOC_WRITE_LIMIT, AOC_CAUSE_NOT_GRANTED));
}
TEST(AocServer, ThePin2) { dialog_test::Run(ThePin2); }

// ---- Writes as the SIM server gets them ----

// A server with the PIN2 given and the card's values read.
void Granted(AocServer* s, const Card& card) {
    // Grants first and reads second. The last Take removes the read-all answer, so a test's first
    // Take afterwards holds just its write's result. A failed ASSERT leaves this helper, not the
    // test that called it.
    AskThePin2(s, AOC_LIMIT_STATUS_REQ, {0, 0x0B, 0, 0});
    In(s, 7, {1, AOC_READ_ALL_REQ, 0, 0});
    ASSERT_TRUE(AnswerReads(s, card));
    Take();
}

Bytes MaxSet(std::uint32_t units) {
    // Byte 0 is 0 because the tests zero the transaction before comparing. 16777215 gives 0, 0xFF,
    // 0xFF, 0xFF in bytes 4 to 7.
    Bytes b = {0, 0x15, 0x15, 0, 0, 0, 0, 0};
    Put32(b, 4, units);
    return b;
}
Bytes PuctSet(const std::string& currency, std::uint16_t price, std::int8_t exponent) {
    // The same places as in the PUCT answer of AnswerReads: the currency from byte 4, the price in
    // 12 and 13, the exponent in 14.
    Bytes b(16, 0);
    b[1] = 0x17, b[2] = 0x13;
    for (std::size_t i = 0; i < currency.size(); ++i) b[5 + 2 * i] = static_cast<std::uint8_t>(currency[i]);
    b[12] = static_cast<std::uint8_t>(price >> 8), b[13] = static_cast<std::uint8_t>(price);
    b[14] = static_cast<std::uint8_t>(exponent);
    return b;
}

void WritesAsTheCardGetsThem() {
    const Card units = Units(40, 0, "EUR");
    // With a price on the card a limit is an amount and is divided by the price: 12.50 / 0.25 = 50
    // units. 0.10 is less than one unit and goes as 1, because 0 would switch the limit off.
    const Card priced = Priced(40, 0, "EUR", 25, -2);
    struct Case {
        const char* name;
        Card card;
        std::uint8_t code;
        std::u16string text;
        bool no_value;
        Bytes to_card;  // empty: refused with a bad value
    };
    // A price is sent as digits and a power of ten: "1,5" is 15 and -1, and "5000" gives up its
    // zeros to become 5 and 3. The digits must fit 12 bits, so 4096 loses its last one and goes as
    // 409 and 1, which is 4090. The exponent reaches down to -7, so eight decimals are refused. A
    // price write keeps the card's currency, and a currency write keeps the price and exponent.
    const Case cases[] = {
        {"a limit in units", units, AOC_WRITE_LIMIT, u"50", false, MaxSet(50)},
        {"the limit off", units, AOC_WRITE_LIMIT, u"", true, MaxSet(0)},
        {"the meter's largest limit", units, AOC_WRITE_LIMIT, u"16777215", false, MaxSet(0xFFFFFF)},
        {"one above it", units, AOC_WRITE_LIMIT, u"16777216", false, {}},
        {"a limit in currency", priced, AOC_WRITE_LIMIT, u"12.50", false, MaxSet(50)},
        {"a limit below one unit's price: one unit", priced, AOC_WRITE_LIMIT, u"0.10", false, MaxSet(1)},
        {"two separators", units, AOC_WRITE_LIMIT, u"1.2.3", false, {}},
        {"a letter", units, AOC_WRITE_LIMIT, u"5x", false, {}},
        {"no digit", units, AOC_WRITE_LIMIT, u".", false, {}},
        {"a price", units, AOC_WRITE_PRICE, u"0.25", false, PuctSet("EUR", 25, -2)},
        {"a price with a comma", units, AOC_WRITE_PRICE, u"1,5", false, PuctSet("EUR", 15, -1)},
        {"a price in thousandths", units, AOC_WRITE_PRICE, u"0.005", false, PuctSet("EUR", 5, -3)},
        {"a price in thousands", units, AOC_WRITE_PRICE, u"5000", false, PuctSet("EUR", 5, 3)},
        {"the largest price of 12 bits", units, AOC_WRITE_PRICE, u"4095", false, PuctSet("EUR", 4095, 0)},
        {"one above it: a digit less", units, AOC_WRITE_PRICE, u"4096", false, PuctSet("EUR", 409, 1)},
        {"a price of zeros: units again", priced, AOC_WRITE_PRICE, u"0.00", false, PuctSet("EUR", 0, 0)},
        {"the price cleared", priced, AOC_WRITE_PRICE, u"", true, PuctSet("EUR", 0, 0)},
        {"seven decimals", units, AOC_WRITE_PRICE, u"0.0000001", false, PuctSet("EUR", 1, -7)},
        {"eight decimals", units, AOC_WRITE_PRICE, u"0.00000001", false, {}},
        {"a currency, with the card's price", priced, AOC_WRITE_CURRENCY, u"GBP", false, PuctSet("GBP", 25, -2)},
        {"a currency of four letters", priced, AOC_WRITE_CURRENCY, u"EURO", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        Granted(&f.server, c.card);
        In(&f.server, 7, Write(20, c.code, c.text, c.no_value));
        auto sent = Take();
        ASSERT_EQ(sent.size(), 1u);
        if (c.to_card.empty()) {
            EXPECT_EQ(sent[0].bytes, Status(20, AOC_WRITE_RESP, c.code, AOC_CAUSE_BAD_VALUE));
            continue;
        }
        ASSERT_EQ(sent[0].to, 's');
        Bytes request = sent[0].bytes;
        const std::uint8_t tid = request[0];
        // Zeroed in the copy for the comparison; sent[0] keeps the real transaction, which the
        // card's answer below needs.
        request[0] = 0;
        EXPECT_EQ(request, c.to_card);
        // The card's answer is the write's; refused, the write fails.
        for (const std::uint8_t status : {std::uint8_t{0x01}, std::uint8_t{0x10}}) {
            if (status == 0x10) {
                // The first write has been answered by now, so the refusal needs a write of its
                // own, under transaction 21.
                In(&f.server, 7, Write(21, c.code, c.text, c.no_value));
                sent = Take();
                ASSERT_EQ(sent.size(), 1u);
            }
            // As with the reads, the card's answer has the request's id plus one and the same byte
            // 2; the status follows in byte 3.
            In(&f.server, 9, {sent[0].bytes[0], static_cast<std::uint8_t>(request[1] + 1), request[2], status});
            sent = Take();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent[0].bytes, Status(status == 0x01 ? 20 : 21, AOC_WRITE_RESP, c.code,
                                            status == 0x01 ? 0 : AOC_CAUSE_CARD_REFUSED));
            // Taken, the values are read again.
            EXPECT_EQ(sent.size(), status == 0x01 ? 4u : 1u);
            if (status == 0x01) {
                // The reads are put back and answered so that the second pass starts with no read
                // under way and an empty list.
                g_sent.assign(sent.begin() + 1, sent.end());
                ASSERT_TRUE(AnswerReads(&f.server, c.card));
                Take();
            }
        }
        (void)tid;
    }

    // The menu's currency, then its price: the price goes with the new
    // currency before the card has been read again.
    Fresh f;
    Granted(&f.server, Priced(40, 0, "EUR", 25, -2));
    In(&f.server, 7, Write(30, AOC_WRITE_CURRENCY, u"GBP"));
    auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    In(&f.server, 9, {sent[0].bytes[0], 0x18, 0x13, 0x01});
    // Throws away the reads that follow the write, leaving them unanswered. The card's last known
    // currency is therefore still EUR, and GBP in the next request can come just from the server's
    // memory of its write.
    Take();
    In(&f.server, 7, Write(31, AOC_WRITE_PRICE, u"2"));
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    Bytes request = sent[0].bytes;
    request[0] = 0;
    EXPECT_EQ(request, PuctSet("GBP", 2, 0));
    // A write while one waits for the card is refused.
    In(&f.server, 7, Write(32, AOC_WRITE_LIMIT, u"9"));
    const auto busy = Take();
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].bytes, Status(32, AOC_WRITE_RESP, AOC_WRITE_LIMIT, AOC_CAUSE_BUSY));
}
TEST(AocServer, WritesAsTheCardGetsThem) { dialog_test::Run(WritesAsTheCardGetsThem); }

// ---- What is told when the card's values change ----

void ChangesAreTold() {
    struct Step {
        const char* name;
        Card card;
        std::vector<Bytes> told;  // the indications, in order, before the answer
    };
    // Only the first three bytes, since the count and the blocks that follow depend on the step;
    // the comparison below cuts the message to this length.
    const Bytes values = {0, AOC_VALUE_CHANGE_IND, AOC_CHANGE_VALUES};
    const auto change = [](std::uint8_t code) { return Bytes{0, AOC_VALUE_CHANGE_IND, code, 0}; };
    // The steps share one server and each is compared with the card before it, so their order
    // matters. A changed limit or currency is told before the values, and reaching or leaving the
    // limit after them. Raising the limit from 50 to 51 is not "limit set", which is told when
    // there was none. Clearing it at the end gives no word about being under the limit, as the
    // step before had already told that.
    const Step steps[] = {
        {"the first read: nothing told", Units(40, 0), {}},
        {"the same values: nothing told", Units(40, 0), {}},
        {"a limit set", Units(40, 50), {change(AOC_CHANGE_LIMIT_SET), values}},
        {"the meter one unit under it", Units(49, 50), {values}},
        {"the meter at it", Units(50, 50), {values, {0, AOC_LIMIT_IND, AOC_AT_LIMIT, 0}}},
        {"currency", Priced(50, 50, "EUR", 1, 0), {change(AOC_CHANGE_CURRENCY), values}},
        {"units again", Units(50, 50), {change(AOC_CHANGE_UNITS), values}},
        {"the limit raised", Units(50, 51), {values, {0, AOC_LIMIT_IND, AOC_UNDER_LIMIT, 0}}},
        {"the limit cleared", Units(50, 0), {change(AOC_CHANGE_LIMIT_CLEARED), values}},
    };
    Fresh f;
    std::uint8_t tid = 40;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        In(&f.server, 7, {++tid, AOC_READ_ALL_REQ, 0, 0});
        ASSERT_TRUE(AnswerReads(&f.server, step.card));
        const auto sent = Take();
        // One more than the indications, for the read-all answer that closes the step.
        ASSERT_EQ(sent.size(), step.told.size() + 1);
        for (std::size_t i = 0; i < step.told.size(); ++i) {
            EXPECT_EQ(sent[i].to, 'i');
            // Cut to the expected length, with the minimum keeping a message that is too short
            // from being read past its end; such a message then fails the comparison.
            const Bytes head(sent[i].bytes.begin(), sent[i].bytes.begin() + std::min<std::size_t>(
                                                                                   sent[i].bytes.size(), step.told[i].size()));
            EXPECT_EQ(head, step.told[i]) << i;
        }
        EXPECT_EQ(sent.back().bytes, (Bytes{tid, AOC_READ_ALL_IND, 0, 0}));
    }
}
TEST(AocServer, ChangesAreTold) { dialog_test::Run(ChangesAreTold); }

// ---- The last call's charge ----

void TheLastCallsCharge() {
    Fresh f;
    // Gives the server a meter of 40 to count from. The call's charge is the difference to the
    // meter read after it, 46 - 40 = 6.
    In(&f.server, 7, {1, AOC_READ_ALL_REQ, 0, 0});
    ASSERT_TRUE(AnswerReads(&f.server, Units(40, 0)));
    Take();
    In(&f.server, 1, {0, 0x0C, 1, 0});  // a call
    EXPECT_TRUE(Take().empty());
    // The end of the call makes the server read the card without a request from a client, so the
    // indication is the sole message afterwards.
    In(&f.server, 1, {0, 0x0C, 0, 0});  // no call any more: the card read again
    ASSERT_TRUE(AnswerReads(&f.server, Units(46, 0)));
    const auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    // Three blocks, without limit and tariff. With no limit set, the last one repeats the meter,
    // 46.
    Bytes expected = {0, AOC_VALUE_CHANGE_IND, AOC_CHANGE_VALUES, 3};
    for (const Bytes& b : {Block(AOC_SB_METER, u"46"), Block(AOC_SB_LAST_CALL, u"6"), Block(AOC_SB_IDLE, u"46")})
        expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(sent[0].bytes, expected);
    // This read finds the same meter again, yet the last call stays at 6: the charge is fixed when
    // the call ends and does not follow later reads.
    In(&f.server, 7, {2, AOC_READ_VALUES_REQ, AOC_READ_LAST_CALL_COST, 0});
    ASSERT_TRUE(AnswerReads(&f.server, Units(46, 0)));
    const auto answer = Take();
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].bytes, Values(2, AOC_READ_LAST_CALL_COST,
                                      {Block(0x20, u"6"), Block(0x21, u"46"), Block(0x22, u"0"), Tariff(u"", u"0"),
                                       Block(0x24, u"46")}));
}
TEST(AocServer, TheLastCallsCharge) { dialog_test::Run(TheLastCallsCharge); }

// ---- Outside input ----

void ShortAndStrayMessagesAreDropped() {
    Fresh f;
    // Shorter than a request: dropped, nothing sent.
    for (const Bytes& b : {Bytes{1, AOC_START_REQ}, Bytes{1, AOC_READ_VALUES_REQ, 0x9F}}) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::copy(b.begin(), b.end(), m);
        ooc_send(&f.server, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m), 7 << 8 | b[1]);
    }
    EXPECT_TRUE(Take().empty());
    // A card answer of no request: dropped, the reads under way still
    // counted.
    In(&f.server, 7, {1, AOC_START_REQ, 0, 0});
    // A copy, so that the three reads are still in the list when AnswerReads needs them.
    const auto reads = g_sent;
    In(&f.server, 9, {static_cast<std::uint8_t>(reads[0].bytes[0] + 7), 0x16, 0x14, 0x01, 0, 0, 0, 9, 0, 0, 0, 0});
    EXPECT_EQ(g_sent.size(), reads.size());
    // Had the stray answer been counted, the server would take the card as read one answer too
    // early, with a meter of 9.
    EXPECT_EQ(f.server.reads_out, 3);
    // A write's text runs to the message's end at most.
    ASSERT_TRUE(AnswerReads(&f.server, Units(1, 0)));
    Take();
    AskThePin2(&f.server, AOC_LIMIT_STATUS_REQ, {0, 0x0B, 0, 0});
    // The size claims 200 bytes but one character follows, without a terminator. The text ends
    // with the message, so "7" is read and 7 units go to the card.
    In(&f.server, 7, {5, AOC_WRITE_REQ, AOC_WRITE_LIMIT, 200, 0, '7'});
    const auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    Bytes request = sent[0].bytes;
    request[0] = 0;
    EXPECT_EQ(request, MaxSet(7));
}
TEST(AocServer, ShortAndStrayMessagesAreDropped) { dialog_test::Run(ShortAndStrayMessagesAreDropped); }

}  // namespace

}  // namespace aoc_server_test
