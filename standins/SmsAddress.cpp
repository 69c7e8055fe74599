#include "SmsAddress.h"

#include <cstring>

#include "host/fatal.h"

std::uint32_t sms_address_pack(std::uint8_t* out, const ucs2_char* number, std::uint8_t kind) {
    if (!HOST_CHECK(out != nullptr && number != nullptr) || kind != SMS_ADDRESS_SERVICE_CENTRE) return 0;
    const ucs2_char* p = number;
    const bool international = *p == '+';
    if (international) ++p;
    std::uint8_t digits[SMS_ADDRESS_MAX_DIGITS];
    std::uint32_t n = 0;
    for (; *p != 0; ++p) {
        std::uint8_t d;
        if (*p >= '0' && *p <= '9') d = static_cast<std::uint8_t>(*p - '0');
        else if (*p == '*') d = 0xA;
        else if (*p == '#') d = 0xB;
        else return 0;
        if (n == SMS_ADDRESS_MAX_DIGITS) return 0;
        digits[n++] = d;
    }
    if (n == 0) return 0;
    const std::uint32_t octets = (n + 1) / 2;
    out[0] = static_cast<std::uint8_t>(octets + 1);
    out[1] = international ? 0x91 : 0x81;
    for (std::uint32_t i = 0; i < octets; ++i) {
        const std::uint8_t low = digits[2 * i];
        const std::uint8_t high = 2 * i + 1 < n ? digits[2 * i + 1] : 0xF;
        out[2 + i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return octets + 2;
}
