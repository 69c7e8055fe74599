/*
 * Reads each parameter name at five buffer sizes and aborts when a result breaks the reader's
 * contract: a found value must be terminated inside its buffer, and a missing one must leave an
 * empty string.
 */
#include "content_param_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "BrowserSettStore.h"

unsigned content_param_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The headers in a buffer of their own size, so that a read past them is
    // seen.
    std::vector<std::uint8_t> headers(data, data + size);
    const std::uint8_t* h = headers.empty() ? nullptr : headers.data();
    const auto n = static_cast<std::uint32_t>(headers.size());
    unsigned found = 0;
    for (const char* name : {"SEC", "MAC", "mac"}) {
        for (std::uint32_t capacity : {1u, 2u, 3u, 4u, 256u}) {
            // The 0x7F fill lets the check below see a missing terminator: a zero is there because
            // the reader wrote it.
            std::vector<char> out(capacity, '\x7F');
            if (BrowserSett_GetContentParam(h, n, name, out.data(), capacity) == 1) {
                ++found;
                if (std::memchr(out.data(), 0, capacity) == nullptr) std::abort();
            } else if (out[0] != 0) {
                std::abort();
            }
        }
    }
    return found;
}
