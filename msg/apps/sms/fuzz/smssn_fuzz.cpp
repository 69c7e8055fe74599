// libFuzzer target: the new-message notifier's reading of the SMS memory
// server's memory status, count and read replies (smssn_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "smssn_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return smssn_fuzz_one(data, size);
}
