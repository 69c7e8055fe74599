// Stand-in for the accessory driver: the hook detector's poll, the driver
// events of kinds 2 to 5 and the accessory interrupt of the energy-management
// ASIC. Calls are recorded for tests; the blocks stay the caller's.
#pragma once

#include <cstdint>
#include <vector>

void acc_hook_poll();
void acc_thwk_event_2(void* block);
void acc_thwk_event_3(void* block);
void acc_thwk_event_4(void* block);
void acc_thwk_event_5(void* block);

// Installs the accessory interrupt's handler (ASIC interrupt slot 8, status
// register 21 bit 13): it masks and acknowledges the interrupt, calls the
// hook another driver installed for it (the data cable's serial driver,
// rs232_accessory_callback_set) and unmasks it again. The detection that
// the accessory server starts from it is not here.
void acc_interrupt_install();

// ---- Test view ----
struct AccEventSeen {
    std::uint8_t kind;
    const void* block;
};
std::vector<AccEventSeen> acc_events_seen();
unsigned long acc_hook_poll_count();
// Accessory interrupts served.
unsigned long acc_interrupt_count();
void acc_standin_reset();
