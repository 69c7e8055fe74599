// libFuzzer target: the in-call application's intake of CALL_STATUS_RESP
// with arbitrary sub-blocks (incall_status_fuzz_entry.cpp, replayed by
// gsm_incall_app_tests); build and run lines in ../incall.cmake.
#include <cstddef>
#include <cstdint>

#include "incall_status_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return incall_status_fuzz_one(data, size);
}
