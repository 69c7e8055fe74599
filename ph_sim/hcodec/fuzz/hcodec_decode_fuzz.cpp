// HC_DecodeHeaders over arbitrary header blocks: the first byte chooses the
// flags and whether the output is small; the output must be a text of the
// length reported and nothing is read past the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 65535) return 0;
    const std::uint8_t control = data[0];
    // An exact copy, so that any read past the input is caught.
    std::vector<std::uint8_t> input(data + 1, data + size);
    const HC_CodePage pages[] = {{"Extra", 3}};
    std::vector<char> output(control & 4 ? 16 : 16384, '\x55');
    std::uint32_t length = static_cast<std::uint32_t>(output.size());
    const std::uint32_t r = HC_DecodeHeaders(input.data(), static_cast<std::uint16_t>(input.size()), 32,
                                             control & 8 ? pages : nullptr, control & 8 ? 1 : 0, control & 3,
                                             output.data(), &length);
    if (r == HC_ERR_ARGUMENT) return 0;  // an empty input has no bytes at all
    if (r == HC_ERR_OUTPUT_SMALL) {
        if (length <= output.size()) std::abort();
    } else if (!(r & 1) && length > 0) {
        if (length >= output.size() || output[length] != '\0' || std::strlen(output.data()) > length) std::abort();
    }
    return 0;
}
