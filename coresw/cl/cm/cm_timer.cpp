/*
 * Multiplexes object timers onto a task's few OS timers through delta lists. Create claims a
 * record from a table shared by all tasks, Start puts it on a list of the running task, and
 * CM_Timer_Expired leads to Fire, which sends the expiry event and starts the OS timer for the
 * next record. A task needs its set, from CM_Timer_TaskInit or CM_Timer_ShareTask, before it
 * starts timers. The semaphore covers claiming records and the search hint, not the lists.
 */
#include "cm_timer.h"

#include <atomic>

#include "host/fatal.h"
#include "ooc.h"
#include "os.h"
#include "os_mem.h"

namespace {

constexpr unsigned kBlocks = 27;
constexpr unsigned kPerBlock = 14;
constexpr std::uint8_t kTimerSem = 17;
constexpr unsigned kSetPool = 20;

struct TimerList;

struct TimerRecord {
    void* client;  // null: free
    TimerRecord* next;
    // Ticks after the record before it. The head of an armed list has 0 here, because the OS timer
    // carries its time.
    std::uint16_t delta;
    std::uint16_t period;  // 0: not running
    std::uint8_t user;
    std::uint8_t type;
    std::uint8_t block;
    std::uint8_t held;  // kHeld: its time is a test's; kBroughtForward: due, fired by a test
    TimerList* list;
};
// The hold's byte fills the gap before `list`: the record blocks keep the
// size (and so the phone's block set) they had without it.
static_assert(sizeof(TimerRecord) == 3 * sizeof(void*) + 8);

constexpr std::uint8_t kHeld = 1, kBroughtForward = 2;
constexpr std::uint16_t kHeldTicks = 0xFFFF;
std::atomic<CM_TimerHeldForTest> g_held{nullptr};

struct TimerList {
    TimerRecord* first;
    std::uint16_t os_timer;
    // 0 only while Fire runs; Insert then leaves the OS timer alone, since Fire starts it at the
    // end.
    std::uint8_t armed;
};

// The two pointers lead to the stores below or back to short_list, so a set must not be copied or
// moved once it is initialised.
struct TimerSet {
    TimerList short_list;
    TimerList* medium;
    TimerList* long_list;
    TimerList medium_store;
    TimerList long_store;
};

TimerRecord* g_blocks[kBlocks];
// Lowest block that may have a free record; blocks below it are full. Create raises it and
// deletion lowers it.
unsigned g_hint = 0;
// The phone's memory the record blocks were taken from: a start of the
// memory takes the blocks with it, so those of an earlier one are forgotten,
// never used.
std::uint32_t g_blocks_generation = 0;

void ForgetBlocksOfAnEarlierMemory() {
    const std::uint32_t generation = os_mem_generation();
    if (generation == g_blocks_generation) return;
    for (TimerRecord*& b : g_blocks) b = nullptr;
    g_hint = 0;
    g_blocks_generation = generation;
}
TimerSet g_set_pool[kSetPool];
unsigned g_sets_used = 0;
TimerSet* CM_Timer_Instance_Array[OS_TASK_AMOUNT];

TimerSet* RunningSet() {
    const os_task_id t = os_running_task_get();
    return t < OS_TASK_AMOUNT ? CM_Timer_Instance_Array[t] : nullptr;
}

// Turns a handle back into its record: 549 less the base of 32 is 517, so block 2, index 5. A
// handle names the slot, not one use of it, so a later timer in the same slot gets the same
// handle.
TimerRecord* Record(std::uint32_t handle) {
    if (handle < CM_TIMER_HANDLE_BASE) return nullptr;
    if (os_mem_generation() != g_blocks_generation) return nullptr;
    const std::uint32_t v = handle - CM_TIMER_HANDLE_BASE;
    const std::uint32_t block = v / 256, index = v % 256;
    if (block >= kBlocks || index >= kPerBlock || !g_blocks[block]) return nullptr;
    return &g_blocks[block][index];
}

std::uint32_t HandleOf(const TimerRecord* r) {
    return CM_TIMER_HANDLE_BASE + r->block * 256u + static_cast<std::uint32_t>(r - g_blocks[r->block]);
}

// 0 when the list is being fired or the OS timer is not running; the deltas then count from now.
std::uint16_t OsRemaining(const TimerList* l) {
    if (!l->armed) return 0;
    if (os_timer_records[l->os_timer].state != OS_TIMER_RUNNING) return 0;
    return os_timer_read(l->os_timer);
}

void Remove(TimerRecord* t) {
    TimerList* l = t->list;
    if (!l) return;
    TimerRecord** pp = &l->first;
    while (*pp && *pp != t) pp = &(*pp)->next;
    if (*pp) {
        *pp = t->next;
        // The successor inherits the removed delta, so later timers keep their due time. When an
        // armed head goes, the OS timer runs on; at its expiry Fire finds a non-zero delta and
        // starts the timer again for the rest.
        if (t->next) t->next->delta = static_cast<std::uint16_t>(t->next->delta + t->delta);
    }
    t->next = nullptr;
    t->period = 0;
    t->list = nullptr;
}

// Places t by due time. With 30 ticks left on the OS timer and a second record at delta 20 (due at
// 50), inserting 40 gives t delta 10 and cuts the second to 10. Inserting 10 instead makes t the
// head, sets the old head's delta to 20 and restarts the OS timer with 10.
void Insert(TimerList* l, TimerRecord* t, std::uint16_t ticks) {
    t->period = ticks;
    t->next = nullptr;
    t->list = l;
    bool first = false;
    if (!l->first) {
        l->first = t;
        t->delta = ticks;
        first = true;
    } else {
        std::uint32_t d = OsRemaining(l) + l->first->delta;
        if (ticks < d) {
            l->first->delta = static_cast<std::uint16_t>(d - ticks);
            t->next = l->first;
            l->first = t;
            t->delta = ticks;
            first = true;
        } else {
            TimerRecord* prev = l->first;
            for (;;) {
                TimerRecord* n = prev->next;
                if (!n) {
                    prev->next = t;
                    t->delta = static_cast<std::uint16_t>(ticks - d);
                    break;
                }
                // The strict comparison puts t behind timers due at the same tick, so equal times
                // expire in the order they were started.
                if (d + n->delta > ticks) {
                    t->delta = static_cast<std::uint16_t>(ticks - d);
                    n->delta = static_cast<std::uint16_t>(n->delta - t->delta);
                    t->next = n;
                    prev->next = t;
                    break;
                }
                d += n->delta;
                prev = n;
            }
        }
    }
    if (first && l->armed) {
        t->delta = 0;
        os_timer_start(l->os_timer, ticks);
    }
}

TimerList* ListFor(TimerSet* s, std::uint8_t type, std::uint16_t ticks) {
    if (type == CM_TIMER_ONESHOT_LONG || type == CM_TIMER_PERIODIC_LONG) return s->long_list;
    return ticks < 200 ? &s->short_list : s->medium;
}

// Sends the expiry of every record at the front with delta 0, then arms the OS timer for the next
// one.
void Fire(TimerList* l) {
    l->armed = 0;
    while (l->first && l->first->delta == 0) {
        TimerRecord* t = l->first;
        const std::uint32_t handle = HandleOf(t);
        // Read before Remove, which clears it.
        const std::uint16_t period = t->period;
        Remove(t);
        if (t->type == CM_TIMER_PERIODIC || t->type == CM_TIMER_PERIODIC_LONG) {
            if (t->held) t->held = kHeld;
            // A periodic timer is back on the list before its client is told, so the handler can
            // stop, restart or delete it.
            Insert(l, t, t->held ? kHeldTicks : period);
            // Insert stored the ticks it was given, which for a held timer are not the real
            // period.
            t->period = period;
        }
        ooc_send(t->client, CM_TIMER_EXPIRY, handle, t->user, 0);
    }
    if (l->first) {
        os_timer_start(l->os_timer, l->first->delta);
        l->first->delta = 0;
    }
    l->armed = 1;
}

}  // namespace

void CM_Timer_TaskInit(const CM_TimerPair* pairs, unsigned count) {
    const os_task_id task = os_running_task_get();
    HOST_ASSERT(task < OS_TASK_AMOUNT && CM_Timer_Instance_Array[task] == nullptr &&
                "CM_Timer_Instance_Array[task_id] == NULL");
    TimerSet* s = nullptr;
    // The counter is shared by all tasks; a task that finds the pool used up gets an allocated
    // set.
    os_int_lock();
    if (g_sets_used < kSetPool) s = &g_set_pool[g_sets_used++];
    os_int_unlock();
    if (!s) s = static_cast<TimerSet*>(os_block_alloc(sizeof(TimerSet)));
    *s = TimerSet{};
    // Armed from the start, so the first Insert into the empty list starts the OS timer.
    s->short_list = {nullptr, TIMER_NOT_USED, 1};
    s->medium_store = {nullptr, TIMER_NOT_USED, 1};
    s->long_store = {nullptr, TIMER_NOT_USED, 1};
    unsigned kind1 = 0;
    bool long_set = false;
    for (unsigned i = 0; i < count; ++i) {
        if (pairs[i].kind == CM_TIMER_KIND_SHORT) {
            if (kind1 == 0) s->short_list.os_timer = pairs[i].os_timer;
            if (kind1 == 1) s->medium_store.os_timer = pairs[i].os_timer;
            ++kind1;
        } else if (pairs[i].kind == CM_TIMER_KIND_LONG && !long_set) {
            s->long_store.os_timer = pairs[i].os_timer;
            long_set = true;
        }
    }
    HOST_ASSERT(s->short_list.os_timer != TIMER_NOT_USED && "timers->m_shortTimer.m_osTimer != TIMER_NOT_USED");
    // Without an OS timer of its own, a list falls back to the short one, and its timers share
    // that list.
    s->medium = kind1 >= 2 ? &s->medium_store : &s->short_list;
    s->long_list = long_set ? &s->long_store : &s->short_list;
    CM_Timer_Instance_Array[task] = s;
}

// Must run in the task that owns the set. The slot is then filled, so the other task must not call
// CM_Timer_TaskInit as well.
void CM_Timer_ShareTask(std::uint8_t task_id) {
    if (task_id < OS_TASK_AMOUNT) CM_Timer_Instance_Array[task_id] = RunningSet();
}

// Returns 0 when all 378 records are taken, no block can be allocated or the type is above 3.
std::uint32_t CM_Timer_Create(std::uint8_t type, std::uint8_t user, void* client) {
    TimerRecord* found = nullptr;
    os_sem_reserve(kTimerSem);
    ForgetBlocksOfAnEarlierMemory();
    while (!found && g_hint < kBlocks) {
        TimerRecord* b = g_blocks[g_hint];
        if (b) {
            for (unsigned i = 0; i < kPerBlock; ++i) {
                if (!b[i].client) {
                    found = &b[i];
                    // The first free record is the block's last one, so the block is now full.
                    if (i == kPerBlock - 1) ++g_hint;
                    break;
                }
            }
            if (!found) ++g_hint;
        } else {
            b = static_cast<TimerRecord*>(os_block_alloc(sizeof(TimerRecord) * kPerBlock));
            if (!b) break;
            for (unsigned i = 0; i < kPerBlock; ++i) {
                b[i] = TimerRecord{nullptr, nullptr, 0, 0, 255, 255, static_cast<std::uint8_t>(g_hint), 0, nullptr};
            }
            g_blocks[g_hint] = b;
            found = &b[0];
        }
    }
    // A non-null client marks the record as taken, so this must happen before the semaphore is
    // released.
    if (found) found->client = client ? client : reinterpret_cast<void*>(1);
    os_sem_release(kTimerSem);
    if (!found) return 0;
    found->user = user;
    found->type = type;
    HOST_ASSERT(client != nullptr && "this_timer->timer_client != NULL");
    if (type > CM_TIMER_PERIODIC_LONG) {
        found->client = nullptr;
        os_sem_reserve(kTimerSem);
        if (found->block < g_hint) g_hint = found->block;
        os_sem_release(kTimerSem);
        return 0;
    }
    return HandleOf(found);
}

// Starts or restarts a timer on the lists of the calling task, whichever task created it. The
// result is 0 only for handle 0; an unknown handle also gives 1.
int CM_Timer_Start(std::uint32_t handle, std::uint16_t ticks) {
    if (handle == 0) return 0;
    TimerRecord* t = Record(handle);
    if (!t || !t->client) return 1;
    Remove(t);
    TimerSet* s = RunningSet();
    HOST_ASSERT(s != nullptr);
    // A delta of 0 means due now, so 0 ticks become 1; otherwise a handler restarting its own
    // timer with 0 could keep Fire looping.
    if (ticks == 0) ticks = 1;
    // Loaded once, so the test and the call use the same pointer even if the hook is changed
    // meanwhile.
    const CM_TimerHeldForTest held = g_held.load();
    t->held = held && t->client != reinterpret_cast<void*>(1) && held(handle, t->client, t->user) ? kHeld : 0;
    Insert(ListFor(s, t->type, ticks), t, t->held ? kHeldTicks : ticks);
    t->period = ticks;
    return 1;
}

int CM_Timer_Stop(std::uint32_t handle) {
    if (handle == 0) return 0;
    if (TimerRecord* t = Record(handle)) Remove(t);
    return 1;
}

std::uint32_t CM_Timer_Started(std::uint32_t handle) {
    TimerRecord* t = Record(handle);
    return t && t->list ? t->period : 0;
}

std::uint32_t CM_Timer_Remaining(std::uint32_t handle) {
    TimerRecord* t = Record(handle);
    if (!t || !t->list) return 0;
    if (t->held == kHeld) return t->period;
    // The OS timer's remainder plus all deltas up to and including t: with 30 left and deltas 0
    // and 20, the second timer has 50.
    std::uint32_t sum = OsRemaining(t->list);
    for (TimerRecord* r = t->list->first; r; r = r->next) {
        sum += r->delta;
        if (r == t) break;
    }
    return sum;
}

int CM_Timer_Delete(std::uint32_t handle) {
    HOST_ASSERT(handle >= CM_TIMER_HANDLE_BASE && "timer_to_delete >= HANDLE_BASE");
    TimerRecord* t = Record(handle);
    if (!t || !t->client) return 0;
    // Unlinked before the record is marked free, as Create could otherwise hand out a record still
    // on a list.
    Remove(t);
    t->client = nullptr;
    os_sem_reserve(kTimerSem);
    if (t->block < g_hint) g_hint = t->block;
    os_sem_release(kTimerSem);
    return 1;
}

void CM_Timer_DeleteAll(void* client) {
    if (os_mem_generation() != g_blocks_generation) return;
    // Blocks are allocated in index order, so the first null one ends the table.
    for (unsigned b = 0; b < kBlocks && g_blocks[b]; ++b) {
        for (unsigned i = 0; i < kPerBlock; ++i) {
            if (g_blocks[b][i].client == client) CM_Timer_Delete(HandleOf(&g_blocks[b][i]));
        }
    }
}

void CM_Timer_Expired(std::uint16_t os_timer) {
    TimerSet* s = RunningSet();
    HOST_ASSERT(s != nullptr);
    // Fallback lists are the short list itself, so this first comparison covers them too.
    if (s->short_list.os_timer == os_timer) {
        Fire(&s->short_list);
    } else if (s->medium->os_timer == os_timer) {
        Fire(s->medium);
    } else if (s->long_list->os_timer == os_timer) {
        Fire(s->long_list);
    } else {
        HOST_ASSERT(false && "expiry of an OS timer without a framework timer list");
    }
}

std::uint16_t CM_Timer_OsTimerOf(std::uint32_t handle) {
    TimerRecord* t = Record(handle);
    return t && t->list ? t->list->os_timer : TIMER_NOT_USED;
}

int CM_Timer_FireForTest(std::uint32_t handle) {
    TimerRecord* t = Record(handle);
    if (!t || !t->client || !t->list) return 0;
    // Due in one tick on its own list: the owner's task takes the expiry as
    // it takes any other; a periodic timer keeps its period.
    TimerList* l = t->list;
    const std::uint16_t period = t->period;
    Remove(t);
    Insert(l, t, 1);
    t->period = period;
    // No longer kHeld, so CM_Timer_Remaining reports the real time left; Fire sets a periodic
    // timer back to kHeld.
    if (t->held) t->held = kBroughtForward;
    return 1;
}

void CM_Timer_HoldForTest(CM_TimerHeldForTest held) { g_held.store(held); }

void CM_Timer_CreateSet(std::span<std::uint32_t> timers, std::span<const std::uint8_t> users, void* client) {
    // The user byte is also the index, so the span must reach beyond the largest one.
    for (std::uint8_t user : users) timers[user] = CM_Timer_Create(CM_TIMER_ONESHOT, user, client);
}

void CM_Timer_DeleteSet(std::span<std::uint32_t> timers, std::span<const std::uint8_t> users) {
    for (std::uint8_t user : users)
        if (timers[user]) {
            CM_Timer_Delete(timers[user]);
            timers[user] = 0;
        }
}
