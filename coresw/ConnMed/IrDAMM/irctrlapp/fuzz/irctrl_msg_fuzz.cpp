// libFuzzer target: the IrDA control application's reading of the messages
// it is handed (irctrl_msg_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "irctrl_msg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return irctrl_msg_fuzz_one(data, size);
}
