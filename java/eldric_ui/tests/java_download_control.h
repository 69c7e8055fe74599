// The download delegate as the subscriber's tests drive it: started
// downloads wait for an answer, which the test gives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace download_control {

// Forgets what was started; later downloads wait for Answer.
void Hold();
// Answers the waiting download (exit reason 0 or 2); false when none waits.
bool Answer(std::uint32_t reason);
// Downloads started since Hold, and those alive.
std::size_t Started();
int Alive();
void Reset();

}  // namespace download_control
