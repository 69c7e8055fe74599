// Stand-in for the Java launcher delegate java_launcher_delegApplication:
// created with its owner, it takes the launch record of event 0x7009 (three
// words, the suite's identifier first), records the identifier, frees the
// record and itself.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t JAVA_LAUNCHER_LAUNCH = 0x7009;  // (launch record taken over)

struct JavaLaunchRecord {
    OocWord suite;  // the suite's identifier
    OocWord second;
    OocWord third;
};

void* java_launcher_delegApplication_create(void* owner);

// Test hooks: the suites launched so far, and forgetting them.
std::vector<std::uint32_t> JavaLauncherLaunchesForTest();
void JavaLauncherResetForTest();
