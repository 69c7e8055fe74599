// libFuzzer target: the provisioning document parser and the conversion of
// what it parses over arbitrary WBXML.
#include <cstddef>
#include <cstdint>

#include "prov_parse_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    prov_parse_fuzz_one(data, size);
    return 0;
}
