// smsemailApplication: writes an e-mail that travels as one short message
// through the operator's e-mail gateway. The user gives an address, a
// subject and a body; the writer sends the three through the sender or
// saves one message whose text is the address, the subject in parentheses
// and the body, with protocol identifier 0x32.
//
// The owner creates it, sends one start (0x8830 to write, 0x8831 to reply
// to a received e-mail) and hears exactly one end (0x8832 or 0x8833) with
// the exit record, which it frees with the matching release operation. The
// writer shows nothing of its own: a blank screen, the queries, the text
// editor, the store handler, the sender, the options list and notes take
// turns. One writer lives at a time: smsemailApplication_create gives null
// while one lives.
//
// The body lives in the SMS applications' shared text buffer
// (sms_shared_text): it is emptied at the end of a run unless the run
// ended with code 2.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

struct SmsMessage;
struct EditDelegStart;

// ---- Events ----
constexpr std::uint16_t SMSEMAIL_WRITE = 0x8830;         // SmsEmailStart
constexpr std::uint16_t SMSEMAIL_REPLY = 0x8831;         // const SmsMessage* to answer
constexpr std::uint16_t SMSEMAIL_WRITE_ENDED = 0x8832;   // SmsEmailExit (the owner's)
constexpr std::uint16_t SMSEMAIL_REPLY_ENDED = 0x8833;   // SmsEmailExit (the owner's)
constexpr std::uint16_t SMSEMAIL_DELETE = 0x8460;

// Start record of 0x8830: the owner's, read while the start event runs
// (the message and the address are copied), so that the owner may free it
// once the send returns.
struct SmsEmailStart {
    std::uint8_t kind;                 // 1: forward (the subject gets the forward prefix)
    std::uint8_t not_an_address;       // 1: `address` is no e-mail address and is asked
    std::uint8_t memory;
    std::uint8_t folder;
    std::uint16_t location;
    std::uint8_t leave_after_sending;  // 1: the run ends once the e-mail is sent
    const SmsMessage* message;         // copied; null for a new message
    const ucs2_char* address;          // or null
};

// Exit codes.
enum : std::uint8_t {
    SMSEMAIL_CODE_BACK = 1,   // back from the first step
    SMSEMAIL_CODE_ENDED = 2,        // the End key or a delegate's end answer
    SMSEMAIL_CODE_SAVED = 3,
    SMSEMAIL_CODE_SAVED_ON_EXIT = 4,  // also an exit with nothing to save
    SMSEMAIL_CODE_SENT = 5,         // sent, and the start asked to leave after sending
};

// The exit record (memory and location only for the codes 3 and 4).
struct SmsEmailExit {
    std::uint8_t code;
    std::uint8_t memory;
    std::uint16_t location;
};
static_assert(sizeof(SmsEmailExit) == 4);

// The owner's release operations (0x8832, 0x8833); each only frees its
// argument and does nothing for null.
void smsemail_write_exit_free(SmsEmailExit* exit);
void smsemail_reply_exit_free(SmsEmailExit* exit);

extern const OocClass smsemailApplication_Class;

// The writer for `owner`, registered under `object` (0 takes a free
// number); null while one lives or without memory.
void* smsemailApplication_create(OocWord object, void* owner);

// Limits.
constexpr std::uint16_t SMSEMAIL_ADDRESS_MAX = 60;
constexpr std::uint16_t SMSEMAIL_SUBJECT_MAX = 20;
constexpr std::uint16_t SMSEMAIL_NUMBER_MAX = 48;

// Characters the body may have with this address and subject in one
// message (160, or 70 when the language or the texts need UCS-2); may be
// negative.
std::int32_t smsemail_body_room(const ucs2_char* address, const ucs2_char* subject, const ucs2_char* body);

// ---- What tests read (the UI task's) ----
void* smsemail_instance();
std::uint8_t smsemail_wait();
// The text of the note it shows (a text id or its formatted string), null
// when none.
const ucs2_char* smsemail_note();
// The text of the note last requested, also one whose end is not awaited.
const ucs2_char* smsemail_last_note();
void* smsemail_delegate(std::uint8_t which);
enum : std::uint8_t {
    SMSEMAIL_DELEG_BLANK = 1, SMSEMAIL_DELEG_EDITOR, SMSEMAIL_DELEG_QUERY, SMSEMAIL_DELEG_LIST,
    SMSEMAIL_DELEG_HANDLER, SMSEMAIL_DELEG_SENDER,
};
const EditDelegStart* smsemail_editor_params();
struct SmshndlrSaveStart;
const SmshndlrSaveStart* smsemail_save_block();
const ucs2_char* smsemail_address();
const ucs2_char* smsemail_subject();
const SmsMessage* smsemail_message();
std::uint8_t smsemail_flags();
constexpr std::uint8_t SMSEMAIL_FLAG_ASK_ADDRESS = 0x01, SMSEMAIL_FLAG_STORED_TEXT = 0x02,
                       SMSEMAIL_FLAG_LEAVE_AFTER_SENDING = 0x04;

// Wait states.
enum : std::uint8_t {
    SMSEMAIL_W_ENDED = 0, SMSEMAIL_W_START, SMSEMAIL_W_REPLY_OPTIONS, SMSEMAIL_W_REPLY_OPTIONS_CLOSING,
    SMSEMAIL_W_REPLY_PICK, SMSEMAIL_W_ADDRESS, SMSEMAIL_W_SUBJECT, SMSEMAIL_W_EDITING, SMSEMAIL_W_CLEARING,
    SMSEMAIL_W_PB_TEXT, SMSEMAIL_W_NUMBER, SMSEMAIL_W_MESSAGE_TEXT, SMSEMAIL_W_CHANGE_ADDRESS,
    SMSEMAIL_W_CHANGE_SUBJECT, SMSEMAIL_W_SAVING, SMSEMAIL_W_SENDING, SMSEMAIL_W_NOTE,
};

// Option codes, by the text editor's option index (the table's order).
enum : std::uint8_t {
    SMSEMAIL_OPT_SEND = 1, SMSEMAIL_OPT_SAVE = 2, SMSEMAIL_OPT_CLEAR = 3, SMSEMAIL_OPT_SUBJECT = 4,
    SMSEMAIL_OPT_ADDRESS = 5, SMSEMAIL_OPT_EXIT = 6, SMSEMAIL_OPT_PB_TEXT = 7, SMSEMAIL_OPT_NUMBER = 8,
    SMSEMAIL_OPT_MESSAGE_TEXT = 9,
};
constexpr std::uint8_t SMSEMAIL_OPTION_CODES[] = {1, 3, 2, 5, 4, 7, 8, 9, 6};

// Texts.
constexpr std::uint16_t SMSEMAIL_TXT_TITLE = 0x0454;
constexpr std::uint16_t SMSEMAIL_TXT_FORWARD_PREFIX = 0x0470;
constexpr std::uint16_t SMSEMAIL_TXT_REPLY_PREFIX = 0x0471;
constexpr std::uint16_t SMSEMAIL_TXT_PICTURE_DROPPED = 0x0408;
constexpr std::uint16_t SMSEMAIL_TXT_BAD_ADDRESS = 0x044E;
constexpr std::uint16_t SMSEMAIL_TXT_TOO_LONG = 0x0452;
constexpr std::uint16_t SMSEMAIL_TXT_ADDRESS_PROMPT = 0x0A26;
constexpr std::uint16_t SMSEMAIL_TXT_SUBJECT_PROMPT = 0x0A27;
constexpr std::uint16_t SMSEMAIL_TXT_SUBJECT_CHANGED = 0x044D;
constexpr std::uint16_t SMSEMAIL_TXT_ADDRESS_CHANGED = 0x044B;
constexpr std::uint16_t SMSEMAIL_TXT_SENDER_BUSY = 0x0A74;
constexpr std::uint16_t SMSEMAIL_TXT_NUMBER_PROMPT = 0x086B;
constexpr std::uint16_t SMSEMAIL_TXT_REPLY_TITLE = 0x0834;
