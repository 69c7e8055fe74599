// BrowserSett: the entry of the browser settings. It shows the top settings
// list, opens the settings pages (appearance, download, connection,
// security, service inbox) and returns to the browser or to the menu
// afterwards; it takes the WAP connectivity provisioning documents pushed to
// the phone (with the network-PIN key from the SIM for SEC 0) and hands them
// to the provisioning settings panel; and it registers the idle-screen dial
// code that resets the connection settings.
#pragma once

#include <cstdint>

#include "BrowserSettPages.h"
#include "sett_dialogs.h"
#include "panel_app.h"
#include "ui_types.h"

struct ProvSettingsEntry;

constexpr std::uint16_t BROWSER_SETT_OBJECT = 0x67;

// Events.
constexpr std::uint16_t BROWSER_SETT_REGISTER = 0x42C0;  // (browser application)
constexpr std::uint16_t BROWSER_SETT_OPEN = 0x42C1;      // (code)
constexpr std::uint16_t BROWSER_SETT_DIAL_CODE = 0x605B;  // the idle editor's text
constexpr std::uint16_t BROWSER_SETT_IGNORED = 0x421A;

// Opening codes.
constexpr OocWord BROWSER_SETT_OPEN_APPEARANCE = 3;
constexpr OocWord BROWSER_SETT_OPEN_DOWNLOAD = 4;
constexpr OocWord BROWSER_SETT_OPEN_INBOX_ITEM = 6;
constexpr OocWord BROWSER_SETT_OPEN_CONNECTION = 9;
constexpr OocWord BROWSER_SETT_OPEN_FINISH = 16;

// Item ids of the top list (3: the download page, reached from the browser).
constexpr std::uint16_t BROWSER_SETT_ITEM_APPEARANCE = 2;
constexpr std::uint16_t BROWSER_SETT_ITEM_DOWNLOAD = 3;
constexpr std::uint16_t BROWSER_SETT_ITEM_INBOX = 5;
constexpr std::uint16_t BROWSER_SETT_ITEM_CONNECTION = 7;
constexpr std::uint16_t BROWSER_SETT_ITEM_SECURITY = 9;

// States.
enum : std::uint8_t {
    BROWSER_SETT_IDLE = 0,
    BROWSER_SETT_LIST = 1,
    BROWSER_SETT_CONNECTION_DIRECT = 2,
    BROWSER_SETT_CONNECTION = 3,
    BROWSER_SETT_SECURITY = 4,
    BROWSER_SETT_INBOX = 5,
    BROWSER_SETT_APPEARANCE = 6,
    BROWSER_SETT_DOWNLOAD = 7,
    BROWSER_SETT_FINISH = 8,
    BROWSER_SETT_EXIT = 9,
};

// Texts.
constexpr std::uint16_t BROWSER_SETT_TXT_REJECTED = 0x0576;
constexpr std::uint16_t BROWSER_SETT_TXT_BACK = 0x0AAB;
constexpr std::uint16_t BROWSER_SETT_TXT_SELECT = 0x0AD8;
constexpr std::uint16_t BROWSER_SETT_TXT_SERVICES = 0x0C37;

// The dial code that starts the settings reset.
constexpr char16_t BROWSER_SETT_DIAL_CODE_TEXT[] = u"*#582061#";

// The provisioning documents' type.
constexpr char BROWSER_SETT_PROV_TYPE[] = "application/vnd.wap.connectivity-wbxml";
constexpr std::uint8_t BROWSER_SETT_PROV_BINARY_TYPE = 0x36;
// Security of a provisioning document (its SEC parameter).
constexpr std::uint32_t BROWSER_SETT_SEC_NETWORK_PIN = 0;
constexpr std::uint32_t BROWSER_SETT_SEC_USER_PIN = 1;
constexpr std::uint32_t BROWSER_SETT_SEC_NONE = 2;
// The network-PIN key: the identity's bytes and one more.
constexpr unsigned BROWSER_SETT_KEY_MAX = 256;

// A note's end: (user data, 1 soft key, 2 back, 0 otherwise).
using BrowserSettNoteDone = void (*)(void* user, std::uint8_t result);

struct BrowserSett {
    PanelApp base;
    void* caller;           // the browser application
    SettListBlock list;     // the top list's request
    std::uint8_t state;
    std::uint8_t returnFlag;    // return to the browser at the end
    std::uint8_t type;          // settings type of the list and the connection page
    std::uint8_t active;        // the type's active set
    std::uint8_t reload;        // the browser must reload its settings
    std::uint16_t highlighted;  // the item to highlight in the list
    std::uint16_t* menuText;    // the services menu text; TEXT_ID(0x0C37) until read
    void* provisioning;         // the settings-access limiter, when provisioning is supported
    ProvSettingsEntry* pending; // the provisioning document under way
    void* wspServer;            // the server of resource 0x29
    BrowserSettNoteDone noteDone;
    void* noteUser;
    AttrWord note[4];           // the note's parameter block
};

extern const OocClass BrowserSett_Class;

void BrowserSett_Create(std::uint16_t object);
BrowserSett* BrowserSett_Get();

// The note service of the settings: kind 0 the second note type, 1 the
// standard one, 3 the third; `done` is called when it ends.
void BrowserSett_ShowNote(BrowserSettNoteDone done, void* user, std::uint16_t text, std::uint8_t kind);
// The panel definitions of the three kinds, in that order.
const void* BrowserSett_NoteDefinition(std::uint8_t kind);

// The network-PIN key from the subscriber identity in the SIM's nibble
// order: every nibble moved one place, the first byte's low nibble 9 for an
// odd length, 1 for an even one, which ends with 0xF in the last high
// nibble. `after` is the byte after the identity in the answer (its high
// nibble completes an odd-length key; 0 when the answer ends there). The
// key has length + 1 bytes (0 for an empty identity or a key beyond
// `capacity`).
unsigned BrowserSett_NetworkPinKey(const std::uint8_t* identity, unsigned length, std::uint8_t after,
                                   std::uint8_t* key, unsigned capacity);
