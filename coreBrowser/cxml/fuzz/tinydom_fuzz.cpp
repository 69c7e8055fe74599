// libFuzzer target: the tiny DOM parse of any bytes and a DOM walk.
#include "cxml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cxml_fuzz_tinydom(data, size);
    return 0;
}
