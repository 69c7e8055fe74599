// The browser's OS utilities and the protected queue on running phone tasks:
// the pools of semaphores, timers and the one thread, timed waits served by
// QN_TIMER1_TASK (a late expiry wakes no later wait), deleting what is
// taken, the critical section, the queue's hand-over and a PSQ dispatcher on
// a task of its own.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <vector>

#include "kernel_harness.h"
#include "rzx_ctx_ujx.h"
#include "rzx_msg.h"
#include "rzx_msg_dsp.h"
#include "rzx_osu_ujx.h"
#include "rzx_psq.h"

namespace {

constexpr os_task_id kTimerTask = QN_TIMER1_TASK_ID;
constexpr SimWord kReport = 1000;  // report words between test tasks: 1000 + value

// Tables with QN_TIMER1_TASK and the browser's timers.
kt::Tables BrowserTables() {
    kt::Tables t;
    t.task(kTimerTask, "QN_TIMER1_TASK", QN_TIMER1_TASK_entry, 127, 15, 5);
    for (os_timer_id id = 138; id <= 144; ++id) t.timer(id, "QN_TIMER", kTimerTask);
    return t;
}

void EndTask() {
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(BrowserOsUtilities, PoolsOfMutexesAndTheThreadAndTheCriticalSection) {
    kt::Tables t = BrowserTables();
    t.task(2, "TEST_TASK", [] {
        std::vector<RZ_Osu_Handle> handles;
        for (unsigned i = 0; i < RZ_OSU_SEMAPHORES; ++i) handles.push_back(RZ_Osu_CreateMutex("m"));
        for (unsigned i = 0; i < RZ_OSU_SEMAPHORES; ++i) {
            ASSERT_NE(handles[i], nullptr);
            EXPECT_EQ(handles[i]->semId, RZ_OSU_FIRST_SEMAPHORE + i);
        }
        EXPECT_EQ(RZ_Osu_CreateMutex("30th"), nullptr);
        EXPECT_EQ(RZ_Osu_CreateSignal("30th"), nullptr);
        // A deleted entry is the next one handed out; deleted while taken,
        // its semaphore is given back.
        RZ_Osu_LockMutex(handles[4]);
        EXPECT_EQ(os_sem_count_get(handles[4]->semId), 0);
        RZ_Osu_DeleteMutex(handles[4]);
        EXPECT_EQ(os_sem_count_get(handles[4]->semId), 1);
        EXPECT_EQ(RZ_Osu_CreateSignal("again"), handles[4]);
        EXPECT_EQ(RZ_Osu_WaitSignal(handles[4], -1), RZ_STAT_SUCCESS);  // a new signal starts free
        RZ_Osu_DeleteSignal(handles[4]);
        EXPECT_EQ(os_sem_count_get(handles[4]->semId), 1);
        for (RZ_Osu_Handle h : handles) RZ_Osu_DeleteMutex(h);

        // The one thread is QN_WAE1_TASK.
        EXPECT_EQ(RZ_Osu_CreateThread([](void*) {}, nullptr), QN_WAE1_TASK_ID);
        EXPECT_EQ(RZ_Osu_CreateThread([](void*) {}, nullptr), 0u);

        // The critical section is made on first use and locks.
        EXPECT_EQ(RZ_Ctx_Get(RZ_CTX_OSU_CRITICAL_SECTION, 0), nullptr);
        RZ_Osu_EnterCriticalSection();
        auto* holder = static_cast<RZ_Osu_Handle*>(RZ_Ctx_Get(RZ_CTX_OSU_CRITICAL_SECTION, 0));
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(os_sem_count_get((*holder)->semId), 0);
        RZ_Osu_LeaveCriticalSection();
        EXPECT_EQ(os_sem_count_get((*holder)->semId), 1);
        EndTask();
    }, 50);
    kt::resume_order({2});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// Seven waiting tasks hold the seven timers; an eighth wait finds none.
std::array<RZ_Osu_Handle, 7> g_signals{};
std::array<std::atomic<int>, 7> g_results{};

template <int N>
void Waiter() {
    g_signals[N] = RZ_Osu_CreateSignal("waiter");
    RZ_Osu_WaitSignal(g_signals[N], -1);  // the signal's first count
    g_results[N].store(static_cast<int>(RZ_Osu_WaitSignal(g_signals[N], 60000)));
    for (;;) os_msg_receive();
}

TEST(BrowserOsUtilities, SevenTimedWaitsUseTimers138To144AndAnEighthGetsNone) {
    kt::Tables t = BrowserTables();
    t.task(2, "WAITER_0", Waiter<0>, 40);
    t.task(3, "WAITER_1", Waiter<1>, 40);
    t.task(4, "WAITER_2", Waiter<2>, 40);
    t.task(5, "WAITER_3", Waiter<3>, 40);
    t.task(6, "WAITER_4", Waiter<4>, 40);
    t.task(7, "WAITER_5", Waiter<5>, 40);
    t.task(8, "WAITER_6", Waiter<6>, 40);
    t.task(9, "CONTROLLER", [] {
        std::vector<int> timers;
        for (RZ_Osu_Handle s : g_signals) {
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->timedWait);
            timers.push_back(s->timerId);
            EXPECT_GT(os_timer_read(s->timerId), 0);
        }
        EXPECT_EQ(timers, (std::vector<int>{138, 139, 140, 141, 142, 143, 144}));
        RZ_Osu_Handle eighth = RZ_Osu_CreateSignal("eighth");
        RZ_Osu_WaitSignal(eighth, -1);
        EXPECT_EQ(RZ_Osu_WaitSignal(eighth, 100), RZ_STAT_FAILURE);
        // Notified, each wait ends with 1 and its timer stops.
        for (RZ_Osu_Handle s : g_signals) RZ_Osu_NotifySignal(s);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(g_results[i].load(), 1);
            EXPECT_EQ(os_timer_read(static_cast<os_timer_id>(138 + i)), 0);
        }
        EndTask();
    }, 60);
    kt::resume_order({2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(kt::run_phone(t), 0);
}

TEST(BrowserOsUtilities, ATimedWaitEndsByTimeOutOrByANotifyBefore) {
    kt::Tables t = BrowserTables();
    t.task(2, "TEST_TASK", [] {
        RZ_Osu_Handle s = RZ_Osu_CreateSignal("timed");
        RZ_Osu_WaitSignal(s, -1);
        EXPECT_EQ(RZ_Osu_WaitSignal(s, 12), RZ_STAT_WAIT_TIMEOUT);
        EXPECT_EQ(s->timerId, 138);
        // Notified before: at once, and the timer is not left running.
        RZ_Osu_NotifySignal(s);
        EXPECT_EQ(RZ_Osu_WaitSignal(s, 12), RZ_STAT_SUCCESS);
        EXPECT_EQ(s->timerId, 138);
        EXPECT_EQ(os_timer_read(138), 0);
        EndTask();
    }, 50);
    kt::resume_order({2});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// W waits (timed) with a low priority; N, more urgent than QN_TIMER1_TASK,
// notifies it and then hands the timer task the expiry of W's timer before
// W has run: a late expiry. It wakes nobody: W's wait ends with 1, and W's
// next wait blocks until the next notify.
RZ_Osu_Handle g_late = nullptr;
constexpr os_task_id kW = 2, kN = 3;
constexpr os_timer_id kNTimer = 5;

void LateW() {
    os_msg_receive();  // N has made the signal
    os_msg_send_no_wait(kN, kReport + RZ_Osu_WaitSignal(g_late, 60000));
    os_msg_send_no_wait(kN, kReport + RZ_Osu_WaitSignal(g_late, 60000));
    for (;;) os_msg_receive();
}

SimWord Next() {
    const SimWord w = os_msg_receive();
    return w;
}

void LateN() {
    g_late = RZ_Osu_CreateSignal("late");
    RZ_Osu_WaitSignal(g_late, -1);
    os_msg_send_no_wait(kW, 1);
    os_timer_start(kNTimer, 2);
    ASSERT_EQ(Next(), OS_TIMER_MSG_BASE + kNTimer);  // W waits by now
    ASSERT_TRUE(g_late->timedWait);
    const os_timer_id timer = g_late->timerId;
    RZ_Osu_NotifySignal(g_late);
    os_msg_send_no_wait(kTimerTask, OS_TIMER_MSG_BASE + timer);
    EXPECT_EQ(Next(), kReport + RZ_STAT_SUCCESS);
    // W's second wait must not have been woken by that expiry.
    os_timer_start(kNTimer, 2);
    EXPECT_EQ(Next(), OS_TIMER_MSG_BASE + kNTimer);
    RZ_Osu_NotifySignal(g_late);
    EXPECT_EQ(Next(), kReport + RZ_STAT_SUCCESS);
    EndTask();
}

TEST(BrowserOsUtilities, ALateExpiryAfterANotifyWakesNoLaterWait) {
    kt::Tables t = BrowserTables();
    t.task(kW, "W", LateW, 200);
    t.task(kN, "N", LateN, 100);
    t.timer(kNTimer, "N_TIMER", kN);
    kt::resume_order({kW, kN});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- The protected queue ----

struct Record {
    RZ_Psq_Record_t link;
    int n;
};
Record g_records[101];
RZ_Psq_t* g_queue = nullptr;
constexpr os_task_id kProducer = 2, kConsumer = 3;
constexpr os_timer_id kProducerTimer = 5;

void Consumer() {
    os_msg_receive();  // the producer's go
    int expected = 0;
    for (;;) {
        auto* r = static_cast<Record*>(RZ_Psq_RemoveHead(g_queue));
        if (!r) {
            EXPECT_EQ(RZ_Psq_Wait(g_queue, -1), RZ_STAT_SUCCESS);
            continue;
        }
        EXPECT_EQ(r->n, expected);
        ++expected;
        os_msg_send_no_wait(kProducer, kReport + static_cast<SimWord>(r->n));
    }
}

void Producer() {
    g_queue = RZ_Psq_New("queue");
    ASSERT_NE(g_queue, nullptr);
    EXPECT_EQ(RZ_Psq_RemoveHead(g_queue), nullptr);
    EXPECT_EQ(g_queue->length, 0);
    // A hundred records before the consumer has ever waited.
    for (int i = 0; i < 100; ++i) {
        g_records[i].n = i;
        EXPECT_EQ(RZ_Psq_AddTail(g_queue, &g_records[i]), RZ_STAT_SUCCESS);
    }
    EXPECT_EQ(g_queue->length, 100);
    os_msg_send_no_wait(kConsumer, 1);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(os_msg_receive(), kReport + i);
    // The consumer waits now: one more record wakes it.
    os_timer_start(kProducerTimer, 2);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kProducerTimer);
    g_records[100].n = 100;
    RZ_Psq_AddTail(g_queue, &g_records[100]);
    EXPECT_EQ(os_msg_receive(), kReport + 100);
    EXPECT_EQ(g_queue->length, 0);
    EXPECT_EQ(g_queue->tail, nullptr);
    EndTask();
}

TEST(ProtectedQueue, RecordsAddedBeforeTheConsumerWaitsArriveInOrderWithoutAnOsError) {
    kt::Tables t = BrowserTables();
    t.task(kProducer, "PRODUCER", Producer, 50, 120, 4);
    t.task(kConsumer, "CONSUMER", Consumer, 60);
    t.timer(kProducerTimer, "PRODUCER_TIMER", kProducer);
    kt::resume_order({kProducer, kConsumer});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// A PSQ dispatcher served by a test task of its own.
RZ_MsgDsp_t* g_psq = nullptr;
std::vector<int> g_dispatched;
std::atomic<int> g_idle{0};
constexpr os_task_id kServer = 3;

RZ_Status_t PsqHandler(RZ_Msg_t* msg) {
    g_dispatched.push_back(msg->tid);
    EXPECT_EQ(os_running_task_get(), kServer);
    os_msg_send_no_wait(kProducer, kReport + msg->tid);
    RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}
const RZ_MsgDsp_Entry_t kPsqEntry = {0, RZ_MSG_PSQ_DSP, 9, 42, PsqHandler};

void PsqClient() {
    ASSERT_EQ(RZ_Msg_InitContext(), RZ_STAT_SUCCESS);
    g_psq = RZ_MsgDsp_New(RZ_MSG_PSQ_DSP);
    ASSERT_NE(g_psq, nullptr);
    EXPECT_EQ(RZ_MsgDsp_AddEntry(g_psq, &kPsqEntry), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_MsgDsp_FindByKey(9), g_psq);
    os_msg_send_no_wait(kServer, 1);
    for (RZ_Uint16 tid = 1; tid <= 3; ++tid) EXPECT_EQ(RZ_MsgDsp_Send(g_psq, RZ_Msg_New(tid, 0, 0, 42)), RZ_STAT_SUCCESS);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(os_msg_receive(), kReport + i);
    EXPECT_EQ(g_dispatched, (std::vector<int>{1, 2, 3}));
    // With a time-out the idle function runs between messages.
    RZ_MsgDsp_SetIdleFunc(g_psq, [](void*) {
        if (g_idle.fetch_add(1) == 0) os_msg_send_no_wait(kProducer, kReport + 99);
    });
    EXPECT_EQ(RZ_MsgDsp_SetTimeout(g_psq, 20), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_MsgDsp_Send(g_psq, RZ_Msg_New(4, 0, 0, 42)), RZ_STAT_SUCCESS);
    EXPECT_EQ(os_msg_receive(), kReport + 4);
    EXPECT_EQ(os_msg_receive(), kReport + 99);
    EndTask();
}

TEST(ProtectedQueue, APsqDispatcherRunsOnATaskOfItsOwn) {
    kt::Tables t = BrowserTables();
    t.task(kProducer, "CLIENT", PsqClient, 50, 16, 4);
    t.task(kServer, "PSQ_SERVER", [] {
        os_msg_receive();  // the dispatcher exists
        RZ_MsgDsp_PsqThread(g_psq);
    }, 60);
    kt::resume_order({kProducer, kServer});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
