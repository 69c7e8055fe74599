// Trace reports of the phone OS's events for an external test tool: one entry
// point per kind of event (task scheduling, messages, timers, memory blocks),
// each silent unless its trace flag (kavo_hook_states.h) is on, reporting on
// an object that stands for the task, timer or block set concerned. The block
// hooks also keep an account of every set's allocated blocks, listed by the
// block-set report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"

constexpr unsigned KAVO_HOOK_TASKS = 49;       // task indexes 0 to 48
constexpr unsigned KAVO_HOOK_TIMERS = 162;     // timers 0 to 161
constexpr unsigned KAVO_HOOK_BLOCK_SETS = 17;  // block sets 0 to 16
constexpr std::uint8_t KAVO_HOOK_INTERRUPT = 254;

// The start-up: report objects, per-task mailboxes, block-set descriptors and
// accounts. Runs once; later calls return at once.
void kavo_os_hooks_init();
// Lists every set's allocated blocks (newest first) on its block-set object.
void kavo_os_block_report();

int TASK_CHANGE_PRIOR_HOOK(std::uint8_t task, std::uint8_t priority);
int TASK_RESUME_HOOK(SimWord unused, std::uint8_t task);
int TASK_TASK_SUSPEND_HOOK(SimWord unused, std::uint8_t task);
int TASK_SCHEDULE_HOOK(std::uint8_t out, std::uint8_t in);
int START_TASK_HOOK(std::uint8_t task);
int MSG_SEND_NO_WAIT_HOOK(std::uint8_t sender, std::uint8_t receiver, SimWord message);
int MSG_SEND_WAIT_HOOK(std::uint8_t sender, std::uint8_t receiver);
int FASTMSG_SEND_NO_WAIT_HOOK(std::uint8_t sender, std::uint8_t receiver);
int FASTMSG_SEND_WAIT_HOOK(std::uint8_t sender, std::uint8_t receiver);
int MSG_RECEIVE_HOOK(std::uint8_t task, SimWord message);
int FASTMSG_RECEIVE_HOOK(std::uint8_t task, SimWord message);
int TIMERMSG_RECEIVE_HOOK(std::uint8_t task, std::uint16_t timer, SimWord message);
int MSG_COUNT_READ_HOOK(std::uint8_t task, std::uint8_t count);
int TASK_FASTMSG_SELECT_HOOK(std::uint8_t task);
int TIMER_START_HOOK(std::uint8_t owner, std::uint16_t timer, std::uint16_t ticks);
int TIMER_STOP_HOOK(std::uint8_t owner, std::uint16_t timer, std::uint16_t ticks);
int TIMER_READ_HOOK(std::uint8_t owner, std::uint16_t timer, std::uint16_t ticks);
int TIMERMSG_REMOVE_HOOK(std::uint8_t owner, std::uint16_t timer);
int TIMER_EXPIRED_HOOK(std::uint8_t owner, std::uint16_t timer, std::uint8_t type);
int TIMER_LIST_INSERT_HOOK(std::uint16_t timer, std::uint8_t list_type, std::uint16_t index);
int BLOCK_ALLOC_HOOK(std::uint8_t task, void* block, std::uint16_t size, std::uint8_t set);
int BLOCK_DEALLOC_HOOK(std::uint8_t task, void* block, std::uint8_t set);
int BLOCK_ALLOC_NO_WAIT_HOOK(std::uint8_t task, void* block, std::uint16_t size, std::uint8_t set);
int BLOCK_ALLOC_STATUS_GET_HOOK(std::uint8_t task);
int BLOCK_COUNT_READ_HOOK(std::uint8_t task, std::uint16_t size, std::uint16_t count);
int TASK_LIST_INSERT_HOOK(std::uint8_t task, std::uint8_t index, std::uint8_t ready);
int TASK_LIST_REMOVE_HOOK(std::uint8_t task, std::uint8_t ready);

// The object name a task is quoted by ("Task" and its name); null for an
// index above 48 or before the start-up.
const char* kavo_os_hook_task_name(std::uint8_t task);

// One block set's descriptor.
struct KavoBlockSetDescriptor {
    std::uint16_t count;
    std::uint16_t size;
    std::uint16_t free;
    SimHandle semaphore;
};
extern KavoBlockSetDescriptor kavo_block_set_descriptors[KAVO_HOOK_BLOCK_SETS];

// ---- Test view ----
// Every object the start-up creates (its subtype and name) and every report
// (object name, event, text, value bytes) also goes to the recorder; null
// takes it away. The test tool's object interface keeps nothing itself.
struct KavoHookRecorder {
    void (*object)(const char* subtype, const char* name);
    void (*report)(const char* object, const char* event, const char* text, const void* value,
                   std::size_t value_bytes);
};
void kavo_os_hooks_recorder_set(const KavoHookRecorder* recorder);
