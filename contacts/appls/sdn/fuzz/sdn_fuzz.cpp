// libFuzzer target: the service numbers' reading of the SIM server's and
// the phonebook's replies (sdn_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "sdn_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return sdn_fuzz_one(data, size);
}
