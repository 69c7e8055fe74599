// smssendApplication: sends one short message for another application and
// reports the outcome. The owner creates it, sends one start event with its
// request and hears exactly one result event; the sender then ends.
//
// It completes what the request leaves open: it reads the common settings
// and the parameter set from the SMS server (resource 0x02), asks for a
// missing recipient, e-mail address, gateway number or centre number, checks
// the length, shows the sending animation, sends plain and e-mail messages
// through the SMS server and picture messages as WDP datagrams (port 5514),
// shows the result note and stores the sent copy through the store handler.
// When the user leaves the sending animation the owner is answered with
// outcome 4 at once and the send finishes in the background.
//
// One instance lives at a time: smssendApplication_create gives null while
// one lives.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

struct SmsMessage;

// ---- Events ----
// Start events (owner to sender), with the request as the first argument.
constexpr std::uint16_t SMSSEND_START_EMAIL = 0x86C0;    // SmsEmailSendRequest
constexpr std::uint16_t SMSSEND_START_PICTURE = 0x86C1;  // SmsPictureSendRequest
constexpr std::uint16_t SMSSEND_START_PLAIN = 0x86C2;    // SmsSendRequest
// Result events (sender to owner), with the SmsSendResult as the first
// argument; one per run, by the start event.
constexpr std::uint16_t SMSSEND_RESULT_EMAIL = 0x86C3;
constexpr std::uint16_t SMSSEND_RESULT_PICTURE = 0x86C4;
constexpr std::uint16_t SMSSEND_RESULT_PLAIN = 0x86C5;
// To itself.
constexpr std::uint16_t SMSSEND_DELETE = 0x8460;
constexpr std::uint16_t SMSSEND_SEND_REPLY = 0x8464;     // the SMS server's 0x03
constexpr std::uint16_t SMSSEND_WDP_FAILED_B = 0x8465;   // WDP 0x0B
constexpr std::uint16_t SMSSEND_WDP_FAILED_9 = 0x8466;   // WDP 0x09
constexpr std::uint16_t SMSSEND_WDP_SENT = 0x8467;       // WDP 0x0A

// Outcomes, the first field of the result.
constexpr std::uint16_t SMSSEND_SENT = 1;
constexpr std::uint16_t SMSSEND_FAILED = 2;
constexpr std::uint16_t SMSSEND_CANCELLED = 3;  // Back
constexpr std::uint16_t SMSSEND_ENDED = 4;      // Exit, or the send goes on in the background

// Failure classes (outcome 2 only).
enum : std::uint16_t {
    SMSSEND_CLASS_NONE = 0,
    SMSSEND_CLASS_GENERAL = 1,
    SMSSEND_CLASS_REFUSED = 2,
    SMSSEND_CLASS_BARRED = 3,
    SMSSEND_CLASS_NETWORK = 4,
    SMSSEND_CLASS_RECIPIENT = 5,
    SMSSEND_CLASS_SERVICE = 6,
    SMSSEND_CLASS_TOO_LONG = 7,
    SMSSEND_CLASS_CENTRE = 8,
};

// ---- Requests (the caller's; read at the start) ----

// The longest recipient and centre number, in characters.
constexpr std::uint16_t SMSSEND_NUMBER_MAX = 21;

// 0x86C2: a plain message (or an e-mail, with the set's protocol identifier).
struct SmsSendRequest {
    std::uint8_t set;              // parameter set, from 1; 0 the default
    std::uint8_t show_notes;       // 1: notes and the sending animation
    std::uint8_t use_set_pid;      // 1: send with the set's protocol identifier
    std::uint8_t folder;           // folder byte of the message (not read)
    std::uint8_t set_chosen;       // 1: the user chose the set
    std::uint8_t ask_recipient;    // 1: ask for the recipient
    std::uint8_t no_status_report; // 1: never ask for a status report
    std::uint8_t unused1;
    std::uint8_t no_store;         // 1: do not store the sent copy
    std::uint8_t no_reply_path;    // 1: never ask for a reply path
    std::uint16_t memory;          // of the message (not read)
    std::uint16_t location;        // of the message (not read)
    const ucs2_char* number;       // recipient, or null; its last 21 characters are used
    const ucs2_char* text;         // or null
    ucs2_char centre[SMSSEND_NUMBER_MAX + 1];  // reply-path centre; empty when not given
};

// 0x86C1: a picture message, sent as a WDP datagram.
struct SmsPictureSendRequest {
    std::uint8_t set;
    std::uint8_t show_notes;
    std::uint8_t folder;           // not read
    std::uint8_t set_chosen;
    std::uint8_t ask_recipient;    // also when the message has no address
    std::uint8_t unused1;
    std::uint8_t no_store;
    std::uint16_t memory;          // not read
    std::uint16_t location;        // not read
    const SmsMessage* message;     // copied: its address, text and picture are sent
};

// 0x86C0: an e-mail message through the e-mail gateway.
struct SmsEmailSendRequest {
    std::uint8_t show_notes;
    std::uint8_t folder;           // not read
    std::uint16_t memory;          // not read
    std::uint16_t location;        // not read
    std::uint8_t ask_recipient;    // 1: ask for the address
    std::uint8_t unused1;
    std::uint8_t no_store;
    const ucs2_char* address;      // or null (then the address is asked and the text is the body)
    const ucs2_char* subject;      // or null
    const ucs2_char* body;         // or null
};

// ---- Result (6 bytes; the sender's, passed to the owner) ----
struct SmsSendResult {
    std::uint16_t outcome;  // SMSSEND_SENT .. SMSSEND_ENDED
    std::uint16_t excess;   // characters over the limit (outcome 2 only)
    std::uint16_t klass;    // failure class (outcome 2 only)
};
static_assert(sizeof(SmsSendResult) == 6);

// The owner frees the result of each result event with its operation; each
// does nothing for null.
void smssend_email_result_free(SmsSendResult* result);    // 0x86C3
void smssend_picture_result_free(SmsSendResult* result);  // 0x86C4
void smssend_plain_result_free(SmsSendResult* result);    // 0x86C5

extern const OocClass smssendApplication_Class;

// The sender for `owner`, registered under `object` (0 takes a free
// number); null while one lives or without memory.
void* smssendApplication_create(std::uint16_t object, void* owner);

// ---- The instance (for the sender's tests) ----

struct PANEL_DEFINITION;
struct QueryParams;
struct SmsParams;
struct text_param;
struct OptListDelegStart;
struct MfetchStart;
struct ConfqDelegQuestion;

// Wait states.
enum : std::uint8_t {
    SMSSEND_W_ENDED = 0,
    SMSSEND_W_BACKGROUND_DATAGRAM = 1,
    SMSSEND_W_BACKGROUND_SMS = 2,
    SMSSEND_W_STORING_COPY = 3,
    SMSSEND_W_CONFIRM = 4,
    SMSSEND_W_RETRY_DELAY = 5,
    SMSSEND_W_PHONEBOOK_FETCH = 6,
    SMSSEND_W_LIST_OPEN = 7,
    SMSSEND_W_LIST_CLOSING = 8,
    SMSSEND_W_ADDRESS_QUERY = 9,
    SMSSEND_W_RECIPIENT_QUERY = 10,
    SMSSEND_W_CENTRE_NUMBER = 11,
    SMSSEND_W_GATEWAY_QUERY = 12,
    SMSSEND_W_RECIPIENT_RETRY_QUERY = 13,
    SMSSEND_W_READ_SET = 14,
    SMSSEND_W_READ_COMMON = 15,
    SMSSEND_W_SENDING_SMS_PANEL = 16,
    SMSSEND_W_SENDING_SMS = 17,
    SMSSEND_W_NOTE = 18,
    SMSSEND_W_IDLE = 19,
    SMSSEND_W_SENDING_DATAGRAM_PANEL = 20,
    SMSSEND_W_SENDING_DATAGRAM = 21,
};

// Flags.
enum : std::uint16_t {
    SMSSEND_F_LEFT_SMS_PANEL = 0x001,
    SMSSEND_F_NOTES = 0x002,
    SMSSEND_F_SET_PID = 0x004,
    SMSSEND_F_ASK_RECIPIENT = 0x008,
    SMSSEND_F_SET_CHOSEN = 0x010,
    SMSSEND_F_LEFT_DATAGRAM_PANEL = 0x020,
    SMSSEND_F_NO_STATUS_REPORT = 0x040,
    SMSSEND_F_NO_STORE = 0x100,
    SMSSEND_F_NO_REPLY_PATH = 0x200,
};

// Request kinds.
enum : std::uint8_t { SMSSEND_KIND_EMAIL = 1, SMSSEND_KIND_PLAIN = 2, SMSSEND_KIND_PICTURE = 4 };

// Text ids.
enum : std::uint16_t {
    SMSSEND_TXT_SENT = 0x09D6,
    SMSSEND_TXT_NOT_SENT = 0x0A71,
    SMSSEND_TXT_REFUSED = 0x0A5F,
    SMSSEND_TXT_BARRED = 0x0A74,
    SMSSEND_TXT_NETWORK = 0x0A93,
    SMSSEND_TXT_RECIPIENT = 0x0B7E,
    SMSSEND_TXT_SERVICE = 0x0A2D,
    SMSSEND_TXT_CENTRE = 0x0451,
    SMSSEND_TXT_PICTURE_SENT = 0x07C7,
    SMSSEND_TXT_TOO_LONG = 0x0452,       // formatted with the excess
    SMSSEND_TXT_BAD_ADDRESS = 0x044E,
    SMSSEND_TXT_NUMBER_PROMPT = 0x0A0C,
    SMSSEND_TXT_FAX_PROMPT = 0x0467,
    SMSSEND_TXT_PAGING_PROMPT = 0x0468,
    SMSSEND_TXT_EMAIL_PROMPT = 0x0466,   // also the gateway number
    SMSSEND_TXT_TYPED_PROMPT = 0x0A45,
    SMSSEND_TXT_ADDRESS_PROMPT = 0x0A26,
    SMSSEND_TXT_QUERY_KEY = 0x0AD0,
    SMSSEND_TXT_LIST_TITLE = 0x0846,
    SMSSEND_TXT_LIST_SEND = 0x0A47,
    SMSSEND_TXT_LIST_FETCH = 0x0A4A,
    SMSSEND_TXT_LIST_PLAIN = 0x0A48,
    SMSSEND_TXT_LIST_TYPED = 0x0A49,
    SMSSEND_TXT_FETCH = 0x0AD8,
    SMSSEND_TXT_CONFIRM_PARTS = 0x0469,  // formatted with 3
    SMSSEND_TXT_SENDING_EMAIL = 0x0A77,
    SMSSEND_TXT_SENDING_FAX = 0x0A78,
    SMSSEND_TXT_SENDING_PAGING = 0x0A7A,
    SMSSEND_TXT_SENDING = 0x0A79,
    SMSSEND_TXT_SENDING_PICTURE = 0x07C6,
    SMSSEND_TXT_PICTURE_PREFIX = 0x02BF,
};

constexpr std::uint32_t SMSSEND_ANIMATION_GATEWAY = 0x80000066;
constexpr std::uint32_t SMSSEND_ANIMATION = 0x80000067;
// The sending panel's notification when the user leaves it.
constexpr std::uint16_t SMSSEND_NTF_LEAVE = 244;
// Its commands.
constexpr std::uint16_t SMSSEND_CMD_START = 0x101;
constexpr std::uint16_t SMSSEND_CMD_TEXT = 0x11A;
constexpr std::uint16_t SMSSEND_CMD_ANIMATION = 0x12D;

// The text buffer and the picture block.
constexpr std::uint16_t SMSSEND_TEXT_UNITS = 540;
constexpr std::uint16_t SMSSEND_PICTURE_BLOCK = 420;
constexpr std::uint16_t SMSSEND_DATAGRAM_MAX = 2846;
constexpr std::uint16_t SMSSEND_PICTURE_PORT = 0x158A;

struct smssendApplication;
extern const PANEL_DEFINITION smssend_sending_panel;

// The picture data block of `msg` into `out` (SMSSEND_PICTURE_BLOCK
// bytes): "0", the text item (type 0x00 in the 8-bit set, the euro sign as
// "e"; type 0x01 UCS-2 big-endian when the coding is 8; none for another
// coding) and the picture item (type 0x02). Returns its length, or 0 when
// it would not fit (nothing is written past the block).
std::uint16_t smssend_picture_block_build(const SmsMessage* msg, std::uint8_t* out);
// The failure class of the SMS server's send result (`n` bytes from the
// transaction byte).
std::uint16_t smssend_failure_class(const std::uint8_t* p, std::uint32_t n);

#include "panel_app.h"
#include "sm_runtime.h"
#include "ui_types.h"

struct smssendApplication {
    PanelApp app;
    SM_StateStackN<6> stack;
    std::uint16_t outcome;
    void* pending_descriptor;
    OocWord pending_parent;
    void* owner;
    void* blank;
    void* confirm;           // the delegates while they run
    void* fetch;
    void* list;
    void* query;
    void* centre_app;
    void* store;
    ucs2_char* text;         // SMSSEND_TEXT_UNITS
    ucs2_char* fetched_name;
    ucs2_char* fetched_number;
    ucs2_char* address;      // 61 units
    ucs2_char* recipient;    // SMSSEND_NUMBER_MAX + 1
    ucs2_char* centre;       // SMSSEND_NUMBER_MAX + 1
    ucs2_char* note_text;    // a formatted note text
    std::uint8_t common[8];  // settings sub-block 0x10
    const ucs2_char* panel_text;
    SmsMessage* message;     // as sent, or the copy of a picture message
    SmsParams* set;          // as read; null without one
    QueryParams* query_params;
    OptListDelegStart* list_params;
    MfetchStart* fetch_params;
    ConfqDelegQuestion* confirm_params;
    void* store_params;
    AttrWord* note_attrs;    // the note shown
    std::uint32_t animation;
    std::uint32_t chosen_item;
    std::uint32_t query_answer;
    std::uint32_t timer;
    SmsSendResult* result;   // while being handed over
    std::uint16_t flags;     // SMSSEND_F_*
    std::uint16_t excess;
    std::uint16_t klass;
    std::uint16_t start_event;
    std::uint8_t note_end[2];
    std::uint8_t fetch_kind;    // 16 plain, 17 typed
    std::uint8_t message_type;  // protocol identifier
    std::uint8_t query_kind;    // 0 plain, 1 typed
    std::uint8_t set_number;
    std::uint8_t request_kind;  // SMSSEND_KIND_*
    std::uint8_t timer_running; // 5 while the retry timer runs
    std::uint8_t retry;         // what the retry timer retries
    std::uint8_t after_note;    // what follows the note
    std::uint8_t after_list;    // what follows the list's close
    std::uint8_t after_address; // the recipient query followed an address query
    std::uint8_t tid;           // transaction id of the send request
    std::uint8_t answered;      // the owner has its result
    std::uint8_t state;         // SMSSEND_W_*
    std::uint8_t panel_state;
    std::uint8_t panel_wanted;
    std::uint8_t panel_wait_state;
};

// The intake of a start: the request of start event `event` (null allowed)
// read into the work buffers, flags, set number and message of `a` (zeroed
// before), nothing sent; false without memory or, for a picture request,
// without a message. smssend_intake_free gives the buffers back.
bool smssend_intake(smssendApplication* a, std::uint16_t event, const void* request);
void smssend_intake_free(smssendApplication* a);
// The instance that lives, or null.
smssendApplication* smssend_live();
