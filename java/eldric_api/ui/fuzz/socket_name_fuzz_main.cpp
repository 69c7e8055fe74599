// libFuzzer's entry of the socket name target.
#include <cstddef>
#include <cstdint>

#include "socket_name_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eldric_ui::socket_name_fuzz_one(data, size);
    return 0;
}
