// Stand-in for the browser settings' pages and delegates still to come:
// the appearance, download and security pages, the settings reset flow and
// the settings-access limiter. Each records how it was started and keeps the owner's callback; the test ends it with the
// result it chooses. UI task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

// ---- Pages and flows ----

// (owner, 1 back to the list / 0 leave the settings)
using BrowserSettPageDone = void (*)(void* owner, std::uint8_t result);
// The reset flow's end.
using BrsettDeleteDone = void (*)(void* owner);

void BrowserSett_AppearanceSettings_Start(void* owner, BrowserSettPageDone done);
void BrowserSett_DownloadSettings_Start(void* owner, BrowserSettPageDone done);
void BrowserSett_Security_Start(void* owner, BrowserSettPageDone done);
void BrsettDelete_Start(void* owner, OocWord value, BrsettDeleteDone done);

// The settings-access limiter (made on first use) and its deletion.
void* LimitSettingsAccess_Get();
void LimitSettingsAccess_Delete();
// Its unlocked flag (false without one), and user setting 19 reading 1.
bool LimitSettingsAccess_IsUnlocked();
bool BrowserSett_IsAccessLimited();

// ---- Test hooks ----

struct BrowserSettPageStart {
    std::string page;  // "appearance", "download", "security", "delete"
    void* owner;
    std::uint32_t argument;  // the reset flow's value
};
std::vector<BrowserSettPageStart>& BrowserSettPages_Started();
// Ends the running page or flow with `result`; false when none runs.
bool BrowserSettPages_FinishForTest(std::uint8_t result);
// Creations and deletions of the access limiter.
unsigned LimitSettingsAccess_Created();
unsigned LimitSettingsAccess_Deleted();
void BrowserSettPages_ResetForTest();
