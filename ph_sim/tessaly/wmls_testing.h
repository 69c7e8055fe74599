// Observation points for the library's own tests; null in normal use.
#pragma once

#include <atomic>

namespace tessaly::testing {

// Called by WMLS_Encode once the compilation is counted as running.
extern std::atomic<void (*)()> encodeCountedHook;
// Called by WMLS_Shutdown before each wait for running compilations.
extern std::atomic<void (*)()> shutdownWaitHook;

}  // namespace tessaly::testing
