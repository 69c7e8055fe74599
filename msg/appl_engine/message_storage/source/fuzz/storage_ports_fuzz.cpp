// libFuzzer target: KMF messages of arbitrary payloads, length fields and
// senders, some with engine objects in flight, received by the storage
// router's command and event ports (storage_ports_fuzz_entry.cpp).
#include "engine_link_fuzz_boot.h"
#include "storage_ports_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return engine_link_fuzz::serve(storage_ports_fuzz_one, data, size);
}
