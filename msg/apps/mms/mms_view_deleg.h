// The MMS viewer: shows one message page by page (header screen, text
// pages in its own panel, media through the media player) and offers what
// can be done with it.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "mms_delete_deleg.h"
#include "mms_deleg_dialogs.h"
#include "mms_details_deleg.h"
#include "mm_player_deleg.h"
#include "mms_present.h"
#include "ooc.h"
#include "panel.h"

class MessageReference;
class MmsMessage;
struct OptListDelegStart;
struct MmsSendRequest;

// Start block of 0x8902 (copied).
struct MmsViewStart {
    MessageReference* reference;  // or none
    MmsMessage* message;          // or none: loaded by reference
    std::uint32_t folder_kind;    // 1 to 10
};

// Owner to viewer.
constexpr std::uint16_t MMS_VIEW_CONTINUE = 0x8900;
constexpr std::uint16_t MMS_VIEW_CLOSE = 0x8901;
constexpr std::uint16_t MMS_VIEW_START = 0x8902;
// Viewer to owner: final result (code, pointer to the MessageReference*
// slot of the message), then MMS_VIEW_ENDED.
constexpr std::uint16_t MMS_VIEW_RESULT = 0x8903;
// Viewer to owner: a question (1 retrieve, 2 drop the notification); the
// owner answers MMS_VIEW_CONTINUE or MMS_VIEW_CLOSE.
constexpr std::uint16_t MMS_VIEW_REQUEST = 0x8904;
constexpr std::uint16_t MMS_VIEW_ENDED = 0x8906;

// Result codes of MMS_VIEW_RESULT and MMS_VIEW_REQUEST: the message was
// deleted (result) or drop the notification (question); saved by the
// compose dialog (result) or retrieve it (question); back from a message
// of the single new message (MMS_VIEW_BACK_NEW) or from elsewhere
// (MMS_VIEW_BACK); exit.
constexpr OocWord MMS_VIEW_DELETED = 2;
constexpr OocWord MMS_VIEW_QUESTION_DROP = 2;
constexpr OocWord MMS_VIEW_SAVED = 1;
constexpr OocWord MMS_VIEW_QUESTION_RETRIEVE = 1;
constexpr OocWord MMS_VIEW_BACK_NEW = 3;
constexpr OocWord MMS_VIEW_EXIT = 4;
constexpr OocWord MMS_VIEW_BACK = 5;

// Any number of instances.
void* mms_view_delegApplication_create(OocWord unused, void* owner);

// ---- The presentation panel ----

// Commands: the title (a constant record, the note record {3, text
// property, title}); the total lines and the current line (0xC070, 0xC005
// and the number); the text style table (0x3006, table); the text of the
// page, the left and the right soft key (0x3004 and the text); the page
// shown from its end; scrolled down or up; leaving the panel (the
// constant record).
enum : std::uint16_t {
    MMS_VIEW_CMD_LEAVE = 0x93,
    MMS_VIEW_CMD_TITLE = 0x94,
    MMS_VIEW_CMD_RIGHT = 0x96,
    MMS_VIEW_CMD_LEFT = 0x97,
    MMS_VIEW_CMD_TOTAL = 0x9A,
    MMS_VIEW_CMD_LINE = 0x9B,
    MMS_VIEW_CMD_TEXT = 0x9D,
    MMS_VIEW_CMD_FROM_END = 0x9E,
    MMS_VIEW_CMD_DOWN = 0x9F,
    MMS_VIEW_CMD_UP = 0xA0,
    MMS_VIEW_CMD_STYLE = 0xA1,
};
// Notifications: options (left soft key), back (right soft key, clear),
// exit (End), scroll (a: 1 down, else up; up and down keys), page (a: 1
// next, 255 previous; right and left keys).
enum : std::uint16_t {
    MMS_VIEW_NTF_OPTIONS = 0x90,
    MMS_VIEW_NTF_BACK = 0x91,
    MMS_VIEW_NTF_EXIT = 0x92,
    MMS_VIEW_NTF_SCROLL = 0xA2,
    MMS_VIEW_NTF_PAGE = 0xA3,
    MMS_VIEW_NTF_NOTE_ENDED = 0x41,
};
// Child widgets.
enum : std::uint16_t {
    MMS_VIEW_CHILD_TITLE = 1,
    MMS_VIEW_CHILD_POSITION = 2,
    MMS_VIEW_CHILD_TEXT = 3,
    MMS_VIEW_CHILD_LEFT = 4,
    MMS_VIEW_CHILD_RIGHT = 5,
};
extern const PANEL_DEFINITION mms_view_panel;
constexpr OocWord MMS_VIEW_PARENT = 0;  // an application screen, under the dialogs it starts

// ---- Texts ----
enum : std::uint16_t {
    MMS_VIEW_TXT_RESEND = 2648,       // option 17
    MMS_VIEW_TXT_SEND = 2650,         // 18
    MMS_VIEW_TXT_DELETE = 860,        // 3
    MMS_VIEW_TXT_TO_NUMBER = 870,     // 8
    MMS_VIEW_TXT_TO_EMAIL = 869,      // 9
    MMS_VIEW_TXT_REPLY = 2647,        // 111
    MMS_VIEW_TXT_FORWARD_NUMBER = 862,  // 13
    MMS_VIEW_TXT_FORWARD_EMAIL = 861,   // 14
    MMS_VIEW_TXT_EDIT = 2640,         // 16
    MMS_VIEW_TXT_RETRIEVE = 2649,     // 2
    MMS_VIEW_TXT_DROP = 857,          // 4
    MMS_VIEW_TXT_DETAILS = 2639,      // 5
    MMS_VIEW_TXT_SAVE_SOUND = 868,    // 1
    MMS_VIEW_TXT_SAVE_IMAGE = 867,    // 7
    MMS_VIEW_TXT_SELECT = 2776,       // the options list's first soft key
    MMS_VIEW_TXT_LOAD_EXPIRED = 458,  // load failure 4 in folder kind 8
    MMS_VIEW_TXT_LOAD_FAILED = 2317,
};

// ---- Option codes ----
enum : std::uint8_t {
    MMS_VIEW_OPT_NONE = 0,
    MMS_VIEW_OPT_SAVE_SOUND = 1,
    MMS_VIEW_OPT_RETRIEVE = 2,
    MMS_VIEW_OPT_DELETE = 3,
    MMS_VIEW_OPT_DROP = 4,
    MMS_VIEW_OPT_DETAILS = 5,
    MMS_VIEW_OPT_SAVE_IMAGE = 7,
    MMS_VIEW_OPT_TO_NUMBER = 8,
    MMS_VIEW_OPT_TO_EMAIL = 9,
    MMS_VIEW_OPT_FORWARD_NUMBER = 13,
    MMS_VIEW_OPT_FORWARD_EMAIL = 14,
    MMS_VIEW_OPT_EDIT = 16,
    MMS_VIEW_OPT_RESEND = 17,
    MMS_VIEW_OPT_SEND = 18,
    MMS_VIEW_OPT_REPLY = 111,
};
// The option code table of the list built last: the viewer's list entry i
// at i + MMS_VIEW_OPTIONS_AT, the player's entry i at i.
constexpr unsigned MMS_VIEW_OPTIONS_AT = 3;
constexpr unsigned MMS_VIEW_OPTION_CODES = 24;
const std::uint8_t* mms_view_option_codes();

// ---- States ----
enum : std::uint8_t {
    MMS_VIEW_WAITING = 1,
    MMS_VIEW_LOADING = 2,
    MMS_VIEW_HEADER = 3,
    MMS_VIEW_PANEL = 4,
    MMS_VIEW_PLAYER = 5,
    MMS_VIEW_OPTIONS = 6,
    MMS_VIEW_DETAILS = 7,
    MMS_VIEW_DELETING = 8,
    MMS_VIEW_FILE_SAVE = 9,
    MMS_VIEW_SENDING = 10,
    MMS_VIEW_COMPOSING = 11,
    MMS_VIEW_ASKING = 12,
    MMS_VIEW_NOTE = 13,
    MMS_VIEW_STOPPING = 14,
    MMS_VIEW_UI_SERVICE = 15,
};

// Timer purposes.
constexpr std::uint8_t MMS_VIEW_TIMER_STOP_PLAYER = 12;
constexpr std::uint8_t MMS_VIEW_TIMER_NEXT_PART = 22;

// The UI-service indication of the panel server (resource 0x0E, 0x54),
// turned into an own event.
constexpr std::uint16_t MMS_VIEW_UI_SERVICE_KEY = 0x0E54;
constexpr std::uint16_t MMS_VIEW_EV_UI_SERVICE = 0x8469;
// The message store's answers to the load.
constexpr std::uint16_t MMS_VIEW_EV_LOADED = 0x846C;
constexpr std::uint16_t MMS_VIEW_EV_LOAD_FAILED = 0x846D;

struct mms_view_delegApplication {
    GenApp g;
    SM_StateStackN<6> stack;
    // Sub-dialogs.
    void* file_save;
    void* compose;
    void* del;
    void* details;
    void* send;
    void* player;
    void* options;
    // Their argument blocks.
    ComposeStart* compose_block;
    MmsDeleteStart* delete_block;
    MmsDetailsStart* details_block;
    MmsPresentation* pres;
    const ucs2_char** player_texts;  // MMS_PLAYER_OPTION_SLOTS text references
    MmsPlayerBlock* player_block;
    MmPlayerRequest player_request;  // what the player is given (it copies it)
    CM_SourceId player_source;       // the part's content, which the request names
    CM_Source* player_hold;          // keeps that content while the player may read it
    MmsFileSaveBlock* file_save_block;
    MmsSendRequest* send_block;
    OptListDelegStart* options_block;
    MmsPage page;
    MmsMessage* message;
    MessageReference* reference;
    MessageReference* saved;  // reported by the compose dialog after saving
    MmsPart* root;
    MmsViewStart start;
    MmsDetailsHeader header;  // the header texts the details dialog gave (owned)
    std::uint32_t load_failure;
    std::uint32_t file_save_result;
    OocWord note_answer;
    std::uint16_t compose_result, delete_result, details_result, send_result;
    std::uint16_t result;
    std::uint16_t file_save_outcome;
    std::uint8_t player_decision;  // 1 once the player has given its result (player_code)
    std::uint32_t player_code;     // the player's end type
    std::uint8_t folder_kind;
    std::uint8_t option17_used;
    std::uint8_t direction;      // 1 forward, 255 backward
    std::uint8_t loaded;         // the message is the viewer's own
    std::uint8_t player_failure; // code the player reported for a part it did not show
    std::uint8_t send_kind;
    std::uint8_t option_index;   // reported by the options list while it is open
    std::uint8_t option_chosen;  // 0 none, 1 chosen, 2 back, 3 exit (the options list's end)
    std::uint8_t header_record;  // the details dialog gave a header record in this header step
    std::uint8_t reloading;      // the load is a reload: the page is recounted
    std::uint8_t after_stop;     // what follows once the player has stopped
    std::uint8_t player_count;   // entries of the player's option list
    // Texts resolved for the panel (texts by id come from a shared buffer).
    ucs2_char title_text[64];
    ucs2_char left_text[32];
    ucs2_char right_text[32];
    ucs2_char page_text[256];
    ucs2_char player_title[64];  // the player's title: the header texts change under it
    AttrWord title_record[3];
    AttrWord note_record[3];  // the load failure note's text record
};

extern const OocClass mms_view_delegApplication_Class;

// Viewers alive (tests: none is left once freed).
unsigned mms_view_live();

// The dialogs the viewer starts; a test may put its own in their place
// (none: the viewer's own).
struct MmsViewDialogs {
    MmsDialogCreate details;
    MmsDialogCreate remove;
    MmsDialogCreate compose;
    MmsDialogCreate file_save;
};
void mms_view_dialogs_use(const MmsViewDialogs* dialogs);
