// The self-test server object in a phone scenario: task X hosts it (created
// on demand from X's start table), two client objects in task Y send it
// requests and answers.
#include <algorithm>

#include "SelfTestServer.h"
#include "fw_test_support.h"
#include "st_server.h"

namespace {

using namespace fwt;

constexpr os_timer_id kShort = 2, kMedium = 3, kLong = 4;
constexpr std::uint16_t kLongPoll = 2000;  // no poll within a step

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[4], rec_y[4];
const CM_StartEntry kStartX[] = {{ST_SERVER_OBJECT, 1, st_server_create}, {0, 0, nullptr}};
const CM_StartEntry kStartY[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kStartX, nullptr, "CM_X", 4, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kStartY, nullptr, "CM_Y", 4, 0, kCmY};
const CM_TimerPair kTimersX[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
const CM_TaskLoopConfig kLoopX = {&kInstX, kTimersX, 3, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

TestObj client_mem, other_mem;
TestObj *client, *other;

// A reply as a client received it: key, sender and the first payload bytes.
struct Got {
    std::uint16_t key;
    std::uint16_t sender;
    std::uint8_t sender_resource;
    std::uint8_t b[6];
};
std::vector<Got> got_client, got_other;
std::uint32_t live_before = 0;

void send(TestObj* from, std::uint8_t resource, std::uint8_t id, std::uint8_t b2, std::uint8_t tid) {
    CM_ComMgr_SendToAddress(ST_SERVER_OBJECT, from, resource, msg(id, b2, tid));
}

void expect_reply(const Got& g, std::uint16_t key, std::uint8_t tid, std::uint8_t b2) {
    EXPECT_EQ(g.key, key);
    EXPECT_EQ(g.sender, ST_SERVER_OBJECT);
    EXPECT_EQ(g.sender_resource, ST_SERVER_RESOURCE);
    EXPECT_EQ(g.b[0], tid);
    EXPECT_EQ(g.b[2], b2);
}

StStandinCall last_call() {
    const auto calls = st_standin_calls();
    return calls.empty() ? StStandinCall{false, 0, 0, -2} : calls.back();
}

// Each step sends, waits for `replies` replies to the client and checks them
// (they start at got_client[at]).
struct Step {
    void (*act)();
    std::size_t replies;
    void (*check)(const Got* g);
};

const Step kSteps[] = {
    // A run answered at once leaves nothing waiting.
    {[] {
         st_standin_script({0});
         send(client, 0x35, 0x00, 1, 7);
     },
     1,
     [](const Got* g) {
         expect_reply(g[0], 0x3501, 7, 0);
         EXPECT_FALSE(st_server_request_pending());
         live_before = live_blocks();
     }},
    // A run answered on the second poll; the polls see no stored answer.
    {[] {
         st_standin_poll_ticks_set(2);
         st_standin_script({-1, -1, 5});
         send(client, 0x35, 0x00, 1, 8);
     },
     1,
     [](const Got* g) {
         expect_reply(g[0], 0x3501, 8, 5);
         EXPECT_FALSE(st_server_request_pending());
         const auto calls = st_standin_calls();
         ASSERT_EQ(calls.size(), 4u);
         const std::uint8_t modes[] = {ST_MODE_FIRST, ST_MODE_FIRST, ST_MODE_POLL, ST_MODE_POLL};
         for (int i = 0; i < 4; ++i) {
             EXPECT_EQ(calls[i].mode, modes[i]) << i;
             EXPECT_FALSE(calls[i].ext) << i;
             EXPECT_EQ(calls[i].stored_id, -1) << i;
         }
     }},
    // A detailed-results run that waits; the answer comes from another
    // object and continues it with the second runner (state 8); the reply
    // goes to the object that asked.
    {[] {
         st_standin_poll_ticks_set(kLongPoll);
         st_standin_state_set(0x08);
         st_standin_script({-1, 3});
         send(client, 0x35, 0x08, 0x11, 9);
         send(other, 0x35, 0x40, 0x22, 1);
     },
     1,
     [](const Got* g) {
         expect_reply(g[0], 0x3509, 9, 3);
         EXPECT_TRUE(got_other.empty());
         EXPECT_FALSE(st_server_request_pending());
         const StStandinCall c = last_call();
         EXPECT_TRUE(c.ext);
         EXPECT_EQ(c.mode, ST_MODE_CONTINUE);
         EXPECT_EQ(c.request_id, 0x08);
         EXPECT_EQ(c.stored_id, 0x40);
     }},
    // A run that waits; an unknown message while the test state is not one
    // that can be continued gets the not-identified answer, the run waits on.
    {[] {
         st_standin_state_set(0x80);
         st_standin_script({-1});
         send(client, 0x35, 0x00, 2, 11);
         send(client, 0x35, 0x41, 0, 12);
     },
     1,
     [](const Got* g) {
         EXPECT_EQ(g[0].key, 0x35F0);
         EXPECT_EQ(g[0].b[0], 12);
         EXPECT_EQ(g[0].b[2], 1);
         EXPECT_EQ(g[0].b[3], 0x41);
         EXPECT_TRUE(st_server_request_pending());
     }},
    // In state 0 the next message continues the kept run with the first runner.
    {[] {
         st_standin_state_set(0x00);
         st_standin_script({4});
         send(other, 0x35, 0x44, 0, 2);
     },
     1,
     [](const Got* g) {
         expect_reply(g[0], 0x3501, 11, 4);
         EXPECT_TRUE(got_other.empty());
         EXPECT_FALSE(st_server_request_pending());
         const StStandinCall c = last_call();
         EXPECT_FALSE(c.ext);
         EXPECT_EQ(c.mode, ST_MODE_CONTINUE);
         EXPECT_EQ(c.stored_id, 0x44);
     }},
    // Nothing waits: an unknown message is not taken for an answer.
    {[] {
         const auto before = st_standin_calls().size();
         send(client, 0x35, 0x42, 0, 13);
         EXPECT_EQ(st_standin_calls().size(), before);
     },
     1,
     [](const Got* g) {
         EXPECT_EQ(g[0].key, 0x35F0);
         EXPECT_EQ(g[0].b[0], 13);
         EXPECT_EQ(g[0].b[3], 0x42);
     }},
    // Common messages and queries, in order; sub-id 1 and key 0x1564 get
    // no reply.
    {[] {
         send(client, 0x35, 0xF0, 1, 20);
         send(client, 0x15, 0x64, 0, 21);
         send(client, 0x35, 0xF0, 2, 22);
         send(client, 0x35, 0xF0, 18, 23);
         send(client, 0x35, 0xF0, 7, 24);
         send(client, 0x35, 0x02, 1, 25);
         send(client, 0x35, 0x04, 1, 26);
         send(client, 0x35, 0x06, 1, 27);
     },
     6,
     [](const Got* g) {
         const std::uint16_t keys[] = {0x35F0, 0x35F0, 0x35F0, 0x3503, 0x3505, 0x3507};
         const std::uint8_t tids[] = {22, 23, 24, 25, 26, 27};
         for (int i = 0; i < 6; ++i) {
             EXPECT_EQ(g[i].key, keys[i]) << i;
             EXPECT_EQ(g[i].b[0], tids[i]) << i;
         }
         EXPECT_EQ(g[0].b[2], 2);
         EXPECT_EQ(g[1].b[2], 0x12);
         EXPECT_EQ(g[2].b[2], 1);  // not identified
         EXPECT_EQ(g[2].b[5], 7);
     }},
};
constexpr std::size_t kStepCount = sizeof kSteps / sizeof kSteps[0];
std::size_t step = 0;
std::size_t step_start = 0;

Got received(void* sender, const std::uint8_t* p, std::uint16_t key) {
    Got g{key, 0, 0, {}};
    const auto n = std::min<std::uint32_t>(6, kmf_payload_available(p));
    for (std::uint32_t i = 0; i < n; ++i) g.b[i] = p[i];
    if (CL_IsProxy(sender)) {
        g.sender = static_cast<CLProxy*>(sender)->object;
        g.sender_resource = static_cast<CLProxy*>(sender)->resource;
    } else {
        g.sender = static_cast<ConnLayer*>(sender)->object;
        g.sender_resource = static_cast<ConnLayer*>(sender)->resource;
    }
    return g;
}

void HookClient(TestObj*, void* sender, std::uint8_t* p, std::uint16_t key) {
    const Got g = received(sender, p, key);
    CM_KMFMes_Free(p);
    got_client.push_back(g);
    if (got_client.size() - step_start < kSteps[step].replies) return;
    kSteps[step].check(&got_client[step_start]);
    step_start = got_client.size();
    if (++step < kStepCount) {
        kSteps[step].act();
        return;
    }
    // Every request freed, every kept sender reference released.
    EXPECT_EQ(live_blocks(), live_before);
    EXPECT_EQ(got_client.size(), 12u);
    kt::finish();
}

void HookOther(TestObj*, void* sender, std::uint8_t* p, std::uint16_t key) {
    got_other.push_back(received(sender, p, key));
    CM_KMFMes_Free(p);
}

void TaskX() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    for (;;) CM_TaskLoop_Handle(kLoopX, os_msg_receive());
}

void TaskY() {
    st_standin_reset();
    CM_TaskLoop_Init(kLoopY);
    client = make_obj(&client_mem, 0x31, 0, nullptr);
    client->hook = HookClient;
    other = make_obj(&other_mem, 0x32, 0, nullptr);
    other->hook = HookOther;
    CM_ComMgr_SetReady(client);
    CM_ComMgr_SetReady(other);
    kSteps[0].act();
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

TEST(SelfTestServer, RequestsAnsweredAtOnceOnALaterPollOrByAnAnswerMessage) {
    kt::Tables t;
    // The server's task is the more urgent: it has finished with a message
    // before the client sees the reply.
    t.task(kTaskX, "TASK_X", TaskX, 5, 32, 4);
    t.task(kTaskY, "TASK_Y", TaskY, 10, 32, 4);
    t.timer(kShort, "ST_T_SHORT", kTaskX);
    t.timer(kMedium, "ST_T_MEDIUM", kTaskX);
    t.timer(kLong, "ST_T_LONG", kTaskX);
    kt::resume_order({kTaskX, kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
