// smsmoApplication: the phone's message writer. Another application creates
// it as a dialog, sends it one start event with its start record and hears
// exactly one result event when the run ends; then the editor deletes
// itself. It has no panel of its own: the text editor, the options lists,
// the queries, the phonebook fetch, the store handler, the reader and the
// sender show what the user sees, and the notes come through PanelApp.
//
// One editor lives at a time: smsmoApplication_create gives null while one
// lives, and callers fall back (they do not queue the request).
//
// The text being written lives in one buffer of 540 units that outlasts the
// editor: it is emptied at the end of a run unless the run ended with the
// End key, so that a text left that way is offered again at the next start.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

struct SmsMessage;

// ---- Start events (owner to editor), the start record as argument ----
constexpr std::uint16_t SMSMO_WRITE_TO_NUMBER = 0x8880;   // sms_compose_req
constexpr std::uint16_t SMSMO_WRITE_EMAIL = 0x8881;       // UCS-2 address
constexpr std::uint16_t SMSMO_SEND_DIRECT = 0x8882;       // SmsDirectSendRecord
constexpr std::uint16_t SMSMO_WRITE_TEXT = 0x8883;        // UCS-2 text, or null
constexpr std::uint16_t SMSMO_WRITE_STORED = 0x8884;      // SmsEditRequest
constexpr std::uint16_t SMSMO_REPLY = 0x8885;             // SmsReplyRequest
constexpr std::uint16_t SMSMO_SEND_STORED = 0x8886;       // SmsSendStoredRequest

// ---- Result events (editor to owner) ----
// For the starts 0x8880 to 0x8883: back, exit (no argument), or the 38-byte
// SmsEditorResult, which the editor frees when the send returns.
constexpr std::uint16_t SMSMO_BACK = 0x8887;
constexpr std::uint16_t SMSMO_EXIT = 0x8888;
constexpr std::uint16_t SMSMO_RESULT = 0x8889;
// For 0x8884 and 0x8885: the SmsEditorOutcome; for 0x8886 one byte, the
// finish mode. These pass to the owner (freed with the functions below).
constexpr std::uint16_t SMSMO_STORED_OUTCOME = 0x888A;
constexpr std::uint16_t SMSMO_REPLY_OUTCOME = 0x888B;
constexpr std::uint16_t SMSMO_SEND_STORED_OUTCOME = 0x888C;
// Ends the editor (also sent to itself after the result).
constexpr std::uint16_t SMSMO_DELETE = 0x8460;

// Finish modes.
enum : std::uint8_t {
    SMSMO_MODE_BACK = 1,
    SMSMO_MODE_EXIT = 2,
    SMSMO_MODE_SAVED = 3,
    SMSMO_MODE_SENT = 4,
    SMSMO_MODE_TEMPLATE = 5,
    SMSMO_MODE_DISCARDED = 6,
};

// Result codes of SmsEditorResult.
enum : std::uint8_t { SMSMO_CODE_SAVED = 1, SMSMO_CODE_SENT = 2, SMSMO_CODE_DISCARDED = 3 };

// The longest number of a start record, in characters.
constexpr std::uint16_t SMS_UI_ADDRESS_MAX_LENGTH = 22;
// The text editor's input type for a message text: letters, or
// predictive text when it is on.
constexpr std::uint8_t SMSMO_EDITOR_INPUT_TYPE = 30;
// Units of the text buffer (539 characters and the terminator).
constexpr std::uint16_t SMSMO_TEXT_UNITS = 540;

// ---- Start records (the owner's; read at the start) ----

// 0x8880.
struct sms_compose_req {
    std::uint8_t kind;  // not read
    ucs2_char DestAddress[SMS_UI_ADDRESS_MAX_LENGTH + 1];
};

// 0x8882: a prepared message sent at once.
struct SmsDirectSendRecord {
    std::uint8_t unused[3];
    std::uint8_t dcs;           // data coding scheme of the user data
    std::uint8_t length;        // user data, octets
    ucs2_char number[21 + 1];   // read as at most 21 characters
    const std::uint8_t* data;   // `length` octets (unpacked septets for the GSM alphabet)
};

// 0x8884: write a new message, a forward or a reply from a stored message.
struct SmsEditRequest {
    std::uint8_t kind;           // 1 reply; 2 a stored message whose missing text empties the buffer
    std::uint8_t memory;
    std::uint8_t folder;
    std::uint8_t finish_after_sending;  // 1
    std::uint16_t location;
    const SmsMessage* message;   // copied; or null for a new message
    OocWord extra;               // handed to the text editor
    const ucs2_char* number;     // or null or empty
};

// 0x8885: reply to a received message, starting with the reply-text list.
struct SmsReplyRequest {
    const SmsMessage* received;  // copied
};

// 0x8886: send a stored message through the sending options.
struct SmsSendStoredRequest {
    std::uint8_t memory;
    std::uint8_t folder;
    std::uint16_t location;
    const SmsMessage* message;   // copied
};

// ---- Result records ----

// 0x8889: 38 bytes; byte 0 the code, byte 2 the saved message's memory
// (low byte), bytes 36 and 37 its location (host order), the rest 0.
struct SmsEditorResult {
    std::uint8_t code;
    std::uint8_t zero1;
    std::uint8_t memory;
    std::uint8_t zero2[33];
    std::uint8_t location[2];
};
static_assert(sizeof(SmsEditorResult) == 38);
constexpr unsigned SMSMO_RESULT_LOCATION_AT = 36;

// 0x888A and 0x888B: memory and location only for the modes 3 and 5.
struct SmsEditorOutcome {
    std::uint8_t mode;
    std::uint8_t memory;
    std::uint16_t location;
};

// The owner's release operations, one per event; each does nothing for null.
void smsmo_outcome_free(SmsEditorOutcome* outcome);      // 0x888A, 0x888B
void smsmo_mode_free(std::uint8_t* mode);                // 0x888C

extern const OocClass smsmoApplication_Class;

// The editor for `owner`, registered under `object` (0 takes a free
// number); null while one lives or without memory.
void* smsmoApplication_create(OocWord object, void* owner);

// ---- Limits ----
// Characters a picture message of this size leaves for its text: 373 less
// the picture's octets, at most 183, halved with `ucs2`.
std::uint16_t smsmo_picture_room(std::uint16_t width, std::uint16_t height, bool ucs2);
// The character limit of `message` (a plain message: three parts; a
// picture message: the picture's room, at most the three-part limit) for
// `text`.
std::uint16_t smsmo_text_limit(const SmsMessage* message, const ucs2_char* text);

// The text that the start 0x8884 puts into `buffer` (540 units) for its
// record: an e-mail message's body (for a reply after the reply prefix and
// the subject, those two 20 characters together), else the message's own
// text; without one the buffer is emptied for kind 2 and the templates'
// memory 5 and kept otherwise. Every copy stops at 539 characters.
void smsmo_stored_text(const SmsEditRequest* request, ucs2_char* buffer);
// A message's own text (empty without one) into `buffer` (540 units), as
// the start 0x8886 and the reply text of the received message take it.
void smsmo_own_text(const SmsMessage* message, ucs2_char* buffer);
// A picked message's text, its e-mail body for an e-mail message, into
// `buffer` (540 units), as inserted or taken as a reply template.
void smsmo_picked_text(const SmsMessage* message, ucs2_char* buffer);

// ---- What tests read (the UI task's) ----
// The text buffer.
const ucs2_char* smsmo_text_buffer();
// The running editor, or null; its wait state and the text of the note it
// shows (a text id or its formatted string; null when none).
void* smsmo_instance();
std::uint8_t smsmo_wait();
const ucs2_char* smsmo_note();
// The running delegates of the editor, or null.
void* smsmo_delegate(std::uint8_t which);
enum : std::uint8_t {
    SMSMO_DELEG_EDITOR = 1, SMSMO_DELEG_LIST, SMSMO_DELEG_CONFIRM, SMSMO_DELEG_QUERY, SMSMO_DELEG_FETCH,
    SMSMO_DELEG_HANDLER, SMSMO_DELEG_SENDER, SMSMO_DELEG_READER, SMSMO_DELEG_EMAIL, SMSMO_DELEG_BLANK,
};
// The option ids the text editor shows, in order (`count` of them), and
// the text editor's parameter block.
std::uint8_t smsmo_options(std::uint8_t* ids, std::uint8_t room);
struct EditDelegStart;
const EditDelegStart* smsmo_editor_params();
// The current message, its set number and flags byte.
const SmsMessage* smsmo_message();
std::uint8_t smsmo_set_number();

// Wait states, as smsmo_wait gives them.
enum : std::uint8_t {
    SMSMO_WAIT_ENDED = 0, SMSMO_WAIT_IDLE, SMSMO_WAIT_EMAIL, SMSMO_WAIT_DIRECT_SEND, SMSMO_WAIT_CONFIRM,
    SMSMO_WAIT_RETRY, SMSMO_WAIT_EDITING, SMSMO_WAIT_PICK_PICTURE, SMSMO_WAIT_PICK_PB_TEXT,
    SMSMO_WAIT_NUMBER_QUERY, SMSMO_WAIT_PICK_TEXT, SMSMO_WAIT_PREVIEW, SMSMO_WAIT_SAVING,
    SMSMO_WAIT_FETCH, SMSMO_WAIT_LIST, SMSMO_WAIT_LIST_CLOSING, SMSMO_WAIT_PICK_TEMPLATE, SMSMO_WAIT_SENDING,
    SMSMO_WAIT_READ_SEND_SET, SMSMO_WAIT_SENDING_PICTURE, SMSMO_WAIT_READ_SET_NAME, SMSMO_WAIT_READ_SET_COUNT,
    SMSMO_WAIT_NOTE,
};

// Texts.
constexpr std::uint16_t SMSMO_TXT_TITLE = 0x0454;
constexpr std::uint16_t SMSMO_TXT_BAD_NUMBER = 0x086D;
constexpr std::uint16_t SMSMO_TXT_TOO_LONG = 0x0452;
constexpr std::uint16_t SMSMO_TXT_PICTURE_TOO_LONG = 0x02AD;
constexpr std::uint16_t SMSMO_TXT_NO_FAX_PICTURE = 0x02B0;
constexpr std::uint16_t SMSMO_TXT_NO_PAGING_PICTURE = 0x02B1;
constexpr std::uint16_t SMSMO_TXT_NO_EMAIL_PICTURE = 0x02AF;
constexpr std::uint16_t SMSMO_TXT_SENDER_BUSY = 0x0A74;
constexpr std::uint16_t SMSMO_TXT_PICTURE_ADDED = 0x02A8;
constexpr std::uint16_t SMSMO_TXT_PICTURE_REPLACED = 0x02A7;
constexpr std::uint16_t SMSMO_TXT_PICTURE_REMOVED = 0x02A9;
constexpr std::uint16_t SMSMO_TXT_SEND_WITHOUT_PICTURE = 0x02BD;
constexpr std::uint16_t SMSMO_TXT_REMOVE_PICTURE = 0x02BA;
constexpr std::uint16_t SMSMO_TXT_SAVE_WITHOUT_PICTURE = 0x02BC;
constexpr std::uint16_t SMSMO_TXT_TEMPLATES_FULL = 0x0406;
constexpr std::uint16_t SMSMO_TXT_REPLY_TITLE = 0x0834;
constexpr std::uint16_t SMSMO_TXT_REPLY_PREFIX = 0x0470;
constexpr std::uint16_t SMSMO_TXT_NUMBER_PROMPT = 0x086B;
constexpr std::uint16_t SMSMO_TXT_PREVIEW = 0x0458;
constexpr std::uint16_t SMSMO_TXT_FETCH = 0x0AD9;
constexpr std::uint16_t SMSMO_TXT_FETCH_KEY = 0x0AB4;
constexpr std::uint16_t SMSMO_TXT_OPTIONS_REPLY = 0x0848;
constexpr std::uint16_t SMSMO_TXT_OPTIONS = 0x0849;
constexpr std::uint16_t SMSMO_TXT_SET_TITLE = 0x0840;
constexpr std::uint16_t SMSMO_TXT_SET_NAME = 0x0A7D;
