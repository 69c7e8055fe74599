// The received ringing tones' unpacking: the PC link's ringing-tone
// message, the WDP data indication and the data itself (hexadecimal or
// binary), and the note sequence's length in a codec result block. All of
// it is outside input: what cannot be read is refused, never read past.
#pragma once

#include <cstdint>

// The data of a tone as the application keeps it: hexadecimal text (coding
// 1) turned into bytes, anything else copied. Null (nothing allocated) for
// hexadecimal text of an odd length or with a character that is not a
// hexadecimal digit, for no data, or without memory. The result is a phone
// memory block of *out_length bytes.
constexpr std::uint8_t OTA_RT_CODING_HEX = 1;
std::uint8_t* ota_rt_take_data(std::uint8_t coding, const std::uint8_t* data, std::uint32_t length,
                               std::uint32_t* out_length);

// The PC link's ringing-tone message of `n` payload bytes: [6] coding, [7..8]
// the data length (big-endian), the data from [9]. False when the message
// is shorter than its head or than the length it claims.
bool ota_rt_unpack_pc(const std::uint8_t* p, std::uint32_t n, std::uint8_t* coding, const std::uint8_t** data,
                      std::uint16_t* length);

// A WDP data indication of `n` payload bytes: its coding, length and the
// data block it names (phone memory, passing with the message). False for
// an indication cut short, or one whose data reference names no block of
// phone memory (the block, when it names one, is then freed); on true the
// caller owns *block (null when there is no data).
bool ota_rt_unpack_wdp(std::uint8_t* p, std::uint32_t n, std::uint8_t* coding, std::uint8_t** block,
                       std::uint16_t* length);

// Bytes of the note sequence in a codec result block (from
// RINGTONE_SEQUENCE_AT up to and including code 11), at most `limit`; the
// whole limit when the walk finds no end.
std::uint32_t ota_rt_sequence_length(const std::uint8_t* record, std::uint32_t limit);

