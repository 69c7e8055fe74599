// Stand-in for the dial string parser: tells a dialled string apart as a
// number, a supplementary-service control string (GSM 02.30, with the
// parsed SS record) or a USSD string, and the number conversions of the SS
// records. Deleted by the issue that builds the dialling applications'
// parser.
#pragma once

#include <cstdint>

#include "SsServer.h"

constexpr std::uint8_t DIAL_STRING_NUMBER = 0;
constexpr std::uint8_t DIAL_STRING_NETWORK = 1;  // an SS string (with a record) or a USSD string (without)

// Whether one- and two-character strings dial as numbers (the user's
// setting; off at start).
void gsm_short_string_setting_set(bool on);

// Classifies the zero-terminated 8-bit `text`; `*record` (when given) is
// null first and, for a valid SS control string, a new SsRequest memory
// block (os_block_dealloc) the caller owns. An empty string is a number.
std::uint8_t gsm_dial_string_parse(const char* text, SsRequest** record);

// Field checks.
bool gsm_ss_number_check(const char* field);
bool gsm_ss_password_check(const char* field);
bool gsm_ss_basic_service_check(const char* field, std::uint8_t* code);
bool gsm_ss_noreply_time_check(const char* field, std::uint8_t* seconds);
bool gsm_ss_barring_code_check(const char* field, std::uint16_t* code);

// The address bytes of a number (0x91 with a leading '+', else 0x81, then
// the digits two to a byte, low nibble first, an odd last one with 0xF);
// `out` holds at least 20 bytes, a longer number is cut there. Returns the
// bytes written.
std::uint8_t gsm_number_to_bcd(const char* number, std::uint8_t* out);
// `count` address bytes (the type byte included) as text: '+' for an
// international number, then the digits up to an 0xF half; `text` holds
// 2 × count + 1 characters. Returns the characters written.
std::uint8_t gsm_bcd_number_to_ascii(std::uint8_t count, const std::uint8_t* bytes, char* text);
