// The self-test server object with its engine in a server task, asked by a
// client of another task through the framework: the requests on the
// product's empty table, then on a plugged table whose tests pass, fail,
// wait for an answer message or time out; failures counted in the product
// parameter store; the state-8 request to terminal control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "mon_ppc.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "server_scenario.h"
#include "st_engine.h"
#include "st_server.h"

namespace {

using srvt::Bytes;

const CM_StartEntry kStart[] = {{ST_SERVER_OBJECT, 1, st_server_create}, {0, 0, nullptr}};

Bytes ask(const Bytes& request) {
    srvt::send(ST_SERVER_RESOURCE, request);
    const srvt::Got g = srvt::next_to(srvt::kClient);
    EXPECT_EQ(g.from, ST_SERVER_OBJECT);
    return g.bytes;
}

struct Case {
    const char* name;
    Bytes request;
    Bytes reply;
};

// ---- The product's table ----

void empty_table() {
    const Case cases[] = {
        {"run of kind 1", {1, 0x00, 1, 0}, {1, 0x01, 0, 0}},
        {"run of identifiers 5 and 7",
         {2, 0x00, 0, 1, 1, 6, 2, 0, 5, 7},
         {2, 0x01, 0, 2, 1, 4, 5, 4, 1, 4, 7, 4}},
        {"run of kind 0 without sub-blocks", {3, 0x00, 0, 0}, {3, 0x01, 1, 0}},
        {"run of kind 5", {4, 0x00, 5, 0}, {4, 0x01, 1, 0}},
        {"run whose list leaves the payload", {5, 0x00, 0, 1, 1, 6, 4, 0, 5, 7}, {5, 0x01, 1, 0}},
        {"run without a selection", {6, 0x00}, {6, 0x01, 1, 0}},
        {"identifiers of kind 0", {7, 0x04, 0, 1}, {7, 0x05, 1, 0}},
        {"identifiers of kind 2", {8, 0x04, 2, 0}, {8, 0x05, 0, 1, 0, 4, 0, 0}},
        {"names of identifier 9", {9, 0x06, 0, 1, 2, 5, 1, 0, 9}, {9, 0x07, 0, 1, 2, 8, 9, 1, 0, 0, 0, 0}},
        {"names of kind 5", {10, 0x06, 5, 0}, {10, 0x07, 1, 0}},
        {"stored results of identifier 3", {11, 0x02, 0, 1, 1, 5, 1, 0, 3}, {11, 0x03, 0, 1, 1, 4, 3, 4}},
        {"stored results of kind 3", {12, 0x02, 3, 0}, {12, 0x03, 0, 0}},
        {"detailed results of identifier 6", {13, 0x08, 6}, {13, 0x09, 0, 1, 3, 4, 6, 0}},
        {"common sub-id 5", {14, 0xF0, 0x05}, {14, 0xF0, 0x01, 0xF0, 0, 0x05, 0, 0}},
        {"unknown message 0x20", {15, 0x20, 0x07}, {15, 0xF0, 0x01, 0x20, 0, 0, 0, 0}},
        {"protocol version", {16, 0xF0, 0x12}, {16, 0xF0, 0x13, 0x01, 0, 0, 0, 0}},
        {"version",
         {17, 0xF0, 0x02},
         [] {
             Bytes b = {17, 0xF0, 0x03, 0x01, 0x00, 0x01, 0x00};
             const char banner[] = "Self-test engine 1.0";
             b.insert(b.end(), banner, banner + sizeof banner);
             return b;
         }()},
    };
    for (const Case& c : cases) EXPECT_EQ(ask(c.request), c.reply) << c.name;
    // A peer's not-identified answer and terminal control's reply get none.
    srvt::send(ST_SERVER_RESOURCE, {18, 0xF0, 0x01});
    srvt::send(ST_SERVER_RESOURCE, {19, 0x64, 0}, srvt::kMtc, 0x15);
    EXPECT_EQ(ask({20, 0x00, 3, 0}), (Bytes{20, 0x01, 0, 0}));
    EXPECT_EQ(st_state_get(), ST_IDLE);
}

TEST(SelfTestServer, RequestsOnTheEmptyTable) { EXPECT_EQ(srvt::run(kStart, empty_table), 0); }

// ---- A plugged table ----

constexpr std::uint16_t kOwnCounter = 0x0060;
std::uint8_t g_idle_result = 0;
std::vector<std::string> g_calls;  // what the waiting test saw, in order
// How long the waiting test waits: long where an answer message is to come,
// so that a busy machine never lets it time out first.
std::uint16_t g_wait_ms = 65000;

int Passes(std::uint8_t* r) {
    *r = 0;
    return 0;
}
int Fails(std::uint8_t* r) {
    *r = 6;
    return 0;
}
int FailsQuietly(std::uint8_t* r) {
    *r = 1;
    return 0;
}
// Waits g_wait_ms for an answer; with one it passes and leaves three detailed
// results, at a time-out it reports what the time-out gives.
int Waits(std::uint8_t* r) {
    if (std::uint8_t* answer = st_answer_get()) {
        g_calls.push_back("answer " + std::to_string(answer[1]));
        st_detailed_results_count_set(3);
        for (std::uint8_t i = 0; i < 3; ++i) st_detailed_result_set(i, static_cast<std::uint8_t>(i + 1));
        *r = 0;
        return 0;
    }
    if (const std::uint8_t t = st_timeout_result_get()) {
        g_calls.push_back("time-out " + std::to_string(t));
        *r = t;
        return 0;
    }
    g_calls.push_back("first");
    st_wait_time_set(g_wait_ms);
    return ST_TEST_WAITS;
}
int Idle(std::uint8_t* r) {
    *r = g_idle_result;
    return 0;
}

const StTestRecord kTable[] = {
    {Passes, "passes", 0, 0x10, 2, 3},
    {Fails, "fails", kOwnCounter, 0x11, 2, 5},
    {Waits, "waits", 0, 0x12, 3, 7},
    {FailsQuietly, "quiet", 0, 0x13, 4, 0},
    {Idle, "idle", 0, 0x14, 4, 12},
};

void table_prepare() {
    pmm_init();
    mon_ppc_ram_layout();
    mon_ppc_init();
    st_test_table_use(kTable, 5);
}

unsigned item(std::uint16_t id) {
    Bytes b;
    EXPECT_TRUE(mon_ppc_item_bytes(id, b));
    unsigned v = 0;
    std::memcpy(&v, b.data(), std::min<std::size_t>(b.size(), sizeof v));
    return v;
}

Bytes history() {
    Bytes b;
    EXPECT_TRUE(mon_ppc_item_bytes(0x0011, b));
    return b;
}

void plugged_table() {
    // Identifiers and names in table order.
    EXPECT_EQ(ask({1, 0x04, 3, 0}), (Bytes{1, 0x05, 0, 1, 0, 12, 5, 0, 0x10, 0x11, 0x12, 0x13, 0x14, 0, 0, 0}));
    EXPECT_EQ(ask({2, 0x04, 4, 0}), (Bytes{2, 0x05, 0, 1, 0, 8, 2, 0, 0x13, 0x14, 0, 0}));
    EXPECT_EQ(ask({3, 0x06, 0, 1, 2, 6, 2, 0, 0x11, 0x10}),
              (Bytes{3, 0x07, 0, 2, 2, 12, 0x11, 6, 'f', 'a', 'i', 'l', 's', 0, 0, 0, 2, 12, 0x10, 7, 'p', 'a', 's',
                     's', 'e', 's', 0, 0}));

    // Group 2: one passes, one fails (severity 5), counted in its own item,
    // 0x0010 and the history.
    const unsigned own = item(kOwnCounter);
    EXPECT_EQ(ask({4, 0x00, 2, 0}), (Bytes{4, 0x01, 5, 1, 1, 4, 0x11, 6}));
    EXPECT_EQ(item(kOwnCounter), own + 1);
    EXPECT_EQ(item(0x0010), 1u);
    EXPECT_EQ(history()[0], 0x11);
    // Stored results list both with their results.
    EXPECT_EQ(ask({5, 0x02, 2, 0}), (Bytes{5, 0x03, 5, 2, 1, 4, 0x10, 0, 1, 4, 0x11, 6}));

    // A failure of severity 0 neither raises the status nor is counted.
    g_idle_result = 0;
    EXPECT_EQ(ask({6, 0x00, 0, 1, 1, 5, 1, 0, 0x13}), (Bytes{6, 0x01, 0, 1, 1, 4, 0x13, 1}));
    EXPECT_EQ(item(0x0010), 1u);

    // A waiting test answered by a message: meanwhile new requests are busy;
    // identifier requests are answered.
    g_calls.clear();
    srvt::send(ST_SERVER_RESOURCE, {7, 0x00, 0, 1, 1, 6, 2, 0, 0x10, 0x12});
    EXPECT_EQ(ask({8, 0x08, 0x10}), (Bytes{8, 0x09, 2, 0}));
    EXPECT_EQ(ask({9, 0x00, 1, 0}), (Bytes{9, 0x01, 2, 0}));
    EXPECT_EQ(ask({10, 0x02, 1, 0}), (Bytes{10, 0x03, 2, 0}));
    EXPECT_EQ(ask({11, 0x04, 1, 0}), (Bytes{11, 0x05, 0, 1, 0, 4, 0, 0}));
    EXPECT_EQ(st_state_get(), ST_RUN_REQ);
    srvt::send(ST_SERVER_RESOURCE, {0x33, 0x40, 1}, srvt::kNetwork, 0x0A);
    EXPECT_EQ(srvt::next_to(srvt::kClient).bytes, (Bytes{7, 0x01, 0, 0}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "answer 64"}));
    EXPECT_EQ(st_state_get(), ST_IDLE);

    // The same test timed out: 50 ms (10 ticks) after the request it reports
    // 255, counted as a failure of severity 7.
    g_calls.clear();
    g_wait_ms = 50;
    const std::uint32_t asked = srvt::now_ms();
    srvt::send(ST_SERVER_RESOURCE, {12, 0x00, 0, 1, 1, 5, 1, 0, 0x12});
    const srvt::Got g = srvt::next_to(srvt::kClient);
    EXPECT_EQ(g.bytes, (Bytes{12, 0x01, 7, 1, 1, 4, 0x12, 255}));
    EXPECT_GE(g.at_ms - asked, 45u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "time-out 255"}));
    EXPECT_EQ(item(0x0010), 2u);
    EXPECT_EQ(history()[0], 0x12);
    EXPECT_EQ(history()[1], 0x11);

    // Detailed results of the waiting test, answered by a message.
    g_calls.clear();
    g_wait_ms = 65000;
    srvt::send(ST_SERVER_RESOURCE, {13, 0x08, 0x12});
    EXPECT_EQ(ask({14, 0x08, 0x12}), (Bytes{14, 0x09, 2, 0}));
    EXPECT_EQ(st_state_get(), ST_DETAILED_RESULTS_GET_REQ);
    srvt::send(ST_SERVER_RESOURCE, {0x34, 0x41, 1}, srvt::kNetwork, 0x0A);
    EXPECT_EQ(srvt::next_to(srvt::kClient).bytes, (Bytes{13, 0x09, 0, 1, 3, 8, 0x12, 3, 1, 2, 3, 0}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "answer 65"}));

    // A run ending with status 12 asks terminal control for state 8 through
    // the link: {0, 0x01, 8, 0} from object 0x24.
    g_idle_result = 9;
    EXPECT_EQ(ask({15, 0x00, 4, 0}), (Bytes{15, 0x01, 12, 2, 1, 4, 0x13, 1, 1, 4, 0x14, 9}));
    srvt::Got m = srvt::next_to(srvt::kMtc);
    EXPECT_EQ(m.key, 0x1501);
    EXPECT_EQ(m.from, ST_SERVER_OBJECT);
    EXPECT_EQ(m.bytes, (Bytes{0, 0x01, 8, 0}));

    // The idle run: the same request when its status is 12; none below.
    g_idle_result = 0;
    EXPECT_EQ(st_idle_tests_run(), 0);
    g_idle_result = 2;
    EXPECT_EQ(st_idle_tests_run(), 12);
    m = srvt::next_to(srvt::kMtc);
    EXPECT_EQ(m.key, 0x1501);
    EXPECT_EQ(m.bytes, (Bytes{0, 0x01, 8, 0}));
    EXPECT_TRUE(srvt::pending().empty());
    // The start-up run: group 1 holds nothing.
    EXPECT_EQ(st_startup_tests_run(), 0);
}

TEST(SelfTestServer, PluggedTableWaitsTimesOutAndCountsFailures) {
    PmmTestFolder folder;
    EXPECT_EQ(srvt::run(kStart, plugged_table, table_prepare), 0);
}

// ---- The test-function interface ----

TEST(SelfTestEngine, WaitTimeInTicks) {
    const struct {
        std::uint16_t ms;
        std::uint16_t ticks;
    } cases[] = {{7, 1}, {4, 0}, {500, 100}, {65535, 13107}};
    for (const auto& c : cases) {
        st_wait_time_set(c.ms);
        EXPECT_EQ(st_wait_ticks_get(), c.ticks) << c.ms;
    }
}

}  // namespace
