// The kernel's hardware layer on the simulation runtime: task threads and
// the context switch, interrupt locks, the MCU timer and the host start.
#include "os_hw.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "kavo_ports.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "host/thread.h"
#include "hw_irq.h"
#include "hw_mdi.h"
#include "hw_sti.h"
#include "os.h"
#include "os_cpu.h"
#include "os_fiqueue.h"
#include "simulation.h"

os_thread_row os_thread_tbl[OS_THREAD_ROWS];

namespace {

constexpr std::uint8_t TRUE = 1;
constexpr std::uint16_t CTSI_ARR_BUSY = 0x0200;
constexpr std::uint16_t NESTING_LOCK = 0x10;
constexpr std::uint16_t NESTING_RELEASE_ONE = 8;
constexpr std::uint16_t NESTING_RELEASE_ALL = 4;
constexpr std::uint16_t TIMER_STATUS_EXPIRY = 0x0080;  // source 1032
constexpr std::uint16_t TIMER_STATUS_SLEEP = 0x0100;   // source 1031
constexpr std::uint16_t SUB_TICK_B_INIT = 0x9F;
constexpr int TIMER_IRQ_SLOT = 11;
constexpr int SLEEP_TIMER_IRQ_SLOT = 19;
constexpr int TIMER_IRQ_SOURCE = 1032;
constexpr int SLEEP_TIMER_IRQ_SOURCE = 1031;

// Handed to the new thread, which frees it.
struct EnterParameter {
    void (*entry)();
    os_task_id id;
};

std::atomic<SimHandle> enter_semaphore{0};

// Phone-side stack areas: the dynamic tasks' given ones and one fixed area
// per static task (nothing on the host writes them).
constexpr std::size_t kStaticAreaWords = 64;
struct StackAreas {
    std::uint32_t words[OS_STACK_AREAS][kStaticAreaWords];
    StackAreas() {
        for (auto& area : words) {
            for (std::uint32_t& w : area) w = OS_STACK_FILL;
        }
    }
};
StackAreas& static_stacks() {
    static StackAreas areas;
    return areas;
}
std::uint32_t* dynamic_bottom[OS_DYNAMIC_TASK_AMOUNT];

// The mode stacks of the simulated fast-interrupt and interrupt modes.
alignas(16) std::uint8_t mode_stacks[800];

// ---- Timer layer (milliseconds of the CTSI counter) ----
//
// Read and written by the phone task that programs the timer and by the IRQ
// thread that runs the timer interrupt; the two never run at once, but the
// values are atomic so that the hand-over needs no further argument.
std::atomic<std::uint16_t> last_count{0};
std::atomic<std::uint32_t> accumulated_ms{0};
std::atomic<bool> not_reprogrammed[2];
std::atomic<std::uint16_t> low_power_reference{0};
// The last programming: the counter then, its span in milliseconds, and its
// number (never 0 once one was made).
std::atomic<std::uint16_t> programmed_at{0};
std::atomic<std::uint32_t> programmed_ms{0};
std::atomic<std::uint32_t> programmings{0};
// Set by each programming, cleared when its interrupt runs.
std::atomic<bool> programmed_pending{false};

// Odd while the phone moves the count on: the time reads, which any thread
// makes (the host's and the tests' clocks among them), take the two values
// of one state without the phone's interrupt lock. Taken from outside the
// phone's tasks, that lock changed their nesting level under them: a
// release of all levels between its lock and release left the level wrapped
// to 0xFFFF, every interrupt kept out and the timers stopped for good.
std::atomic<std::uint32_t> count_sequence{0};

std::uint16_t counter_read() { return simulation_reg_read16(CTSIMTCR); }

std::uint16_t ms_to_ticks(std::uint16_t ms) { return static_cast<std::uint16_t>(ms / OS_TICK_MS); }

// The last count moves on by the whole ticks from it to `counter`.
void count_move_on(std::uint16_t counter) {
    const std::uint16_t last = last_count.load();
    const auto whole = static_cast<std::uint16_t>(ms_to_ticks(static_cast<std::uint16_t>(counter - last)) * OS_TICK_MS);
    count_sequence.fetch_add(1);
    accumulated_ms.fetch_add(whole);
    last_count.store(static_cast<std::uint16_t>(last + whole));
    count_sequence.fetch_add(1);
}

// The accumulated milliseconds and the last count of one state.
void count_state(std::uint32_t* accumulated, std::uint16_t* last) {
    for (;;) {
        const std::uint32_t before = count_sequence.load();
        *accumulated = accumulated_ms.load();
        *last = last_count.load();
        if (!(before & 1) && count_sequence.load() == before) return;
        host::yield();
    }
}

}  // namespace

// ---- Task threads ----

int os_hw_thread_stack_set(os_task_id task_id, std::uint32_t stack_size) {
    if (task_id < OS_THREAD_ROWS) os_thread_tbl[task_id].stack_size = stack_size;
    return 0;
}

os_task_id os_create_task_thread(os_task_id task_id, SimWord, void (*entry)()) {
    auto* parameter = new EnterParameter{entry, task_id};
    SimHandle sem = 0;
    HOST_ASSERT(SIM_OK == OSSemCreate("os_enter_task_semaphore", SEM_TYPE_EXCL, &sem));
    enter_semaphore.store(sem);
    const char* name = os_get_task_name(task_id);
    HOST_ASSERT(SIM_OK == OSTaskCreateWithParameter(name ? name : "", os_enter_task, 5,
                                                    static_cast<std::uint16_t>(os_thread_tbl[task_id].stack_size),
                                                    TASK_STATUS_READY, reinterpret_cast<SimWord>(parameter),
                                                    &os_thread_tbl[task_id].thread_hnd));
    HOST_ASSERT(SIM_OK == OSSemWaitExclSync(sem, KAVO_FOREVER));
    HOST_ASSERT(SIM_OK == OSSemDelete(sem));
    return task_id;
}

void os_enter_task(SimWord parameter) {
    auto* p = reinterpret_cast<EnterParameter*>(parameter);
    void (*entry)() = p->entry;
    const os_task_id ind = p->id;
    delete p;
    char semaphore_name[96];
    const char* name = os_get_task_name(ind);
    std::snprintf(semaphore_name, sizeof semaphore_name, "%s_semaphore", name ? name : "");
    HOST_ASSERT(SIM_OK == (OSSemCreate(semaphore_name, SEM_TYPE_EXCL, &os_thread_tbl[ind].wait_os_resource_hnd)));
    // Once the creator goes on, the row is its own (a dynamic task may be
    // deleted before it first runs): the wait takes the handle read before.
    const SimHandle own = os_thread_tbl[ind].wait_os_resource_hnd;
    SimTrace("os_enter_task: %s waits on %s", name ? name : "", semaphore_name);
    HOST_ASSERT(SIM_OK == OSSemSignalExclSync(enter_semaphore.load(), 1));
    HOST_ASSERT(SIM_OK == OSSemWaitExclSync(own, KAVO_FOREVER));
    SimTrace("os_enter_task: %s runs", name ? name : "");
    // Switched in for the first time: the lock that the switching task took
    // in os_schedule is released here, as os_schedule releases it for a
    // task that resumes there.
    os_task_first_switch_in();
    entry();
}

void os_context_switch(const os_task_id* from, const os_task_id* to) {
    const os_task_id task = *to;
    // Read before the next task runs: it may delete this (dynamic) task and
    // clear its row.
    const bool waits = *from < OS_THREAD_ROWS;
    const SimHandle own = waits ? os_thread_tbl[*from].wait_os_resource_hnd : 0;
    HOST_ASSERT(SIM_OK==(OSSemSignalExclSync(os_thread_tbl[task].wait_os_resource_hnd, TRUE)));
    if (waits) {
        HOST_ASSERT(SIM_OK==(OSSemWaitExclSync(own, KAVO_FOREVER)));
    }
}

void os_eternal_loop() {
    SimHandle sem = 0;
    OSSemCreate("os_eternal_loop_semaphore", SEM_TYPE_EXCL, &sem);
    // The semaphore may start free: the second wait lasts for good.
    for (;;) OSSemWaitExclSync(sem, KAVO_FOREVER);
}

void os_task_terminate(os_task_id task_id) {
    HOST_ASSERT(SIM_OK==(OSTaskTerminate(os_thread_tbl[task_id].thread_hnd)));
}

const char* os_get_task_name(os_task_id task_id) { return os_task_name_lookup(task_id); }

os_task_id os_hw_dynamic_stack_set(void* bottom, std::uint32_t stack_size, os_task_id task_id) {
    HOST_ASSERT(!(((SimWord)bottom) & (OS_DATA_ALIGNMENT-1)));
    HOST_ASSERT(!(((SimWord)stack_size) & (OS_DATA_ALIGNMENT-1)));
    HOST_ASSERT(task_id < OS_DYNAMIC_TASK_AMOUNT);
    os_thread_tbl[task_id].stack_size = stack_size;
    auto* words = static_cast<std::uint32_t*>(bottom);
    for (std::uint32_t i = 0; i < stack_size / 4; ++i) words[i] = OS_STACK_FILL;
    dynamic_bottom[task_id] = words;
    return task_id;
}

std::uint32_t os_stack_unused(os_task_id task_id) {
    const std::uint32_t* words = nullptr;
    std::uint32_t count = 0;
    if (task_id < OS_DYNAMIC_TASK_AMOUNT) {
        words = dynamic_bottom[task_id];
        count = os_thread_tbl[task_id].stack_size / 4;
    } else if (task_id <= OS_STACK_AREAS) {
        words = static_stacks().words[task_id - 1];
        count = kStaticAreaWords;
    }
    if (!words) return 0;
    std::uint32_t n = 0;
    while (n < count && words[n] == OS_STACK_FILL) ++n;
    return n * 4;
}

std::uint16_t os_hw_stack_area_first_word(unsigned index) {
    if (index >= OS_STACK_AREAS) return 0;
    std::uint16_t first;
    std::memcpy(&first, static_stacks().words[index], sizeof first);
    return first;
}

SimWord os_hw_mode_stacks_init(SimWord) {
    const std::uint32_t mode = cpu_mode_get();
    const auto base = reinterpret_cast<SimWord>(mode_stacks);
    cpu_mode_set((mode & ~HW_ARM_MODE_CLEAR_MASK) | HW_ARM_MODE_FIQ);
    cpu_stack_set(base + sizeof mode_stacks / 2);
    cpu_mode_set((mode & ~HW_ARM_MODE_CLEAR_MASK) | HW_ARM_MODE_IRQ);
    cpu_stack_set(base + sizeof mode_stacks);
    cpu_mode_set(mode);
    return base + sizeof mode_stacks;
}

// ---- Interrupt locks ----

void os_int_lock() {
    simulation_reg_write16(CTSIMCUIMMR, NESTING_LOCK);
    while (simulation_reg_read16(CTSIARR) & CTSI_ARR_BUSY) {
    }
}

void os_int_unlock() { simulation_reg_write16(CTSIMCUIMMR, NESTING_RELEASE_ALL); }

void os_irq_disable() { os_int_lock(); }

void os_irq_enable() { simulation_reg_write16(CTSIMCUIMMR, NESTING_RELEASE_ONE); }

// ---- Timer hardware ----

void os_hw_timer_init() {
    os_timer_sleep_mode_bits_set(OS_SLEEP_HW_TIMER);
    void (*p)(void) = hw_irq_handler_register(TIMER_IRQ_SLOT, os_timer_interrupt, TIMER_IRQ_SOURCE);
    HOST_ASSERT(p == (void (*)(void))0);
    simulation_reg_write16(CTSIMTPLR, SUB_TICK_B_INIT);
    last_count.store(counter_read());
    os_hw_timer_program(OS_HW_TIMER_MAX_TICKS);
    simulation_reg_write16(CTSIMCUIMCR3, TIMER_STATUS_EXPIRY);
}

void os_hw_sleep_timer_init() {
    void (*p)(void) = hw_irq_handler_register(SLEEP_TIMER_IRQ_SLOT, os_sleep_timer_interrupt, SLEEP_TIMER_IRQ_SOURCE);
    HOST_ASSERT(p == (void (*)(void))0);
    simulation_reg_write16(CTSIIIDR3, TIMER_STATUS_SLEEP);
    simulation_reg_write16(CTSIMCUIMCR3, TIMER_STATUS_SLEEP);
}

void os_hw_timer_program(std::uint16_t ticks) {
    if (ticks == 0) ticks = 1;
    // The counter wraps every 65.5 s: one programming never reaches that
    // far, so the next counter difference is unambiguous. A longer timer is
    // brought up to date at the interrupt and programmed again.
    if (ticks > OS_HW_TIMER_PROGRAM_CAP_TICKS) ticks = OS_HW_TIMER_PROGRAM_CAP_TICKS;
    // The last count moves on by the whole ticks that have passed: the
    // kernel has just taken them off its list (os_hw_timer_elapsed rounds
    // down), and the part of a tick beyond them counts towards the next
    // expiry. Moved to the counter itself, each programming would drop that
    // part from every running timer, and a task that starts and stops a
    // timer on every turn (the Java task's wake-up on each slice) would hold
    // all the others back.
    const std::uint16_t counter = counter_read();
    count_move_on(counter);
    not_reprogrammed[0].store(false);
    not_reprogrammed[1].store(false);
    programmed_at.store(counter);
    programmed_ms.store(static_cast<std::uint32_t>(ticks) * OS_TICK_MS);
    if (programmings.fetch_add(1) + 1 == 0) programmings.store(1);
    programmed_pending.store(true);
    simulation_reg_write16(CTSIMTITR, static_cast<std::uint16_t>(counter + ticks));
}

void os_hw_timer_program_within(std::uint16_t ticks) {
    if (ticks == 0) ticks = 1;
    const std::uint16_t counter = counter_read();
    const auto passed = static_cast<std::uint16_t>(counter - programmed_at.load());
    const std::uint32_t span = programmed_ms.load();
    const bool sooner = passed >= span || span - passed <= static_cast<std::uint32_t>(ticks) * OS_TICK_MS;
    if (!programmed_pending.load() || !sooner) {
        os_hw_timer_program(ticks);
        return;
    }
    // The programmed span ends as soon (or has ended, its interrupt yet to
    // run): it stays, and only the count moves on.
    count_move_on(counter);
    not_reprogrammed[0].store(false);
    not_reprogrammed[1].store(false);
}

std::uint32_t os_hw_timer_due() {
    const std::uint32_t programming = programmings.load();
    if (programming == 0) return 0;
    const auto passed = static_cast<std::uint16_t>(counter_read() - programmed_at.load());
    return passed >= programmed_ms.load() ? programming : 0;
}

void os_hw_timer_reprogram_max() { os_hw_timer_program(OS_HW_TIMER_MAX_TICKS); }

void os_hw_timer_elapsed(std::uint16_t* delta) {
    if (*delta == 0) return;
    const std::uint16_t elapsed = ms_to_ticks(static_cast<std::uint16_t>(counter_read() - last_count.load()));
    *delta = elapsed >= *delta ? 0 : static_cast<std::uint16_t>(*delta - elapsed);
}

std::uint16_t os_hw_timer_elapsed_ms() { return static_cast<std::uint16_t>(counter_read() - last_count.load()); }

void os_timer_interrupt() {
    programmed_pending.store(false);
    not_reprogrammed[0].store(true);
    not_reprogrammed[1].store(true);
    os_timer_tick();
    if (not_reprogrammed[0].load()) os_hw_timer_program(OS_HW_TIMER_MAX_TICKS);
    simulation_reg_write16(CTSIIIDR3, TIMER_STATUS_EXPIRY);
}

void os_sleep_timer_interrupt() {
    os_timer_tick_sleep();
    simulation_reg_write16(CTSIIIDR3, TIMER_STATUS_SLEEP);
}

std::uint32_t os_hw_time_get() { return os_hw_time_ms_get() / OS_TICK_MS; }

std::uint32_t os_hw_time_ms_get() {
    // The counter is read after the state: a count moved on since then is
    // at most this counter, so the difference never goes below 0.
    std::uint32_t accumulated = 0;
    std::uint16_t last = 0;
    std::uint16_t counter = 0;
    for (;;) {
        const std::uint32_t before = count_sequence.load();
        count_state(&accumulated, &last);
        counter = counter_read();
        if (count_sequence.load() == before) break;
    }
    // The counter counts milliseconds itself: no sub-tick correction.
    return accumulated + static_cast<std::uint16_t>(counter - last);
}

std::uint16_t os_hw_lp_elapsed_ticks() {
    return ms_to_ticks(static_cast<std::uint16_t>(counter_read() - low_power_reference.load()));
}

void os_hw_lp_offset_reset() { low_power_reference.store(counter_read()); }

// ---- Start and memory helpers ----

void os_hw_start() {
    // The host blocks of the kernel's memory come from the process heap.
    kavo_os_ready_signal();
    fiqueue_init();
    cpu_mode_reset();
    hw_mdi_clock_set(os_hw_time_get);
    hw_mdi_dsp_signal(hw_mdi_api_get());
}

void os_hw_mon_start() { hw_sti_tx_release(); }

void os_caller_trace(int count, std::uint32_t* out) { os_caller_trace_from(count, out, nullptr); }

void os_caller_trace_from(int count, std::uint32_t* out, const void*) {
    for (int i = 0; i < count; ++i) out[i] = i == 0 ? 0xFFFFFFFFu : 0;
}

void os_hw_reset_for_test() {
    for (os_thread_row& row : os_thread_tbl) row = {};
    last_count.store(0);
    accumulated_ms.store(0);
    low_power_reference.store(0);
    programmed_at.store(0);
    programmed_ms.store(0);
    programmings.store(0);
    programmed_pending.store(false);
}
