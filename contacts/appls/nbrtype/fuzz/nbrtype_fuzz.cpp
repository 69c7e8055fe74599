// libFuzzer target: the phonebook's read replies into the number type
// dialog's entry, name and save field list (nbrtype_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "nbrtype_fuzz_entry.h"
#include "os_mem_ready.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    return nbrtype_fuzz_one(data, size);
}
