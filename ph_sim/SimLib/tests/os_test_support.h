// Helpers shared by the runtime object tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "SimOS.h"
#include "SimulationStart.h"
#include "host/fatal.h"
#include "host/sync.h"

namespace ostest {

// Upper bound of every wait for something that must happen.
constexpr std::uint32_t kMustHappenMs = 60000;

// Starts the task starter and marks the main start, once per process.
inline void StartRuntime() {
    static std::once_flag once;
    std::call_once(once, [] { SimStartupRun(); });
}

// Death tests run while runtime threads exist: the child re-executes the
// test binary instead of forking the threads' state.
inline void UseThreadsafeDeathTests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

// Inside a death-test child: reports a failed step and ends the child with a
// code the parent does not expect.
inline void ChildCheck(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "child check failed: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

// Ends a death-test child that passed every check. Runtime threads may still
// run, so no destructors.
[[noreturn]] inline void ChildPass() {
    std::fflush(stderr);
    std::_Exit(0);
}

// A counting signal between threads.
struct Signal {
    host::Semaphore sem{0, 1u << 20};
    void post() { sem.post(); }
    bool wait(std::uint32_t ms = kMustHappenMs) { return sem.wait(ms); }
};

}  // namespace ostest
