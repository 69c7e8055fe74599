// libFuzzer target: the contacts frame's routing of incoming messages
// (contacts_frame_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "contacts_frame_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return contacts_frame_fuzz_one(data, size);
}
