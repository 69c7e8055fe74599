// libFuzzer target over the key-sequence subscriptions, the pattern checker
// and the menu's run-time children request.
#include <cstddef>
#include <cstdint>

#include "keyseq_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    keyseq_fuzz_one(data, size);
    return 0;
}
