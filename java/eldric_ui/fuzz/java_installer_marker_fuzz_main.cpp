// libFuzzer entry of java_installer_marker_fuzz: the install marker reader
// over arbitrary file data.
#include <cstddef>
#include <cstdint>

#include "java_installer_marker_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    java_installer_marker_fuzz_one(data, size);
    return 0;
}
