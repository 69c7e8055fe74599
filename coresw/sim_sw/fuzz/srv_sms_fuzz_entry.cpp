// The download request and its acknowledgement under arbitrary bytes.
#include "srv_sms_fuzz_entry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "srv_sms.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

int srv_sms_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool services = data[0] & 1;
    const bool result_record = data[0] & 2;
    ++data;
    --size;
    if (!result_record) {
        // An empty request still gets a one-byte block, while the reader is told length 0.
        std::unique_ptr<std::uint8_t[]> request(new std::uint8_t[size ? size : 1]);
        if (size) std::memcpy(request.get(), data, size);
        sim_sms_pp_record record;
        const bool for_card = srv_sms_pp_record_read(request.get(), static_cast<std::uint32_t>(size), services, &record);
        if (for_card) {
            // An accepted request must have the services bit set and reach offset 7; size is
            // tested first so that request[7] is not read outside the block.
            Check(services && size > 7 && request[7] == 0x7F);
            Check(record.sca_length <= sizeof record.sca);
        }
        return 0;
    }
    UplSmsPpResult result{};
    // A short input leaves the record's tail at the zeros set above, and a longer one is cut at
    // the record's size.
    std::memcpy(&result, data, std::min(size, sizeof result));
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[SIM_SMS_PP_ANSWER_MAX]);
    const std::size_t n = srv_sms_pp_answer_build(result, size > 2 ? data[2] : 0, out.get());
    Check(n >= 8 && n <= SIM_SMS_PP_ANSWER_MAX);
    Check(out[1] == SIM_SMS_DOWNLOAD_ANSWER);
    // An out[9] of 5 requires n to be 13, but an out[9] of 8 requires 17, as 9 bytes are then
    // counted after the first 8.
    if (n > 8) Check(out[7] == 1 && n == 8u + (out[9] == 8 ? 9u : out[9]));
    return 0;
}
