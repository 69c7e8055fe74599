// The pixel data of a Windows bitmap into RGB rows: uncompressed rows of 1,
// 4, 8 and 24 bits a pixel, and the RLE8 and RLE4 run-length streams. Each
// call decodes as far as the input and the output allow and resumes on the
// next one.
#include "ime_bmp.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
constexpr IME_RESULT kDone{1, 0};
constexpr IME_RESULT kOutputFull{IME_STEP_OUTPUT_FULL, 0};

IME_BMP_DECODER* decoder_of(IME_STAGE_IO* io) { return static_cast<IME_BMP_DECODER*>(io->state); }

IME_RESULT failed(IME_BMP_DECODER* d, std::uint32_t reason) {
    d->state = IME_BMP_FAILED;
    return result(0, reason);
}

std::uint32_t width_of(const IME_BMP_DECODER* d) { return d->header->width & 0xFFFF; }
std::uint32_t height_of(const IME_BMP_DECODER* d) { return d->header->height & 0xFFFF; }
bool rle4(const IME_BMP_DECODER* d) { return d->header->compression == 2; }

// Writes palette entry `index` at `out` (3 bytes).
void put_entry(const IME_BMP_DECODER* d, std::uint8_t index, std::uint8_t* out) {
    const std::uint8_t* e = d->palette + 4u * index;
    out[0] = e[0];
    out[1] = e[1];
    out[2] = e[2];
}

// The next pixel of a run: a row that is full is counted done first, and
// pixels beyond the last row are dropped. False when the output has no
// room for it (nothing changes but the row count).
bool put_pixel(IME_STAGE_IO* io, IME_BMP_DECODER* d, std::uint8_t index) {
    if (d->row_pixels == width_of(d)) {
        ++d->rows_done;
        d->row_pixels = 0;
    }
    if (d->rows_done >= height_of(d)) return true;
    if (ime_stream_space(io->out) < 3) return false;
    put_entry(d, index, ime_stream_write_ptr(io->out));
    ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) + 3);
    ++d->row_pixels;
    return true;
}

// The last row is complete, with or without the command that ends it.
bool image_complete(const IME_BMP_DECODER* d) {
    const std::uint32_t h = height_of(d);
    return d->rows_done >= h || (d->rows_done + 1u == h && d->row_pixels == width_of(d));
}

}  // namespace

IME_RESULT ime_bmp_rows_plain(IME_STAGE_IO* io) {
    IME_BMP_DECODER* d = decoder_of(io);
    if (d->rle_state == IME_BMP_RLE_START) {
        d->rows_done = 0;
        d->rle_state = IME_BMP_RLE_COMMAND;
    } else if (d->rle_state != IME_BMP_RLE_COMMAND) {
        return failed(d, 0);
    }
    const std::uint32_t w = width_of(d), h = height_of(d), row = 3 * w;
    const std::uint16_t bpp = d->header->bits_per_pixel;
    while (d->rows_done < h && ime_stream_available(io->in) >= d->row_stride && ime_stream_space(io->out) >= row) {
        const std::uint8_t* in = ime_stream_read(io->in, 0);
        std::uint8_t* out = ime_stream_write_ptr(io->out);
        for (std::uint32_t x = 0; x < w; ++x, out += 3) {
            switch (bpp) {
            case 1: put_entry(d, (in[x >> 3] >> (7 - (x & 7))) & 1, out); break;
            case 4: put_entry(d, x & 1 ? in[x >> 1] & 0x0F : in[x >> 1] >> 4, out); break;
            case 8: put_entry(d, in[x], out); break;
            case 24:
                out[0] = in[3 * x + 2];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x];
                break;
            default: return failed(d, 0);
            }
        }
        ime_stream_read(io->in, d->row_stride);
        ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) + row);
        ++d->rows_done;
    }
    if (d->rows_done >= h) {
        d->state = IME_BMP_FINISHED;
        return result(IME_STEP_IMAGE, 0);
    }
    if (ime_stream_space(io->out) < row) return kOutputFull;
    return result(IME_STEP_NEED_INPUT, d->row_stride);
}

IME_RESULT ime_bmp_rle_command(IME_STAGE_IO* io) {
    IME_BMP_DECODER* d = decoder_of(io);
    const std::uint8_t* p = ime_stream_read(io->in, 2);
    if (!p) return result(IME_STEP_NEED_INPUT, 2);
    const std::uint8_t first = p[0], second = p[1];
    if (first != 0) {
        d->run_count = first;
        d->run_index = second;
        d->run_done = 0;
        d->rle_state = IME_BMP_RLE_ENCODED;
        return kDone;
    }
    switch (second) {
    case 0:  // end of line
        if (d->row_pixels == width_of(d)) {
            ++d->rows_done;
            d->row_pixels = 0;
        } else {
            d->rle_state = IME_BMP_RLE_LINE_END;
        }
        return kDone;
    case 1:  // end of bitmap: only after the last row's last pixel
        if (d->rows_done + 1u != height_of(d) || d->row_pixels != width_of(d)) return failed(d, IME_REASON_CORRUPT);
        ++d->rows_done;
        d->row_pixels = 0;
        return kDone;
    case 2:
        d->delta_pending = 0;
        d->rle_state = IME_BMP_RLE_DELTA;
        return kDone;
    default: {
        d->run_count = second;
        d->run_done = 0;
        std::uint16_t bytes = rle4(d) ? (second + 1) / 2 : second;
        d->run_padded = bytes & 1;
        bytes = static_cast<std::uint16_t>(bytes + d->run_padded);
        d->absolute_bytes = bytes;
        d->rle_state = IME_BMP_RLE_ABSOLUTE;
        return kDone;
    }
    }
}

IME_RESULT ime_bmp_rle_absolute(IME_STAGE_IO* io) {
    IME_BMP_DECODER* d = decoder_of(io);
    if (ime_stream_available(io->in) < d->absolute_bytes) return result(IME_STEP_NEED_INPUT, d->absolute_bytes);
    // The run's bytes stay unread until its last pixel is written.
    const std::uint8_t* p = ime_stream_read(io->in, 0);
    const bool nibbles = rle4(d);
    while (d->run_done < d->run_count) {
        const std::uint32_t i = d->run_done;
        const std::uint8_t index = nibbles ? (i & 1 ? p[i >> 1] & 0x0F : p[i >> 1] >> 4) : p[i];
        if (!put_pixel(io, d, index)) return kOutputFull;
        ++d->run_done;
    }
    ime_stream_read(io->in, d->absolute_bytes);
    d->rle_state = IME_BMP_RLE_COMMAND;
    return kDone;
}

IME_RESULT ime_bmp_rle_encoded(IME_STAGE_IO* io) {
    IME_BMP_DECODER* d = decoder_of(io);
    const bool nibbles = rle4(d);
    while (d->run_done < d->run_count) {
        const std::uint8_t index =
            nibbles ? (d->run_done & 1 ? d->run_index & 0x0F : d->run_index >> 4) : d->run_index;
        if (!put_pixel(io, d, index)) return kOutputFull;
        ++d->run_done;
    }
    d->run_count = 0;
    d->rle_state = IME_BMP_RLE_COMMAND;
    return kDone;
}

IME_RESULT ime_bmp_rle_line_end(IME_STAGE_IO* io) {
    IME_BMP_DECODER* d = decoder_of(io);
    const std::uint32_t w = width_of(d);
    while (d->row_pixels < w) {
        if (ime_stream_space(io->out) < 3) return kOutputFull;
        put_entry(d, 0, ime_stream_write_ptr(io->out));
        ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) + 3);
        ++d->row_pixels;
    }
    ++d->rows_done;
    d->row_pixels = 0;
    d->rle_state = IME_BMP_RLE_COMMAND;
    return kDone;
}

IME_RESULT ime_bmp_rle_delta(IME_STAGE_IO* io) {
    IME_BMP_DECODER* d = decoder_of(io);
    if (!d->delta_pending) {
        const std::uint8_t* p = ime_stream_read(io->in, 2);
        if (!p) return result(IME_STEP_NEED_INPUT, 2);
        d->delta_pixels = p[1] * width_of(d) + p[0];
        d->delta_pending = 1;
    }
    // The skipped pixels are palette entry 0.
    while (d->delta_pixels) {
        if (d->rows_done >= height_of(d)) {
            d->delta_pixels = 0;
            break;
        }
        if (!put_pixel(io, d, 0)) return kOutputFull;
        --d->delta_pixels;
    }
    d->delta_pending = 0;
    d->rle_state = IME_BMP_RLE_COMMAND;
    return kDone;
}

IME_RESULT ime_bmp_rows_rle(IME_STAGE_IO* io) {
    IME_BMP_DECODER* d = decoder_of(io);
    IME_RESULT r = kDone;
    if (d->rle_state == IME_BMP_RLE_START) {
        d->rows_done = d->row_pixels = 0;
        d->delta_pixels = 0;
        d->run_count = d->run_index = d->run_padded = d->delta_pending = d->run_done = 0;
        d->absolute_bytes = 0;
        const std::uint32_t w = width_of(d);
        d->row_bytes = static_cast<std::uint16_t>(rle4(d) ? (w + 1) / 2 : w);
        d->rle_state = IME_BMP_RLE_COMMAND;
    }
    while (r.step == 1) {
        switch (d->rle_state) {
        case IME_BMP_RLE_COMMAND:
            // Done: every row, or the last one complete and no command
            // after it to read.
            if (d->rows_done >= height_of(d) || (image_complete(d) && ime_stream_available(io->in) < 2)) {
                r = result(IME_STEP_NEED_INPUT, 2);
                break;
            }
            r = ime_bmp_rle_command(io);
            break;
        case IME_BMP_RLE_ABSOLUTE: r = ime_bmp_rle_absolute(io); break;
        case IME_BMP_RLE_ENCODED: r = ime_bmp_rle_encoded(io); break;
        case IME_BMP_RLE_LINE_END: r = ime_bmp_rle_line_end(io); break;
        case IME_BMP_RLE_DELTA: r = ime_bmp_rle_delta(io); break;
        default: return failed(d, 0);
        }
        if (r.step == 0) return r;
    }
    // All rows are done, or the last one is complete and no command to end
    // it has come: what input is left is not needed.
    if (image_complete(d)) {
        d->rows_done = static_cast<std::uint16_t>(height_of(d));
        const std::uint32_t left = ime_stream_available(io->in);
        if (left) ime_stream_read(io->in, left);
        d->state = IME_BMP_FINISHED;
        return result(IME_STEP_IMAGE, 0);
    }
    return r;
}
