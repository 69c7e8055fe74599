// The advice-of-charge services behind the SIM server: reads answered from
// the real data cache that each case fills, writes through the upper layer's
// fakes, their parked answers sent when the case plays the upper layer's
// internal answer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_msg.h"
#include "srv_aoc.h"
#include "srv_harness.h"
#include "upl_proc.h"

namespace srv_aoc_test {

namespace {

using srvt::Bytes;

// ---- The upper layer's fakes ----

struct Write {
    // Which of the four fakes recorded the entry, since each one stores its own SIM_UPL_ constant
    // here.
    std::uint16_t id;
    std::uint8_t kind;
    std::uint32_t value;
    // The other three fakes leave this out of their initialisers, so -1 marks a record for which
    // the meter test was not called.
    int meter_held = -1;  // what the increase's test said of the meter
    UplPuct puct{};
};
// Entries stand in call order. A fake records before it returns, so a write refused through g_sent
// is still found here.
std::vector<Write> g_writes;
// What the four fakes return to the service. SetUp puts it back to 1, because one case leaves it
// at 0.
int g_sent = 1;  // 0: the request cannot be built

// Calls the test it was given during the write itself, with the same kind, as the upper layer may
// do before it raises a meter.
int Increase(std::uint8_t kind, std::uint32_t increment, int (*meter_held)(std::uint8_t)) {
    g_writes.push_back({SIM_UPL_ACM_INCREASE, kind, increment, meter_held(kind)});
    return g_sent;
}
int Set(std::uint8_t kind, const std::uint8_t* value4) {
    // The four bytes are read in host order, so the service must already have converted the
    // big-endian field of the request: the bytes 00 01 00 00 have to arrive here as 0x10000.
    std::uint32_t v;
    std::memcpy(&v, value4, sizeof v);
    g_writes.push_back({SIM_UPL_ACM_SET, kind, v});
    return g_sent;
}
int MaxSet(std::uint32_t value) {
    // The request for ACMmax names no meter, so kind is recorded as 0 and the table below expects
    // 0.
    g_writes.push_back({SIM_UPL_ACM_MAX_SET, 0, value});
    return g_sent;
}
int Puct(const std::uint8_t* puct8) {
    Write w{SIM_UPL_PUCT_SET, 0, 0};
    // The whole structure is copied, its last byte included, because the cases compare it with
    // memcmp and a byte left out would go unnoticed.
    std::memcpy(&w.puct, puct8, sizeof w.puct);
    g_writes.push_back(w);
    return g_sent;
}

// A reference into the live cache record, not a copy: what a case puts here is what the services
// read at the next request.
SimCacheItems& Items() { return sim_cache_record()->items; }

// The length comes from the cache's item and not from the data, so data must point to at least
// sizeof item bytes. That is why Service5 hands over a whole table although it sets a single byte
// of it.
template <class T>
void Fill(T& item, const void* data, std::uint32_t valid_a) {
    sim_cache_fill(&item, data, sizeof item, valid_a, 0);
}

// Without second the second meter is left as it was, not marked absent. A case that needs it
// missing must not have filled it before.
void Meters(std::uint32_t first, std::uint32_t max, bool second = false, std::uint32_t second_value = 0) {
    Fill(Items().acm1, &first, SIM_VA_ACM);
    Fill(Items().acm_max, &max, SIM_VA_ACMMAX);
    if (second) Fill(Items().acm2, &second_value, SIM_VA_ACM2);
}

// Service 5 allocated and activated (or not).
void Service5(bool active) {
    std::uint8_t sst[12] = {};
    // The service table has two bits for a service and four services in a byte, so service 5 is
    // the lowest pair of byte 1: (5 - 1) / 4 = 1, remainder 0. Bit 0 says allocated, bit 1
    // activated, hence 0x03 against 0x01.
    sst[1] = active ? 0x03 : 0x01;
    Fill(Items().sst, sst, SIM_VA_SST);
}

class SrvAocTest : public srvt::SrvTest {
protected:
    void SetUp() override {
        SrvTest::SetUp();
        g_writes.clear();
        // Needed before each case, since AWriteThatCannotBeSentIsAnsweredAtOnce ends with 0 here
        // and the next case's writes would all be refused.
        g_sent = 1;
        const SrvAocUpl upl{Increase, Set, MaxSet, Puct};
        srv_aoc_upl_set(&upl);
        srv_aoc_install();
    }
    void TearDown() override {
        srv_aoc_upl_set(nullptr);
        SrvTest::TearDown();
    }
};

// ---- Writes ----

TEST_F(SrvAocTest, WritesAreAnsweredWithTheUpperLayersResult) {
    // Matches the value-initialised puct of a Write that is no PUCT, so the same memcmp can serve
    // all the rows.
    const UplPuct no_puct{};
    const struct Case {
        const char* name;
        // Byte 0 comes back unchanged in the answer, byte 1 comes back one higher and byte 2
        // unchanged. Values are big-endian from byte 4: 0, 0, 0x01, 0x2C is 300. For an increase
        // or a set the meter's kind follows in byte 8.
        Bytes request;
        std::uint16_t upl_id;
        std::uint8_t kind;
        std::uint32_t value;
        // Taken from a request with four 16-bit characters in bytes 4 to 11, the price in 12 and
        // 13 and a signed exponent in 14: 0x01, 0x23, 0xFE becomes 0x123 and -2.
        UplPuct puct;
        std::uint16_t internal;  // the upper layer's answer
        // The cause the upper layer reports. The service translates it into the answer's byte 3,
        // so UI_SIM_ACM_MAX_VALUE_REACHED is expected as 0x19 and UI_SIM_UPDATE_IMPOSSIBLE as
        // 0x10.
        std::uint8_t cause;
        Bytes answer;
    } cases[] = {
        {"increase", {1, 0x15, 0x12, 0, 0, 0, 0x01, 0x2C, 0}, SIM_UPL_ACM_INCREASE, 0, 300, no_puct, 0x0722,
         UI_SIM_ACM_INC_OK, {1, 0x16, 0x12, 0x01}},
        {"increase beyond ACMmax", {2, 0x15, 0x12, 0, 0x00, 0x12, 0x34, 0x56, 0}, SIM_UPL_ACM_INCREASE, 0,
         0x123456, no_puct, 0x0722, UI_SIM_ACM_MAX_VALUE_REACHED, {2, 0x16, 0x12, 0x19}},
        {"increase of the second meter", {3, 0x15, 0x12, 0, 0, 0, 0, 7, 1}, SIM_UPL_ACM_INCREASE, 1, 7, no_puct,
         0x0722, UI_SIM_UPDATE_IMPOSSIBLE, {3, 0x16, 0x12, 0x10}},
        {"set both meters", {4, 0x15, 0x13, 0, 0x00, 0x01, 0x00, 0x00, 2}, SIM_UPL_ACM_SET, 2, 0x10000, no_puct,
         0x0717, UI_SIM_ACM_SET_OK, {4, 0x16, 0x13, 0x01}},
        {"set refused", {5, 0x15, 0x13, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}, SIM_UPL_ACM_SET, 0, 0xFFFFFFFF, no_puct,
         0x0717, UI_SIM_COMMUNICATION_ERROR, {5, 0x16, 0x13, 0x0F}},
        {"ACMmax", {6, 0x15, 0x15, 0, 0x80, 0x00, 0x12, 0x34}, SIM_UPL_ACM_MAX_SET, 0, 0x80001234, no_puct, 0x0718,
         UI_SIM_ACM_MAX_VALUE_SET_OK, {6, 0x16, 0x15, 0x01}},
        {"PUCT", {7, 0x17, 0x13, 0, 0, 'E', 0, 'U', 0, 'R', 0, 0, 0x01, 0x23, 0xFE}, SIM_UPL_PUCT_SET, 0, 0,
         UplPuct{{'E', 'U', 'R', 0}, 0x123, -2, 0}, 0x071A, UI_SIM_PUCT_SET_OK, {7, 0x18, 0x13, 0x01}},
        // A currency of more than 3 characters keeps 3; one outside 8 bits
        // becomes '?'.
        {"PUCT, long currency", {8, 0x17, 0x13, 0, 0x20, 0xAC, 0, 'A', 0, 'B', 0, 'C', 0x00, 0x05, 0x03},
         SIM_UPL_PUCT_SET, 0, 0, UplPuct{{'?', 'A', 'B', 0}, 5, 3, 0}, 0x071A, UI_SIM_UPDATE_IMPOSSIBLE,
         {8, 0x18, 0x13, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ready();
        // The second meter has to be in the cache here. Without it the row that increases meter 1
        // would be refused at once and never reach the fake.
        Meters(10, 100, true, 20);
        g_writes.clear();
        Request(c.request);
        // An assertion that stops the case, because the lines below index the first element.
        ASSERT_EQ(g_writes.size(), 1u);
        EXPECT_EQ(g_writes[0].id, c.upl_id);
        EXPECT_EQ(g_writes[0].kind, c.kind);
        EXPECT_EQ(g_writes[0].value, c.value);
        EXPECT_EQ(std::memcmp(&g_writes[0].puct, &c.puct, sizeof c.puct), 0);
        // The answer waits for the upper layer; other internal answers do
        // not take it.
        EXPECT_TRUE(replies.empty());
        for (std::uint16_t other : {0x0722, 0x0717, 0x0718, 0x071A}) {
            // The wrong events carry a successful cause, so a service that took one of them would
            // send a visible answer with status 0x01 and fail the next check.
            if (other != c.internal) Event(other, UI_SIM_ACM_INC_OK);
        }
        EXPECT_TRUE(replies.empty());
        Event(c.internal, c.cause);
        EXPECT_EQ(NextReply(), c.answer);
        EXPECT_TRUE(replies.empty());
        // The references taken of the requester while its answer was parked must all be given back
        // once the answer has gone.
        EXPECT_EQ(requester.references, 0);
    }
}

TEST_F(SrvAocTest, IncreasesThatNeedNoCardCommandAreAnsweredAtOnce) {
    Ready();
    Meters(10, 100);  // no second meter
    // A real increase waits for the card.
    Request({1, 0x15, 0x12, 0, 0, 0, 0, 9, 0});
    // This increase stays parked while the three requests below are answered, which shows that an
    // immediate answer does not disturb the queue.
    ASSERT_EQ(g_writes.size(), 1u);
    EXPECT_TRUE(replies.empty());
    // By 0, and of the second meter, which the cache does not hold: answered
    // at once, nothing for the upper layer, the parked answer left alone.
    Request({2, 0x15, 0x12, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(NextReply(), (Bytes{2, 0x16, 0x12, 0x01}));
    Request({3, 0x15, 0x12, 0, 0, 0, 0, 5, 1});
    EXPECT_EQ(NextReply(), (Bytes{3, 0x16, 0x12, 0x10}));
    // An increase by 0 succeeds for a meter that is held, but the missing meter counts first: this
    // answer is 0x10 and not the 0x01 of request 2.
    Request({4, 0x15, 0x12, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(NextReply(), (Bytes{4, 0x16, 0x12, 0x10}));
    EXPECT_EQ(g_writes.size(), 1u);
    // The server stays ready.
    EXPECT_EQ(server->state, SIM_SRV_STATE_READY);
    // Releases request 1, parked since the start of the case. Its number in the answer shows that
    // none of the later requests took its place.
    Event(0x0722, UI_SIM_ACM_MAX_VALUE_REACHED);
    EXPECT_EQ(NextReply(), (Bytes{1, 0x16, 0x12, 0x19}));
    EXPECT_EQ(srv_aoc_meter_held(0), 1);
    EXPECT_EQ(srv_aoc_meter_held(1), 0);
    // Kind 2 means both meters when a value is set, but it is no meter of its own, so the test
    // answers 0 even though the first one is held.
    EXPECT_EQ(srv_aoc_meter_held(2), 0);
}

TEST_F(SrvAocTest, TwoWritesOfOneKindAreAnsweredInTheirOrder) {
    Ready();
    Meters(0, 0);
    Request({1, 0x15, 0x13, 0, 0, 0, 0, 1, 0});
    Request({2, 0x15, 0x13, 0, 0, 0, 0, 2, 0});
    Request({3, 0x15, 0x15, 0, 0, 0, 0, 3});
    // The upper layer answers the write sent last first. The kinds are parked apart, so request 3
    // is answered before 1 and 2.
    Event(0x0718, UI_SIM_UPDATE_IMPOSSIBLE);
    // Two answers of one kind have nothing but their order to tell them apart: the first event
    // goes to request 1 with success, the second to request 2 with the failure.
    Event(0x0717, UI_SIM_ACM_SET_OK);
    Event(0x0717, UI_SIM_UPDATE_IMPOSSIBLE);
    EXPECT_EQ(NextReply(), (Bytes{3, 0x16, 0x15, 0x10}));
    EXPECT_EQ(NextReply(), (Bytes{1, 0x16, 0x13, 0x01}));
    EXPECT_EQ(NextReply(), (Bytes{2, 0x16, 0x13, 0x10}));
    // An internal answer with nothing parked is dropped.
    Event(0x0717, UI_SIM_ACM_SET_OK);
    EXPECT_TRUE(replies.empty());
}

TEST_F(SrvAocTest, AWriteThatCannotBeSentIsAnsweredAtOnce) {
    Ready();
    Meters(10, 100);
    g_sent = 0;
    std::uint8_t memory = 0;
    // The expected status is looked up in the server's own table, so the case checks that the
    // cause is a memory problem without fixing its code here.
    sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, UI_SIM_MEMORY_PROBLEM, &memory, nullptr);
    // One request for each of the four fakes. The increase is by 9 on a meter that is held, as an
    // increase by 0 would be answered without calling the fake.
    for (const Bytes& r : {Bytes{1, 0x15, 0x12, 0, 0, 0, 0, 9, 0}, Bytes{1, 0x15, 0x13, 0, 0, 0, 0, 9, 0},
                           Bytes{1, 0x15, 0x15, 0, 0, 0, 0, 9},
                           Bytes{1, 0x17, 0x13, 0, 0, 'X', 0, 0, 0, 0, 0, 0, 0, 1, 0}}) {
        Request(r);
        EXPECT_EQ(NextReply(), (Bytes{1, static_cast<std::uint8_t>(r[1] + 1), r[2], memory}));
    }
    // Nothing was left parked.
    for (std::uint16_t e : {0x0722, 0x0717, 0x0718, 0x071A}) Event(e, UI_SIM_ACM_INC_OK);
    EXPECT_TRUE(replies.empty());
}

// ---- Reads ----

TEST_F(SrvAocTest, ReadsBeforeTheFilesAreKnownAnswer24) {
    Ready();
    const struct {
        // An unknown value does not shorten the answer: the value bytes are there and read 0. The
        // read of a meter also echoes the kind it was asked for, in byte 8.
        Bytes request, answer;
    } cases[] = {
        {{1, 0x15, 0x14, 0}, {1, 0x16, 0x14, 0x24, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 0x15, 0x14, 1}, {1, 0x16, 0x14, 0x24, 0, 0, 0, 0, 1, 0, 0, 0}},
        {{1, 0x15, 0x16}, {1, 0x16, 0x16, 0x24, 0, 0, 0, 0}},
        {{1, 0x15, 0x17}, {1, 0x16, 0x17, 0x24, 0}},
        {{1, 0x17, 0x14}, Bytes{1, 0x18, 0x14, 0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 0x39, 0x43}, {1, 0x3A, 0x43, 0x24, 0}},
        {{1, 0x39, 0x45}, {1, 0x3A, 0x45, 0x24, 0}},
    };
    for (const auto& c : cases) {
        Request(c.request);
        EXPECT_EQ(NextReply(), c.answer) << ::testing::PrintToString(c.request);
    }
    EXPECT_TRUE(g_writes.empty());
}

TEST_F(SrvAocTest, ReadsOfKnownValues) {
    Ready();
    // The bytes of the values differ, so a swapped order or a mixed-up meter shows: 0x00123456
    // must be sent as 00 12 34 56.
    Meters(0x00123456, 0x00ABCDEF, true, 0x00000102);
    const std::uint8_t op = 0x5A;
    Fill(Items().byte_6f9b, &op, SIM_VA_6F9B);
    // The exponent -3 is sent as 0xFD, and the price 0x0FED as 0x0F, 0xED. The two characters fill
    // half of the currency field and the rest stays 0.
    const UplPuct puct{{'D', 'M', 0, 0}, 0x0FED, -3, 0};
    std::uint8_t puct8[8];
    std::memcpy(puct8, &puct, sizeof puct8);
    Fill(Items().puct, puct8, SIM_VA_PUCT);
    const std::uint8_t aoc[3] = {0x11, 0x22, 0x33};
    // Copied in directly instead of through Fill, since these bytes have no validity bit set here.
    // Service 5 in the table below decides whether they count as known.
    std::memcpy(Items().aoc, aoc, sizeof aoc);
    Service5(true);
    const struct {
        Bytes request, answer;
    } cases[] = {
        {{1, 0x15, 0x14, 0}, {1, 0x16, 0x14, 0x01, 0x00, 0x12, 0x34, 0x56, 0, 0, 0, 0}},
        {{2, 0x15, 0x14, 1}, {2, 0x16, 0x14, 0x01, 0x00, 0x00, 0x01, 0x02, 1, 0, 0, 0}},
        // A kind of neither meter: not known, echoed.
        {{3, 0x15, 0x14, 2}, {3, 0x16, 0x14, 0x24, 0, 0, 0, 0, 2, 0, 0, 0}},
        {{4, 0x15, 0x16}, {4, 0x16, 0x16, 0x01, 0x00, 0xAB, 0xCD, 0xEF}},
        {{5, 0x15, 0x17}, {5, 0x16, 0x17, 0x01, 0x5A}},
        {{6, 0x17, 0x14}, {6, 0x18, 0x14, 0x01, 0, 'D', 0, 'M', 0, 0, 0, 0, 0x0F, 0xED, 0xFD, 0}},
        {{7, 0x39, 0x43}, {7, 0x3A, 0x43, 0x01, 0x11}},
        {{8, 0x39, 0x44}, {8, 0x3A, 0x44, 0x01, 0x22}},
        {{9, 0x39, 0x45}, {9, 0x3A, 0x45, 0x01, 0x33}},
    };
    for (const auto& c : cases) {
        Request(c.request);
        EXPECT_EQ(NextReply(), c.answer) << ::testing::PrintToString(c.request);
    }
    // The settings bytes are known only while service 5 is activated.
    Service5(false);
    // The byte 0x33 is still in the cache from before. The answer must nevertheless give 0x24 and
    // 0, not the old value.
    Request({10, 0x39, 0x45});
    EXPECT_EQ(NextReply(), (Bytes{10, 0x3A, 0x45, 0x24, 0}));
    // A currency of 3 characters fills the field up to its terminator.
    const UplPuct full{{'E', 'U', 'R', 0}, 1, 0, 0};
    std::memcpy(puct8, &full, sizeof puct8);
    Fill(Items().puct, puct8, SIM_VA_PUCT);
    Request({11, 0x17, 0x14});
    EXPECT_EQ(NextReply(), (Bytes{11, 0x18, 0x14, 0x01, 0, 'E', 0, 'U', 0, 'R', 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(requester.references, 0);
}

// ---- Short requests ----

TEST_F(SrvAocTest, RequestsShorterThanTheirFieldsAreAnsweredUnknownUnread) {
    Ready();
    // Meter 0 is held, so the increase by 1 among the requests below goes to the upper layer when
    // it has its full length.
    Meters(10, 100);
    const struct {
        Bytes at_limit;  // every field the service reads; one byte less is short
    } cases[] = {
        {{1, 0x15, 0x12, 0, 0, 0, 0, 1, 0}}, {{1, 0x15, 0x13, 0, 0, 0, 0, 1, 0}}, {{1, 0x15, 0x15, 0, 0, 0, 0, 1}},
        {{1, 0x15, 0x14, 0}}, {{1, 0x17, 0x13, 0, 0, 'A', 0, 0, 0, 0, 0, 0, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.at_limit));
        Bytes short_request(c.at_limit.begin(), c.at_limit.end() - 1);
        g_writes.clear();
        Request(short_request);
        // The refusal is the bare four-byte header with status 0xFA, without the value bytes that
        // an unknown value would still carry.
        EXPECT_EQ(NextReply(), (Bytes{1, static_cast<std::uint8_t>(c.at_limit[1] + 1), c.at_limit[2], 0xFA}));
        EXPECT_TRUE(g_writes.empty());
        // The same request with its last byte back is served, which pins the limit from both
        // sides.
        Request(c.at_limit);
        // The meter read is the one request in the table that is answered at once. The others are
        // writes and stay parked to the end of the case, so no answer of theirs gets in front of
        // the next row's refusal.
        if (c.at_limit[2] == 0x14) {
            EXPECT_EQ(NextReply().size(), 12u);
        } else {
            EXPECT_EQ(g_writes.size(), 1u);
            EXPECT_TRUE(replies.empty());
        }
    }
    // The reads without fields need the header only.
    const struct {
        Bytes request;
        // 0x01 for ACMmax, which Meters has filled, and 0x24 for the values this case has not put
        // in the cache.
        std::uint8_t status;
    } headers[] = {{{2, 0x15, 0x16}, 0x01}, {{2, 0x15, 0x17}, 0x24}, {{2, 0x17, 0x14}, 0x24}, {{2, 0x39, 0x43}, 0x24}};
    for (const auto& h : headers) {
        Request(h.request);
        const Bytes answer = NextReply();
        ASSERT_GE(answer.size(), 4u);
        EXPECT_EQ(answer[3], h.status);
    }
    EXPECT_TRUE(replies.empty());
}

}  // namespace

}  // namespace srv_aoc_test
