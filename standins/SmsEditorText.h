// Stand-in for the SMS applications' conversion of a text for the message
// editor (sms_msg_editor_text; the real one comes with the SMS
// applications).
#pragma once

#include <cstdint>

#include "ucs2.h"

// The longest text the message editor takes.
constexpr std::uint32_t SMS_MSG_EDITOR_MAX = 765;

// A text converted for the message editor: a carriage return (alone or
// before a line feed) becomes a line feed, and the text is cut to
// SMS_MSG_EDITOR_MAX characters. A new phone memory block (an empty text
// for null), null without memory; the caller frees it with os_block_dealloc.
ucs2_char* sms_msg_editor_text(const ucs2_char* text);
