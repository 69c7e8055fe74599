// The UTF-8 target: one VM for the process, its harness thread suspended
// in done() between inputs and resumed for the next (see Utf8Harness.java).
#include <cstddef>
#include <cstdint>

#include "byte_harness.h"
#include "host/fatal.h"
#include "kvm_fuzz.h"

namespace {

kvm::ByteHarness g_harness("Utf8Harness", kvm::utf8_harness_image);

}  // namespace

int kvm_utf8_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 65536 + 2) size = 65536 + 2;
    const int result = g_harness.run(data, size);
    // An exception other than an IOException leaves the harness: a fault of
    // the library, as a fatal error is.
    HOST_ASSERT(result > 0);
    return result;
}

void kvm_utf8_fuzz_end() { g_harness.end(); }
