// Stand-in for the core device servers' monitor services and the FIQ
// dispatcher: a constant error profile and a counting dispatcher.
#pragma once

#include <cstdint>

// The monitor's error-handling profile: key 1 answers 4 (reset on a fatal
// kernel error), keys 2 and 3 answer 1, others 0.
std::uint8_t mon_error_action_get(std::uint8_t key);

// The FIQ dispatcher; until the fast-interrupt driver exists it only counts
// and calls the test hook (on the FIQ thread, in interrupt context).
void hw_fiq_dispatch();
using FiqDispatchHook = void (*)();
void hw_fiq_dispatch_hook_set(FiqDispatchHook hook);
unsigned long hw_fiq_dispatch_count();
