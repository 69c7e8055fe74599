// libFuzzer target: the phonebook's replies into the save dialog's reading
// of them (msave_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "msave_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return msave_fuzz_one(data, size);
}
