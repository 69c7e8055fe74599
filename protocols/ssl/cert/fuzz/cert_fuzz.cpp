// libFuzzer target: certificates of both types through every call of the
// certificate library (cert_fuzz_entry.cpp).
//   cmake --preset fuzz
//   cmake --build --preset fuzz --target ssl_cert_fuzz
//   mkdir -p ssl-cert-corpus
//   build/fuzz/protocols/ssl/ssl_cert_fuzz ssl-cert-corpus -max_total_time=600 -max_len=2048
#include <cstddef>
#include <cstdint>

#include "cert_fuzz_entry.h"
#include "os_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)init;
    return cert_fuzz_one(data, size);
}
