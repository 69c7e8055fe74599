// The browser's operating-system layer on the phone: mutexes and signals on
// a pool of 29 binary semaphores (41 to 69), timed waits on the OS timers
// 138 to 144 served by QN_TIMER1_TASK, the one extra thread (QN_WAE1_TASK),
// a browser-wide critical section, and the entries of the browser's three
// phone tasks with the framework object QnWae1Server of QN_WAE1_TASK.
//
// A mutex or signal is an entry of the wait table; its handle is the entry's
// address. Tables change only between OS calls (one phone task runs at a
// time) and need no lock.
#pragma once

#include <cstdint>

#include "cm_commgr.h"
#include "rz_status.h"
#include "rz_types.h"

constexpr RZ_Uint8 RZ_OSU_FIRST_SEMAPHORE = 41;
constexpr unsigned RZ_OSU_SEMAPHORES = 29;
constexpr RZ_Uint16 RZ_OSU_FIRST_TIMER = 136;
constexpr unsigned RZ_OSU_TIMERS = 9;
constexpr RZ_Uint16 RZ_OSU_UI_DISPATCHER_TIMER = 136;
constexpr RZ_Uint16 RZ_OSU_WAE_DISPATCHER_TIMER = 137;

constexpr std::uint8_t BCS_TASK_ID = 38;
constexpr std::uint8_t QN_WAE1_TASK_ID = 39;
constexpr std::uint8_t QN_TIMER1_TASK_ID = 40;

// One entry of the wait table.
struct RZ_Osu_Entry_t {
    RZ_Uint8 semId;       // fixed
    RZ_Uint16 timerId;    // the OS timer of the last timed wait
    RZ_Uint8 timedOut;
    RZ_Uint8 inUse;
    RZ_Uint8 taken;       // the semaphore is held, or a wait stands on it
    RZ_Uint8 timedWait;   // a timed wait is in progress
    RZ_Uint32 generation; // counts the timed waits
};
using RZ_Osu_Handle = RZ_Osu_Entry_t*;

// Null when all 29 entries are in use. `name` only names the trace.
RZ_Osu_Handle RZ_Osu_CreateMutex(const char* name);
RZ_Status_t RZ_Osu_LockMutex(RZ_Osu_Handle handle);
RZ_Status_t RZ_Osu_UnlockMutex(RZ_Osu_Handle handle);
// Frees the entry; a semaphore still taken is given back first.
RZ_Status_t RZ_Osu_DeleteMutex(RZ_Osu_Handle handle);

RZ_Osu_Handle RZ_Osu_CreateSignal(const char* name);
RZ_Status_t RZ_Osu_NotifySignal(RZ_Osu_Handle handle);
// `timeout` in milliseconds, -1 for ever: 1 when signalled, 13 after the
// time-out, 0 when no timer is free (then without waiting).
RZ_Status_t RZ_Osu_WaitSignal(RZ_Osu_Handle handle, RZ_Int32 timeout);
RZ_Status_t RZ_Osu_DeleteSignal(RZ_Osu_Handle handle);

// Resumes QN_WAE1_TASK, the browser's one thread, and returns its id (39);
// 0 when the thread is already in use. The routine is not run: the task runs
// its own entry.
using RZ_Osu_ThreadRoutine_f = void (*)(void* argument);
RZ_Uint32 RZ_Osu_CreateThread(RZ_Osu_ThreadRoutine_f routine, void* argument);

// The browser-wide critical section, made on first use (context component
// 6); without memory or a free semaphore it is not entered.
void RZ_Osu_EnterCriticalSection();
void RZ_Osu_LeaveCriticalSection();

// ---- Task entries (never return) ----

void QN_TIMER1_TASK_entry();
void QN_WAE1_TASK_entry();
void BCS_TASK_entry();

// ---- QnWae1Server: object 57, resource 130, on QN_WAE1_TASK ----

constexpr std::uint16_t QN_WAE1_SERVER_OBJECT = 57;
constexpr std::uint8_t QN_WAE1_SERVER_RESOURCE = 130;
extern const OocClass QnWae1Server_Class;
// The create function of its start-table entry.
void QnWae1Server_create(std::uint16_t object);
// The communication manager of QN_WAE1_TASK.
const CM_ComMgrInstance* QnWae1_ComMgrInstance();
