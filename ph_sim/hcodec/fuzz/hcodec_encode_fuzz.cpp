// HC_EncodeHeaders over arbitrary header text: the first byte chooses the
// flags and whether the output is small; what it writes must decode without
// a fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);  // NUL-terminated copy
    std::vector<std::uint8_t> output(control & 4 ? 8 : 16384);
    std::uint32_t length = static_cast<std::uint32_t>(output.size());
    const std::uint32_t r = HC_EncodeHeaders(text.c_str(), nullptr, 0, control & 3, output.data(), &length);
    if (r & 1) return 0;
    if (length > output.size() || length > 4096) std::abort();
    std::vector<std::uint8_t> encoded(output.begin(), output.begin() + length);
    std::vector<char> back(16384);
    std::uint32_t backLength = static_cast<std::uint32_t>(back.size());
    HC_DecodeHeaders(encoded.data(), static_cast<std::uint16_t>(encoded.size()), 32, nullptr, 0, control & 1,
                     back.data(), &backLength);
    return 0;
}
