/*
 * Draws an RGB gradient row by row and compresses it in memory with libjpeg, returning the
 * finished JPEG as a vector.
 */
#include "mms_test_jpeg.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace mms_samples {

std::vector<std::uint8_t> MakeJpeg(int width, int height) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it; the standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&cinfo, &out, &out_size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x) {
            // With width 16, red runs from 0 to 15 * 255 / 16 = 239.
            row[x * 3] = static_cast<unsigned char>(x * 255 / width);
            row[x * 3 + 1] = static_cast<unsigned char>(cinfo.next_scanline * 255 / height);
            row[x * 3 + 2] = static_cast<unsigned char>((x ^ cinfo.next_scanline) & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        // Also advances next_scanline, which ends the loop.
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> jpeg(out, out + out_size);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest had it allocated with malloc, and jpeg_destroy_compress leaves it to the
    // caller.
    std::free(out);
    return jpeg;
}

}  // namespace mms_samples
