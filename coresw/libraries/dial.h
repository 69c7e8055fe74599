// Dial strings packed into semi-octets, 16-bit numbers as text, a byte sum
// and a sort key for characters.
#pragma once

#include <cstdint>

constexpr int DIAL_MAX_DIGITS = 50;
constexpr int DIAL_MAX_BYTES = 25;

// Packs at most 50 digits: byte 0 the digit count, then two digits a byte,
// the first in the high half. Returns 0.
int dial_string_to_bcd(const char* text, std::uint8_t* packed);
// Unpacks at most 50 digits and terminates the text (room for 51 bytes).
void bcd_to_dial_string(const std::uint8_t* packed, char* text);
// At least two digits ("05"), at most five; terminated.
char* u16_to_ascii(std::uint16_t value, char* text);
// No leading zeros ("0" for 0); terminated; returns the digit count.
int u16_to_ascii_trim(std::uint16_t value, char* text);
std::uint16_t byte_checksum(const std::uint8_t* bytes, std::uint16_t count);
// Sort key of a Latin-1 character.
std::uint16_t char_sort_key(std::uint8_t ch);
