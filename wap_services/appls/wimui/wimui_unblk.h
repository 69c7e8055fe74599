// WimUnblk: the PIN unblock application of the UI task. Its users (the
// sign-text flow, the WIM manager) make an instance with the framework's
// new event on WimUnblk_Class, start it with WIMUNBLK_START and hear the
// result as WIMUNBLK_DONE; they delete the instance at their own end.
#pragma once

#include <cstdint>

#include "ooc.h"

// (owner, the 22-byte reference of the certificate or PIN (not owned),
// mode 1 or 2)
constexpr std::uint16_t WIMUNBLK_START = 0x43C3;
// To the owner: (result: 0 unblocked, else the last status or 3; the new
// PIN as UCS-2, 8 characters and a NUL, zero unless the result is 0, valid
// only during the call; the instance)
constexpr std::uint16_t WIMUNBLK_DONE = 0x43C4;

extern const OocClass WimUnblk_Class;

// For tests: the instance's step (0 idle, 1 PUK asked, 2 new PIN asked, 3
// the too-short note, 4 confirmation asked, 5 the differing note, 6 the
// request out, 7 the result shown); 0 for null.
std::uint32_t WimUnblk_StepForTest(const void* unblk);
