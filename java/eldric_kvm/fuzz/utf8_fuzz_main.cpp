// libFuzzer entry of the VM's UTF-8 target.
#include <cstddef>
#include <cstdint>

#include "kvm_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvm_utf8_fuzz_one(data, size);
    return 0;
}
