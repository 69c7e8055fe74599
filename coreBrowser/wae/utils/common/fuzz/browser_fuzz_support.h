// Shared set-up of the browser library's fuzz targets: the phone OS's memory
// once, the count of its blocks in use, and UCS-2 text from fuzz bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os_mem.h"
#include "os_mem_ready.h"
#include "rz_types.h"

namespace browser_fuzz {

inline void Start() {
    os_mem_ready_once();
    static const bool started = [] {
        os_heap_b_init();
        return true;
    }();
    (void)started;
}

// Phone memory blocks and heap blocks in use: what one input leaves behind
// is a leak.
inline std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// Every byte one code unit, except 0xFF, which takes the next two bytes as a
// unit of its own (so that any unit can occur); zero-terminated.
inline std::u16string Units(const std::uint8_t* data, std::size_t size) {
    std::u16string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            out += static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        } else {
            out += static_cast<char16_t>(data[i]);
        }
    }
    for (char16_t& c : out)
        if (c == 0) c = u' ';
    return out;
}

inline const RZ_Ucs2* P(const std::u16string& s) { return reinterpret_cast<const RZ_Ucs2*>(s.c_str()); }

}  // namespace browser_fuzz
