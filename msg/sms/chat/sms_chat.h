// smschatApplication: a chat with one other phone by text messages. Each
// message written goes out as an ordinary SMS whose text starts with the
// user's nickname and ": "; each message from the partner's number is
// routed to the chat by the SMS server rather than stored. Sent and
// received messages show in a running history.
//
// The owner creates it and sends 0x8800 with the chat parameters; it hears
// exactly one 0x8801 with the exit record (one byte, the exit code), which
// it frees with smschat_exit_free. One chat lives at a time:
// smschatApplication_create gives null while one lives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

// ---- Events ----
constexpr std::uint16_t SMSCHAT_START = 0x8800;   // owner: SmsChatParams
constexpr std::uint16_t SMSCHAT_ENDED = 0x8801;   // to the owner: SmsChatExit*

// The start record (the owner's, read at the start: the number is copied up
// to 48 characters, the text up to 459).
struct SmsChatParams {
    std::uint8_t kind;          // 0: chat with `number`; else the chat asks for it
    const ucs2_char* number;    // may be null
    const ucs2_char* text;      // a text to start with; may be null
};
enum : std::uint8_t { SMSCHAT_KIND_NUMBER = 0, SMSCHAT_KIND_NEW = 1 };

// Exit codes.
enum : std::uint8_t {
    SMSCHAT_CODE_EXIT = 0,      // the user chose the exit option
    SMSCHAT_CODE_BACK = 1,      // backed out of the first query, or the registration failed
    SMSCHAT_CODE_ENDED = 2,     // the End key or a delegate's end answer
};
struct SmsChatExit {
    std::uint8_t code;
};
static_assert(sizeof(SmsChatExit) == 1);

// The owner's release of the 0x8801 record; does nothing for null.
void smschat_exit_free(SmsChatExit* exit);

extern const OocClass smschatApplication_Class;

// The chat for `owner`, registered under `object` (0 takes a free number);
// null while one lives or without memory.
void* smschatApplication_create(OocWord object, void* owner);

// ---- Limits and texts ----
constexpr std::uint16_t SMSCHAT_NUMBER_MAX = 48;
constexpr std::uint16_t SMSCHAT_TEXT_MAX = 459;      // the start text; the insert buffer
constexpr std::uint16_t SMSCHAT_NICKNAME_MAX = 5;
constexpr std::uint16_t SMSCHAT_SEND_MAX = 466;      // nickname, ": " and the text
constexpr std::uint16_t SMSCHAT_TEXT_UNITS = 540;

// The chat's own events: a routed message taken (to itself), and the
// routed results it ignores.
constexpr std::uint16_t SMSCHAT_ROUTED_RESULT = 0x846C;
constexpr std::uint16_t SMSCHAT_MESSAGE_ARRIVED = 0x846D;
constexpr std::uint16_t SMSCHAT_DELETE = 0x8460;

// The light server's request per received message: display and keypad on.
constexpr std::uint8_t SMSCHAT_LIGHT_RESOURCE = 0x3A, SMSCHAT_LIGHT_REQ = 0x05;
constexpr std::uint8_t SMSCHAT_LIGHT_MASK = 3, SMSCHAT_LIGHT_MODE = 1;
constexpr std::size_t SMSCHAT_LIGHT_REQ_LENGTH = 8;
// The message tone per received message.
constexpr std::uint16_t SMSCHAT_TONE = 42;
constexpr std::uint8_t SMSCHAT_TONE_VALUE = 3;

// ---- The registration with the SMS server ----
// Message 0x06 of 70 bytes: the chat's registration by originator, the
// sub-block 0x0D and, within it, the number's address in a sub-block 0x80.
constexpr std::size_t SMSCHAT_REG_LENGTH = 70;
constexpr std::size_t SMSCHAT_ACK_LENGTH = 8;
constexpr std::uint8_t SMSCHAT_SB_REGISTRATION = 0x0D;
// The registration message for `number` (ASCII, at most 20 digits are
// coded) into `out`: register 1 registers, 0 unregisters.
void smschat_registration_fill(std::uint8_t out[SMSCHAT_REG_LENGTH], std::uint8_t reg, const ucs2_char* number);

// The reading of the SMS server's messages (outside input, `n` bytes):
// the status of a registration answer 0x07 (0 done), or -1 when it is too
// short to carry one.
int smschat_registration_status(const std::uint8_t* p, std::size_t n);
// A routed message 0x08 as a history entry: null (logged) unless it holds
// at least one sub-block and the first is a deliver sub-block 0x00. The
// entry's shown-now flag is 1 and its view texts set; the caller's.
struct SmsHistoryViewEntry;
SmsHistoryViewEntry* smschat_received_entry(const std::uint8_t* p, std::size_t n);
// Sets an entry's shown-now flag and the view's texts that go with it.
void smschat_entry_shown_set(SmsHistoryViewEntry* entry, bool now);
// A copy of a text (at most SMSCHAT_TEXT_UNITS characters) in a phone
// memory block, as an entry holds it; null without memory.
ucs2_char* smschat_text_block(const ucs2_char* text);

// ---- What tests read (the UI task's) ----
void* smschat_instance();
std::uint8_t smschat_wait();
std::uint8_t smschat_flags();
constexpr std::uint8_t SMSCHAT_FLAG_NUMBER_ASKED = 0x01, SMSCHAT_FLAG_REGISTERED = 0x02,
                       SMSCHAT_FLAG_HISTORY = 0x04, SMSCHAT_FLAG_HISTORY_SHOWN = 0x08,
                       SMSCHAT_FLAG_ARRIVED_WHILE_SHOWN = 0x10;
// The text of the note it shows (a text id or its formatted string), null
// when none.
const ucs2_char* smschat_note();
const ucs2_char* smschat_nickname();
const ucs2_char* smschat_number();
const ucs2_char* smschat_registered_number();
const ucs2_char* smschat_text();
struct EditDelegStart;
const EditDelegStart* smschat_editor_params();
void* smschat_delegate(std::uint8_t which);
enum : std::uint8_t {
    SMSCHAT_DELEG_BLANK = 1, SMSCHAT_DELEG_EDITOR, SMSCHAT_DELEG_QUERY, SMSCHAT_DELEG_HISTORY,
    SMSCHAT_DELEG_HANDLER, SMSCHAT_DELEG_SENDER,
};

// Wait points.
enum : std::uint8_t {
    SMSCHAT_W_ENDED = 0, SMSCHAT_W_START, SMSCHAT_W_NUMBER_QUERY, SMSCHAT_W_REGISTERING, SMSCHAT_W_NICKNAME_QUERY,
    SMSCHAT_W_EDITING, SMSCHAT_W_CLEARING, SMSCHAT_W_PB_TEXT, SMSCHAT_W_MESSAGE_TEXT, SMSCHAT_W_NUMBER,
    SMSCHAT_W_NICKNAME_CHANGE, SMSCHAT_W_SENDING, SMSCHAT_W_ADDING_SENT, SMSCHAT_W_HISTORY_SHOWN,
    SMSCHAT_W_HISTORY_REOPEN, SMSCHAT_W_NOTE, SMSCHAT_W_UNREGISTERING,
};

// Option codes, by the text editor's option index.
enum : std::uint8_t {
    SMSCHAT_OPT_SEND = 1, SMSCHAT_OPT_CLEAR = 3, SMSCHAT_OPT_EXIT = 6, SMSCHAT_OPT_PB_TEXT = 7,
    SMSCHAT_OPT_NUMBER = 8, SMSCHAT_OPT_MESSAGE_TEXT = 9, SMSCHAT_OPT_NICKNAME = 10, SMSCHAT_OPT_HISTORY = 11,
};
constexpr std::uint8_t SMSCHAT_OPTION_CODES[] = {1, 11, 7, 8, 9, 3, 10, 6};

// Texts.
constexpr std::uint16_t SMSCHAT_TXT_TITLE = 0x0194;
constexpr std::uint16_t SMSCHAT_TXT_NUMBER_PROMPT = 0x019C;
constexpr std::uint16_t SMSCHAT_TXT_NICKNAME_PROMPT = 0x019B;
constexpr std::uint16_t SMSCHAT_TXT_NICKNAME_HEADER = 0x0ACD;
constexpr std::uint16_t SMSCHAT_TXT_TOO_LONG = 0x0192;
constexpr std::uint16_t SMSCHAT_TXT_SENDER_BUSY = 0x0A74;
constexpr std::uint16_t SMSCHAT_TXT_NO_HISTORY = 0x0196;
constexpr std::uint16_t SMSCHAT_TXT_INSERT_NUMBER_PROMPT = 0x086B;
constexpr std::uint16_t SMSCHAT_TXT_HISTORY_TITLE = 0x0AAB;
constexpr std::uint16_t SMSCHAT_TXT_HISTORY_KEY = 0x0193;
constexpr std::uint16_t SMSCHAT_TXT_ENTRY_TITLE = 0x0ACD;
