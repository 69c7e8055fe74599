// Basic types of the simulation runtime shared by every caller.
#pragma once

#include <cstdint>

using SimHandle = std::uint16_t;  // base of the kind + creation index
using SimResult = std::uint16_t;  // SIM_OK or an error code
using SimWord = std::uintptr_t;   // a pointer-sized value: a pointer or a plain number

constexpr SimResult SIM_OK = 0;
constexpr SimResult SIM_MBOX_FULL = 3;
constexpr SimResult SIM_UNKNOWN_HANDLE = 4;
constexpr SimResult SIM_TIMEOUT = 7;
constexpr SimResult SIM_TIMER_NOT_RUNNING = 20;
constexpr SimResult SIM_WOKEN_EMPTY = 22;

constexpr std::uint32_t KAVO_FOREVER = 0xFFFFFFFFu;

constexpr SimHandle SIM_SEM_BASE = 1000;
constexpr SimHandle SIM_TASK_BASE = 2000;
constexpr SimHandle SIM_MBOX_BASE = 3000;
constexpr SimHandle SIM_TIMER_BASE = 4000;
constexpr SimHandle SIM_HW_BASE = 5000;

constexpr unsigned SIM_MAX_SEMAPHORES = 255;
constexpr unsigned SIM_MAX_TASKS = 130;
constexpr unsigned SIM_MAX_MAILBOXES = 130;
constexpr unsigned SIM_MAX_TIMERS = 300;
constexpr unsigned SIM_HW_MAX_ENTRIES = 300;
constexpr unsigned SIM_INT_MAX_ENTRIES = 300;
constexpr unsigned SIM_MBOX_CAPACITY = 1024;

// Task status
constexpr std::uint16_t TASK_STATUS_READY = 1;
constexpr std::uint16_t TASK_STATUS_SUSPENDED = 2;
constexpr std::uint16_t TASK_STATUS_TERMINATED = 6;

// Semaphore types
constexpr std::uint16_t SEM_TYPE_RESERVE = 1;
constexpr std::uint16_t SEM_TYPE_COMMON = 2;
constexpr std::uint16_t SEM_TYPE_EXCL = 3;

// Mailbox types
constexpr std::uint8_t MBOX_TYPE_FIFO = 1;

// User-parameter resource types
constexpr std::uint16_t SIM_RESOURCE_SEMAPHORE = 1;
constexpr std::uint16_t SIM_RESOURCE_MAILBOX = 2;
constexpr std::uint16_t SIM_RESOURCE_HW = 5;
constexpr std::uint16_t SIM_RESOURCE_TASK = 6;

// Ports, vectors and timers
constexpr std::uint32_t KAVO_HW_DIRECTION_INPUT = 1;
constexpr std::uint32_t KAVO_HW_DIRECTION_OUTPUT = 2;
constexpr std::uint32_t KAVO_HW_LENGTH_UNKNOWN = 0;
constexpr std::uint32_t KAVO_HW_NOT_BUFFERED = 0;
constexpr std::uint32_t KAVO_INT_RANGE_ANY_CHANGE = 2;
constexpr std::uint32_t KAVO_INT_TYPE_EDGE = 1;
constexpr std::uint32_t KAVO_INT_CLEAR_AUTOMATICALLY = 1;
constexpr std::uint32_t KAVO_TIMER_MODE_ASYNCHRONIC = 2;
constexpr std::uint8_t SIM_TIMER_TYPE_ONESHOT = 2;
constexpr std::uint8_t SIM_TIMER_TARGET_SEMAPHORE = 1;
constexpr std::uint8_t SIM_TIMER_TARGET_MAILBOX = 2;

// Location value that no mailbox message may carry.
constexpr SimWord SIM_INVALID_LOCATION = 192;

// One mailbox message, as stored and as read back.
struct SimMboxMessage {
    SimWord location;         // a pointer or a plain value chosen by the writer
    std::uint32_t timeStamp;  // OSQueryCurrentTime at the write
    std::uint16_t length;     // chosen by the writer; never read through
    std::uint16_t priority;   // 0 plain FIFO; higher overtakes
    std::uint16_t sender;
    std::uint8_t code;
};

// Phone code reached from a host thread: a function of one pointer-sized
// argument returning a pointer-sized result.
using SimCallFunction = SimWord (*)(SimWord argument);
// Task entry, called with the task parameter.
using SimTaskEntry = void (*)(SimWord parameter);
// Interrupt function, called with the handle of the port whose write raised it.
using SimIntFunction = void (*)(SimWord portHandle);
