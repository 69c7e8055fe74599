// The browser settings' dialogs: the setting-set editor, the connection,
// download, appearance and security pages, the activation of a set, the
// check of a set before use, the reset of all sets, the settings-access
// limiter, and the helpers around them (URL completion, the proxy report
// to the host, the default environment record, the idle editor's
// messages). Each dialog frees itself at its end and calls its owner's
// callback. UI task only.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "sett_list.h"
#include "ucs2.h"

// ---- Setting-set editor ----

// (owner, result 1 right soft key / 0 backed out, changed 1 when a field
// other than the name and the home page changed)
using BrowserSettEditDone = void (*)(void* owner, std::uint8_t result, std::uint8_t changed);
// The editor of set (type, index); null when it cannot be made.
void* BrowserSett_Edit_Start(void* owner, BrowserSettEditDone done, std::uint8_t type, std::uint8_t index);

// Completes a UCS-2 URL without a known scheme in place: "http://" in
// front, the result cut to `max` characters (the buffer holds max + 1).
void BrowserSett_NormalizeUrl(ucs2_char* url, std::uint16_t max);
// Reports the first proxy of set (0, index) to the host.
void BrowserSett_ReportProxy(std::uint8_t index);

// ---- Pages ----

// The connection page's: the second value 1 when a set was edited or
// another set activated.
using BrowserSettConnectionDone = void (*)(void* owner, std::uint8_t result, std::uint8_t changed);

void BrowserSett_Connection_Start(void* owner, BrowserSettConnectionDone done, std::uint8_t type);

// The environment settings the pages change (read id = write id + 1).
constexpr std::uint8_t SETT_ENV_APPEARANCE_1 = 0;
constexpr std::uint8_t SETT_ENV_APPEARANCE_2 = 2;
constexpr std::uint8_t SETT_ENV_DOWNLOAD = 6;

// ---- Activation ----

constexpr std::uint16_t SETT_ACTIVATION_START = 0x42C5;   // (SettActivationRequest*)
constexpr std::uint16_t SETT_ACTIVATION_ANSWER = 0x42C6;  // (result, set) to the owner
struct SettActivationRequest {
    std::uint8_t type;
    std::uint8_t flags;  // bit 0: activate the chosen set
};
constexpr std::uint8_t SETT_ACTIVATION_EXIT = 1;
constexpr std::uint8_t SETT_ACTIVATION_BACK = 2;
constexpr std::uint8_t SETT_ACTIVATION_CHOSEN = 3;
void* BrowserSett_Activation_Create(void* owner);

// ---- Validation ----

constexpr std::uint16_t SETT_VALID_REQUEST = 0x8460;    // (SettValidRequest*)
constexpr std::uint16_t SETT_VALID_ANSWER = 0x8461;     // (SettValidAnswer*) to the owner
constexpr std::uint16_t SETT_VALID_END = 0x8462;
struct SettValidRequest {
    std::uint8_t notify;     // 0xFF: show a note for a problem
    std::uint8_t index;
    std::uint8_t state;      // the bearer; 0xFF: read it from the store
    std::uint8_t skipName;   // 1: the name is not checked
    std::uint8_t type;
};
struct SettValidAnswer {
    std::uint16_t problems;  // SETT_PROBLEM_*
    std::uint8_t status;     // 0 problems, 1 none, 252-255 store errors
    std::uint8_t noteResult;
};
constexpr std::uint16_t SETT_PROBLEM_NAME = 1;
constexpr std::uint16_t SETT_PROBLEM_ADDRESS = 2;
constexpr std::uint16_t SETT_PROBLEM_NUMBER = 4;
void* SettValidDeleg_Create(void* owner);
// The address check: four numbers of at most 255 with three dots, the
// first not 0.
bool BrowserSett_IsValidIp(const ucs2_char* text);

// ---- Access limitation ----

// User setting 19 reads 1.
bool BrowserSett_IsAccessLimited();
// The limiter's unlocked flag (false without one).
bool LimitSettingsAccess_IsUnlocked();
