// Stand-in for the voice mailbox number application of the SMS
// applications (smsvmbx_numberApplication; the real one comes with them).
// One lives at a time (a second create answers null). Its owner starts it
// with 0x9920; it answers the owner with 0x9924 (a number was stored),
// 0x9923 or 0x9922 (ended without a number) as the test sets, at once or
// when the test says, and is gone after its answer.
#pragma once

#include <cstdint>

#include "ooc.h"

constexpr std::uint16_t SMSVMBX_START = 0x9920;
constexpr std::uint16_t SMSVMBX_ENDED_9922 = 0x9922;
constexpr std::uint16_t SMSVMBX_ENDED_9923 = 0x9923;
constexpr std::uint16_t SMSVMBX_STORED = 0x9924;

// The application for an owner; null while one exists or when the test
// makes creation fail.
void* smsvmbx_numberApplication_create(OocWord unused, void* owner);

// ---- Test view (the UI task's) ----
struct SmsvmbxSeen {
    unsigned created = 0;
    unsigned started = 0;
    bool open = false;
};
SmsvmbxSeen smsvmbx_standin_seen();
// A started application answers at once with `event`; 0 makes it wait.
void smsvmbx_standin_script(std::uint16_t event);
// Answers the open application with `event`; false when none is open.
bool smsvmbx_standin_answer(std::uint16_t event);
void smsvmbx_standin_fail_create(bool fail);
void smsvmbx_standin_reset();
