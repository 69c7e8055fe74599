// libFuzzer target: the network server's search answer (0x04) and its
// registration status as the network selection reads them
// (netselect_fuzz_entry.cpp, replayed by gsm_netselect_tests); build and run
// lines in ../netselect.cmake.
#include <cstddef>
#include <cstdint>

#include "netselect_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return netselect_fuzz_one(data, size);
}
