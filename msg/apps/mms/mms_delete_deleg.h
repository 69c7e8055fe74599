// The MMS delete dialog: removes one stored message (mode 6) or the
// messages of a folder the user chooses (mode 7) and reports one result to
// its starter.
//
// Mode 6 asks whether to delete the message, removes it under the wait
// panel and shows a confirmation (or, after a failure, an information)
// note. Mode 7 lists the four MMS folders, asks whether to empty the chosen
// one (and, when it holds unread or undelivered-report messages, whether
// to keep those), removes its messages, shows the note and offers the
// folder list again. The wait panel stays at least 200 ticks, until both
// the store has answered and the timer has run out; the End key during a
// removal ends the dialog with 2 once the store has answered, without a
// note.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "gen_app.h"
#include "note_panels.h"
#include "ooc.h"
#include "opt_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

class MessageReference;

// Start block of 0x8960 (copied).
struct MmsDeleteStart {
    std::uint8_t mode;            // MMS_DELETE_MODE_*
    MessageReference* message;    // mode 6: the message to remove
};

constexpr std::uint8_t MMS_DELETE_MODE_ONE = 6;
constexpr std::uint8_t MMS_DELETE_MODE_FOLDER = 7;

constexpr std::uint16_t MMS_DELETE_START = 0x8960;
// To the starter: result (MMS_DELETE_*), total removed (16-bit).
constexpr std::uint16_t MMS_DELETE_RESULT = 0x8961;

constexpr OocWord MMS_DELETE_BACK = 1;
constexpr OocWord MMS_DELETE_END = 2;
constexpr OocWord MMS_DELETE_DONE = 3;
constexpr OocWord MMS_DELETE_FAILED = 4;

// Any number of instances; the first argument is not used.
void* mms_delete_delegApplication_create(OocWord unused, void* owner);

// ---- The dialog's own events (the store's answers) ----
constexpr std::uint16_t MMS_DELETE_EV_VIEW_UPDATED = 0x8469;
constexpr std::uint16_t MMS_DELETE_EV_VIEW_FAILED = 0x846A;
constexpr std::uint16_t MMS_DELETE_EV_REMOVE_COMPLETED = 0x846B;   // a folder's messages
constexpr std::uint16_t MMS_DELETE_EV_REMOVE_FAILED = 0x846C;      // (failure code)
constexpr std::uint16_t MMS_DELETE_EV_MESSAGE_REMOVED = 0x846D;    // one message

// ---- States ----
enum : std::uint8_t {
    MMS_DELETE_IDLE = 1,
    MMS_DELETE_CONFIRM = 2,
    MMS_DELETE_BACKWAIT = 3,
    MMS_DELETE_ENDWAIT = 4,
    MMS_DELETE_LIST = 5,
    MMS_DELETE_OKWAIT = 6,
    MMS_DELETE_REFRESH = 7,
    MMS_DELETE_SHOWNOTE = 8,
    MMS_DELETE_SINGLE = 9,  // the removal under the wait panel
};

// Return points of the state stack.
enum : std::uint16_t {
    MMS_DELETE_RP_MULTI = 1,
    MMS_DELETE_RP_SHOWNOTE = 2,
    MMS_DELETE_RP_SINGLE = 3,
    MMS_DELETE_RP_CONF_DCR = 4,
    MMS_DELETE_RP_CONF_MULTI = 5,
    MMS_DELETE_RP_LISTFOLDERS = 6,
    MMS_DELETE_RP_REQUEST_MULTI = 7,
    MMS_DELETE_RP_NOTELOST = 8,
    MMS_DELETE_RP_CONFIRM_SINGLE = 9,
    MMS_DELETE_RP_REQUEST_SINGLE = 10,
};

// The least time the wait panel shows, in ticks of 5 ms.
constexpr std::uint16_t MMS_DELETE_WAIT_TICKS = 200;
// The result byte while the store works.
constexpr std::uint8_t MMS_DELETE_RUNNING = 0xFF;

// Text ids.
enum : std::uint16_t {
    MMS_DELETE_TXT_INBOX = 1120,
    MMS_DELETE_TXT_OUTBOX = 460,
    MMS_DELETE_TXT_SENT = 1122,
    MMS_DELETE_TXT_DRAFTS = 461,
    MMS_DELETE_TXT_LIST_TITLE = 1065,
    MMS_DELETE_TXT_SELECT = 2776,
    MMS_DELETE_TXT_BACK = 2731,
    MMS_DELETE_TXT_OK = 2765,
    MMS_DELETE_TXT_ONE_QUESTION = 2579,
    MMS_DELETE_TXT_FOLDER_QUESTION = 398,   // %U the folder's name
    MMS_DELETE_TXT_KEEP_INBOX = 1133,
    MMS_DELETE_TXT_KEEP_OTHER = 879,
    MMS_DELETE_TXT_NO = 2763,
    MMS_DELETE_TXT_YES = 2795,
    MMS_DELETE_TXT_DELETING_ONE = 2603,
    MMS_DELETE_TXT_DELETING = 1068,
    MMS_DELETE_TXT_DELETED_ONE = 2602,
    MMS_DELETE_TXT_DELETED = 2624,
    MMS_DELETE_TXT_NOT_DONE = 2317,
};

// The wait panel's commands: the text, the mode value, the cancel key.
constexpr std::uint16_t MMS_DELETE_CMD_WAIT_TEXT = 0x11A;
constexpr std::uint16_t MMS_DELETE_CMD_WAIT_MODE = 0x11B;
constexpr std::uint16_t MMS_DELETE_CMD_WAIT_KEY = 0x101;
constexpr OocWord MMS_DELETE_WAIT_MODE = 0x800000AA;
// Panel notifications: the End key on the wait panel, a note gone.
constexpr std::uint16_t MMS_DELETE_NTF_END = 0xF4;
constexpr std::uint16_t MMS_DELETE_NTF_NOTELOST = 0x41;

// ---- The instance ----
struct mms_delete_delegApplication {
    GenApp g;                          // answer: 0 one message, 1 folder, 2 the keep question
    SM_StateStackN<3> stack;
    void* query;                       // the confirmation query started last
    void* options;                     // the options list started last
    text_param* note;                  // the result note's record
    ConfQueryStruct* query_block;      // freed when the query answers
    OptListDelegStart* options_request;  // freed when the list has ended
    MmsDeleteStart start;
    OocWord query_result;
    const ucs2_char* key_a;
    const ucs2_char* prompt;           // a text id, or the built prompt (prompt_allocated)
    const ucs2_char* key_b;
    OocWord note_code;
    OocWord failure;
    std::uint16_t total;
    std::uint16_t dcr_count;           // status-4 messages of the folder being emptied
    std::uint8_t result;               // MMS_DELETE_RUNNING while the store works
    std::uint8_t folder_index;         // chosen in the list, preselected when it shows again
    std::uint8_t prompt_allocated;
    std::uint8_t keep_dcr;
    std::uint8_t folder_kind;
    std::uint8_t end_pending;
    std::uint8_t request_pending;      // 1 until the least wait time has passed
    std::uint8_t options_answer;       // 1 back, 2 exit, 3 chosen
    std::uint8_t terminate_pending;    // dismissed while the store works: freed once it has answered
};

extern const OocClass mms_delete_delegApplication_Class;

// Instances alive (tests).
unsigned mms_delete_deleg_live();
