// libFuzzer target: arbitrary bytes through the JPEG decoder (see
// jpeg_fuzz_entry.h).
#include "engine_run.h"
#include "jpeg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (engine_run::phone_memory_start(), true);
    (void)started;
    return jpeg_fuzz_one(data, size);
}
