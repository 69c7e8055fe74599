// The ringing-tone codec: the compact bit stream of a received ringing tone
// ("application/vnd.velto.ringing-tone") into a note sequence of the tone
// server (srvtone.h) and the tone's title.
#pragma once

#include <cstddef>
#include <cstdint>

// The result block: the title (UCS-2 in host order, at most 15 units and a
// 0; all zero without a title), the error flag (1 when the fixed head or
// tail of the sequence did not fit), then the note sequence from byte 33,
// ended by code 11; at most 400 bytes of it are written, so the last byte
// stays 0.
constexpr std::size_t RINGTONE_RESULT_SIZE = 434;
constexpr std::size_t RINGTONE_TITLE_AT = 0;
constexpr std::size_t RINGTONE_TITLE_UNITS = 16;
constexpr std::size_t RINGTONE_ERROR_AT = 32;
constexpr std::size_t RINGTONE_SEQUENCE_AT = 33;
constexpr std::size_t RINGTONE_SEQUENCE_MAX = 400;

// Decodes `length` bytes of a ringing-tone bit stream into a new result
// block of phone memory (os_block_alloc; the caller frees it with
// os_block_dealloc); null only when no memory. Whatever the input, the
// sequence holds the fixed head, the decoded elements that fit, the closing
// elements and the fixed tail. Each call keeps its own state: decodings in
// several tasks at once do not disturb each other.
std::uint8_t* ringtone_bitstream_to_sequence(const std::uint8_t* input, std::uint16_t length);
