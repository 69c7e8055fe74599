// libFuzzer target: the MMS content agent over arbitrary received PDUs
// (content_agent_pdu_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "content_agent_pdu_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return content_agent_pdu_fuzz_one(data, size);
}
