// libFuzzer entry of the VM's JAR target.
#include <cstddef>
#include <cstdint>

#include "kvm_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvm_jar_fuzz_one(data, size);
    return 0;
}
