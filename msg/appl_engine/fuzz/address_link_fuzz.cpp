// libFuzzer target: KMF messages of arbitrary payloads and length fields
// received by an AddressLink with each of the engine's kind tables
// (link_fuzz_entry.cpp).
#include "engine_link_fuzz_boot.h"
#include "link_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return engine_link_fuzz::serve(address_link_fuzz_one, data, size);
}
