// libFuzzer target: the cell broadcast page and the SIM's zone parameters
// into the home zone check (homezone_fuzz_entry.cpp, replayed by
// gsm_homezone_tests); build and run lines in ../homezone.cmake.
#include <cstddef>
#include <cstdint>

#include "homezone_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return homezone_fuzz_one(data, size);
}
