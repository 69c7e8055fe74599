// Runtime tasks: one host thread per task, created by the task starter;
// cooperative suspend and terminate; user parameters; test-tool objects.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "SimOS.h"
#include "SimOSInternal.h"
#include "SimTrace.h"
#include "host/thread.h"

struct SimTaskRecord {
    std::atomic<bool> registered{false};  // set once the fields below are filled
    std::string name;
    SimTaskEntry entry = nullptr;
    SimWord parameter = 0;
    SimWord userParameter = 0;  // under the task-table lock
    std::uint16_t stackSize = 0;  // informational: every host thread has the same stack
    SimHandle handle = 0;
    std::atomic<std::uint16_t> priority{0};
    std::atomic<std::uint16_t> status{0};
    std::atomic<bool> threadCreated{false};
    std::atomic<std::uint32_t> threadId{0};
    // Enter-task marker generation inherited from the creating thread (0: none).
    std::atomic<std::uint64_t> enterMarkerGen{0};

    // Cooperative control: requests, and the place where a suspended task parks.
    std::atomic<bool> suspendRequested{false};
    std::atomic<bool> terminateRequested{false};
    std::mutex parkMutex;
    std::condition_variable parkCv;
    // The wait point of the blocking wait the task is in, if any.
    std::atomic<host::WaitPoint*> waitPoint{nullptr};
};

thread_local SimTaskRecord* t_simCurrentTask = nullptr;

namespace {

struct TaskTable {
    SimTaskRecord tasks[SIM_MAX_TASKS];
    std::atomic<unsigned> next{0};
    std::mutex lock;  // the task-table lock
};

// Never destroyed: task threads may run until the process ends.
TaskTable& Tasks() {
    static TaskTable* table = new TaskTable;
    return *table;
}

struct Starter {
    std::once_flag once;
    std::mutex m;
    std::condition_variable cv;
    std::uint64_t signals = 0;  // guarded by m; a signal is never lost
    std::uint64_t scanned = 0;  // guarded by m: the signals whose scan has ended
    std::condition_variable scanDone;
    std::atomic<std::uint32_t> threadId{0};
    std::atomic<bool> mainStarted{false};
};

Starter& TheStarter() {
    static Starter* starter = new Starter;
    return *starter;
}

SimTaskRecord* FindTask(SimHandle handle) {
    if (handle < SIM_TASK_BASE) return nullptr;
    const unsigned index = handle - SIM_TASK_BASE;
    TaskTable& table = Tasks();
    if (index >= SIM_MAX_TASKS || index >= table.next.load()) return nullptr;
    SimTaskRecord& rec = table.tasks[index];
    return rec.registered.load(std::memory_order_acquire) ? &rec : nullptr;
}

const char* TypeText(std::uint16_t status) { return status == TASK_STATUS_SUSPENDED ? "SUSPEND" : "RUN"; }

// Task priority (1 lowest .. 8 highest) to the host's priority scale. The
// lower priorities keep the host's normal level: below it, a thread of the
// emulator gets a small part of a core that any other program on a busy
// host wants (at nice 15 about a thirtieth), and the SIM card, the RPC
// gateway and the phone's main task are among them; a phone waiting on its
// card then runs many times slower than the host's load alone would make it.
// Their order among the emulator's own threads is the phone's: its tasks
// wait on each other, not on the host's priorities.
int PriorityLevel(std::uint16_t priority) {
    switch (priority) {
        case 1:
        case 2:
        case 3:
        case 4: return 0;
        case 5:
        case 6: return 1;
        case 7: return 2;
        case 8: return 15;
        default: return -1;
    }
}

// Applies the priority to an existing thread and stores it. Raising a
// priority needs rights that ordinary users lack: a refusal is traced only.
void ApplyPriority(SimTaskRecord& rec, std::uint16_t priority) {
    const std::uint32_t tid = rec.threadId.load();
    const int level = PriorityLevel(priority);
    if (!host::thread_set_priority(tid, level)) {
        SimTrace("*** SetThreadPriority: Failed. Name=%s, ThreadId=%u, Level=%d", rec.name.c_str(),
                 tid, level);
    }
    rec.priority.store(priority);
}

// Terminated is final: a suspend or resume racing with OSTaskTerminate does
// not overwrite it.
void SetStatusUnlessTerminated(SimTaskRecord& rec, std::uint16_t status) {
    std::uint16_t current = rec.status.load();
    while (current != TASK_STATUS_TERMINATED && !rec.status.compare_exchange_weak(current, status)) {
    }
}

SimWord CallTaskEntry(SimWord argument) {
    auto* rec = reinterpret_cast<SimTaskRecord*>(argument);
    rec->entry(rec->parameter);
    return 0;
}

// Thread routine of every task: parks first when the task was created
// suspended, then runs the entry. The thread ends when the entry returns or
// the task is terminated.
void SimTaskThreadEntry(SimTaskRecord& rec) {
    t_simCurrentTask = &rec;
    rec.threadId.store(host::current_thread_id());
    try {
        SimTaskCheckpoint();
        SimCallTrampoline(&CallTaskEntry, reinterpret_cast<SimWord>(&rec));
    } catch (const SimTaskTerminateUnwind&) {
        // Terminated: the thread ends here.
    }
    t_simCurrentTask = nullptr;
}

// Creates the host thread of a registered task; the caller holds the
// task-table lock. False when the thread existed already.
bool ThreadCreateLocked(SimTaskRecord& rec, bool trace) {
    if (rec.threadCreated.load()) return false;
    const std::uint16_t status = rec.status.load();
    if (status != TASK_STATUS_READY && status != TASK_STATUS_SUSPENDED) {
        SimFatalMessage("Unsupported task status: %d", status);
    }
    if (trace) {
        if (rec.parameter != 0) {
            SimTrace("OSTaskCreateWithParameter - thread: Name=%s, Handle=%d, Parameter=%p, "
                     "Type=%s, Priority=%d",
                     rec.name.c_str(), rec.handle, reinterpret_cast<void*>(rec.parameter),
                     TypeText(status), rec.priority.load());
        } else {
            SimTrace("OSTaskCreate - thread: Name=%s, Handle=%d, Type=%s, Priority=%d",
                     rec.name.c_str(), rec.handle, TypeText(status), rec.priority.load());
        }
    }
    // Only ever set here: a suspend given meanwhile is kept.
    if (status == TASK_STATUS_SUSPENDED) rec.suspendRequested.store(true);
    // Marked before the thread runs, so that the task's first calls (such as
    // terminating itself) see it.
    rec.threadCreated.store(true);
    host::Thread thread;
    SimTaskRecord* target = &rec;
    if (!thread.start(rec.name.c_str(), [target] { SimTaskThreadEntry(*target); })) {
        SimFatalMessage("OSTaskCreate - thread returned invalid threadhandle: hWin32Task=%d, "
                        "ThreadId=%d",
                        0, 0);
    }
    rec.threadId.store(thread.id());
    thread.detach();
    return true;
}

// After a creation, outside the lock.
void AfterThreadCreate(SimTaskRecord& rec) {
    ApplyPriority(rec, rec.priority.load());
    host::yield();
}

void StarterScan() {
    TaskTable& table = Tasks();
    unsigned count = table.next.load();
    if (count > SIM_MAX_TASKS) count = SIM_MAX_TASKS;
    for (unsigned i = 0; i < count; ++i) {
        SimTaskRecord& rec = table.tasks[i];
        if (rec.registered.load(std::memory_order_acquire) && !rec.threadCreated.load()) {
            bool created;
            {
                std::lock_guard<std::mutex> lock(SimTaskTableLock());
                created = ThreadCreateLocked(rec, true);
            }
            if (created) AfterThreadCreate(rec);
        }
    }
}

void StarterLoop() {
    Starter& s = TheStarter();
    s.threadId.store(host::current_thread_id());
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s.m);
            s.cv.wait(lock, [&] { return s.signals != seen; });
            // Signals given from here on wake the next round, so a task
            // registered during this scan is caught by this one or the next.
            seen = s.signals;
        }
        StarterScan();
        {
            std::lock_guard<std::mutex> lock(s.m);
            s.scanned = seen;
        }
        s.scanDone.notify_all();
    }
}

// Called after terminateRequested is set. A wait point registered later
// sees the request before it sleeps (SimWaitFor); one seen here is notified.
// Wait points belong to objects that are never destroyed, so a point the
// task has left meanwhile only gets a spurious wake-up.
void WakeTask(SimTaskRecord& rec) {
    { std::lock_guard<std::mutex> lock(rec.parkMutex); }
    rec.parkCv.notify_all();
    if (host::WaitPoint* point = rec.waitPoint.load()) point->notify_all();
}

}  // namespace

// ---- Cooperative control ----

std::mutex& SimTaskTableLock() { return Tasks().lock; }

void SimTaskCheckpointSlow() {
    SimTaskRecord* rec = t_simCurrentTask;
    if (!rec || (!rec->terminateRequested.load() && !rec->suspendRequested.load())) return;
    // A runtime call made while the task unwinds (from a destructor) must
    // neither park nor throw again.
    if (std::uncaught_exceptions() > 0) return;
    if (rec->terminateRequested.load()) throw SimTaskTerminateUnwind{};
    if (rec->suspendRequested.load()) {
        std::unique_lock<std::mutex> lock(rec->parkMutex);
        rec->parkCv.wait(lock, [rec] {
            return !rec->suspendRequested.load() || rec->terminateRequested.load();
        });
        lock.unlock();
        if (rec->terminateRequested.load()) throw SimTaskTerminateUnwind{};
    }
}

bool SimTaskTerminating() {
    SimTaskRecord* rec = t_simCurrentTask;
    return rec && rec->terminateRequested.load();
}

SimTaskWaitScope::SimTaskWaitScope(host::WaitPoint* point) : task_(t_simCurrentTask) {
    if (task_) task_->waitPoint.store(point);
}

SimTaskWaitScope::~SimTaskWaitScope() {
    if (task_) task_->waitPoint.store(nullptr);
}

std::uint64_t SimTaskEnterMarkerGeneration() {
    SimTaskRecord* rec = t_simCurrentTask;
    return rec ? rec->enterMarkerGen.load() : 0;
}

// ---- Task start ----

SimWord SimCallTrampoline(SimCallFunction function, SimWord argument) { return function(argument); }

void SimTaskStarterStart() {
    Starter& s = TheStarter();
    std::call_once(s.once, [&s] {
        host::Thread thread;
        if (!thread.start("SimTaskStarter", &StarterLoop)) {
            SimFatalMessage("Cannot start the task starter");
        }
        s.threadId.store(thread.id());
        thread.detach();
    });
}

void SimTaskSetMainStarted() { TheStarter().mainStarted.store(true); }

void SimTaskStarterSignal() {
    Starter& s = TheStarter();
    {
        std::lock_guard<std::mutex> lock(s.m);
        ++s.signals;
    }
    s.cv.notify_all();
}

bool SimTaskStarterWaitCreated(std::uint32_t ms) {
    Starter& s = TheStarter();
    std::unique_lock<std::mutex> lock(s.m);
    const std::uint64_t wanted = s.signals;
    return s.scanDone.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.scanned >= wanted; });
}

std::uint32_t SimTaskStarterThreadId() { return TheStarter().threadId.load(); }

std::uint32_t SimTaskThreadId(SimHandle task) {
    SimTaskRecord* rec = FindTask(task);
    return rec ? rec->threadId.load() : 0;
}

bool SimTaskNameOfThread(std::uint32_t threadId, char* buffer, std::size_t size) {
    if (threadId == 0) return false;
    TaskTable& table = Tasks();
    unsigned count = table.next.load();
    if (count > SIM_MAX_TASKS) count = SIM_MAX_TASKS;
    for (unsigned i = 0; i < count; ++i) {
        SimTaskRecord& rec = table.tasks[i];
        // The thread publishes its id itself before it runs the entry.
        if (rec.registered.load(std::memory_order_acquire) && rec.threadId.load() == threadId) {
            if (buffer && size > 0) std::snprintf(buffer, size, "%s", rec.name.c_str());
            return true;
        }
    }
    return false;
}

unsigned SimTaskCount() {
    const unsigned n = Tasks().next.load();
    return n > SIM_MAX_TASKS ? SIM_MAX_TASKS : n;
}

// ---- Tasks ----

SimResult OSTaskCreate(const char* name, SimTaskEntry entry, std::uint16_t priority,
                       std::uint16_t stackSize, std::uint16_t status, SimHandle* handle) {
    return OSTaskCreateWithParameter(name, entry, priority, stackSize, status, 0, handle);
}

SimResult OSTaskCreateWithParameter(const char* name, SimTaskEntry entry, std::uint16_t priority,
                                    std::uint16_t stackSize, std::uint16_t status, SimWord parameter,
                                    SimHandle* handle) {
    SimTaskCheckpoint();
    TaskTable& table = Tasks();
    const unsigned index = table.next.fetch_add(1);
    if (index >= SIM_MAX_TASKS) SimFatalMessage("Too Many Tasks - increase maxTasks");
    SimTaskRecord& rec = table.tasks[index];
    rec.name = name ? name : "";
    rec.entry = entry;
    rec.parameter = parameter;
    rec.stackSize = stackSize;
    rec.handle = static_cast<SimHandle>(SIM_TASK_BASE + index);
    rec.priority.store(priority);
    rec.status.store(status);
    rec.enterMarkerGen.store(SimEnterMarkerOwnedGeneration());
    rec.registered.store(true, std::memory_order_release);
    if (handle) *handle = rec.handle;
    if (parameter != 0) {
        SimTrace("OSTaskCreateWithParameter: Name=%s, Handle=%d, Parameter=%p, Type=%s, Priority=%d",
                 rec.name.c_str(), rec.handle, reinterpret_cast<void*>(parameter), TypeText(status),
                 priority);
    } else {
        SimTrace("OSTaskCreate: Name=%s, Handle=%d, Type=%s, Priority=%d", rec.name.c_str(),
                 rec.handle, TypeText(status), priority);
    }
    if (TheStarter().mainStarted.load()) SimTaskStarterSignal();
    return SIM_OK;
}

SimResult OSTaskSleep(std::uint32_t ms) {
    SimTaskCheckpoint();
    SimTrace("OSTaskSleep: %u millisec", ms);
    SimTaskRecord* rec = t_simCurrentTask;
    if (!rec) {
        host::sleep_ms(ms);
        return SIM_OK;
    }
    // A task sleeps where OSTaskTerminate can reach it.
    {
        std::unique_lock<std::mutex> lock(rec->parkMutex);
        rec->parkCv.wait_for(lock, std::chrono::milliseconds(ms),
                             [rec] { return rec->terminateRequested.load(); });
    }
    SimTaskCheckpoint();
    return SIM_OK;
}

SimResult OSTaskResume(SimHandle task) {
    SimTaskCheckpoint();
    SimTaskRecord* rec = FindTask(task);
    if (!rec) {
        SimTrace("*** ERROR (Invalid Task Handle): OSTaskResume: Handle=%d", task);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSTaskResume: Name=%s, Handle=%d", rec->name.c_str(), task);
    if (const std::uint64_t gen = SimEnterMarkerOwnedGeneration()) rec->enterMarkerGen.store(gen);
    bool created;
    {
        // Under the task-table lock, so that a thread the task starter makes
        // at this moment is either made running here or resumed below.
        std::lock_guard<std::mutex> lock(SimTaskTableLock());
        SetStatusUnlessTerminated(*rec, TASK_STATUS_READY);
        created = ThreadCreateLocked(*rec, false);
        if (!created) {
            {
                std::lock_guard<std::mutex> park(rec->parkMutex);
                rec->suspendRequested.store(false);
            }
            rec->parkCv.notify_all();
        }
    }
    if (created) {
        AfterThreadCreate(*rec);
    } else {
        host::yield();
    }
    return SIM_OK;
}

SimResult OSTaskSuspend(SimHandle task) {
    SimTaskCheckpoint();
    SimTaskRecord* rec = FindTask(task);
    if (!rec) {
        SimTrace("*** ERROR (Invalid Task Handle): OSTaskSuspend: Handle=%d", task);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSTaskSuspend:  Name=%s, Handle=%d", rec->name.c_str(), task);
    {
        std::lock_guard<std::mutex> lock(rec->parkMutex);
        rec->suspendRequested.store(true);
    }
    SetStatusUnlessTerminated(*rec, TASK_STATUS_SUSPENDED);
    // A task that suspends itself parks at once.
    if (rec == t_simCurrentTask) SimTaskCheckpoint();
    return SIM_OK;
}

SimResult OSTaskTerminate(SimHandle task) {
    SimTaskCheckpoint();
    SimTaskRecord* rec = FindTask(task);
    if (!rec) {
        SimTrace("*** ERROR (Invalid Task Handle): OSTaskTerminate: Handle=%d", task);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSTaskTerminate: Handle=%d", task);
    if (!rec->threadCreated.load()) return SIM_OK;
    rec->terminateRequested.store(true);
    rec->status.store(TASK_STATUS_TERMINATED);
    if (rec == t_simCurrentTask) SimTaskCheckpoint();  // ends the calling task now
    WakeTask(*rec);
    host::yield();
    return SIM_OK;
}

SimResult OSTaskQueryStatus(SimHandle task, std::uint16_t* status, std::uint16_t* priority) {
    SimTaskCheckpoint();
    SimTaskRecord* rec = FindTask(task);
    if (!rec) {
        SimTrace("*** ERROR (Invalid Task Handle): OSTaskQueryStatus: Handle=%d", task);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSTaskQueryStatus: Handle=%d", task);
    if (status) *status = rec->status.load();
    if (priority) *priority = rec->priority.load();
    return SIM_OK;
}

SimResult OSTaskQueryOwnStatus(SimHandle* task, std::uint16_t* status, std::uint16_t* priority) {
    SimTaskCheckpoint();
    SimTrace("OSTaskQueryOwnStatus");
    SimTaskRecord* rec = t_simCurrentTask;
    if (!rec) return SIM_UNKNOWN_HANDLE;
    if (task) *task = rec->handle;
    if (status) *status = rec->status.load();
    if (priority) *priority = rec->priority.load();
    return SIM_OK;
}

SimResult OSTaskSetPriority(SimHandle task, std::uint16_t priority) {
    SimTaskCheckpoint();
    SimTaskRecord* rec = FindTask(task);
    if (!rec) {
        SimTrace("*** ERROR (Invalid Task Handle): OSTaskSetPriority: Handle=%d", task);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSTaskSetPriority: Handle=%d, Priority=%d, ThreadHandle=%u", task, priority,
             rec->threadId.load());
    if (rec->threadCreated.load()) ApplyPriority(*rec, priority);
    return SIM_OK;
}

SimResult OSTaskStartNotify() {
    SimTaskCheckpoint();
    return SIM_OK;
}

SimResult OSThreadAdopt(const char*, std::uint16_t, SimHandle*) {
    SimTaskCheckpoint();
    return SIM_OK;
}

// ---- User parameters ----

namespace {

SimResult ResourceParameter(bool set, std::uint16_t type, SimHandle handle, SimWord* value) {
    if (handle == 0) return SIM_OK;
    const char* call = set ? "OSResourceSetParameter" : "OSResourceQueryParameter";
    std::lock_guard<std::mutex> lock(SimTaskTableLock());
    SimWord* slot = nullptr;
    switch (type) {
        case SIM_RESOURCE_SEMAPHORE:
            slot = SimSemUserParameter(handle);
            if (slot) SimTrace("%s: Semaphore Handle=%d, UserParameter=%p", call, handle,
                               reinterpret_cast<void*>(set ? *value : *slot));
            break;
        case SIM_RESOURCE_MAILBOX:
            slot = SimMboxUserParameter(handle);
            if (slot) SimTrace("%s: Mailbox Name=%s, Handle=%d, UserParameter=%p", call,
                               SimMboxName(handle), handle,
                               reinterpret_cast<void*>(set ? *value : *slot));
            break;
        case SIM_RESOURCE_HW:
            slot = SimHWUserParameter(handle);
            if (slot) SimTrace("%s: Hardware Name=%s, Handle=%d, UserParameter=%p", call,
                               SimHWName(handle), handle,
                               reinterpret_cast<void*>(set ? *value : *slot));
            break;
        case SIM_RESOURCE_TASK:
            if (SimTaskRecord* rec = FindTask(handle)) {
                slot = &rec->userParameter;
                SimTrace("%s: Task Handle=%d, UserParameter=%p", call, handle,
                         reinterpret_cast<void*>(set ? *value : *slot));
            }
            break;
        default:
            break;
    }
    if (slot) {
        if (set) {
            *slot = *value;
        } else {
            *value = *slot;
        }
    }
    return SIM_OK;
}

}  // namespace

SimResult OSResourceSetParameter(std::uint16_t type, SimHandle handle, SimWord value) {
    SimTaskCheckpoint();
    return ResourceParameter(true, type, handle, &value);
}

SimResult OSResourceQueryParameter(std::uint16_t type, SimHandle handle, SimWord* value) {
    SimTaskCheckpoint();
    SimWord dummy = 0;
    return ResourceParameter(false, type, handle, value ? value : &dummy);
}

// ---- Test-tool objects: accepted and ignored ----

SimResult KavoObjectCreate(const char*, std::uint32_t, SimHandle*) { return SIM_OK; }
SimResult KavoObjectCreateSubtype(const char*, std::uint32_t, std::uint32_t, SimHandle*) {
    return SIM_OK;
}
SimResult KavoObjectAddEvent(SimHandle, const char*, std::uint32_t) { return SIM_OK; }
SimResult KavoObjectDelete(SimHandle) { return SIM_OK; }
SimResult KavoObjectFindObject(const char*, SimHandle*) { return SIM_OK; }
SimResult KavoObjectQueryData(SimHandle, void*, std::uint32_t*) { return SIM_OK; }
SimResult KavoObjectSendActionReport(SimHandle, const char*, const void*, std::uint32_t) { return SIM_OK; }
SimResult KavoObjectSendActionReport(SimHandle, const char*, const char*, const void*, std::uint32_t,
                                     std::uint32_t) {
    return SIM_OK;
}
SimResult KavoObjectSetData(SimHandle, const void*, std::uint32_t) { return SIM_OK; }
SimResult OSKavoReserve() {
    SimTaskCheckpoint();
    return SIM_OK;
}
SimResult OSKavoRelease() {
    SimTaskCheckpoint();
    return SIM_OK;
}
