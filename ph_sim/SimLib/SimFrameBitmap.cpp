#include "SimFrameBitmap.h"

#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>


struct SimFrameBitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t depth = 0;
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> image;    // 32-byte header, colour image, spare
    std::vector<std::uint8_t> compact;  // depth 1 and 8
    std::size_t compactSize = 0;
    // Depth 12: the image is converted from the raw frame when it is first
    // read after a store (the window and the host take the raw frame).
    mutable std::mutex imageLock;
    mutable bool imageStale = false;
};

namespace {

constexpr std::size_t kImageHeader = 32;

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Convert1(SimFrameBitmap& f) {
    const std::uint32_t bands = (f.height + 7) / 8;
    for (std::uint32_t b = 0; b < bands; ++b) {
        for (std::uint32_t x = 0; x < f.width; ++x) {
            std::uint8_t byte = 0;
            for (std::uint32_t k = 0; k < 8; ++k) {
                const std::uint32_t y = 8 * b + k;
                if (y < f.height && f.raw[y * f.width + x] != 0) byte |= static_cast<std::uint8_t>(1u << k);
            }
            f.compact[b * f.width + x] = byte;
        }
    }
}

void Convert8(SimFrameBitmap& f) {
    std::uint8_t* out = f.image.data() + kImageHeader;
    for (std::uint32_t y = 0; y < f.height; ++y) {
        const std::uint32_t source = f.height - 1 - y;
        for (std::uint32_t x = 0; x < f.width; ++x) {
            const unsigned p = f.raw[source * f.width + x];
            std::uint8_t* o = out + (x + y * f.width) * 3;
            o[0] = static_cast<std::uint8_t>((p & 0x03u) * 16320u / 192u);
            o[1] = static_cast<std::uint8_t>(((p >> 2) & 0x07u) * 4u * 2040u / 224u);
            o[2] = static_cast<std::uint8_t>(((p >> 5) & 0x07u) * 8160u / 224u);
            f.compact[x * f.height + source] = static_cast<std::uint8_t>(p);
        }
    }
}

static_assert(std::endian::native == std::endian::little, "frame words are read as host words");

// The blue, green and red bytes of each 12-bit colour (4 bits times 17), in
// the low three bytes of a word.
constexpr std::array<std::uint32_t, 4096> kColours12 = [] {
    std::array<std::uint32_t, 4096> t{};
    for (std::uint32_t w = 0; w < 4096; ++w)
        t[w] = (w & 0xFu) * 17u | ((w >> 4) & 0xFu) * 17u << 8 | ((w >> 8) & 0xFu) * 17u << 16;
    return t;
}();

// One row of 16-bit words as blue, green and red bytes: each pixel's word
// stored whole, its fourth byte overwritten by the next pixel.
void Row12(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    if (width == 0) return;
    for (std::size_t x = 0; x + 1 < width; ++x) {
        std::uint16_t word;
        std::memcpy(&word, in + 2 * x, 2);
        std::memcpy(out + 3 * x, &kColours12[word & 0xFFFu], 4);
    }
    const std::size_t last = width - 1;
    const std::uint32_t c = kColours12[(in[2 * last] | in[2 * last + 1] << 8) & 0xFFF];
    out[3 * last] = static_cast<std::uint8_t>(c);
    out[3 * last + 1] = static_cast<std::uint8_t>(c >> 8);
    out[3 * last + 2] = static_cast<std::uint8_t>(c >> 16);
}

void Convert12(SimFrameBitmap& f) {
    // Whole rows: the raw buffer holds exactly the frame's 16-bit words and
    // the image its three bytes a pixel.
    std::uint8_t* out = f.image.data() + kImageHeader;
    const std::uint8_t* raw = f.raw.data();
    const std::size_t width = f.width;
    for (std::uint32_t y = 0; y < f.height; ++y)
        Row12(raw + static_cast<std::size_t>(f.height - 1 - y) * width * 2, out + static_cast<std::size_t>(y) * width * 3,
              width);
}

}  // namespace

SimFrameBitmap* SimFrameBitmapCreate(std::uint32_t width, std::uint32_t height, std::uint16_t depth) {
    auto* f = new (std::nothrow) SimFrameBitmap;
    if (!f) return nullptr;
    f->width = width;
    f->height = height;
    f->depth = depth;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    try {
        f->image.assign(pixels * 3 + 60, 0);
        switch (depth) {
        case 1:
            f->raw.resize(pixels);
            f->compactSize = static_cast<std::size_t>((height + 7) / 8) * width;
            f->compact.resize(f->compactSize);
            break;
        case 8:
            f->raw.resize(pixels);
            f->compactSize = pixels;
            f->compact.resize(pixels);
            break;
        case 12:
            f->raw.resize(pixels * 2);
            f->compactSize = pixels;
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        delete f;
        return nullptr;
    }
    std::uint8_t* h = f->image.data();
    h[0] = 0x42;
    h[1] = 0x4D;
    Put32(h + 4, static_cast<std::uint32_t>(f->compactSize));
    Put32(h + 12, 60);
    Put32(h + 16, 44);
    Put32(h + 20, width);
    Put32(h + 24, height);
    Put16(h + 28, 1);
    Put16(h + 30, 24);
    return f;
}

void SimFrameBitmapDestroy(SimFrameBitmap* frame) { delete frame; }

int SimFrameBitmapEquals(const SimFrameBitmap* f, std::uint32_t width, std::uint32_t height, std::uint16_t depth,
                         const void* raw) {
    if (!f || !raw || f->width != width || f->height != height || f->depth != depth) return 0;
    return f->raw.empty() || std::memcmp(f->raw.data(), raw, f->raw.size()) == 0 ? 1 : 0;
}

void SimFrameBitmapStore(SimFrameBitmap* f, const void* raw) {
    if (!f || !raw || f->raw.empty()) return;
    std::lock_guard<std::mutex> guard(f->imageLock);
    std::memcpy(f->raw.data(), raw, f->raw.size());
    switch (f->depth) {
    case 1: Convert1(*f); break;
    case 8: Convert8(*f); break;
    case 12: f->imageStale = true; break;
    default: break;
    }
}

namespace {

// The image buffer, converted first when a depth-12 store left it stale.
const std::uint8_t* Image(const SimFrameBitmap* f) {
    std::lock_guard<std::mutex> guard(f->imageLock);
    if (f->imageStale) {
        Convert12(const_cast<SimFrameBitmap&>(*f));
        f->imageStale = false;
    }
    return f->image.data();
}

}  // namespace

std::uint32_t SimFrameBitmapWidth(const SimFrameBitmap* f) { return f ? f->width : 0; }
std::uint32_t SimFrameBitmapHeight(const SimFrameBitmap* f) { return f ? f->height : 0; }
std::uint16_t SimFrameBitmapDepth(const SimFrameBitmap* f) { return f ? f->depth : 0; }
const std::uint8_t* SimFrameBitmapRaw(const SimFrameBitmap* f) { return f ? f->raw.data() : nullptr; }
std::size_t SimFrameBitmapRawSize(const SimFrameBitmap* f) { return f ? f->raw.size() : 0; }
const std::uint8_t* SimFrameBitmapColourImage(const SimFrameBitmap* f) { return f ? Image(f) + kImageHeader : nullptr; }
const std::uint8_t* SimFrameBitmapImageBuffer(const SimFrameBitmap* f) { return f ? Image(f) : nullptr; }

const std::uint8_t* SimFrameBitmapCompact(const SimFrameBitmap* f) {
    if (!f) return nullptr;
    if (f->depth == 1) return f->raw.data();
    if (f->depth == 8) return f->compact.data();
    if (f->depth == 12) return Image(f);
    return nullptr;
}

std::size_t SimFrameBitmapCompactSize(const SimFrameBitmap* f) {
    if (!f) return 0;
    if (f->depth == 1) return f->raw.size();
    return f->depth == 8 || f->depth == 12 ? f->compactSize : 0;
}
