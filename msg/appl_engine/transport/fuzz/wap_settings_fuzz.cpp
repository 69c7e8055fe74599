// libFuzzer target: the WAP connection settings client over arbitrary
// answers of the settings server (wap_settings_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "wap_settings_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return wap_settings_fuzz_one(data, size);
}
