// libFuzzer target: the PDU decoder, then expansion, measure and encoding of
// what it decoded (mms_pdu_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mms_pdu_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return mms_pdu_fuzz_one(data, size);
}
