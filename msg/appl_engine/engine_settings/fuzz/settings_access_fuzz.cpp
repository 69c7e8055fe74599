// libFuzzer target: the MMS settings record set's access handler over
// arbitrary requests, on the permanent memory of a scratch data folder
// made for the run (settings_access_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "pmm_test_folder.h"
#include "settings_access_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PmmTestFolder folder;
    static const bool started = pmm_test_start();
    if (!started) return 0;
    return settings_access_fuzz_one(data, size);
}
