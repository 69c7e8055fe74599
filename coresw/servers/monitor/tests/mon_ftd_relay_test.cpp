// Relayed field-test items on a fake timer and fake link: what goes to the
// peer and to the time server, the answers built from theirs, the local
// answers when a send fails or no answer comes within the bound, the stop
// relay and bad answers of the peer.
#include <gtest/gtest.h>

#include <vector>

#include "mon_ftd.h"

namespace mon_ftd_relay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
    void* proxy;
    std::uint32_t time;
    Bytes bytes;
};

std::vector<Sent> sent;
std::vector<Bytes> to_peer;
unsigned time_requests = 0;
bool link_up = true;
std::uint32_t now = 0;
std::uint32_t due[2] = {};  // 0: stopped
unsigned kept = 0, released = 0;

const MonFtdOps kOps = {
    [](MonFtdEngine*, void* proxy, const Bytes& bytes) { sent.push_back({proxy, now, bytes}); },
    [](MonFtdEngine*, void* proxy) { ++kept; return proxy; },
    [](MonFtdEngine*, void*) { ++released; },
    [](MonFtdEngine*, void* a, void* b) { return a == b; },
    [](MonFtdEngine*, std::uint16_t) {},
    [](MonFtdEngine*) {},
    [](MonFtdEngine*) { return std::uint16_t{0}; },
};

const MonFtdRelayOps kRelay = {
    [](const Bytes& payload) {
        if (link_up) to_peer.push_back(payload);
        return link_up;
    },
    [] {
        ++time_requests;
        return true;
    },
    [](unsigned which, std::uint16_t ticks) { due[which] = now + ticks; },
    [](unsigned which) { due[which] = 0; },
};

const MonFtdItem kItems[] = {
    {0x0E00, 10, 7, 0, mon_ftd_relayed_value},      {0x0E01, 4, 7, 0xFFFF, mon_ftd_relayed_value},
    {0x0E02, 4, 7, 0xFFFF, mon_ftd_relayed_value},  {0xFF20, 4, 7, 0xFFFF, mon_ftd_relayed_value},
    {0x0F28, 9, 7, 0, mon_ftd_time_reset_value},
};

int a, b;  // two requesters

class MonFtdRelay : public ::testing::Test {
protected:
    void SetUp() override {
        sent.clear();
        to_peer.clear();
        time_requests = 0;
        link_up = true;
        now = due[0] = due[1] = 0;
        kept = released = 0;
        mon_ftd_init(&engine, kItems, 5, &kOps);
        mon_ftd_relay_init(&kRelay);
    }
    void TearDown() override { mon_ftd_relay_clear(&engine); }
    void advance(std::uint32_t to) {
        for (unsigned w = 0; w < 2; ++w)
            if (due[w] && due[w] <= to) {
                now = due[w];
                due[w] = 0;
                mon_ftd_relay_timeout(&engine, w);
            }
        now = to;
    }
    static Bytes req(std::uint8_t sub, std::initializer_list<std::uint16_t> ids) {
        Bytes m = {7, 0xF0, sub, static_cast<std::uint8_t>(ids.size())};
        for (std::uint16_t id : ids) m.insert(m.end(), {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
        return m;
    }
    // Like the server: a request the relay does not keep goes to the engine.
    void data(void* who, std::initializer_list<std::uint16_t> ids) {
        const Bytes m = req(4, ids);
        if (!mon_ftd_relay_data(&engine, m.data(), static_cast<std::uint32_t>(m.size()), who))
            mon_ftd_data_req(&engine, m.data(), static_cast<std::uint32_t>(m.size()), who);
    }
    void stop(void* who, std::initializer_list<std::uint16_t> ids) {
        const Bytes m = req(8, ids);
        if (!mon_ftd_relay_stop(&engine, m.data(), static_cast<std::uint32_t>(m.size()), who))
            mon_ftd_data_ind_req(&engine, m.data(), static_cast<std::uint32_t>(m.size()), who);
    }
    void answer(std::uint16_t key, const Bytes& payload) {
        EXPECT_TRUE(mon_ftd_relay_answer(&engine, key, payload.data(), static_cast<std::uint32_t>(payload.size())));
    }
    MonFtdEngine engine;
};

TEST_F(MonFtdRelay, PeerAnswerFillsTheKeptRequestWhichStaysForLaterAnswers) {
    data(&a, {0x0E01, 0x1234});
    ASSERT_EQ(to_peer.size(), 1u);
    EXPECT_EQ(to_peer[0], (Bytes{7, 0x18, 20, 1, 0x0E, 0x01}));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(due[MON_FTD_RELAY_PEER], 600u);
    now = 40;
    answer(0xD719, {7, 0x19, 1, 0, 0x0E, 0x01, 6, 0xA1, 0xA2, 0xA3});
    EXPECT_EQ(due[MON_FTD_RELAY_PEER], 0u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].proxy, &a);
    EXPECT_EQ(sent[0].bytes,
              (Bytes{7, 0xF0, 5, 2, 0x0E, 0x01, 8, 0xA1, 0xA2, 0xA3, 0, 0, 0, 0, 8, 0, 0x12, 0x34, 1, 0}));
    // The cache is cleared after each answer; a later answer is relayed too.
    advance(5000);
    EXPECT_EQ(sent.size(), 1u);
    answer(0xD719, {7, 0x19, 1, 0, 0x0E, 0x01, 4, 0xB1});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].bytes, (Bytes{7, 0xF0, 5, 2, 0x0E, 0x01, 4, 0xB1, 0, 0, 8, 0, 0x12, 0x34, 1, 0}));
    EXPECT_EQ(released, 0u);
}

TEST_F(MonFtdRelay, MessageCarriesAndCountsEveryRelayedId) {
    data(&a, {0x0E01, 0xFF20, 0xFE10, 0x0E02, 0x0100});
    ASSERT_EQ(to_peer.size(), 1u);
    EXPECT_EQ(to_peer[0], (Bytes{7, 0x18, 20, 4, 0x0E, 0x01, 0xFF, 0x20, 0xFE, 0x10, 0x0E, 0x02}));
}

TEST_F(MonFtdRelay, SingleKind10ItemIsDroppedAfterItsAnswer) {
    data(&a, {0x0E00});
    answer(0xD719, {7, 0x19, 1, 0, 0x0E, 0x00, 4, 0x55});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 5, 1, 0x0E, 0x00, 4, 0x55}));
    EXPECT_EQ(released, 1u);
    // A new request is relayed again.
    data(&b, {0x0E00});
    EXPECT_EQ(to_peer.size(), 2u);
}

TEST_F(MonFtdRelay, FailedSendIsAnsweredLocallyAtOnce) {
    link_up = false;
    data(&a, {0x0E01});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 5, 1, 0, 0, 8, 0, 0x0E, 0x01, 2, 0}));
    EXPECT_EQ(kept, released);
    EXPECT_EQ(due[MON_FTD_RELAY_PEER], 0u);
}

TEST_F(MonFtdRelay, UnansweredRelayIsAnsweredLocallyAtItsBound) {
    now = 100;
    data(&a, {0x0E01});
    advance(699);
    EXPECT_TRUE(sent.empty());
    advance(700);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].time, 700u);
    EXPECT_EQ(sent[0].proxy, &a);
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 5, 1, 0, 0, 8, 0, 0x0E, 0x01, 2, 0}));
    EXPECT_EQ(released, 1u);
    // A late answer finds nothing kept.
    answer(0xD719, {7, 0x19, 1, 0, 0x0E, 0x01, 4, 0x55});
    EXPECT_EQ(sent.size(), 1u);
    // The next request is relayed again.
    data(&a, {0x0E01});
    EXPECT_EQ(to_peer.size(), 2u);
}

TEST_F(MonFtdRelay, SecondRequestWhileOneIsPendingIsAnsweredByTheEngine) {
    data(&a, {0x0E01});
    data(&b, {0x0E02});
    EXPECT_EQ(to_peer.size(), 1u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].proxy, &b);
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 5, 1, 0, 0, 8, 0, 0x0E, 0x02, 2, 0}));
}

TEST_F(MonFtdRelay, StopRelayedForTheSameRequesterAndAnsweredOnThePeersAnswer) {
    data(&a, {0xFF20, 0x0E01});
    answer(0xD719, {7, 0x19, 0});
    ASSERT_EQ(sent.size(), 1u);
    stop(&a, {0x0001});
    ASSERT_EQ(to_peer.size(), 2u);
    EXPECT_EQ(to_peer[1], (Bytes{7, 0x1C, 25, 1, 0x00, 0x01}));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(due[MON_FTD_RELAY_PEER], 600u);
    answer(0xD71D, {7, 0x1D, 0});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].bytes, (Bytes{7, 0xF0, 9, 0}));
    EXPECT_EQ(released, 1u);
    EXPECT_EQ(due[MON_FTD_RELAY_PEER], 0u);
}

TEST_F(MonFtdRelay, StopTable) {
    struct Case {
        const char* name;
        bool pending_for_a;
        void* who;
        std::initializer_list<std::uint16_t> ids;
        Bytes peer;   // the relayed stop, empty when none
        Bytes reply;  // the answer at once, empty when none
    };
    const Case cases[] = {
        {"relayed ids of the pending requester", true, &a, {0x0E01, 0x0E02}, {7, 0x1C, 20, 2, 0x0E, 0x01, 0x0E, 0x02}, {}},
        {"another requester", true, &b, {0x0E01}, {}, {7, 0xF0, 9, 1, 0, 0, 8, 0, 0x0E, 0x01, 0, 0}},
        {"nothing pending", false, &a, {0x0E01, 0x0E02},
         {}, {7, 0xF0, 9, 2, 0, 0, 8, 0, 0x0E, 0x01, 0, 0, 0, 0, 8, 0, 0x0E, 0x02, 0, 0}},
        {"stop all of another requester goes to the engine", true, &b, {0x0001}, {}, {7, 0xF0, 9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.pending_for_a) data(&a, {0x0E01});
        const std::size_t peer_before = to_peer.size();
        stop(c.who, c.ids);
        if (c.peer.empty()) {
            EXPECT_EQ(to_peer.size(), peer_before);
        } else {
            ASSERT_EQ(to_peer.size(), peer_before + 1);
            EXPECT_EQ(to_peer.back(), c.peer);
        }
        if (c.reply.empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].proxy, c.who);
            EXPECT_EQ(sent[0].bytes, c.reply);
        }
        mon_ftd_relay_clear(&engine);
    }
}

TEST_F(MonFtdRelay, UnansweredStopIsAnsweredLocallyAtItsBound) {
    data(&a, {0x0E01});
    answer(0xD719, {7, 0x19, 0});
    now = 1000;
    stop(&a, {0x0E01});
    advance(1599);
    EXPECT_EQ(sent.size(), 1u);
    advance(1600);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].time, 1600u);
    EXPECT_EQ(sent[1].bytes, (Bytes{7, 0xF0, 9, 1, 0, 0, 8, 0, 0x0E, 0x01, 0, 0}));
    EXPECT_EQ(released, 1u);
}

TEST_F(MonFtdRelay, TimeServerRequestAnsweredAtItsBoundWithoutADate) {
    data(&a, {0x0F28});
    EXPECT_EQ(time_requests, 1u);
    EXPECT_TRUE(sent.empty());
    // A second one while the first waits goes to the engine: no date, 1.
    data(&b, {0x0F28});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 5, 1, 0x0F, 0x28, 4, 1}));
    advance(600);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].proxy, &a);
    EXPECT_EQ(sent[1].time, 600u);
    EXPECT_EQ(sent[1].bytes, (Bytes{7, 0xF0, 5, 1, 0x0F, 0x28, 4, 1}));
    EXPECT_EQ(released, 1u);
}

TEST_F(MonFtdRelay, TimeAnswerWithoutACurrentTimeSubBlockGivesOne) {
    data(&a, {0x0F28});
    // validity skipped, then a setting sub-block ends the walk
    answer(0x190B, {0, 0x0B, 1, 2, 4, 4, 1, 0, 5, 8, 1, 0, 0, 0, 0, 0});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 5, 1, 0x0F, 0x28, 4, 1}));
    EXPECT_EQ(due[MON_FTD_RELAY_TIME], 0u);
    EXPECT_EQ(released, 1u);
}

TEST_F(MonFtdRelay, BadPeerAnswersGiveNotAvailable) {
    const Bytes answers[] = {
        {7, 0x19},                                     // shorter than its header
        {7, 0x19, 3, 0, 0x0E, 0x01, 40, 1, 2},         // sub-block beyond the payload
        {7, 0x19, 2, 0, 0x0E, 0x02, 0, 0x0E, 0x01},    // a zero length
        {7, 0x19, 200, 0, 0x0E, 0x02, 4, 0},           // count beyond the payload
        {7, 0x19, 1, 0, 0x0E, 0x01, 255, 0},           // length 255, short payload
    };
    for (const Bytes& answer_bytes : answers) {
        SetUp();
        data(&a, {0x0E01});
        answer(0xD719, answer_bytes);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 5, 1, 0, 0, 8, 0, 0x0E, 0x01, 2, 0}));
        mon_ftd_relay_clear(&engine);
    }
}

}  // namespace

}  // namespace mon_ftd_relay_test
