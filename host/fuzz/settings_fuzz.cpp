// libFuzzer target: the settings file reader (settings_fuzz_entry.cpp).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The process id keeps fuzzers running side by side off each other's file; being static, the
    // path is built once and reused for every input.
    static const std::string path = "/tmp/r740_settings_fuzz_" + std::to_string(::getpid()) + ".ini";
    const int result = settings_ini_fuzz_one(path, data, size);
    ::unlink(path.c_str());
    ::unlink((path + ".tmp").c_str());
    return result;
}
