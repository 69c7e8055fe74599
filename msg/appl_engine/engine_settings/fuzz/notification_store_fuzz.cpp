// libFuzzer target: the notification store over arbitrary stored records
// and operations (notification_store_fuzz_entry.cpp).
#include <cstddef>
#include <cstdint>

#include "notification_store_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return notification_store_fuzz_one(data, size);
}
