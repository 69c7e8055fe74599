// libFuzzer target over the editor text model, the message text store and
// key texts.
#include <cstddef>
#include <cstdint>

#include "editor_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    editor_fuzz_one(data, size);
    return 0;
}
