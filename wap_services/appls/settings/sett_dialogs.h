// The browser settings' dialogs: the setting-set editor, the connection,
// download, appearance and security pages, the activation of a set, the
// check of a set before use, the reset of all sets, the settings-access
// limiter, and the helpers around them (URL completion, the proxy report
// to the host, the default environment record, the idle editor's
// messages). Each dialog frees itself at its end and calls its owner's
// callback. UI task only.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"
#include "sett_list.h"
#include "ucs2.h"
#include "zn.h"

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

// (owner, 1 back to the list / 0 leave the settings)
using BrowserSettPageDone = void (*)(void* owner, std::uint8_t result);
// The connection page's: the second value 1 when a set was edited or
// another set activated.
using BrowserSettConnectionDone = void (*)(void* owner, std::uint8_t result, std::uint8_t changed);

void BrowserSett_Connection_Start(void* owner, BrowserSettConnectionDone done, std::uint8_t type);
void BrowserSett_DownloadSettings_Start(void* owner, BrowserSettPageDone done);
void BrowserSett_AppearanceSettings_Start(void* owner, BrowserSettPageDone done);
void BrowserSett_Security_Start(void* owner, BrowserSettPageDone done);

// Tests: the pages and flows started ("connection" with its type,
// "download", "appearance", "security", "delete" with its value).
struct BrowserSettPageStarted {
    const char* page;
    std::uint32_t argument;
};
std::vector<BrowserSettPageStarted>& BrowserSett_PagesStarted();
// Tests: the reports the security page heard from the WIM manager (0 left
// with back or the end key, 1 done), in order.
std::vector<std::uint32_t>& BrowserSett_SecurityAnswersForTest();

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
// Its owner goes: the activation answers no one from now on, and a list it
// shows is withdrawn, which ends it (a note it shows ends it when closed).
void BrowserSett_Activation_End(void* activation);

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

// ---- Reset, access limitation, defaults ----

using BrsettDeleteDone = void (*)(void* owner);
// After a confirmation, set 0 of both types back to its default; a note
// and no question while neither type's set 0 is provisioned.
void BrsettDelete_Start(void* owner, OocWord value, BrsettDeleteDone done);

// User setting 19 reads 1.
bool BrowserSett_IsAccessLimited();
// The limiter (made on first use; it listens to the idle editor's key
// sequences until the unlock sequence is entered), its unlocked flag (false
// without one) and its deletion.
void* LimitSettingsAccess_Get();
bool LimitSettingsAccess_IsUnlocked();
void LimitSettingsAccess_Delete();
// Test hook: the limiter made (when `unlocked`) and left unlocked or locked,
// as its sequence would leave it.
void LimitSettingsAccessSetUnlockedForTest(bool unlocked);

// The idle editor's messages through the panel server (resource 0x0E),
// {transaction, id, 16-bit value big-endian, ...}: 0x60 with a UCS-2 key
// sequence (registers it; a match comes back as 0x0E66) and 0x61 sent to
// the resource; 0x62 and 0x64, 0x63 and 0x65 with a byte, handed to
// `object` to send (0xC011); 0x66 and 0x67 sent to a link address. 0 when
// sent, negative otherwise.
int EditorKmf_Pack60(void* sender, std::uint8_t transaction, std::uint16_t value, const ucs2_char* text);
int EditorKmf_Pack61(void* sender, std::uint8_t transaction, std::uint16_t value);
int EditorKmf_Pack62(void* object, std::uint8_t transaction, std::uint16_t value);
int EditorKmf_Pack63(void* object, std::uint8_t transaction, std::uint16_t value, std::uint8_t byte);
int EditorKmf_Pack64(void* object, std::uint8_t transaction, std::uint16_t value);
int EditorKmf_Pack65(void* object, std::uint8_t transaction, std::uint16_t value, std::uint8_t byte);
int EditorKmf_Pack66(void* sender, zn_address address, std::uint8_t transaction, std::uint16_t value);
int EditorKmf_Pack67(void* sender, zn_address address, std::uint8_t transaction, std::uint16_t value);

// Writes the default environment-settings record (group 76, record 0):
// automatic handling of pushed service loadings (byte 6) stays off.
constexpr std::uint8_t ENV_SETT_DEFAULT_GROUP = 76;
constexpr std::uint32_t ENV_SETT_DEFAULT_BYTES = 522;
void BrowserSett_WriteEnvDefaults();
