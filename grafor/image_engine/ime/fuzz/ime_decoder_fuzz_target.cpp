// libFuzzer target of one still-image decoder, chosen when it is built
// (IME_FUZZ_SOURCE_KIND: 2 PNG, 3 BMP, 4 WBMP, 5 OTA bitmap).
#include "engine_run.h"
#include "ime_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (engine_run::phone_memory_start(), true);
    (void)started;
    return ime_decoder_fuzz_one(data, size, IME_FUZZ_SOURCE_KIND);
}
