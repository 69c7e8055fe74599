// Runtime semaphores and mutexes, the exclusive hand-over and the enter-task
// marker.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "SimOS.h"
#include "SimOSInternal.h"
#include "SimTrace.h"
#include "host/fatal.h"
#include "host/thread.h"

namespace {

struct SemRecord {
    std::atomic<bool> ready{false};  // set once the fields below are filled
    std::string name;
    std::uint16_t type = 0;
    SimWord userParameter = 0;  // under the task-table lock

    std::mutex m;  // guards everything below
    host::WaitPoint point;  // notified after every give-back, outside m
    bool deleted = false;
    bool available = true;  // nobody holds the object or waits on it
    bool pending = false;   // an early hand-over signal
    // SEM_TYPE_EXCL: a binary semaphore.
    std::uint32_t count = 0;
    // SEM_TYPE_RESERVE: a recursive mutex owned by a thread.
    std::uint32_t owner = 0;
    std::uint32_t depth = 0;
};

struct SemTable {
    SemRecord sems[SIM_MAX_SEMAPHORES];
    std::atomic<unsigned> next{0};
};

SemTable& Sems() {
    static SemTable* table = new SemTable;  // never destroyed
    return *table;
}

SemRecord* FindSem(SimHandle handle) {
    if (handle < SIM_SEM_BASE) return nullptr;
    const unsigned index = handle - SIM_SEM_BASE;
    SemTable& table = Sems();
    if (index >= SIM_MAX_SEMAPHORES || index >= table.next.load()) return nullptr;
    SemRecord& rec = table.sems[index];
    return rec.ready.load(std::memory_order_acquire) ? &rec : nullptr;
}

// ---- Enter-task marker ----
//
// The phone creates a task thread like this: the creating thread makes
// "os_enter_task_semaphore" (which sets the marker), registers or resumes the
// task, waits on the enter semaphore, and deletes it (which clears the
// marker). Meanwhile the new task thread makes its own exclusive semaphore,
// which must start taken, and signals the enter semaphore.
//
// The marker is therefore not global: it applies only to the thread that set
// it and to task threads that this thread registered (OSTaskCreate*) or
// resumed (OSTaskResume) while it was set. Semaphores made by any other host
// thread in that window start free as usual. Each setting of the marker gets
// a new generation number, so a task that inherited an old generation is not
// caught by a later setting by someone else. Deleting any semaphore clears it.
struct Marker {
    std::mutex m;
    std::uint64_t generation = 0;  // 0: clear
    std::uint64_t lastGeneration = 0;
    std::uint32_t owner = 0;
};

Marker& TheMarker() {
    static Marker* marker = new Marker;
    return *marker;
}

void MarkerSet() {
    Marker& mk = TheMarker();
    std::lock_guard<std::mutex> lock(mk.m);
    mk.generation = ++mk.lastGeneration;
    mk.owner = host::current_thread_id();
}

void MarkerClear() {
    Marker& mk = TheMarker();
    std::lock_guard<std::mutex> lock(mk.m);
    mk.generation = 0;
    mk.owner = 0;
}

bool ObjectFree(const SemRecord& rec, std::uint32_t me) {
    if (rec.type == SEM_TYPE_EXCL) return rec.count > 0;
    return rec.owner == 0 || rec.owner == me;
}

void ObjectTake(SemRecord& rec, std::uint32_t me) {
    if (rec.type == SEM_TYPE_EXCL) {
        rec.count = 0;
    } else {
        rec.owner = me;
        ++rec.depth;
    }
}

// Waits for the object (rec.m held); true when it was had.
SimWaitResult ObjectAcquire(SemRecord& rec, std::unique_lock<std::mutex>& lock, std::uint32_t ms) {
    const std::uint32_t me = host::current_thread_id();
    const SimWaitResult result = SimWaitFor(lock, rec.point, ms, [&] { return ObjectFree(rec, me); });
    if (result == SimWaitResult::kReady) ObjectTake(rec, me);
    return result;
}

// Gives a mutex back (rec.m held); false when the caller does not hold it.
// The caller notifies rec.point once it has released rec.m.
bool MutexRelease(SemRecord& rec) {
    if (rec.owner != host::current_thread_id() || rec.depth == 0) return false;
    if (--rec.depth == 0) rec.owner = 0;
    return true;
}

// Raises a binary semaphore's count (rec.m held); false when it is already 1.
// The caller notifies rec.point once it has released rec.m.
bool ExclPost(SemRecord& rec) {
    if (rec.count >= 1) return false;
    rec.count = 1;
    return true;
}

// After a give-back: wakes the waiters and, when one slept, lets it run.
void WakeWaiters(SemRecord& rec) {
    if (rec.point.notify_all()) host::yield();
}

// A wait cut short because the task was terminated did not get the object.
SimResult ResultOf(SimWaitResult r) { return r == SimWaitResult::kReady ? SIM_OK : SIM_TIMEOUT; }

}  // namespace

// ---- Marker queries used by the tasks ----

bool SimEnterMarkerAppliesToCaller() {
    Marker& mk = TheMarker();
    std::uint64_t generation;
    std::uint32_t owner;
    {
        std::lock_guard<std::mutex> lock(mk.m);
        generation = mk.generation;
        owner = mk.owner;
    }
    if (generation == 0) return false;
    return owner == host::current_thread_id() || SimTaskEnterMarkerGeneration() == generation;
}

std::uint64_t SimEnterMarkerOwnedGeneration() {
    Marker& mk = TheMarker();
    std::lock_guard<std::mutex> lock(mk.m);
    return mk.generation != 0 && mk.owner == host::current_thread_id() ? mk.generation : 0;
}

// ---- Cross-module helpers ----

const char* SimSemName(SimHandle sem) {
    SemRecord* rec = FindSem(sem);
    return rec ? rec->name.c_str() : nullptr;
}

SimWord* SimSemUserParameter(SimHandle sem) {
    SemRecord* rec = FindSem(sem);
    return rec ? &rec->userParameter : nullptr;
}

unsigned SimSemaphoreCount() {
    const unsigned n = Sems().next.load();
    return n > SIM_MAX_SEMAPHORES ? SIM_MAX_SEMAPHORES : n;
}

// ---- Calls ----

SimResult OSSemCreate(const char* name, std::uint16_t type, SimHandle* handle) {
    SimTaskCheckpoint();
    SemTable& table = Sems();
    const unsigned index = table.next.fetch_add(1);
    if (index >= SIM_MAX_SEMAPHORES) SimFatalMessage("Too Many Semaphores - increase maxSemaphores");
    SemRecord& rec = table.sems[index];
    const SimHandle h = static_cast<SimHandle>(SIM_SEM_BASE + index);
    if (handle) *handle = h;
    rec.name = name ? name : "";
    rec.type = type;
    if (rec.name == "os_enter_task_semaphore") MarkerSet();
    if (type == SEM_TYPE_EXCL) {
        rec.count = SimEnterMarkerAppliesToCaller() ? 0 : 1;
    } else if (type != SEM_TYPE_RESERVE) {
        SimFatalMessage("*** Unsupported semaphore type %d", type);
    }
    rec.ready.store(true, std::memory_order_release);
    SimTrace("OSSemCreate: Name=%s, Type=%s, Handle=%d %s", rec.name.c_str(),
             type == SEM_TYPE_EXCL ? "SEMAPHORE" : "MUTEX", h, "");
    return SIM_OK;
}

SimResult OSSemReserve(SimHandle sem, std::uint32_t ms) {
    SimTaskCheckpoint();
    SemRecord* rec = FindSem(sem);
    if (!rec) {
        SimTrace("*** ERROR (Invalid Signal Handle): OSSemReserve: Handle=%d", sem);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSSemReserve: Name=%s, Handle=%d", rec->name.c_str(), sem);
    SimWaitResult result;
    {
        std::unique_lock<std::mutex> lock(rec->m);
        if (rec->deleted) return SIM_OK;
        rec->available = false;
        result = ObjectAcquire(*rec, lock, ms);
        rec->available = false;
        rec->pending = false;
    }
    SimTaskCheckpoint();
    return ResultOf(result);
}

SimResult OSSemRelease(SimHandle sem) {
    SimTaskCheckpoint();
    SemRecord* rec = FindSem(sem);
    if (!rec) {
        SimTrace("*** ERROR (Invalid Signal Handle): OSSemRelease: Handle=%d", sem);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSSemRelease: Name=%s, Handle=%d", rec->name.c_str(), sem);
    bool released = true;
    {
        std::lock_guard<std::mutex> lock(rec->m);
        if (rec->deleted) return SIM_OK;
        if (rec->type == SEM_TYPE_EXCL) {
            ExclPost(*rec);  // a count already at 1 stays 1
        } else {
            released = MutexRelease(*rec);
        }
        rec->available = true;
        rec->pending = false;
    }
    // Only the holder may give a mutex back.
    if (!released) host::assert_failed("nReturnValue != 0", __FILE__, __LINE__);
    WakeWaiters(*rec);
    return SIM_OK;
}

SimResult SimSemSignalInternal(SimHandle sem, std::uint8_t pendingFlag) {
    SemRecord* rec = FindSem(sem);
    if (!rec) {
        SimTrace("*** ERROR (Invalid Signal Handle): OSSemSignalExclSync: Handle=%d, PendingFlag=%d",
                 sem, pendingFlag);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSSemSignalExclSync: Name=%s, Handle=%d, PendingFlag=%d", rec->name.c_str(), sem,
             pendingFlag);
    bool posted = true;
    bool released = true;
    bool gaveBack = false;
    {
        std::lock_guard<std::mutex> lock(rec->m);
        if (rec->deleted) return SIM_OK;
        if (rec->available && pendingFlag != 0) {
            // Nobody waits: remember the signal for the next wait (once).
            rec->pending = true;
        } else {
            gaveBack = true;
            if (rec->type == SEM_TYPE_EXCL) {
                posted = ExclPost(*rec);
            } else {
                released = MutexRelease(*rec);
            }
            rec->available = true;
            rec->pending = false;
        }
    }
    if (!posted) {
        SimTrace("*** ERROR: OSSemSignalExclSync: Name=%s, Handle=%d, PendingFlag=%d, ReturnValue=%d",
                 rec->name.c_str(), sem, pendingFlag, 0);
    }
    if (!released) host::assert_failed("nReturnValue != 0", __FILE__, __LINE__);
    if (gaveBack) WakeWaiters(*rec);
    return SIM_OK;
}

SimResult OSSemSignalExclSync(SimHandle sem, std::uint8_t pendingFlag) {
    SimTaskCheckpoint();
    return SimSemSignalInternal(sem, pendingFlag);
}

SimResult OSSemWaitExclSync(SimHandle sem, std::uint32_t ms) {
    SimTaskCheckpoint();
    SemRecord* rec = FindSem(sem);
    if (!rec) {
        SimTrace("*** ERROR (Invalid Signal Handle): OSSemWaitExclSync: Handle=%d", sem);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSSemWaitExclSync: Name=%s, Handle=%d, TimeToWait=%d", rec->name.c_str(), sem,
             static_cast<int>(ms));
    SimWaitResult result;
    {
        std::unique_lock<std::mutex> lock(rec->m);
        if (rec->deleted) return SIM_OK;
        if (rec->pending) {
            rec->pending = false;
            return SIM_OK;
        }
        rec->available = false;
        result = ObjectAcquire(*rec, lock, ms);
        rec->available = true;
    }
    SimTaskCheckpoint();
    return ResultOf(result);
}

SimResult OSSemDelete(SimHandle sem) {
    SimTaskCheckpoint();
    SemRecord* rec = FindSem(sem);
    if (!rec) return SIM_OK;
    SimTrace("OSSemDelete: Name=%s, Handle=%d", rec->name.c_str(), sem);
    MarkerClear();
    {
        std::lock_guard<std::mutex> lock(rec->m);
        if (rec->deleted) return SIM_OK;
        if (!rec->available) {
            // Give the object back once, so that a waiter gets it.
            if (rec->type == SEM_TYPE_EXCL) {
                ExclPost(*rec);
            } else {
                MutexRelease(*rec);
            }
        }
        rec->deleted = true;
        rec->available = true;
    }
    rec->point.notify_all();
    return SIM_OK;
}
