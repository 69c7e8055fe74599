// E-mail short messages: a short message sent to an e-mail gateway (the
// service centre's e-mail protocol, PID 50, or the gateway number of the
// message settings) whose text starts with the e-mail address, optionally
// followed by a subject, then the body:
//
//   address " (" subject ")" body       with a subject
//   address " " body                    without one
//
// at most SMS_EMAIL_TEXT_MAX characters in all. Building such a text,
// measuring the room left for the body, recognising an incoming e-mail
// message and splitting its text into fields. Plain functions that run in
// the caller's task; every block they return belongs to the caller.
#pragma once

#include <cstdint>

#include "ucs2.h"

struct SmsMessage;

// Characters of an e-mail text, and the block sms_email_text_build returns.
constexpr std::uint32_t SMS_EMAIL_TEXT_MAX = 539;
constexpr std::uint32_t SMS_EMAIL_TEXT_BYTES = 1080;

// Characters of the gateway number (message setting item 1), terminator
// included.
constexpr std::uint32_t SMS_EMAIL_GATEWAY_LEN = 21 + 1;

// The fields of an e-mail text: owned UCS-2 strings, each null when absent.
struct SmsEmailFields {
    ucs2_char* name;     // the display name in front of "<address>"
    ucs2_char* address;
    ucs2_char* subject;
    ucs2_char* body;
};

// A new text (a block of SMS_EMAIL_TEXT_BYTES, freed with sms_buf_free):
// the address; " (", the subject and ")" when the subject is not empty,
// else " "; then as much of the body as fits in SMS_EMAIL_TEXT_MAX
// characters. Null texts count as empty.
ucs2_char* sms_email_text_build(const ucs2_char* address, const ucs2_char* subject, const ucs2_char* body);

// Characters left for the body in a text of `limit` characters with this
// subject and address; may be negative.
std::int32_t sms_email_body_room(std::int32_t limit, const ucs2_char* subject, const ucs2_char* address);

// True when the first `count` characters of `text` (the whole text when
// `count` is 0 or beyond its end) hold no space and exactly one @ that is
// neither the first nor the last of them.
bool sms_email_address_valid(const ucs2_char* text, std::uint32_t count);

// Splits an e-mail text into its fields: an address (bare, or in angle
// brackets after a display name), then an optional subject in parentheses
// or between "##" and "#", then the body. Null when the text holds no
// valid address (or is null). The text is only read.
SmsEmailFields* sms_email_text_parse(const ucs2_char* text);

// The e-mail fields of a message, null when it is none: the message has a
// text and either its PID is 50, or it was received, a gateway number is
// known and the originator and the gateway number end alike
// (sms_address_ends_match). The message is not changed.
SmsEmailFields* sms_msg_email_fields_get(const SmsMessage* msg);

// Frees the four strings and the record; null does nothing.
void sms_email_fields_free(SmsEmailFields* fields);

// True when one of the two texts ends with the whole of the other (equal
// texts included); false when either is null.
bool sms_address_ends_match(const ucs2_char* address, const ucs2_char* number);

// ---- The e-mail gateway cache ----
// One record of the library: the gateway number and a state byte. The
// state byte is also the entry of the SMS server's settings the sending
// application reads for an e-mail message; the incoming-message application
// writes it. While it is 0 or negative the number is read from message
// setting item 1 on every request.
//
// True when a gateway number is known (not empty); then `number` (when not
// null) points at the cached number, valid until the next call, and `set`
// (when not null) receives the state byte.
bool sms_email_gateway_get(const ucs2_char** number, std::int8_t* set);
std::int8_t sms_email_gateway_state_get();
void sms_email_gateway_state_set(std::int8_t state);
// Puts `number` (at most SMS_EMAIL_GATEWAY_LEN - 1 characters; null
// empties it) in the cache; it is read again from item 1 while the state
// byte is 0 or negative.
void sms_email_gateway_number_set(const ucs2_char* number);
