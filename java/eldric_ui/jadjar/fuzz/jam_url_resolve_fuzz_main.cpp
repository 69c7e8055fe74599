// libFuzzer entry of jam_url_resolve_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jadjar_fuzz.h"

// Aborts when jam_url_resolve_fuzz_one reports a broken result, so that libFuzzer records the
// input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (jam_url_resolve_fuzz_one(data, size) < 0) std::abort();
    return 0;
}
