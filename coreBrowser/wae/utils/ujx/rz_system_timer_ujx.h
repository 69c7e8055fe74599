// The phone's browser timer: each timer owns a framework timer of the
// running task whose client is the browser view widget's framework object
// (context component 28); the widget hands the expiry back by the timer's
// index, the framework timer's user byte. At most 101 timers exist at once.
//
// Periods are counted in 5 ms ticks (a period below 5 ms runs as one tick).
// A framework timer counts at most 65,535 ticks: a longer run goes as a chain
// of steps of at most that many, the callback running after the last. A
// stopped timer keeps what was left and a later start runs for that long; a
// repeating timer then goes on at its full period.
#pragma once

#include "rz_system_timer.h"
#include "rzx_datastruct.h"

struct RZ_System_UJXTimer_t {
    RZ_System_Timer_t super;
    RZ_Uint8 index;        // its slot in the timer array
    RZ_Uint16 handle;      // the framework timer; 0: none
    RZ_Uint16 stepTicks;   // the ticks the framework timer was last started with
    RZ_Uint32 chainTicks;  // ticks of the run still to go after the current step
};
extern const RZ_System_Timer_Class_t RZ_System_UJXTimer_Class;

constexpr unsigned RZ_SYSTEM_UJXTIMER_MAX = 101;
// Timers by index; made on first use.
extern RZ_DS_Array_t* RZ_System_UJXTimer_AppServTimerArray;

// A new running timer; null on failure (no index free, the framework timer
// cannot be made or started).
RZ_System_UJXTimer_t* RZ_System_UJXTimer_New(RZ_System_TimerCallback_f callback, void* context, RZ_Uint32 period,
                                             RZ_Bool repeat);
// The expiry of the framework timer with this user byte.
void RZ_System_UJXTimer_Expired(RZ_Uint8 index);

// The page options list (object 0x54 of the UI task). Each item is one
// event 0x4291 (text, id, flag byte); the list keeps a copy of the text.
// Shows the UCS-2 strings as page items: one item per string, ids from 0,
// flag 1; the result of the last send (the list refuses items beyond its
// nineteenth with 0).
RZ_Status_t RZ_UJXOptionList_Show(const RZ_Ucs2* const* strings, RZ_Uint32 count);
// Adds one page item with its label (a UI text id or a string), id and flag
// (1: offered in the list).
RZ_Status_t RZ_UJXOptionList_AddEntry(const RZ_Ucs2* label, RZ_Int32 id, RZ_Uint8 flag);
// Starts the page's item list over with the engine's three items: event
// 0x4292 with the browser application's context as owner and value, then an
// empty item (id 0), id -2 with text 0x0521 and id -3 with text 0x05A4, all
// with flag 0.
void RZ_UJXOptionList_Open();
// Test hook: how often the list was started over.
RZ_Uint32 RZ_UJXOptionList_OpenedForTest();
constexpr RZ_Uint16 RZ_UJX_OPTIONS_LIST_OBJECT = 0x54;
constexpr RZ_Uint16 RZ_UJX_OPTIONS_LIST_EVENT = 0x4291;
constexpr RZ_Uint16 RZ_UJX_OPTIONS_LIST_START = 0x4292;

// Test hooks: forgets the timer array (its memory is not freed); the
// longest step of a run in ticks (0: 65,535).
void RZ_System_UJXTimer_ResetForTest();
void RZ_System_UJXTimer_SetLongestStepForTest(RZ_Uint32 ticks);
// Test hook: with `on`, new timers take no framework timer (so no task needs
// to run); they expire only when the test calls RZ_System_UJXTimer_Expired
// with their index, and report their full period as what is left.
void RZ_System_UJXTimer_SetNoFrameworkForTest(bool on);
