// Pictures for the converters' tests: WBMP files written by netpbm's
// pbmtowbmp, 1-bit BMP files written by python3-pil, and GIF files put
// together code by code for streams that no encoder writes.
#pragma once

#include <cstdint>
#include <vector>

namespace conv_files {

using Bytes = std::vector<std::uint8_t>;

// `black` holds width * height flags, top row first.
Bytes wbmp_by_netpbm(int width, int height, const std::vector<bool>& black);
// `set` holds width * height flags (white pixels of the 1-bit image), top
// row first.
Bytes bmp_by_pil(int width, int height, const std::vector<bool>& set);

// A GIF89a file of one image: a screen of sw x sh with a global palette of
// `colours` entries (grey levels from 0 to 200, so that none is white), an image descriptor (left, top, width,
// height, flags) and the LZW codes as given, packed least significant bit
// first with the code size a decoder tracks (clear and end codes included
// by the caller), in sub-blocks of up to 255 bytes.
struct RawImage {
    int left = 0, top = 0, width = 0, height = 0;
    std::uint8_t flags = 0;
    int min_code_size = 2;
    std::vector<std::uint32_t> codes;
};
Bytes raw_gif(int sw, int sh, int colours, const RawImage& image);
// Codes that hold `pixels` as literals: a clear code first and again before
// the table would fill, the end code last.
std::vector<std::uint32_t> literal_codes(const std::vector<std::uint32_t>& pixels, int min_code_size,
                                         bool clear_in_time = true);

// The paths of pbmtowbmp and of Debian's python3, as the program found them
// (conv_tools.cpp, compiled in each program that takes these files).
const char* pbmtowbmp_path();
const char* debian_python_path();

}  // namespace conv_files
