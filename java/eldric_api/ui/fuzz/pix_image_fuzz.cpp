/*
 * Runs the pixmap code's size detection and its decoding on raw bytes and aborts as soon as a
 * result breaks its rules. Both entry points compare the heap's live count before and after, so a
 * block left behind aborts even when the image was refused. The decoding entry also frames its
 * pixel buffer with guard words and checks them afterwards.
 */
#include "pix_image_fuzz.h"

#include <cstdlib>
#include <vector>

#include "gdi.h"
#include "ime_heap.h"
#include "pixmap_internal.h"

namespace eldric_ui {

namespace {

// Pixels around the pixmap that a decoding must leave alone.
constexpr std::size_t kGuard = 64;
constexpr std::uint16_t kGuardValue = 0xA55A;
// Larger detected sizes would be refused by the Java heap.
constexpr long kMaxPixels = 256 * 256;

}  // namespace

void pix_detect_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const long blocks = ime_heap_live();
    // Starting at -1 shows whether a failed detection really writes zeros: outputs left alone
    // abort below.
    int width = -1, height = -1;
    const bool found = pixmap_detail::DetectSize(data, static_cast<std::uint32_t>(size), &width, &height);
    if (!found && (width != 0 || height != 0)) std::abort();
    if (found && (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF)) std::abort();
    if (ime_heap_live() != blocks) std::abort();
}

void pix_decode_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    int width = (data[0] & 0x3F) + 1, height = (data[1] & 0x3F) + 1;
    const std::uint8_t type = data[0] & 0x80 ? GDI_TYPE_ARGB4444 : GDI_TYPE_RGB444;
    const std::uint8_t* file = data + 2;
    const auto length = static_cast<std::uint32_t>(size - 2);
    if (data[0] & 0x40) {
        int w = 0, h = 0;
        if (!pixmap_detail::DetectSize(file, length, &w, &h) || w <= 0 || h <= 0 ||
            static_cast<long>(w) * h > kMaxPixels)
            return;
        width = w;
        height = h;
    }
    // Counted after the optional detection, so that only the decoding is measured.
    const long blocks = ime_heap_live();
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A 2 x 3 pixmap gets 6 + 128 = 134 words: pixels from word 64, the rear guard from word 70.
    std::vector<std::uint16_t> buffer(pixels + 2 * kGuard, kGuardValue);
    GDI_DISPLAY out{reinterpret_cast<std::uint8_t*>(buffer.data() + kGuard), 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), type};
    pixmap_detail::Decode(file, length, &out);
    for (std::size_t i = 0; i < kGuard; ++i)
        if (buffer[i] != kGuardValue || buffer[kGuard + pixels + i] != kGuardValue) std::abort();
    if (ime_heap_live() != blocks) std::abort();
}

}  // namespace eldric_ui
