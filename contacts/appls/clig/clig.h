// The phonebook's caller groups in the UI task.
//   - cligApplication: a delegate (one instance at a time) that lists the
//     five caller groups (the phonebook server's memory 16, locations 1 to
//     5), assigns one entry to a group or takes it out of every group
//     (entry mode, 0x9A70), picks a group (0x9A71) or opens a group's
//     settings (0x9A72): its name, ringing tone, logo flag and logo. It
//     reports one CligResult with 0x9A73 to its owner, which frees it.
//   - cligctrlApplication (object 0xA5 of the UI task's start table, made on
//     demand): the Contacts menu's Caller groups; starts the delegate in
//     settings mode and closes the menus (0x06) unless the user went back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contacts_frame.h"
#include "gdi.h"
#include "kmf_params.h"
#include "opt_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "wgt_anim.h"
#include "ucs2.h"

// ---- Events ----

constexpr std::uint16_t CLIG_START_ENTRY = 0x9A70;     // (CligStart*)
constexpr std::uint16_t CLIG_START_PICK = 0x9A71;
constexpr std::uint16_t CLIG_START_SETTINGS = 0x9A72;
constexpr std::uint16_t CLIG_RESULT = 0x9A73;          // to the owner: (CligResult*), the owner frees it
// Phonebook replies turned into own events: read, field write, field erase.
constexpr std::uint16_t CLIG_EV_READ = 0x8467, CLIG_EV_WRITE = 0x8468, CLIG_EV_ERASE = 0x8469;
// The tone server's tone list reply.
constexpr std::uint16_t CLIG_EV_TONE_LIST = 0x8471;
constexpr std::uint8_t CLIG_RES_TONE = 0x1F;

// Result codes.
constexpr std::uint32_t CLIG_DONE = 0, CLIG_BACK = 1, CLIG_EXIT = 2, CLIG_FAILED = 3;
constexpr std::uint8_t CLIG_GROUPS = 5, CLIG_NO_GROUP = 6;
constexpr std::uint8_t CLIG_NOT_STORED = 0x80;  // a field location: not stored

// Texts.
constexpr std::uint16_t CLIG_TXT_LIST_TITLE = 2039, CLIG_TXT_NO_GROUP = 1760, CLIG_TXT_REMOVED = 1759,
                        CLIG_TXT_ADDED = 1756, CLIG_TXT_FULL = 1841, CLIG_TXT_NAME_CHANGED = 944,
                        CLIG_TXT_SOFT_SELECT = 2731, CLIG_TXT_SOFT_BACK = 2776, CLIG_TXT_NAME = 1755,
                        CLIG_TXT_TONE = 1762, CLIG_TXT_LOGO = 1753, CLIG_TXT_MEMBERS = 1764,
                        CLIG_TXT_NO_TONE = 2911, CLIG_TXT_SHOWN = 1768, CLIG_TXT_HIDDEN = 1767,
                        CLIG_TXT_VIEW = 1769, CLIG_TXT_LOGO_TITLE = 2037, CLIG_TXT_NAME_PROMPT = 1757,
                        CLIG_TXT_NAME_SAVED = 1758, CLIG_TXT_NAME_TAKEN = 1734, CLIG_TXT_TONE_SAVED = 1763,
                        CLIG_TXT_LOGO_ON = 1765, CLIG_TXT_LOGO_OFF = 1766, CLIG_TXT_BUSY = 2231,
                        CLIG_TXT_REMOVE_MEMBER = 1761, CLIG_TXT_ADD_MEMBER = 1747, CLIG_TXT_MEMBERS_LABEL = 2767,
                        CLIG_TXT_ADD_LABEL = 2726, CLIG_TXT_MEMORY_FAILED = 2532, CLIG_TXT_NO_ENTRIES = 2491,
                        CLIG_TXT_NO_MEMBERS = 422, CLIG_TXT_NOTHING_TO_ADD = 2468, CLIG_TXT_ALL_MEMBERS = 421,
                        CLIG_TXT_NO_NUMBER = 2310;
// A group's default name in lists (1..5, 6 no group), title and logo graphic (1..5).
std::uint16_t clig_default_name(std::uint8_t group);
std::uint16_t clig_default_title(std::uint8_t group);
std::uint32_t clig_default_logo(std::uint8_t group);

// States.
enum : std::uint8_t {
    CLIG_S_FINISHED = 0,
    CLIG_S_PICTURE = 7,
    CLIG_S_READ_ENTRY = 5,
    CLIG_S_FLAG_WRITE = 6,
    CLIG_S_WRITE_ENTRY = 8,
    CLIG_S_ERASE_ENTRY = 9,
    CLIG_S_NAME_ERASE = 10,
    CLIG_S_NAME_EDIT = 11,
    CLIG_S_REREAD = 12,
    CLIG_S_NAME_WRITE = 13,
    CLIG_S_OPTIONS = 14,
    CLIG_S_LOAD = 15,
    CLIG_S_LIST = 16,
    CLIG_S_LIST_CLOSING = 17,
    CLIG_S_SETTINGS_READ = 18,
    CLIG_S_TONE_ERASE = 19,
    CLIG_S_TONE_BROWSER = 20,
    CLIG_S_TONE_NAME_WAIT = 21,
    CLIG_S_TONE_WRITE = 22,
    CLIG_S_IDLE = 23,
    CLIG_S_NOTE = 24,
    CLIG_S_TIMER_WAIT = 25,   // the zero-length wait before a browse
    CLIG_S_BROWSING = 26,
    CLIG_S_CALLING = 27,
};
// Modes.
constexpr std::uint8_t CLIG_MODE_ENTRY = 1, CLIG_MODE_PICK = 2, CLIG_MODE_SETTINGS = 3;

// The start record of 0x9A70: the entry's field list (the sequence
// sub-block, the starter's) or null, with its memory and location.
struct CligStart {
    kmf_sb_node* entry;
    std::uint8_t memory;
    std::int16_t location;
};
struct TonebrParams;
struct MbrFindStart;
struct MbrPosition;

// The result record of 0x9A73.
struct CligResult {
    std::uint32_t code;
    std::uint8_t group;           // with CLIG_DONE
    std::uint8_t field_location;  // with CLIG_DONE
};

// One item of the group table.
struct CligGroupItem {
    const ucs2_char* name;  // the default text, or `owned`
    ucs2_char* owned;       // exactly when location is not 0x80
    std::uint8_t location;  // of the stored name field
};

// A caller-group record's fields as the phonebook keeps them (the
// sub-blocks' bytes in host order).
struct CligLogo {
    std::uint8_t location;  // 0x80 none
    std::uint8_t width, height, extra;
    std::uint16_t length;   // data bytes
    std::uint8_t data[126];
};
struct CligGroupRecord {
    bool has_name;
    std::uint8_t name_location;
    ucs2_char name[11];           // at most 10 characters
    std::uint8_t shown_location;  // 0x80 with shown 1 when absent
    std::uint8_t shown;
    std::uint8_t tone_location;   // 0x80 with id and kind 0xFFFF when absent
    std::uint32_t tone_id, tone_kind;
    CligLogo logo;
};
// The fields of a record's sequence sub-block (null: all absent).
CligGroupRecord clig_group_record(const kmf_sb_node* seq);
// The stored logo converted for the display ({bits, 0, width, height}, the
// bits a new block the caller frees), when its width x height bits fit its
// data length and 126 bytes; false otherwise (the default graphic then).
bool clig_logo_convert(const CligLogo& logo, GDI_PICTURE* out);

// A phonebook reply: its status sub-block's status, 0 without one; 0xFF for
// an unreadable message.
std::uint8_t clig_reply_status(const std::uint8_t* payload);

struct cligApplication {
    GenApp g;
    SM_StateStackN<6> stack;
    std::uint8_t mode;
    std::uint8_t group;           // 1..5, 6 no group
    std::uint8_t field_location;
    std::uint8_t with_none;
    std::uint8_t item_count;
    std::uint8_t highlight;
    std::uint8_t list_kind;       // 2 group list, 3 settings list
    std::uint8_t setting;         // the settings list's chosen item
    std::uint8_t list_select;     // the last selection's kind
    std::uint8_t load_index;
    std::uint8_t note_next;       // what follows the note
    std::uint8_t cover_shown;
    std::uint8_t own_entry;       // entry read by the application itself
    std::uint8_t entry_memory;
    std::int16_t entry_location;
    std::uint8_t options_outcome;
    std::uint8_t options_choice;
    std::uint32_t result_code;
    CligGroupItem groups[6];
    kmf_sb_node* entry;           // the entry's field list
    CligGroupRecord open;         // the open group's record
    GDI_PICTURE picture;          // the converted logo (its bits ours)
    ANIM_STATIC_PIXMAP pixmap;    // the picture panel's record of it
    AttrWord note_attrs[3];
    AttrWord title_text[3];
    AttrWord number_text[3];
    ucs2_char number_digits[5];
    ucs2_char title_buffer[11];
    ucs2_char name_buffer[11];
    ucs2_char row_text[6][40];
    void* options;
    void* query;
    void* tone_browser;
    TonebrParams* tone_params;    // while the tone browser runs
    std::uint32_t new_tone_id, new_tone_kind;
    ucs2_char* tone_name;         // the open group's tone name (owned), or null
    ucs2_char* new_tone_name;     // the chosen tone's name until it is stored
    OptListDelegStart* options_params;
    QueryParams query_params;
    // The members' flows.
    std::uint8_t options_kind;    // 0 the logo menu, 1 the member menu
    std::uint8_t member_items;    // the member menu's item count (2, or 1: add only)
    std::uint8_t browse_add;      // 0 the members browse, 1 the add browse
    std::uint8_t add_from_empty;  // back from the add browse: the members browse
    std::uint8_t no_members;      // the members browse came back without an entry
    std::uint8_t dial_answer;     // the dialler's last answer
    std::uint16_t browses;        // browsers started
    void* browser;
    MbrFindStart* browser_params; // while the browser runs
    MbrPosition* browser_position;  // the previous members browse's position, or null
};

extern const OocClass cligApplication_Class;
void* cligApplication_create(OocWord object, void* owner);
// The running instance, else null (tests).
cligApplication* clig_instance();

// The list panel's own commands and notifications.
enum : std::uint16_t {
    CLIG_CMD_ROW_TEXT = 200,  // rows 0..5: (0, text)
    CLIG_CMD_HEADING = 206,   // (0, text)
    CLIG_NTF_UP = 210, CLIG_NTF_DOWN = 211, CLIG_NTF_SELECT = 212, CLIG_NTF_BACK = 213, CLIG_NTF_EXIT = 214,
    CLIG_NTF_NOTE_ENDED = 65,
    CLIG_NTF_PICTURE_BACK = 158, CLIG_NTF_PICTURE_EXIT = 160,
    CLIG_CMD_PICTURE = 166,
};
extern const PANEL_DEFINITION clig_list_panel;
extern const PANEL_DEFINITION clig_picture_panel;

// ---- The menu's control ----

constexpr std::uint16_t CLIGCTRL_OBJECT = 0xA5;
// The Contacts menu's Caller groups row.
constexpr std::uint16_t CLIGCTRL_MENU_CODE = 0x003B;
struct cligctrlApplication {
    GenApp g;
    void* clig;
    CligResult* clig_result;
    std::uint8_t state;       // 0 not started, 1 idle, 2 caller groups running
    std::uint8_t menu_state;  // gates the menu server's activation
    AttrWord note_attrs[3];   // the busy note's text record
};
extern const OocClass cligctrlApplication_Class;
void cligctrlApplication_create(std::uint16_t object);
cligctrlApplication* cligctrlApplication_instance();
void cligctrlApplication_forget();
