// The phonebook's find function, two applications of the UI task:
//   - mfind_appApplication (object 0xA7, made at start-up): started from the
//     Contacts menu (its find row 799, or another code of ours, which may
//     first ask for a search text on its own search panel), or by a key
//     pressed in the phonebook menu; and the idle screen's location
//     shortcut: one to three digits and '#' typed on the idle screen read
//     that location of the SIM phonebook and put its number into the idle
//     editor;
//   - mfindApplication, the find delegate (one at a time): runs the
//     phonebook browser, and for the chosen entry opens the entry view or
//     dials its number, reopening the browser until the user leaves; then
//     reports once to its owner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NumberChooser.h"
#include "contacts_frame.h"
#include "mbr_browser.h"
#include "sm_runtime.h"
#include "ucs2.h"

// ---- Objects, events, menu ----

constexpr std::uint16_t MFIND_APP_OBJECT = 0xA7;
constexpr std::uint16_t MFIND_MENU_FIND = 799;            // the Contacts menu's find row (0x031F)
constexpr std::uint16_t MFIND_START = 0x9880;             // (MfindStart*, 0, initial key)
constexpr std::uint16_t MFIND_START_SHORT = 0x9881;       // (MfindShortStart*)
constexpr std::uint16_t MFIND_RESULT = 0x9882;            // to the owner: (MfindResult*), owner frees it
constexpr std::uint16_t MFIND_SETTINGS_BLOCK = 6;         // the settings store's block with the text entry mode
constexpr std::uint16_t MFIND_LOCATION_MAX_TEXT = 49;     // units of the idle editor's text looked at

// Texts.
constexpr std::uint16_t MFIND_TXT_TITLE = 2086, MFIND_TXT_LABEL_1 = 2738, MFIND_TXT_LABEL_2_PLAIN = 2746,
                        MFIND_TXT_SELECT = 2731, MFIND_TXT_ADM_1 = 2768, MFIND_TXT_EMPTY_LOCATION = 2471,
                        MFIND_TXT_NO_NUMBER = 2310, MFIND_TXT_FAILED = 928, MFIND_TXT_RESERVED = 2231,
                        MFIND_TXT_UNREADABLE = 2532, MFIND_TXT_EMPTY = 2491, MFIND_TXT_NOT_FOUND = 2468,
                        MFIND_TXT_PROMPT = 2754, MFIND_TXT_SEARCH_HINT = 2478, MFIND_TXT_SEARCH_BACK = 2748;

// ---- Records (pointer-sized references) ----

struct MfindStart {
    std::uint32_t label_choice;   // 0: the browser's label_2 is 2746, else 2731
    std::uint32_t backward;       // 1: the first list read runs backward
    std::uint32_t empty_search;   // 1: the browser opens with an empty search field
    ucs2_char search_text[52];
};

struct MfindShortStart {
    std::uint8_t label_choice;
    std::uint8_t group;           // the browser's filter value
    std::uintptr_t title;         // text id or UCS-2 text
};

// Result codes.
enum : std::uint32_t { MFIND_HANDLED = 0, MFIND_LEFT = 1, MFIND_EXIT = 2, MFIND_FAILED = 3 };
struct MfindResult {
    std::uint32_t code;
    std::int32_t error;           // with MFIND_FAILED: the browser's error
};

// ---- The static application ----

// States.
enum : std::uint8_t {
    MFIND_APP_NONE = 0, MFIND_APP_CHECKING_CALLS = 1, MFIND_APP_READING = 2, MFIND_APP_EMPTY_NOTE = 3,
    MFIND_APP_IDLE = 4, MFIND_APP_FINDING = 5, MFIND_APP_READING_SETTING = 6, MFIND_APP_SEARCH_PANEL = 7,
};
constexpr std::uint8_t MFIND_MENU_READY = 4;
// Own events the messages become.
constexpr std::uint16_t MFIND_EV_CALLS = 0x8464, MFIND_EV_READ = 0x8465, MFIND_EV_SETTING_IND = 0x8468,
                        MFIND_EV_MENU2 = 0x8469;
// Panel content of the search panel.
constexpr std::uint8_t MFIND_CONTENT_SEARCH = 7;
// Search panel notifications.
enum : std::uint16_t { MFIND_NTF_END = 244, MFIND_NTF_BACK = 254, MFIND_NTF_DONE = 255, MFIND_NTF_TEXT = 256,
                       MFIND_NTF_BACKWARD = 292, MFIND_NTF_FORWARD = 293 };

struct mfind_appApplication {
    GenApp g;  // g.state is the application's state above
    SM_StateStackN<3> stack;
    std::uint16_t work;
    void* find_deleg;
    MfindStart* find_params;
    ucs2_char* typed_text;
    std::uint16_t location;
    std::uint16_t initial_key;
    std::uint16_t menu_code;
    std::uint8_t note_value;
    std::uint8_t own_search;
    std::uint8_t text_entry_mode;
    std::uint8_t menu_state;
};

void mfind_appApplication_create(std::uint16_t object);
mfind_appApplication* mfind_appApplication_instance();
void mfind_appApplication_forget();

// The search panel (layout 557: prompt, search text, soft key).
extern const PANEL_DEFINITION mfind_search_panel;

// The idle screen's location shortcut: the location typed as one to three
// digits followed by '#' (the text's first `n` units, at most 49), or -1.
int mfind_location_of(const ucs2_char* text, unsigned n);
// The number text of a read reply's entry: 1 with a non-empty number (its
// text into `out`, up to `cap` - 1 units and a terminator), 0 with an
// entry without one, -1 without an entry (or an unreadable reply).
int mfind_reply_number(const std::uint8_t* payload, ucs2_char* out, unsigned cap);

// ---- The find delegate ----

enum : std::uint8_t {
    MFIND_ENDED = 0, MFIND_BROWSING = 1, MFIND_WAITING_BROWSER = 2, MFIND_ERROR_NOTE = 3, MFIND_VIEWING = 4,
    MFIND_DIALLING = 5, MFIND_NO_NUMBER_NOTE = 6, MFIND_CREATED = 7,
};

struct mfindApplication {
    GenApp g;
    SM_StateStackN<3> stack;
    std::uint16_t work;
    void* adm_deleg;
    void* browser;
    MfindResult* result_rec;
    MbrListStart* browse_params;
    MbrFindStart* browse_params2;
    AdmStart* adm_params;
    std::uint16_t pos_location;
    const MfindStart* params;
    const MfindShortStart* params2;
    MbrPosition* position;
    kmf_sb_node* entry;
    std::uint16_t have_position;
    std::uint16_t initial_key;
    std::uint8_t variant;
    std::uint8_t pos_changed;
    std::uint8_t pos_memory;
    std::uint8_t note_value2, note_value;
    std::uint8_t dial_result;
};

// Null while a find delegate exists; owners pass object number 0.
void* mfindApplication_create(OocWord object, void* owner);
bool mfind_exists();
// The note text of a browser failure's error (0: the failure note C 928).
std::uint16_t mfind_error_text(int error);
