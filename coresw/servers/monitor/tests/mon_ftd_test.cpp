// The field-test engine on a fake timer: periodic items indicated at their
// due times with only the due items in each pass, the subscriber limit, the
// stop requests, error sub-blocks and the length of a kind-3 sub-block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mon_ftd.h"

namespace mon_ftd_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
    void* proxy;
    std::uint32_t time;
    Bytes bytes;
};

std::vector<Sent> sent;
std::uint32_t now = 0;
std::uint32_t due = 0;  // 0: stopped
unsigned released = 0;

const MonFtdOps kOps = {
    [](MonFtdEngine*, void* proxy, const Bytes& bytes) { sent.push_back({proxy, now, bytes}); },
    [](MonFtdEngine*, void* proxy) { return proxy; },
    [](MonFtdEngine*, void*) { ++released; },
    [](MonFtdEngine*, void* a, void* b) { return a == b; },
    [](MonFtdEngine*, std::uint16_t ticks) { due = now + ticks; },
    [](MonFtdEngine*) { due = 0; },
    [](MonFtdEngine*) { return static_cast<std::uint16_t>(due ? due - now : 0); },
};

int Word(std::uint16_t id, std::uint8_t* sb, std::uint32_t) {
    sb[4] = static_cast<std::uint8_t>(id >> 8);
    sb[5] = static_cast<std::uint8_t>(id);
    return 0;
}
int Data49(std::uint16_t, std::uint8_t* sb, std::uint32_t) {
    std::memset(sb + 4, 0x11, 49);
    return 49;
}
int Fails(std::uint16_t, std::uint8_t*, std::uint32_t) { return -1; }

const MonFtdItem kItems[] = {
    {0x0A00, 1, 7, 1000, Word}, {0x0B00, 1, 7, 5000, Word}, {0x0C00, 3, 7, 0, Data49},
    {0x0D00, 1, 7, 0, Fails},   {0x0E00, 1, 2, 0, Word},
};

class MonFtd : public ::testing::Test {
protected:
    void SetUp() override {
        sent.clear();
        now = due = 0;
        released = 0;
        mon_ftd_init(&engine, kItems, 5, &kOps);
    }
    void advance(std::uint32_t to) {
        while (due != 0 && due <= to) {
            now = due;
            due = 0;
            mon_ftd_timer_expired(&engine);
        }
        now = to;
    }
    static Bytes req(std::uint8_t sub, std::initializer_list<std::uint16_t> ids, int count = -1) {
        Bytes m = {7, 0xF0, sub, static_cast<std::uint8_t>(count < 0 ? ids.size() : count)};
        for (std::uint16_t id : ids) m.insert(m.end(), {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
        return m;
    }
    void data(void* who, std::initializer_list<std::uint16_t> ids, int count = -1) {
        const Bytes m = req(4, ids, count);
        mon_ftd_data_req(&engine, m.data(), static_cast<std::uint32_t>(m.size()), who);
    }
    void stop(void* who, std::initializer_list<std::uint16_t> ids) {
        const Bytes m = req(8, ids);
        mon_ftd_data_ind_req(&engine, m.data(), static_cast<std::uint32_t>(m.size()), who);
    }
    MonFtdEngine engine;
    int client = 0, other = 0;
};

TEST_F(MonFtd, AnswersAndErrorSubBlocks) {
    struct Case {
        const char* name;
        std::initializer_list<std::uint16_t> ids;
        int count;
        Bytes reply;
    };
    Bytes kind3 = {7, 0xF0, 5, 1, 0x0C, 0x00, 56, 49};
    kind3.resize(8 + 49, 0x11);
    kind3.resize(4 + 56, 0);
    const Case cases[] = {
        {"unknown id", {0x1234}, -1, {7, 0xF0, 5, 1, 0, 0, 8, 0, 0x12, 0x34, 1, 0}},
        {"value fails", {0x0D00}, -1, {7, 0xF0, 5, 1, 0, 0, 8, 0, 0x0D, 0x00, 2, 0}},
        {"not in this mode", {0x0E00}, -1, {7, 0xF0, 5, 1, 0, 0, 8, 0, 0x0E, 0x00, 2, 0}},
        {"49 bytes: a 56-byte sub-block", {0x0C00}, -1, kind3},
        {"count past the payload", {0x0D00}, 9, {7, 0xF0, 5, 1, 0, 0, 8, 0, 0x0D, 0x00, 2, 0}},
    };
    for (const Case& c : cases) {
        sent.clear();
        data(&client, c.ids, c.count);
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].bytes, c.reply) << c.name;
    }
    EXPECT_EQ(due, 0u);  // nothing periodic
    sent.clear();
    stop(&client, {0x0A00});
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 9, 1, 0, 0, 8, 0, 0x0A, 0x00, 0, 0}));
}

TEST_F(MonFtd, PeriodsOf1000And5000) {
    data(&client, {0x0A00, 0x0B00});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes.size(), 4u + 8 + 8);
    sent.clear();
    advance(10000);
    std::vector<std::pair<std::uint32_t, Bytes>> got;  // time, ids
    for (const Sent& s : sent) {
        EXPECT_EQ(s.proxy, &client);
        Bytes ids;
        for (std::size_t at = 4; at + 8 <= s.bytes.size(); at += 8) ids.push_back(s.bytes[at]);
        EXPECT_EQ(ids.size(), s.bytes[3]);
        got.emplace_back(s.time, ids);
    }
    std::vector<std::pair<std::uint32_t, Bytes>> want;
    // Equal due times keep their order in the list: the 5000 item was there
    // first.
    for (std::uint32_t t = 1000; t <= 10000; t += 1000) want.emplace_back(t, t % 5000 ? Bytes{0x0A} : Bytes{0x0B, 0x0A});
    EXPECT_EQ(got, want);
    // The indication counter numbers the passes.
    EXPECT_EQ(sent.front().bytes[0], 0);
    EXPECT_EQ(sent.back().bytes[0], 9);

    // Stopping one item keeps the other; stopping all ends the timer.
    sent.clear();
    stop(&client, {0x0A00});
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 9, 0}));
    advance(20000);
    for (const Sent& s : sent) {
        if (s.bytes[2] == 5) {
            EXPECT_EQ(s.bytes[4], 0x0B);
        }
    }
    stop(&client, {0x0B00});
    EXPECT_EQ(due, 0u);
    EXPECT_EQ(released, 1u);
}

TEST_F(MonFtd, NinthClientAndStopAll) {
    int clients[9];
    for (int& c : clients) {
        sent.clear();
        data(&c, {0x0A00});
        ASSERT_EQ(sent.size(), 1u);
        if (&c == &clients[8]) {
            EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 5, 1, 0, 0, 8, 0, 0x0A, 0x00, 2, 0}));
        } else {
            EXPECT_EQ(sent[0].bytes.size(), 12u);
        }
    }
    sent.clear();
    advance(1000);
    EXPECT_EQ(sent.size(), 8u);  // one indication per subscriber
    sent.clear();
    stop(&other, {MON_FTD_STOP_ALL});
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0xF0, 9, 0}));
    EXPECT_EQ(due, 0u);
    EXPECT_EQ(released, 8u);
    sent.clear();
    advance(100000);
    EXPECT_TRUE(sent.empty());
}

}  // namespace

}  // namespace mon_ftd_test
