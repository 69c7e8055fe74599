// The MMS folder dialog: the messages of one MMS folder as a list; the
// chosen one opens in the viewer. Its start block, modes and results are
// in mms_deleg_dialogs.h (the save and send delegates start it too).
//
// The owner creates it, sends MMS_FOLDER_START with a MmsFolderStart (copied)
// and gets one result, MMS_FOLDER_RESULT (result code, read count), before
// the dialog terminates itself. In mode 4 the dialog takes the preselect
// reference over: it deletes it once it has looked it up in the folder.
//
// Each row shows an icon by the message's status and a text: the subject,
// else the name the phonebook holds for the address (looked up row by row
// with the phonebook's read request), else the address; text 863 without
// either.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "mms_deleg_dialogs.h"
#include "mms_view_deleg.h"
#include "note_panels.h"
#include "ooc.h"
#include "opt_app.h"
#include "panel.h"
#include "sm_runtime.h"
#include "ucs2.h"

class Folder;
class MessageStorage;
class MessagesView;

// Any number of instances.
void* mms_folder_delegApplication_create(OocWord unused, void* owner);

// The viewer the dialog starts (default mms_view_delegApplication_create;
// none restores it). For tests that stand in for the viewer.
void mms_folder_viewer_create_set(MmsDialogCreate create);

// ---- States ----
enum : std::uint8_t {
    FOLDER_IDLE = 1,
    FOLDER_SEARCH_PANEL = 2,
    FOLDER_OPENING = 3,
    FOLDER_LOOKUP_EMAIL = 4,
    FOLDER_LOOKUP_NUMBER = 5,
    FOLDER_LIST = 6,
    FOLDER_NOTE = 7,
    FOLDER_CHOICE_BACK = 8,
    FOLDER_CHOICE_EXIT = 9,
    FOLDER_CHOICE = 10,
    FOLDER_CHOICE_OK = 11,
    FOLDER_UPDATING = 12,
    FOLDER_EMPTY_BACK = 13,
    FOLDER_EMPTY_EXIT = 14,
    FOLDER_EMPTY_OK = 15,
    FOLDER_EMPTY = 16,
    FOLDER_VIEWER_ENDING = 17,
    FOLDER_VIEWER = 18,
    FOLDER_MARKING = 19,
    FOLDER_LIST_OPENING = 20,
};

// ---- Events the dialog sends itself (the message engine's completions) ----
constexpr std::uint16_t MMS_FOLDER_EV_VIEW_UPDATED = 0x8468;
constexpr std::uint16_t MMS_FOLDER_EV_VIEW_FAILED = 0x8469;       // (failure code)
constexpr std::uint16_t MMS_FOLDER_EV_STATUS_FAILED = 0x846C;     // (failure code)
constexpr std::uint16_t MMS_FOLDER_EV_STATUS_SAVED = 0x846D;

// ---- Message statuses and row icons ----
constexpr std::uint32_t MMS_STATUS_UNREAD = 4;
constexpr std::uint32_t MMS_STATUS_READ = 5;
constexpr std::uint32_t MMS_FOLDER_ICON_1 = 0x80000079;
constexpr std::uint32_t MMS_FOLDER_ICON_2 = 0x8000007A;
constexpr std::uint32_t MMS_FOLDER_ICON_3 = 0x80000086;
constexpr std::uint32_t MMS_FOLDER_ICON_UNREAD = 0x80000077;
constexpr std::uint32_t MMS_FOLDER_ICON_READ = 0x80000078;
std::uint32_t mms_folder_icon_of(std::uint32_t status);

// Longest addresses looked up in the phonebook.
constexpr std::uint32_t MMS_FOLDER_NUMBER_LOOKUP_MAX = 48;
constexpr std::uint32_t MMS_FOLDER_EMAIL_LOOKUP_MAX = 60;
// How a row's address is looked up: not at all, as a number (a PLMN
// address: the number without its type, at most 48 characters), as an
// e-mail address (any other, at most 60 characters). `shown` (when given)
// receives the row's text as a new block (the number without its type, or
// the address), none for no address.
enum : std::uint8_t { MMS_FOLDER_LOOKUP_NONE = 0, MMS_FOLDER_LOOKUP_NUMBER = 1, MMS_FOLDER_LOOKUP_EMAIL = 2 };
std::uint8_t mms_folder_lookup_kind(const ucs2_char* address, ucs2_char** shown);
// The name (field 7) of the first record of a phonebook read answer (a
// received KMF payload), as a new block; none without a record or a name,
// or for an answer that does not parse.
ucs2_char* mms_folder_answer_name(const std::uint8_t* payload);
// Phonebook read request header bytes: order kind of a number and of an
// e-mail address.
constexpr std::uint8_t MMS_FOLDER_ORDER_NUMBER = 3;
constexpr std::uint8_t MMS_FOLDER_ORDER_EMAIL = 9;

// The wait before the folder is read (ticks), with its timer purpose.
constexpr std::uint16_t MMS_FOLDER_OPEN_TICKS = 50;
constexpr std::uint8_t MMS_FOLDER_TIMER_OPEN = 3;

// ---- Panels: commands and notifications ----
enum : std::uint16_t {
    // The wait panel.
    MMS_FOLDER_CMD_WAIT_TEXT = 0x11A,
    MMS_FOLDER_CMD_WAIT_MODE = 0x11B,
    MMS_FOLDER_CMD_WAIT_SHOW = 0x101,
    // The list panel.
    MMS_FOLDER_CMD_TITLE = 0x94,
    MMS_FOLDER_CMD_RANGE = 0x97,
    MMS_FOLDER_CMD_ROW = 0x98,
    MMS_FOLDER_CMD_WINDOW = 0x9A,
    MMS_FOLDER_CMD_POSITION = 0x9B,
    MMS_FOLDER_CMD_COUNT = 0x9C,
    MMS_FOLDER_CMD_ROW_TEXT = 0x9D,
    MMS_FOLDER_CMD_SHOW = 0x9E,
    MMS_FOLDER_CMD_KEY_A = 0x9F,
    MMS_FOLDER_CMD_KEY_B = 0xA0,
    // Notifications.
    MMS_FOLDER_NTF_BACK = 0x92,
    MMS_FOLDER_NTF_SELECT = 0x93,
    MMS_FOLDER_NTF_RELEASE = 0xA1,
    MMS_FOLDER_NTF_FOCUS = 0xA2,
    MMS_FOLDER_NTF_WINDOW = 0xA3,
    MMS_FOLDER_NTF_VALUE = 0xA4,
    MMS_FOLDER_NTF_ROWS = 0xA5,
    MMS_FOLDER_NTF_END = 0xA6,
    MMS_FOLDER_NTF_NOTE_ENDED = 0x41,
    MMS_FOLDER_NTF_END_KEY = 0xF4,
    MMS_FOLDER_NTF_SEARCH = 0x11C,
};
// Kinds of 0xA1: a window record, a UCS-2 string.
constexpr OocWord MMS_FOLDER_RELEASE_WINDOW = 0x7290;
constexpr OocWord MMS_FOLDER_RELEASE_TEXT = 0x7296;
constexpr OocWord MMS_FOLDER_WAIT_MODE = 0x800000AA;
constexpr OocWord MMS_FOLDER_COUNT_KIND = 0xC070;
constexpr OocWord MMS_FOLDER_POSITION_KIND = 0xC005;

// The panels: the wait panel (text above, End key 0xF4), the search panel
// (0x11C once it is shown), the list panel (title, two soft keys; select,
// back and End notify 0x93, 0x92 and 0xA6).
extern const PANEL_DEFINITION mms_folder_wait_panel;
extern const PANEL_DEFINITION mms_folder_search_panel;
extern const PANEL_DEFINITION mms_folder_list_panel;

// A row as the list panel gets it with command 0x98.
struct MmsFolderRow {
    std::uint16_t kind;    // 0xA9
    std::uint16_t marker;  // 0x7DCB
    const ucs2_char* text;
    std::uint32_t icon;
    std::uint32_t zero;
};
// The window record of command 0x9A: `count` entries, each pointing to the
// empty row record.
struct MmsFolderWindow {
    std::uint32_t start;
    std::uint16_t count;
    const MmsFolderRow** entries;
};

// ---- Text ids ----
enum : std::uint16_t {
    MMS_FOLDER_TXT_INBOX = 850,
    MMS_FOLDER_TXT_OUTBOX = 456,
    MMS_FOLDER_TXT_SENT = 457,
    MMS_FOLDER_TXT_DRAFTS = 399,
    MMS_FOLDER_TXT_CHOICE_INBOX = 2610,
    MMS_FOLDER_TXT_CHOICE_OUTBOX = 462,
    MMS_FOLDER_TXT_CHOICE_SENT = 464,
    MMS_FOLDER_TXT_CHOICE_DRAFTS = 463,
    MMS_FOLDER_TXT_CHOICE_TITLE = 1086,
    MMS_FOLDER_TXT_EMPTY = 1959,
    MMS_FOLDER_TXT_NO_ADDRESS = 863,
    MMS_FOLDER_TXT_OPENING = 2630,
    MMS_FOLDER_TXT_REREADING = 1051,
    MMS_FOLDER_TXT_NOT_DONE = 2317,
    MMS_FOLDER_TXT_SELECT = 2776,
    MMS_FOLDER_TXT_BACK = 2731,
    MMS_FOLDER_TXT_OPEN_NEW_KEY = 2746,
    MMS_FOLDER_TXT_OK = 2765,
};

// ---- The instance ----
struct mms_folder_delegApplication {
    GenApp g;
    SM_StateStackN<5> stack;
    void* viewer;                   // the viewer started last
    void* options;                  // the options list started last
    OptListDelegStart* options_request;
    MmsViewStart* viewer_block;
    MmsFolderStart start;
    MessageStorage* store;
    Folder* folder;
    MessagesView* view;
    MessageReference* preselect;    // the dialog's own
    MessageReference* current;      // the view's
    std::uint32_t current_status;
    MessageReference* returned;     // handed back by the viewer (the dialog's own)
    std::uint32_t result;
    std::uint32_t counter;          // window request's count; the search's folder counter
    std::int32_t focused;
    std::int32_t last_index;
    std::uint32_t* icons;           // one per row
    ucs2_char** texts;              // one per row, the dialog's
    ucs2_char* lookup_address;
    ucs2_char* looked_up_name;
    std::uint32_t row_cursor;
    OocWord released_kind, released_data;
    const ucs2_char* row_text;
    MmsFolderRow* row_record;       // the last row sent (one of `records`)
    MmsFolderRow* records;          // one per row
    ucs2_char** retired_texts;      // rows a closing panel may still read
    std::uint32_t* retired_icons;
    MmsFolderRow* retired_records;
    std::uint32_t retired_count;
    MmsFolderWindow* window;        // the last window record sent
    std::uint32_t window_start;
    OocWord note_code;
    OocWord failure_code;
    std::uint32_t build_index;      // the row being built
    std::uint8_t read_count;
    std::uint8_t folder_index;
    std::uint8_t exit_kind;
    std::uint8_t reread;
    std::uint8_t empty;
    std::uint8_t row_count;
    std::uint8_t preselect_pending;
    std::uint8_t lookups_stopped;
    std::uint8_t chosen_folder;
    std::uint8_t mode;
    std::uint8_t end_pending;
    std::uint8_t update_result;     // 0xFF running, 1 done, 2 failed
    std::uint8_t viewer_result;
    std::uint8_t viewer_mode;
    std::uint8_t searching;         // the folders are searched for messages
    std::uint8_t position_shown;    // the position indicator is up
    std::uint8_t lookups_sent;      // phonebook requests of this dialog
    MmsFolderRow empty_row;
    ucs2_char position_text[12];
    AttrWord position_record[3];    // the position indicator's text record
    AttrWord title_record[3];       // the list's title
    text_param note;
};

// The text of row i (text 863 for a row without subject and address);
// none outside the rows.
const ucs2_char* mms_folder_row_text(const mms_folder_delegApplication* d, std::uint32_t i);

extern const OocClass mms_folder_delegApplication_Class;

// The viewer's mode for a message of `status` in the dialog's folder.
std::uint8_t mms_folder_viewer_mode(std::uint8_t mode, std::uint8_t folder_index, std::uint32_t status);
