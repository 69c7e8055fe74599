// Stand-in for the provisioning settings panel until the over-the-air
// settings reception builds it: it records how it was started and keeps the
// owner's callback; the test ends it with the result it chooses. UI task
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

struct ProvSettingsEntry;

// The provisioning panel's end: its reload value.
using BrowserSettOtaDone = void (*)(void* owner, std::uint8_t reload);

// The panel shows the pending record `list`, which stays the owner's.
void BrowserSett_OTA_Start(void* owner, BrowserSettOtaDone done, std::uint32_t reserved, std::uint32_t type,
                           ProvSettingsEntry* list);
// The panel's share of the owner's 0x7227 notifications: true when it was
// the running panel's.
bool BrowserSett_OTASettingsPanelResponse(void* owner, OocWord code, OocWord value, OocWord extra);

// ---- Test hooks ----

struct BrowserSettPageStart {
    std::string page;  // "ota"
    void* owner;
    std::uint32_t argument;   // the panel's type
    ProvSettingsEntry* list;  // the panel's record
};
std::vector<BrowserSettPageStart>& BrowserSettPages_Started();
// Ends the running panel with `result`; false when none runs.
bool BrowserSettPages_FinishForTest(std::uint8_t result);
// The notifications the running panel took.
std::vector<OocWord>& BrowserSettPages_PanelCodes();
void BrowserSettPages_ResetForTest();
