#include "rzx_osu_ujx.h"

#include "os.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace {

constexpr RZ_Int32 kTraceLevel = 5;
constexpr RZ_Int32 kTickMs = 5;
constexpr unsigned kDispatcherTimers = 2;  // 136 and 137 belong to the native dispatchers

// A timer of the pool and the timed wait it serves: only that wait (by its
// generation) may be woken by the timer's expiry.
struct PoolTimer {
    RZ_Uint16 timerId;
    RZ_Uint8 inUse;
    RZ_Osu_Entry_t* waiter;
    RZ_Uint32 generation;
};

struct CriticalSection {
    RZ_Osu_Handle mutex;
};

struct Tables {
    RZ_Osu_Entry_t entries[RZ_OSU_SEMAPHORES];
    PoolTimer timers[RZ_OSU_TIMERS];
    bool threadInUse = false;
    bool timerTaskStarted = false;
    Tables() : entries{}, timers{} {
        for (unsigned i = 0; i < RZ_OSU_SEMAPHORES; ++i)
            entries[i].semId = static_cast<RZ_Uint8>(RZ_OSU_FIRST_SEMAPHORE + i);
        for (unsigned i = 0; i < RZ_OSU_TIMERS; ++i)
            timers[i] = {static_cast<RZ_Uint16>(RZ_OSU_FIRST_TIMER + i), static_cast<RZ_Uint8>(i < kDispatcherTimers),
                         nullptr, 0};
    }
};
Tables g;

// The entry whose address the handle is.
RZ_Osu_Entry_t& EntryOf(RZ_Osu_Handle handle) {
    RZ_ASSERT(handle != nullptr);
    RZ_ASSERT(handle >= g.entries && handle < g.entries + RZ_OSU_SEMAPHORES);
    return *handle;
}

int Id(const RZ_Osu_Entry_t& e) { return e.semId; }

// Takes the semaphore; the entry counts as taken while the task stands in
// the wait and after it.
void Take(RZ_Osu_Entry_t& e) {
    e.taken = 1;
    os_sem_reserve(e.semId);
    e.taken = 1;
}

void Give(RZ_Osu_Entry_t& e) {
    e.taken = 0;
    os_sem_release(e.semId);
}

RZ_Osu_Handle Create(const char* name) {
    for (RZ_Osu_Entry_t& e : g.entries) {
        if (e.inUse) continue;
        e.inUse = 1;
        RZ_Logger_Log(kTraceLevel, "osi_createMutex %d %s\n", Id(e), RZ_Logger_Wide(name).get());
        return &e;
    }
    RZ_Logger_Log(kTraceLevel, "osi_createMutex %d %s\n", 0, RZ_Logger_Wide(name).get());
    return nullptr;
}

void Delete(RZ_Osu_Entry_t& e) {
    if (e.taken) Give(e);
    e.timedWait = 0;
    e.inUse = 0;
}

PoolTimer* FreeTimer() {
    for (PoolTimer& t : g.timers)
        if (!t.inUse) return &t;
    return nullptr;
}

CriticalSection* CriticalSectionOf(bool create) {
    auto* cs = static_cast<CriticalSection*>(RZ_Ctx_Get(RZ_CTX_OSU_CRITICAL_SECTION, 0));
    if (cs || !create) return cs;
    cs = static_cast<CriticalSection*>(RZ_Mem_Malloc(sizeof(CriticalSection)));
    if (!cs) return nullptr;
    cs->mutex = RZ_Osu_CreateMutex("Critical Section");
    if (!cs->mutex || RZ_Ctx_Set(RZ_CTX_OSU_CRITICAL_SECTION, 0, cs) != RZ_STAT_SUCCESS) {
        if (cs->mutex) RZ_Osu_DeleteMutex(cs->mutex);
        RZ_Mem_Free(cs);
        RZ_Logger_Log(1, "osi: no critical section\n");
        return nullptr;
    }
    return cs;
}

}  // namespace

RZ_Osu_Handle RZ_Osu_CreateMutex(const char* name) { return Create(name); }

RZ_Status_t RZ_Osu_LockMutex(RZ_Osu_Handle handle) {
    RZ_Osu_Entry_t& e = EntryOf(handle);
    RZ_Logger_Log(kTraceLevel, "osi_lockMutex %d\n", Id(e));
    Take(e);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Osu_UnlockMutex(RZ_Osu_Handle handle) {
    RZ_Osu_Entry_t& e = EntryOf(handle);
    RZ_Logger_Log(kTraceLevel, "osi_unlockMutex %d\n", Id(e));
    Give(e);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Osu_DeleteMutex(RZ_Osu_Handle handle) {
    RZ_Osu_Entry_t& e = EntryOf(handle);
    RZ_Logger_Log(kTraceLevel, "osi_deleteMutex %d\n", Id(e));
    Delete(e);
    return RZ_STAT_SUCCESS;
}

RZ_Osu_Handle RZ_Osu_CreateSignal(const char* name) { return Create(name); }

RZ_Status_t RZ_Osu_NotifySignal(RZ_Osu_Handle handle) {
    RZ_Osu_Entry_t& e = EntryOf(handle);
    RZ_Logger_Log(kTraceLevel, "osi_notifySignal %d\n", Id(e));
    // The notify ends a timed wait: the timer's expiry no longer wakes it.
    e.timedWait = 0;
    Give(e);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Osu_WaitSignal(RZ_Osu_Handle handle, RZ_Int32 timeout) {
    RZ_Osu_Entry_t& e = EntryOf(handle);
    RZ_Logger_Log(kTraceLevel, "osi_waitSignal %d, %d\n", Id(e), timeout);
    if (timeout < 0) {
        Take(e);
        return RZ_STAT_SUCCESS;
    }
    if (!g.timerTaskStarted) {
        g.timerTaskStarted = true;
        os_task_resume(QN_TIMER1_TASK_ID);
    }
    PoolTimer* timer = FreeTimer();
    if (!timer) return RZ_STAT_FAILURE;
    timer->inUse = 1;
    timer->waiter = &e;
    timer->generation = ++e.generation;
    e.timerId = timer->timerId;
    e.timedOut = 0;
    e.timedWait = 1;
    const RZ_Int32 ticks = timeout / kTickMs;
    os_timer_start(timer->timerId, static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks));
    Take(e);
    e.timedWait = 0;
    // A wait ended by a notify stops its timer, so no late expiry remains.
    if (!e.timedOut) os_timer_stop(timer->timerId);
    timer->waiter = nullptr;
    timer->inUse = 0;
    return e.timedOut ? RZ_STAT_WAIT_TIMEOUT : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Osu_DeleteSignal(RZ_Osu_Handle handle) {
    RZ_Osu_Entry_t& e = EntryOf(handle);
    RZ_Logger_Log(kTraceLevel, "osi_deleteSignal %d\n", Id(e));
    Delete(e);
    return RZ_STAT_SUCCESS;
}

RZ_Uint32 RZ_Osu_CreateThread(RZ_Osu_ThreadRoutine_f routine, void*) {
    RZ_ASSERT(routine != nullptr);
    if (g.threadInUse) {
        RZ_Logger_Log(kTraceLevel, "osi_createThread FAILED");
        return 0;
    }
    os_task_resume(QN_WAE1_TASK_ID);
    g.threadInUse = true;
    RZ_Logger_Log(kTraceLevel, "osi_createThread %d\n", static_cast<int>(QN_WAE1_TASK_ID));
    return QN_WAE1_TASK_ID;
}

void RZ_Osu_EnterCriticalSection() {
    if (CriticalSection* cs = CriticalSectionOf(true)) RZ_Osu_LockMutex(cs->mutex);
}

void RZ_Osu_LeaveCriticalSection() {
    if (CriticalSection* cs = CriticalSectionOf(false)) RZ_Osu_UnlockMutex(cs->mutex);
}

void QN_TIMER1_TASK_entry() {
    for (;;) {
        const SimWord word = os_msg_receive();
        if (word < OS_TIMER_MSG_BASE + RZ_OSU_FIRST_TIMER || word >= OS_TIMER_MSG_BASE + RZ_OSU_FIRST_TIMER + RZ_OSU_TIMERS)
            continue;
        PoolTimer& timer = g.timers[word - OS_TIMER_MSG_BASE - RZ_OSU_FIRST_TIMER];
        RZ_Osu_Entry_t* e = timer.waiter;
        // Only the wait that this timer still times is woken.
        if (!timer.inUse || !e || !e->timedWait || e->generation != timer.generation || e->timerId != timer.timerId)
            continue;
        e->timedWait = 0;
        e->timedOut = 1;
        Give(*e);
    }
}
