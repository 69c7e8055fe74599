// libFuzzer target: the crypto layer's DER key reader
// (cryptolib_key_fuzz_entry.cpp, replayed by wim_crypto_tests):
//   cmake --preset fuzz
//   cmake --build --preset fuzz --target cryptolib_key_fuzz
//   mkdir -p cryptolib-key-corpus
//   build/fuzz/wap_services/servers/wim/wimi/cryptolib_key_fuzz cryptolib-key-corpus -max_total_time=600 -max_len=1200
#include <cstddef>
#include <cstdint>

#include "cryptolib_key_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return cryptolib_key_fuzz_one(data, size);
}
