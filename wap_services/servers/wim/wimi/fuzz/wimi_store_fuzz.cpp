// libFuzzer target: the certificate directory's free places and the
// unused-space file's entries (wimi_store_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "wimi_store_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return wimi_store_fuzz_one(data, size);
}
