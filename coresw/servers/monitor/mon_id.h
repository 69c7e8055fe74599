// Number-to-text and identity conversions: numbers in any radix for log
// lines, and the IMEI, IMEISV and serial-number forms of the identity
// answers.
#pragma once

#include <cstdint>

std::uint32_t mon_num_to_text(std::uint32_t value, std::uint32_t radix, char lead, char* buffer);
std::uint32_t mon_int_to_text(std::int32_t value, std::uint32_t radix, char* buffer);
void mon_id_bcd_unpack(std::uint32_t n, const std::uint8_t* packed, std::uint8_t* digits);
// The Luhn check digit of 14 digits (values 0..9).
std::uint8_t mon_id_luhn_digit(const std::uint8_t* digits14);
void mon_id_imei_text(char* text, const std::uint8_t* packed);
void mon_id_imei_packed(std::uint8_t* out, const std::uint8_t* packed);
void mon_id_imeisv_packed(std::uint8_t* out, const std::uint8_t* packed);
void mon_id_serial_text_long(char* text, const std::uint8_t* value4);
void mon_id_serial_text_short(char* text, const std::uint8_t* value3);
void mon_id_copy4(std::uint8_t* out, const std::uint8_t* in);
void mon_id_copy3(std::uint8_t* out, const std::uint8_t* in);
std::uint8_t mon_id_fixed_value(std::uint8_t* out);
