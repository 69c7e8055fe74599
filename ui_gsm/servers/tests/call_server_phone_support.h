// What the call servers' phone scenarios share: a host thread (the PC side)
// has jobs run in UI_TASK's place through the runtime's remote-call task and
// waits for them, bounded, and presses the network's function keys through
// their ports.
#pragma once

#include <cstdint>
#include <functional>

namespace csp {

// The simple event that carries a job into UI_TASK's place.
constexpr std::uint16_t kJobEvent = 0x1F00;
// The bound of every wait of the PC side.
constexpr std::uint32_t kWaitMs = 30000;

// In UI_TASK's simple-event handler: runs the job that InUi posted when `id`
// is the job event. True if it was.
bool RunJob(std::uint16_t id);

// On the PC side: runs `job` in UI_TASK's place and waits for it.
void InUi(std::function<void()> job);

// On the PC side: presses and releases the function key `key`.
void Press(unsigned key);
// Key 22, once the network has taken it: its reject switch is `to` (0 or 1).
void RejectSwitch(std::uint8_t to);

}  // namespace csp
