/*
 * Runs the browser's timers on the framework's timers and fills the page options list. Each timer
 * holds a slot in a shared array, and its index is given to the framework timer and finds the
 * timer again on expiry. A run too long for one framework start is split: Run starts the first
 * step, and each expiry starts the next until none is left, when the callback is called. Stopping
 * saves the remaining time, from which a later start goes on. The list functions look the list up,
 * send it events and release it.
 */
#include "rz_system_timer_ujx.h"

#include "mtc.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "rzx_ctx_ujx.h"
#include "text.h"

// A null slot is free. Slots are cleared but never removed, so a live timer's index does not
// shift.
RZ_DS_Array_t* RZ_System_UJXTimer_AppServTimerArray = nullptr;

namespace {

constexpr RZ_Uint32 kTickMs = 5;
// CM_Timer_Start gets its ticks in 16 bits, so one step covers at most 65,535 * 5 ms = 327,675 ms.
constexpr RZ_Uint32 kLongestStep = 0xFFFF;
RZ_Uint32 g_maxStep = kLongestStep;
bool g_noFramework = false;
constexpr RZ_Uint16 kInitialCapacity = 5;

RZ_System_UJXTimer_t* As(RZ_System_Timer_t* timer) { return reinterpret_cast<RZ_System_UJXTimer_t*>(timer); }

// Rounds down, but never to zero: 12 ms are 2 ticks and 3 ms are 1.
RZ_Uint32 TicksOf(RZ_Uint32 milliseconds) { return milliseconds >= kTickMs ? milliseconds / kTickMs : 1; }

// Starts a run of `ticks`: its first step now, the rest as the chain.
bool Run(RZ_System_UJXTimer_t* t, RZ_Uint32 ticks) {
    // A run of 100,000 ticks starts 65,535 and leaves 34,465 for the chain. If the start fails,
    // neither count is changed.
    const RZ_Uint32 step = ticks > g_maxStep ? g_maxStep : ticks;
    if (t->handle != 0 && !CM_Timer_Start(t->handle, static_cast<std::uint16_t>(step))) return false;
    t->stepTicks = static_cast<RZ_Uint16>(step);
    t->chainTicks = ticks - step;
    return true;
}

// The first free index, a new one while fewer than the maximum exist; -1
// when none.
int TakeIndex(RZ_System_UJXTimer_t* t) {
    RZ_DS_Array_t*& array = RZ_System_UJXTimer_AppServTimerArray;
    if (!array) {
        array = RZ_DS_NewList(kInitialCapacity);
        if (!array) return -1;
        // One free slot to begin with lets the loop below hand out index 0.
        if (RZ_DS_Array_Append(array, nullptr) != RZ_STAT_SUCCESS) return -1;
    }
    const RZ_Uint16 count = RZ_DS_Array_GetCount(array);
    for (RZ_Uint16 i = 0; i < count; ++i) {
        if (RZ_DS_Array_ElementAt(array, i)) continue;
        RZ_DS_Array_SetElementAt(array, i, t);
        return i;
    }
    if (count >= RZ_SYSTEM_UJXTIMER_MAX || RZ_DS_Array_Append(array, t) != RZ_STAT_SUCCESS) return -1;
    return count;
}

RZ_Status_t UJXStart(RZ_System_Timer_t* timer) {
    RZ_System_UJXTimer_t* t = As(timer);
    // A running timer is left as it is. Otherwise the run takes what remains, so a stopped timer
    // resumes where it was.
    if (timer->running) return RZ_STAT_SUCCESS;
    if (!Run(t, TicksOf(timer->remaining))) return RZ_STAT_FAILURE;
    timer->running = 1;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t UJXGetRemainingTime(RZ_System_Timer_t* timer, RZ_Uint32* milliseconds) {
    RZ_System_UJXTimer_t* t = As(timer);
    // Without a framework timer nothing counts down, so the whole step counts as remaining.
    const RZ_Uint32 current = t->handle != 0 ? CM_Timer_Remaining(t->handle) : t->stepTicks;
    *milliseconds = (current + t->chainTicks) * kTickMs;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t UJXStop(RZ_System_Timer_t* timer) {
    RZ_System_UJXTimer_t* t = As(timer);
    if (!timer->running) return RZ_STAT_SUCCESS;
    RZ_ASSERT(t->handle != 0 || g_noFramework);
    // Has to come before the stop and the clearing of the chain, as it reads both: 200 ticks left
    // and 1,000 in the chain are saved as 6,000 ms.
    UJXGetRemainingTime(timer, &timer->remaining);
    if (t->handle != 0) CM_Timer_Stop(t->handle);
    t->chainTicks = 0;
    timer->running = 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t UJXConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_System_Timer_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_System_UJXTimer_t* t = As(reinterpret_cast<RZ_System_Timer_t*>(object));
    RZ_System_Timer_t& base = t->super;
    if (base.period < kTickMs) base.period = kTickMs;
    // The expiry later tests this value as a flag, so the one-shot constant has to be zero.
    base.repeat = base.repeat ? CM_TIMER_PERIODIC : CM_TIMER_ONESHOT;
    const int index = TakeIndex(t);
    if (index < 0) return RZ_STAT_UNEXPECTED_ERROR;
    // The index must fit in 8 bits, which limits RZ_SYSTEM_UJXTIMER_MAX to 256.
    t->index = static_cast<RZ_Uint8>(index);
    t->handle = g_noFramework ? 0
                              : static_cast<RZ_Uint16>(
                                    CM_Timer_Create(base.repeat, t->index, RZ_Ctx_Get(RZ_CTX_VIEW_WIDGET, 0)));
    // UJXStart takes its time from here, so it has to be set first.
    base.remaining = base.period;
    if ((t->handle == 0 && !g_noFramework) || UJXStart(&base) != RZ_STAT_SUCCESS) return RZ_STAT_UNEXPECTED_ERROR;
    return RZ_STAT_SUCCESS;
}

void UJXDestruct(RZ_Object_t* object) {
    RZ_System_UJXTimer_t* t = As(reinterpret_cast<RZ_System_Timer_t*>(object));
    if (t->handle != 0) CM_Timer_Delete(t->handle);
    t->handle = 0;
    RZ_DS_Array_t* array = RZ_System_UJXTimer_AppServTimerArray;
    // The slot is cleared just when it holds this timer; otherwise a timer that never got a slot
    // could free another one's.
    if (array && t->index < RZ_DS_Array_GetCount(array) && RZ_DS_Array_ElementAt(array, t->index) == t)
        RZ_DS_Array_SetElementAt(array, t->index, nullptr);
}

}  // namespace

// The entries are positional: stop comes before start.
const RZ_System_Timer_Class_t RZ_System_UJXTimer_Class = {
    {{{RZ_Class(&RZ_System_Timer_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_System_UJXTimer_t),
     UJXConstruct,
     UJXDestruct},
    UJXStop,
    UJXStart,
    RZ_System_Timer_IsRunning,
    UJXGetRemainingTime};

RZ_System_UJXTimer_t* RZ_System_UJXTimer_New(RZ_System_TimerCallback_f callback, void* context, RZ_Uint32 period,
                                             RZ_Bool repeat) {
    // The arguments travel as a va_list, so their order and types must match what the constructor
    // reads.
    return static_cast<RZ_System_UJXTimer_t*>(
        RZ_Object_New(&RZ_System_UJXTimer_Class, callback, context, period, repeat ? 1 : 0));
}

void RZ_System_UJXTimer_Expired(RZ_Uint8 index) {
    RZ_DS_Array_t* array = RZ_System_UJXTimer_AppServTimerArray;
    RZ_ASSERT(array != nullptr);
    mtc_idle_task_alive_set();
    auto* t = static_cast<RZ_System_UJXTimer_t*>(RZ_DS_Array_ElementAt(array, index));
    RZ_ASSERT(t != nullptr);
    RZ_System_Timer_t& base = t->super;
    if (base.running && t->chainTicks != 0) {
        // A step of a long run: the next one.
        Run(t, t->chainTicks);
        return;
    }
    if (base.running) {
        // The state is settled before the callback, which may destroy the timer.
        base.remaining = 0;
        base.running = 0;
        base.callback(base.context);
    }
    // The slot is compared before base.repeat is read, because after the callback t may point to a
    // destroyed timer.
    if (index >= RZ_DS_Array_GetCount(array) || RZ_DS_Array_ElementAt(array, index) != t || !base.repeat) return;
    base.running = 1;
    // The framework re-arms with the ticks it was last given: after a resume
    // or along a long run, the repeating timer is started at its period.
    const RZ_Uint32 period = TicksOf(base.period);
    // A timer of 1,000 ms resumed with 250 ms left ran a step of 50 ticks, so it is started anew
    // with 200. An equal step within the limit is left to the framework.
    if (t->stepTicks != period || period > g_maxStep) {
        if (!Run(t, period)) base.running = 0;
    }
}

namespace {

// Sends an event to the page options list; 0 when it is not there.
OocWord ToOptionsList(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    void* list = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, RZ_UJX_OPTIONS_LIST_OBJECT));
    if (!list) return 0;
    // The result is kept first, as the reference from the lookup is given back right after the
    // send.
    const OocWord result = ooc_send(list, event, a1, a2, a3);
    ooc_send0(list, CL_RELEASE);
    return result;
}

}  // namespace

RZ_Status_t RZ_UJXOptionList_Show(const RZ_Ucs2* const* strings, RZ_Uint32 count) {
    RZ_ASSERT(strings != nullptr);
    void* list = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, RZ_UJX_OPTIONS_LIST_OBJECT));
    if (!list) return RZ_STAT_OUT_OF_MEMORY;
    // With a count of 0 this is returned without any event sent.
    RZ_Status_t result = RZ_STAT_SUCCESS;
    for (RZ_Uint32 i = 0; i < count; ++i)
        result = static_cast<RZ_Status_t>(ooc_send(list, RZ_UJX_OPTIONS_LIST_EVENT, ooc_ptr(strings[i]), i, 1));
    ooc_send0(list, CL_RELEASE);
    return result;
}

RZ_Status_t RZ_UJXOptionList_AddEntry(const RZ_Ucs2* label, RZ_Int32 id, RZ_Uint8 flag) {
    // Going through intptr_t keeps the sign of a negative id when it is widened.
    return static_cast<RZ_Status_t>(
        ToOptionsList(RZ_UJX_OPTIONS_LIST_EVENT, ooc_ptr(label), static_cast<OocWord>(static_cast<std::intptr_t>(id)), flag));
}

namespace {
RZ_Uint32 g_optionListOpened = 0;
}

void RZ_UJXOptionList_Open() {
    // Counted before the check below, so openings without a list count too.
    ++g_optionListOpened;
    // Outside a task with a communication manager there is no list to reset.
    if (!CM_ComMgr_Instance()) return;
    const OocWord context = ooc_ptr(RZ_Ctx_Get(RZ_CTX_VIEW_WIDGET, 0));
    ToOptionsList(RZ_UJX_OPTIONS_LIST_START, context, context, 0);
    ToOptionsList(RZ_UJX_OPTIONS_LIST_EVENT, 0, 0, 0);
    // The two fixed entries have negative ids, which the indexes sent by RZ_UJXOptionList_Show,
    // counting from 0, do not meet.
    ToOptionsList(RZ_UJX_OPTIONS_LIST_EVENT, ooc_ptr(TEXT_ID(0x0521)), static_cast<OocWord>(-2), 0);
    ToOptionsList(RZ_UJX_OPTIONS_LIST_EVENT, ooc_ptr(TEXT_ID(0x05A4)), static_cast<OocWord>(-3), 0);
}

RZ_Uint32 RZ_UJXOptionList_OpenedForTest() { return g_optionListOpened; }

// The next timer then builds a new array and starts again at index 0.
void RZ_System_UJXTimer_ResetForTest() { RZ_System_UJXTimer_AppServTimerArray = nullptr; }

// Zero restores the full step. With 10, a run of 25 ticks goes in steps of 10, 10 and 5.
void RZ_System_UJXTimer_SetLongestStepForTest(RZ_Uint32 ticks) { g_maxStep = ticks ? ticks : kLongestStep; }

void RZ_System_UJXTimer_SetNoFrameworkForTest(bool on) { g_noFramework = on; }
