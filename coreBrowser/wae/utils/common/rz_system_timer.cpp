/*
 * The base timer class: it stores the countdown fields and answers queries from them. Its stop and
 * start entries are null, so starting and stopping need a derived class that fills them.
 */
#include "rz_system_timer.h"

#include "rzx_settings_ujx.h"

RZ_Status_t RZ_System_Timer_Construct(RZ_Object_t* object, va_list* args) {
    auto* t = reinterpret_cast<RZ_System_Timer_t*>(object);
    t->callback = reinterpret_cast<RZ_System_TimerCallback_f>(va_arg(*args, RZ_Word));
    t->context = reinterpret_cast<void*>(va_arg(*args, RZ_Word));
    t->period = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    t->repeat = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word) != 0);
    t->remaining = t->period;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_System_Timer_IsRunning(RZ_System_Timer_t* timer, RZ_Bool* running) {
    *running = timer->running != 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_System_Timer_GetRemainingTime(RZ_System_Timer_t* timer, RZ_Uint32* milliseconds) {
    if (!timer->running) {
        *milliseconds = timer->remaining;
        return RZ_STAT_SUCCESS;
    }
    // Unsigned subtraction gives the right elapsed time even when the clock wraps around. With
    // period 1000 and 400 left at the last stop, 150 ms after the restart 250 is reported, and
    // after 500 ms 0; the comparison comes first so that the difference cannot go below zero.
    const RZ_Uint32 passed = rzx_Time_GetMilliSeconds() - timer->startTime;
    *milliseconds = passed > timer->period || passed > timer->remaining ? 0 : timer->remaining - passed;
    return RZ_STAT_SUCCESS;
}

const RZ_System_Timer_Class_t RZ_System_Timer_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_System_Timer_t),
     RZ_System_Timer_Construct,
     nullptr},
    nullptr,
    nullptr,
    RZ_System_Timer_IsRunning,
    RZ_System_Timer_GetRemainingTime};
