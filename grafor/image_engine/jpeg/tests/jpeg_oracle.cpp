/*
 * Wraps libjpeg-turbo's C interface in calls that take and return byte vectors, planes or
 * coefficients. Each encoding or decoding call builds its own codec object and error manager on
 * the stack, arms setjmp, and then runs the library's fixed sequence of create, configure, start,
 * transfer and destroy. A fatal library error jumps back to that setjmp, where the object is
 * destroyed and an empty result returned. Codec calls share no codec state; only the environment
 * setting made at static initialisation affects them all. The picture generator and the PSNR
 * measure do not use the library.
 */
#include "jpeg_oracle.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace jpeg_test {

namespace {

// libjpeg-turbo's SIMD paths off before its first use.
const bool simd_off = [] {
    // The last argument replaces a value already in the environment. The constant exists only so
    // that this lambda runs during static initialisation.
    setenv("JSIMD_FORCENONE", "1", 1);
    return true;
}();

// `base` has to stay the first member: the library knows only the jpeg_error_mgr pointer, and
// on_error casts it back to the whole struct to reach `jump`.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// The library requires error_exit not to return, and its default ends the process. The jump makes
// the caller's setjmp return 1, so the function that armed it must still be running.
void on_error(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(e->jump, 1);
}

// Drops only the text. The default emit_message stays in place and still counts warnings in
// num_warnings, which decode_pixels reports.
void on_message(j_common_ptr) {}

// jpeg_std_error fills in every hook, so the two overrides must follow it. Callers run this before
// creating the codec object, because creation itself can report an error.
void set_errors(jpeg_error_mgr* base) {
    jpeg_std_error(base);
    base->error_exit = on_error;
    base->output_message = on_message;
}

// Reads the header and starts decoding at 1/denom with the fast integer
// transform and no fancy upsampling.
void start_decode(jpeg_decompress_struct* cinfo, const Bytes& file, int denom, bool raw, bool ycc = false) {
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, file.data(), static_cast<unsigned long>(file.size()));
    // Reading the header also sets the default decoding parameters, so the settings below must
    // come after it and before jpeg_start_decompress, which fixes the output size from them.
    jpeg_read_header(cinfo, TRUE);
    // A grey file keeps its grey output even when `ycc` is set.
    if (ycc && cinfo->jpeg_color_space == JCS_YCbCr) cinfo->out_color_space = JCS_YCbCr;
    cinfo->scale_num = 1;
    cinfo->scale_denom = static_cast<unsigned int>(denom);
    cinfo->raw_data_out = raw ? TRUE : FALSE;
    cinfo->dct_method = JDCT_IFAST;
    cinfo->do_fancy_upsampling = FALSE;
    jpeg_start_decompress(cinfo);
}

}  // namespace

Bytes make_picture(int width, int height, int channels, uint32_t seed, bool smooth_colour) {
    Bytes out(static_cast<size_t>(width) * height * channels);
    uint32_t state = seed * 2654435761u + 1;
    auto rnd = [&state] {
        // The state wraps modulo 2^32, so a seed gives the same picture on each run. The top byte
        // is used because the low bits of such a generator repeat quickly.
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The radius is a quarter of sqrt(width * height): a 64 x 64 picture gives a limit of
            // 256, a disc of radius 16 centred at (32, 21).
            const bool disc =
                (x - width / 2) * (x - width / 2) + (y - height / 3) * (y - height / 3) < width * height / 16;
            // Edges, the disc and the noise alike in every channel.
            const int shift = smooth_colour ? ((x / 7 + y / 5) % 4 == 0 ? 50 : 0) + (disc ? -40 : 0) +
                                                  static_cast<int>(rnd() % 24) - 12
                                            : 0;
            for (int c = 0; c < channels; ++c) {
                int v = (x * (3 + c) * 255) / (width + 1) / 2 + (y * (5 - c) * 255) / (height + 1) / 3;
                if (smooth_colour) {
                    // With three channels the result stays inside 28 to 249. The shift runs from
                    // -40 - 12 = -52 to 50 + 11 = 61, and the gradients add at most 89 + 19 = 108
                    // (channel 2), so the extremes are 80 - 52 and 80 + 108 + 61.
                    v = 80 + x * (1 + c) * 30 / (width + 1) + y * (3 - c) * 20 / (height + 1) + shift;
                } else {
                    if (((x / 7) + (y / 5) + c) % 4 == 0) v = 255 - v;  // edges
                    if (disc) v = (v + 90 * c) % 256;                   // a disc
                    v += static_cast<int>(rnd() % 24) - 12;             // noise
                }
                // The other branch does leave the range: at width 99, x = 98, c = 2 the horizontal
                // term alone is 1249 / 2 = 624. Without the clamp the cast would wrap it to 112.
                out[(static_cast<size_t>(y) * width + x) * channels + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    return out;
}

Bytes encode(const Bytes& pixels, int width, int height, const EncodeOptions& o) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Bytes out;
    set_errors(&err.base);
    cinfo.err = &err.base;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return out;
    }
    jpeg_create_compress(&cinfo);
    // Starting from a null pointer, the library allocates the buffer itself. The final pointer and
    // size are stored by jpeg_finish_compress, and destroying the codec does not release the
    // buffer, hence the separate free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = o.components;
    cinfo.in_color_space = o.components == 3 ? (o.ycc ? JCS_YCbCr : JCS_RGB) : JCS_GRAYSCALE;
    // The defaults depend on the input colour space and overwrite quality, sampling and marker
    // settings, so this call stands between the two groups of assignments.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, o.quality, TRUE);
    cinfo.dct_method = JDCT_IFAST;
    if (o.components == 3) {
        for (int i = 0; i < 3; ++i) {
            cinfo.comp_info[i].h_samp_factor = o.h[i];
            cinfo.comp_info[i].v_samp_factor = o.v[i];
        }
    }
    cinfo.restart_interval = static_cast<unsigned int>(o.restart_interval);
    if (o.progressive) jpeg_simple_progression(&cinfo);
    cinfo.arith_code = o.arithmetic ? TRUE : FALSE;
    cinfo.write_JFIF_header = o.jfif ? TRUE : FALSE;
    cinfo.write_Adobe_marker = o.adobe ? TRUE : FALSE;
    // Extra segments can be written only after this call and before the first scanline.
    jpeg_start_compress(&cinfo, TRUE);
    if (!o.comment.empty())
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(o.comment.data()),
                          static_cast<unsigned int>(o.comment.size()));
    if (o.app_segment >= 0) {
        std::vector<JOCTET> app(static_cast<size_t>(o.app_length));
        // A repeatable pattern modulo 256: byte 36 is 252 and byte 37 is 259 - 256 = 3.
        for (size_t i = 0; i < app.size(); ++i) app[i] = static_cast<JOCTET>(i * 7);
        jpeg_write_marker(&cinfo, JPEG_APP0 + o.app_segment, app.data(), static_cast<unsigned int>(app.size()));
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(cinfo.next_scanline) * width * o.components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

RawImage decode_raw(const Bytes& file, int denom) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    RawImage out;
    std::vector<std::vector<JSAMPROW>> rows;
    set_errors(&err.base);
    cinfo.err = &err.base;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return RawImage{};
    }
    start_decode(&cinfo, file, denom, true);
    out.output_width = static_cast<int>(cinfo.output_width);
    out.output_height = static_cast<int>(cinfo.output_height);
    const int n = cinfo.num_components;
    out.planes.resize(n);
    rows.resize(n);
    std::vector<JSAMPARRAY> lists(n);
    for (int ci = 0; ci < n; ++ci) {
        const jpeg_component_info& c = cinfo.comp_info[ci];
        Plane& p = out.planes[ci];
        // Components can differ here. With 2x2 luma sampling at denom 2, luma blocks shrink to 4
        // samples while chroma keeps 8, so both planes come out at the same resolution.
        p.scaled_size = c.DCT_scaled_size;
        p.image_rows = static_cast<int>(c.downsampled_height);
        // This is the row stride, with 16 spare columns after the last block: a grey image 17
        // pixels wide at full size has 3 blocks, giving 24 + 16 = 40.
        p.width = static_cast<int>(c.width_in_blocks) * c.DCT_scaled_size + 16;
        // Whole iMCU rows are stored. For 17 image rows with 2x2 luma sampling there are two, so
        // luma gets 32 rows and chroma 16, of which image_rows marks 17 and 9.
        p.height = static_cast<int>(cinfo.total_iMCU_rows) * c.v_samp_factor * c.DCT_scaled_size;
        p.samples.assign(static_cast<size_t>(p.width) * p.height, 0);
        out.h.push_back(c.h_samp_factor);
        out.v.push_back(c.v_samp_factor);
        rows[ci].resize(static_cast<size_t>(c.v_samp_factor) * c.DCT_scaled_size);
    }
    // The height of one iMCU row in output lines. jpeg_read_raw_data raises an error if offered
    // fewer.
    const int lines = cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size;
    // The row pointers are aimed at the next part of each plane before every call, so the library
    // writes straight into the planes.
    for (unsigned int imcu = 0; imcu < cinfo.total_iMCU_rows; ++imcu) {
        for (int ci = 0; ci < n; ++ci) {
            Plane& p = out.planes[ci];
            for (size_t r = 0; r < rows[ci].size(); ++r)
                rows[ci][r] = p.samples.data() + (imcu * rows[ci].size() + r) * static_cast<size_t>(p.width);
            lists[ci] = rows[ci].data();
        }
        jpeg_read_raw_data(&cinfo, lists.data(), static_cast<JDIMENSION>(lines));
    }
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// The size outputs are written once decoding has started, so a file refused earlier leaves them
// untouched, while a later failure leaves them set beside an empty result.
Bytes decode_pixels(const Bytes& file, int denom, int* width, int* height, int* components, int* warnings,
                    bool ycc) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Bytes out;
    set_errors(&err.base);
    cinfo.err = &err.base;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return Bytes{};
    }
    start_decode(&cinfo, file, denom, false, ycc);
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    *components = cinfo.output_components;
    out.resize(static_cast<size_t>(*width) * *height * *components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.data() + static_cast<size_t>(cinfo.output_scanline) * *width * *components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // Read after finishing, since the rest of the file can still raise warnings. Damaged data
    // often only warns, so a full picture may come with a nonzero count.
    if (warnings) *warnings = static_cast<int>(err.base.num_warnings);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

double psnr(const Bytes& got, const Bytes& want) {
    // Two empty inputs also give 0, so a pair of failed decodes does not pass as a perfect match.
    if (got.size() != want.size() || got.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const double d = static_cast<double>(got[i]) - want[i];
        sum += d * d;
    }
    if (sum == 0) return 99;
    // This is 10 * log10(255^2 / mean squared error): if every sample is off by 1, the result is
    // about 48.1 dB.
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(got.size()) / sum);
}

Coefficients read_coefficients(const Bytes& file) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Coefficients out;
    set_errors(&err.base);
    cinfo.err = &err.base;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return Coefficients{};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Entropy decoding only: the values are neither dequantised nor transformed.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    out.width = static_cast<int>(cinfo.image_width);
    out.height = static_cast<int>(cinfo.image_height);
    out.jfif = cinfo.saw_JFIF_marker;
    out.jfif_major = cinfo.JFIF_major_version;
    out.jfif_minor = cinfo.JFIF_minor_version;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        jpeg_component_info& c = cinfo.comp_info[ci];
        out.h.push_back(c.h_samp_factor);
        out.v.push_back(c.v_samp_factor);
        out.width_in_blocks.push_back(static_cast<int>(c.width_in_blocks));
        out.height_in_blocks.push_back(static_cast<int>(c.height_in_blocks));
        std::vector<uint16_t> q(64);
        for (int i = 0; i < 64; ++i) q[i] = c.quant_table->quantval[i];
        out.quant.push_back(q);
        std::vector<int16_t> blocks;
        // Padding blocks that only complete an MCU are left out: a luma row 17 pixels wide with
        // 2x2 sampling yields 3 blocks, though its MCUs hold 4.
        for (JDIMENSION by = 0; by < c.height_in_blocks; ++by) {
            JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[ci], by, 1, FALSE);
            for (JDIMENSION bx = 0; bx < c.width_in_blocks; ++bx)
                for (int k = 0; k < 64; ++k) blocks.push_back(row[0][bx][k]);
        }
        out.components.push_back(std::move(blocks));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Baseline: the frame marker is SOF0.
    for (size_t i = 2; i + 4 <= file.size();) {
        if (file[i] != 0xFF) break;
        const int code = file[i + 1];
        // C4, C8 and CC lie among the frame marker codes but are not frame headers.
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
            out.baseline = code == 0xC0;
            break;
        }
        // The length counts its own two bytes but not the marker: a length of 67 advances by 69.
        i += 2 + (static_cast<size_t>(file[i + 2]) << 8 | file[i + 3]);
    }
    return out;
}

Bytes encode_raw(const std::vector<Plane>& planes, int width, int height, const int* h, const int* v,
                 const uint16_t* luminance, const uint16_t* chrominance) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Bytes out;
    std::vector<std::vector<JSAMPROW>> rows(planes.size());
    std::vector<JSAMPARRAY> lists(planes.size());
    set_errors(&err.base);
    cinfo.err = &err.base;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return out;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    const int n = static_cast<int>(planes.size());
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = n;
    cinfo.in_color_space = n == 3 ? JCS_YCbCr : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, n == 3 ? JCS_YCbCr : JCS_GRAYSCALE);
    for (int ci = 0; ci < n; ++ci) {
        cinfo.comp_info[ci].h_samp_factor = h[ci];
        cinfo.comp_info[ci].v_samp_factor = v[ci];
    }
    unsigned int lum[64], chrom[64];
    // Both tables are read even for a single grey plane, so neither pointer may be null.
    for (int i = 0; i < 64; ++i) {
        lum[i] = luminance[i];
        chrom[i] = chrominance[i];
    }
    // A scale of 100 percent keeps the values, and TRUE limits them to 255 for baseline files.
    // Slot 0 serves Y and slot 1 serves Cb and Cr.
    jpeg_add_quant_table(&cinfo, 0, lum, 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, chrom, 100, TRUE);
    cinfo.raw_data_in = TRUE;
    cinfo.dct_method = JDCT_IFAST;
    jpeg_start_compress(&cinfo, TRUE);
    int max_v = 1;
    for (int ci = 0; ci < n; ++ci) max_v = v[ci] > max_v ? v[ci] : max_v;
    // Each call advances next_scanline by max_v * 8, so 17 rows at max_v = 2 take two calls and
    // read 32 luma rows. The planes must hold that padding.
    for (int imcu = 0; cinfo.next_scanline < cinfo.image_height; ++imcu) {
        for (int ci = 0; ci < n; ++ci) {
            rows[ci].resize(static_cast<size_t>(v[ci]) * 8);
            for (size_t r = 0; r < rows[ci].size(); ++r)
                rows[ci][r] = const_cast<JSAMPROW>(planes[ci].row(static_cast<int>(imcu * rows[ci].size() + r)));
            lists[ci] = rows[ci].data();
        }
        jpeg_write_raw_data(&cinfo, lists.data(), static_cast<JDIMENSION>(max_v * 8));
    }
    jpeg_finish_compress(&cinfo);
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

}  // namespace jpeg_test
