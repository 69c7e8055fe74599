// libFuzzer target: the sequence check and duration and the tune player's
// walk over arbitrary sequences with a length (srvtone_player_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "srvtone_player_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return srvtone_player_fuzz_one(data, size);
}
