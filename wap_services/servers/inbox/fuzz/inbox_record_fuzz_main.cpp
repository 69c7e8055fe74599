// libFuzzer target: any bytes as a stored SI and a stored SL record, read
// directly and through the store. An input that breaks a promise, or leaves
// phone memory in use, fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "inbox_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    inbox_fuzz_store_start();
    const std::uint32_t before = inbox_fuzz_live_blocks();
    inbox_fuzz_record(data, size);
    if (inbox_fuzz_live_blocks() != before) std::abort();
    return 0;
}
