// What the code entries of the security applications share: the error tone
// of an entry that is too short and the conversion of a typed entry into a
// code field of the security messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sec_msg.h"
#include "ucs2.h"

constexpr std::uint16_t SEC_ERROR_TONE = 12;

// Asks the tone server (resource 0x1F) for the error tone, as a request
// from `sender`; the answer is not awaited.
void sec_error_tone(void* sender);

// Copies a typed UCS-2 entry (zero-terminated, may be null) into a code
// field as 8-bit characters, zero-terminated and zero-filled; at most
// SEC_CODE_FIELD - 1 characters are taken. Answers the number of characters
// of the entry (which may exceed what the field took).
std::size_t sec_code_from_ucs2(const ucs2_char* text, char (&code)[SEC_CODE_FIELD]);
