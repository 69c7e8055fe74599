// The parameters of a WSP-encoded Content-Type value in the general form (a
// value length, the media type, then parameters): the SEC and MAC of a
// received provisioning document. Bounded by the given length whatever the
// bytes; a malformed value is logged and holds no parameter.
#pragma once

#include <cstdint>

// Well-known parameter tokens (short integers).
constexpr std::uint8_t WSP_PARAM_SEC = 0x91;
constexpr std::uint8_t WSP_PARAM_MAC = 0x92;

// Searches the parameter `token`: 1 when its value is an integer, 2 when it
// is text, 0 when absent or malformed. The token's position goes to
// `position` for the readers below.
int WspContentType_FindParam(const std::uint8_t* value, std::uint32_t length, std::uint8_t token,
                             std::uint32_t* position);
// The found parameter's integer value: a short integer, or a long integer of
// at most 30 bytes (big-endian; 0 when it cannot be read).
std::uint32_t WspContentType_ParamInteger(const std::uint8_t* value, std::uint32_t length, std::uint32_t position);
// The found parameter's text (null when it is not terminated inside the
// value).
const char* WspContentType_ParamText(const std::uint8_t* value, std::uint32_t length, std::uint32_t position);
