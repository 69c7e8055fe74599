// A test task in the place of the state-control task (task 15): at start it
// creates and activates the configured groups in order, reports the results,
// and then receives forever, handing other messages to an optional handler
// (freed when it does not take them). Scenarios that need only some of the
// phone's groups run it instead of the real state control.
#pragma once
#include <cstdint>

#include "SimTypes.h"

struct GroupStarterConfig {
    const std::uint32_t* groups;  // group ids to create and activate
    unsigned count;
    // Called with the activation result of each group (-1: creation aborted).
    void (*done)(const int* results, unsigned count);
    // Messages outside a group operation; non-zero when taken.
    int (*other)(SimWord word);
};
void group_starter_configure(const GroupStarterConfig& config);
void GROUP_STARTER_TASK_entry();
