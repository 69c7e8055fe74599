// BrowserSett_OTA: the provisioning settings panel. The browser settings
// application hands it the entries of a provisioning document received over
// the air; it tells the user, offers to view, save or discard them, asks for
// the user PIN when the document demands it, checks the document's MAC,
// stores the entries into a free set or one the user chooses to replace,
// offers to activate them and calls its owner back with a result flag.
// Documents authenticated with the network PIN are checked and stored
// without asking. One instance at a time; UI task only.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "opt_app.h"
#include "ucs2.h"

struct ProvSettingsEntry;
struct QueryParams;
struct ConfqDelegStart;
struct text_viewer_help_req;

// The owner's callback: (owner, result flag: 1 when the active settings
// changed, else 0).
using BrowserSettOtaDone = void (*)(void* owner, std::uint8_t reload);

// States.
enum : std::uint8_t {
    OTA_SETTINGS_NOTIFY = 0,
    OTA_SETTINGS_OPTIONS = 1,
    OTA_SETTINGS_DETAILS = 2,
    OTA_SETTINGS_STORE = 3,
    OTA_SETTINGS_SAVED_NOTE = 4,
    OTA_SETTINGS_REPLACE_QUESTION = 5,
    OTA_SETTINGS_REPLACE_LIST = 6,
    OTA_SETTINGS_REPLACE_CONFIRM = 7,
    OTA_SETTINGS_REPLACED_NOTE = 8,
    OTA_SETTINGS_DISCARD_QUESTION = 9,
    OTA_SETTINGS_DISCARDED_NOTE = 10,
    OTA_SETTINGS_ALL_USED_NOTE = 11,
    OTA_SETTINGS_ALL_USED_QUESTION = 12,
    OTA_SETTINGS_INVALID_NOTE = 13,
    OTA_SETTINGS_INVALID_QUESTION = 14,
    OTA_SETTINGS_STORE_REPLACE = 15,
    OTA_SETTINGS_ACTIVATE_AFTER_REPLACE = 16,
    OTA_SETTINGS_ACTIVATE_AFTER_SAVE = 17,
    OTA_SETTINGS_VALIDATE = 18,
    OTA_SETTINGS_ACTIVATE = 19,
    OTA_SETTINGS_ACTIVATED_NOTE = 20,
    OTA_SETTINGS_OVERWRITE_CONFIRM = 21,
    OTA_SETTINGS_PIN_QUERY = 22,
    OTA_SETTINGS_VERIFY = 23,
    OTA_SETTINGS_WRONG_PIN_NOTE = 24,
    OTA_SETTINGS_PIN_BLOCKED_NOTE = 25,
    OTA_SETTINGS_REJECTED_NOTE = 26,
    OTA_SETTINGS_END = 27,
};

// Keys of the soft notification (the owner's 0x7227 notifications).
constexpr OocWord OTA_SETTINGS_KEY_END = 0x3C;
constexpr OocWord OTA_SETTINGS_KEY_OPTIONS = 0x3D;
constexpr OocWord OTA_SETTINGS_KEY_BACK = 0x3E;

// Security types of the entries' security record.
constexpr std::uint32_t OTA_SETTINGS_NETWORK_PIN = 0;
constexpr std::uint32_t OTA_SETTINGS_USER_PIN = 1;

// PIN entries allowed in all.
constexpr std::uint8_t OTA_SETTINGS_PIN_TRIES = 3;
constexpr unsigned OTA_SETTINGS_PIN_MAX = 10;

// Texts.
enum : std::uint16_t {
    OTA_TXT_VIEW = 3220,
    OTA_TXT_SAVE = 3215,
    OTA_TXT_DISCARD = 3214,
    OTA_TXT_OPTIONS_TITLE = 2006,
    OTA_TXT_SELECT = 2776,
    OTA_TXT_EXIT = 2746,
    OTA_TXT_SAVE_KEY = 2774,
    OTA_TXT_BACK = 2731,
    OTA_TXT_REPLACE_KEY = 2773,
    OTA_TXT_OK = 2765,
    OTA_TXT_YES = 2795,
    OTA_TXT_NO = 2763,
    OTA_TXT_RECEIVED = 1430,
    OTA_TXT_SAVED = 1372,
    OTA_TXT_REPLACE_QUESTION = 1421,
    OTA_TXT_NO_NAME = 1406,
    OTA_TXT_REPLACE_SET = 1422,
    OTA_TXT_REPLACED = 1370,
    OTA_TXT_DISCARD_QUESTION = 1420,
    OTA_TXT_DISCARDED = 1361,
    OTA_TXT_ALL_USED = 1396,
    OTA_TXT_ALL_USED_QUESTION = 1424,
    OTA_TXT_INVALID = 1399,
    OTA_TXT_INVALID_QUESTION = 1423,
    OTA_TXT_ACTIVATE_QUESTION = 1415,
    OTA_TXT_FIRST_ACTIVATED = 1371,
    OTA_TXT_ACTIVATED = 1349,
    OTA_TXT_OVERWRITE_BROWSING = 1417,
    OTA_TXT_OVERWRITE_MESSAGING = 1418,
    OTA_TXT_PIN_PROMPT = 1410,
    OTA_TXT_WRONG_PIN = 1385,
    OTA_TXT_PIN_BLOCKED = 1384,
    OTA_TXT_REJECTED = 1398,
    OTA_TXT_TYPE_LINE = 1380,
    OTA_TXT_TYPE_BROWSING = 1377,
    OTA_TXT_TYPE_MESSAGING = 1378,
    OTA_TXT_NAME_LINE = 3226,
};

// An options menu row: (text id, choice); a zero text ends the menu.
struct OtaMenuItem {
    std::uint16_t text;
    std::uint8_t choice;
};
constexpr std::uint8_t OTA_CHOICE_VIEW = 0, OTA_CHOICE_SAVE = 1, OTA_CHOICE_DISCARD = 2;

struct BrowserSettOta {
    const OocClass* cls;
    OptListDelegStart* options;        // while a list is open
    void* optionsDialog;
    ConfqDelegStart* confirm;          // while a query is open
    void* confirmDialog;
    ucs2_char* confirmText;            // its formatted text, or null
    text_viewer_help_req* viewer;      // while the details are shown
    void* viewerDialog;
    ucs2_char* viewerTitle;
    ucs2_char* viewerText;
    void* owner;
    BrowserSettOtaDone done;
    std::uint8_t state;
    std::uint8_t lastChoice;
    std::uint32_t type;                // listing type: the first entry's
    std::uint8_t target;
    std::uint8_t capacity;
    std::uint8_t result;
    ProvSettingsEntry* list;
    ProvSettingsEntry* cursor;
    QueryParams* query;
    char16_t pin[OTA_SETTINGS_PIN_MAX + 1];
    std::uint8_t firstProvisioning;
    std::uint16_t pinLength;
    std::uint8_t pinAttempts;
    std::uint8_t pinReturn;            // the state a cancelled query returns to
    std::uint8_t counts[2];            // entries of types 0 and 1
    std::uint8_t present[2];
    std::uint8_t occupied[2];
    std::uint8_t overwrite[2];
    std::uint8_t overwriteCount;
    std::uint8_t overwriteCursor;
    // Beside the panel's fields: the menu in force, the replace list's
    // sets and names, the PIN as key bytes and the notification's block.
    const OtaMenuItem* menu;
    std::uint8_t listSets[OPT_DELEG_ITEMS_MAX_COUNT];
    ucs2_char* listNames[OPT_DELEG_ITEMS_MAX_COUNT];
    std::uint8_t pinKey[OTA_SETTINGS_PIN_MAX];
    AttrWord notification[4];
};

extern const OocClass BrowserSett_OTA_Class;
extern const OtaMenuItem OTA_SETTINGS_MAIN_MENU[];
extern const OtaMenuItem OTA_SETTINGS_REDUCED_MENU[];

// Starts the panel for `owner` with the entries of a received document
// (taken over: freed by the panel). With a panel already running the list
// is freed at once and nothing else happens.
void BrowserSett_OTA_Start(void* owner, BrowserSettOtaDone done, std::uint32_t reserved, std::uint32_t type,
                           ProvSettingsEntry* list);
// The panel's share of the owner's 0x7227 notifications: true when the key
// of the panel's soft notification was taken.
bool BrowserSett_OTASettingsPanelResponse(void* owner, OocWord code, OocWord value, OocWord extra);
// The running panel, or null.
BrowserSettOta* BrowserSett_OTA_Instance();
