// libFuzzer target: server bytes into the record receiver and the
// handshake-message reassembly (rec_fuzz_entry.cpp).
//   cmake --preset fuzz
//   cmake --build --preset fuzz --target ssl_record_fuzz
//   mkdir -p ssl-record-corpus
//   build/fuzz/protocols/ssl/ssl_record_fuzz ssl-record-corpus -max_total_time=600
#include <cstddef>
#include <cstdint>

#include "os_mem.h"
#include "rec_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)init;
    return ssl_record_fuzz_one(data, size);
}
