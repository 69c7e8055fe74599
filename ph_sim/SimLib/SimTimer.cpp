// Runtime one-shot timers and the runtime's time base.
//
// All running timers sit in one pending list, nearest expiry first. One
// event of the host timer service is armed for the front entry; every run of
// the service routine (from OSTimerStart or from that event) expires what is
// due and re-arms the event for the new front. Times are kept on the steady
// clock with sub-millisecond precision, so a timer never expires before its
// count time has fully passed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "SimOS.h"
#include "SimOSInternal.h"
#include "SimTrace.h"
#include "host/clock.h"
#include "host/timer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kMinPeriodMs = 1;
constexpr std::uint32_t kMaxPeriodMs = 1000000;

struct TimerRecord {
    std::atomic<bool> ready{false};  // set once the fields below are filled
    std::string name;
    std::uint8_t type = 0;
    std::uint8_t targetKind = 0;
    SimHandle target = 0;
    std::atomic<std::uint32_t> countTime{0};
};

struct Pending {
    SimHandle handle;
    std::uint32_t durationMs;
    Clock::time_point start;
};

struct TimerState {
    TimerRecord timers[SIM_MAX_TIMERS];
    std::atomic<unsigned> next{0};
    std::mutex m;  // the timer mutex: guards `pending` and `armed`
    std::vector<Pending> pending;  // nearest expiry first
    host::TimerId armed = 0;
};

TimerState& State() {
    static TimerState* state = new TimerState;  // never destroyed
    return *state;
}

TimerRecord* FindTimer(SimHandle handle) {
    if (handle < SIM_TIMER_BASE) return nullptr;
    const unsigned index = handle - SIM_TIMER_BASE;
    TimerState& s = State();
    if (index >= SIM_MAX_TIMERS || index >= s.next.load()) return nullptr;
    TimerRecord& rec = s.timers[index];
    return rec.ready.load(std::memory_order_acquire) ? &rec : nullptr;
}

// Remaining time of an entry in microseconds; 0 or less when due.
std::int64_t RemainingUs(const Pending& p, Clock::time_point now) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - p.start).count();
    return static_cast<std::int64_t>(p.durationMs) * 1000 - elapsed;
}

std::uint32_t CeilMs(std::int64_t us) {
    if (us <= 0) return 0;
    return static_cast<std::uint32_t>((us + 999) / 1000);
}

void Expire(const Pending& p) {
    TimerRecord* rec = FindTimer(p.handle);
    if (!rec) return;
    if (rec->targetKind == SIM_TIMER_TARGET_SEMAPHORE) {
        const char* target = SimSemName(rec->target);
        SimTrace("HandleTimeout: %s - Signaling semaphore %s", rec->name.c_str(), target ? target : "");
        SimSemSignalInternal(rec->target, 1);
    } else {
        const char* target = SimMboxName(rec->target);
        SimTrace("HandleTimeout: %s - Writing mailbox %s", rec->name.c_str(), target ? target : "");
        SimMboxWriteInternal(rec->target, 0, 0, 128, 1, p.handle);
    }
}

// The service routine: run by every OSTimerStart and by the armed event.
void Service() {
    TimerState& s = State();
    std::lock_guard<std::mutex> lock(s.m);
    if (s.armed != 0) {
        host::timer_cancel(s.armed);
        s.armed = 0;
    }
    const Clock::time_point now = Clock::now();
    std::size_t due = 0;
    while (due < s.pending.size() && RemainingUs(s.pending[due], now) <= 0) ++due;
    std::vector<Pending> expired(s.pending.begin(), s.pending.begin() + due);
    s.pending.erase(s.pending.begin(), s.pending.begin() + due);
    if (!s.pending.empty()) {
        // A front still pending when a clamped event fires is served by the
        // next run.
        const std::uint32_t delay =
            std::clamp(CeilMs(RemainingUs(s.pending.front(), now)), kMinPeriodMs, kMaxPeriodMs);
        s.armed = host::timer_schedule(delay, &Service);
    }
    for (const Pending& p : expired) Expire(p);
}

}  // namespace

// ---- Time ----

std::uint32_t SimCurrentTimeMs() {
    // The host clock starts with the process, which is when the library loads.
    return static_cast<std::uint32_t>(host::monotonic_ms());
}

SimResult OSQueryCurrentTime(std::uint32_t* ms) {
    SimTaskCheckpoint();
    const std::uint32_t now = SimCurrentTimeMs();
    SimTrace("OSQueryCurrentTime: Time=%u", now);
    if (ms) *ms = now;
    return SIM_OK;
}

SimResult OSSetTimerMode(std::uint32_t mode) {
    SimTaskCheckpoint();
    SimTrace("OSSetTimerMode: TimerMode=%u", mode);
    return SIM_OK;
}

// ---- Timers ----

SimResult OSTimerCreate(const char* name, std::uint8_t type, std::uint32_t countTime,
                        SimHandle target, std::uint8_t targetKind, std::uint8_t startNow,
                        SimHandle* handle) {
    SimTaskCheckpoint();
    TimerState& s = State();
    const unsigned index = s.next.fetch_add(1);
    if (index >= SIM_MAX_TIMERS) SimFatalMessage("Too Many Timers - Increase maxTimers");
    if (type != SIM_TIMER_TYPE_ONESHOT) SimFatalMessage("Unsupported timer type: %d", type);
    if (startNow != 0) SimFatalMessage("TimerCreate: StartAtOnce not supported");
    TimerRecord& rec = s.timers[index];
    const SimHandle h = static_cast<SimHandle>(SIM_TIMER_BASE + index);
    rec.name = name ? name : "";
    rec.type = type;
    rec.targetKind = targetKind;
    rec.target = target;
    rec.countTime.store(countTime);
    rec.ready.store(true, std::memory_order_release);
    if (handle) *handle = h;
    const bool toSemaphore = targetKind == SIM_TIMER_TARGET_SEMAPHORE;
    const char* targetName = toSemaphore ? SimSemName(target) : SimMboxName(target);
    SimTrace("OSTimerCreate: Name=%s, Type=%s, CountTime=%u, Startnow=%d, ObjectType=%s, "
             "ObjectName=%s, Handle=%d",
             rec.name.c_str(), type == SIM_TIMER_TYPE_ONESHOT ? "ONESHOT" : "REPEATING", countTime,
             startNow, toSemaphore ? "SEMAPHORE" : "MAILBOX", targetName ? targetName : "", h);
    return SIM_OK;
}

SimResult OSTimerStart(SimHandle timer, std::uint32_t countTime) {
    SimTaskCheckpoint();
    TimerRecord* rec = FindTimer(timer);
    if (!rec) {
        SimTrace("*** OSTimerStart: Invalid timer: TimerHandle=%d", timer);
        return SIM_OK;
    }
    SimTrace("OSTimerStart: Name=%s, Handle=%d, CountTime=%u", rec->name.c_str(), timer, countTime);
    if (countTime == 0) countTime = 1;
    rec->countTime.store(countTime);
    {
        TimerState& s = State();
        const Clock::time_point now = Clock::now();
        const Pending entry{timer, countTime, now};
        std::lock_guard<std::mutex> lock(s.m);
        // After every entry with an equal or smaller remaining time.
        auto pos = std::find_if(s.pending.begin(), s.pending.end(), [&](const Pending& p) {
            return RemainingUs(p, now) > static_cast<std::int64_t>(countTime) * 1000;
        });
        s.pending.insert(pos, entry);
    }
    Service();
    return SIM_OK;
}

SimResult OSTimerStop(SimHandle timer) {
    SimTaskCheckpoint();
    TimerRecord* rec = FindTimer(timer);
    if (!rec) {
        SimTrace("*** OSTimerStop: Invalid timer: TimerHandle=%d", timer);
        return SIM_OK;
    }
    SimTrace("OSTimerStop: Name=%s, Handle=%d", rec->name.c_str(), timer);
    TimerState& s = State();
    std::lock_guard<std::mutex> lock(s.m);
    auto it = std::find_if(s.pending.begin(), s.pending.end(),
                           [timer](const Pending& p) { return p.handle == timer; });
    if (it != s.pending.end()) s.pending.erase(it);
    return SIM_OK;
}

SimResult OSTimerRead(SimHandle timer, std::uint32_t* remaining) {
    SimTaskCheckpoint();
    if (remaining) *remaining = 0;
    TimerRecord* rec = FindTimer(timer);
    if (!rec) {
        SimTrace("*** OSTimerRead: Invalid timer: TimerHandle=%d", timer);
        return SIM_UNKNOWN_HANDLE;
    }
    std::uint32_t left = 0;
    bool running = false;
    {
        TimerState& s = State();
        std::lock_guard<std::mutex> lock(s.m);
        auto it = std::find_if(s.pending.begin(), s.pending.end(),
                               [timer](const Pending& p) { return p.handle == timer; });
        if (it != s.pending.end()) {
            running = true;
            left = CeilMs(RemainingUs(*it, Clock::now()));
        }
    }
    SimTrace("OSTimerRead: Name=%s, Handle=%d, Remaining=%u", rec->name.c_str(), timer, left);
    if (remaining) *remaining = left;
    return running ? SIM_OK : SIM_TIMER_NOT_RUNNING;
}
