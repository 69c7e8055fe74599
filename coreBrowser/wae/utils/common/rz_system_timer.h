// Browser timers: objects that call a callback with a context when their
// period has passed, once or repeatedly, and that can be stopped and resumed
// with what was left. The base class keeps the fields and the operations on
// the browser's millisecond clock; the phone's timer (rz_system_timer_ujx.h)
// runs on a framework timer.
#pragma once

#include "rz_object.h"

using RZ_System_TimerCallback_f = void (*)(void* context);

struct RZ_System_Timer_t {
    RZ_Object_Core_t core;
    RZ_System_TimerCallback_f callback;
    void* context;
    RZ_Uint32 period;     // milliseconds
    RZ_Uint8 repeat;      // non-zero: repeating (the phone timer: its framework timer type)
    RZ_Uint32 remaining;  // milliseconds left at the last stop (the period before the first start)
    RZ_Uint32 startTime;  // the millisecond clock at the last start
    RZ_Uint8 running;
};

struct RZ_System_Timer_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*stop)(RZ_System_Timer_t* timer);
    RZ_Status_t (*start)(RZ_System_Timer_t* timer);
    RZ_Status_t (*isRunning)(RZ_System_Timer_t* timer, RZ_Bool* running);
    RZ_Status_t (*getRemainingTime)(RZ_System_Timer_t* timer, RZ_Uint32* milliseconds);
};
extern const RZ_System_Timer_Class_t RZ_System_Timer_Class;

// Construction arguments: callback, context, period, repeat.
RZ_Status_t RZ_System_Timer_Construct(RZ_Object_t* object, va_list* args);
RZ_Status_t RZ_System_Timer_IsRunning(RZ_System_Timer_t* timer, RZ_Bool* running);
// Running: the period less the milliseconds passed since the start (0 once
// more than the period has passed); stopped: what was left.
RZ_Status_t RZ_System_Timer_GetRemainingTime(RZ_System_Timer_t* timer, RZ_Uint32* milliseconds);

// The operations through the class record.
inline RZ_Status_t RZ_System_Timer_Stop(RZ_System_Timer_t* timer) {
    return RZ_ClassOf<RZ_System_Timer_Class_t>(timer)->stop(timer);
}
inline RZ_Status_t RZ_System_Timer_Start(RZ_System_Timer_t* timer) {
    return RZ_ClassOf<RZ_System_Timer_Class_t>(timer)->start(timer);
}
