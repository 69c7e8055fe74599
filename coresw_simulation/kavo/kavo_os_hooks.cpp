/*
 * Turns the phone kernel's monitor calls into text reports for a test tool, with a copy to a
 * recorder when one is set. The start-up creates one report object per task, timer and block set,
 * plus one for errors and one for interrupt handlers, and the hooks pick the object by index. Most
 * hooks do nothing unless their trace flag is on, but the block hooks update the block accounts
 * first, whatever the flag says. Those accounts are shared between threads and guarded by a lock.
 * The start-up has to run before the hooks, as names, handles and accounts are empty until then.
 */
#include "kavo_os_hooks.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>

#include "kavo_block_account.h"
#include "SimOS.h"
#include "kavo_hook_states.h"
#include "os.h"
#include "os_mem.h"

// Filled by InitSteps from os_block_set_table. The hooks below read `count` for the level reports;
// the running number of allocated blocks comes from the account, not from `free`.
KavoBlockSetDescriptor kavo_block_set_descriptors[KAVO_HOOK_BLOCK_SETS];

namespace {

constexpr std::uint32_t kTypeVeltoOS = 0;
constexpr std::uint32_t kEventType = 1;
// Used for "blocks_left" alone, the event whose value is a fill level in percent.
constexpr std::uint32_t kLevelEventType = 5;

// A report object: the test tool's handle (its value is not relied on) and
// the name this module keeps for it.
struct ReportObject {
    SimHandle handle = 0;
    std::string name;
};

// The arrays are indexed by the kernel's own task, timer and set numbers. The interrupt handler
// has no task index, so it has an object of its own beside the tasks. The names are written during
// the start-up and not changed afterwards, which keeps the pointers handed out by TaskName valid.
struct Hooks {
    bool started = false;
    SimHandle mailboxes[KAVO_HOOK_TASKS]{};
    ReportObject timers[KAVO_HOOK_TIMERS];
    ReportObject error;
    ReportObject tasks[KAVO_HOOK_TASKS];
    ReportObject interrupt;
    ReportObject sets[KAVO_HOOK_BLOCK_SETS];
    KavoBlockAccount* accounts[KAVO_HOOK_BLOCK_SETS]{};
    std::string taskNames[KAVO_HOOK_TASKS];
    bool taskNamed[KAVO_HOOK_TASKS]{};
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
Hooks& H() {
    static Hooks hooks;
    return hooks;
}

// The block accounts are changed by the block hooks on phone threads and
// walked by the report on whichever thread writes its port.
std::mutex& AccountLock() {
    static std::mutex lock;
    return lock;
}

// Not owned: the recorder must outlive its use here. Each report loads the pointer once, so the
// null check and the call see the same recorder even if another thread replaces it in between.
std::atomic<const KavoHookRecorder*> g_recorder{nullptr};

void Created(const char* subtype, const std::string& name) {
    if (const KavoHookRecorder* r = g_recorder.load(); r && r->object) r->object(subtype, name.c_str());
}

// The tool's call gets 1 or 0 for whether a value is present; its size in bytes goes to the
// recorder alone. Text and value usually point into a caller's locals or temporaries, so a
// recorder that wants to keep them must copy them during the call.
void Report(const ReportObject& object, const char* event, const char* text, const void* value = nullptr,
            std::size_t value_bytes = 0) {
    KavoObjectSendActionReport(object.handle, event, text, value, value ? 1 : 0, 0);
    if (const KavoHookRecorder* r = g_recorder.load(); r && r->report)
        r->report(object.name.c_str(), event, text, value, value_bytes);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters; vsnprintf ends the text with a zero in either case, so an
// overlong name shortens a report and does no other harm.
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Entry i of the OS name table: the task names (0 to 48) and then the timer
// names (49 to 210); empty where the kernel names nothing.
const char* OsName(unsigned entry) {
    // The kernel's tables start at number 2 of each kind, so tasks 0 and 1 and timers 0 and 1 have
    // no name. Entry 2 reads task_names[0]; entry 51 is timer 2 and reads timer_names[0].
    const os_kernel_tables& t = os_builtin_tables;
    if (entry < KAVO_HOOK_TASKS) {
        if (entry < 2 || !t.task_names) return nullptr;
        return t.task_names[entry - 2];
    }
    const unsigned timer = entry - KAVO_HOOK_TASKS;
    if (timer < 2 || timer >= KAVO_HOOK_TIMERS || !t.timer_names) return nullptr;
    return t.timer_names[timer - 2];
}

// `entry` looks the name up and `number` stands in when it is missing or empty. The two differ for
// timers: timer 0 is entry 49 but becomes "Timer0".
std::string NameOf(const char* prefix, unsigned entry, unsigned number) {
    const char* name = OsName(entry);
    return name && *name ? Format("%s%s", prefix, name) : Format("%s%u", prefix, number);
}

bool Valid(std::uint8_t task) { return task < KAVO_HOOK_TASKS; }
// Does not check the index: call it only after Valid has accepted the task.
const char* TaskName(std::uint8_t task) { return H().taskNames[task].c_str(); }

void InvalidTask(const char* hook, unsigned task) {
    Report(H().error, "os_monitor_error", Format("%s: Invalid task index %u", hook, task).c_str());
}

// Stores the name even when the creation fails, so the object's name does not tell whether it has
// a handle.
bool Create(const char* name, ReportObject& object) {
    object.name = name;
    return KavoObjectCreate(name, kTypeVeltoOS, &object.handle) == SIM_OK;
}

// Registers a subtype and its events, giving up at the first refusal. The event is compared as a
// std::string because comparing the pointers would not compare the text.
bool Subtype(const char* subtype, std::initializer_list<const char*> events, SimHandle* handle) {
    if (KavoObjectCreateSubtype(subtype, kTypeVeltoOS, 0, handle) != SIM_OK) return false;
    for (const char* event : events) {
        const std::uint32_t type = std::string(event) == "blocks_left" ? kLevelEventType : kEventType;
        if (KavoObjectAddEvent(*handle, event, type) != SIM_OK) return false;
    }
    return true;
}

void BlocksLeft(const ReportObject& set, unsigned allocated, unsigned count) {
    // Held at 0 when more blocks are counted than the set has, since the unsigned subtraction
    // would wrap. With 3 of 8 allocated, 5 are left and the percentage is 500 / 8 = 62. A set
    // without blocks gives 0 and avoids the division. The percentage travels as the value behind
    // the text, which ends in the percent sign.
    const unsigned left = count >= allocated ? count - allocated : 0;
    const std::uint8_t percent = static_cast<std::uint8_t>(count ? left * 100 / count : 0);
    Report(set, "blocks_left", Format("%u allocated - %u remaining = %%", allocated, left).c_str(), &percent, 1);
}

// The first step that fails ends the start-up. Whatever comes after it keeps handle 0, an empty
// name or a null account, so the order decides how much is usable: mailboxes, timers, the error
// object, tasks, then block sets.
void InitSteps() {
    Hooks& h = H();
    for (unsigned i = 0; i < KAVO_HOOK_TASKS; ++i) {
        const std::string name = NameOf("Mbox", i, i);
        if (OSMboxCreate(name.c_str(), MBOX_TYPE_FIFO, &h.mailboxes[i]) != SIM_OK) return;
    }
    SimHandle subtype = 0;
    if (!Subtype("os_timer",
                 {"os_timer_start", "os_timer_stop", "os_timer_read", "os_timermsg_remove", "os_timer_expired",
                  "os_timer_list_insert"},
                 &subtype))
        return;
    for (unsigned t = 0; t < KAVO_HOOK_TIMERS; ++t) {
        if (!Create(NameOf("Timer", KAVO_HOOK_TASKS + t, t).c_str(), h.timers[t])) return;
        Created("os_timer", h.timers[t].name);
    }
    if (!Subtype("os_error", {"os_monitor_error"}, &subtype) || !Create("Error", h.error)) return;
    Created("os_error", h.error.name);
    if (!Subtype("os_task",
                 {"os_task_change_prior", "os_task_resume", "os_task_suspend", "os_msg_send_no_wait",
                  "os_msg_send_wait", "os_fastmsg_send_no_wait", "os_fastmsg_send_wait", "os_msg_receive",
                  "os_fastmsg_receive", "os_timermsg_receive", "os_msg_count_read", "os_fastmsg_select",
                  "os_schedule", "block_alloc_status_get", "os_start_task", "os_task_list_insert",
                  "os_task_list_remove"},
                 &subtype))
        return;
    for (unsigned i = 0; i < KAVO_HOOK_TASKS; ++i) {
        h.taskNames[i] = NameOf("Task", i, i);
        // Set before the object is created, so kavo_os_hook_task_name can give the name even if
        // that creation fails.
        h.taskNamed[i] = true;
        if (!Create(h.taskNames[i].c_str(), h.tasks[i])) return;
        Created("os_task", h.tasks[i].name);
    }
    // Stands in for the sender when a message comes from an interrupt handler; see
    // MSG_SEND_NO_WAIT_HOOK.
    if (!Create("InterruptHandler", h.interrupt)) return;
    Created("os_task", h.interrupt.name);
    if (!Subtype("os_block",
                 {"os_block_alloc", "os_block_dealloc", "os_block_alloc_no_wait", "os_block_trace_report",
                  "os_block_count_read", "blocks_left"},
                 &subtype))
        return;
    for (unsigned n = 0; n < KAVO_HOOK_BLOCK_SETS; ++n) {
        KavoBlockSetDescriptor& d = kavo_block_set_descriptors[n];
        d.count = static_cast<std::uint16_t>(os_block_set_table[n].count);
        d.size = static_cast<std::uint16_t>(os_block_set_table[n].size);
        d.free = d.count;
        if (OSSemCreate(Format("SimuMemSem%u", n).c_str(), SEM_TYPE_EXCL, &d.semaphore) != SIM_OK) return;
        {
            // The lock is needed even here, because a block hook or a report on another thread may
            // look at the same account slot.
            std::lock_guard<std::mutex> lock(AccountLock());
            if (!kavo_block_account_create(&h.accounts[n], static_cast<std::uint16_t>(n))) return;
        }
        if (!Create(Format("BlockSet%u", n).c_str(), h.sets[n])) return;
        // The data attached to the object is the pointer to the account, not the account's
        // contents. The slot it is taken from lives as long as the program.
        KavoObjectSetData(h.sets[n].handle, &h.accounts[n], sizeof h.accounts[n]);
        Created("os_block", h.sets[n].name);
        // Sends the starting level, 100 percent for a set that has blocks, without asking any
        // trace flag.
        BlocksLeft(h.sets[n], 0, d.count);
    }
}

// The three block hooks' account update; false when the set is unknown or
// the entry could not be stored. `allocated` receives the count after it.
bool AccountAdd(std::uint8_t task, void* block, std::uint16_t size, std::uint8_t set, unsigned* allocated) {
    if (set >= KAVO_HOOK_BLOCK_SETS) return false;
    // Reserve first, then lock, as in the deallocation hook and the report. Using another order in
    // one place could leave two threads each holding what the other waits for.
    OSKavoReserve();
    std::lock_guard<std::mutex> lock(AccountLock());
    // Null when the start-up ended before this set; the block then counts as not stored and the
    // total as 0.
    KavoBlockAccount* account = H().accounts[set];
    const bool stored = account && kavo_block_account_add(account, 0, task, block, size) != 0;
    *allocated = account ? account->allocated : 0;
    OSKavoRelease();
    return stored;
}

// The no-wait allocation is the one caller that passes interrupt_allowed. For the others a code
// that is no task, the interrupt handler's included, is printed as "Unknown(n)".
std::string BlockOwner(std::uint8_t task, const char* rest, bool interrupt_allowed = false) {
    if (Valid(task)) return Format("%s: %s", TaskName(task), rest);
    if (interrupt_allowed && task == KAVO_HOOK_INTERRUPT) return Format("Int handler: %s", rest);
    return Format("Unknown(%u): %s", task, rest);
}

// A task hook's common start: the flag, the task's validity.
bool TaskHookRuns(unsigned flag, const char* hook, std::uint8_t task) {
    // The flag is tested first, so an invalid task stays silent while the hook's tracing is off.
    // The error report depends on that same flag; MONITOR_ERROR is not consulted.
    if (!kavo_trace_flag_on(flag)) return false;
    if (!Valid(task)) {
        InvalidTask(hook, task);
        return false;
    }
    return true;
}

const char* OwnerName(std::uint8_t owner) { return Valid(owner) ? TaskName(owner) : "(unknown)"; }

// A timer number out of range is dropped without an error report, unlike an invalid task. The text
// is an argument and therefore already built when the flag is tested.
int TimerHook(unsigned flag, std::uint16_t timer, const char* event, const std::string& text) {
    if (!kavo_trace_flag_on(flag) || timer >= KAVO_HOOK_TIMERS) return 0;
    Report(H().timers[timer], event, text.c_str());
    return 0;
}

const char* ListName(std::uint8_t ready) { return ready ? "READY_LIST" : "WAIT_LIST"; }

// An unknown receiver does not stop the report, it just selects the fixed text. `format` must
// contain exactly one %s, for the task's name.
std::string Receiver(const char* format, const char* unknown, std::uint8_t receiver) {
    return Valid(receiver) ? Format(format, TaskName(receiver)) : std::string(unknown);
}

}  // namespace

void kavo_os_hooks_recorder_set(const KavoHookRecorder* recorder) { g_recorder.store(recorder); }

// Null for an index out of range and for a task the start-up has not named yet. The pointer stays
// valid, since the names are not rewritten.
const char* kavo_os_hook_task_name(std::uint8_t task) {
    return Valid(task) && H().taskNamed[task] ? TaskName(task) : nullptr;
}

void kavo_os_hooks_init() {
    Hooks& h = H();
    if (h.started) return;
    // Set before the steps run, so a start-up that ended early is not tried again. It is a plain
    // bool; kavo_hook_states_init makes its call under a call_once.
    h.started = true;
    InitSteps();
}

// Needs no trace flag. The lock is held while the reports go out, so the accounts cannot change
// during the walk. A recorder called from here must not call a block allocation or deallocation
// hook or this function, because the mutex is not recursive and the thread would block on itself.
void kavo_os_block_report() {
    Hooks& h = H();
    OSKavoReserve();
    std::lock_guard<std::mutex> lock(AccountLock());
    for (unsigned n = 0; n < KAVO_HOOK_BLOCK_SETS; ++n) {
        KavoBlockAccount* account = h.accounts[n];
        // Start at 0, so a query that stores nothing shows up as 0 in the line below.
        std::uint16_t size = 0, count = 0, allocated = 0;
        kavo_block_account_size(account, 0, &size);
        kavo_block_account_count(account, 0, &count);
        kavo_block_account_allocated(account, 0, &allocated);
        Report(h.sets[n], "os_block_trace_report", "     ");
        Report(h.sets[n], "os_block_trace_report",
               Format("Report for BlockSet%u : Blocksize: %u, Total: %u, Allocated: %u", n, size, count, allocated)
                   .c_str());
        std::uint16_t task = 0, requested = 0;
        void* block = nullptr;
        while (kavo_block_account_next(account, 0, &task, &block, &requested)) {
            // The range is tested on the 16-bit number before it is narrowed: 256 would otherwise
            // turn into task 0. Entries need not belong to a task, since the block hooks store the
            // number they are given without checking it.
            const char* name = task < KAVO_HOOK_TASKS ? TaskName(static_cast<std::uint8_t>(task)) : "(unknown)";
            Report(h.sets[n], "os_block_trace_report",
                   Format("%s : Block = %p, Requested = %u", name, block, requested).c_str());
        }
    }
    OSKavoRelease();
}

// Like the other hooks here it returns 0 whether or not it reported, so the result tells the
// kernel nothing about the report.
int TASK_CHANGE_PRIOR_HOOK(std::uint8_t task, std::uint8_t priority) {
    if (!TaskHookRuns(MONITOR_TASK_CHANGE_PRIOR, "TASK_CHANGE_PRIOR_HOOK", task)) return 0;
    Report(H().tasks[task], "os_task_change_prior", Format("Priority = %u", priority).c_str());
    return 0;
}

int TASK_RESUME_HOOK(SimWord, std::uint8_t task) {
    if (!TaskHookRuns(MONITOR_TASK_RESUME, "TASK_RESUME_HOOK", task)) return 0;
    Report(H().tasks[task], "os_task_resume", "Resumed");
    return 0;
}

int TASK_TASK_SUSPEND_HOOK(SimWord, std::uint8_t task) {
    if (!TaskHookRuns(MONITOR_TASK_SUSPEND, "TASK_TASK_SUSPEND_HOOK", task)) return 0;
    Report(H().tasks[task], "os_task_suspend", "Suspended");
    return 0;
}

// One task switch gives two reports, value 0 on the task that leaves and value 1 on the task that
// enters. The sides are checked separately: with an invalid `out` and a valid `in` there is an
// error report, followed by "Scheduled after (unknown): " on the entering task.
int TASK_SCHEDULE_HOOK(std::uint8_t out, std::uint8_t in) {
    if (!kavo_trace_flag_on(MONITOR_SCHEDULE)) return 0;
    if (Valid(out)) {
        const std::uint32_t zero = 0;
        Report(H().tasks[out], "os_schedule", "Scheduled out: ", &zero, sizeof zero);
    } else {
        InvalidTask("TASK_SCHEDULE_HOOK", out);
    }
    if (Valid(in)) {
        const std::uint32_t one = 1;
        const char* before = Valid(out) ? TaskName(out) : "(unknown)";
        Report(H().tasks[in], "os_schedule", Format("Scheduled after %s: ", before).c_str(), &one, sizeof one);
    } else {
        InvalidTask("TASK_SCHEDULE_HOOK", in);
    }
    return 0;
}

int START_TASK_HOOK(std::uint8_t task) {
    if (!TaskHookRuns(MONITOR_START_TASK, "START_TASK_HOOK", task)) return 0;
    Report(H().tasks[task], "os_start_task", "Started. ");
    return 0;
}

// Does not use TaskHookRuns because an interrupt handler is a legal sender here and has its own
// object. Any other sender that is no task gives an error report and nothing more.
int MSG_SEND_NO_WAIT_HOOK(std::uint8_t sender, std::uint8_t receiver, SimWord message) {
    if (!kavo_trace_flag_on(MONITOR_MSG_SEND_NO_WAIT)) return 0;
    const ReportObject* object = nullptr;
    if (Valid(sender)) {
        object = &H().tasks[sender];
    } else if (sender == KAVO_HOOK_INTERRUPT) {
        object = &H().interrupt;
    } else {
        InvalidTask("MSG_SEND_NO_WAIT_HOOK", sender);
        return 0;
    }
    // Widened to match %llX, as the width of SimWord follows the size of a pointer.
    const unsigned long long value = message;
    const std::string text = Valid(receiver) ? Format("sent message 0x%llX to %s", value, TaskName(receiver))
                                             : Format("sent message 0x%llX to unknown.", value);
    Report(*object, "os_msg_send_no_wait", text.c_str());
    return 0;
}

int MSG_SEND_WAIT_HOOK(std::uint8_t sender, std::uint8_t receiver) {
    if (!TaskHookRuns(MONITOR_MSG_SEND_WAIT, "MSG_SEND_WAIT_HOOK", sender)) return 0;
    Report(H().tasks[sender], "os_msg_send_wait",
           Receiver("sent message(wait) to %s", "sent message(wait) to unknown.", receiver).c_str());
    return 0;
}

int FASTMSG_SEND_NO_WAIT_HOOK(std::uint8_t sender, std::uint8_t receiver) {
    if (!TaskHookRuns(MONITOR_FASTMSG_SEND_NO_WAIT, "FASTMSG_SEND_NO_WAIT_HOOK", sender)) return 0;
    Report(H().tasks[sender], "os_fastmsg_send_no_wait",
           Receiver("sent fast message to %s", "sent fast message to unknown.", receiver).c_str());
    return 0;
}

int FASTMSG_SEND_WAIT_HOOK(std::uint8_t sender, std::uint8_t receiver) {
    if (!TaskHookRuns(MONITOR_FASTMSG_SEND_WAIT, "FASTMSG_SEND_WAIT_HOOK", sender)) return 0;
    Report(H().tasks[sender], "os_fastmsg_send_wait",
           Receiver("sent fast(wait) message to %s", "sent fast(wait) message to unknown.", receiver).c_str());
    return 0;
}

// An invalid task is passed over without an error report here, which is why the shared start
// TaskHookRuns is not used.
int MSG_RECEIVE_HOOK(std::uint8_t task, SimWord message) {
    if (!kavo_trace_flag_on(MONITOR_MSG_RECEIVE) || !Valid(task)) return 0;
    Report(H().tasks[task], "os_msg_receive",
           Format("received message 0x%llX", static_cast<unsigned long long>(message)).c_str());
    return 0;
}

int FASTMSG_RECEIVE_HOOK(std::uint8_t task, SimWord message) {
    if (!TaskHookRuns(MONITOR_FASTMSG_RECEIVE, "FASTMSG_RECEIVE_HOOK", task)) return 0;
    Report(H().tasks[task], "os_fastmsg_receive",
           Format("received fastmessage 0x%llX", static_cast<unsigned long long>(message)).c_str());
    return 0;
}

// The report belongs to the receiving task. The timer is printed as a plain number and needs no
// range check, as it indexes nothing.
int TIMERMSG_RECEIVE_HOOK(std::uint8_t task, std::uint16_t timer, SimWord message) {
    if (!TaskHookRuns(MONITOR_TIMERMSG_RECEIVE, "TIMERMSG_RECEIVE_HOOK", task)) return 0;
    Report(H().tasks[task], "os_timermsg_receive",
           Format("received message %llX from timer %u", static_cast<unsigned long long>(message), timer).c_str());
    return 0;
}

int MSG_COUNT_READ_HOOK(std::uint8_t task, std::uint8_t count) {
    if (!TaskHookRuns(MONITOR_MSG_COUNT_READ, "MSG_COUNT_READ_HOOK", task)) return 0;
    Report(H().tasks[task], "os_msg_count_read", Format("read message count (%u)", count).c_str());
    return 0;
}

int TASK_FASTMSG_SELECT_HOOK(std::uint8_t task) {
    if (!TaskHookRuns(MONITOR_FASTMSG_SELECT, "TASK_FASTMSG_SELECT_HOOK", task)) return 0;
    Report(H().tasks[task], "os_fastmsg_select", "Fast message selected");
    return 0;
}

// The report goes to the timer's object, and the owner appears in the text alone. An owner that is
// no task is written as "(unknown)" and causes no error report; the other timer hooks with an
// owner do the same.
int TIMER_START_HOOK(std::uint8_t owner, std::uint16_t timer, std::uint16_t ticks) {
    return TimerHook(MONITOR_TIMER_START, timer, "os_timer_start",
                     Format("%s : Timer started. Ticks = %u", OwnerName(owner), ticks));
}

int TIMER_STOP_HOOK(std::uint8_t owner, std::uint16_t timer, std::uint16_t ticks) {
    return TimerHook(MONITOR_TIMER_STOP, timer, "os_timer_stop",
                     Format("%s : Timer stopped. Ticks = %u", OwnerName(owner), ticks));
}

int TIMER_READ_HOOK(std::uint8_t owner, std::uint16_t timer, std::uint16_t ticks) {
    return TimerHook(MONITOR_TIMER_READ, timer, "os_timer_read",
                     Format("%s : Timer read. Ticks = %u", OwnerName(owner), ticks));
}

int TIMERMSG_REMOVE_HOOK(std::uint8_t owner, std::uint16_t timer) {
    return TimerHook(MONITOR_TIMERMSG_REMOVE, timer, "os_timermsg_remove",
                     Format("%s : Timermsg removed.", OwnerName(owner)));
}

int TIMER_EXPIRED_HOOK(std::uint8_t owner, std::uint16_t timer, std::uint8_t type) {
    return TimerHook(MONITOR_TIMER_EXPIRED, timer, "os_timer_expired",
                     Format("%s : Timer expired. Type = %u", OwnerName(owner), type));
}

// The timer's object name fills the name field; the list type and the index
// the two numbers.
int TIMER_LIST_INSERT_HOOK(std::uint16_t timer, std::uint8_t list_type, std::uint16_t index) {
    // TimerHook has the same check, but the name is read from the array while its arguments are
    // being built, so the range must be tested before the call.
    if (timer >= KAVO_HOOK_TIMERS) return 0;
    return TimerHook(MONITOR_TIMER_LIST_INSERT, timer, "os_timer_list_insert",
                     Format("%s : Timer list insert. List type = %u, Index = %u.", H().timers[timer].name.c_str(),
                            list_type, index));
}

int BLOCK_ALLOC_HOOK(std::uint8_t task, void* block, std::uint16_t size, std::uint8_t set) {
    unsigned allocated = 0;
    // AccountAdd must stay on the left of the ||: it has to run even with tracing off, or the
    // counts would be wrong once the flag is turned on. Its success also proves that `set` is in
    // range for the indexing below. A block that could not be stored is not reported.
    if (!AccountAdd(task, block, size, set, &allocated) || !kavo_trace_flag_on(MONITOR_BLOCK_ALLOC)) return 0;
    const std::uint16_t total = static_cast<std::uint16_t>(allocated);
    // The text ends in "Total = " and the number follows as the report's value; the total already
    // includes this block.
    Report(H().sets[set], "os_block_alloc",
           BlockOwner(task, Format("Size = %u, Block = %p, Total = ", size, block).c_str()).c_str(), &total,
           sizeof total);
    BlocksLeft(H().sets[set], allocated, kavo_block_set_descriptors[set].count);
    return 0;
}

// Differs from BLOCK_ALLOC_HOOK in naming the interrupt handler as a possible owner and in sending
// no level report. Its blocks still show in the next "blocks_left", because that is worked out
// from the same account.
int BLOCK_ALLOC_NO_WAIT_HOOK(std::uint8_t task, void* block, std::uint16_t size, std::uint8_t set) {
    unsigned allocated = 0;
    if (!AccountAdd(task, block, size, set, &allocated) || !kavo_trace_flag_on(MONITOR_BLOCK_ALLOC_NO_WAIT))
        return 0;
    const std::uint16_t total = static_cast<std::uint16_t>(allocated);
    Report(H().sets[set], "os_block_alloc_no_wait",
           BlockOwner(task, Format("Size = %u, Block = %p, Total = ", size, block).c_str(), true).c_str(),
           &total, sizeof total);
    return 0;
}

int BLOCK_DEALLOC_HOOK(std::uint8_t task, void* block, std::uint8_t set) {
    if (set >= KAVO_HOOK_BLOCK_SETS) return 0;
    unsigned allocated = 0;
    {
        // The inner block ends the lock before the reports are sent, so a recorder is free to call
        // back into the block hooks from there.
        OSKavoReserve();
        std::lock_guard<std::mutex> lock(AccountLock());
        KavoBlockAccount* account = H().accounts[set];
        kavo_block_account_remove(account, 0, block);
        // Read after the removal, so the total no longer counts this block. The result of the
        // removal is not looked at: the report goes out even for a block the account did not hold.
        allocated = account ? account->allocated : 0;
        OSKavoRelease();
    }
    if (!kavo_trace_flag_on(MONITOR_BLOCK_DEALLOC)) return 0;
    const std::uint16_t total = static_cast<std::uint16_t>(allocated);
    Report(H().sets[set], "os_block_dealloc", BlockOwner(task, Format("Block = %p, Total = ", block).c_str()).c_str(),
           &total, sizeof total);
    BlocksLeft(H().sets[set], allocated, kavo_block_set_descriptors[set].count);
    return 0;
}

int BLOCK_ALLOC_STATUS_GET_HOOK(std::uint8_t task) {
    if (!TaskHookRuns(MONITOR_BLOCK_ALLOC_STATUS_GET, "BLOCK_ALLOC_STATUS_GET_HOOK", task)) return 0;
    Report(H().tasks[task], "block_alloc_status_get", Format("%s : Get block alloc status.", TaskName(task)).c_str());
    return 0;
}

// The count is sent as the value after "BlockCount = ". The report goes to the reading task, as
// the hook is given a block size and no set number.
int BLOCK_COUNT_READ_HOOK(std::uint8_t task, std::uint16_t size, std::uint16_t count) {
    if (!TaskHookRuns(MONITOR_BLOCK_COUNT_READ, "BLOCK_COUNT_READ_HOOK", task)) return 0;
    Report(H().tasks[task], "os_block_count_read",
           Format("%s : BlockSize = %u, BlockCount = ", TaskName(task), size).c_str(), &count, sizeof count);
    return 0;
}

// Any nonzero `ready` names the ready list, 0 the wait list. The index is printed as it comes and
// not checked.
int TASK_LIST_INSERT_HOOK(std::uint8_t task, std::uint8_t index, std::uint8_t ready) {
    if (!TaskHookRuns(MONITOR_TASK_LIST_INSERT, "TASK_LIST_INSERT_HOOK", task)) return 0;
    Report(H().tasks[task], "os_task_list_insert",
           Format("Inserted to %s with index %u", ListName(ready), index).c_str());
    return 0;
}

int TASK_LIST_REMOVE_HOOK(std::uint8_t task, std::uint8_t ready) {
    if (!TaskHookRuns(MONITOR_TASK_LIST_REMOVE, "TASK_LIST_REMOVE_HOOK", task)) return 0;
    Report(H().tasks[task], "os_task_list_remove", Format("Removed from %s", ListName(ready)).c_str());
    return 0;
}
