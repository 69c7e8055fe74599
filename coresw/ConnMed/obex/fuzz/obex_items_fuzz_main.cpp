// libFuzzer target over the unpacker of resource 0x36 messages.
#include <cstddef>
#include <cstdint>

#include "obex_items_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    obex_items_fuzz_one(data, size);
    return 0;
}
