// The SIM character driver in this process: what it hands to the card and
// which events it posts for the card's bytes, fed block by block and byte
// by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sim_drv.h"

namespace sim_drv_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Event {
    std::uint8_t kind;
    Bytes bytes;
    bool operator==(const Event&) const = default;
};

std::vector<Bytes> g_sent;  // transmit records, whole
std::vector<Event> g_events;

void Keep(const std::uint8_t* record, std::uint32_t length) { g_sent.emplace_back(record, record + length); }

void Collect(sim_drv_event* e) {
    g_events.push_back({e->kind, Bytes(e->bytes, e->bytes + e->count)});
    if (e != &sim_drv_sent_event) os_block_dealloc(e);
}

// The card's bytes in blocks {16-bit count, kind 1, bytes}.
void Card(const Bytes& bytes) {
    Bytes block(3 + bytes.size());
    const auto n = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(block.data(), &n, 2);
    block[2] = 1;
    std::copy(bytes.begin(), bytes.end(), block.begin() + 3);
    EXPECT_EQ(sim_drv_receive(block.data(), static_cast<std::uint32_t>(block.size())), bytes.size());
}

Bytes Record(const Bytes& bytes) {
    Bytes r{static_cast<std::uint8_t>(bytes.size())};
    r.insert(r.end(), bytes.begin(), bytes.end());
    return r;
}

class SimDriver : public ::testing::Test {
protected:
    void SetUp() override {
        sim_drv_reset_for_test();
        sim_drv_transmit_use(Keep);
        sim_drv_event_sink_use(Collect);
        g_sent.clear();
        g_events.clear();
    }
    void TearDown() override {
        sim_drv_transmit_use(nullptr);
        sim_drv_event_sink_use(nullptr);
    }
    void AtrStart() {
        sim_drv_idle();
        sim_drv_counters_reset();
        EXPECT_EQ(sim_drv_atr_start(), 1);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0], (Bytes{1, 0, 3, 1}));  // the reset request
        g_sent.clear();
    }
};

// The answer to reset ends where its structure says: after T0's groups, the
// historical bytes and, when a TD names a protocol other than T=0, TCK; at
// the latest after 33 bytes. Fed a byte at a time, the event comes at the
// last byte and not before.
TEST_F(SimDriver, AnswerToResetEndsAsItsStructureSays) {
    Bytes hist15(15);
    for (unsigned i = 0; i < 15; ++i) hist15[i] = static_cast<std::uint8_t>(0x40 + i);
    Bytes long22 = {0x3B, 0x9F, 0x96, 0x80, 0x1F, 0xC7};
    long22.insert(long22.end(), hist15.begin(), hist15.end());
    long22.push_back(0x5A);  // TCK
    Bytes t0_groups = {0x3B, 0xF2, 0x11, 0x00, 0xFF, 0x40, 0x0A, 0xAA, 0xBB};  // TA1 TB1 TC1 TD1, TC2, 2 hist
    Bytes capped(40, 0x3B);  // TS, then T0 0x3B: TA1 TB1, 11 historical, TD chain of 0x3B... cut at 33
    capped[1] = 0xFF;
    for (std::size_t i = 2; i < capped.size(); ++i) capped[i] = 0xF0;
    struct Case {
        const char* what;
        Bytes atr;
        std::size_t length;  // of the answer the event carries
    } cases[] = {
        {"3B 00", {0x3B, 0x00}, 2},
        {"TD2 names protocol 15: TCK follows", long22, 22},
        {"T=0 only: no TCK", t0_groups, 9},
        {"a chain past 33 bytes", capped, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtrStart();
        g_events.clear();
        for (std::size_t i = 0; i < c.atr.size(); ++i) {
            Card({c.atr[i]});
            if (i + 1 < c.length) EXPECT_TRUE(g_events.empty()) << "after byte " << i;
            if (i + 1 == c.length) {
                ASSERT_EQ(g_events.size(), 1u);
                EXPECT_EQ(g_events[0], (Event{SIM_DRV_EV_ATR, Bytes(c.atr.begin(), c.atr.begin() + c.length)}));
            }
        }
        // What comes after the answer belongs to no answer.
        EXPECT_EQ(g_events.size(), 1u);
        EXPECT_EQ(sim_drv_state(), SIM_DRV_DELIVERED);
    }
}

// T=0: NULL bytes only ask for time; a status word first ends after SW2; a
// procedure byte first collects the expected count. The answer may come in
// any blocks.
TEST_F(SimDriver, T0AnswersByTheirFirstByte) {
    struct Case {
        const char* what;
        std::uint16_t expected;
        std::vector<Bytes> blocks;
        Event event;
    } cases[] = {
        {"60 60 90 00", 3, {{0x60, 0x60, 0x90, 0x00}}, {SIM_DRV_EV_STATUS, {0x90, 0x00}}},
        {"NULLs in blocks of their own", 3, {{0x60}, {0x60}, {0x90}, {0x00}}, {SIM_DRV_EV_STATUS, {0x90, 0x00}}},
        {"READ BINARY of 2", 5, {{0xB0, 0x12, 0x34, 0x90, 0x00}}, {SIM_DRV_EV_PROCEDURE, {0xB0, 0x12, 0x34, 0x90, 0x00}}},
        {"status word where data were expected", 12, {{0x6B}, {0x00}}, {SIM_DRV_EV_STATUS, {0x6B, 0x00}}},
        {"procedure byte of a data command", 1, {{0xA4}}, {SIM_DRV_EV_PROCEDURE, {0xA4}}},
        {"a zero first byte is dropped", 3, {{0x00, 0x9F, 0x0F}}, {SIM_DRV_EV_STATUS, {0x9F, 0x0F}}},
    };
    const Bytes header = Record({0xA0, 0xB0, 0x00, 0x00, 0x02});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_sent.clear();
        g_events.clear();
        ASSERT_EQ(sim_drv_send(header.data(), c.expected, SIM_DRV_MODE_T0), 1);
        // The bytes went to the card as one record, announced by kind 7.
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0], (Bytes{5, 0, 1, 0xA0, 0xB0, 0x00, 0x00, 0x02}));
        ASSERT_EQ(g_events.size(), 1u);
        EXPECT_EQ(g_events[0], (Event{SIM_DRV_EV_SENT, {}}));
        EXPECT_EQ(sim_drv_state(), SIM_DRV_WAITING);
        for (const Bytes& b : c.blocks) Card(b);
        ASSERT_EQ(g_events.size(), 2u);
        EXPECT_EQ(g_events[1], c.event);
        EXPECT_EQ(sim_drv_state(), SIM_DRV_DELIVERED);
    }
}

TEST_F(SimDriver, RawAnswersCollectTheExpectedCount) {
    const Bytes pps = Record({0xFF, 0x10, 0x95, 0x7A});
    ASSERT_EQ(sim_drv_send(pps.data(), 4, SIM_DRV_MODE_RAW), 1);
    Card({0xFF, 0x10});
    EXPECT_EQ(g_events.size(), 1u);  // only the kind 7
    Card({0x95, 0x7A});
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1], (Event{SIM_DRV_EV_RAW, {0xFF, 0x10, 0x95, 0x7A}}));
}

// The refusals post nothing and send nothing; the limits are taken at
// their edge.
TEST_F(SimDriver, SendsOutsideTheLimitsAreRefused) {
    const Bytes header = Record({0xA0, 0xF2, 0x00, 0x00, 0x16});
    const Bytes empty = {0};
    struct Case {
        const char* what;
        const Bytes* record;
        std::uint16_t expected;
        std::uint8_t mode;
        int result;
    } cases[] = {
        {"expected 260", &header, 260, SIM_DRV_MODE_T0, 1},
        {"expected 261", &header, 261, SIM_DRV_MODE_T0, 0},
        {"expected 0", &header, 0, SIM_DRV_MODE_T0, 0},
        {"mode 2", &header, 3, 2, 0},
        {"no bytes", &empty, 3, SIM_DRV_MODE_T0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_sent.clear();
        g_events.clear();
        EXPECT_EQ(sim_drv_send(c.record->data(), c.expected, c.mode), c.result);
        EXPECT_EQ(g_sent.size(), static_cast<std::size_t>(c.result));
        EXPECT_EQ(g_events.size(), static_cast<std::size_t>(c.result));
    }
}

// Card bytes are outside input: a block's count is bounded by the block and
// by the input block; bytes with no answer to go to are dropped; an answer
// never grows past 260 bytes.
TEST_F(SimDriver, CardBlocksAreBoundedAndStrayBytesDropped) {
    // Nothing asked for yet.
    Card({0x90, 0x00});
    EXPECT_TRUE(g_events.empty());
    // A count beyond its block takes only the block's bytes.
    const Bytes header = Record({0xA0, 0xB0, 0x00, 0x00, 0x00});
    ASSERT_EQ(sim_drv_send(header.data(), 3, SIM_DRV_MODE_T0), 1);
    const std::uint8_t lying[] = {200, 0, 1, 0x90, 0x00};
    EXPECT_EQ(sim_drv_receive(lying, sizeof lying), 2u);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1], (Event{SIM_DRV_EV_STATUS, {0x90, 0x00}}));
    // After the answer: dropped.
    Card({0x90, 0x00});
    EXPECT_EQ(g_events.size(), 2u);
    // The longest answer: 260 bytes in a block of 300, the rest dropped.
    g_events.clear();
    ASSERT_EQ(sim_drv_send(header.data(), 260, SIM_DRV_MODE_T0), 1);
    Bytes big(300, 0x11);
    big[0] = 0xB0;
    Card(Bytes(big.begin(), big.begin() + 262));  // 262: the input block, whole
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1].kind, SIM_DRV_EV_PROCEDURE);
    EXPECT_EQ(g_events[1].bytes.size(), 260u);
    Bytes block(3 + big.size());
    const auto n = static_cast<std::uint16_t>(big.size());
    std::memcpy(block.data(), &n, 2);
    block[2] = 1;
    std::copy(big.begin(), big.end(), block.begin() + 3);
    ASSERT_EQ(sim_drv_send(header.data(), 260, SIM_DRV_MODE_T0), 1);
    EXPECT_EQ(sim_drv_receive(block.data(), static_cast<std::uint32_t>(block.size())), SIM_DRV_INPUT_MAX);
    // A short block head is no block.
    EXPECT_EQ(sim_drv_receive(block.data(), 2), 0u);
}

TEST_F(SimDriver, WaitingTimeIsSixteenTimesTheValue) {
    sim_drv_wwt_set(621);
    EXPECT_EQ(sim_drv_waiting_time(), 9936);
    sim_drv_wwt_set(0);
    EXPECT_EQ(sim_drv_waiting_time(), 9936);
    sim_drv_wwt_set(1);
    EXPECT_EQ(sim_drv_waiting_time(), 16);
}

}  // namespace

}  // namespace sim_drv_test
