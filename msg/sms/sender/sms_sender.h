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
