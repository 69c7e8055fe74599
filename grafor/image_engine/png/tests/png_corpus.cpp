/*
 * Builds PNG files and works out the pixels a decoder should give for them. An Image of raw
 * samples becomes a file through libpng, which then reads it back unexpanded so that separate
 * sample, transparency and blending rules can turn it into expected pixels. A file can also be
 * split into chunks and rebuilt with its image data compressed or cut differently; the samples do
 * not change, so the expected pixels still hold. libpng's errors travel as exceptions. A palette
 * read back lives in thread-local storage, which the next palette read on that thread overwrites.
 */
#include "png_corpus.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <stdexcept>

namespace png_corpus {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Each high byte is widened to 32 unsigned bits before its shift, since a byte of 0x80 or more
// shifted by 24 would not fit a signed int.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
// Most significant byte first, as PNG stores its integers: 0x00000102 is appended as 0, 0, 1, 2.
void put32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// libpng requires that its error handler does not return. Throwing takes control to the catch
// blocks of the reader and the writer, which destroy the libpng structures and pass the exception
// on.
[[noreturn]] void png_failed(png_structp, png_const_charp message) { throw std::runtime_error(message); }
void png_quiet(png_structp, png_const_charp) {}

void write_to(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void flush_none(png_structp) {}

// A read position in a borrowed file; libpng holds a pointer to it, so both must outlive the
// reading.
struct Reader {
    const Bytes* file;
    std::size_t at;
};
void read_from(png_structp png, png_bytep data, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when all n bytes are there.
    if (r->at + n > r->file->size()) png_error(png, "read past the end");
    std::memcpy(data, r->file->data() + r->at, n);
    r->at += n;
}

// A row of raw samples packed as the file stores them.
Bytes pack_row(const Image& im, int y) {
    // Counts samples, not pixels: an RGB row of 19 pixels has n = 57.
    const int n = im.width * channels_of(im.colour_type);
    const std::uint16_t* s = im.samples.data() + static_cast<std::size_t>(y) * n;
    Bytes row;
    if (im.bit_depth == 16) {
        for (int i = 0; i < n; ++i) {
            row.push_back(static_cast<std::uint8_t>(s[i] >> 8));
            row.push_back(static_cast<std::uint8_t>(s[i]));
        }
    } else if (im.bit_depth == 8) {
        for (int i = 0; i < n; ++i) row.push_back(static_cast<std::uint8_t>(s[i]));
    } else {
        // Rounded up to whole bytes: 19 samples of 1 bit take (19 + 7) / 8 = 3 bytes. They start
        // as zero because the samples are ORed in and the padding bits stay clear.
        row.assign((static_cast<std::size_t>(n) * im.bit_depth + 7) / 8, 0);
        for (int i = 0; i < n; ++i) {
            const int bit = i * im.bit_depth;
            // The first sample goes into the highest bits. At depth 2, sample 1 starts at bit 2
            // and is shifted left by 8 - 2 - 2 = 4.
            row[bit / 8] |= static_cast<std::uint8_t>(s[i] << (8 - im.bit_depth - bit % 8));
        }
    }
    return row;
}

// ---- The rules the engine shows pixels by, written out here ----

std::uint8_t to8(std::uint32_t sample, int depth) {
    // These tables are not plain scaling and cannot be replaced by a multiplication: entry 1 here
    // is 86, not 85. In the 4-bit table entries 8 to 13 are one above 17 times the index, and
    // entry 14 is 240 instead of 238.
    static const std::uint8_t two[4] = {0, 86, 170, 255};
    static const std::uint8_t four[16] = {0, 17, 34, 51, 68, 85, 102, 119, 137, 154, 171, 188, 205, 222, 240, 255};
    switch (depth) {
    case 1: return sample ? 255 : 0;
    case 2: return two[sample];
    case 4: return four[sample];
    // Keeps the high byte without rounding, so 0x12FF gives 0x12.
    case 16: return static_cast<std::uint8_t>(sample >> 8);
    default: return static_cast<std::uint8_t>(sample);
    }
}

std::uint8_t over(std::uint8_t c, std::uint8_t b, std::uint8_t a) {
    if (a == 255) return c;
    if (a == 0) return b;
    const std::uint32_t t = std::uint32_t{a} * c + (255u - a) * b;
    // Divides by 255 without a division. With c = 200, b = 100 and a = 128, t is 38300 and the
    // result 150. The added 255 makes multiples of 255 exact, so blending two equal colours gives
    // that colour back.
    return static_cast<std::uint8_t>((t * 257 + 255) >> 16);
}

// Packs four bits each of alpha, red, green and blue, from the top down, dropping the low halves.
// Red 0x12, green 0x34 and blue 0x56 give 0xF135 without alpha, and 0x8135 with an alpha of 0x80.
std::uint16_t pixel16(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, bool alpha) {
    if (!alpha) return static_cast<std::uint16_t>(0xF000 | (r >> 4) << 8 | (g & 0xF0) | b >> 4);
    return static_cast<std::uint16_t>(((a & 0xF0) | r >> 4) << 8 | (g & 0xF0) | b >> 4);
}

// Undoes the packing of pack_row. The index counts samples along the row, so callers multiply the
// pixel number by the channels first. At depth 4, sample 3 starts at bit 12: byte 1, shifted right
// by 0.
std::uint32_t sample_of(const png_byte* row, int i, int depth) {
    if (depth == 16) return std::uint32_t{row[2 * i]} << 8 | row[2 * i + 1];
    if (depth == 8) return row[i];
    const int bit = i * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

struct Read {
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0;
    std::vector<Bytes> rows;
    // Not owned: points into the thread-local copy made by read_with_libpng, so it must be used
    // before the next palette read on the same thread.
    png_colorp palette = nullptr;
    int palette_entries = 0;
    bool trns = false;
    Bytes trns_alpha;
    png_color_16 trns_key{};
    bool bkgd = false;
    png_color_16 bkgd_value{};
};

Read read_with_libpng(const Bytes& file) {
    Read out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_quiet);
    png_infop info = png_create_info_struct(png);
    Reader reader{&file, 0};
    try {
        png_set_read_fn(png, &reader, read_from);
        png_read_info(png, info);
        png_get_IHDR(png, info, &out.width, &out.height, &out.depth, &out.type, nullptr, nullptr, nullptr);
        // Has to come before png_read_update_info, which fixes the transformations. No other one
        // is requested, so the rows keep the file's own depth and packing, as sample_of expects.
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const std::size_t row_bytes = png_get_rowbytes(png, info);
        out.rows.assign(out.height, Bytes(row_bytes));
        std::vector<png_bytep> pointers;
        // The rows have their final size by now; resizing them later would leave libpng with stale
        // pointers.
        for (Bytes& r : out.rows) pointers.push_back(r.data());
        png_read_image(png, pointers.data());
        png_colorp palette = nullptr;
        if (png_get_PLTE(png, info, &palette, &out.palette_entries)) {
            static thread_local std::vector<png_color> kept;
            // Copied because libpng's palette goes away with the info structure, which is
            // destroyed before this function returns.
            kept.assign(palette, palette + out.palette_entries);
            out.palette = kept.data();
        }
        png_bytep alpha = nullptr;
        int count = 0;
        png_color_16p key = nullptr;
        // For colour type 3 the alpha list counts; for grey and RGB it is the key, a raw sample
        // value at the file's own depth.
        if (png_get_tRNS(png, info, &alpha, &count, &key)) {
            out.trns = true;
            if (out.type == 3 && alpha) out.trns_alpha.assign(alpha, alpha + count);
            if (key) out.trns_key = *key;
        }
        png_color_16p background = nullptr;
        if (png_get_bKGD(png, info, &background)) {
            out.bkgd = true;
            out.bkgd_value = *background;
        }
    } catch (const std::exception&) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

}  // namespace

int channels_of(int colour_type) {
    switch (colour_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// The same arguments give the same image, since all random values come from one generator seeded
// here. Samples are drawn first, by row, pixel and channel, and the palette after them.
Image make(int width, int height, int colour_type, int bit_depth, bool interlaced, std::uint32_t seed, bool smooth,
           int palette_entries) {
    Image im;
    im.width = width;
    im.height = height;
    im.colour_type = colour_type;
    im.bit_depth = bit_depth;
    im.interlaced = interlaced;
    std::mt19937 rng(seed);
    const int ch = channels_of(colour_type);
    const std::uint32_t top = (1u << bit_depth) - 1;
    // Palette samples are indexes, so they stay below the number of entries: 12 entries at depth 4
    // give 0 to 11, not 0 to 15. Colour type 3 needs at least one entry, as limit + 1 is the
    // divisor below.
    const std::uint32_t limit = colour_type == 3 ? static_cast<std::uint32_t>(palette_entries) - 1 : top;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < ch; ++c) {
                // The gradient rises along both axes and wraps at the limit. At depth 8, x = 10 in
                // the top row gives 70 * 256 / 97 = 184 in channel 0.
                std::uint32_t v = smooth ? ((x * 7 + y * 13 + c * 29) * (top + 1) / 97) % (limit + 1) : rng() % (limit + 1);
                im.samples.push_back(static_cast<std::uint16_t>(v));
            }
    if (colour_type == 3)
        for (int i = 0; i < palette_entries; ++i) {
            im.palette.push_back(static_cast<std::uint8_t>(rng()));
            im.palette.push_back(static_cast<std::uint8_t>(rng()));
            im.palette.push_back(static_cast<std::uint8_t>(rng()));
        }
    return im;
}

Bytes write(const Image& im) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_quiet);
    png_infop info = png_create_info_struct(png);
    try {
        png_set_write_fn(png, &out, write_to, flush_none);
        png_set_IHDR(png, info, static_cast<png_uint_32>(im.width), static_cast<png_uint_32>(im.height), im.bit_depth,
                     im.colour_type, im.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Every filter, so that the decoder meets all of them.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        std::vector<png_color> palette;
        for (std::size_t i = 0; i + 2 < im.palette.size(); i += 3)
            palette.push_back(png_color{im.palette[i], im.palette[i + 1], im.palette[i + 2]});
        if (im.colour_type == 3) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (im.trns) {
            // Grey and red both take the first value, because libpng uses only the fields that fit
            // the colour type; the caller need not say which kind of key it is.
            png_color_16 key{};
            key.gray = im.trns_key[0];
            key.red = im.trns_key[0];
            key.green = im.trns_key[1];
            key.blue = im.trns_key[2];
            if (im.colour_type == 3)
                png_set_tRNS(png, info, im.trns_alpha.data(), static_cast<int>(im.trns_alpha.size()), nullptr);
            else
                png_set_tRNS(png, info, nullptr, 0, &key);
        }
        if (im.bkgd) {
            png_color_16 b{};
            b.index = im.bkgd_index;
            b.gray = im.bkgd_value[0];
            b.red = im.bkgd_value[0];
            b.green = im.bkgd_value[1];
            b.blue = im.bkgd_value[2];
            png_set_bKGD(png, info, &b);
        }
        // Writes the chunks that go ahead of the image data, so the palette, transparency and
        // background must have been set by now.
        png_write_info(png, info);
        std::vector<Bytes> rows;
        // Full rows are packed even for an interlaced image; png_write_image splits them into
        // passes itself. They are all made before the pointers are taken, since growing a row
        // would move its bytes.
        for (int y = 0; y < im.height; ++y) rows.push_back(pack_row(im, y));
        std::vector<png_bytep> pointers;
        for (Bytes& r : rows) pointers.push_back(r.data());
        png_write_image(png, pointers.data());
        png_write_end(png, info);
    } catch (const std::exception&) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<Chunk> chunks_of(const Bytes& file) {
    std::vector<Chunk> out;
    // Starts after the signature. A chunk takes 12 bytes besides its data: length, type and CRC, 4
    // each. IHDR with its 13 bytes at offset 8 is therefore followed by a chunk at 8 + 12 + 13 =
    // 33. The CRC is neither checked nor kept; assemble computes it anew.
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = be32(file.data() + at);
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        c.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        out.push_back(std::move(c));
        at += 12 + length;
    }
    return out;
}

Bytes assemble(const std::vector<Chunk>& chunks) {
    Bytes out(kSignature, kSignature + 8);
    for (const Chunk& c : chunks) {
        put32(out, static_cast<std::uint32_t>(c.data.size()));
        const std::size_t type_at = out.size();
        out.insert(out.end(), c.type.begin(), c.type.end());
        out.insert(out.end(), c.data.begin(), c.data.end());
        // The CRC covers the type and the data but not the length, hence the start at type_at. The
        // count of 4 + size relies on a type of exactly four characters.
        put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + type_at, static_cast<uInt>(4 + c.data.size()))));
    }
    return out;
}

// Takes the values unchecked, so headers that libpng would refuse to write can be made too. The
// two zeros are the compression and filter methods, the only ones PNG defines.
Chunk ihdr(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type, int interlace) {
    Chunk c{"IHDR", {}};
    put32(c.data, width);
    put32(c.data, height);
    c.data.push_back(static_cast<std::uint8_t>(bit_depth));
    c.data.push_back(static_cast<std::uint8_t>(colour_type));
    c.data.push_back(0);
    c.data.push_back(0);
    c.data.push_back(static_cast<std::uint8_t>(interlace));
    return c;
}

// PNG treats the IDAT chunks as one zlib stream, so joining them in file order removes the cuts
// between them.
Bytes compressed_data(const Bytes& file) {
    Bytes out;
    for (const Chunk& c : chunks_of(file))
        if (c.type == "IDAT") out.insert(out.end(), c.data.begin(), c.data.end());
    return out;
}

// The result still holds the filter byte ahead of each row, and the passes of an interlaced image
// one after another. It is what deflate_with can compress again without touching the pixels.
Bytes raw_data(const Bytes& file) {
    const Bytes z = compressed_data(file);
    z_stream zs{};
    inflateInit(&zs);
    Bytes out;
    std::uint8_t buffer[4096];
    zs.next_in = const_cast<Bytef*>(z.data());
    zs.avail_in = static_cast<uInt>(z.size());
    int ret;
    do {
        zs.next_out = buffer;
        zs.avail_out = sizeof buffer;
        ret = inflate(&zs, Z_NO_FLUSH);
        // Appended before the status is looked at, because the call that ends the stream usually
        // delivers a last, partly filled buffer.
        out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
    } while (ret == Z_OK);
    inflateEnd(&zs);
    return out;
}

// zlib does not use a window of 8 bits for this format and raises it to 9, so 8 and 9 announce the
// same window in the header.
Bytes deflate_with(const Bytes& raw, int window_bits) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single deflate call with Z_FINISH complete the stream. The
    // bound depends on the settings, so it is asked for after the initialisation.
    Bytes out(deflateBound(&zs, static_cast<uLong>(raw.size())));
    zs.next_in = const_cast<Bytef*>(raw.data());
    zs.avail_in = static_cast<uInt>(raw.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

Bytes with_data(const Bytes& file, const Bytes& data, const std::vector<std::size_t>& cuts) {
    std::vector<Chunk> out;
    bool placed = false;
    for (const Chunk& c : chunks_of(file)) {
        if (c.type != "IDAT") {
            out.push_back(c);
            continue;
        }
        // The new data takes the place of the first IDAT chunk and the later ones are dropped;
        // other chunks keep their order.
        if (placed) continue;
        placed = true;
        std::size_t from = 0;
        // Ten bytes with cuts at 3 and 7 become chunks of 3, 4 and 3 bytes, the last one added
        // after the loop. No cuts give one chunk, and a repeated cut gives an empty one.
        for (std::size_t cut : cuts) {
            out.push_back(Chunk{"IDAT", Bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
                                              data.begin() + static_cast<std::ptrdiff_t>(cut))});
            from = cut;
        }
        out.push_back(Chunk{"IDAT", Bytes(data.begin() + static_cast<std::ptrdiff_t>(from), data.end())});
    }
    return assemble(out);
}

bool has_alpha(const Bytes& file) {
    const Read r = read_with_libpng(file);
    return r.type == 4 || r.type == 6 || r.trns;
}

Bytes rgba(const Bytes& file, bool keep_alpha, bool* alpha_kept) {
    const Read r = read_with_libpng(file);
    const int depth = r.depth;
    bool background = r.bkgd;
    // A palette background beyond the palette is no background.
    if (r.type == 3 && background && r.bkgd_value.index >= r.palette_entries) background = false;
    // Alpha is lost only when there is a background to blend onto and the caller does not want
    // alpha kept. Without a background it stays, even if keep_alpha is false.
    const bool alpha = (r.type == 4 || r.type == 6 || r.trns) && !(background && !keep_alpha);
    // Also true for an opaque image with a background; that changes nothing, since no key matches
    // and over returns the colour at alpha 255.
    const bool composite = !alpha && background;
    if (alpha_kept) *alpha_kept = alpha;
    std::uint8_t bg[3] = {0, 0, 0};
    if (composite) {
        if (r.type == 3) {
            const png_color& c = r.palette[r.bkgd_value.index];
            bg[0] = c.red, bg[1] = c.green, bg[2] = c.blue;
        } else if (r.type == 0 || r.type == 4) {
            bg[0] = bg[1] = bg[2] = to8(r.bkgd_value.gray, depth);
        } else {
            bg[0] = to8(r.bkgd_value.red, depth), bg[1] = to8(r.bkgd_value.green, depth),
            bg[2] = to8(r.bkgd_value.blue, depth);
        }
    }
    Bytes out;
    for (png_uint_32 y = 0; y < r.height; ++y) {
        const png_byte* row = r.rows[y].data();
        for (png_uint_32 x = 0; x < r.width; ++x) {
            const int i = static_cast<int>(x);
            std::uint8_t c[4] = {0, 0, 0, 255};
            switch (r.type) {
            case 0: {
                const std::uint32_t s = sample_of(row, i, depth);
                c[0] = c[1] = c[2] = to8(s, depth);
                // Compares the raw sample, not its 8-bit form: with a 16-bit key of 0x1234, a
                // sample of 0x1235 stays opaque although both show as 0x12.
                if (r.trns && s == r.trns_key.gray) {
                    c[3] = 0;
                    if (composite) c[0] = c[1] = c[2] = bg[0];
                }
                break;
            }
            case 2: {
                const std::uint32_t s[3] = {sample_of(row, 3 * i, depth), sample_of(row, 3 * i + 1, depth),
                                            sample_of(row, 3 * i + 2, depth)};
                for (int k = 0; k < 3; ++k) c[k] = to8(s[k], depth);
                if (r.trns && s[0] == r.trns_key.red && s[1] == r.trns_key.green && s[2] == r.trns_key.blue) {
                    c[3] = 0;
                    if (composite) c[0] = bg[0], c[1] = bg[1], c[2] = bg[2];
                }
                break;
            }
            case 3: {
                const std::uint32_t index = sample_of(row, i, depth);
                // An index beyond the palette leaves the pixel black.
                if (static_cast<int>(index) < r.palette_entries) {
                    c[0] = r.palette[index].red, c[1] = r.palette[index].green, c[2] = r.palette[index].blue;
                }
                // The alpha list may be shorter than the palette; entries past its end keep 255.
                if (index < r.trns_alpha.size()) c[3] = r.trns_alpha[index];
                if (composite)
                    for (int k = 0; k < 3; ++k) c[k] = over(c[k], bg[k], c[3]);
                break;
            }
            case 4: {
                c[0] = c[1] = c[2] = to8(sample_of(row, 2 * i, depth), depth);
                c[3] = to8(sample_of(row, 2 * i + 1, depth), depth);
                if (composite) c[0] = c[1] = c[2] = over(c[0], bg[0], c[3]);
                break;
            }
            default: {
                for (int k = 0; k < 4; ++k) c[k] = to8(sample_of(row, 4 * i + k, depth), depth);
                if (composite)
                    for (int k = 0; k < 3; ++k) c[k] = over(c[k], bg[k], c[3]);
                break;
            }
            }
            // The alpha byte is written even after compositing, where it no longer applies;
            // alpha_kept tells the caller whether to use it.
            out.insert(out.end(), c, c + 4);
        }
    }
    return out;
}

// Passes on whether alpha was kept, so that composited pixels get the opaque top four bits
// whatever their alpha byte says.
std::vector<std::uint16_t> reference(const Bytes& file, bool keep_alpha) {
    bool alpha = false;
    const Bytes pixels = rgba(file, keep_alpha, &alpha);
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        out.push_back(pixel16(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3], alpha));
    return out;
}

// Gives 15 kinds, two interlace settings and five sizes, 150 plain images, and adds variants with
// transparency and background for the three middling sizes. The seed rises by one with each plain
// image, so reordering the loops changes the samples.
std::vector<Named> corpus() {
    struct Kind {
        int type, depth;
    };
    const Kind kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                          {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    // Sizes odd and even, narrow and wide; the last ones beyond the input
    // stream's 4096 bytes for most kinds.
    const int sizes[][2] = {{19, 13}, {1, 1}, {3, 4}, {33, 9}, {44, 31}};
    std::vector<Named> out;
    std::uint32_t seed = 1;
    for (const Kind& k : kinds) {
        for (int interlaced = 0; interlaced < 2; ++interlaced) {
            for (const auto& size : sizes) {
                const int w = size[0], h = size[1];
                const bool large = w * h > 1000;
                // Palettes are at times shorter than the depth allows: at depth 4 a seed of 3
                // gives min(16, 8) = 8 entries, while depths 1 and 2 are always full.
                const int entries = k.type == 3 ? std::min(1 << k.depth, 5 + static_cast<int>(seed % 200)) : 0;
                // The large size falls on seeds 5, 10, 15 and so on, so its plain versions get the
                // gradient and its interlaced ones random samples.
                const bool smooth = large && seed % 2;
                Image im = make(w, h, k.type, k.depth, interlaced, seed++, smooth, entries);
                const std::string base = "type" + std::to_string(k.type) + "_depth" + std::to_string(k.depth) +
                                         (interlaced ? "_interlaced" : "") + "_" + std::to_string(w) + "x" +
                                         std::to_string(h);
                out.push_back(Named{base, im});
                // Leaves out the single pixel and the large size, the only one above 1000 pixels.
                if (w * h < 4 || large) continue;
                // Transparency, and a background to composite onto.
                const std::uint32_t top = (1u << k.depth) - 1;
                Image t = im;
                if (k.type == 0 || k.type == 2) {
                    t.trns = true;
                    // The key is the first pixel's own colour, so at least that pixel turns
                    // transparent. Grey has one channel, so all three values repeat its first
                    // sample.
                    for (int c = 0; c < 3; ++c) t.trns_key[c] = im.samples[static_cast<std::size_t>(c % channels_of(k.type))];
                } else if (k.type == 3) {
                    t.trns = true;
                    // Covers about half the palette, 9 of 16 entries, leaving the rest to the
                    // opaque default. It starts with 0 and 255 and goes on with partial values
                    // such as 74 for entry 2.
                    for (int i = 0; i < entries / 2 + 1 && i < entries; ++i)
                        t.trns_alpha.push_back(static_cast<std::uint8_t>(i == 0 ? 0 : i == 1 ? 255 : (i * 37) % 256));
                }
                if (t.trns) out.push_back(Named{base + "_trns", t});
                // Starts from the transparent variant, so the background has something to show
                // through; colour types 4 and 6 bring their own alpha.
                Image b = t;
                b.bkgd = true;
                // Half the number of entries is a valid index. The three values below differ at
                // depth 8 and above, 85, 127 and 255 at depth 8, so exchanged channels would show.
                b.bkgd_index = static_cast<std::uint8_t>(entries / 2);
                b.bkgd_value[0] = static_cast<std::uint16_t>(top / 3);
                b.bkgd_value[1] = static_cast<std::uint16_t>(top / 2);
                b.bkgd_value[2] = static_cast<std::uint16_t>(top);
                out.push_back(Named{base + (t.trns ? "_trns_bkgd" : "_bkgd"), b});
            }
        }
    }
    return out;
}

}  // namespace png_corpus
