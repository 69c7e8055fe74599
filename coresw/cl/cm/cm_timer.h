// Framework timers: any number of object timers per task on at most three OS
// timers (short, medium and long delta lists); expiry is event 0x1A1A to the
// timer's client with (handle, user byte, 0).
#pragma once

#include <cstdint>
#include <span>

constexpr std::uint16_t CM_TIMER_EXPIRY = 0x1A1A;
constexpr std::uint32_t CM_TIMER_HANDLE_BASE = 32;
constexpr unsigned CM_TIMER_MAX = 27 * 14;
constexpr std::uint16_t TIMER_NOT_USED = 0xFFFF;

// Timer types.
constexpr std::uint8_t CM_TIMER_ONESHOT = 0;
constexpr std::uint8_t CM_TIMER_ONESHOT_LONG = 1;
constexpr std::uint8_t CM_TIMER_PERIODIC = 2;
constexpr std::uint8_t CM_TIMER_PERIODIC_LONG = 3;

// Kinds of the task's OS timers.
constexpr std::uint8_t CM_TIMER_KIND_SHORT = 1;  // first: short list, second: medium list
constexpr std::uint8_t CM_TIMER_KIND_LONG = 3;

struct CM_TimerPair {
    std::uint16_t os_timer;
    std::uint8_t kind;
};

void CM_Timer_TaskInit(const CM_TimerPair* pairs, unsigned count);
std::uint32_t CM_Timer_Create(std::uint8_t type, std::uint8_t user, void* client);
int CM_Timer_Start(std::uint32_t handle, std::uint16_t ticks);
int CM_Timer_Stop(std::uint32_t handle);
std::uint32_t CM_Timer_Remaining(std::uint32_t handle);
// The ticks a running timer was last started with (its period), whatever
// time has passed since; 0 when it does not run.
std::uint32_t CM_Timer_Started(std::uint32_t handle);
int CM_Timer_Delete(std::uint32_t handle);
void CM_Timer_DeleteAll(void* client);
// A server's set of one-shot timers, one per user byte, kept at timers[user];
// deleting clears the kept handles.
void CM_Timer_CreateSet(std::span<std::uint32_t> timers, std::span<const std::uint8_t> users, void* client);
void CM_Timer_DeleteSet(std::span<std::uint32_t> timers, std::span<const std::uint8_t> users);
void CM_Timer_ShareTask(std::uint8_t task_id);
void CM_Timer_Expired(std::uint16_t os_timer);
// The OS timer of the list a running timer is on (tests); TIMER_NOT_USED when stopped.
std::uint16_t CM_Timer_OsTimerOf(std::uint32_t handle);
// Tests: a running timer's expiry brought forward to the next tick, taken
// by the owner's task like any expiry (from any phone task); 0 when the
// timer does not run.
int CM_Timer_FireForTest(std::uint32_t handle);
// Tests: picks the timers whose time is the test's (by handle, owner and
// user byte), asked at each start of a timer while it is set. A picked
// timer runs as started, on the list its ticks choose, and reports those
// ticks (CM_Timer_Started and CM_Timer_Remaining), but its time does not
// pass: it expires when CM_Timer_FireForTest brings it forward (or after
// 0xFFFF ticks). A periodic one is held again at each expiry. Null picks
// none (the phone's own behaviour); timers already running keep theirs.
using CM_TimerHeldForTest = bool (*)(std::uint32_t handle, const void* client, std::uint8_t user);
void CM_Timer_HoldForTest(CM_TimerHeldForTest held);
