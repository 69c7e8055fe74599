// BMP files for the tests: written by python3-pil (1, 8 and 24 bits) and by
// the small writer here (4 bits, RLE8, RLE4, gaps before the pixel data, the
// 108-byte info header), and python3-pil's reading of every one of them as
// the oracle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmp_files {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<Bytes>;  // palette indexes, top row first

struct Header {
    std::int32_t width = 0;
    std::int32_t height = 0;  // as stored: negative for a top-down file
    int bits_per_pixel = 8;
    int compression = 0;      // 0 none, 1 RLE8, 2 RLE4
    std::uint32_t colours_used = 0;
    std::uint32_t info_size = 40;
    std::uint32_t gap = 0;    // bytes between the palette and the pixel data
};

// The file: headers, palette (blue, green, red, 0 an entry; `palette`
// holds red, green, blue triples) and pixel data.
Bytes file(const Header& header, const Bytes& palette, const Bytes& pixels);
// A palette of `entries` random colours (red, green, blue triples).
Bytes palette(int entries, std::uint32_t seed);
// Uncompressed 4-bit rows, bottom row first, each padded to 4 bytes.
Bytes rows_4bit(const Rows& rows, int width);

// Run-length encoding of `rows` (bottom row first in the file): encoded and
// absolute runs, an end of line after every row, an end of bitmap.
Bytes rle(const Rows& rows, int width, bool four_bits);

// Rows of indexes below `colours`, with stretches of 0 and runs.
Rows pattern(int width, int height, int colours, std::uint32_t seed);

struct Named {
    std::string name;
    Bytes file;
};
// The files python3-pil writes and the ones written here.
std::vector<Named> corpus();

// python3-pil's reading of files: 16-bit pixels as the engine writes them
// into a type-9 bitmap (opaque, 4 bits a channel), by file.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint16_t> pixels;
};
std::vector<Picture> read_with_pil(const std::vector<Bytes>& files);

}  // namespace bmp_files
