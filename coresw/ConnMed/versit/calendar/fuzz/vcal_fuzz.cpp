// libFuzzer target: the vCalendar format's reading and writing
// (vcal_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "cldr_icon.h"
#include "os_mem_ready.h"
#include "vcal_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    srvcldr_icon_table_build();
    return vcal_fuzz_one(data, size);
}
