// libFuzzer target: the interval sets' records (cdtimer_record_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "cdtimer_record_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return cdtimer_record_fuzz_one(data, size);
}
