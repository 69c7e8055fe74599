// The OBEX server's session list, its timers and the removal sweep, in
// OBEX_TASK of the started phone OS.
#include <gtest/gtest.h>

#include <vector>

#include "obex_harness.h"
#include "obex_server.h"
#include "os_mem.h"

namespace {

using obh::Event;

// obh::session_ids: 1 first, then the last node's id + 1 whatever lower ids are free,
// 8 bits wrapping from 255 to 0; a new node's fields; an unknown id's
// removal changes nothing.
void IdsBody() {
    obh::start();
    obh::in_obex([] {
        ObexSession* a = obex_session_new(OBEX_KIND_PEER);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->id, 1);
        EXPECT_EQ(a->pipe_handle, OBEX_NO_PIPE);
        EXPECT_EQ(a->kind, OBEX_KIND_PEER);
        EXPECT_EQ(a->wait, OBEX_WAIT_NONE);
        EXPECT_EQ(a->peer_device, 0);
        EXPECT_EQ(a->service, 0);
        ASSERT_NE(a->instance, nullptr);
        EXPECT_EQ(obex_session_of_instance(a->instance), a);
        EXPECT_EQ(obex_instance_by_id(1), a->instance);
        const ObxSvrKMF& kmf = a->instance->kmf;
        EXPECT_EQ(kmf.instance, a->instance);
        EXPECT_EQ(kmf.active, &kmf.machines[OBEX_SM_KMF_STATE]);
        ASSERT_NE(kmf.folder, nullptr);
        EXPECT_EQ(kmf.folder[0], 2);
        EXPECT_EQ(kmf.folder[1], u'/');
        EXPECT_EQ(kmf.folder[2], 0);
        ASSERT_NE(kmf.headers, nullptr);
        EXPECT_EQ(kmf.headers->name, nullptr);
        EXPECT_EQ(kmf.headers->code, 0);
        EXPECT_EQ(kmf.user, nullptr);
        EXPECT_EQ(obex_session_of(&kmf), a);
        // The first session brings the device information record.
        EXPECT_NE(obex_server()->devinfo, nullptr);

        EXPECT_EQ(obex_session_new(OBEX_KIND_CLIENT)->id, 2);
        EXPECT_EQ(obex_session_new(OBEX_KIND_PEER)->id, 3);
        obex_session_remove(1);
        obex_session_remove(2);
        EXPECT_EQ(obex_session_new(OBEX_KIND_PEER)->id, 4) << "the last id + 1, though 1 and 2 are free";
        obex_mhr()->sessions->next->id = 254;  // the last node
        EXPECT_EQ(obex_session_new(OBEX_KIND_PEER)->id, 255);
        EXPECT_EQ(obex_session_new(OBEX_KIND_PEER)->id, 0);
        EXPECT_EQ(obex_session_new(OBEX_KIND_PEER)->id, 1);
        EXPECT_EQ(obh::session_ids(), (std::vector<std::uint8_t>{3, 254, 255, 0, 1}));
        obex_session_remove(77);
        EXPECT_EQ(obh::session_ids(), (std::vector<std::uint8_t>{3, 254, 255, 0, 1}));
        EXPECT_EQ(obex_session_find(OBEX_WAIT_REMOVE), nullptr);
        obex_mhr()->sessions->next->next->wait = OBEX_WAIT_PIPE_CONNECT;
        EXPECT_EQ(obex_session_find(OBEX_WAIT_PIPE_CONNECT)->id, 255);
        obh::sessions_remove_all();
        EXPECT_EQ(obex_session_new(OBEX_KIND_PEER)->id, 1) << "an empty list starts at 1 again";
        obh::sessions_remove_all();
    });
}

TEST(ObexSessions, IdsAreTheLastPlusOneAndWrap) { EXPECT_EQ(obh::run(IdsBody), 0); }

// The sweep after each message removes the sessions in wait state 10 and
// clears the flag; the device information record goes with the last
// session, at the sweep after its removal, and the memory comes back.
void SweepBody() {
    obh::start();
    obh::settle();
    const auto before = obh::obex_read<std::uint32_t>([] { return kt::live_blocks(); });
    obh::in_obex([] {
        ObexSession* a = obex_session_new(OBEX_KIND_PEER);
        ObexSession* b = obex_session_new(OBEX_KIND_PEER);
        ObexSession* c = obex_session_new(OBEX_KIND_PEER);
        a->wait = OBEX_WAIT_REMOVE;
        b->wait = OBEX_WAIT_PIPE_CONNECT;
        c->wait = OBEX_WAIT_REMOVE;
        obex_mhr()->removal_pending = 1;
    });
    obh::in_obex([] {
        EXPECT_EQ(obh::session_ids(), (std::vector<std::uint8_t>{2}));
        EXPECT_EQ(obex_mhr()->removal_pending, 0);
        EXPECT_NE(obex_server()->devinfo, nullptr);
        obex_session_remove(2);
        EXPECT_EQ(obex_mhr()->sessions, nullptr);
        EXPECT_NE(obex_server()->devinfo, nullptr) << "freed by the sweep, not by the removal";
    });
    EXPECT_EQ(obh::obex_read<ObexDevInfo*>([] { return obex_server()->devinfo; }), nullptr);
    EXPECT_EQ(obh::obex_read<std::uint32_t>([] { return kt::live_blocks(); }), before);
    // A set flag with nobody in wait state 10 is only cleared.
    obh::in_obex([] {
        obex_session_new(OBEX_KIND_PEER)->wait = OBEX_WAIT_PIPE_REMOVE;
        obex_mhr()->removal_pending = 1;
    });
    EXPECT_EQ(obh::obex_read<std::uint8_t>([] { return obex_mhr()->removal_pending; }), 0);
    EXPECT_EQ(obh::obex_read<std::vector<std::uint8_t>>(obh::session_ids), (std::vector<std::uint8_t>{1}));
}

TEST(ObexSessions, TheSweepRemovesMarkedSessionsAndTheLastTakesTheDeviceInformation) {
    EXPECT_EQ(obh::run(SweepBody), 0);
}

// An expiry of each OS timer of the task, posted to the task as its timer
// message, reaches the sessions its row names.
struct TimerCase {
    os_timer_id timer;
    std::uint8_t waits[3];
    std::vector<Event> want;
};

void TimersBody() {
    obh::start();
    const std::vector<TimerCase> cases = {
        {81, {81, 82, 0}, {{1, true, OBEX_PEP_SEND}}},
        {82, {82, 81, 82}, {{1, false, OBEX_EV_USER_TIMEOUT}, {3, false, OBEX_EV_USER_TIMEOUT}}},
        {83, {83, 0, 1}, {{1, false, OBEX_EV_IR_CLIENT_FAILED}}},
        {84,
         {0, 82, 10},
         {{1, false, OBEX_EV_DISCONNECT_TIMEOUT},
          {2, false, OBEX_EV_DISCONNECT_TIMEOUT},
          {3, false, OBEX_EV_DISCONNECT_TIMEOUT}}},
        {85, {81, 82, 83}, {}},
        {80, {81, 82, 83}, {}},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "timer " << int(c.timer));
        obh::in_obex([&c] {
            obh::sessions_remove_all();
            for (std::uint8_t w : c.waits) obex_session_new(OBEX_KIND_PEER)->wait = w;
            for (std::uint8_t id = 1; id <= 3; ++id) {
                obh::record_active(id);
                obh::record_pep(id);
            }
        });
        obh::events_clear();
        obh::timer_post(c.timer);
        EXPECT_EQ(obh::events(), c.want);
    }
    obh::in_obex(obh::sessions_remove_all);
}

TEST(ObexSessions, EachTimerReachesTheSessionsOfItsRow) { EXPECT_EQ(obh::run(TimersBody), 0); }

// Ending a session's wait on a timer stops the timer only when no other
// session waits on it.
void WaitEndBody() {
    obh::start();
    struct Case {
        std::uint8_t other_wait;
        bool running_after_first;
    };
    const Case cases[] = {{OBEX_VERSIT_IND_TIMER, true}, {OBEX_PEP_SEND_TIMER, false}, {OBEX_WAIT_NONE, false}};
    // The 1000 ticks cannot run out while the clock stands.
    kt::ClockHold hold;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "other session in wait " << int(c.other_wait));
        obh::in_obex([&c] {
            ObexSession* a = obex_session_new(OBEX_KIND_PEER);
            ObexSession* b = obex_session_new(OBEX_KIND_PEER);
            a->wait = OBEX_VERSIT_IND_TIMER;
            b->wait = c.other_wait;
            os_timer_start(OBEX_VERSIT_IND_TIMER, 1000);
            obex_session_wait_end(a, OBEX_VERSIT_IND_TIMER);
            EXPECT_EQ(a->wait, OBEX_WAIT_NONE);
            EXPECT_EQ(b->wait, c.other_wait);
            EXPECT_EQ(os_timer_read(OBEX_VERSIT_IND_TIMER) > 0, c.running_after_first);
            if (c.running_after_first) {
                obex_session_wait_end(b, OBEX_VERSIT_IND_TIMER);
                EXPECT_EQ(os_timer_read(OBEX_VERSIT_IND_TIMER), 0u) << "the second wait's end stops it";
            }
            (void)os_timer_stop(OBEX_VERSIT_IND_TIMER);
            obh::sessions_remove_all();
        });
    }
}

TEST(ObexSessions, OnlyTheLastWaitsEndStopsItsTimer) { EXPECT_EQ(obh::run(WaitEndBody), 0); }

}  // namespace

#include "mon_trace_capture.h"

namespace {

// ---- Traces ----

// The plain trace goes out with point tracing, the data trace with data
// tracing; the value variants by their gating: 0 plain (the value with
// it), 1 data, 2 either (data tracing sends the value, plain tracing the id
// alone).
void TracesBody() {
    obh::start();
    constexpr std::uint32_t kId = OBEX_TRACE_MHR | 0x42;
    enum Out { kNone, kAlone, kData };
    struct Call {
        const char* what;
        void (*run)();
        std::size_t bytes;
    };
    const Call calls[] = {
        {"trace", [] { obex_trace(kId); }, 0},
        {"data", [] { obex_trace_data(kId, "abc", 3); }, 3},
        {"u8 plain", [] { obex_trace_u8(kId, 5, 0); }, 1},
        {"u8 data", [] { obex_trace_u8(kId, 5, 1); }, 1},
        {"u8 either", [] { obex_trace_u8(kId, 5, 2); }, 1},
        {"u16 either", [] { obex_trace_u16(kId, 0x1234, 2); }, 2},
        {"u32 data", [] { obex_trace_u32(kId, 0x12345678, 1); }, 4},
    };
    struct Gate {
        bool point, data;
        Out out[7];
    };
    const Gate gates[] = {
        {false, false, {kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
        {true, false, {kAlone, kNone, kData, kNone, kAlone, kAlone, kNone}},
        {false, true, {kNone, kData, kNone, kData, kData, kData, kData}},
        {true, true, {kAlone, kData, kData, kData, kData, kData, kData}},
    };
    mon_capture_begin();
    for (const Gate& g : gates) {
        mon_capture_component(OBEX_TRACE_MHR >> 16, g.point, g.data);
        for (unsigned i = 0; i < 7; ++i) {
            SCOPED_TRACE(testing::Message() << calls[i].what << ", point " << g.point << ", data " << g.data);
            (void)mon_capture_take();
            calls[i].run();
            std::vector<MonCaptured> mine;
            for (MonCaptured& c : mon_capture_take())
                if (c.id == kId) mine.push_back(std::move(c));
            if (g.out[i] == kNone) {
                EXPECT_TRUE(mine.empty());
                continue;
            }
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_EQ(mine[0].data.size(), g.out[i] == kAlone ? 0u : calls[i].bytes);
        }
    }
    mon_capture_end();
}

TEST(ObexTraces, EachVariantByItsGating) { EXPECT_EQ(obh::run(TracesBody), 0); }

}  // namespace
