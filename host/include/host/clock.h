// Monotonic time.
#pragma once

#include <cstdint>

namespace host {

// Milliseconds on the steady clock since the process started.
std::uint64_t monotonic_ms();

}  // namespace host
