// libFuzzer target: the phonebook replies of the erase delegates and the
// memory status (erase_replies_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "erase_replies_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return erase_replies_fuzz_one(data, size);
}
