// libFuzzer target: the MMS details dialog's reading of the time server's,
// the calendar server's and the phonebook's replies
// (mms_details_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mms_details_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return mms_details_fuzz_one(data, size);
}
