// Stand-in for the browser settings' pages and delegates until the WAP
// settings issue builds them: the settings list delegate, the appearance,
// download, connection and security pages, the settings reset flow and the settings-access limiter. Each records how
// it was started and keeps the owner's callback; the test ends it with the
// result it chooses. UI task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

// ---- Settings list delegate ----

constexpr std::uint16_t SETTLIST_SHOW = 0x4400;    // (owner, SettListBlock*)
constexpr std::uint16_t SETTLIST_ANSWER = 0x4401;  // (kind, record) to the owner
// Answer kinds.
constexpr OocWord SETTLIST_BUSY = 1;
constexpr OocWord SETTLIST_CHOSEN = 2;  // the record's first 16-bit field is the item id; the owner frees it
constexpr OocWord SETTLIST_BACK = 3;
constexpr OocWord SETTLIST_EXIT = 6;

// A row of the list: its label (a text id), its value text (or null) and
// the owner's item id.
struct SettListItem {
    const std::uint16_t* label;
    const std::uint16_t* value;
    std::uint16_t id;
};
// The list request the owner keeps while the list is up: soft keys, title,
// rows (ended by a null label), the highlighted item id.
struct SettListBlock {
    const std::uint16_t* leftKey;
    const std::uint16_t* rightKey;
    const std::uint16_t* title;
    const SettListItem* items;
    std::uint16_t highlighted;
    std::uint8_t zero;
};

// The delegate for `owner` (one at a time).
void* SettListDeleg_Create(void* owner);

// ---- Pages and flows ----

// (owner, 1 back to the list / 0 leave the settings)
using BrowserSettPageDone = void (*)(void* owner, std::uint8_t result);
// The connection page's: the second value 1 when the browser must reload.
using BrowserSettConnectionDone = void (*)(void* owner, std::uint8_t result, std::uint8_t reload);
// The reset flow's end.
using BrsettDeleteDone = void (*)(void* owner);

void BrowserSett_AppearanceSettings_Start(void* owner, BrowserSettPageDone done);
void BrowserSett_DownloadSettings_Start(void* owner, BrowserSettPageDone done);
void BrowserSett_Security_Start(void* owner, BrowserSettPageDone done);
void BrowserSett_Connection_Start(void* owner, BrowserSettConnectionDone done, std::uint8_t type);
void BrsettDelete_Start(void* owner, OocWord value, BrsettDeleteDone done);

// The settings-access limiter (made on first use) and its deletion.
void* LimitSettingsAccess_Get();
void LimitSettingsAccess_Delete();

// ---- Test hooks ----

struct SettListShown {
    void* owner;
    SettListBlock block;  // a copy; its pointers are the owner's
};
std::vector<SettListShown>& SettListDeleg_Shown();
// Sends the owner of the last shown list its answer; an item id for kind 2
// travels in a new record, as the delegate sends it.
void SettListDeleg_AnswerForTest(OocWord kind, std::uint16_t item = 0);

struct BrowserSettPageStart {
    std::string page;  // "appearance", "download", "security", "connection", "delete"
    void* owner;
    std::uint32_t argument;  // the connection page's type, the reset flow's value
};
std::vector<BrowserSettPageStart>& BrowserSettPages_Started();
// Ends the running page or flow with `result` (and `extra`: the
// connection page's reload value); false when none runs.
bool BrowserSettPages_FinishForTest(std::uint8_t result, std::uint8_t extra = 0);
// Creations and deletions of the access limiter.
unsigned LimitSettingsAccess_Created();
unsigned LimitSettingsAccess_Deleted();
void BrowserSettPages_ResetForTest();
