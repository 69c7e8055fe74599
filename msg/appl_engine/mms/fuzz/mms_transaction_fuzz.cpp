// libFuzzer target: the MMS transactions' Complete over arbitrary response
// bodies (mms_transaction_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mms_transaction_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return mms_transaction_fuzz_one(data, size);
}
