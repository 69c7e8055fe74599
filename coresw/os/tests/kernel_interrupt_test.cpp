// Simulated interrupts on a running kernel: delivery at scheduling points,
// after register accesses and nesting levels, from device threads, and the
// interrupt context the handler sees, and raises beyond the room of a
// line's mailbox.
#include <atomic>
#include <thread>

#include "SimOS.h"
#include "kavo_ports.h"
#include "ctsi.h"
#include "hw_irq.h"
#include "kavo_interrupt.h"
#include "kernel_harness.h"
#include "os_cpu.h"
#include "os_hw.h"
#include "simulation.h"

namespace kernel_interrupt_test {

namespace {

constexpr int kTimerSource = 1032;
constexpr int kTimerSlot = 11;
constexpr os_task_id kTask = 2;

std::atomic<int> handler_runs{0};
std::atomic<os_task_id> task_seen_in_handler{0};
std::atomic<std::uint32_t> mode_seen_in_handler{0};
// What a host thread saw while the handler ran.
std::atomic<std::uint32_t> mode_seen_beside_handler{0xFF};
std::atomic<std::uint32_t> mask_seen_beside_handler{0};

void test_handler() {
    ++handler_runs;
    task_seen_in_handler = os_current_task_get();
    mode_seen_in_handler = cpu_mode_get() & HW_ARM_MODE_CLEAR_MASK;
    hw_irq_clear(kTimerSource);
}

// Puts the test handler in the timer's slot (the kernel timer is idle).
void take_timer_slot() {
    hw_irq_handler_register(kTimerSlot, test_handler, kTimerSource);
    hw_irq_enable(kTimerSource);
}

void raise_timer_source() {
    asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_MCU_TIMER);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
}

bool request_queued() {
    return kt::wait_until([] { return kavo_interrupt_requests_waiting() == 1; });
}

kt::Tables one_task(void (*entry)()) {
    kt::Tables tables;
    tables.task(kTask, "TEST_TASK", entry, 10);
    kt::resume_order({kTask});
    return tables;
}

// ---- Scenarios ----

void runs_once_at_scheduling_point() {
    take_timer_slot();
    EXPECT_EQ(os_current_task_get(), kTask);
    EXPECT_EQ(cpu_mode_get() & HW_ARM_MODE_CLEAR_MASK, 0u);
    raise_timer_source();
    ASSERT_TRUE(request_queued());
    EXPECT_EQ(handler_runs.load(), 0);  // the running task is not interrupted
    os_schedule();
    EXPECT_EQ(handler_runs.load(), 1);
    EXPECT_EQ(task_seen_in_handler.load(), OS_TASK_ID_INTERRUPT);
    EXPECT_EQ(mode_seen_in_handler.load(), HW_ARM_MODE_IRQ);
    EXPECT_EQ(asic_cell_get(CTSIIIDR3) & CTSI_IIDR3_MCU_TIMER, 0);
    os_schedule();  // the cleared bit does not fire again
    EXPECT_EQ(handler_runs.load(), 1);
    EXPECT_EQ(os_current_task_get(), kTask);
    kt::finish();
}

// A handler whose mode another thread reads meanwhile: the other thread
// (a host thread calling the kernel, as the Java host's do) keeps its own
// mode, and sees the processor's mask bits the handler set.
void handler_beside_a_host_thread() {
    ++handler_runs;
    mode_seen_in_handler = cpu_mode_get() & HW_ARM_MODE_CLEAR_MASK;
    cpu_irq_off();
    std::thread host([] {
        mode_seen_beside_handler = cpu_mode_get() & HW_ARM_MODE_CLEAR_MASK;
        mask_seen_beside_handler = cpu_mode_get() & HW_ARM_IRQ_MASK;
        os_fiq_mode_check();
    });
    host.join();
    hw_irq_clear(kTimerSource);
}

void mode_belongs_to_the_handlers_thread() {
    hw_irq_handler_register(kTimerSlot, handler_beside_a_host_thread, kTimerSource);
    hw_irq_enable(kTimerSource);
    raise_timer_source();
    ASSERT_TRUE(request_queued());
    os_schedule();
    EXPECT_EQ(handler_runs.load(), 1);
    EXPECT_EQ(mode_seen_in_handler.load(), HW_ARM_MODE_IRQ);
    EXPECT_EQ(mode_seen_beside_handler.load(), 0u) << "the host thread keeps its own mode";
    EXPECT_EQ(mask_seen_beside_handler.load(), HW_ARM_IRQ_MASK) << "the mask is the processor's";
    EXPECT_EQ(cpu_mode_get() & HW_ARM_MODE_CLEAR_MASK, 0u);
    kt::finish();
}

void held_during_register_access() {
    take_timer_slot();
    kavo_register_access_begin();
    raise_timer_source();
    ASSERT_TRUE(kt::wait_until([] { return kavo_irq_pending.load() == 1; }));
    EXPECT_EQ(kavo_interrupt_requests_waiting(), 0);
    kavo_register_access_end();  // raises the pending IRQ again
    ASSERT_TRUE(request_queued());
    os_schedule();
    EXPECT_EQ(handler_runs.load(), 1);
    kt::finish();
}

void held_by_nesting_levels() {
    take_timer_slot();
    os_int_lock();
    os_int_lock();
    raise_timer_source();
    ASSERT_TRUE(kt::wait_until([] { return kavo_irq_pending.load() == 1; }));
    os_irq_enable();  // level 1: raised again at the access end, held again
    ASSERT_TRUE(kt::wait_until([] { return kavo_irq_pending.load() == 1; }));
    EXPECT_EQ(kavo_interrupt_requests_waiting(), 0);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 1);
    os_int_unlock();  // level 0: let in
    ASSERT_TRUE(request_queued());
    EXPECT_EQ(handler_runs.load(), 0);
    os_schedule();
    EXPECT_EQ(handler_runs.load(), 1);
    kt::finish();
}

void raised_by_device_thread() {
    take_timer_slot();
    std::thread device(raise_timer_source);
    device.join();
    ASSERT_TRUE(request_queued());
    EXPECT_EQ(handler_runs.load(), 0);
    os_schedule();
    EXPECT_EQ(handler_runs.load(), 1);
    kt::finish();
}

std::atomic<int> fiq_runs{0};
constexpr int kFiqSource = 4;  // group 1 bit 0x0080: an FIQ-capable source
void on_fiq(int) {
    ++fiq_runs;
    hw_irq_clear(kFiqSource);
}

void irq_and_fiq_together() {
    take_timer_slot();
    hw_fiq_handler_register(2, on_fiq, kFiqSource);
    hw_irq_enable(kFiqSource);
    asic_cell_set_bits(CTSIIIDR1, 0x0080);
    raise_timer_source();
    kavo_interrupt_raise(FIQInterruptHandle, 1);
    ASSERT_TRUE(kt::wait_until([] { return kavo_interrupt_requests_waiting() == 2; }));
    os_schedule();
    EXPECT_EQ(handler_runs.load(), 1);
    EXPECT_EQ(fiq_runs.load(), 1);
    kt::finish();
}

// More raises than a line's mailbox holds while the running task keeps the
// phone and the line's thread waits for its grant: the raises beyond the
// room are pending already, so the phone goes on and the handler runs once
// at the next scheduling point; the queued runs find its source served.
// (They are not waited for: each is a turn of the line's thread, and a
// thousand of them take a minute on a loaded machine.)
struct Line {
    const char* name;
    void (*take)();    // puts the test handler on the line's source
    void (*raise)();   // sets the source's bit and raises the line
    SimHandle (*mailbox)();
    std::atomic<int>* runs;
};

void take_fiq_source() {
    hw_fiq_handler_register(2, on_fiq, kFiqSource);
    hw_irq_enable(kFiqSource);
}
void raise_fiq_source() {
    asic_cell_set_bits(CTSIIIDR1, 0x0080);
    kavo_interrupt_raise(FIQInterruptHandle, 1);
}

const Line kLines[] = {
    {"IRQ", take_timer_slot, raise_timer_source, [] { return IRQMailbox; }, &handler_runs},
    {"FIQ", take_fiq_source, raise_fiq_source, [] { return FIQMailbox; }, &fiq_runs},
};
std::atomic<const Line*> line_under_test{nullptr};

bool line_holds(std::uint16_t position) {  // a message at `position` waits
    SimWord location;
    std::uint16_t length, priority, code, sender;
    std::uint32_t stamp;
    return OSMboxPeek(line_under_test.load()->mailbox(), position, &location, &length, &stamp, &priority, &code,
                      &sender) == SIM_OK;
}

void raises_beyond_the_line_mailbox() {
    const Line& line = *line_under_test.load();
    SCOPED_TRACE(line.name);
    line.take();
    // The line's thread takes the first raise and waits for its grant; until
    // then it takes no other, so the mailbox fills with the next raises.
    line.raise();
    ASSERT_TRUE(request_queued());
    for (unsigned i = 0; i < SIM_MBOX_CAPACITY + 1; ++i) line.raise();
    EXPECT_TRUE(line_holds(SIM_MBOX_CAPACITY - 1));  // full: the last raise was beyond the room
    EXPECT_EQ(line.runs->load(), 0);
    os_schedule();
    EXPECT_EQ(line.runs->load(), 1);
    os_schedule();  // a queued run, when its request has come, runs nothing
    EXPECT_EQ(line.runs->load(), 1);
    kt::finish();
}

// A handler that wakes a task: the task runs at the next scheduling point
// after the handler, never inside it.
constexpr os_task_id kReceiver = 3;
void posting_handler() {
    hw_irq_clear(kTimerSource);
    EXPECT_TRUE(os_msg_send_no_wait(kReceiver, 0x55));
    EXPECT_EQ(os_current_task_get(), OS_TASK_ID_INTERRUPT);
}
void receiver() {
    EXPECT_EQ(os_msg_receive(), 0x55u);
    kt::finish();
}
void wakes_task_from_handler() {
    hw_irq_handler_register(kTimerSlot, posting_handler, kTimerSource);
    hw_irq_enable(kTimerSource);
    os_task_resume(kReceiver);  // runs and waits for its message
    raise_timer_source();
    ASSERT_TRUE(request_queued());
    os_msg_receive();  // its scheduling point lets the handler run first
}

// A source whose raise was used up without reaching it (an IRQ run that
// served a host thread's request instead): its status is set and nothing
// raises the line again. Once the task waits and the idle task sleeps, the
// idle wait takes the source, as a level-sensitive line would: in the
// phone's time far sooner than the next raise the kernel's own timer would
// make (its longest span, 61.44 s after the start).
std::atomic<std::uint32_t> handler_ms{0};
void waking_handler() {
    ++handler_runs;
    handler_ms = os_hw_time_ms_get();
    hw_irq_clear(kTimerSource);
    EXPECT_TRUE(os_msg_send_no_wait(kTask, 0x66));
}
void source_left_without_a_raise() {
    hw_irq_handler_register(kTimerSlot, waking_handler, kTimerSource);
    hw_irq_enable(kTimerSource);
    const std::uint32_t set_ms = os_hw_time_ms_get();
    asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_MCU_TIMER);
    EXPECT_EQ(os_msg_receive(), 0x66u);
    EXPECT_EQ(handler_runs.load(), 1);
    EXPECT_LT(handler_ms.load() - set_ms, 20000u) << "taken only by a later raise";
    kt::finish();
}

}  // namespace

TEST(KernelInterrupts, ASourceLeftSetWithoutARaiseIsTakenWhileThePhoneSleeps) {
    auto tables = one_task(source_left_without_a_raise);
    EXPECT_EQ(kt::run_phone(tables), 0);
}

TEST(KernelInterrupts, HandlerRunsOnceAtTheNextSchedulingPoint) {
    auto tables = one_task(runs_once_at_scheduling_point);
    EXPECT_EQ(kt::run_phone(tables), 0);
}

TEST(KernelInterrupts, AHandlersModeIsItsOwnThreadsOnly) {
    auto tables = one_task(mode_belongs_to_the_handlers_thread);
    EXPECT_EQ(kt::run_phone(tables), 0);
}

TEST(KernelInterrupts, RaisedInsideARegisterAccessIsDeliveredWhenItEnds) {
    auto tables = one_task(held_during_register_access);
    EXPECT_EQ(kt::run_phone(tables), 0);
}

TEST(KernelInterrupts, NestingLevelsHoldTheIrqUntilTheyAllowIt) {
    auto tables = one_task(held_by_nesting_levels);
    EXPECT_EQ(kt::run_phone(tables), 0);
}

TEST(KernelInterrupts, DeviceThreadIrqRunsAtTheNextSchedulingPoint) {
    auto tables = one_task(raised_by_device_thread);
    EXPECT_EQ(kt::run_phone(tables), 0);
}

TEST(KernelInterrupts, IrqAndFiqRequestedTogetherBothRunBeforeTheTaskGoesOn) {
    auto tables = one_task(irq_and_fiq_together);
    EXPECT_EQ(kt::run_phone(tables), 0);
}

TEST(KernelInterrupts, HandlerWakesATaskThatRunsAfterTheHandler) {
    kt::Tables tables;
    tables.task(kTask, "TEST_TASK", wakes_task_from_handler, 20);
    tables.task(kReceiver, "RECEIVER", receiver, 10);
    kt::resume_order({kTask});
    EXPECT_EQ(kt::run_phone(tables), 0);
}

TEST(KernelInterrupts, RaisesBeyondTheLineMailboxArePendingAndTheHandlerRunsOnce) {
    for (const Line& line : kLines) {
        SCOPED_TRACE(line.name);
        line_under_test.store(&line);
        auto tables = one_task(raises_beyond_the_line_mailbox);
        EXPECT_EQ(kt::run_phone(tables), 0);
    }
}

}  // namespace kernel_interrupt_test
