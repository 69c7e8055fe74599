// The SIM upper layer task on a kernel of the test's own, each scenario in a
// process of its own. The scenario runs in SIM_UPL_TASK's place: it drives
// the task's steps (the result dispatcher, the presence poll, the task
// start) or runs the task's own rounds. A scripted link layer in
// SIM_L2_TASK's place keeps every record it receives and answers commands
// from its script; tasks in SIM_SERVER_TASK's and UI_TASK's places keep the
// simple events the real ui_sim_* senders post. The SIM timers are the
// phone's own rows. Every wait is for a message, bounded by the harness;
// times are the phone's ticks, read from the kernel's timers.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

#include "cm_taskloop.h"
#include "kernel_harness.h"
#include "mon_trace_capture.h"
#include "os.h"
#include "os_cpu.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace upl_task_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Marks and acknowledgements are bare message words, not block addresses. A receiver has to
// compare a word with them before it treats it as a pointer, as Collect and LinkTask do first
// thing in their loops.
constexpr SimWord kMark = 0x7001;
constexpr SimWord kAck = 0x7002;

// Taken by the collector tasks and the link layer around each use of g_events, g_records and
// g_script, because the scenario's task swaps out or replaces the same containers.
std::mutex g_lock;
// The task that the collectors and the link layer acknowledge a mark to.
std::atomic<std::uint8_t> g_ack_task{SIM_UPL_TASK};

// ---- The event collectors (SIM_SERVER_TASK, UI_TASK) ----

struct Ev {
    std::uint8_t task;
    std::uint16_t id;
    // How many of a1 and a2 carry meaning; the comparison and the printer go by it.
    unsigned args;
    SimWord a1 = 0, a2 = 0;
    bool operator==(const Ev& o) const {
        // Collect copies both argument slots whatever the count says, so an unused slot may hold
        // leftovers. With args 0 neither value is compared, with args 1 only a1: an expected
        // {SIM_SERVER_TASK, SIM_EV_PROACTIVE_SESSION_END, 0} matches whatever a1 was collected.
        return task == o.task && id == o.id && args == o.args && (args < 1 || a1 == o.a1) && (args < 2 || a2 == o.a2);
    }
};
// Found by GoogleTest through the argument's namespace, so that a failed comparison shows the
// fields instead of raw bytes.
void PrintTo(const Ev& e, std::ostream* os) {
    *os << "{task " << int(e.task) << ", 0x" << std::hex << e.id << std::dec << ", " << e.args << " args";
    if (e.args > 0) *os << ", " << e.a1;
    if (e.args > 1) *os << ", " << e.a2;
    *os << "}";
}
// Shorthands for expected events with exactly one argument; a2 stays 0 and is not compared.
Ev Server(std::uint16_t id, SimWord a1) { return {SIM_SERVER_TASK, id, 1, a1}; }
Ev Ui(std::uint16_t id, SimWord a1) { return {SIM_UI_TASK, id, 1, a1}; }
// Card status causes are events to the server's place, so they keep their order relative to the
// other server events.
Ev Card(std::uint8_t cause) { return Server(SIM_EV_CARD, cause); }

// Filled by both collectors in the order they take their messages and emptied by Events().
std::vector<Ev> g_events;

// Body of both collector tasks; it does not return. It becomes the owner of each block it
// receives, copies what the scenarios compare and frees the block.
void Collect(std::uint8_t task) {
    for (;;) {
        const SimWord w = os_msg_receive();
        // The mark waits in the same queue as the events, so acknowledging it tells the sender
        // that whatever was queued before it has been collected.
        if (w == kMark) {
            os_msg_send_wait(g_ack_task.load(), kAck);
            continue;
        }
        auto* e = reinterpret_cast<CM_SimpleEvent*>(w);
        // A word that is no live block is neither read as an event nor freed.
        if (!os_block_known(e)) continue;
        if (e->kind == CM_SIMPLE_EVENT_KIND) {
            std::lock_guard<std::mutex> l(g_lock);
            // Both arguments are copied before the block goes back to the allocator; nothing kept
            // here points into it.
            g_events.push_back({task, CM_SimpleEvent_Id(e), CM_SimpleEvent_Count(e), e->args[0], e->args[1]});
        }
        // Reached for blocks of other kinds too: they are not recorded, but they must not stay
        // allocated.
        os_block_dealloc(e);
    }
}
void ServerTask() { Collect(SIM_SERVER_TASK); }
void UiTask() { Collect(SIM_UI_TASK); }

// Sends marks to `tasks` and waits for their acknowledgements (other
// messages of the running task are dropped meanwhile).
void Marks(std::initializer_list<std::uint8_t> tasks) {
    // Set before the first mark goes out, since the receivers look up the address when they
    // answer. The caller may be the scenario or the requester task; with a single variable only
    // one task can be collecting acknowledgements at a time.
    g_ack_task = static_cast<std::uint8_t>(os_running_task_get());
    for (std::uint8_t t : tasks) os_msg_send_wait(t, kMark);
    // One acknowledgement per mark is counted, not who sent it. Call this only when the running
    // task's queue holds nothing it still needs, because every other word taken here is lost to
    // it.
    for (std::size_t acks = 0; acks < tasks.size();) {
        if (os_msg_receive() == kAck) ++acks;
    }
}

// Waits until both collectors have taken everything posted so far; returns
// it in order (server and UI events each in their order).
std::vector<Ev> Events() {
    // Both places are marked even when a case expects events of one only, so that a stray event in
    // the other shows up in the comparison.
    Marks({SIM_SERVER_TASK, SIM_UI_TASK});
    std::lock_guard<std::mutex> l(g_lock);
    std::vector<Ev> e;
    // The swap leaves the shared list empty: the next call returns only what came after this one.
    e.swap(g_events);
    return e;
}

// ---- The scripted link layer (SIM_L2_TASK) ----

struct Record {
    // The record's kind byte, such as SIM_L2_COMMAND or SIM_L2_CARD_LOST. Only commands get an
    // apdu; it stays empty for the rest.
    std::uint8_t kind;
    Bytes apdu;             // CLA INS P1 P2 P3 and data of a command
    std::uint32_t at_ms;    // the phone's clock at its arrival
};
// Filled by LinkTask in order of arrival and emptied by Records().
std::vector<Record> g_records;
std::deque<Bytes> g_script;  // answer blocks, in order; none left: answer 2

// Replaces the script as a whole, so answers that an earlier case left unused cannot reach the
// next one.
void Script(std::initializer_list<Bytes> answers) {
    std::lock_guard<std::mutex> l(g_lock);
    g_script.assign(answers.begin(), answers.end());
}
// Every record sent so far has reached the link layer.
void LinkSync() { Marks({SIM_L2_TASK}); }

// Returns and forgets what has arrived so far, without waiting. Where the last record gets no
// answer, as SIM_L2_CARD_LOST, LinkSync has to come first or the record may still be missing.
std::vector<Record> Records() {
    std::lock_guard<std::mutex> l(g_lock);
    std::vector<Record> r;
    r.swap(g_records);
    return r;
}

// A code as its two bytes, low byte first: 4510 (0x119E) becomes {0x9E, 0x11}. It serves for short
// answers of the link layer and for the expected trace of an unknown request.
Bytes Code(std::uint16_t code) { return {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8)}; }

// A STATUS answer (103) showing `df` as the selected directory.
Bytes StatusAnswer(std::uint16_t df) {
    // Cleared first, so that fields the tests do not set read as zero.
    sim_l2_answer_status a{};
    a.code = SIM_ANS_STATUS;
    // The directory is stored high byte first, the other way round from Code(): 0x7F20 becomes
    // 0x7F, 0x20.
    a.file[0] = static_cast<std::uint8_t>(df >> 8);
    a.file[1] = static_cast<std::uint8_t>(df);
    a.file[2] = 0x02;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&a);
    return Bytes(p, p + sizeof a);
}

// Takes one record at a time: acknowledge a mark, or keep a copy of the record, free its block
// and, for the kinds that expect it, send exactly one answer to SIM_UPL_TASK.
void LinkTask() {
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == kMark) {
            os_msg_send_wait(g_ack_task.load(), kAck);
            continue;
        }
        const auto* r = reinterpret_cast<const std::uint8_t*>(w);
        // Blocks from the upper layer, or constant records (control kinds,
        // the expiry records of this task's timers), all with the kind at 4.
        Record rec{r[4], {}, os_hw_time_ms_get()};
        if (rec.kind == SIM_L2_COMMAND) {
            // The layout read here: length in bytes 2 and 3, kind in byte 4, the command from byte
            // 5 on. The copy is capped at SIM_L2_RECORD_SIZE - 5 bytes, so that a larger length
            // field does not read past the record.
            std::uint16_t length;
            std::memcpy(&length, r + 2, sizeof length);
            rec.apdu.assign(r + 5, r + 5 + std::min<std::size_t>(length, SIM_L2_RECORD_SIZE - 5));
        }
        // Only these kinds get an answer. Others, such as SIM_L2_CARD_LOST or a timer's expiry
        // record, are kept without one and use up no script entry.
        const bool answered = rec.kind == SIM_L2_COMMAND || rec.kind == SIM_L2_ACTIVATE ||
                              rec.kind == SIM_L2_VOLTAGE_CHECK || rec.kind == SIM_L2_SWITCH_3V;
        Bytes answer = Code(SIM_ANS_OK);
        {
            // The scope ends the lock before the kernel calls below, so no other task is held up
            // by it while this one allocates or sends.
            std::lock_guard<std::mutex> l(g_lock);
            g_records.push_back(rec);
            // The script goes before the STATUS default and does not look at the command: a poll
            // that comes in before the command an answer was meant for takes that answer.
            if (answered && !g_script.empty()) {
                answer = g_script.front();
                g_script.pop_front();
            } else if (rec.apdu.size() > 1 && rec.apdu[1] == SIM_INS_STATUS) {
                // Shows the directory the phone believes selected, so that a poll outside the
                // script does not end a scenario's session.
                answer = StatusAnswer(sim_flags.current_df);  // unscripted polls are good
            }
        }
        // The record was copied above, so its block can go. Constant records are not known to the
        // allocator and must not be freed.
        if (os_block_known(r)) os_block_dealloc(const_cast<std::uint8_t*>(r));
        if (!answered) continue;
        // At least 64 zeroed bytes, even for a two-byte code: a reader that looks at fields behind
        // the code finds zeros instead of an earlier block's contents.
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(std::max<std::size_t>(answer.size(), 64)));
        std::memset(block, 0, std::max<std::size_t>(answer.size(), 64));
        std::memcpy(block, answer.data(), answer.size());
        os_fastmsg_send_wait(SIM_UPL_TASK, reinterpret_cast<SimWord>(block));
    }
}

// ---- The kernel ----

constexpr os_task_id kDriverTask = 33;

// `scenario` in SIM_UPL_TASK's place; `driver`, when given, in a task of
// its own that plays the SIM server's requesters.
int RunPhone(void (*scenario)(), void (*driver)() = nullptr) {
    // Builds a task table with only the tasks a scenario needs and returns what the kernel's run
    // returns; the tests expect 0.
    kt::Tables t;
    t.task(SIM_UPL_TASK, "SIM_UPL_TASK", scenario, 90, 30, 5);
    if (driver) t.task(kDriverTask, "REQUESTER", driver, 95, 8, 4);
    t.task(SIM_L2_TASK, "SIM_L2_TASK", LinkTask, 91, 30, 5);
    t.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", ServerTask, 92, 30, 5);
    t.task(SIM_UI_TASK, "UI_TASK", UiTask, 93, 30, 5);
    // Rows are copied to the same index, so SIM_ALIVE_TIMER, SIM_TIMER and the others keep their
    // ids. Timers of tasks that do not exist in this kernel are left out.
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        const os_timer_table_entry& row = os_builtin_tables.timers[i];
        if (row.owner != SIM_UPL_TASK && row.owner != SIM_L2_TASK) continue;
        t.timers[i] = row;
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
    // The receiving places come before the scenario in the order, the requester last.
    // LostCardRequester waits for g_loop_started besides, since the order alone does not tell it
    // that the task's start is complete.
    if (driver) kt::resume_order({SIM_SERVER_TASK, SIM_UI_TASK, SIM_L2_TASK, SIM_UPL_TASK, kDriverTask});
    else kt::resume_order({SIM_SERVER_TASK, SIM_UI_TASK, SIM_L2_TASK, SIM_UPL_TASK});
    return kt::run_phone(t, 120000);
}

// Looks at the kernel's own timer record, which leaves the timer as it is.
bool TimerRunning(os_timer_id id) { return os_timer_records[id].state == OS_TIMER_RUNNING; }

// ---- The session as the dispatcher leaves it ----

constexpr std::uint32_t kValidSeen = 0x1000000 | SIM_VA_CHV2;

// One picture of everything a result may change, gathered from the session, the extension files,
// the cache, the semaphore and the timers. Comparing whole pictures also catches a change that a
// table row did not announce.
struct Snap {
    std::uint8_t chv1, chv2, ready, lost, status, level, verified, needed, idle, auto_reverify;
    std::uint32_t jobs;
    std::uint16_t unknown;
    std::uint8_t ext;      // bit k: extension file k + 1 available
    std::uint32_t valid;   // the validity bits the dispatcher sets (kValidSeen)
    std::uint8_t sem;      // free units of semaphore 77
    bool alive, retry;     // SIM_ALIVE_TIMER, SIM_TIMER running
    // Compares every field, so a new field takes part at once; Take, Apply and PrintTo have to
    // learn it as well.
    bool operator==(const Snap&) const = default;
};
void PrintTo(const Snap& s, std::ostream* os) {
    *os << "{chv1 " << int(s.chv1) << ", chv2 " << int(s.chv2) << ", ready " << int(s.ready) << ", lost "
        << int(s.lost) << ", status " << int(s.status) << ", level " << int(s.level) << ", verified "
        << int(s.verified) << ", needed " << int(s.needed) << ", idle " << int(s.idle) << ", auto "
        << int(s.auto_reverify) << ", jobs 0x" << std::hex << s.jobs << std::dec << ", unknown " << s.unknown
        << ", ext " << int(s.ext) << ", valid 0x" << std::hex << s.valid << std::dec << ", sem " << int(s.sem)
        << ", alive " << s.alive << ", retry " << s.retry << "}";
}

// Reads the state without changing it. Apply is its counterpart: a given state that is applied and
// taken again compares equal, as long as its retry is false.
Snap Take() {
    const UplSession& u = upl_session();
    Snap s{};
    s.chv1 = upl_chv1_state();
    s.chv2 = upl_chv2_state();
    s.ready = upl_card_ready();
    s.lost = u.card_lost;
    s.status = u.card_status;
    s.level = static_cast<std::uint8_t>(u.init_level);
    s.verified = u.session_verified;
    s.needed = u.startup_needed;
    s.idle = u.idle;
    s.auto_reverify = u.auto_reverify;
    s.jobs = u.jobs;
    s.unknown = u.unknown_results;
    for (int k = 0; k < 3; ++k)
        if (upl_ext(static_cast<UplExtKind>(k))->available) s.ext |= static_cast<std::uint8_t>(1u << k);
    // Only the bits of kValidSeen are kept; the cache's other validity bits may have any value.
    s.valid = sim_cache_control()->valid_a & kValidSeen;
    s.sem = os_sem_count_get(SIM_SYNC_SEMAPHORE);
    s.alive = TimerRunning(SIM_ALIVE_TIMER);
    s.retry = TimerRunning(SIM_TIMER);
    return s;
}

// Puts the phone into a given state before a result is dispatched. It has to cover each field that
// Take reads, or one case would leak into the next.
void Apply(const Snap& s) {
    UplSession& u = upl_session();
    upl_chv1_state_set(s.chv1);
    upl_chv2_state_set(s.chv2);
    upl_card_ready_set(s.ready);
    u.card_lost = s.lost;
    u.card_status = s.status;
    u.init_level = s.level;
    u.session_verified = s.verified;
    u.startup_needed = s.needed;
    u.idle = s.idle;
    u.auto_reverify = s.auto_reverify;
    u.jobs = s.jobs;
    u.unknown_results = s.unknown;
    // Bit k of ext belongs to extension file k + 1: 7 makes all three available, 6 takes the first
    // away, 3 the third.
    for (int k = 0; k < 3; ++k) upl_ext(static_cast<UplExtKind>(k))->available = (s.ext >> k) & 1;
    // Replaces only the bits the snapshot knows and leaves the rest of valid_a as it was.
    sim_cache_control()->valid_a = (sim_cache_control()->valid_a & ~kValidSeen) | s.valid;
    while (os_sem_count_get(SIM_SYNC_SEMAPHORE) > s.sem) os_sem_reserve(SIM_SYNC_SEMAPHORE);
    while (os_sem_count_get(SIM_SYNC_SEMAPHORE) < s.sem) os_sem_release(SIM_SYNC_SEMAPHORE);
    // The snapshot only tells whether the timer runs, so the number of ticks plays no part in the
    // comparison.
    if (s.alive) os_timer_start(SIM_ALIVE_TIMER, 5000);
    else os_timer_stop(SIM_ALIVE_TIMER);
    // Stopped whatever s.retry says: when it runs afterwards, the dispatcher started it.
    os_timer_stop(SIM_TIMER);
    // Results 31 and 660 each expect a SIMUPL_REMOVED_INDICATION of their own, so the notice
    // starts afresh for every case.
    sim_card_removed_notice_reset();
}

// The jobs that result 606 makes pending. The scans of the extension files are not among them:
// results 119, 644 and 672 add those once the file they belong to has been read.
constexpr std::uint32_t kPrimaryJobs = UPL_JOB_ADN | UPL_JOB_SMS_STORE | UPL_JOB_FDN | UPL_JOB_SDN | UPL_JOB_VAREK |
                                       UPL_JOB_INFO_NUM | UPL_JOB_HOME_ZONE;

// A usable, verified card in an idle session with its primary jobs still to
// run, every extension file available.
Snap Baseline() {
    // Fields not set here stay 0: card not lost, no automatic verification, no unknown results, no
    // timer running.
    Snap s{};
    s.chv1 = UPL_CHV1_VERIFIED;
    s.chv2 = UPL_CHV2_REQUIRED;
    s.ready = 1;
    s.status = UPL_CARD_STARTED;
    s.level = 1;
    s.verified = 1;
    // Set, so that a result which clears it, as RightsLost expects, makes a visible difference.
    s.needed = 1;
    s.idle = 1;
    s.jobs = kPrimaryJobs;
    s.ext = 7;
    // One free unit: nobody is waiting for a synchronous request. Cases with a waiting requester
    // set it to 0.
    s.sem = 1;
    return s;
}

using Change = std::function<void(Snap&)>;

// One row: start from Baseline(), apply `given`, dispatch `result`, then compare the events sent
// and the state left behind.
struct DispatchCase {
    const char* what;
    std::uint16_t result;
    Change given;  // from the baseline
    // Each row names events of one place only; the order between the server's and the UI's events
    // depends on which collector runs first.
    std::vector<Ev> events;
    Change expect;  // from the given state
};

// For rows that start from the plain baseline or expect no change of state. It is still compared,
// so an unexpected change fails.
const Change kSame = [](Snap&) {};

// The state after results 0, 686 and 687. The session's verified flag and its jobs are expected to
// stay as they were.
void Rejected(Snap& s, std::uint8_t) {
    s.ready = 0;
    s.status = UPL_CARD_UNUSABLE;
    s.chv1 = UPL_CHV1_REJECTED;
}
// Leaves chv1 alone: after 623 and 626 it keeps its value although the card is no longer ready,
// while 604 sets UPL_CHV1_BLOCKED itself.
void RightsLost(Snap& s) {
    s.ready = 0;
    s.needed = 0;
    s.verified = 0;
}
// Clears the finished job, then adds the one that follows from it. For 119 the baseline's jobs
// lose UPL_JOB_ADN and gain UPL_JOB_EXT1_SCAN; without a second argument nothing is added.
Change JobsDone(std::uint32_t done, std::uint32_t pending = 0) {
    return [done, pending](Snap& s) { s.jobs = (s.jobs & ~done) | pending; };
}
// Makes further jobs pending in the given state. The scan results need it, because their scan is
// not in the baseline and clearing it would otherwise not show.
Change With(std::uint32_t jobs) {
    return [jobs](Snap& s) { s.jobs |= jobs; };
}
// Takes one extension file away: with k 0 the baseline's 7 becomes 6, with k 1 it becomes 5, with
// k 2 it becomes 3.
Change ExtAbsent(int k) {
    return [k](Snap& s) { s.ext = static_cast<std::uint8_t>(s.ext & ~(1u << k)); };
}
// Runs a, then b on the same state. Both are captured by value, so temporaries can be passed.
Change Both(Change a, Change b) {
    return [a, b](Snap& s) {
        a(s);
        b(s);
    };
}

std::vector<DispatchCase> DispatchTable() {
    // A requester is waiting: the semaphore has no free unit. The results that end a synchronous
    // request must bring it back to 1, and 611 with nobody waiting must not raise it above 1.
    const Change held = [](Snap& s) { s.sem = 0; };
    const Change released = [](Snap& s) { s.sem = 1; };
    // Loss found during operation: the retry timer starts, while card_status and the verified flag
    // stay. Result 605 differs in that it resets card_status, stops the presence timer and starts
    // no retry.
    const Change lost = [](Snap& s) {
        s.lost = 1;
        s.chv1 = UPL_CHV1_NO_ANSWER;
        s.ready = 0;
        s.retry = true;
    };
    // A card still waiting for its CHV1, the starting point for results 100 and 622.
    const Change not_ready = [](Snap& s) {
        s.ready = 0;
        s.verified = 0;
        s.chv1 = UPL_CHV1_REQUIRED;
    };
    std::vector<DispatchCase> t = {
        {"0 rejected", 0, kSame, {Server(SIM_EV_INIT, UI_SIM_REJECTED), Card(SIMUPL_INIT_STATUS_FAIL)},
         [](Snap& s) { Rejected(s, 0); }},
        {"31 card lost", 31, kSame, {Card(SIMUPL_REMOVED_INDICATION)}, lost},
        {"660 card lost", 660, kSame, {Card(SIMUPL_REMOVED_INDICATION)}, lost},
        {"33 not ready", 33, kSame, {}, [](Snap& s) { s.ready = 0; }},
        {"100 verified", 100, not_ready, {Server(SIM_EV_PIN_VERIFY, UI_SIM_PIN_VERIFY_OK)},
         [](Snap& s) {
             s.chv1 = UPL_CHV1_VERIFIED;
             s.ready = 1;
             s.verified = 1;
         }},
        {"100 after the automatic re-verification", 100,
         [not_ready](Snap& s) {
             // The same result 100, but with the flag set the server hears UI_SIM_INIT_OK and
             // UI_SIM_PIN_ENABLE_OK instead of UI_SIM_PIN_VERIFY_OK. The flag is used up, so a
             // later 100 counts as the user's own verification again.
             not_ready(s);
             s.auto_reverify = 1;
         },
         {Server(SIM_EV_INIT, UI_SIM_INIT_OK), Server(SIM_EV_PIN_ENABLE, UI_SIM_PIN_ENABLE_OK)},
         [](Snap& s) {
             s.chv1 = UPL_CHV1_VERIFIED;
             s.ready = 1;
             s.verified = 1;
             s.auto_reverify = 0;
         }},
        {"119 with EXT1: indication after the scan", 119, kSame, {}, JobsDone(UPL_JOB_ADN, UPL_JOB_EXT1_SCAN)},
        {"119 without EXT1: indication now", 119, ExtAbsent(0), {Server(SIM_EV_SCM_INIT, SIM_SCM_INIT_OK)},
         JobsDone(UPL_JOB_ADN, UPL_JOB_EXT1_SCAN)},
        {"120", 120, kSame, {Server(SIM_EV_SCM_INIT, SIM_SCM_INIT_NOT_OK)}, JobsDone(UPL_JOB_ADN)},
        {"121", 121, kSame, {Server(SIM_EV_SCM_INIT, SIM_SCM_NOT_AVAIL)}, JobsDone(UPL_JOB_ADN)},
        {"123 cleared", 123, kSame, {Ui(SIM_EV_SMS_6C, UI_SIM_SMS_CLEAR_OK)}, kSame},
        {"125 store counted", 125, kSame, {Ui(SIM_EV_SMS_75, UI_SIM_SMS_INIT_OK)},
         Both(JobsDone(UPL_JOB_SMS_STORE), [](Snap& s) { s.valid |= 0x1000000; })},
        {"126", 126, kSame, {Ui(SIM_EV_SMS_75, UI_SIM_SMS_INIT_NOT_OK)}, JobsDone(UPL_JOB_SMS_STORE)},
        {"196", 196, kSame, {Server(SIM_EV_SCM_INIT, 196)}, kSame},
        {"199 session end", 199, kSame, {{SIM_SERVER_TASK, SIM_EV_PROACTIVE_SESSION_END, 0}}, kSame},
        {"600", 600, kSame, {Server(SIM_EV_INIT, UI_SIM_INIT_OK)}, kSame},
        {"601", 601, kSame, {Server(SIM_EV_INIT, UI_SIM_PERMANENTLY_BLOCKED), Card(SIMUPL_INIT_STATUS_FAIL)},
         [](Snap& s) {
             // Unlike 604, a permanent block leaves the verified and start-up flags alone.
             s.ready = 0;
             s.chv1 = UPL_CHV1_PERM_BLOCKED;
         }},
        {"603", 603, kSame, {Server(SIM_EV_INIT, UI_SIM_PIN_VERIFY_REQUIRED), Card(SIMUPL_PIN_RIGHTS_LOST_I)},
         [](Snap& s) { s.chv1 = UPL_CHV1_REQUIRED; }},
        {"604", 604, kSame, {Server(SIM_EV_INIT, UI_SIM_BLOCKED), Card(SIMUPL_PIN_RIGHTS_LOST_I)},
         [](Snap& s) {
             s.chv1 = UPL_CHV1_BLOCKED;
             RightsLost(s);
         }},
        {"605 disconnected", 605, [](Snap& s) { s.alive = true; },
         {Server(SIM_EV_INIT, UI_SIM_DISCONNECTED), Card(SIMUPL_INIT_STATUS_FAIL)},
         [](Snap& s) {
             // The presence timer was made to run in the given state so that its stop can be seen
             // here.
             s.lost = 1;
             s.ready = 0;
             s.status = UPL_CARD_UNKNOWN;
             s.chv1 = UPL_CHV1_NO_ANSWER;
             s.alive = false;
         }},
        {"606 mandatory files", 606,
         [](Snap& s) {
             // Level 0 and a single pending job make both effects visible: the level rises to 1
             // and the whole primary set becomes pending, not just the job that already was.
             s.level = 0;
             s.jobs = UPL_JOB_HOME_ZONE;
         },
         {Card(SIMUPL_INIT_STATUS_OK)},
         [](Snap& s) {
             s.level = 1;
             s.jobs = kPrimaryJobs;
         }},
        {"607", 607, kSame, {Server(SIM_EV_INIT, UI_SIM_REJECTED), Card(SIMUPL_INIT_STATUS_FAIL)},
         [](Snap& s) { s.ready = 0; }},
        {"610 lets the requester go", 610, held, {}, released},
        {"611", 611, held, {}, released},
        {"611 with nobody waiting", 611, kSame, {}, kSame},
        {"612", 612, kSame, {Ui(SIM_EV_SMS_75, UI_SIM_SMS_NOT_AVAIL)}, JobsDone(UPL_JOB_SMS_STORE)},
        {"620", 620, kSame, {Ui(SIM_EV_SMS_6C, UI_SIM_COMMUNICATION_ERROR)}, kSame},
        {"621", 621, kSame, {Ui(SIM_EV_SMS_6C, UI_SIM_UPDATE_IMPOSSIBLE)}, kSame},
        {"622 on a ready card", 622, [](Snap& s) { s.verified = 0; }, {Server(SIM_EV_PIN_UNBLOCK, UI_SIM_UNBLOCKING_OK)},
         [](Snap& s) { s.verified = 1; }},
        {"622 on an unready card, idle", 622, not_ready,
         {Server(SIM_EV_PIN_UNBLOCK, UI_SIM_UNBLOCKING_OK), Card(SIMUPL_PIN_RIGHTS_GRANTED_I),
          Card(SIMUPL_INIT_STATUS_OK)},
         [](Snap& s) {
             // chv1 is expected to stay at UPL_CHV1_REQUIRED here, although the card becomes
             // ready.
             s.ready = 1;
             s.verified = 1;
         }},
        {"622 on an unready card, jobs running", 622,
         [not_ready](Snap& s) {
             // With jobs still to run the server hears that the rights were granted, but not yet
             // SIMUPL_INIT_STATUS_OK, which the idle case above does get.
             not_ready(s);
             s.idle = 0;
         },
         {Server(SIM_EV_PIN_UNBLOCK, UI_SIM_UNBLOCKING_OK), Card(SIMUPL_PIN_RIGHTS_GRANTED_I)},
         [](Snap& s) {
             s.ready = 1;
             s.verified = 1;
         }},
        {"623", 623, kSame, {Card(SIMUPL_PIN_RIGHTS_LOST_I)}, RightsLost},
        {"626", 626, kSame, {Card(SIMUPL_PIN_RIGHTS_LOST_I)}, RightsLost},
        {"624", 624, kSame, {}, [](Snap& s) { s.verified = 0; }},
        {"625", 625, kSame, {}, [](Snap& s) { s.verified = 0; }},
        {"627", 627, kSame, {}, [](Snap& s) { s.verified = 0; }},
        {"630", 630, kSame, {Server(SIM_EV_ERROR, UI_SIM_COMMUNICATION_ERROR)}, kSame},
        {"630 with CHV1 blocked", 630, [](Snap& s) { s.chv1 = UPL_CHV1_BLOCKED; }, {}, kSame},
        {"637", 637, With(UPL_JOB_EXT1_SCAN), {Server(SIM_EV_SCM_INIT, SIM_SCM_INIT_OK)},
         JobsDone(UPL_JOB_EXT1_SCAN)},
        {"639", 639, With(UPL_JOB_EXT1_SCAN), {Server(SIM_EV_SCM_INIT, SIM_SCM_INIT_OK)},
         Both(JobsDone(UPL_JOB_EXT1_SCAN), ExtAbsent(0))},
        {"640", 640, With(UPL_JOB_EXT2_SCAN), {Server(SIM_EV_FDN_INIT, UI_SIM_FDN_INIT_OK)},
         JobsDone(UPL_JOB_EXT2_SCAN)},
        {"642", 642, With(UPL_JOB_EXT2_SCAN), {Server(SIM_EV_FDN_INIT, UI_SIM_FDN_INIT_OK)},
         Both(JobsDone(UPL_JOB_EXT2_SCAN), ExtAbsent(1))},
        {"643", 643, kSame, {Server(SIM_EV_FDN_INIT, UI_SIM_FDN_NOT_AVAIL)}, JobsDone(UPL_JOB_FDN)},
        {"644 with EXT2: the scan follows", 644, kSame, {}, JobsDone(UPL_JOB_FDN, UPL_JOB_EXT2_SCAN)},
        {"644 without EXT2", 644, ExtAbsent(1), {Server(SIM_EV_FDN_INIT, UI_SIM_FDN_INIT_OK)}, JobsDone(UPL_JOB_FDN)},
        {"645", 645, kSame, {Server(SIM_EV_FDN_INIT, UI_SIM_FDN_INIT_NOT_OK)}, JobsDone(UPL_JOB_FDN)},
        {"652", 652, kSame, {{SIM_UI_TASK, SIM_EV_SMS_STATUS, 2, UI_SIM_UPDATE_IMPOSSIBLE, 0}}, kSame},
        {"653", 653, kSame, {{SIM_UI_TASK, SIM_EV_SMS_STATUS, 2, UI_SIM_UPDATE_IMPOSSIBLE, 0}}, kSame},
        {"657", 657, kSame, {Server(SIM_EV_PIN2_VERIFY, UI_SIM_PIN_VERIFY_OK)},
         [](Snap& s) {
             // The verified CHV2 is held twice, as a state and as a validity bit of the cache, and
             // both have to follow.
             s.chv2 = UPL_CHV2_VERIFIED;
             s.valid |= SIM_VA_CHV2;
         }},
        {"658", 658, held, {}, released},
        {"659", 659, held, {}, released},
        {"675", 675, held, {}, released},
        {"668", 668, With(UPL_JOB_EXT3_SCAN), {Server(SIM_EV_STATUS_2D, 193)}, JobsDone(UPL_JOB_EXT3_SCAN)},
        {"670", 670, With(UPL_JOB_EXT3_SCAN), {Server(SIM_EV_STATUS_2D, 193)},
         Both(JobsDone(UPL_JOB_EXT3_SCAN), ExtAbsent(2))},
        {"671", 671, kSame, {Server(SIM_EV_STATUS_2D, 195)}, JobsDone(UPL_JOB_SDN)},
        {"672 with EXT3: the scan follows", 672, kSame, {}, JobsDone(UPL_JOB_SDN, UPL_JOB_EXT3_SCAN)},
        {"672 without EXT3", 672, ExtAbsent(2), {Server(SIM_EV_STATUS_2D, 193)}, JobsDone(UPL_JOB_SDN)},
        {"673", 673, kSame, {Server(SIM_EV_STATUS_2D, 194)}, JobsDone(UPL_JOB_SDN)},
        {"677", 677, kSame, {}, JobsDone(UPL_JOB_HOME_ZONE)},
        {"679", 679, kSame, {}, JobsDone(UPL_JOB_HOME_ZONE)},
        {"686", 686, kSame, {Server(SIM_EV_INIT, 197), Card(SIMUPL_INIT_STATUS_FAIL)},
         [](Snap& s) { Rejected(s, 197); }},
        {"687", 687, kSame, {Server(SIM_EV_INIT, 198), Card(SIMUPL_INIT_STATUS_FAIL)},
         [](Snap& s) { Rejected(s, 198); }},
        {"4605", 4605, kSame, {Server(SIM_EV_INFO_NUM_28, UI_SIM_INF_NBR_NOT_AVAIL)}, JobsDone(UPL_JOB_INFO_NUM)},
        {"4606", 4606, kSame, {Server(SIM_EV_INFO_NUM_28, UI_SIM_INF_NBR_INIT_OK)}, JobsDone(UPL_JOB_INFO_NUM)},
        {"4607", 4607, kSame, {Server(SIM_EV_INFO_NUM_28, UI_SIM_INF_NBR_INIT_NOT_OK)}, JobsDone(UPL_JOB_INFO_NUM)},
        {"4610", 4610, kSame, {Server(SIM_EV_INFO_NUM_29, UI_SIM_INF_NBR_READ_NOT_OK)}, kSame},
        {"4611", 4611, kSame, {Server(SIM_EV_INFO_NUM_29, UI_SIM_INF_NBR_READ_OK)}, kSame},
        {"4612", 4612, kSame, {Server(SIM_EV_STATUS_26, UI_SIM_VAREK_INIT_OK)}, JobsDone(UPL_JOB_VAREK)},
        {"4613", 4613, kSame, {Server(SIM_EV_STATUS_26, UI_SIM_VAREK_INIT_NOT_OK)}, JobsDone(UPL_JOB_VAREK)},
        {"4614", 4614, kSame, {Server(SIM_EV_STATUS_26, UI_SIM_VAREK_NOT_AVAIL)}, JobsDone(UPL_JOB_VAREK)},
        {"4615", 4615, kSame, {Server(SIM_EV_ZIZEZU, UI_SIM_VAREK_READ_OK)}, kSame},
        {"4616", 4616, kSame, {Server(SIM_EV_ZIZEZU, UI_SIM_VAREK_READ_NOT_OK)}, kSame},
    };
    // Results the dispatcher knows but has nothing to do for: no event, no change, and above all
    // no count as unknown.
    for (std::uint16_t r : {2, 11, 108, 613, 628, 629, 631, 632, 633, 634, 635, 636, 638, 641, 646, 663, 669, 674,
                            676, 678, 4608, 4617})
        t.push_back({"nothing to do", r, kSame, {}, kSame});
    // Ids between and beyond the known ones. Each leaves a single trace in the state,
    // unknown_results going from 0 to 1, and sends nothing.
    for (std::uint16_t r : {1, 101, 602, 608, 609, 614, 680, 4604, 4618, 9999})
        t.push_back({"unknown", r, kSame, {}, [](Snap& s) { ++s.unknown; }});
    return t;
}

// ---- Scenarios ----

void DispatcherScenario() {
    upl_task_start_mode(1);
    mon_capture_begin();
    mon_capture_component(0x1F, true, true);
    for (const DispatchCase& c : DispatchTable()) {
        Snap given = Baseline();
        c.given(given);
        Apply(given);
        // Drops what the task's start or the previous case posted, so that only events of the
        // dispatch below are compared. The traces are emptied next for the same reason.
        Events();
        mon_capture_take();
        upl_result_dispatch(c.result);
        // The expectation builds on the given state, not on the baseline, so a row describes only
        // what its result changes.
        Snap expected = given;
        c.expect(expected);
        // Taken before Events(), which hands over to other tasks and drops words from this task's
        // queue; the state is the one right after the dispatch.
        EXPECT_EQ(Take(), expected) << c.what << " (" << c.result << ")";
        EXPECT_EQ(Events(), c.events) << c.what << " (" << c.result << ")";
        // The read results trace their cause before the requester goes on.
        std::vector<Bytes> sync_traces;
        for (const MonCaptured& m : mon_capture_take())
            if (m.id == UPL_TRACE_SYNC_RESULT) sync_traces.push_back(m.data);
        // Three of the results that release the requester trace a byte of cause. All others expect
        // none, and that includes 659 and 675, which release it as well.
        const std::vector<Bytes> want = c.result == 610   ? std::vector<Bytes>{{105}}
                                        : c.result == 611 ? std::vector<Bytes>{{127}}
                                        : c.result == 658 ? std::vector<Bytes>{{161}}
                                                          : std::vector<Bytes>{};
        EXPECT_EQ(sync_traces, want) << c.what;
    }
    mon_capture_end();
    Apply(Baseline());
    // Ends the kernel, upon which RunPhone returns. Each scenario finishes this way, since the
    // other tasks loop for good.
    kt::finish();
}

// The presence poll: the STATUS answer's DF against the current DF.
struct PollCase {
    const char* what;
    std::uint16_t current_df;
    Bytes answer;
    // Whether the card counted as lost when the poll began. It makes the check stricter: 7F21
    // passes for 7F20 on a present card but not on a lost one.
    bool lost_before;
    // A good poll sends nothing but the STATUS and leaves card_lost as it was. A bad one sets it,
    // starts SIM_TIMER and sends the card-lost record.
    bool good;
};

void PresencePollScenario() {
    upl_task_start_mode(1);
    // What the rows show: an equal directory passes, 7F20, 7F21 and 7F10 pass for one another in
    // the pairs listed, and DF GSM passes while the MF is current. The reverse, the MF in place of
    // DF GSM, counts as a lost card.
    const PollCase cases[] = {
        {"DF GSM as selected", 0x7F20, StatusAnswer(0x7F20), false, true},
        {"7F21 while 7F20 is current", 0x7F20, StatusAnswer(0x7F21), false, true},
        {"7F20 while 7F21 is current", 0x7F21, StatusAnswer(0x7F20), false, true},
        {"DF TELECOM while DF GSM is current", 0x7F20, StatusAnswer(0x7F10), false, true},
        {"DF GSM while DF TELECOM is current", 0x7F10, StatusAnswer(0x7F20), false, true},
        {"the MF while DF GSM is current", 0x7F20, StatusAnswer(0x3F00), false, false},
        {"DF GSM while the MF is current", 0x3F00, StatusAnswer(0x7F20), false, true},
        {"the MF as selected", 0x3F00, StatusAnswer(0x3F00), false, true},
        {"two other DFs", 0x7F10, StatusAnswer(0x5F3A), false, false},
        {"7F21 for 7F20 with the card already lost", 0x7F20, StatusAnswer(0x7F21), true, false},
        {"the same DF with the card already lost", 0x7F20, StatusAnswer(0x7F20), true, true},
        {"no card", 0x7F20, Code(SIM_ANS_NO_CARD), false, false},
        {"a technical problem", 0x7F20, Code(SIM_ANS_TECHNICAL), false, false},
    };
    for (const PollCase& c : cases) {
        // Cleared so that the check below proves the poll sets it, which it does for a bad answer
        // too.
        sim_flags.card_active = 0;
        sim_flags.card_reachable = 1;
        sim_flags.current_df = c.current_df;
        upl_session().card_lost = c.lost_before;
        // A bad poll of the case before left it running; only a timer stopped here tells whether
        // this poll starts it.
        os_timer_stop(SIM_TIMER);
        Records();
        Script({c.answer});
        EXPECT_EQ(upl_presence_poll(), UPL_RC_DONE) << c.what;
        // The card-lost record gets no answer, so the poll may return before the link layer has
        // taken it. The mark makes sure that it is in the list.
        LinkSync();
        EXPECT_EQ(sim_flags.card_active, 1) << c.what;
        // A good poll does not take back a loss: in the row with the same DF and the card already
        // lost, the flag stays set.
        EXPECT_EQ(upl_session().card_lost, c.good ? c.lost_before : true) << c.what;
        EXPECT_EQ(TimerRunning(SIM_TIMER), !c.good) << c.what;
        // The poll compares only; a different but accepted directory in the answer does not become
        // the current one.
        EXPECT_EQ(sim_flags.current_df, c.current_df) << c.what;
        // The STATUS, then (bad poll) the card-lost record.
        const std::vector<Record> r = Records();
        std::vector<std::uint8_t> kinds;
        for (const Record& x : r) kinds.push_back(x.kind);
        const std::vector<std::uint8_t> want =
            c.good ? std::vector<std::uint8_t>{SIM_L2_COMMAND}
                   : std::vector<std::uint8_t>{SIM_L2_COMMAND, SIM_L2_CARD_LOST};
        EXPECT_EQ(kinds, want) << c.what;
        ASSERT_FALSE(r.empty());
        // A STATUS command is its five header bytes, with no data after them.
        EXPECT_EQ(r[0].apdu.size(), 5u) << c.what;
        if (r[0].apdu.size() >= 2) EXPECT_EQ(r[0].apdu[1], SIM_INS_STATUS) << c.what;
    }
    os_timer_stop(SIM_TIMER);
    kt::finish();
}

// Takes each answer block over and frees it at once; the poll timing scenario needs the answer
// step's effect on the timers, not the answers.
void AnswerSink(void* block, bool) { os_block_dealloc(block); }

// A link-layer answer (the real answer step with the upper hooks installed).
void LinkAnswer() {
    // The record ends in 90 00, the status words for a command that ended normally.
    const std::uint8_t record[] = {2, 0, 0x90, 0x00};
    sim_l2_answer(SIM_INS_STATUS, SIM_L2_KIND_STATUS, record);
}

// A request id without a procedure: a request that needs no card.
constexpr std::uint16_t kNoProcedure = 4590;

// Runs the task's own rounds until `request` (in its queue) was handled.
void RoundWith(std::uint16_t request) {
    // The request is queued before the round starts, so the round finds it and does not have to
    // wait for a timer.
    sim_upl_send(sim_upl_alloc(request, sizeof(sim_upl_byte_req)));
    upl_task_round();
}

// Checks how the presence timer is derived from two periods, the presence period and the
// toolkit's. While the card is present the shorter one rules, less 300 ticks.
void PollTimingScenario() {
    upl_task_start_mode(1);
    sim_flags.card_active = 1;
    sim_flags.card_reachable = 1;
    sim_l2_answer_sink_use(AnswerSink);
    {
        // Holds the clock for this block, so that a timer reads back exactly the ticks it was
        // started with. The hold must end before the real expiry is awaited further down.
        kt::ClockHold hold;
        // Period A at 5000: the poll follows 4700 ticks after an answer.
        LinkAnswer();
        // 5000 - 300 = 4700.
        EXPECT_EQ(os_timer_read(SIM_ALIVE_TIMER), 4700);
        EXPECT_EQ(upl_poll_period_presence(), 5000);
        // After a request, 300 ticks.
        RoundWith(kNoProcedure);
        // The request shortened the presence period to 600, which gives 600 - 300 = 300 ticks
        // until the poll.
        EXPECT_EQ(upl_poll_period_presence(), 600);
        EXPECT_EQ(os_timer_read(SIM_ALIVE_TIMER), 300);
        // The next answer sets B to 5000 again.
        LinkAnswer();
        EXPECT_EQ(os_timer_read(SIM_ALIVE_TIMER), 4700);
        // A shorter toolkit interval rules: 2000 ticks (10 s), poll at 1700.
        EXPECT_EQ(upl_poll_period_set(2000, UPL_POLL_KIND_TOOLKIT), 10000u);
        // The smaller of 2000 and 5000 counts: 2000 - 300 = 1700. The change restarts the timer at
        // once, without waiting for the next answer.
        EXPECT_EQ(os_timer_read(SIM_ALIVE_TIMER), 1700);
        LinkAnswer();
        EXPECT_EQ(os_timer_read(SIM_ALIVE_TIMER), 1700);
        // Any other kind changes nothing and starts nothing.
        os_timer_stop(SIM_ALIVE_TIMER);
        // Returns the toolkit interval in force, in milliseconds (2000 ticks of 5 ms), and not the
        // 100 that was passed.
        EXPECT_EQ(upl_poll_period_set(100, 2), 10000u);
        EXPECT_FALSE(TimerRunning(SIM_ALIVE_TIMER));
        EXPECT_EQ(upl_poll_period_toolkit(), 2000);
        EXPECT_EQ(upl_poll_period_presence(), 5000);
        // Brings the toolkit interval back to 5000 ticks, so that it no longer hides the presence
        // period in the checks that follow.
        EXPECT_EQ(upl_poll_period_set(5000, UPL_POLL_KIND_TOOLKIT), 25000u);
        // The card lost: B is 1000 (poll at 700); the link layer's answers
        // then start the timer with 1000 ticks.
        sim_upl_card_lost_send();
        upl_task_round();
        EXPECT_EQ(upl_session().card_lost, 1);
        EXPECT_EQ(upl_poll_period_presence(), 1000);
        // 1000 - 300 = 700: the loss itself still takes the 300 ticks off.
        EXPECT_EQ(os_timer_read(SIM_ALIVE_TIMER), 700);
        LinkAnswer();
        EXPECT_EQ(upl_poll_period_presence(), 1000);
        // On a lost card an answer neither sets the presence period back to 5000 nor takes the 300
        // ticks off.
        EXPECT_EQ(os_timer_read(SIM_ALIVE_TIMER), 1000);
        upl_session().card_lost = 0;
        // A request while nothing waits: 300 ticks from its handling.
        Records();
        RoundWith(kNoProcedure);
        EXPECT_EQ(os_timer_read(SIM_ALIVE_TIMER), 300);
    }
    // Read after the hold has ended; the poll's arrival is measured against it.
    const std::uint32_t handled_at = os_hw_time_ms_get();
    // The poll comes from the timer: its round sends STATUS.
    sim_flags.current_df = 0x7F20;
    Script({StatusAnswer(0x7F20)});
    // Nothing is queued, so the round waits until SIM_ALIVE_TIMER expires, then sends the poll and
    // takes its scripted answer. The command is thus in the records without a further mark.
    upl_task_round();
    const std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].apdu.size(), 5u);
    EXPECT_EQ(r[0].apdu[1], SIM_INS_STATUS);
    // 300 ticks of 5 ms are 1500 ms; the poll may come later than that, but not earlier.
    EXPECT_GE(r[0].at_ms - handled_at, 300u * OS_TICK_MS);
    EXPECT_EQ(upl_session().card_lost, 0);
    sim_l2_answer_sink_use(nullptr);
    os_timer_stop(SIM_ALIVE_TIMER);
    kt::finish();
}

// ---- Requests while the card is lost ----

std::atomic<bool> g_loop_started{false};

// The task itself: its start, the card active, then its rounds.
void LoopTask() {
    upl_task_start_mode(1);
    sim_flags.card_active = 1;
    sim_flags.card_reachable = 1;
    sim_flags.current_df = 0x7F20;
    // Set last: a card-lost message handled before the start was complete would have its effect
    // wiped out by upl_task_start_mode.
    g_loop_started = true;
    // Does not return; the requester ends the kernel when it is done.
    for (;;) upl_task_round();
}

std::uint8_t* Copy(const char* text) {
    // Counts the terminating zero, so "112" takes a block of 4 bytes. The block belongs to whoever
    // is given the pointer.
    const std::size_t n = std::strlen(text) + 1;
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    std::memcpy(b, text, n);
    return b;
}
// Three blocks for each record: the record and its two texts. Whoever owns the record owns the
// texts with it.
sim_number_record* RecordCopy(std::uint16_t index, const char* number, const char* alpha) {
    auto* r = static_cast<sim_number_record*>(os_block_alloc(sizeof(sim_number_record)));
    r->index = index;
    r->number = Copy(number);
    r->alpha = Copy(alpha);
    return r;
}
// The texts go first, because their pointers are read from the record.
void RecordFree(sim_number_record* r) {
    os_block_dealloc(r->number);
    os_block_dealloc(r->alpha);
    os_block_dealloc(r);
}

// The card commands other than the presence polls' STATUS.
std::vector<Bytes> Commands() {
    // Presence polls come by timer at any moment and would make the comparison depend on timing,
    // so they are left out. The call empties the record list, polls and other kinds included.
    std::vector<Bytes> c;
    for (const Record& r : Records())
        if (r.kind == SIM_L2_COMMAND && !(r.apdu.size() > 1 && r.apdu[1] == SIM_INS_STATUS)) c.push_back(r.apdu);
    return c;
}

void LostCardRequester() {
    ASSERT_TRUE(kt::wait_until([] { return g_loop_started.load(); }));
    sim_upl_card_lost_send();
    // The message is handled in the other task, so the requester has to wait for its effect before
    // it sends requests.
    ASSERT_TRUE(kt::wait_until([] { return upl_session().card_lost == 1; }));
    // Discards the events and commands of the loss itself, so that the lists compared below hold
    // only what the requests cause.
    Events();
    Commands();
    // The count before the first request; it must be the same again after all of them, which
    // proves that dropped requests leave no block behind.
    const std::uint32_t blocks = kt::live_blocks();

    // The semaphore-waiting requesters are let go; nothing reaches the card
    // and they keep their fallbacks.
    std::uint8_t number[32] = {}, alpha[32] = {};
    // Kept in a variable because the ADN write leaves the record with its caller, who frees it
    // below. The FDN write takes its record over, which the block count confirms.
    sim_number_record* adn = RecordCopy(0, "123", "A");
    EXPECT_EQ(sim_sync_fdn_write(RecordCopy(0, "112", "B")), UI_SIM_UPDATE_IMPOSSIBLE);
    EXPECT_EQ(sim_sync_fdn_read(0, number, alpha, sizeof number), UI_SIM_DATA_NOT_AVAIL);
    EXPECT_EQ(sim_sync_adn_write(adn), UI_SIM_UPDATE_IMPOSSIBLE);
    EXPECT_EQ(sim_sync_adn_read(0, number, alpha, sizeof number), UI_SIM_DATA_NOT_AVAIL);
    EXPECT_EQ(sim_sync_sdn_read(0), 0);
    EXPECT_EQ(sim_sync_msisdn_read(0, number, alpha), 0);
    // Six requests waited on the semaphore in turn. Each had to be let go exactly once, or the
    // count would not be back at 1.
    EXPECT_EQ(os_sem_count_get(SIM_SYNC_SEMAPHORE), 1);
    RecordFree(adn);

    // Others are dropped: no command, no event; their blocks and the copies
    // they carry are freed.
    const std::uint8_t rand[16] = {1, 2, 3};
    // The 1 means that the request was accepted for sending, not that it was carried out: these
    // are dropped later by the task.
    EXPECT_EQ(sim_upl_code_send(SIM_UPL_PIN_VERIFY, "1234"), 1);
    EXPECT_EQ(sim_upl_code_change_send(SIM_UPL_PIN_UNBLOCK, "12345678", "4321"), 1);
    EXPECT_EQ(sim_upl_challenge_send(SIM_UPL_GSM_AUTH, rand), 1);
    EXPECT_EQ(sim_upl_number_send(SIM_UPL_MAILBOX_WRITE, 0, Copy("+4930"), Copy("Box")), 1);
    EXPECT_EQ(sim_upl_number_send(SIM_UPL_MSISDN_WRITE, 0, Copy("+4931"), Copy("Me")), 1);
    EXPECT_EQ(sim_upl_bytes_send(SIM_UPL_LOCATION_WRITE_BACK, 1, 0), 1);
    EXPECT_EQ(sim_upl_bytes_send(SIM_UPL_TR_65, 1, 0), 1);
    sim_upl_send(const_cast<sim_upl_msg*>(sim_upl_const_msg(SIM_UPL_FDN_ENABLE)));
    // Handled in order: once this one is back, so are the others.
    EXPECT_EQ(sim_sync_adn_read(0, number, alpha, sizeof number), UI_SIM_DATA_NOT_AVAIL);
    EXPECT_EQ(Commands(), std::vector<Bytes>{});
    EXPECT_EQ(Events(), std::vector<Ev>{});
    // Covers the copies inside the requests too, such as the mailbox number and its name, which
    // freeing the message block alone would leave allocated.
    EXPECT_EQ(kt::live_blocks(), blocks);

    // With the card back, the requests run and their requesters go on with
    // the result the procedure wrote: the failed ADN read (the card answers
    // READ RECORD without data) through its result, the FDN write (an index
    // beyond any FDN file) after its procedure.
    upl_session().card_lost = 0;
    // On the lost card the same call gave UI_SIM_DATA_NOT_AVAIL, the requester's fallback. The
    // different value shows that the procedure ran and wrote its own result.
    EXPECT_EQ(sim_sync_adn_read(0, number, alpha, sizeof number), UI_SIM_COMMUNICATION_ERROR);
    EXPECT_EQ(sim_sync_fdn_write(RecordCopy(300, "112", "B")), UI_SIM_COMMUNICATION_ERROR);
    EXPECT_EQ(os_sem_count_get(SIM_SYNC_SEMAPHORE), 1);
    EXPECT_FALSE(Commands().empty());
    kt::finish();
}

// ---- Task start by start-up mode ----

struct StartCase {
    const char* what;
    std::uint8_t mode;
    // The two markers as they stand when the task starts; the pair below is what the start must
    // make of them.
    std::uint32_t verified_before, reverify_before;
    std::uint32_t verified_after, reverify_after;
    // Whether the remembered CHV1 survives the start. It does in just one row, the one that also
    // ends with the re-verification marker set.
    bool chv1_kept;
};

void TaskStartScenario() {
    const StartCase cases[] = {
        {"mode 13 after a verified session", 13, UPL_VERIFIED_MARKER, 0, 0, UPL_REVERIFY_MARKER, true},
        {"mode 13 without the verified marker", 13, 0, UPL_REVERIFY_MARKER, 0, 0, false},
        {"mode 13 with another verified value", 13, 0x0BADFACF, 0, 0x0BADFACF, 0, false},
        {"mode 1 after a verified session", 1, UPL_VERIFIED_MARKER, UPL_REVERIFY_MARKER, 0, 0, false},
        {"mode 8", 8, UPL_VERIFIED_MARKER, 0, 0, 0, false},
    };
    const std::uint8_t nest = interrupt_nest_count_get();
    unsigned starts = 0;
    for (const StartCase& c : cases) {
        UplSession& s = upl_session();
        // Every field the start should reset gets another value first; otherwise the checks would
        // pass on a start that did nothing.
        s.verified_marker = c.verified_before;
        s.reverify_marker = c.reverify_before;
        std::strcpy(s.chv1, "8642");
        s.card_lost = s.session_verified = s.startup_needed = s.auto_reverify = 1;
        s.init_level = 1;
        s.jobs = kPrimaryJobs;
        upl_chv1_state_set(UPL_CHV1_VERIFIED);
        upl_card_ready_set(true);
        sim_flags.current_df = 0x7F20;
        upl_task_start_mode(c.mode);
        ++starts;
        // Mode 13 turns a valid verified marker into the re-verification marker, and so uses it
        // up. A value other than UPL_VERIFIED_MARKER is left as it is and grants nothing, whereas
        // modes 1 and 8 clear it.
        EXPECT_EQ(s.verified_marker, c.verified_after) << c.what;
        // A marker left from before does not survive either: the second row starts with it set but
        // without a verified session, and ends with 0.
        EXPECT_EQ(s.reverify_marker, c.reverify_after) << c.what;
        EXPECT_STREQ(s.chv1, c.chv1_kept ? "8642" : "") << c.what;
        EXPECT_EQ(s.startup_pending, 1) << c.what;
        EXPECT_EQ(s.card_status, UPL_CARD_UNKNOWN) << c.what;
        EXPECT_EQ(s.idle, 1) << c.what;
        // Five fields set to 1 above, checked at once: the sum is 0 when all of them were cleared.
        EXPECT_EQ(s.card_lost + s.session_verified + s.startup_needed + s.auto_reverify + s.init_level, 0) << c.what;
        EXPECT_EQ(s.jobs, 0u) << c.what;
        EXPECT_EQ(upl_chv1_state(), UPL_CHV1_NO_CODE) << c.what;
        EXPECT_FALSE(upl_card_ready()) << c.what;
        EXPECT_EQ(sim_flags.current_df, UPL_MF) << c.what;
        EXPECT_EQ(s.df_gsm, UPL_DF_GSM) << c.what;
        EXPECT_EQ(upl_poll_period_presence(), UPL_POLL_DEFAULT) << c.what;
        // Semaphore 77 stays free; the task holds one count of the sleep block.
        EXPECT_EQ(os_sem_count_get(SIM_SYNC_SEMAPHORE), 1) << c.what;
        // Each start adds one count and none takes it back in this process, so after the third row
        // the count is nest + 3.
        EXPECT_EQ(interrupt_nest_count_get(), nest + starts) << c.what;
    }
    kt::finish();
}

// ---- Scheduling: when a round runs a job, and the idle step ----

struct ScheduleCase {
    const char* what;
    std::function<void()> given;  // from a started, usable card with every job done
    bool message;                 // a request waits in the queue
    bool poll;                    // the round ends in the idle step's presence poll
    bool idle_after;
};

void ScheduleScenario() {
    upl_task_start_mode(1);
    // Puts fixed dialling into force with the ADN not readable, the condition under which the ADN
    // jobs must be held back.
    const auto fdn_on = [] {
        upl_service_state()->fdn_active = 1;
        upl_service_state()->adn_readable_invalidated = 0;
    };
    const ScheduleCase cases[] = {
        {"nothing left: idle, then the poll", [] {}, false, true, true},
        {"a waiting request goes first", [] {}, true, false, false},
        {"idle: the round waits for a message", [] { upl_session().idle = 1; }, true, false, true},
        {"card not ready: no job", [] { upl_card_ready_set(false); }, true, false, false},
        {"card lost: no job", [] { upl_session().card_lost = 1; }, true, false, false},
        {"ADN pending under fixed dialling: not run",
         [fdn_on] {
             fdn_on();
             upl_session().jobs = UPL_JOB_ADN;
         },
         false, true, true},
        {"EXT1 scan pending without EXT1: not run",
         [] {
             // The loop does not restore the extension file between cases; the next row, which
             // needs it available, sets it itself.
             upl_ext(UPL_EXT1)->available = 0;
             upl_session().jobs = UPL_JOB_EXT1_SCAN;
         },
         false, true, true},
        {"EXT1 scan pending under fixed dialling: not run",
         [fdn_on] {
             fdn_on();
             upl_ext(UPL_EXT1)->available = 1;
             upl_session().jobs = UPL_JOB_EXT1_SCAN;
         },
         false, true, true},
    };
    for (const ScheduleCase& c : cases) {
        // The common starting point. The row's `given` runs after it and may override any part.
        sim_flags.card_active = 1;
        sim_flags.card_reachable = 1;
        sim_flags.current_df = 0x7F20;
        upl_card_ready_set(true);
        UplSession& s = upl_session();
        s.card_lost = 0;
        s.idle = 0;
        s.init_level = 1;
        s.card_files_read = 1;
        s.jobs = 0;
        upl_service_state()->fdn_active = 0;
        c.given();
        // Read after `given`, so that it holds the jobs the row made pending. They have to be
        // unchanged after the round: a job that may not run stays pending, it is not dropped.
        const std::uint32_t jobs = s.jobs;
        // Without a message the round must come to its end by the idle step; a round that waited
        // instead would be ended only by the harness.
        if (c.message) RoundWith(kNoProcedure);
        else upl_task_round();
        LinkSync();
        std::size_t statuses = 0;
        for (const Record& r : Records())
            if (r.kind == SIM_L2_COMMAND && r.apdu.size() > 1 && r.apdu[1] == SIM_INS_STATUS) ++statuses;
        EXPECT_EQ(statuses, c.poll ? 1u : 0u) << c.what;
        EXPECT_EQ(s.idle, c.idle_after) << c.what;
        EXPECT_EQ(s.jobs, jobs) << c.what;
        // An expiry during the next case would put a message into the queue and change which way
        // its round goes.
        os_timer_stop(SIM_ALIVE_TIMER);
    }
    upl_service_state()->fdn_active = 0;
    kt::finish();
}

// ---- Requests without a procedure in this phone ----

void UnservedScenario() {
    upl_task_start_mode(1);
    sim_flags.card_active = 1;
    sim_flags.card_reachable = 1;
    sim_flags.current_df = 0x7F20;
    mon_capture_begin();
    mon_capture_component(0x1F, true, true);
    // Ids no request has. (The toolkit's answers, envelopes and refresh
    // steps have their procedures: upl_atk_card_test.cpp; the short message
    // records and parameters: upl_sms_test.cpp; the direct card access:
    // upl_direct_test.cpp; the GPRS authentication: srv_info_card_test.cpp.)
    std::vector<std::uint16_t> ids = {4510, 4590, 4735};
    for (std::uint16_t id : ids) {
        Records();
        Events();
        mon_capture_take();
        auto* m = static_cast<std::uint8_t*>(sim_upl_alloc(id, 300));
        ASSERT_NE(m, nullptr);
        // Called directly instead of through a round, so that the return code belongs to this one
        // message.
        EXPECT_EQ(upl_message_handle(m), UPL_RC_DONE) << id;
        LinkSync();
        for (const Record& r : Records())
            EXPECT_TRUE(r.kind == SIM_L2_COMMAND && r.apdu.size() > 1 && r.apdu[1] == SIM_INS_STATUS) << id;
        EXPECT_EQ(Events(), std::vector<Ev>{}) << id;
        std::vector<Bytes> traced;
        for (const MonCaptured& c : mon_capture_take())
            if (c.id == UPL_TRACE_UNKNOWN_REQUEST) traced.push_back(c.data);
        // Exactly one trace per request, carrying the id low byte first: {0x9E, 0x11} for 4510.
        EXPECT_EQ(traced, (std::vector<Bytes>{Code(id)})) << id;
    }
    // The information number read (4609) has its procedure: without buffers
    // it fails, and nothing is traced.
    mon_capture_take();
    auto* m = static_cast<sim_upl_info_num_req*>(sim_upl_alloc(SIM_UPL_INFO_NUM, sizeof(sim_upl_info_num_req)));
    ASSERT_NE(m, nullptr);
    m->value = 1;
    EXPECT_EQ(upl_message_handle(m), UPL_RC_INFO_READ_FAILED);
    for (const MonCaptured& c : mon_capture_take()) EXPECT_NE(c.id, UPL_TRACE_UNKNOWN_REQUEST);
    // The proactive notice (4620) has its procedure too: below phase 2+ no
    // FETCH goes to the card, and nothing is traced.
    Records();
    auto* notice = static_cast<sim_l2_proactive_msg*>(sim_upl_alloc(SIM_MSG_PROACTIVE_FETCH, sizeof(sim_l2_proactive_msg)));
    ASSERT_NE(notice, nullptr);
    // A notice that announces 0x20 bytes waiting on the card still must not lead to a command
    // other than STATUS.
    notice->length = 0x20;
    EXPECT_EQ(upl_message_handle(notice), UPL_RC_DONE);
    LinkSync();
    for (const Record& r : Records())
        EXPECT_TRUE(r.kind == SIM_L2_COMMAND && r.apdu.size() > 1 && r.apdu[1] == SIM_INS_STATUS);
    for (const MonCaptured& c : mon_capture_take()) EXPECT_NE(c.id, UPL_TRACE_UNKNOWN_REQUEST);
    mon_capture_end();
    os_timer_stop(SIM_ALIVE_TIMER);
    kt::finish();
}

// ---- The write-back request and its answer to the server ----

struct WriteBackCase {
    const char* what;
    // 0 means that the server gets no SIM_EV_LOCATION_WRITTEN at all, as the second row shows.
    std::uint8_t tell;   // the byte after the id
    // Becomes init_level. At 0 the mandatory files have not been read, so there is nothing to
    // write and the card is not asked.
    std::uint16_t level;
    std::uint8_t chv1;
    std::vector<Bytes> script;  // the card's answers
    std::vector<Ev> events;
};

void WriteBackScenario() {
    upl_task_start_mode(1);
    sim_flags.card_active = 1;
    sim_flags.card_reachable = 1;
    // The event's argument tells the server how the write-back ended: 1 when it was written or
    // there was nothing to do, another value when CHV1 is blocked or the card is gone.
    const WriteBackCase cases[] = {
        {"nothing to write before the mandatory files", 1, 0, UPL_CHV1_VERIFIED, {},
         {Server(SIM_EV_LOCATION_WRITTEN, 1)}},
        {"no answer wanted", 0, 0, UPL_CHV1_VERIFIED, {}, {}},
        {"written (nothing changed)", 1, 1, UPL_CHV1_VERIFIED, {Code(SIM_ANS_OK)},
         {Server(SIM_EV_LOCATION_WRITTEN, 1)}},
        // 630: with CHV1 blocked the dispatcher reports no error.
        {"CHV1 blocked", 1, 1, UPL_CHV1_BLOCKED, {}, {Server(SIM_EV_LOCATION_WRITTEN, 16)}},
        {"the card gone", 1, 1, UPL_CHV1_VERIFIED, {Code(SIM_ANS_NO_CARD)},
         {Server(SIM_EV_LOCATION_WRITTEN, 6), Card(SIMUPL_REMOVED_INDICATION)}},
    };
    for (const WriteBackCase& c : cases) {
        UplSession& s = upl_session();
        s.card_lost = 0;
        s.init_level = c.level;
        s.df_gsm = UPL_DF_GSM;
        upl_chv1_state_set(c.chv1);
        // Each case starts from the same selected directory and no selected file, whatever the
        // case before had selected.
        sim_flags.current_df = UPL_MF;
        sim_flags.current_ef = 0;
        sim_card_removed_notice_reset();
        // Empties the script first: an answer the last case did not use would otherwise be given
        // to this one.
        Script({});
        for (const Bytes& b : c.script) g_script.push_back(b);
        Events();
        auto* m = static_cast<sim_upl_byte_req*>(sim_upl_alloc(SIM_UPL_LOCATION_WRITE_BACK, sizeof(sim_upl_byte_req)));
        m->bytes[0] = c.tell;
        sim_upl_send(m);
        upl_task_round();
        EXPECT_EQ(Events(), c.events) << c.what;
        // The row with the card gone can leave timers running; stopped here, they post nothing
        // into a later round.
        os_timer_stop(SIM_ALIVE_TIMER);
        os_timer_stop(SIM_TIMER);
    }
    kt::finish();
}

}  // namespace

TEST(SimUpperLayerOnThePhone, WriteBackRequestTellsTheServer) { EXPECT_EQ(RunPhone(WriteBackScenario), 0); }
TEST(SimUpperLayerOnThePhone, RequestsWithoutAProcedureAreTracedAndDone) { EXPECT_EQ(RunPhone(UnservedScenario), 0); }
TEST(SimUpperLayerOnThePhone, JobScheduling) { EXPECT_EQ(RunPhone(ScheduleScenario), 0); }
// The only test with a second task of its own: a synchronous request blocks its caller until the
// upper layer task releases the semaphore, so the caller cannot be that task itself.
TEST(SimUpperLayerOnThePhone, LostCardRequests) { EXPECT_EQ(RunPhone(LoopTask, LostCardRequester), 0); }
TEST(SimUpperLayerOnThePhone, TaskStartByMode) { EXPECT_EQ(RunPhone(TaskStartScenario), 0); }
TEST(SimUpperLayerOnThePhone, ResultDispatcherTable) { EXPECT_EQ(RunPhone(DispatcherScenario), 0); }
TEST(SimUpperLayerOnThePhone, PresencePollByTheStatusDf) { EXPECT_EQ(RunPhone(PresencePollScenario), 0); }
TEST(SimUpperLayerOnThePhone, PollTimingInTicks) { EXPECT_EQ(RunPhone(PollTimingScenario), 0); }

}  // namespace upl_task_phone_test
