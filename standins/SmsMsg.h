// Stand-in for the text message helpers of the SMS applications (sms_msg_*;
// the real ones come later): the text message record, the e-mail text of
// a message and the conversion of a text for the message editor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

constexpr std::size_t SMS_MSG_BYTES = 144;
// Byte 2 of a message: its protocol; 50 is an e-mail.
constexpr std::uint8_t SMS_MSG_PROTOCOL_EMAIL = 50;
// The longest text the message editor takes.
constexpr std::uint32_t SMS_MSG_EDITOR_MAX = 765;

// The 144-byte text message record. Its text is a phone memory block that
// belongs to the message.
struct sms_msg_t {
    std::uint8_t head[2];
    std::uint8_t protocol;
    std::uint8_t reserved[5];
    ucs2_char* text;
    std::uint8_t rest[SMS_MSG_BYTES - 8 - sizeof(ucs2_char*)];
};
static_assert(sizeof(sms_msg_t) == SMS_MSG_BYTES);

// A zeroed message (null without memory); sms_msg_free frees it with its
// text (null is allowed).
sms_msg_t* sms_msg_new();
void sms_msg_free(sms_msg_t* message);

// The e-mail text of a message: the address, then "##" and the subject and
// "#" when there is a subject, else a blank, then the text (each may be
// null). A new phone memory block, null without memory.
ucs2_char* sms_email_text_build(const ucs2_char* address, const ucs2_char* subject, const ucs2_char* text);

// A text converted for the message editor: a carriage return (alone or
// before a line feed) becomes a line feed, and the text is cut to
// SMS_MSG_EDITOR_MAX characters. A new phone memory block (an empty text
// for null), null without memory; the caller frees it with os_block_dealloc.
ucs2_char* sms_msg_editor_text(const ucs2_char* text);
