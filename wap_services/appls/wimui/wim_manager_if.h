// The WIM manager's events as its callers (the browser's security settings)
// send and hear them, and the way to the manager object: the UI task's
// start-table object 0x6B, found through the communication manager, so that
// callers need none of the manager's own libraries. UI task only.
#pragma once

#include <cstdint>

constexpr std::uint16_t WIM_MANAGER_OBJECT = 0x6B;

// (owner): the WIM settings.
constexpr std::uint16_t WIM_MANAGER_WIM_SETTINGS = 0x43C0;
// (owner, kind 0 or 1): the certificate settings of that kind.
constexpr std::uint16_t WIM_MANAGER_CERT_SETTINGS = 0x43C1;
// (download type, content bytes (passed over), their length): a downloaded
// certificate to store; the manager sends it to itself.
constexpr std::uint16_t WIM_MANAGER_DOWNLOAD = 0x43C2;
// To the owner at the end of a settings flow: (0 left with back, 1 done).
constexpr std::uint16_t WIM_MANAGER_ANSWER = 0x43CB;

// The manager object of the running UI task (null when none is registered).
void* WimManager_Get();
