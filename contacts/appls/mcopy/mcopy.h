// The phonebook's copy menu (mcopyApplication, object 0xB0 of the UI
// task's start table, made at start-up). The menu server starts it with
// the copy row (0x0321): the security code's state decides whether the
// copy sub-menu may open at once; then a direction (931 phone to SIM, 932
// SIM to phone) checks both memories, offers the method (one by one, all,
// for 931 also all with the first number only) and, for all, keep or
// move; a copy-all run reserves both memories, reads the source entry by
// entry and hands each to the copy-one delegate, with a progress panel,
// and shows the counts on a result panel. One by one runs the browser and
// the copy-one delegate in turn.
//
// The copy-one delegate exists once: the copy goes on only when its create
// function gives an instance in Ready that this application owns; else
// note B 2231 and the sub-menu again.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "contacts_frame.h"
#include "mbr_browser.h"
#include "mcopyone.h"
#include "opt_app.h"
#include "ucs2.h"

constexpr std::uint16_t MCOPY_OBJECT = 0xB0;
// Menu codes.
constexpr std::uint16_t MCOPY_CODE_COPY = 0x0321, MCOPY_CODE_TO_SIM = 931, MCOPY_CODE_TO_PHONE = 932;

// States (app_state).
enum : std::uint8_t {
    MCOPY_CONSTRUCTED = 0,
    MCOPY_CHECKING_MEMORY = 1,
    MCOPY_CONFIRMING = 2,
    MCOPY_RESULT = 3,
    MCOPY_COPYING_NEXT = 5,
    MCOPY_BROWSING = 6,
    MCOPY_COPYING_ONE = 7,
    MCOPY_NOTE_AFTER_COPY = 8,
    MCOPY_NOTE_EMPTY = 9,
    MCOPY_NOTE_STATUS = 10,
    MCOPY_STATUS_BOTH = 11,
    MCOPY_STATUS_AFTER_COPY = 12,
    MCOPY_LIST_GONE = 13,
    MCOPY_IN_LIST = 14,
    MCOPY_READING = 15,
    MCOPY_STATUS_SOURCE = 16,
    MCOPY_NOTE_CHECK = 17,
    MCOPY_RELEASING = 18,
    MCOPY_RESERVING = 19,
    MCOPY_CODE_ENTRY = 20,
    MCOPY_NOTE_CODE = 21,
    MCOPY_CODE_STATE = 22,
    MCOPY_SUB_MENU = 23,
    MCOPY_IDLE = 24,
    MCOPY_NOTE_BUSY = 25,  // the copy-one delegate or a dialog could not be made
};
// menu_state values.
constexpr std::uint8_t MCOPY_MENU_IDLE = 24, MCOPY_MENU_SUB = 23, MCOPY_MENU_FLOW = 11;
// run_mode values.
constexpr std::uint8_t MCOPY_RUN_ON = 255, MCOPY_RUN_CANCEL = 0, MCOPY_RUN_STOP = 1, MCOPY_RUN_DONE = 4;
// copy_kind values.
constexpr std::uint16_t MCOPY_KEEP = 935, MCOPY_MOVE = 936;
// Entries handled between two keep-alives of the idle task.
constexpr std::uint32_t MCOPY_KEEPALIVE_EVERY = 30;

// Texts.
constexpr std::uint16_t MCOPY_TXT_BUSY = 2231, MCOPY_TXT_NOT_PRESENT = 2491, MCOPY_TXT_NOT_READY = 2532,
                        MCOPY_TXT_FAILED = 928, MCOPY_TXT_EMPTY = 2468, MCOPY_TXT_FULL = 1841,
                        MCOPY_TXT_CODE = 2379, MCOPY_TXT_ASK_KEEP = 1794, MCOPY_TXT_ASK_MOVE = 2269,
                        MCOPY_TXT_YES = 2765, MCOPY_TXT_BACK = 2731, MCOPY_TXT_SELECT = 2776,
                        MCOPY_TXT_METHOD = 2069, MCOPY_TXT_ONE_BY_ONE = 1798, MCOPY_TXT_ALL = 1797,
                        MCOPY_TXT_ALL_FIRST = 1793, MCOPY_TXT_KEEP_TITLE_ONE = 2071,
                        MCOPY_TXT_KEEP_TITLE_ALL = 2070, MCOPY_TXT_KEEP = 2217, MCOPY_TXT_MOVE = 2216,
                        MCOPY_TXT_BROWSE_TITLE = 2086, MCOPY_TXT_BROWSE_SELECT = 2736,
                        MCOPY_TXT_COPYING = 1800, MCOPY_TXT_MOVING = 2271, MCOPY_TXT_STOP = 2770,
                        MCOPY_TXT_COPIED_1 = 2339, MCOPY_TXT_MOVED_1 = 2340, MCOPY_TXT_COPIED_N = 2296,
                        MCOPY_TXT_MOVED_N = 2297, MCOPY_TXT_NOT_COPIED_1 = 2341, MCOPY_TXT_NOT_MOVED_1 = 2342,
                        MCOPY_TXT_NOT_COPIED_N = 2298, MCOPY_TXT_NOT_MOVED_N = 2299, MCOPY_TXT_DONE_COPY = 1791,
                        MCOPY_TXT_DONE_CHANGED = 1792, MCOPY_TXT_MOVED_CHANGED = 2270, MCOPY_TXT_MOVED = 2477;

// Progress images.
constexpr OocWord MCOPY_IMAGE_FROM_PHONE = 0x80000063, MCOPY_IMAGE_FROM_SIM = 0x80000064;

// The result panel: commands (line 1, line 2) and notifications.
constexpr std::uint16_t MCOPY_RESULT_CMD_LINE1 = 0x92, MCOPY_RESULT_CMD_LINE2 = 0x93;
constexpr std::uint16_t MCOPY_RESULT_NTF_CONTINUE = 0x90, MCOPY_RESULT_NTF_AGAIN = 0x91,
                        MCOPY_RESULT_NTF_LEAVE = 0x94;
// The progress panel's notifications: the exit key cancels, back stops.
constexpr std::uint16_t MCOPY_PROGRESS_NTF_CANCEL = 0xF4, MCOPY_PROGRESS_NTF_STOP = 0xFE;

constexpr unsigned MCOPY_TEXT_UNITS = 50;

struct mcopyApplication {
    GenApp g;
    SM_StateStackN<4> stack;
    void* confirm_deleg;
    void* copy_one_deleg;
    void* options_deleg;
    void* browser;
    ConfqDelegStart* confirm_params;
    McopyoneResult* copy_result;
    McopyoneStart* copy_request;
    ucs2_char* text_copied;        // MCOPY_TEXT_UNITS each
    ucs2_char* text_not_copied;
    AttrWord* note_attrs;          // {3, text attribute, text id}
    OptListDelegStart* options_params;
    std::uint8_t code_state_reply[3];
    const ucs2_char* result_line1;  // null: not shown
    const ucs2_char* result_line2;
    OocWord progress_image;
    std::uint16_t progress_text;
    kmf_sb_node* entry_reply;      // the entry the copy-one delegate is copying
    MbrListStart* browse_params;
    MbrPosition* browse_position;
    std::uint32_t keepalive_count;
    std::uint32_t keepalives;      // idle-task keep-alives set (all runs)
    std::uint16_t copy_kind;
    std::uint16_t copied_count;
    std::uint16_t not_copied_count;
    std::int32_t last_location;    // -1: none
    std::int32_t kept_location;    // -1: none
    std::uint16_t menu_code;
    std::uint16_t total_count;
    std::uint16_t processed_count;
    std::uint16_t first_location;
    std::uint16_t saved_menu_code;
    std::uint16_t shown_copied;    // the counts of the last result panel
    std::uint16_t shown_not_copied;
    std::uint8_t copy_status;      // the last copy-one result's status
    std::uint8_t stopped_full;
    std::uint8_t list_index;
    std::uint8_t first_list_choice;
    std::uint8_t run_mode;
    std::uint8_t request_count;
    std::uint8_t pass_position;
    std::uint8_t first_copy;
    std::uint8_t copy_mode;
    std::uint8_t last_outcome;     // 8 copied, 7 not
    std::uint8_t list_outcome;     // 4 chosen, 5 left, 6 ended by a key
    std::uint8_t list_level;       // 0 method, 1 keep or move
    std::uint8_t recheck_source;
    std::uint8_t menu_byte;
    std::uint8_t menu_state;
    std::uint8_t note_value;       // 1: a note ended with the exit value
    std::uint8_t busy_to_idle;     // after the busy note: 1 idle, 0 the sub-menu
    std::uint8_t empty_notes;      // NoteEmpty: notes shown so far
    std::uint8_t result_panels;    // result panels requested (all runs)
};

extern const OocClass mcopyApplication_Class;

void mcopyApplication_create(std::uint16_t object);
// The static instance once made, else null.
mcopyApplication* mcopyApplication_instance();
// Forgets the static instance (a test's phone that has gone).
void mcopyApplication_forget();

// The result panel's lines for the counts: the not-copied line first when
// both are non-zero; one line (the copied text with its count) when either
// is 0. Texts into `copied` and `not_copied` (MCOPY_TEXT_UNITS each).
void mcopy_result_lines(std::uint16_t copied, std::uint16_t not_copied, bool moving, ucs2_char* copied_text,
                        ucs2_char* not_copied_text, const ucs2_char** line1, const ucs2_char** line2);

// What the copy menu reads of a phonebook reply (memory status 0x04, read
// 0x08, property 0x22): its status sub-block, the memory's capacity and
// used count, the location of the entry read and the memory in use; each
// with whether the reply held it. Unreadable replies give `parsed` false.
struct McopyReply {
    bool parsed = false;
    bool has_status = false;
    std::uint8_t status = 0;
    bool has_memory = false;
    std::uint16_t capacity = 0, used = 0;
    bool has_record = false;
    std::uint16_t location = 0;
    bool has_default_memory = false;
    std::uint8_t default_memory = 0;
};
struct kmf_msg_node;
// Reads the reply's payload `p`; the parsed tree into `*tree` when given
// (the caller frees it), else freed here.
void mcopy_reply_examine(const std::uint8_t* p, McopyReply* out, kmf_msg_node** tree = nullptr);
