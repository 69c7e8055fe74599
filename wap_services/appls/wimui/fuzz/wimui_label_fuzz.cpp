// libFuzzer target: the WIM screens' label decoding over arbitrary bytes
// (wimui_label_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "wimui_label_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return wimui_label_fuzz_one(data, size);
}
