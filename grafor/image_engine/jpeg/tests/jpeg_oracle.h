// libjpeg-turbo as the tests' encoder of JPEG files and as their oracle:
// files written at test time, decoded by it to raw planes or RGB, and read
// back as quantised coefficients. Its SIMD paths are off for the whole test
// program, so that it runs the same integer transforms as the codec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jpeg_test {

using Bytes = std::vector<uint8_t>;

// A picture with smooth gradients, edges and noise, 3 bytes a pixel (RGB),
// or 1 byte a pixel for grey. With `smooth_colour` its colour changes only
// in the gradients: the edges, a disc and the noise shift every channel of
// a pixel alike, and no sample reaches the ends of the range.
Bytes make_picture(int width, int height, int channels, uint32_t seed, bool smooth_colour = false);

struct EncodeOptions {
    int quality = 75;
    int components = 3;           // 1 grey, 3 colour
    int h[3] = {2, 1, 1};         // sampling factors
    int v[3] = {2, 1, 1};
    int restart_interval = 0;     // in MCUs
    bool progressive = false;
    bool arithmetic = false;
    bool ycc = false;             // the colour pixels are Y, Cb, Cr, not RGB
    bool jfif = true;
    bool adobe = false;           // an APP14 "Adobe" segment (transform 1)
    std::string comment;          // a COM segment when not empty
    int app_segment = -1;         // an APPn segment (n) of app_length bytes
    int app_length = 0;
};

// Encodes RGB (or grey) pixels with libjpeg-turbo (fast integer transform).
Bytes encode(const Bytes& pixels, int width, int height, const EncodeOptions& options);

struct Plane {
    int width = 0;   // samples a row in the buffer
    int height = 0;  // rows in the buffer
    int scaled_size = 0;
    int image_rows = 0;  // rows of the image; the rest is padding
    std::vector<uint8_t> samples;
    const uint8_t* row(int r) const { return samples.data() + static_cast<size_t>(r) * width; }
};

struct RawImage {
    int output_width = 0, output_height = 0;
    std::vector<Plane> planes;  // each component at its own resolution, whole iMCU rows
    std::vector<int> h, v;
};

// libjpeg-turbo's raw planes at 1/denom (fast integer transform, no fancy
// upsampling).
RawImage decode_raw(const Bytes& file, int denom);

// libjpeg-turbo's RGB (Y, Cb, Cr with `ycc`) or grey output at 1/denom;
// empty when it refuses the file. `warnings` counts its warnings.
Bytes decode_pixels(const Bytes& file, int denom, int* width, int* height, int* components, int* warnings = nullptr,
                    bool ycc = false);

// Peak signal-to-noise ratio of `got` against `want` in dB (99 when they
// are equal, 0 when their sizes differ).
double psnr(const Bytes& got, const Bytes& want);

// Quantised coefficients per component, blocks in row order, 64 values in
// natural order each.
struct Coefficients {
    std::vector<std::vector<int16_t>> components;
    std::vector<int> width_in_blocks, height_in_blocks;
    std::vector<std::vector<uint16_t>> quant;  // natural order
    int width = 0, height = 0;
    std::vector<int> h, v;
    bool baseline = false;
    bool jfif = false;
    int jfif_major = 0, jfif_minor = 0;
};
Coefficients read_coefficients(const Bytes& file);

// libjpeg-turbo's encoding of raw planes (Y, Cb, Cr at their own resolution,
// padded by the caller to whole MCUs) with the given quantisation tables.
Bytes encode_raw(const std::vector<Plane>& planes, int width, int height, const int* h, const int* v,
                 const uint16_t* luminance, const uint16_t* chrominance);

}  // namespace jpeg_test
