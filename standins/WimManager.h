// Stand-in for the WIM manager (the identity module's settings UI) until the
// WIM server and its UI are built: 0x43C0 (caller) opens the certificate
// settings, 0x43C1 (caller, 0 or 1) the identity module's; the manager
// answers the caller with 0x43CB (0 back, 1 done). It answers at once with
// the value a test set (1 unless set), or holds the request until the test
// answers it. UI task only.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t WIM_MANAGER_CERTIFICATES = 0x43C0;  // (caller)
constexpr std::uint16_t WIM_MANAGER_MODULE = 0x43C1;        // (caller, 0 or 1)
constexpr std::uint16_t WIM_MANAGER_ANSWER = 0x43CB;        // (0 back, 1 done) to the caller

// The manager object.
void* WimManager_Get();

// Tests: the requests it took {event, caller, argument}; the answer given
// at once (-1: hold the request); the held request answered (false when
// none is held).
struct WimManagerRequest {
    std::uint16_t event;
    void* caller;
    OocWord argument;
};
std::vector<WimManagerRequest>& WimManager_Requests();
void WimManager_AnswerWithForTest(int value);
bool WimManager_AnswerForTest(OocWord value);
void WimManager_ResetForTest();
