// libFuzzer target: any payload of the HTTP server's prompt request
// through the reader the application takes its requests with.
#include <cstddef>
#include <cstdint>

#include "prompt_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_ui_prompt_fuzz_one(data, size);
    return 0;
}
