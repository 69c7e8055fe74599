// WIM timers: framework timers of the application-protocol task whose client
// is the WIM server object, kept in one list sorted by their byte ids. The
// server hands every 0x1A1A expiry to wim_pemba_timer_expired, which runs
// the timer's expiry function.
#include <cstdint>

#include "cm_timer.h"
#include "host/fatal.h"
#include "wim_pemba.h"

namespace {

struct TimerElem {
    std::uint32_t handle;  // the framework timer
    std::uint8_t id;
    std::uint8_t withUserData;
    WimTimerExpiry expiry;
    void* userData;
    // Ticks still to run after the armed part: a framework timer counts at
    // most 0xFFFF ticks (327.675 s), longer times are armed in parts.
    std::uint32_t remaining;
    TimerElem* next;
};

constexpr std::uint32_t kMaxArm = 0xFFFF;

void Arm(TimerElem* e, std::uint32_t ticks) {
    const std::uint32_t now = ticks > kMaxArm ? kMaxArm : ticks;
    e->remaining = ticks - now;
    CM_Timer_Start(e->handle, static_cast<std::uint16_t>(now));
}

TimerElem* g_timers = nullptr;  // sorted by id, ascending
void* g_client = nullptr;       // the WIM server object

TimerElem* Find(std::uint8_t id) {
    for (TimerElem* e = g_timers; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

// A new element linked in at the next id: the first id after the first
// element followed by a gap, or after the last element; 0 in an empty list.
// Null when the ids run out behind the last element or memory is short.
TimerElem* NewElem() {
    TimerElem* after = g_timers;
    while (after && after->next && after->id + 1 >= after->next->id) after = after->next;
    if (after && after->id == 0xFF) return nullptr;  // WIM_PEMBA_TIMER_MAX in use, no gap
    auto* e = static_cast<TimerElem*>(wim_pemba_calloc(sizeof(TimerElem)));
    if (!e) return nullptr;
    if (after) {
        e->id = static_cast<std::uint8_t>(after->id + 1);
        e->next = after->next;
        after->next = e;
    } else {
        g_timers = e;
    }
    return e;
}

void Unlink(TimerElem* elem) {
    for (TimerElem** at = &g_timers; *at; at = &(*at)->next)
        if (*at == elem) {
            *at = elem->next;
            return;
        }
}

std::uint8_t* Create(std::uint8_t* holder, void* userData, WimTimerExpiry expiry, bool withUserData) {
    // A framework timer needs its client: without the server there is none.
    if (!holder || !g_client) return nullptr;
    TimerElem* e = NewElem();
    if (!e) return nullptr;
    e->handle = CM_Timer_Create(CM_TIMER_PERIODIC, e->id, g_client);
    if (!e->handle) {
        Unlink(e);
        wim_pemba_free(e);
        return nullptr;
    }
    e->expiry = expiry;
    e->userData = userData;
    e->withUserData = withUserData ? 1 : 0;
    *holder = e->id;
    return holder;
}

}  // namespace

void wim_pemba_timer_client_set(void* client) { g_client = client; }

std::uint8_t* wim_pemba_timer_create(std::uint8_t* holder, void* userData, WimTimerExpiry expiry) {
    return Create(holder, userData, expiry, true);
}

std::uint8_t* wim_pemba_timer_create_plain(std::uint8_t* id, WimTimerExpiry expiry) {
    return Create(id, nullptr, expiry, false);
}

std::uint8_t* wim_pemba_timer_holder_new(void* userData, WimTimerExpiry expiry) {
    auto* holder = static_cast<std::uint8_t*>(wim_pemba_malloc(1));
    if (!holder) return nullptr;
    if (!wim_pemba_timer_create(holder, userData, expiry)) {
        wim_pemba_free(holder);
        return nullptr;
    }
    return holder;
}

void wim_pemba_timer_start(std::uint8_t id, std::uint32_t milliseconds) {
    TimerElem* e = Find(id);
    if (!e) return;
    Arm(e, milliseconds / 5);
}

void wim_pemba_timer_holder_start(const std::uint8_t* holder, std::uint32_t milliseconds) {
    if (holder) wim_pemba_timer_start(*holder, milliseconds);
}

void wim_pemba_timer_stop(std::uint8_t id) {
    TimerElem* e = Find(id);
    if (!e) {
        host::assert_report("0", __FILE__, __LINE__);
        return;
    }
    e->remaining = 0;
    CM_Timer_Stop(e->handle);
}

void wim_pemba_timer_delete(std::uint8_t id) {
    TimerElem* e = Find(id);
    if (!e) {
        host::assert_report("pTimerElem != ((void *)0)", __FILE__, __LINE__);
        return;
    }
    CM_Timer_Delete(e->handle);
    Unlink(e);
    wim_pemba_free(e);
}

void wim_pemba_timer_holder_delete(const std::uint8_t* holder) {
    if (holder) wim_pemba_timer_delete(*holder);
}

void wim_pemba_timer_holder_free(std::uint8_t* holder) {
    if (!holder) return;
    wim_pemba_timer_delete(*holder);
    wim_pemba_free(holder);
}

bool wim_pemba_timer_expired(std::uint32_t handle, std::uint8_t /*user*/) {
    for (TimerElem* e = g_timers; e; e = e->next) {
        if (e->handle != handle) continue;
        // A long time's next part: the expiry waits for the last one.
        if (e->remaining) {
            Arm(e, e->remaining);
            return true;
        }
        // The expiry may delete its own timer: nothing of the element is
        // used after it runs.
        const WimTimerExpiry expiry = e->expiry;
        void* argument = e->withUserData ? e->userData : reinterpret_cast<void*>(static_cast<std::uintptr_t>(e->id));
        if (expiry) expiry(argument);
        return true;
    }
    return false;
}

void wim_pemba_timer_release_all() {
    while (TimerElem* e = g_timers) {
        g_timers = e->next;
        CM_Timer_Delete(e->handle);
        wim_pemba_free(e);
    }
}

std::uint32_t wim_pemba_timer_handle_get(std::uint8_t id) {
    const TimerElem* e = Find(id);
    return e ? e->handle : 0;
}
