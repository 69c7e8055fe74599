// libFuzzer target: KMF messages of arbitrary payloads and length fields
// read by a link channel with and without ids (link_channel_fuzz_entry.cpp).
#include "engine_link_fuzz_boot.h"
#include "link_channel_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return engine_link_fuzz::serve(link_channel_fuzz_one, data, size);
}
