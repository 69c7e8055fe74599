// The SMS message library's service-centre address packer on arbitrary
// bytes: it reads a copy of exactly the payload's bytes (so that a read
// past them is seen by the sanitizer) and its result must agree with the
// bytes.
#include "simatk_standins_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sms_alphabet.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

int simatk_standins_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::vector<std::uint8_t> payload(data + 1, data + size);
    const auto n = static_cast<std::uint32_t>(payload.size());
    const std::uint8_t* p = payload.empty() ? nullptr : payload.data();
    // Byte 0 picked the reader when the SS answers' readers were here too;
    // the packer takes the rest, so the corpus stays valid.
    std::vector<ucs2_char> number(n / 2 + 1, 0);
    for (std::uint32_t i = 0; i + 1 < n; i += 2) number[i / 2] = static_cast<ucs2_char>(p[i] << 8 | p[i + 1]);
    std::uint8_t out[SMS_ADDRESS_MAX];
    const std::uint32_t written = sms_address_pack(out, number.data(), SMS_ADDRESS_SERVICE_CENTRE);
    Check(written <= SMS_ADDRESS_MAX);
    // {0} for a number without digits; else the octets after the length
    // byte and the type of number.
    if (written == 1) Check(out[0] == 0);
    if (written > 1) Check(out[0] == written - 1 && (out[1] == 0x81 || out[1] == 0x91));
    return 0;
}
