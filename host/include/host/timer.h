// One timer service for one-shot timers: a single thread on steady_clock.
#pragma once

#include <cstdint>
#include <functional>

namespace host {

using TimerId = std::uint64_t;  // 0 is never a valid id

// Runs `fn` once on the timer thread after `delay_ms`. Callbacks run one at a
// time, in order of their due time.
TimerId timer_schedule(std::uint32_t delay_ms, std::function<void()> fn);

// Cancels a timer that has not fired; true when it was still pending.
bool timer_cancel(TimerId id);

}  // namespace host
