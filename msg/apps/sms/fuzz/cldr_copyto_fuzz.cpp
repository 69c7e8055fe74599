// libFuzzer target: the copy to calendar's reading of the calendar
// server's answers and of note writes (cldr_copyto_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "cldr_copyto_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return cldr_copyto_fuzz_one(data, size);
}
