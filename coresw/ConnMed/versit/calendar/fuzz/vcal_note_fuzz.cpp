// libFuzzer target: the vCalendar store helpers' reply readers
// (vcal_note_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "vcal_note_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return vcal_note_fuzz_one(data, size);
}
