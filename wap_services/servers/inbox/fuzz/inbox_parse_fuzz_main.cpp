// libFuzzer target: any bytes as an SI and as an SL document. An input that
// breaks a reader's promise, or leaves phone memory in use, fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "inbox_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    inbox_fuzz_memory_start();
    if (size > 8192) return 0;
    const std::uint32_t before = inbox_fuzz_live_blocks();
    inbox_fuzz_document(data, size);
    if (inbox_fuzz_live_blocks() != before) std::abort();
    return 0;
}
