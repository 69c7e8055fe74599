// libFuzzer's entry for the media object factory (-DR740_FUZZ=ON).
#include <cstddef>
#include <cstdint>

#include "mo_factory_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return mo_factory_fuzz_one(data, size);
}
