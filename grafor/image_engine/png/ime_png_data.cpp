// PNG image data: inflate driven one raw row at a time across IDAT chunks,
// the row filters, Adam7 interlacing, and the conversion of every colour
// type and bit depth to 8-bit grey or RGB, with alpha kept or composited
// onto the background.
#include <cstdlib>
#include <cstring>

#include "ime_heap.h"
#include "ime_png.h"

namespace {

// Inflates IDAT data into one raw row at a time and turns each finished row into output pixels.
// png_read_image_data is the entry: it feeds zlib from the current chunk until the row buffer is
// full, then row_ready undoes the filter, converts the samples and swaps the two row buffers.
// PNG_INFLATE keeps the zlib stream, the partly filled row and the Adam7 pass between calls, so a
// row may span several inputs or chunks. png_choose_output has to run before the first image data,
// because the output sizes depend on its choice of alpha.
constexpr PNG_STEP step(std::int32_t status, std::uint32_t consumed = 0, std::uint32_t produced = 0) {
    return PNG_STEP{status, consumed, produced};
}

// Adam7, by pass.
constexpr std::uint32_t kStartColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr std::uint32_t kStartRow[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};

// These are not plain multiples of 85 and 17 (1 gives 86 here, and 8 gives 137 below), so a
// multiplication in their place would change the output.
constexpr std::uint8_t kGrey2[4] = {0, 86, 170, 255};
constexpr std::uint8_t kGrey4[16] = {0, 17, 34, 51, 68, 85, 102, 119, 137, 154, 171, 188, 205, 222, 240, 255};

// The current pass's geometry; passes without rows or columns are skipped.
// False after the last pass.
bool pass_setup(PNG_INFLATE* inf, const PNG_IHDR* h) {
    for (; inf->pass < 7; ++inf->pass) {
        const std::uint32_t p = inf->pass;
        // Counts the rows start, start + step and so on below the height. The step is added first
        // and is larger than the start, so the unsigned sum cannot drop below zero. The columns
        // work alike: in pass 1 a width of 5 gives (5 + 8 - 4 - 1) / 8 = 1, and a width of 4 gives
        // 0, which skips the pass.
        inf->pass_rows = (h->height + kRowStep[p] - kStartRow[p] - 1) / kRowStep[p];
        inf->pass_columns = (h->width + kColumnStep[p] - kStartColumn[p] - 1) / kColumnStep[p];
        if (inf->pass_rows == 0 || inf->pass_columns == 0) continue;
        inf->pass_row_bytes = static_cast<std::uint32_t>((std::uint64_t{inf->pass_columns} * inf->bits_per_pixel + 7) / 8);
        // One more byte for the filter type that leads each raw row.
        inf->pass_raw_size = inf->pass_row_bytes + 1;
        inf->pass_rows_done = 0;
        return true;
    }
    // The geometry of the last pass stays in place, and png_read_image_data still uses its size as
    // output room while it reads the end of the stream.
    return false;
}

PNG_INFLATE* inflate_new(PNG_DECODER* d) {
    auto* inf = static_cast<PNG_INFLATE*>(ime_calloc(sizeof(PNG_INFLATE)));
    if (!inf) return nullptr;
    inf->raw_size = d->row_bytes + 1;
    inf->row_a = static_cast<std::uint8_t*>(ime_calloc(inf->raw_size));
    // Zeroed because this buffer is the prior row of the first one, and the filters take the row
    // above the image as zeros.
    inf->row_b = static_cast<std::uint8_t*>(ime_calloc(inf->raw_size));
    // A window of 32 KiB whatever the image's size: encoders announce it
    // for small images too.
    if (!inf->row_a || !inf->row_b || inflateInit2(&inf->zs, 15) != Z_OK) {
        ime_free(inf->row_a);
        ime_free(inf->row_b);
        ime_free(inf);
        return nullptr;
    }
    inf->inflate_ready = 1;
    inf->started = 1;
    inf->current = inf->row_a;
    inf->prior = inf->row_b;
    inf->bits_per_pixel = d->bits_per_pixel;
    inf->row_bytes = d->row_bytes;
    inf->interlaced = d->ihdr->interlace;
    // Fixed here for the whole image, so h->keep_alpha must not change afterwards.
    inf->total = png_output_total(d);
    if (inf->interlaced) pass_setup(inf, d->ihdr);
    return inf;
}

// ---- Samples ----

std::uint32_t sample_at(const std::uint8_t* row, std::uint32_t i, std::uint8_t depth) {
    switch (depth) {
    case 8: return row[i];
    case 16: return std::uint32_t{row[2 * i]} << 8 | row[2 * i + 1];
    default: {
        // Small samples are packed from the high bit down. For sample 5 at depth 2 the bit is 10,
        // so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
        const std::uint32_t bit = i * depth;
        return (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
    }
    }
}

struct Background {
    std::uint8_t r, g, b;
};

// The background a composited image shows, at 8 bits.
Background background_of(const PNG_DECODER* d) {
    const PNG_BKGD* b = d->bkgd;
    const std::uint8_t depth = d->ihdr->bit_depth;
    if (!b) return Background{0, 0, 0};
    if (d->ihdr->colour_type == 3) {
        // An index outside the palette falls back to black, as a missing background does.
        if (!d->plte || b->index >= d->plte->entries) return Background{0, 0, 0};
        const std::uint8_t* e = d->plte->data + 3 * b->index;
        return Background{e[0], e[1], e[2]};
    }
    // A grey value of a small depth is taken within the depth's range.
    const std::uint32_t mask = depth >= 16 ? 0xFFFF : (1u << depth) - 1;
    return Background{png_reduce(b->red & mask, depth), png_reduce(b->green & mask, depth),
                      png_reduce(b->blue & mask, depth)};
}

// Writes one pixel of the output layout: grey (with its alpha plane a row
// width further on) or RGB (with alpha as a fourth byte).
struct PixelOut {
    std::uint8_t* row;      // the output row
    std::uint32_t width;    // the image's width (the alpha plane's offset)
    bool colour;
    bool alpha;

    void grey(std::uint32_t x, std::uint8_t g, std::uint8_t a) const {
        if (colour) {
            rgb(x, g, g, g, a);
            return;
        }
        row[x] = g;
        // Grey and alpha are not interleaved: in a row 10 pixels wide, pixel 3 has its grey at 3
        // and its alpha at 13.
        if (alpha) row[width + x] = a;
    }
    void rgb(std::uint32_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) const {
        std::uint8_t* p = row + x * (alpha ? 4 : 3);
        p[0] = r;
        p[1] = g;
        p[2] = b;
        if (alpha) p[3] = a;
    }
};

// A whole row of 8-bit samples whose layout is the output's: copied as it
// is. False for any other row.
bool copy_row(const PNG_DECODER* d, const std::uint8_t* raw, std::uint32_t count, const PixelOut& out) {
    const PNG_IHDR* h = d->ihdr;
    // A tRNS colour in a grey or RGB image has to be compared with each pixel, so such rows take
    // the long way.
    if (h->bit_depth != 8 || (d->trns && h->colour_type != 3)) return false;
    switch (h->colour_type) {
    case 0: std::memcpy(out.row, raw, count); return true;
    case 2: std::memcpy(out.row, raw, 3 * count); return true;
    case 6:
        // Without kept alpha the pixels need blending and three bytes instead of four.
        if (!h->keep_alpha) return false;
        std::memcpy(out.row, raw, 4 * count);
        return true;
    case 3: {
        // Palette alpha that is not kept has to be blended, which convert_row does; it also
        // reports a missing palette.
        if (!d->plte || (d->trns && !h->keep_alpha)) return false;
        const std::uint8_t* alpha = d->trns ? d->trns->alpha : nullptr;
        std::uint8_t* o = out.row;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t index = raw[i];
            // An index past the palette's end gives black, the same as in convert_row.
            if (index < d->plte->entries) {
                std::memcpy(o, d->plte->data + 3 * index, 3);
            } else {
                o[0] = o[1] = o[2] = 0;
            }
            o += 3;
            if (alpha) *o++ = alpha[index];
        }
        return true;
    }
    default:
        return false;
    }
}

// Converts the `count` pixels of a raw row (filter byte removed); pixel i
// goes to output column first + i × step. False when the image cannot give
// pixels (a palette image without a palette).
bool convert_row(const PNG_DECODER* d, const std::uint8_t* raw, std::uint32_t count, const PixelOut& out,
                 std::uint32_t first, std::uint32_t column_step) {
    if (column_step == 1 && copy_row(d, raw, count, out)) return true;
    const PNG_IHDR* h = d->ihdr;
    const std::uint8_t depth = h->bit_depth;
    const PNG_TRNS* t = d->trns;
    const bool keep = h->keep_alpha;
    // Alpha is either written out or blended away; png_choose_output drops it only when there is a
    // background to blend onto.
    const bool composite = !keep && d->bkgd;
    const Background bg = composite ? background_of(d) : Background{0, 0, 0};
    // In pass 3 the first column is 2 and the step 4, so raw pixels 0, 1 and 2 land in columns 2,
    // 6 and 10.
    for (std::uint32_t i = 0, x = first; i < count; ++i, x += column_step) {
        switch (h->colour_type) {
        case 0: {
            const std::uint32_t s = sample_at(raw, i, depth);
            // Compared at full depth, before the reduction: 0x1234 and 0x1235 both reduce to 0x12,
            // yet only one of them can be the transparent value.
            const bool key = t && s == t->grey;
            std::uint8_t g = png_reduce(s, depth);
            if (key && composite) g = bg.g;
            out.grey(x, g, key ? 0 : 255);
            break;
        }
        case 2: {
            const std::uint32_t r = sample_at(raw, 3 * i, depth), g = sample_at(raw, 3 * i + 1, depth),
                                b = sample_at(raw, 3 * i + 2, depth);
            const bool key = t && r == t->red && g == t->green && b == t->blue;
            if (key && composite)
                out.rgb(x, bg.r, bg.g, bg.b, 255);
            else
                out.rgb(x, png_reduce(r, depth), png_reduce(g, depth), png_reduce(b, depth), key ? 0 : 255);
            break;
        }
        case 3: {
            if (!d->plte) return false;
            const std::uint32_t index = sample_at(raw, i, depth);
            std::uint8_t c[3] = {0, 0, 0};
            if (index < d->plte->entries) std::memcpy(c, d->plte->data + 3 * index, 3);
            // The alpha table has 256 entries, so an index beyond the palette is still within it.
            const std::uint8_t a = t ? t->alpha[index] : 255;
            if (composite && a != 255) {
                if (a == 0) {
                    c[0] = bg.r, c[1] = bg.g, c[2] = bg.b;
                } else {
                    c[0] = png_blend(c[0], bg.r, a);
                    c[1] = png_blend(c[1], bg.g, a);
                    c[2] = png_blend(c[2], bg.b, a);
                }
            }
            out.rgb(x, c[0], c[1], c[2], a);
            break;
        }
        case 4: {
            std::uint8_t g = png_reduce(sample_at(raw, 2 * i, depth), depth);
            const std::uint8_t a = png_reduce(sample_at(raw, 2 * i + 1, depth), depth);
            // The three background channels are equal for a grey image, so one of them is enough.
            if (composite) g = png_blend(g, bg.g, a);
            out.grey(x, g, a);
            break;
        }
        default: {  // 6
            std::uint8_t c[4];
            for (std::uint32_t k = 0; k < 4; ++k) c[k] = png_reduce(sample_at(raw, 4 * i + k, depth), depth);
            if (composite) {
                c[0] = png_blend(c[0], bg.r, c[3]);
                c[1] = png_blend(c[1], bg.g, c[3]);
                c[2] = png_blend(c[2], bg.b, c[3]);
            }
            out.rgb(x, c[0], c[1], c[2], c[3]);
            break;
        }
        }
    }
    return true;
}

// A raw row is complete: unfilter it, write its pixels, count it. 0 bytes
// written is a failure.
bool row_ready(PNG_DECODER* d, PNG_INFLATE* inf, PNG_WINDOW* out, std::uint32_t* produced) {
    const PNG_IHDR* h = d->ihdr;
    const std::uint32_t length = (inf->interlaced ? inf->pass_raw_size : inf->raw_size) - 1;
    // Filters work on bytes and refer to the byte one pixel back; for pixels smaller than a byte
    // that distance is 1. RGB at 16 bits has 48 bits, so 6.
    const std::uint32_t bpp = inf->bits_per_pixel >= 8 ? inf->bits_per_pixel / 8 : 1;
    // Done in place, since the rebuilt bytes are also the prior row for the next one. The + 1
    // steps over the filter byte.
    png_unfilter(inf->current[0], inf->current + 1, inf->prior + 1, length, bpp);
    const std::uint32_t pixel = png_output_pixel_bytes(d);
    const bool colour = h->colour_type == 3 || d->channels > 2;
    if (!inf->interlaced) {
        const PixelOut px{out->data, h->width, colour, h->keep_alpha != 0};
        if (!convert_row(d, inf->current + 1, h->width, px, 0, 1)) return false;
        *produced = h->width * pixel;
    } else {
        const std::uint32_t p = inf->pass;
        // Row 1 of pass 2 lands on image row 1 * 8 + 4 = 12. The 64-bit type keeps the offset into
        // a large image from wrapping.
        const std::uint64_t y = std::uint64_t{inf->pass_rows_done} * kRowStep[p] + kStartRow[p];
        const PixelOut px{out->data + y * png_output_row_bytes(d), h->width, colour, h->keep_alpha != 0};
        if (!convert_row(d, inf->current + 1, inf->pass_columns, px, kStartColumn[p], kColumnStep[p])) return false;
        *produced = inf->pass_columns * pixel;
    }
    // The passes cover each pixel exactly once, so their sum meets the same total as a plain
    // image: for 8 by 8 pixels, 1 + 1 + 2 + 4 + 8 + 16 + 32 = 64.
    inf->produced_total += *produced;
    std::uint8_t* done = inf->current;
    // The rebuilt row becomes the prior one, and the older buffer is filled next.
    inf->current = inf->prior;
    inf->prior = done;
    inf->filled = 0;
    if (inf->interlaced && ++inf->pass_rows_done == inf->pass_rows) {
        ++inf->pass;
        pass_setup(inf, h);
        inf->pass_completed = 1;
        // Each pass is filtered as an image of its own, with zeros above its first row. This has
        // to follow the swap, which decides which buffer is the prior one.
        std::memset(inf->prior, 0, inf->raw_size);
    }
    return *produced != 0;
}

// The chunk's bytes are all read: the CRC comes next.
void chunk_end(PNG_DECODER* d, PNG_INFLATE* inf) {
    // The next IDAT then loads its own length. The zlib stream and the partly filled row are kept,
    // because the IDAT chunks together hold one compressed stream.
    inf->chunk_active = 0;
    d->chunk_state = PNG_STATE_CRC;
}

}  // namespace

// Brings a sample of any PNG depth to 8 bits. 16-bit samples keep their high byte, so 0xABCD gives
// 0xAB, and 8-bit samples pass unchanged.
std::uint8_t png_reduce(std::uint32_t sample, std::uint8_t depth) {
    switch (depth) {
    case 1: return sample ? 255 : 0;
    case 2: return kGrey2[sample & 3];
    case 4: return kGrey4[sample & 15];
    case 16: return static_cast<std::uint8_t>(sample >> 8);
    default: return static_cast<std::uint8_t>(sample);
    }
}

std::uint8_t png_blend(std::uint8_t c, std::uint8_t background, std::uint8_t alpha) {
    if (alpha == 255) return c;
    if (alpha == 0) return background;
    // Divides by 255 without a division: c 200 on background 100 with alpha 128 gives t = 38300
    // and the result 150. The added 255 makes two equal colours come out unchanged; without it,
    // 255 on 255 would give 254.
    const std::uint32_t t = std::uint32_t{alpha} * c + (255u - alpha) * background;
    return static_cast<std::uint8_t>((t * 257 + 255) >> 16);
}

void png_unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::uint32_t length,
                  std::uint32_t bpp) {
    switch (filter) {
    case 1:
        // The first pixel has nothing to its left and stays as it is. The loop has to run upwards,
        // because it adds bytes that are already rebuilt.
        for (std::uint32_t i = bpp; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
        break;
    case 2:
        for (std::uint32_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
        break;
    case 3:
        for (std::uint32_t i = 0; i < length; ++i) {
            const std::uint32_t left = i >= bpp ? row[i - bpp] : 0;
            // The sum is formed in 32 bits so that its carry survives the shift: 200 and 100
            // average to 150. Only the final addition wraps to a byte.
            row[i] = static_cast<std::uint8_t>(row[i] + ((left + prior[i]) >> 1));
        }
        break;
    case 4:
        for (std::uint32_t i = 0; i < length; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // The neighbour closest to a + b - c wins, and ties go to left, then above, then upper
            // left. With a 10, b 20 and c 15 the estimate is 15, so c is taken. Another tie order
            // would decode wrong pixels.
            const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            row[i] = static_cast<std::uint8_t>(row[i] + pred);
        }
        break;
    default:
        break;
    }
}

void png_choose_output(PNG_DECODER* d) {
    PNG_IHDR* h = d->ihdr;
    // A palette background that names no entry is dropped, so the choice below sees only a
    // background that can be shown.
    if (h->colour_type == 3 && d->bkgd && (!d->plte || d->bkgd->index >= d->plte->entries)) {
        ime_free(d->bkgd);
        d->bkgd = nullptr;
    }
    const bool has_alpha = h->colour_type == 4 || h->colour_type == 6 || d->trns;
    // h->keep_alpha is the decision, d->keep_alpha the request. Alpha is blended away only if
    // there is a background and alpha was not asked for; without a background it is kept either
    // way. Run this after the header chunks are read and before any output size is taken.
    h->keep_alpha = has_alpha && !(d->bkgd && !d->keep_alpha);
}

// From 1 byte for plain grey to 4 for RGB with alpha. The colour test has to match those in
// png_output_format and row_ready, or rows and format would disagree.
std::uint32_t png_output_pixel_bytes(const PNG_DECODER* d) {
    const bool colour = d->ihdr->colour_type == 3 || d->channels > 2;
    return (colour ? 3 : 1) + (d->ihdr->keep_alpha ? 1 : 0);
}

std::uint32_t png_output_row_bytes(const PNG_DECODER* d) { return d->ihdr->width * png_output_pixel_bytes(d); }

std::uint64_t png_output_total(const PNG_DECODER* d) {
    // Widened before the product: 40000 by 40000 RGB pixels need 4.8 billion bytes, more than 32
    // bits hold.
    return std::uint64_t{d->ihdr->height} * png_output_row_bytes(d);
}

std::uint32_t png_output_format(const PNG_DECODER* d) {
    const bool colour = d->ihdr->colour_type == 3 || d->channels > 2;
    return (colour ? IME_FMT_RGB : IME_FMT_GREY) | (d->ihdr->keep_alpha ? IME_FMT_ALPHA : 0);
}

PNG_STEP png_read_image_data(const std::uint8_t* data, std::uint32_t count, PNG_WINDOW* out, PNG_DECODER* d) {
    if (!out) return step(PNG_STEP_FORMAT);
    PNG_INFLATE* inf = d->inflate;
    if (!inf) {
        // Created with the first image data, when the header and the alpha choice are settled.
        inf = d->inflate = inflate_new(d);
        if (!inf) return step(PNG_STEP_NO_MEMORY);
    }
    // After the last row the compressed stream still has its end and checksum to deliver, so
    // reading goes on without output room.
    const bool all_out = inf->produced_total >= inf->total;
    // Returned before any input is touched, so the call can be repeated once there is room.
    // Interlaced rows are not tested, as their window spans the whole image.
    if (!inf->interlaced && !all_out && out->free < png_output_row_bytes(d)) return step(PNG_STEP_FULL);
    if (!inf->chunk_active) {
        inf->chunk_length = d->chunk_length;
        inf->chunk_consumed = 0;
        inf->chunk_active = 1;
    }
    const std::uint32_t chunk_left = inf->chunk_length - inf->chunk_consumed;
    // A further IDAT is accepted after the end only if it is empty.
    if (inf->ended) {
        // Data after the end of the compressed stream.
        if (chunk_left) return step(PNG_STEP_FORMAT);
        chunk_end(d, inf);
        return step(PNG_STEP_DONE);
    }
    // Held to the chunk's own data: with 500 bytes at hand and 200 left in the chunk, zlib gets
    // 200 and cannot run into the CRC that follows.
    const std::uint32_t give = count < chunk_left ? count : chunk_left;
    const std::uint32_t raw = inf->interlaced ? inf->pass_raw_size : inf->raw_size;
    z_stream& zs = inf->zs;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = give;
    // Output goes behind what earlier calls left in the row, and zlib is given room for just the
    // rest of this row.
    zs.next_out = inf->current + inf->filled;
    zs.avail_out = raw - inf->filled;
    const int ret = inflate(&zs, Z_SYNC_FLUSH);
    const std::uint32_t used = give - zs.avail_in;
    const std::uint32_t made = raw - inf->filled - zs.avail_out;
    if (ret == Z_MEM_ERROR) return step(PNG_STEP_NO_MEMORY);
    // Z_BUF_ERROR only says that no progress was possible, for instance with no input, so it is
    // not a failure.
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) return step(PNG_STEP_FORMAT);
    inf->chunk_consumed += used;
    // Only the bytes zlib took are counted; the others are offered again by the next call and
    // would enter the CRC twice.
    if (used) d->crc = static_cast<std::uint32_t>(crc32(d->crc, data, used));
    // Nothing may follow the image's last byte.
    if (all_out && made) return step(PNG_STEP_FORMAT);
    inf->filled += made;
    std::uint32_t produced = 0;
    bool row_done = false;
    if (!all_out && inf->filled == raw) {
        if (!row_ready(d, inf, out, &produced)) return step(PNG_STEP_FORMAT, used);
        row_done = true;
    }
    inf->produced = produced;
    const bool chunk_done = inf->chunk_consumed == inf->chunk_length;
    if (ret == Z_STREAM_END) {
        inf->ended = 1;
        // The stream may end only when all rows are out and the chunk has no bytes left over.
        if (inf->produced_total < inf->total || !chunk_done) return step(PNG_STEP_FORMAT, used, produced);
        chunk_end(d, inf);
        return step(PNG_STEP_ENDED, used, produced);
    }
    // One row per call: the status hands control back so that the caller can advance its output,
    // even if there is room for more.
    if (row_done) {
        if (chunk_done) chunk_end(d, inf);
        return step(PNG_STEP_FULL, used, produced);
    }
    if (chunk_done) {
        chunk_end(d, inf);
        return step(PNG_STEP_DONE, used, produced);
    }
    // Neither the row nor the chunk is complete, so zlib has run out of the input it was given.
    return step(PNG_STEP_MORE, used, produced);
}
