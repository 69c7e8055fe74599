// smshndlrApplication: the messaging applications' delegate around the SMS
// memory server (resource 0x14). An owner creates it, sends it one job with
// its start block and gets the job's answer once, with an answer block that
// becomes the owner's; then the handler deletes itself. It has no panel of
// its own: it shows its notes through PanelApp and drives the common
// dialogs it needs.
//
// Jobs: 0x8822 saves a message (room check, optional questions, a folder
// chosen when no place is given, time stamp, reference number, part-by-part
// write, result note) and answers 0x8826; 0x8823 saves a message under a
// name, offering to delete a stored message when the memory is full, and
// answers 0x8827; 0x8820 picks a phonebook entry's text or one of its
// numbers (the phonebook browser, an options list, the number chooser) and
// answers 0x8824; 0x8821 picks a stored message of memory 5 (the folder
// chooser, the read, optionally the message reader) and answers 0x8825.
// The folder chooser, the phonebook browser, the number chooser and the
// message reader exist once at a time; while one is busy the handler tries
// it again every 4 ticks.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

struct SmsMessage;

constexpr std::uint16_t SMSHNDLR_PICK_TEXT = 0x8820;
constexpr std::uint16_t SMSHNDLR_PICK_MESSAGE = 0x8821;
constexpr std::uint16_t SMSHNDLR_SAVE = 0x8822;
constexpr std::uint16_t SMSHNDLR_SAVE_NAMED = 0x8823;
constexpr std::uint16_t SMSHNDLR_TEXT_ANSWER = 0x8824;
constexpr std::uint16_t SMSHNDLR_MESSAGE_ANSWER = 0x8825;
constexpr std::uint16_t SMSHNDLR_SAVE_ANSWER = 0x8826;
constexpr std::uint16_t SMSHNDLR_NAMED_ANSWER = 0x8827;
constexpr std::uint16_t SMSHNDLR_DELETE = 0x8460;

// Outcomes, the first field of every answer.
constexpr std::uint8_t SMSHNDLR_DONE = 0;
constexpr std::uint8_t SMSHNDLR_DECLINED = 1;
constexpr std::uint8_t SMSHNDLR_CANCELLED = 2;
constexpr std::uint8_t SMSHNDLR_FAILED = 3;

// ---- Start blocks (the owner's; read at the start) ----

// 0x8820: not read.
struct SmshndlrPickTextStart {
    std::uint32_t unused;
};

// 0x8821: the folder chooser's kind (1 or 2) and whether the picked message
// is shown in the message reader first.
struct SmshndlrPickMessageStart {
    std::uint8_t chooser_kind;
    std::uint8_t show_in_reader;
    std::uint8_t unused[10];
};

// 0x8822.
struct SmshndlrSaveStart {
    std::uint16_t memory;        // memory code; 0: the user chooses a folder
    std::uint16_t location;      // 0: a new message; else the one it replaces
    std::uint8_t folder;         // status byte of the write; 0 gives 7
    std::uint8_t confirm_first;  // ask before saving at the given place
    std::uint8_t time_stamp;     // stamp the message with the clock
    std::uint8_t silent;         // no notes, no questions
    std::uint8_t chooser_memory; // the folder chooser's wider view
    const SmsMessage* message;   // copied; never changed
};

// 0x8823.
struct SmshndlrNamedSaveStart {
    const ucs2_char* name;     // proposed name (at most 40 characters) or null
    std::uint8_t ask_name;     // ask for the name first
    std::uint8_t notes;        // 0: silent
    const SmsMessage* message; // copied; never changed
};

// ---- Answer blocks (the owner's after the answer) ----

// 0x8824: when the outcome is not 0 only the outcome is filled in.
struct SmshndlrTextAnswer {
    std::uint8_t outcome;
    std::uint8_t entry_memory;
    std::uint16_t entry_location;
    std::uint8_t number_kind;
    ucs2_char* text;  // the picked text's copy
};

// 0x8825.
struct SmshndlrMessageAnswer {
    std::uint8_t outcome;
    std::uint16_t location;
    SmsMessage* message;  // the message read
};

// 0x8826: always filled in.
struct SmshndlrSaveAnswer {
    std::uint8_t outcome;
    std::uint16_t saved_memory;
    std::uint16_t saved_location;
};

// 0x8827.
struct SmshndlrNamedAnswer {
    std::uint8_t outcome;
    std::uint16_t memory;
    std::uint16_t location;
};

// Each does nothing for null.
void smshndlr_text_answer_free(SmshndlrTextAnswer* answer);
void smshndlr_message_answer_free(SmshndlrMessageAnswer* answer);
void smshndlr_save_answer_free(SmshndlrSaveAnswer* answer);
void smshndlr_named_answer_free(SmshndlrNamedAnswer* answer);

// The handler for `owner`, or null while one exists.
void* smshndlrApplication_create(OocWord unused, void* owner);

extern const OocClass smshndlrApplication_Class;

// Readers of the servers' replies (`n` bytes at `reply`). The memory
// status 0x09: the phone memory's free places (total less used); the
// browse reply 0x0D: its entry count (as the memory server sends it, low
// byte first); the reference reply 0x2B: the free reference number. Each
// false, with 0, when the reply lacks what it reads. The read reply 0x23:
// a new message (the caller's), or null.
bool smshndlr_status_free(const std::uint8_t* reply, std::uint32_t n, std::uint16_t* free_count);
bool smshndlr_browse_count(const std::uint8_t* reply, std::uint32_t n, std::uint16_t* count);
bool smshndlr_reference(const std::uint8_t* reply, std::uint32_t n, std::uint16_t* reference);
SmsMessage* smshndlr_read_reply(const std::uint8_t* reply, std::uint32_t n);

// Flags of the handler (bits of its flags byte), as tests read them.
constexpr std::uint8_t SMSHNDLR_FLAG_TIME_STAMP = 0x01;
constexpr std::uint8_t SMSHNDLR_FLAG_READER = 0x02;
constexpr std::uint8_t SMSHNDLR_FLAG_SILENT = 0x04;
constexpr std::uint8_t SMSHNDLR_FLAG_DELETED_FIRST = 0x08;
constexpr std::uint8_t SMSHNDLR_FLAG_SAVED_PARTLY = 0x10;
constexpr std::uint8_t SMSHNDLR_FLAG_CUT_TO_THREE = 0x20;

// The handler's flags byte; 0 when none runs.
std::uint8_t smshndlr_flags();
// The text of the note the handler shows (a text id or its formatted
// string), null when it shows none; the running handler, or null.
const ucs2_char* smshndlr_note();
void* smshndlr_instance();
// The running handler's retry timer (its user byte is 1) and the ticks of
// a retry it waits for (4, or 0 when none); 0 when none runs.
std::uint32_t smshndlr_timer();
std::uint8_t smshndlr_retry_pending();

// Texts.
constexpr std::uint16_t SMSHNDLR_TXT_NO_ROOM = 0x08C7;
constexpr std::uint16_t SMSHNDLR_TXT_PICTURE_FAILED = 0x0419;
constexpr std::uint16_t SMSHNDLR_TXT_SAVED_IN = 0x044C;
constexpr std::uint16_t SMSHNDLR_TXT_OUTBOX = 0x0462;
constexpr std::uint16_t SMSHNDLR_TXT_ARCHIVE = 0x045C;
constexpr std::uint16_t SMSHNDLR_TXT_SAVED = 0x0A3E;
constexpr std::uint16_t SMSHNDLR_TXT_SAVED_PARTLY = 0x0449;
constexpr std::uint16_t SMSHNDLR_TXT_NAMED_SAVED = 0x02AA;
constexpr std::uint16_t SMSHNDLR_TXT_NAMED_SAVED_DELETED = 0x02AB;
constexpr std::uint16_t SMSHNDLR_TXT_ROOM_PARTLY = 0x046A;
constexpr std::uint16_t SMSHNDLR_TXT_CONFIRM_SAVE = 0x046E;
constexpr std::uint16_t SMSHNDLR_TXT_MEMORY_FULL = 0x02BB;
constexpr std::uint16_t SMSHNDLR_TXT_NAME_PROMPT = 0x02B9;
