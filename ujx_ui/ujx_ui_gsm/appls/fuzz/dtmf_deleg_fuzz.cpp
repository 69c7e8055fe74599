// libFuzzer target: DTMF strings into the DTMF delegate's cutting
// (dtmf_deleg_fuzz_entry.cpp, replayed by gsm_dtmf_deleg_tests); build and
// run lines in ../dtmf_deleg.cmake.
#include <cstddef>
#include <cstdint>

#include "dtmf_deleg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return dtmf_deleg_fuzz_one(data, size);
}
