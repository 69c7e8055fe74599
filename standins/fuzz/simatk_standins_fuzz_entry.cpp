// The SS answer readers and the address packer on arbitrary bytes: each
// reads a copy of exactly the payload's bytes (so that a read past them is
// seen by the sanitizer) and its result must agree with the bytes.
#include "simatk_standins_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "SmsAddress.h"
#include "SsMessages.h"
#include "SsServer.h"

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
    switch (data[0] % 4) {
        case 0: {
            SsMsg2Record r;
            const bool read = ss_msg_unpack2(p, n, &r);
            Check(read == (n >= 3 && p[1] == SS_SERVICE_RESP));
            if (read) Check(r.bytes[0] == p[2]);
            break;
        }
        case 1: {
            SsMsg3Record r;
            const bool read = ss_msg_unpack3(p, n, &r);
            Check(read == (n >= 4 && p[1] == SS_RAW_RESULT_IND && p[2] <= n - 4));
            if (read) Check(r.length == p[2] && std::memcmp(r.data, p + 4, r.length) == 0);
            break;
        }
        case 2: {
            SsMsg4Record r;
            const bool read = ss_msg_unpack4(p, n, &r);
            Check(read == (n >= 5 && p[1] == SS_ERROR_RESP));
            break;
        }
        default: {
            std::vector<ucs2_char> number(n / 2 + 1, 0);
            for (std::uint32_t i = 0; i + 1 < n; i += 2)
                number[i / 2] = static_cast<ucs2_char>(p[i] << 8 | p[i + 1]);
            std::uint8_t out[SMS_ADDRESS_MAX];
            const std::uint32_t written = sms_address_pack(out, number.data(), SMS_ADDRESS_SERVICE_CENTRE);
            Check(written <= SMS_ADDRESS_MAX);
            if (written) Check(out[0] == written - 1 && (out[1] == 0x81 || out[1] == 0x91));
            break;
        }
    }
    return 0;
}
