// libFuzzer target: the info server's answer as the line selection reads
// it and the call server's check answer as the emergency delegate reads it
// (line_emerg_fuzz_entry.cpp, replayed by gsm_emerg_deleg_tests); build and
// run lines in ../emerg_deleg.cmake.
#include <cstddef>
#include <cstdint>

#include "line_emerg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return line_emerg_fuzz_one(data, size);
}
