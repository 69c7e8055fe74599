// libFuzzer target: the time server's answer as the outgoing call's register
// entry reads it (outgoing_call_fuzz_entry.cpp, replayed by
// gsm_outgoing_app_tests); build and run lines in ../outgoing.cmake.
#include <cstddef>
#include <cstdint>

#include "outgoing_call_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return outgoing_call_fuzz_one(data, size);
}
