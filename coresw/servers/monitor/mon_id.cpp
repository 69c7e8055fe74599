#include "mon_id.h"

#include <cstring>

std::uint32_t mon_num_to_text(std::uint32_t value, std::uint32_t radix, char lead, char* buffer) {
    if (radix == 0) {
        buffer[0] = 0;
        return 0;
    }
    std::uint32_t n = 0;
    if (lead) buffer[n++] = lead;
    if (radix > 36) radix = 36;
    char digits[33];
    std::uint32_t count = 0;
    if (radix == 1) {
        // Radix 1: no power of it exceeds any value; one digit, 0.
        digits[count++] = '0';
    } else {
        do {
            const std::uint32_t d = value % radix;
            digits[count++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
            value /= radix;
        } while (value);
    }
    while (count) buffer[n++] = digits[--count];
    buffer[n] = 0;
    return n;
}

std::uint32_t mon_int_to_text(std::int32_t value, std::uint32_t radix, char* buffer) {
    if (value < 0) {
        const std::uint32_t magnitude = 0u - static_cast<std::uint32_t>(value);
        return mon_num_to_text(magnitude, radix, '-', buffer);
    }
    return mon_num_to_text(static_cast<std::uint32_t>(value), radix, 0, buffer);
}

void mon_id_bcd_unpack(std::uint32_t n, const std::uint8_t* packed, std::uint8_t* digits) {
    if (n == 0) return;
    std::uint32_t k = 0;
    digits[k++] = packed[0] >> 4;
    for (std::uint32_t i = 1; i < n; ++i) {
        digits[k++] = packed[i] & 0x0F;
        digits[k++] = packed[i] >> 4;
    }
    digits[k] = packed[n] & 0x0F;
}

std::uint8_t mon_id_luhn_digit(const std::uint8_t* d) {
    unsigned total = 0;
    for (int i = 0; i < 14; ++i) {
        if (i % 2 == 0) {
            total += d[i];
        } else {
            const unsigned twice = 2u * d[i];
            total += twice / 10 + twice % 10;
        }
    }
    return static_cast<std::uint8_t>(total % 10 == 0 ? 0 : 10 - total % 10);
}

void mon_id_imei_text(char* text, const std::uint8_t* packed) {
    std::uint8_t digits[14];
    mon_id_bcd_unpack(7, packed, digits);
    for (int i = 0; i < 14; ++i) text[i] = static_cast<char>('0' + digits[i] % 10);
    text[14] = static_cast<char>('0' + mon_id_luhn_digit(digits));
    text[15] = 0;
}

void mon_id_imei_packed(std::uint8_t* out, const std::uint8_t* in) {
    out[0] = static_cast<std::uint8_t>((in[0] & 0xF0) | 0x0A);
    std::memcpy(out + 1, in + 1, 6);
    out[7] = in[7] & 0x0F;
}

void mon_id_imeisv_packed(std::uint8_t* out, const std::uint8_t* in) {
    out[0] = static_cast<std::uint8_t>((in[0] & 0xF0) | 0x03);
    std::memcpy(out + 1, in + 1, 6);
    out[7] = in[7] & 0x0F;
    out[8] = 0xF0;
}

namespace {
// Decimal, right-aligned in `width` characters of '0'.
void Decimal(char* at, unsigned width, std::uint32_t value) {
    for (int i = static_cast<int>(width) - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
}
}  // namespace

void mon_id_serial_text_long(char* text, const std::uint8_t* v) {
    std::memset(text, '0', 11);
    Decimal(text, 3, v[0]);
    Decimal(text + 3, 8, static_cast<std::uint32_t>(v[1]) << 16 | v[2] << 8 | v[3]);
    text[11] = 0;
}

void mon_id_serial_text_short(char* text, const std::uint8_t* v) {
    std::memset(text, '0', 8);
    Decimal(text, 3, v[0]);
    Decimal(text + 3, 5, static_cast<std::uint32_t>(v[1]) << 8 | v[2]);
    text[8] = 0;
}

void mon_id_copy4(std::uint8_t* out, const std::uint8_t* in) { std::memcpy(out, in, 4); }
void mon_id_copy3(std::uint8_t* out, const std::uint8_t* in) { std::memcpy(out, in, 3); }

std::uint8_t mon_id_fixed_value(std::uint8_t* out) {
    static constexpr std::uint8_t kValue[8] = {0x4E, 0x54, 0x54, 0x4A, 0x50, 0x12, 0x34, 0x56};
    std::memcpy(out, kValue, 8);
    return 0;
}
