// libFuzzer target: the screen saver's decoders (screen_saver_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "screen_saver_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return scrsaver_fuzz_one(data, size);
}
