// libFuzzer target: the short message record and SMS parameter
// conversions.
#include <cstddef>
#include <cstdint>

#include "upl_sms_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return upl_sms_fuzz_one(data, size);
}
