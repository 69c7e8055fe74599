// The child-process harness of the kernel tests (no tests here).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kavo_ports.h"
#include "SimOS.h"
#include "SimulationStart.h"
#include "ctsi.h"
#include "host/sync.h"
#include "host/thread.h"
#include "kavo_interrupt.h"
#include "kernel_harness.h"
#include "clock_hold_impl.h"
#include "reset_exit.h"
#include "simulation.h"

// A data race or other sanitizer report in the child process ends it at
// once, so that the parent sees the failure in the exit status.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "halt_on_error=1"; }
#endif

namespace kt {

namespace {
// Filled in the parent before the fork, so the child's idle task finds it. The list stays for
// later runs until resume_order replaces it.
std::vector<os_task_id> g_resume;
host::Event* g_done = nullptr;
void (*g_timeout_report)() = nullptr;

// Resumes the listed tasks before entering the idle loop, so the list order is the order in which
// they become ready.
void test_idle() {
    for (os_task_id id : g_resume) os_task_resume(id);
    os_idle_loop();
}
}  // namespace

Tables::Tables() {
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        // The message word is derived from the id: the row of timer 3 holds OS_TIMER_MSG_BASE + 3,
        // the value the tests expect from os_msg_receive.
        timers[i] = {0, 255, {0, 0}, OS_TIMER_MSG_BASE + OS_FIRST_STATIC_TIMER + i};
    }
    for (unsigned id = 0; id < OS_SEM_AMOUNT; ++id) sems[id] = {1, static_cast<std::uint8_t>(id == 2 || id == 3 ? 0 : 1)};
    // Only a default: a scenario that sets its own OS_IDLE_TASK row replaces test_idle, and the
    // resume_order list then has no effect.
    task(OS_IDLE_TASK, "OS_IDLE_TASK", test_idle, 255, 0, 0);
}

void Tables::task(os_task_id id, const char* name, void (*entry)(), std::uint8_t priority, std::uint8_t normal,
                  std::uint8_t fast, std::uint8_t start_msg) {
    tasks[id - OS_FIRST_STATIC_TASK] = {entry, 16384, priority, normal, fast, start_msg};
    task_names[id - OS_FIRST_STATIC_TASK] = name;
}

// Changes only owner, flags and name; the message word set by the constructor stays. The id must
// be that of a static timer, since it indexes the arrays unchecked.
void Tables::timer(os_timer_id id, const char* name, os_task_id owner, std::uint8_t flags) {
    timers[id - OS_FIRST_STATIC_TIMER].owner = owner;
    timers[id - OS_FIRST_STATIC_TIMER].flags = flags;
    timer_names[id - OS_FIRST_STATIC_TIMER] = name;
}

const os_kernel_tables* Tables::get() {
    // Rebuilt on each call, so a copied Tables hands out pointers to its own arrays. The view is
    // valid only as long as this object lives.
    view = {tasks, task_names, timers, timer_names, sems};
    return &view;
}

void resume_order(std::initializer_list<os_task_id> ids) { g_resume.assign(ids.begin(), ids.end()); }

void finish() {
    // Null unless run_phone made this process, so after a direct boot() the call does nothing.
    if (g_done) g_done->set();
}

void on_timeout(void (*report)()) { g_timeout_report = report; }


namespace {

// Failed checks of the running test so far (a child inherits the parent's).
int failed_checks() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return 0;
    const ::testing::TestResult* result = test->result();
    int n = 0;
    for (int i = 0; i < result->total_part_count(); ++i) n += result->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}

}  // namespace

void boot(Tables& tables) {
    kavo_simulation_ports_init();
    simulation_block_table_sort();
    simulation_access(ASIC_RESET, nullptr, 0);
    SimStartupRun();
    kavo_threads_init();
    // The tables must be in place before the thread below enters os_init.
    os_kernel_tables_use(tables.get());
    host::Thread start;
    start.start("phone_start", [] { os_init(); });
    start.detach();
}

int run_phone(Tables& tables, std::uint32_t timeout_ms) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Only this scenario's own checks count for its exit code.
        const int failed_before = failed_checks();
        EXPECT_EQ(os_current_task_get(), OS_TASK_ID_NOT_STARTED);
        // Static, so that phone threads still running can set it after the wait has timed out.
        static host::Event done(true);
        g_done = &done;
        reset_exit_install();
        boot(tables);
        const bool finished = done.wait(timeout_ms);
        if (!finished) {
            std::fprintf(stderr, "phone scenario timed out\n");
            if (g_timeout_report) g_timeout_report();
        }
        // A time-out outranks failed checks. With one failure inherited from the parent, a count
        // of 1 gives 0 and a count of 2 gives 1.
        const int code = !finished ? 2 : (failed_checks() > failed_before ? 1 : 0);
        std::fflush(stdout);
        std::fflush(stderr);
        host::exit_now(code);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by SIGSEGV (11) gives 139; -1 is left for a failed fork or wait.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace kt
