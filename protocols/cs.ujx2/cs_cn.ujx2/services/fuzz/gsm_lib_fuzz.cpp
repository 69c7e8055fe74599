/*
 * Runs arbitrary bytes through the number and text decoders and aborts when a result breaks its
 * bound, which the fuzzer then reports. The number entry lets its first byte choose one decoder,
 * while the alpha entry sends the same bytes through three decoders in turn.
 */
#include "gsm_lib_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gsm_lib.h"
#include "os_mem.h"

namespace {
// A number's length octet reaches at most 255 octets past the type octet.
constexpr std::size_t kNumberRoom = 2 + 255 + 1;
}  // namespace

int gsm_number_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t pick = data[0];
    // Zero filled to the full reach of a length octet, so a short input that claims a long number
    // still reads defined bytes.
    std::vector<std::uint8_t> number(kNumberRoom, 0);
    std::memcpy(number.data(), data + 1, std::min(size - 1, kNumberRoom));
    // The high nibble gives the length mode: pick 0x53 selects case 3 with mode 5 % 3 = 2.
    const std::uint8_t mode = static_cast<std::uint8_t>((pick >> 4) % 3);
    switch (pick & 0x7) {
    case 0: {
        char text[24];
        gsm_bcd_digits_to_ascii(text, number.data());
        if (std::strlen(text) > 21) std::abort();
        break;
    }
    case 1: {
        char text[24];
        gsm_bcd_octets_to_ascii(text, number.data());
        if (std::strlen(text) > 21) std::abort();
        break;
    }
    case 2: {
        char text[41];
        // Stays within 1 to 40, so the claimed room never exceeds the array.
        const std::uint8_t room = static_cast<std::uint8_t>(1 + pick % 40);
        gsm_bcd_address_to_ascii(number.data(), text, room, mode);
        if (std::strlen(text) >= room) std::abort();
        break;
    }
    case 3: {
        gsm_ucs2 text[64];
        // count goes in as the capacity, 0 to 63, and comes back as the characters written.
        std::uint8_t ton = 0, indicator = 0, count = static_cast<std::uint8_t>(pick % 64);
        GSM_BCD_TO_UCS2_PARAMS params{text, number.data(), &ton, &count, mode, &indicator};
        gsm_bcd_address_to_ucs2(&params);
        if (count > pick % 64) std::abort();
        break;
    }
    default: {
        gsm_ucs2 text[40];
        const std::uint16_t capacity = static_cast<std::uint16_t>(1 + pick % 40);
        const std::uint16_t n = gsm_bcd_to_dial_string(number.data(), text, capacity);
        if (n >= capacity || text[n] != 0) std::abort();
        // Back again, into exactly the room a SIM record gives.
        std::uint8_t bcd[11];
        std::uint8_t error = 0;
        gsm_dial_string_to_bcd(bcd, sizeof bcd, text, &error);
        break;
    }
    }
    return 1;
}

int gsm_alpha_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    const std::uint16_t field = static_cast<std::uint16_t>(size);
    std::vector<std::uint8_t> copy(data, data + size);
    // A byte yields at most one character, and the extra element takes the ending zero.
    std::vector<gsm_ucs2> text(size + 1u);
    gsm_alpha_id_to_ucs2(copy.empty() ? nullptr : copy.data(), field, text.data());
    if (text[size] != 0 && gsm_ucs2_length(text.data()) > size) std::abort();

    std::vector<std::uint8_t> codes(size * 8u / 7u + 1u);
    gsm_unpack_7bit(codes.data(), copy.data(), static_cast<std::uint16_t>(size * 8u / 7u));
    // count is both input and output; escapes can only shrink it. The returned block belongs to
    // the caller.
    std::uint16_t count = static_cast<std::uint16_t>(size);
    if (gsm_ucs2* ucs2 = gsm_default_to_ucs2(copy.data(), &count)) {
        if (count > size) std::abort();
        os_block_dealloc(ucs2);
    }
    return 1;
}
