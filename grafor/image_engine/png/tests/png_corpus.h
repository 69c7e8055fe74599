// PNG files for the tests: written by libpng at test time, taken apart and
// put together again chunk by chunk (their image data recompressed by zlib
// and split over IDAT chunks anywhere), and libpng's reading of them as the
// oracle of what the engine shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_corpus {

using Bytes = std::vector<std::uint8_t>;

// An image as libpng is to write it.
struct Image {
    int width = 0, height = 0;
    int colour_type = 0;  // 0, 2, 3, 4 or 6
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<std::uint16_t> samples;  // width * height * channels raw samples, top row first
    Bytes palette;                       // R, G, B triples (colour type 3)
    bool trns = false;
    Bytes trns_alpha;                    // colour type 3: alpha of the first entries
    std::uint16_t trns_key[3] = {0, 0, 0};  // colour type 0: [0]; 2: R, G, B
    bool bkgd = false;
    std::uint16_t bkgd_value[3] = {0, 0, 0};  // grey in [0], or R, G, B
    std::uint8_t bkgd_index = 0;              // colour type 3
};

int channels_of(int colour_type);
// An image of random samples (or a gradient when `smooth`), with a palette
// of `palette_entries` for colour type 3.
Image make(int width, int height, int colour_type, int bit_depth, bool interlaced, std::uint32_t seed,
           bool smooth = false, int palette_entries = 0);

// libpng's file.
Bytes write(const Image& image);

// ---- Chunks ----
struct Chunk {
    std::string type;
    Bytes data;
};
std::vector<Chunk> chunks_of(const Bytes& file);
// The signature and the chunks with their lengths and CRCs.
Bytes assemble(const std::vector<Chunk>& chunks);
// An IHDR chunk.
Chunk ihdr(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type, int interlace);
// The IDAT chunks' bytes joined, and inflated.
Bytes compressed_data(const Bytes& file);
Bytes raw_data(const Bytes& file);
// A zlib stream of `raw` with the window bits (8 to 15) of its header.
Bytes deflate_with(const Bytes& raw, int window_bits);
// The file with its IDAT chunks replaced by `data`, cut into chunks at the
// offsets `cuts` (ascending).
Bytes with_data(const Bytes& file, const Bytes& data, const std::vector<std::size_t>& cuts);

// ---- The oracle ----
// The 16-bit pixels the engine writes into a bitmap of type 9 of the image's
// size, from libpng's unexpanded samples taken through the sample tables,
// the palette rule, the transparency key and the blend onto the background
// (alpha kept unless a background is given and `keep_alpha` is false).
std::vector<std::uint16_t> reference(const Bytes& file, bool keep_alpha);
// The same pixels with 8 bits a sample: red, green, blue and alpha (the
// alpha means nothing unless `alpha_kept` receives true).
Bytes rgba(const Bytes& file, bool keep_alpha, bool* alpha_kept = nullptr);
// Whether the file gives pixels with alpha (a tRNS, or colour type 4 or 6).
bool has_alpha(const Bytes& file);

struct Named {
    std::string name;
    Image image;  // its file is write(image)
};
// Every colour type and bit depth, interlaced and not, with tRNS and bKGD
// (the images only: making them costs little, writing them more).
std::vector<Named> corpus();

}  // namespace png_corpus
