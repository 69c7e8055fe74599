// Calls of a boot test on MESSAGING_TASK, where the message engine's
// objects live: the test takes the task's simple events (set before the
// phone boots) and posts each call from the host as the argument of one.
#pragma once

#include <cstdint>
#include <functional>

namespace jvm_messaging_runner {

// Takes MESSAGING_TASK's simple events with the id `event`; before the
// phone boots.
void Use(std::uint16_t event);

// Runs `call` on MESSAGING_TASK; false when it did not run within `waitMs`
// (the call is then left to run whenever it comes: what it writes must
// outlive the caller).
bool OnMessagingTask(std::function<void()> call, int waitMs);

}  // namespace jvm_messaging_runner
