// Stand-in for the screen saver's image delegate (the settings
// applications' delegate that takes a chosen image for the screen saver):
// started with 0x7470 and its request {file id, 1, flag}; it answers its
// owner 0x7471 with a 4-byte answer and ends with 0x7472, as a test sets.
// Here a test sets the answers: a queued script is played at once when
// the delegate starts, else it waits for the test's answer (given in the
// UI task). The delegate frees itself after its last report; any number
// may live. What each start brought is recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t SCRSAVER_DELEG_START = 0x7470;
constexpr std::uint16_t SCRSAVER_DELEG_ANSWER = 0x7471;
constexpr std::uint16_t SCRSAVER_DELEG_ENDED = 0x7472;

// The start request, the starter's (read while the start is handled).
struct ScrsaverDelegRequest {
    std::uint32_t file;
    std::uint32_t one;   // 1
    std::uint32_t flag;
};
// The answer 0x7471 points to, valid while the event is handled.
struct ScrsaverDelegAnswer {
    std::uint8_t bytes[4];
};

void* scrsaver_delegApplication_create(OocWord unused, void* owner);

// ---- Test script ----
struct ScrsaverDelegScript {
    bool answer = true;              // 0x7471 before the end
    ScrsaverDelegAnswer bytes{};     // its bytes
};
void scrsaver_deleg_standin_reset();
// create gives none while set.
void scrsaver_deleg_standin_busy(bool busy);
void scrsaver_deleg_standin_queue(const ScrsaverDelegScript& script);
// The running delegate plays the script and ends; UI task.
bool scrsaver_deleg_standin_answer(const ScrsaverDelegScript& script);
std::vector<ScrsaverDelegRequest> scrsaver_deleg_standin_starts();
unsigned scrsaver_deleg_standin_live();
