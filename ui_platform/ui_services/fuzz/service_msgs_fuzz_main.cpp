// libFuzzer target over the UI services' readers of the call list, the
// screen state and the forwarded requests.
#include <cstddef>
#include <cstdint>

#include "service_msgs_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    service_msgs_fuzz_one(data, size);
    return 0;
}
