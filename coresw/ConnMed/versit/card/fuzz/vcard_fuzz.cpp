// libFuzzer target: received vCard text through the parser into an entry
// and written again (vcard_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "os_mem_ready.h"
#include "vcard_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return vcard_fuzz_one(data, size);
}
