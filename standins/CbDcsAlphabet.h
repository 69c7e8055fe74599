// Stand-in for the SMS libraries' cell broadcast coding-scheme reader: the
// alphabet of a data coding scheme (GSM 03.38, cell broadcast coding
// groups). Deleted by the issue that builds the SMS message library.
#pragma once

#include <cstdint>

constexpr std::uint8_t CB_ALPHABET_GSM7 = 0;
constexpr std::uint8_t CB_ALPHABET_GSM7_LANGUAGE = 1;  // 7-bit with a language prefix
constexpr std::uint8_t CB_ALPHABET_UCS2 = 2;
constexpr std::uint8_t CB_ALPHABET_UCS2_LANGUAGE = 3;  // UCS-2 with a language prefix
constexpr std::uint8_t CB_ALPHABET_8BIT = 4;
constexpr std::uint8_t CB_ALPHABET_COMPRESSED_GSM7 = 5;
constexpr std::uint8_t CB_ALPHABET_COMPRESSED_8BIT = 6;
constexpr std::uint8_t CB_ALPHABET_COMPRESSED_UCS2 = 7;

// The alphabet code of `dcs`: the language groups (0x0X, 0x2X, 0x3X) and
// the reserved groups are 7-bit; 0x10 is 7-bit and 0x11 UCS-2 with a
// language prefix; the general groups 0x4X to 0x7X by bits 3-2 (00 7-bit,
// 01 8-bit, 10 UCS-2, 11 reserved: 7-bit), compressed when bit 5 is set;
// 0xEX (WAP) is 8-bit; 0xFX by bit 2 (7-bit or 8-bit).
std::uint8_t cb_dcs_alphabet(std::uint8_t dcs);
