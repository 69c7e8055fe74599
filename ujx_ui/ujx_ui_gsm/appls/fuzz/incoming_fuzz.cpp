// libFuzzer target: what GSM Incoming call reads of other tasks' messages
// (incoming_fuzz_entry.cpp, replayed by gsm_incoming_app_tests); build and
// run lines in ../incoming.cmake.
#include <cstddef>
#include <cstdint>

#include "incoming_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return incoming_fuzz_one(data, size);
}
