// The hardware layer under the phone's kernel: task threads, the context
// switch, the interrupt locks, the MCU timer and the kernel's host start.
//
// Every phone task is carried by one runtime task (a host thread) that waits
// on an exclusive semaphore of its own; a task switch signals the next task's
// semaphore and then waits on the current one, so exactly one phone task runs.
#pragma once

#include <cstdint>

#include "SimTypes.h"

using os_task_id = std::uint8_t;

// Task ids 0 to 48 have a row; 49 and above name no task (the start thread).
constexpr unsigned OS_THREAD_ROWS = 49;
constexpr unsigned OS_DATA_ALIGNMENT = 4;
constexpr std::uint32_t OS_STACK_FILL = 0xAAAAAAAAu;
// One tick of the kernel's timers.
constexpr std::uint32_t OS_TICK_MS = 5;
// The longest wait the timer hardware is programmed for.
constexpr std::uint16_t OS_HW_TIMER_MAX_TICKS = 0xFFFF;

struct os_thread_row {
    SimHandle thread_hnd;            // runtime task of the host thread
    SimHandle wait_os_resource_hnd;  // "<task>_semaphore"
    std::uint32_t stack_size;        // bytes
};
extern os_thread_row os_thread_tbl[OS_THREAD_ROWS];

// ---- Task threads ----

int os_hw_thread_stack_set(os_task_id task_id, std::uint32_t stack_size);
// Creates the host thread of a phone task; returns once the thread has its
// own semaphore. The new task waits there until it is first switched in.
os_task_id os_create_task_thread(os_task_id task_id, SimWord unused, void (*entry)());
// Thread routine of every phone task.
void os_enter_task(SimWord parameter);
// Hands the processor from task *from to task *to. A `from` of 49 or more
// (the start thread) does not wait.
void os_context_switch(const os_task_id* from, const os_task_id* to);
// Blocks the calling thread for good.
[[noreturn]] void os_eternal_loop();
void os_task_terminate(os_task_id task_id);
const char* os_get_task_name(os_task_id task_id);
// Prepares a dynamic task's stack area (ids 0 and 1).
os_task_id os_hw_dynamic_stack_set(void* bottom, std::uint32_t stack_size, os_task_id task_id);
// Bytes of the task's phone-side stack area never written (fill pattern from
// the bottom up).
std::uint32_t os_stack_unused(os_task_id task_id);
// First 16-bit word of the phone-side stack area of static task area `index`
// (0 to 47; area k belongs to task id k + 1).
std::uint16_t os_hw_stack_area_first_word(unsigned index);
constexpr unsigned OS_STACK_AREAS = 48;
SimWord os_hw_mode_stacks_init(SimWord unused);

// ---- Interrupt locks ----
//
// They keep simulated interrupts out by the nesting level of the CTSI
// interrupt controller; they never block a host thread.
void os_int_lock();
void os_int_unlock();
void os_irq_disable();
void os_irq_enable();

// ---- Timer hardware ----
//
// The CTSI counter counts milliseconds; the kernel counts 5 ms ticks. The
// accumulated count and the last count are milliseconds; the functions that
// hand elapsed time to the kernel convert it to ticks (rounding down, so that
// no timer ever expires early).
void os_hw_timer_init();
void os_hw_sleep_timer_init();
void os_hw_timer_program(std::uint16_t ticks);
void os_hw_timer_reprogram_max();
// As os_hw_timer_program, but a programmed span whose interrupt has yet to
// run and that ends no later stays armed (only the count moves on): the
// kernel brings its list up to date at every timer start and stop, and arming
// the hardware anew each time would put off an expiry that has come due (or
// is due within the span) for as long as a task keeps starting timers.
void os_hw_timer_program_within(std::uint16_t ticks);
void os_hw_timer_elapsed(std::uint16_t* delta);
// Milliseconds since the last count (up to a wrap of the counter). The last
// count moves on by whole ticks only: what is left over is the part of a
// tick that has passed, which still counts towards the next expiry.
std::uint16_t os_hw_timer_elapsed_ms();
// Whether the span programmed last has passed on the counter: the number of
// that programming (each programming has a new one), or 0 while it runs.
// The interrupt of a due span is raised only in the idle task's wait, so a
// task that runs on without blocking holds the phone's timers back.
std::uint32_t os_hw_timer_due();
void os_timer_interrupt();
void os_sleep_timer_interrupt();
std::uint32_t os_hw_time_get();
std::uint32_t os_hw_time_ms_get();
// Low-power tick accounting: ticks since the last low-power tick, and the
// restart of that count at the current counter value.
std::uint16_t os_hw_lp_elapsed_ticks();
void os_hw_lp_offset_reset();
// The longest span one programming may cover: below one wrap of the 16-bit
// millisecond counter, so that a counter difference is never ambiguous.
constexpr std::uint16_t OS_HW_TIMER_PROGRAM_CAP_TICKS = 0x3000;  // 61.44 s

// ---- Start and memory helpers ----

void os_hw_start();
void os_hw_mon_start();
// No caller chain on the host: the first word is 0xFFFFFFFF, the others 0.
void os_caller_trace(int count, std::uint32_t* out);
void os_caller_trace_from(int count, std::uint32_t* out, const void* frame);

// Test hook: forgets the thread table and the timer layer's counts. Only for
// a process that starts the kernel again from nothing.
void os_hw_reset_for_test();
