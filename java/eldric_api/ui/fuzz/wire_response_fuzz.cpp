#include "wire_response_fuzz.h"

#include "byte_harness.h"
#include "host/fatal.h"

namespace eldric_ui {

namespace {

kvm::ByteHarness g_harness("WireHarness", kvm::wire_harness_image);

// The longest input handed over (the VM's heap holds it and the client's copies).
constexpr std::size_t kInputMax = 65536;

}  // namespace

int wire_response_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > kInputMax) size = kInputMax;
    const int result = g_harness.run(data, size);
    // An exception other than an IOException leaves the harness: a fault of
    // the client, as a fatal error is.
    HOST_ASSERT(result == 1 || result == 2);
    return result;
}

void wire_response_fuzz_end() { g_harness.end(); }

}  // namespace eldric_ui
