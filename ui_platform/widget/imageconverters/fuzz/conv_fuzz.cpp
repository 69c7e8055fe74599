/*
 * Feeds one arbitrary input to the GIF, WBMP and 1-bit BMP decoders in turn and adds up how many
 * calls accepted it. GIF frames are decoded both with and without a resume record, and any
 * difference aborts the process.
 */
#include "conv_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gifconv.h"
#include "os_mem.h"

namespace {

void phone_memory() {
    static const bool started = [] {
        // The static initialiser runs this setup once per process, however many inputs follow.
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
    // A heap copy of the exact size lets a memory checker notice reads past the end; empty input
    // still gets a valid pointer.
    std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(src.get(), data, size);
    unsigned accepted = 0;

    if (const std::uint16_t frame = gif_frame_size(src.get(), n); frame != 0) {
        // Frame by frame as a widget asks for them, with and without the
        // record a decode keeps for the next one: the same frames.
        std::vector<std::uint8_t> bitmap(frame, 0xFF), kept_bitmap(frame, 0xFF);
        // The resume record and both bitmaps live across the loop, so each frame builds on the
        // previous one.
        GIF_RESUME resume{};
        for (std::uint16_t wanted = 0; wanted < 3; ++wanted) {
            GIF_PUBLIC out{}, kept{};
            out.pBitmap = bitmap.data();
            kept.pBitmap = kept_bitmap.data();
            const int ok = gif_decode(src.get(), n, &out, wanted);
            if (gif_decode(src.get(), n, &kept, wanted, &resume) != ok || bitmap != kept_bitmap ||
                out.frames_decoded != kept.frames_decoded || out.loop_count != kept.loop_count)
                std::abort();
            accepted += static_cast<unsigned>(ok);
        }
    }
    if (const std::uint16_t frame = wbmp_size(src.get(), n); frame != 0) {
        std::vector<std::uint8_t> bitmap(frame);
        GIF_PUBLIC out{};
        out.pBitmap = bitmap.data();
        accepted += static_cast<unsigned>(wbmp_decode(src.get(), n, &out));
    }
    accepted += static_cast<unsigned>(wbmp_fits(src.get(), n));
    // A 256 by 128 picture fills this exactly (256 * 16); one more row is refused.
    std::vector<std::uint8_t> mono(4096);
    std::uint16_t w = 0, h = 0;
    accepted += static_cast<unsigned>(bmp_mono_decode(mono.data(), static_cast<std::uint32_t>(mono.size()), src.get(), n, &w, &h));
    return accepted;
}
