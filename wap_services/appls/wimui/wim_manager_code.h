// The decimal verification code of a hashed certificate: 30 digits in five
// groups of six; each group's first five digits are the decimal form of two
// bytes of the certificate's SHA-1 fingerprint, its sixth a Luhn check digit.
#pragma once

#include <cstdint>



constexpr std::uint32_t WIMUI_CODE_LENGTH = 30;

// Checks `entry` (UCS-2 characters, NUL-terminated, may be null) against the 20-byte
// `fingerprint`: 0 all match; 1 to 5 the first group whose check digit is
// wrong (a character that is no digit fails its group); 6 check digits
// right but the code names another fingerprint; 7 not exactly 30 characters.
int wimui_verification_code_check(const std::uint16_t* entry, const std::uint8_t* fingerprint);

// The code of `fingerprint` into `out` (30 digits and a NUL).
void wimui_verification_code_make(const std::uint8_t* fingerprint, char* out);
