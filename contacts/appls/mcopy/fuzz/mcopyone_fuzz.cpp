// libFuzzer target: the phonebook's replies into the copy delegate's
// reading (mcopyone_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "mcopyone_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return mcopyone_fuzz_one(data, size);
}
