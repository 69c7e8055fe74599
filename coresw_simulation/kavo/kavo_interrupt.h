// The interrupt and scheduling simulation.
//
// Interrupt handlers run on two host threads, one for the IRQ and one for
// the FIQ, but only when the scheduler thread grants it: while the running
// phone task waits at a scheduling point (kavo_schedule_point, called by
// os_schedule) or while the idle task sleeps in the idle wait
// (kavo_idle_wait). The idle wait is also where simulated time passes: it
// sleeps until the nearest expiry of the simulated MCU timers. The IRQ that
// such an expiry raises runs on the idle task's thread itself when no other
// handler runs and nothing keeps it out.
#pragma once

#include <atomic>
#include <cstdint>

#include "SimTypes.h"

// Objects of the interrupt simulation (0 until kavo_threads_init).
extern SimHandle IRQMailbox;
extern SimHandle FIQMailbox;
extern SimHandle InterruptMailbox;
extern SimHandle KAVOSchedulerMailbox;
extern SimHandle KAVONOSSchedulerMailbox;
extern SimHandle IRQTaskHandle;
extern SimHandle FIQTaskHandle;
extern SimHandle KAVOSchedulerTask;
extern SimHandle idle_sleeping_semaphore;

// Scheduler messages.
constexpr SimWord KAVO_SCHEDULE_POINT = 0;
constexpr SimWord KAVO_CONTINUE_SCHEDULE = 1;
constexpr SimWord KAVO_INTERRUPT_REQUEST = 2;
constexpr SimWord KAVO_INTERRUPT_GRANT = 3;
constexpr SimWord KAVO_INTERRUPT_DONE = 4;

// Creates the mailboxes, the IRQ, FIQ and scheduler tasks and the idle
// mutex. Runs once; the tasks get their threads from the task starter.
void kavo_threads_init();

// Raises the interrupt line of the port "IRQ" or "FIQ" (any other handle is
// a failed assertion). May be called on any thread. Before kavo_threads_init
// there is no interrupt thread: the raise is only counted. While the line's
// mailbox is full (1024 raises not yet taken) the raise is counted and adds
// no message: the runs queued already come after it and serve it.
void kavo_interrupt_raise(SimHandle port, int unused);
// A raise whose run the caller makes itself: counted and seen by the hook
// as kavo_interrupt_raise, without the message to the line's thread.
void kavo_interrupt_raise_counted(SimHandle port);
unsigned long kavo_interrupt_raise_count(SimHandle port);
// Test hook, called on the raising thread for every raise (null to remove).
using KavoInterruptRaiseHook = void (*)(SimHandle port);
void kavo_interrupt_raise_hook_set(KavoInterruptRaiseHook hook);

// Called first thing by os_schedule on the running phone task's thread: lets
// the interrupts that wait run before the task goes on.
void kavo_schedule_point();
// Called by the idle task's loop; returns when the idle task should run again.
void kavo_idle_wait();

// Raised while a simulated handler runs; the kernel's interrupt-context flag.
extern std::atomic<std::uint8_t> kavo_interrupt_context;

// Thread entries.
void kavo_irq_handler(SimWord);
void kavo_fiq_handler(SimWord);
void kavo_task_scheduler(SimWord);

// Interrupt requests queued at the scheduler and not yet granted (tests).
int kavo_interrupt_requests_waiting();
