// libFuzzer target: the SEC and MAC parameters of a pushed provisioning
// document's content type over arbitrary header bytes.
#include <cstddef>
#include <cstdint>

#include "content_param_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    content_param_fuzz_one(data, size);
    return 0;
}
