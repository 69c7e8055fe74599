#include "conv_fuzz.h"

#include <cstring>
#include <memory>
#include <vector>

#include "gifconv.h"
#include "os_mem.h"

namespace {

void phone_memory() {
    static const bool started = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)started;
}

}  // namespace

unsigned conv_fuzz_one(const std::uint8_t* data, std::size_t size) {
    phone_memory();
    if (size > 0x100000) return 0;
    const auto n = static_cast<std::uint32_t>(size);
    std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(src.get(), data, size);
    unsigned accepted = 0;

    if (const std::uint16_t frame = gif_frame_size(src.get(), n); frame != 0) {
        std::vector<std::uint8_t> bitmap(frame, 0xFF);
        for (std::uint16_t wanted = 0; wanted < 3; ++wanted) {
            GIF_PUBLIC out{};
            out.pBitmap = bitmap.data();
            accepted += static_cast<unsigned>(gif_decode(src.get(), n, &out, wanted));
        }
    }
    if (const std::uint16_t frame = wbmp_size(src.get(), n); frame != 0) {
        std::vector<std::uint8_t> bitmap(frame);
        GIF_PUBLIC out{};
        out.pBitmap = bitmap.data();
        accepted += static_cast<unsigned>(wbmp_decode(src.get(), n, &out));
    }
    accepted += static_cast<unsigned>(wbmp_fits(src.get(), n));
    std::vector<std::uint8_t> mono(4096);
    std::uint16_t w = 0, h = 0;
    accepted += static_cast<unsigned>(bmp_mono_decode(mono.data(), static_cast<std::uint32_t>(mono.size()), src.get(), n, &w, &h));
    return accepted;
}
