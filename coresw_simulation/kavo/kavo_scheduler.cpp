// The scheduler task, the interrupt threads, the scheduling point and the
// idle wait.
#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

#include "kavo_ports.h"
#include "SimOS.h"
#include "SimStatusCounters.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "host/thread.h"
#include "hw_irq.h"
#include "simulation_ext_if.h"
#include "kavo_interrupt.h"
#include "os.h"
#include "os_cpu.h"
#include "simulation.h"

SimHandle InterruptMailbox;
SimHandle KAVOSchedulerMailbox;
SimHandle KAVONOSSchedulerMailbox;
SimHandle IRQTaskHandle;
SimHandle FIQTaskHandle;
SimHandle KAVOSchedulerTask;
SimHandle idle_sleeping_semaphore;

std::atomic<std::uint8_t> kavo_interrupt_context{0};

void kavo_interrupt_lines_ready();

namespace {

// The scheduler's state. Each request, end of a handler and scheduling point
// is decided under the state lock by the thread that makes it, as the
// scheduler thread decided the messages in its mailbox one at a time; only
// the grants, the end of the idle wait and the go-on of a held task travel
// as messages, sent once the lock is released. So an interrupt raised while
// the idle task sleeps runs without a turn of the scheduler thread.
std::mutex state_lock;
// Set by the idle wait while the idle task sleeps; cleared when an ended
// handler ends the idle wait. Changed under the state lock.
std::atomic<bool> idle_sleeping{false};
// Interrupt requests not yet granted (at most one per interrupt thread).
// Changed under the state lock.
std::atomic<int> interrupts_waiting{0};
// Set when an interrupt is requested while the idle task sleeps, cleared
// when the idle task goes to sleep again (both under the state lock): for the
// rest of that sleep the simulated MCU timers do not run out. A flag rather
// than a command, so that the sleeping idle thread need not wake for it; it
// looks at the flag whenever it wakes.
std::atomic<bool> timing_stopped{false};
bool running = false;    // an interrupt has been granted and is not done
bool task_held = false;  // a scheduling point was answered with a grant

void mbox_send(SimHandle mailbox, SimWord type) {
    HOST_ASSERT(SIM_OK==OSMboxWrite(mailbox, (SimWord)type, 0, 0 ));
}

SimWord kavo_schedule_message_receive(SimHandle mailbox) {
    SimWord location = 0;
    std::uint16_t length = 0;
    std::uint32_t stamp = 0;
    std::uint16_t priority = 0;
    std::uint16_t code = 0;
    std::uint16_t sender = 0;
    const SimResult status = OSMboxRead(mailbox, KAVO_FOREVER, &location, &length, &stamp, &priority, &code, &sender);
    HOST_ASSERT(status==SIM_OK);
    return location;
}

// The end of the idle wait, sent while the idle task sleeps, so its thread
// reads the mailbox. The timer commands of the register traces share it:
// when that thread gets no turn for a while (a loaded machine, a run of interrupts), they can fill
// it, and the command then waits for room rather than being lost (an end of
// the wait lost would leave the idle task asleep for good).
void timer_command_send(std::uint8_t command) {
    for (;;) {
        const SimResult r = OSMboxWrite(MCUTimerMailbox, mcu_timer_command(command, 0), 0, 0);
        if (r != SIM_MBOX_FULL) {
            HOST_ASSERT(r==SIM_OK);
            return;
        }
        host::yield();
    }
}

// An interrupt thread asks to run its handler: true when it may at once
// (the idle task sleeps and no other handler runs); otherwise its request
// waits for a grant.
bool interrupt_request() {
    std::lock_guard<std::mutex> lock(state_lock);
    if (idle_sleeping.load()) {
        timing_stopped.store(true);
        if (!running) {
            running = true;
            return true;
        }
    }
    interrupts_waiting.fetch_add(1);
    return false;
}

// A handler has ended: the next waiting request is granted, or the idle
// wait ends, or a task held at a scheduling point goes on. On the idle
// task's own thread (`on_idle_thread`) the end of the idle wait is not sent
// but returned: true.
bool interrupt_done(bool on_idle_thread = false) {
    std::unique_lock<std::mutex> lock(state_lock);
    running = false;
    if (interrupts_waiting.load() > 0) {
        interrupts_waiting.fetch_sub(1);
        running = true;
        lock.unlock();
        mbox_send(InterruptMailbox, KAVO_INTERRUPT_GRANT);
    } else if (idle_sleeping.load()) {
        idle_sleeping.store(false);
        lock.unlock();
        if (on_idle_thread) return true;
        timer_command_send(MCU_TIMER_CMD_END_WAIT);
    } else {
        const bool held = task_held;
        task_held = false;
        lock.unlock();
        if (held) mbox_send(KAVONOSSchedulerMailbox, KAVO_CONTINUE_SCHEDULE);
    }
    return false;
}

// The grant of interrupt_request when it comes at once, and nothing else.
bool interrupt_grant_if_free() {
    std::lock_guard<std::mutex> lock(state_lock);
    if (!idle_sleeping.load() || running) return false;
    timing_stopped.store(true);
    running = true;
    return true;
}

// The running task at a scheduling point: true when a waiting request is
// granted and the task is held until the handlers are done.
bool schedule_point_hold() {
    std::lock_guard<std::mutex> lock(state_lock);
    if (interrupts_waiting.load() == 0 || running) return false;
    interrupts_waiting.fetch_sub(1);
    running = true;
    task_held = true;
    return true;
}

// A granted handler run in the interrupt's mode and context.
void interrupt_body(std::uint32_t mode, void (*dispatcher)()) {
    const std::uint32_t saved = cpu_mode_get();
    cpu_mode_set((saved & ~HW_ARM_MODE_CLEAR_MASK) | mode);
    kavo_interrupt_context.fetch_add(1);
    dispatcher();
    cpu_mode_set(saved);
    kavo_interrupt_context.fetch_sub(1);
}

// What keeps an interrupt of the line out now.
bool interrupt_blocked(std::uint32_t mask) {
    return asic_cell_get(CTSIMCUIMMCVR) != 0 || (cpu_mode_get() & mask) != 0 ||
           kavo_register_access_flag.load() != 0;
}

void kavo_interrupt_run(std::atomic<std::uint16_t>& pending, std::uint32_t mode, std::uint32_t mask,
                        void (*dispatcher)()) {
    if (interrupt_blocked(mask)) {
        pending.store(1);
        // The blocking side may have ended meanwhile and found no pending
        // flag: then take it back and run now; otherwise it raises it again.
        if (interrupt_blocked(mask) || pending.exchange(0) == 0) return;
    }
    if (!interrupt_request()) {
        const SimWord grant = kavo_schedule_message_receive(InterruptMailbox);
        HOST_ASSERT(grant==KAVO_INTERRUPT_GRANT);
    }
    interrupt_body(mode, dispatcher);
    interrupt_done();
}

// An IRQ run serves a waiting request of a host thread instead of the
// interrupt sources; those get the next run.
void irq_run() {
    if (simulation_ext_if_pending())
        simulation_ext_if_serve();
    else
        hw_irq_dispatch();
}

void mailbox_create(const char* name, SimHandle* handle) {
    HOST_ASSERT(SIM_OK == OSMboxCreate(name, MBOX_TYPE_FIFO, handle));
}

// ---- Simulated MCU timers of the idle wait ----
//
// Deadlines are kept on the steady clock in microseconds, so that a timer
// never fires before its whole interval has passed (the runtime's
// millisecond time would let it fire up to 1 ms early).

using Clock = std::chrono::steady_clock;

struct McuTimer {
    bool active = false;
    Clock::time_point deadline{};
    std::chrono::microseconds interval{0};
};
McuTimer mcu_timers[MCU_TIMER_COUNT];  // only the idle task's thread touches them
// The number of the MCU timer's arming it was last started with.
std::uint32_t mcu_arming_started = 0;

// Starts the MCU timer with its last arming (ctsi_mcu_timer_arming) unless
// it was started with that one already. Each arming sends a start command,
// but a full mailbox refuses it: the timer must not keep an older span (the
// longest wait, when the last command it got was a stop's), or the expiry
// the kernel programmed last would never come. An arming is started once,
// when the wait first sees it (in its command, or in the arming itself when
// the command was refused); its older commands still in the mailbox change
// nothing.
void mcu_arming_start() {
    const CtsiMcuArming arming = ctsi_mcu_timer_arming();
    if (arming.number == 0 || arming.number == mcu_arming_started) return;
    mcu_arming_started = arming.number;
    McuTimer& t = mcu_timers[MCU_TIMER_MCU];
    t.interval = std::chrono::milliseconds(arming.ticks == 0 ? 1 : static_cast<std::uint32_t>(arming.ticks) * MCU_TIMER_TICK_MS);
    t.deadline = Clock::now() + t.interval;
    t.active = true;
}

// A periodic entry that has come due: its status bit and the next expiry;
// true when it came due.
bool periodic_fire(McuTimer& t, std::uint16_t status, Clock::time_point now) {
    if (!t.active || now < t.deadline) return false;
    asic_cell_set_bits(CTSIIIDR3, status);
    t.deadline = now + t.interval;
    return true;
}

// A raise of the IRQ by the idle thread in its own wait. While no handler
// runs and nothing keeps the IRQ out, the run is made here, on the idle
// thread, as the IRQ thread would make it after a turn of its own, and the
// idle wait it ends is ended by returning true. Otherwise the raise goes to
// the IRQ thread.
bool idle_irq_raise() {
    if (interrupt_blocked(HW_ARM_IRQ_MASK) || kavo_irq_pending.load() != 0 || !interrupt_grant_if_free()) {
        kavo_interrupt_raise(IRQInterruptHandle, 1);
        return false;
    }
    kavo_interrupt_raise_counted(IRQInterruptHandle);
    interrupt_body(HW_ARM_MODE_IRQ, irq_run);
    return interrupt_done(true);
}

// The IRQ line is level-sensitive: a source left with its status set while
// the idle task sleeps is taken again. The raises are single events, and on
// a loaded host one was seen used up without its run reaching the source: a
// timer expiry left set and unmasked, the MCU timer spent, no handler running
// and nothing to raise the line again, so the idle task slept for good and
// every timer of the phone stood still. While such a source waits, the idle
// wait looks again every millisecond.
constexpr std::uint32_t kSourceRecheckMs = 1;

// The timers that have come due set their status bits, then the IRQ is
// raised once for each, or once for a source still waiting; true when the
// idle wait has ended.
bool timers_fire() {
    const Clock::time_point now = Clock::now();
    int due = 0;
    if (mcu_timers[MCU_TIMER_MCU].active && now >= mcu_timers[MCU_TIMER_MCU].deadline) {
        mcu_timers[MCU_TIMER_MCU].active = false;
        asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_MCU_TIMER);
        ++due;
    }
    due += periodic_fire(mcu_timers[MCU_TIMER_CALL], CTSI_IIDR3_CALL_TIMER, now);
    due += periodic_fire(mcu_timers[MCU_TIMER_SLEEP], CTSI_IIDR3_SLEEP_TIMER, now);
    if (due == 0 && hw_irq_source_pending()) due = 1;
    bool ended = false;
    for (int i = 0; i < due; ++i) ended = idle_irq_raise() || ended;
    return ended;
}

// The mailbox wait in whole milliseconds, rounded up.
std::uint32_t wait_time(bool timing) {
    if (!timing) return KAVO_FOREVER;
    const Clock::time_point now = Clock::now();
    std::uint32_t wait = KAVO_FOREVER;
    for (const McuTimer& t : mcu_timers) {
        if (!t.active) continue;
        std::uint32_t left = 0;
        if (t.deadline > now) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.deadline - now).count();
            left = static_cast<std::uint32_t>((us + 999) / 1000);
        }
        if (left < wait) wait = left;
    }
    if (wait > kSourceRecheckMs && hw_irq_source_pending()) wait = kSourceRecheckMs;
    return wait;
}

}  // namespace

void kavo_threads_init() {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    mailbox_create("IRQMailbox", &IRQMailbox);
    mailbox_create("FIQMailbox", &FIQMailbox);
    mailbox_create("InterruptMailbox", &InterruptMailbox);
    mailbox_create("KAVOSchedulerMailbox", &KAVOSchedulerMailbox);
    mailbox_create("KAVONOSSchedulerMailbox", &KAVONOSSchedulerMailbox);
    kavo_interrupt_lines_ready();
    HOST_ASSERT(SIM_OK == OSTaskCreate("IRQTaskHandle", kavo_irq_handler, 8, 16384, TASK_STATUS_READY, &IRQTaskHandle));
    HOST_ASSERT(SIM_OK == OSTaskCreate("FIQTaskHandle", kavo_fiq_handler, 8, 16384, TASK_STATUS_READY, &FIQTaskHandle));
    HOST_ASSERT(SIM_OK == OSTaskCreate("KAVOSchedulerTask", kavo_task_scheduler, 5, 16384, TASK_STATUS_READY,
                                       &KAVOSchedulerTask));
    OSSemCreate("idle_sleeping_semaphore", SEM_TYPE_RESERVE, &idle_sleeping_semaphore);
}

void kavo_irq_handler(SimWord) {
    for (;;) {
        kavo_schedule_message_receive(IRQMailbox);
        kavo_interrupt_run(kavo_irq_pending, HW_ARM_MODE_IRQ, HW_ARM_IRQ_MASK, irq_run);
    }
}

void kavo_fiq_handler(SimWord) {
    for (;;) {
        kavo_schedule_message_receive(FIQMailbox);
        kavo_interrupt_run(kavo_fiq_pending, HW_ARM_MODE_FIQ, HW_ARM_FIQ_MASK, fiq_dispatch);
    }
}

// Nothing in the runtime writes to the scheduler's mailbox any more; a
// message that comes is decided as the thread that sends it would decide it.
void kavo_task_scheduler(SimWord) {
    for (;;) {
        const SimWord message = kavo_schedule_message_receive(KAVOSchedulerMailbox);
        switch (message) {
            case KAVO_SCHEDULE_POINT:
                if (schedule_point_hold()) {
                    mbox_send(InterruptMailbox, KAVO_INTERRUPT_GRANT);
                } else {
                    mbox_send(KAVONOSSchedulerMailbox, KAVO_CONTINUE_SCHEDULE);
                }
                break;
            case KAVO_INTERRUPT_REQUEST:
                if (interrupt_request()) mbox_send(InterruptMailbox, KAVO_INTERRUPT_GRANT);
                break;
            case KAVO_INTERRUPT_DONE: interrupt_done(); break;
            default: HOST_ASSERT(0); break;
        }
    }
}

// While no request waits the answer is to go on, without taking the lock; a
// request counted a moment later is granted at the next scheduling point or
// idle wait.
void kavo_schedule_point() {
    if (interrupts_waiting.load() == 0) return;
    if (!schedule_point_hold()) return;
    mbox_send(InterruptMailbox, KAVO_INTERRUPT_GRANT);
    HOST_ASSERT(kavo_schedule_message_receive(KAVONOSSchedulerMailbox)==KAVO_CONTINUE_SCHEDULE);
}

void kavo_idle_wait() {
    if (asic_cell_get(CTSIMCUIMMCVR) != 0 || os_running_task_get() != OS_IDLE_TASK) return;
    std::unique_lock<std::mutex> lock(state_lock);
    if (os_reschedule_pending_take() || interrupts_waiting.load() > 0) {
        lock.unlock();
        os_schedule();
        return;
    }
    if (asic_cell_get(CTSIMCUIMMCVR) != 0 || os_running_task_get() != OS_IDLE_TASK) return;
    idle_sleeping.store(true);
    timing_stopped.store(false);
    lock.unlock();
    // Every task waits and nothing is pending: the phone has carried out all
    // it was given (the runtime's key presses wait for this). No task runs
    // before this thread goes on.
    SimPhoneAtRest();

    bool timing = true;
    // Set once a handler run on this thread has ended the wait: the commands
    // already in the mailbox are still carried out, then the wait returns.
    bool ended = false;
    for (;;) {
        SimWord location = 0;
        std::uint16_t length = 0;
        std::uint32_t stamp = 0;
        std::uint16_t priority = 0;
        std::uint16_t code = 0;
        std::uint16_t sender = 0;
        mcu_arming_start();
        const std::uint32_t wait = ended ? 0 : wait_time(timing && !timing_stopped.load());
        const SimResult status =
            OSMboxRead(MCUTimerMailbox, wait, &location, &length, &stamp, &priority, &code, &sender);
        if (status == SIM_TIMEOUT) {
            if (ended) return;
            if (!timing_stopped.load()) ended = timers_fire();
            continue;
        }
        HOST_ASSERT(status==SIM_OK);
        const auto command = static_cast<std::uint8_t>(location & 0xFF);
        const auto index = static_cast<std::uint8_t>((location >> 8) & 0xFF);
        switch (command) {
            case MCU_TIMER_CMD_END_WAIT: return;
            case MCU_TIMER_CMD_START:
                if (index == MCU_TIMER_MCU) {
                    mcu_arming_start();
                } else if (index < MCU_TIMER_COUNT) {
                    McuTimer& t = mcu_timers[index];
                    t.interval = std::chrono::milliseconds(
                        length == 0 ? 1 : static_cast<std::uint32_t>(length) * MCU_TIMER_TICK_MS);
                    t.deadline = Clock::now() + t.interval;
                    t.active = true;
                }
                break;
            case MCU_TIMER_CMD_NO_TIMING: timing = false; break;
            case MCU_TIMER_CMD_STOP:
                if (index < MCU_TIMER_COUNT) mcu_timers[index].active = false;
                break;
            default: break;
        }
    }
}

int kavo_interrupt_requests_waiting() { return interrupts_waiting.load(); }
