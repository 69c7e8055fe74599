#include "ucs2_block.h"

#include <cstring>

#include "os_mem.h"

ucs2_char* ucs2_block_copy(const std::u16string& s) {
    auto* b = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * sizeof(ucs2_char))));
    if (!b) return nullptr;
    if (!s.empty()) std::memcpy(b, s.data(), s.size() * sizeof(ucs2_char));
    b[s.size()] = 0;
    return b;
}
