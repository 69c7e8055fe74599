// libFuzzer target: the location shortcut's idle-editor texts and the read
// reply it takes the number from (mfind_fuzz_entry.cpp); byte 0 chooses.
#include <cstddef>
#include <cstdint>

#include "mfind_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    if (size < 1) return 0;
    return data[0] & 1 ? mfind_fuzz_reply(data + 1, size - 1) : mfind_fuzz_location(data + 1, size - 1);
}
