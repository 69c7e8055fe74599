// Stand-in for the browser settings' pages and delegates still to come:
// the appearance, download and security pages, the provisioning settings
// panel, the settings reset flow and the settings-access limiter. Each records how
// it was started and keeps the owner's callback; the test ends it with the
// result it chooses. UI task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

struct ProvSettingsEntry;

// ---- Pages, panel and flows ----

// (owner, 1 back to the list / 0 leave the settings)
using BrowserSettPageDone = void (*)(void* owner, std::uint8_t result);
// The provisioning panel's: its reload value.
using BrowserSettOtaDone = void (*)(void* owner, std::uint8_t reload);
// The reset flow's end.
using BrsettDeleteDone = void (*)(void* owner);

void BrowserSett_AppearanceSettings_Start(void* owner, BrowserSettPageDone done);
void BrowserSett_DownloadSettings_Start(void* owner, BrowserSettPageDone done);
void BrowserSett_Security_Start(void* owner, BrowserSettPageDone done);
// The panel shows the pending record `list`, which stays the owner's.
void BrowserSett_OTA_Start(void* owner, BrowserSettOtaDone done, std::uint32_t reserved, std::uint32_t type,
                           ProvSettingsEntry* list);
// The panel's share of the owner's 0x7227 notifications: true when it was
// the running panel's.
bool BrowserSett_OTASettingsPanelResponse(void* owner, OocWord code, OocWord value, OocWord extra);
void BrsettDelete_Start(void* owner, OocWord value, BrsettDeleteDone done);

// The settings-access limiter (made on first use) and its deletion.
void* LimitSettingsAccess_Get();
void LimitSettingsAccess_Delete();
// Its unlocked flag (false without one), and user setting 19 reading 1.
bool LimitSettingsAccess_IsUnlocked();
bool BrowserSett_IsAccessLimited();

// ---- Test hooks ----

struct BrowserSettPageStart {
    std::string page;  // "appearance", "download", "security", "ota", "delete"
    void* owner;
    std::uint32_t argument;  // the panel's type, the reset flow's value
    ProvSettingsEntry* list;  // the panel's record
};
std::vector<BrowserSettPageStart>& BrowserSettPages_Started();
// Ends the running page, panel or flow with `result`; false when none runs.
bool BrowserSettPages_FinishForTest(std::uint8_t result);
// The notifications the running panel took.
std::vector<OocWord>& BrowserSettPages_PanelCodes();
// Creations and deletions of the access limiter.
unsigned LimitSettingsAccess_Created();
unsigned LimitSettingsAccess_Deleted();
void BrowserSettPages_ResetForTest();
