// The services the message engine's tasks stand on in the phone scenarios
// of the store (the UI side's interface's scenarios too): the zone, the
// terminal's target state, the permanent memory and the file services of
// the case's data folder, and the folder store's phone clock.
#pragma once

#include <cstdint>

namespace engine_phone {

// Starts them for the target state, with the clock the driver sets;
// returns the engine heap's live blocks before the engine starts.
std::uint64_t StartStoreServices(std::uint8_t target_state, std::uint32_t (*clock)());
// Stops them again (the clock back to the system's).
void StopStoreServices();

}  // namespace engine_phone
