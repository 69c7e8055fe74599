// Stand-in for the accessory driver: the hook detector's poll and the driver
// events of kinds 2 to 5. Calls are recorded for tests; the blocks stay the
// caller's.
#pragma once

#include <cstdint>
#include <vector>

void acc_hook_poll();
void acc_thwk_event_2(void* block);
void acc_thwk_event_3(void* block);
void acc_thwk_event_4(void* block);
void acc_thwk_event_5(void* block);

// ---- Test view ----
struct AccEventSeen {
    std::uint8_t kind;
    const void* block;
};
std::vector<AccEventSeen> acc_events_seen();
unsigned long acc_hook_poll_count();
void acc_standin_reset();
