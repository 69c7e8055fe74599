// libFuzzer target: every unpack of the vCalendar messages
// (vcs_cal_msg_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "vcs_cal_msg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return vcs_cal_msg_fuzz_one(data, size);
}
