// The MMS compose dialog: writes or edits one MMS message (a UTF-8 text
// part, one image, the subject) in the common text editor and sends, saves
// or previews it. Its start block and modes are in mms_deleg_dialogs.h
// (the send delegate starts it too).
//
// One instance at a time: the create function gives none while one lives.
// The owner sends MMS_COMPOSE_START with a pointer to a ComposeStart
// (copied) and hears MMS_COMPOSE_RESULT once (result code, pointer to the
// MessageReference* slot of the message) just before the dialog ends
// itself. A reference the save dialog handed over is the owner's once it
// takes it out of the slot (setting the slot to none); one left there is
// deleted when the dialog ends.
//
// Everything runs in the UI task. The text buffer, the option table and the
// subject copy exist once, as the dialog does.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "mms_deleg_dialogs.h"
#include "note_panels.h"
#include "ooc.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint32_t MMS_COMPOSE_MAX_TEXT = 1000;
constexpr std::uint32_t MMS_COMPOSE_MAX_SIZE = 46080;
// The longest subject a start block gives, in characters.
constexpr std::uint32_t MMS_COMPOSE_MAX_SUBJECT = 40;
// The number query's and the subject query's lengths.
constexpr std::uint16_t MMS_COMPOSE_ADDRESS_MAX = 48;

// ---- Results to the owner ----
constexpr OocWord MMS_COMPOSE_LEFT = 1;      // the editor was left; the text discarded
constexpr OocWord MMS_COMPOSE_EXIT = 2;      // End key or an exit answer
constexpr OocWord MMS_COMPOSE_SAVED = 4;     // saved from the option list
constexpr OocWord MMS_COMPOSE_CLOSED = 5;    // closed otherwise

// ---- Option codes of the editor's option list ----
enum : std::uint16_t {
    MMS_COMPOSE_OPT_SEND_PREPARED = 1,
    MMS_COMPOSE_OPT_SEND_NUMBER = 2,
    MMS_COMPOSE_OPT_SEND_EMAIL = 3,
    MMS_COMPOSE_OPT_PREVIEW = 5,
    MMS_COMPOSE_OPT_REMOVE_TEXT = 6,
    MMS_COMPOSE_OPT_INSERT_IMAGE = 7,
    MMS_COMPOSE_OPT_REMOVE_IMAGE = 10,
    MMS_COMPOSE_OPT_SAVE = 13,
    MMS_COMPOSE_OPT_INSERT_MENU = 14,
    MMS_COMPOSE_OPT_CLOSE = 15,
};
constexpr unsigned MMS_COMPOSE_OPTIONS_MAX = 16;

// ---- Text ids ----
enum : std::uint16_t {
    MMS_COMPOSE_TXT_TITLE_EDIT = 863,
    MMS_COMPOSE_TXT_TITLE_NEW = 1108,
    MMS_COMPOSE_TXT_SEND_PREPARED = 2650,
    MMS_COMPOSE_TXT_SEND_NUMBER = 870,
    MMS_COMPOSE_TXT_SEND_EMAIL = 869,
    MMS_COMPOSE_TXT_PREVIEW = 1989,
    MMS_COMPOSE_TXT_INSERT_IMAGE = 450,
    MMS_COMPOSE_TXT_REMOVE_TEXT = 2636,
    MMS_COMPOSE_TXT_REMOVE_IMAGE = 452,
    MMS_COMPOSE_TXT_SAVE = 2649,
    MMS_COMPOSE_TXT_INSERT_MENU = 622,
    MMS_COMPOSE_TXT_CLOSE = 2642,
    MMS_COMPOSE_TXT_SELECT = 2776,
    MMS_COMPOSE_TXT_BACK = 2731,
    MMS_COMPOSE_TXT_OK = 2765,
    MMS_COMPOSE_TXT_NO = 2763,
    MMS_COMPOSE_TXT_YES = 2795,
    MMS_COMPOSE_TXT_EDIT = 2748,
    MMS_COMPOSE_TXT_OPTIONS = 2768,
    MMS_COMPOSE_TXT_FIND = 2086,
    MMS_COMPOSE_TXT_USE_NAME = 2612,
    MMS_COMPOSE_TXT_USE_NUMBER_TYPED = 2154,
    MMS_COMPOSE_TXT_DETAILS = 2639,
    MMS_COMPOSE_TXT_SUBJECT = 1118,
    MMS_COMPOSE_TXT_OTHER_FIELD = 2723,
    MMS_COMPOSE_TXT_ADDRESS_PROMPT = 2155,
    MMS_COMPOSE_TXT_SUBJECT_PROMPT = 2599,
    MMS_COMPOSE_TXT_SELECT_IMAGE = 798,
    MMS_COMPOSE_TXT_SAVE_QUESTION = 400,
    MMS_COMPOSE_TXT_REMOVE_QUESTION = 448,  // %U the image's name
    MMS_COMPOSE_TXT_ADDED = 446,
    MMS_COMPOSE_TXT_REMOVED = 447,
    MMS_COMPOSE_TXT_SUBJECT_SET = 1101,
    MMS_COMPOSE_TXT_NOT_DONE = 2317,
    MMS_COMPOSE_TXT_SOURCE_FAILED = 574,
    MMS_COMPOSE_TXT_NOT_IMAGE = 949,
    MMS_COMPOSE_TXT_TOO_LARGE = 449,        // %U the excess in kB
    MMS_COMPOSE_TXT_NO_PHONEBOOK = 2468,
};

// ---- States (the awaited dialog) ----
enum : std::uint8_t {
    MMS_COMPOSE_S_NONE = 0,
    MMS_COMPOSE_S_WAITING = 1,
    MMS_COMPOSE_S_STARTING = 2,
    MMS_COMPOSE_S_EDITING = 3,
    MMS_COMPOSE_S_OPTION_PENDING = 4,
    MMS_COMPOSE_S_SELECTING_FILE = 5,
    MMS_COMPOSE_S_NOTE = 6,
    MMS_COMPOSE_S_REMOVE_QUESTION = 7,
    MMS_COMPOSE_S_SAVING = 8,
    MMS_COMPOSE_S_SENDING = 9,
    MMS_COMPOSE_S_PREVIEW = 10,
    MMS_COMPOSE_S_INSERT_MENU = 11,
    MMS_COMPOSE_S_PHONEBOOK = 12,
    MMS_COMPOSE_S_CONTACT_MENU = 13,
    MMS_COMPOSE_S_CONTACT_FIELDS = 14,
    MMS_COMPOSE_S_ADDRESS_QUERY = 15,
    MMS_COMPOSE_S_SUBJECT_QUERY = 16,
    MMS_COMPOSE_S_DETAILS = 17,
    MMS_COMPOSE_S_SENDING_ON_EXIT = 18,
    MMS_COMPOSE_S_SAVE_QUESTION = 19,
    MMS_COMPOSE_S_SAVING_ON_EXIT = 20,
};

// What a note is for (its return).
enum : std::uint8_t {
    MMS_COMPOSE_NOTE_NONE = 0,
    MMS_COMPOSE_NOTE_START_ADDED = 1,
    MMS_COMPOSE_NOTE_START_FAILED = 2,
    MMS_COMPOSE_NOTE_OBJECT_ADDED = 3,
    MMS_COMPOSE_NOTE_OBJECT_FAILED = 4,
    MMS_COMPOSE_NOTE_IMAGE_REMOVED = 5,
    MMS_COMPOSE_NOTE_SUBJECT_SET = 6,
    MMS_COMPOSE_NOTE_PHONEBOOK_ERROR = 7,
};

// The sub-dialogs it starts.
enum : std::uint8_t {
    MMS_COMPOSE_D_FIELDS = 0,
    MMS_COMPOSE_D_BLANK,
    MMS_COMPOSE_D_CONFQ,
    MMS_COMPOSE_D_EDITOR,
    MMS_COMPOSE_D_FILE_SELECT,
    MMS_COMPOSE_D_PHONEBOOK,
    MMS_COMPOSE_D_DETAILS,
    MMS_COMPOSE_D_SAVE,
    MMS_COMPOSE_D_SEND,
    MMS_COMPOSE_D_VIEWER,
    MMS_COMPOSE_D_OPTLIST,
    MMS_COMPOSE_D_QUERY,
    MMS_COMPOSE_D_COUNT = 14,
};

// The argument blocks it fills (phone memory blocks).
enum : std::uint8_t {
    MMS_COMPOSE_B_EDITOR = 0,
    MMS_COMPOSE_B_NOTE,
    MMS_COMPOSE_B_SEND,
    MMS_COMPOSE_B_CONFQ,
    MMS_COMPOSE_B_SAVE,
    MMS_COMPOSE_B_VIEWER,
    MMS_COMPOSE_B_QUERY_TEXT,
    MMS_COMPOSE_B_QUERY,
    MMS_COMPOSE_B_FILTER,
    MMS_COMPOSE_B_FILE_SELECT,
    MMS_COMPOSE_B_PHONEBOOK,
    MMS_COMPOSE_B_OPTLIST,
    MMS_COMPOSE_B_DETAILS,
    MMS_COMPOSE_B_MARK1,
    MMS_COMPOSE_B_MARK2,
    MMS_COMPOSE_B_FIELDS,
    MMS_COMPOSE_B_COUNT = 16,
};

// Timer purpose: the option chosen waits one tick under the blank screen.
constexpr std::uint8_t MMS_COMPOSE_TIMER_OPTION = 4;
// The indicators: the image and the sound indicator.
constexpr std::uint16_t MMS_COMPOSE_INDICATOR_IMAGE = 0x2A;
constexpr std::uint16_t MMS_COMPOSE_INDICATOR_SOUND = 0x3E;

struct MbrPosition;  // the phonebook browser's place to reopen at

struct mms_compose_delegApplication {
    GenApp g;  // answer: the outcome selector 0 to 3
    SM_StateStackN<6> stack;
    void* dialogs[MMS_COMPOSE_D_COUNT];
    void* blocks[MMS_COMPOSE_B_COUNT];
    ComposeStart start;
    MessageReference* reported;      // reported to the owner
    std::uint32_t media_type;        // of the file being inserted
    MmsMessage* message;
    std::uint32_t result;            // 1, 2, 4 or 5; 3 internally
    std::uint8_t* object_content;    // engine heap, until the message takes it
    std::uint32_t object_file;
    ucs2_char* object_name;          // engine heap
    std::uint32_t object_length;
    ucs2_char* note_text;            // engine heap
    std::uint32_t confirmation_answer;
    ucs2_char* removal_text;         // engine heap
    std::uint32_t blank_argument;    // 1
    ucs2_char* text_at_start;        // mode 1; engine heap
    std::uint32_t selected_file;
    std::uint32_t media_filter;      // 0x20000
    std::uint32_t filter_count;      // 2
    MbrPosition* phonebook_position;  // of the contact picked last; phone memory block
    const ucs2_char* address_kind;   // 2612 or 2154
    ucs2_char* picked_address;       // engine heap
    void* field_result;
    OocWord note_answer;
    std::uint16_t contact_location;
    std::uint8_t option_index;
    std::uint8_t send_requested;
    std::uint8_t modified;
    std::uint8_t last_result;
    std::uint8_t creation_mode;
    std::uint8_t clear_text;
    std::uint8_t list_index;
    std::uint8_t contact_memory;
    std::uint8_t saved_list_index;
    std::uint8_t note_purpose;       // MMS_COMPOSE_NOTE_*
    std::uint8_t list_kind;          // the options list shown: 0 insert menu, 1 contact menu
    std::uint8_t owns_reported;      // the reported reference came from the save dialog
    std::uint32_t file_code;         // the file selection's stored outcome
    std::uint32_t viewer_code;
    std::uint32_t details_code;
    std::uint32_t save_code;
};

extern const OocClass mms_compose_delegApplication_Class;

// None while an instance lives.
void* mms_compose_delegApplication_create(OocWord unused, void* owner);

// ---- What the instance shares (one set, as only one instance lives) ----
// The text buffer (MMS_COMPOSE_MAX_TEXT units and a terminator).
ucs2_char* mms_compose_text_buffer();
// The option codes of the editor's list as last built, and their count.
const std::uint16_t* mms_compose_option_codes(unsigned* count);
// The subject copy (none without a subject) and the default title.
const ucs2_char* mms_compose_subject_copy();
const ucs2_char* mms_compose_default_title();
// The instance alive, or none.
mms_compose_delegApplication* mms_compose_instance();
