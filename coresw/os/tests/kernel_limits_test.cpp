// The kernel's limits, each from one step inside and one step outside:
// priorities, dynamic tasks and timers, ring lengths, timer ids and names,
// and the low-power timer list.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "reset_exit.h"
#include "ctsi.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "kernel_harness.h"
#include "simulation.h"

namespace kernel_limits_test {

namespace {

constexpr os_task_id kA = 2;
constexpr os_task_id kB = 3;
constexpr int kReset = reset_exit_code(22);

// Runs `entry` as the one test task of a fresh phone; the scenario's exit code.
int run_alone(const char* name, void (*entry)()) {
    kt::Tables t;
    t.task(kA, name, entry, 10);
    kt::resume_order({kA});
    return kt::run_phone(t);
}

// ---- Priorities ----

// What the dynamic task saw: the result of each priority change.
std::vector<int> dynamic_results;

void dynamic_prior_task() {
    // A dynamic task may take 157 to 253 only.
    for (std::uint8_t p : {157, 253, 156, 254, 0, 255}) dynamic_results.push_back(os_task_change_prior(p));
    os_msg_send_no_wait(kA, 1);
    os_msg_receive();
}

alignas(16) std::uint32_t dynamic_stack[2][256];
SimWord dynamic_rings[2][2][8];

int create_dynamic(int slot, const char* name, std::uint8_t priority, void (*entry)()) {
    return os_dynamic_task_create(name, priority, entry, dynamic_stack[slot], sizeof dynamic_stack[slot],
                                  dynamic_rings[slot][0], 8, dynamic_rings[slot][1], 8, 2);
}

void prior_task() {
    // A static task: 1 to 254.
    EXPECT_EQ(os_task_change_prior(1), 10);
    EXPECT_EQ(os_task_change_prior(254), 1);
    EXPECT_EQ(os_task_change_prior(0), 254);
    EXPECT_EQ(os_task_change_prior(255), 254);
    EXPECT_EQ(os_task_change_prior(10), 254);
    const int slot = create_dynamic(0, "DYNAMIC", 200, dynamic_prior_task);
    ASSERT_EQ(slot, 0);
    os_task_resume(0);  // less urgent: runs when this task waits
    EXPECT_EQ(os_msg_receive(), 1u);
    // Refused changes leave the priority as it was.
    EXPECT_EQ(dynamic_results, (std::vector<int>{200, 157, 253, 253, 253, 253}));
    EXPECT_EQ(os_task_records[0].priority, 253);
    EXPECT_EQ(os_dynamic_task_delete(0), 0);
    kt::finish();
}

TEST(KernelLimits, PrioritiesOfStaticAndDynamicTasks) { EXPECT_EQ(run_alone("PRIOR", prior_task), 0); }

// ---- Dynamic task creation ----

struct CreateCase {
    const char* what;
    std::uint8_t priority;
    std::uint32_t stack_length;
    std::uint8_t normal_length;
    std::uint8_t task_class;
    bool fatal;
};
CreateCase create_case;

void idle_dynamic() { os_msg_receive(); }

void create_task() {
    const CreateCase& c = create_case;
    const int slot = os_dynamic_task_create("DYNAMIC", c.priority, idle_dynamic, dynamic_stack[0], c.stack_length,
                                            dynamic_rings[0][0], c.normal_length, dynamic_rings[0][1], 8,
                                            c.task_class);
    EXPECT_FALSE(c.fatal) << c.what << ": accepted";
    EXPECT_EQ(slot, 0) << c.what;
    EXPECT_EQ(os_dynamic_task_delete(0), 0) << c.what;
    kt::finish();
}

TEST(KernelLimits, DynamicTaskArguments) {
    const CreateCase cases[] = {
        {"priority 156", 156, 1024, 8, 2, false}, {"priority 155", 155, 1024, 8, 2, true},
        {"priority 254", 254, 1024, 8, 2, false}, {"priority 255", 255, 1024, 8, 2, true},
        {"stack of 4 bytes", 200, 4, 8, 2, false}, {"stack of 1026 bytes", 200, 1026, 8, 2, true},
        {"stack of 0 bytes", 200, 0, 8, 2, true},   {"normal ring of 1", 200, 1024, 1, 2, false},
        {"normal ring of 0", 200, 1024, 0, 2, true}, {"class 1", 200, 1024, 8, 1, false},
        {"class 0", 200, 1024, 8, 0, true},         {"class 3", 200, 1024, 8, 3, true},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.what);
        create_case = c;
        EXPECT_EQ(run_alone("CREATE", create_task), c.fatal ? kReset : 0);
    }
}

int slots_case = 0;

void slots_task() {
    EXPECT_EQ(create_dynamic(0, "FIRST", 200, idle_dynamic), 0);
    EXPECT_EQ(create_dynamic(1, "SECOND", 200, idle_dynamic), 1);
    // Deleting: only ids 0 and 1, only used slots; neither failure is fatal.
    EXPECT_EQ(os_dynamic_task_delete(2), OS_ERR_TIMER_OWNER);
    EXPECT_EQ(os_dynamic_task_delete(1), 1);
    EXPECT_EQ(os_dynamic_task_delete(1), OS_ERR_UNKNOWN_ID);
    EXPECT_EQ(create_dynamic(1, "AGAIN", 200, idle_dynamic), 1);
    if (slots_case == 1) create_dynamic(1, "THIRD", 200, idle_dynamic);  // no free slot: fatal
    if (slots_case == 2) create_dynamic(1, "FIRST", 200, idle_dynamic);  // name in use: fatal
    kt::finish();
}

TEST(KernelLimits, TwoDynamicTaskSlots) {
    for (int c : {0, 1, 2}) {
        SCOPED_TRACE(c);
        slots_case = c;
        EXPECT_EQ(run_alone("SLOTS", slots_task), c == 0 ? 0 : kReset);
    }
}

// ---- Dynamic timers ----

int timer_case = 0;

void dynamic_timer_task() {
    // The accepted flag values; a name given again by its creator with the
    // same flags and owner is the same timer.
    for (std::uint8_t flags : {0, 1, 2, 3, 5, 7}) {
        SCOPED_TRACE(flags);
        const int id = os_dynamic_timer_create("DYN_TIMER", flags, kA);
        ASSERT_GE(id, 0);
        EXPECT_LT(id, 2);
        EXPECT_EQ(os_dynamic_timer_create("DYN_TIMER", flags, kA), id);
        EXPECT_STREQ(os_timer_name_get(static_cast<os_timer_id>(id)), "DYN_TIMER");
        EXPECT_EQ(os_timer_id_get("DYN_TIMER"), id);
        EXPECT_EQ(os_timeoutmsg_ptr(static_cast<os_timer_id>(id)), OS_TIMER_MSG_BASE + id);
        EXPECT_EQ(os_dynamic_timer_delete(static_cast<os_timer_id>(id)), id);
    }
    // Two slots: a third timer is refused without a report.
    EXPECT_EQ(os_dynamic_timer_create("T0", 1, kA), 0);
    EXPECT_EQ(os_dynamic_timer_create("T1", 1, kA), 1);
    EXPECT_EQ(os_dynamic_timer_create("T2", 1, kA), OS_ERR_NO_DYNAMIC_SLOT);
    // A dynamic timer runs and expires like a table one.
    os_timer_start(1, 1);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + 1);
    EXPECT_EQ(os_dynamic_timer_delete(1), 1);
    EXPECT_EQ(os_timer_id_get("T1"), OS_ERR_UNKNOWN_ID);
    switch (timer_case) {
        case 1: os_dynamic_timer_create("BAD", 4, kA); break;
        case 2: os_dynamic_timer_create("BAD", 6, kA); break;
        case 3: os_dynamic_timer_create("BAD", 8, kA); break;
        case 4: os_dynamic_timer_create("T0", 3, kA); break;  // name in use, other flags
        case 5: os_dynamic_timer_delete(2); break;           // not a dynamic id
        case 6: os_dynamic_timer_delete(1); break;           // a free slot
        default: break;
    }
    kt::finish();
}

TEST(KernelLimits, DynamicTimerFlagsSlotsAndIds) {
    for (int c = 0; c <= 6; ++c) {
        SCOPED_TRACE(c);
        timer_case = c;
        EXPECT_EQ(run_alone("TIMERS", dynamic_timer_task), c == 0 ? 0 : kReset);
    }
}

// A dynamic task may make timers for the dynamic slots' tasks only (owner
// up to 2).
int owner_case = 0;

void dynamic_owner_task() {
    const int id = os_dynamic_timer_create("OWNED", 1, owner_case == 0 ? 2 : 3);
    os_msg_send_no_wait(kA, static_cast<SimWord>(id + 100));
    os_msg_receive();
}

void owner_task() {
    ASSERT_EQ(create_dynamic(0, "DYNAMIC", 200, dynamic_owner_task), 0);
    os_task_resume(0);
    EXPECT_EQ(os_msg_receive(), 100u);  // timer 0
    kt::finish();
}

TEST(KernelLimits, DynamicTaskTimerOwners) {
    for (int c : {0, 1}) {
        SCOPED_TRACE(c);
        owner_case = c;
        EXPECT_EQ(run_alone("OWNERS", owner_task), c == 0 ? 0 : kReset);
    }
}

// ---- Ring lengths ----

void ring_target() { os_msg_receive(); }

void ring_sender() {
    // Tasks 3 to 7 are never resumed: their rings only fill.
    const struct {
        os_task_id task;
        unsigned normal, fast;
    } rings[] = {{3, 0, 0}, {4, 1, 1}, {5, 2, 2}, {6, 3, 254}, {7, 255, 2}};
    for (const auto& r : rings) {
        SCOPED_TRACE(r.task);
        unsigned normal = 0, fast = 0;
        while (normal < 300 && os_msg_send_no_wait(r.task, 1000 + normal)) ++normal;
        while (fast < 300 && os_fastmsg_send_no_wait(r.task, 2000 + fast)) ++fast;
        EXPECT_EQ(normal, r.normal > 0 ? r.normal - 1 : 0);
        EXPECT_EQ(fast, r.fast > 0 ? r.fast - 1 : 0);
    }
    std::uint8_t normal_peaks[OS_TASK_AMOUNT];
    std::uint8_t fast_peaks[OS_TASK_AMOUNT];
    os_msg_peaks_get(normal_peaks, fast_peaks);
    EXPECT_EQ(normal_peaks[7], 254);
    EXPECT_EQ(fast_peaks[6], 253);
    kt::finish();
}

TEST(KernelLimits, ARingHoldsOneMessageLessThanItsLength) {
    kt::Tables t;
    t.task(kA, "SENDER", ring_sender, 10);
    t.task(3, "RING_0", ring_target, 20, 0, 0);
    t.task(4, "RING_1", ring_target, 20, 1, 1);
    t.task(5, "RING_2", ring_target, 20, 2, 2);
    t.task(6, "RING_3", ring_target, 20, 3, 254);
    t.task(7, "RING_255", ring_target, 20, 255, 2);
    kt::resume_order({kA});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Timer ids and names ----

void names_task() {
    EXPECT_EQ(os_timer_id_get("FIRST_TIMER"), 2);
    EXPECT_EQ(os_timer_id_get("LAST_TIMER"), 161);
    EXPECT_STREQ(os_timer_name_get(2), "FIRST_TIMER");
    EXPECT_STREQ(os_timer_name_get(161), "LAST_TIMER");
    EXPECT_EQ(os_timer_name_get(162), nullptr);
    EXPECT_EQ(os_timer_name_get(100), nullptr);  // a row without a name
    EXPECT_EQ(os_timer_id_get("LAST_TIMER "), OS_ERR_UNKNOWN_ID);
    EXPECT_EQ(os_timer_id_get(""), OS_ERR_UNKNOWN_ID);
    EXPECT_EQ(os_timeoutmsg_ptr(161), OS_TIMER_MSG_BASE + 161);
    EXPECT_EQ(os_timeoutmsg_ptr(162), ~static_cast<SimWord>(0));
    // The last table timer runs like any other.
    os_timer_start(161, 1);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + 161);
    EXPECT_EQ(os_task_id_get("NAMES"), kA);
    EXPECT_EQ(os_task_name_get(48), std::string("OS_IDLE_TASK"));
    EXPECT_EQ(os_task_name_get(49), nullptr);
    kt::finish();
}

TEST(KernelLimits, FirstAndLastTimerOfTheTable) {
    kt::Tables t;
    t.task(kA, "NAMES", names_task, 10);
    t.timer(2, "FIRST_TIMER", kA);
    t.timer(161, "LAST_TIMER", kA);
    kt::resume_order({kA});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Low-power timers ----

constexpr os_timer_id kLowA = 2, kLowB = 3, kLowC = 4, kNormal = 5;
constexpr std::uint8_t kLowPower = OS_TIMER_FLAG_MESSAGE | OS_TIMER_FLAG_LOW_POWER;
constexpr int kSleepTimerSource = 1031;
constexpr std::uint16_t kSleepTimerBit = 0x0100;

// One low-power tick, run at this task's next scheduling point.
void low_power_tick() {
    asic_cell_set_bits(CTSIIIDR3, kSleepTimerBit);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
    ASSERT_TRUE(kt::wait_until([] { return kavo_interrupt_requests_waiting() == 1; }));
    os_schedule();
}

void low_power_task() {
    os_timer_sleep_mode_set();
    EXPECT_EQ(os_timer_sleep_mode_get(), OS_SLEEP_HW_TIMER | OS_SLEEP_MODE);
    {
        // A low-power timer due within 125 ticks of a low-power tick expires
        // at that tick; one due later keeps its time.
        kt::ClockHold hold;
        os_timer_start(kLowA, 125);
        os_timer_start(kLowB, 126);
        low_power_tick();
        const std::uint8_t pending = os_msg_count_read();
        EXPECT_EQ(pending, 1);
        if (pending > 0) {
            EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kLowA);
        }
        EXPECT_EQ(os_timer_read(kLowB), 126);
        EXPECT_EQ(os_timer_stop(kLowB), 126);
    }
    // Time passes on the normal list meanwhile.
    os_timer_start(kNormal, 2);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kNormal);
    {
        // Started some ticks after the last low-power tick, a timer counts
        // them in, up to the largest tick count.
        kt::ClockHold hold;
        const std::uint16_t since_tick = os_hw_lp_elapsed_ticks();
        ASSERT_GE(since_tick, 2);
        os_timer_start(kLowC, 0xFFFE);
        EXPECT_EQ(os_timer_read(kLowC), 0xFFFF - since_tick);
        os_timer_start(kLowC, 10);
        EXPECT_EQ(os_timer_read(kLowC), 10);
        os_timer_stop(kLowC);
    }
    kt::finish();
}

TEST(KernelLimits, LowPowerTimersDueWithin125TicksExpireAtTheTick) {
    kt::Tables t;
    t.task(kA, "LOW_POWER", low_power_task, 10);
    t.timer(kLowA, "LOW_A", kA, kLowPower);
    t.timer(kLowB, "LOW_B", kA, kLowPower);
    t.timer(kLowC, "LOW_C", kA, kLowPower);
    t.timer(kNormal, "NORMAL", kA);
    kt::resume_order({kA});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace kernel_limits_test
