// Stand-in for the state-control task (OS task 15): at start it creates and
// activates the configured groups in order (by default group 16 with the UI
// platform's servers, then the power-on application), reports the results,
// and then receives forever, handing timer words and other messages to an
// optional handler (freed when it does not take them).
#pragma once
#include <cstdint>

#include "SimTypes.h"

struct MtcStandinConfig {
    const std::uint32_t* groups;  // group ids to create and activate
    unsigned count;
    // Called with the activation result of each group (-1: creation aborted).
    void (*done)(const int* results, unsigned count);
    // Messages outside a group operation; non-zero when taken.
    int (*other)(SimWord word);
};
void mtc_standin_configure(const MtcStandinConfig& config);
void MTC_CTRL_TASK_entry();

// The terminal-control state: 1 unless a test sets another.
std::uint8_t mtc_state_get();
void mtc_state_set(std::uint8_t state);
// The state terminal control is switching to: 1 unless a test sets another.
std::uint8_t mtc_target_state_get();
void mtc_target_state_set(std::uint8_t state);
