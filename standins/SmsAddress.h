// Stand-in for the SMS message library's address packer (sms_address_pack;
// the real one comes with the SMS transport). Deleted by the issue that
// builds that library.
#pragma once

#include <cstdint>

#include "ucs2.h"

// The address kinds; only the service-centre form is written.
constexpr std::uint8_t SMS_ADDRESS_SERVICE_CENTRE = 2;
// A service-centre address: its length byte, TON/NPI and ten octets of
// BCD digits (20 digits).
constexpr std::uint32_t SMS_ADDRESS_MAX = 12;
constexpr std::uint32_t SMS_ADDRESS_MAX_DIGITS = 20;

// Writes `number` (UCS-2, host order, terminated; digits, '*', '#', a
// leading '+' for an international number) as a service-centre address
// into `out` (room for SMS_ADDRESS_MAX bytes): the count of the octets that
// follow, TON/NPI (0x91 international, 0x81 otherwise) and the digits two a
// byte, low half first, 0xF filling the last half. Returns the bytes
// written; 0 (nothing written) for another kind, an empty number, more than
// 20 digits or a character that is not a digit, '*' or '#'.
std::uint32_t sms_address_pack(std::uint8_t* out, const ucs2_char* number, std::uint8_t kind);
