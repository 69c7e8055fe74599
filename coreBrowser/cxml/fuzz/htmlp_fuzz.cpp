// libFuzzer target: page text in any of the four encodings converted to
// WBXML, parsed and walked.
#include "cxml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cxml_fuzz_htmlp(data, size);
    return 0;
}
