// Windows bitmaps: the header reader, the palette reader, the header parser
// of format detection and the decoder stage.
#include "ime_bmp.h"

#include <cstring>

#include "ime_codecs.h"
#include "ime_decoder.h"
#include "ime_detect.h"
#include "ime_heap.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
constexpr IME_RESULT kBad{0, IME_REASON_BAD_ARGUMENT};
constexpr IME_RESULT kRefused{0, 0};

// Size in bytes of the stream a decoder owns. The largest single read made by the header reader is
// 68 bytes, so each piece of the header fits in it whole.
constexpr std::uint32_t kWindow = 1078;
constexpr std::uint32_t kInfoBytes = 52;      // the file header after the magic, and the 40-byte info header
constexpr std::uint32_t kInfoV4Bytes = 68;    // what a 108-byte info header adds
// Shared by the capabilities answer and the units built in ime_bmp_stage_create, so what the stage
// offers and what it builds cannot drift apart.
constexpr std::uint32_t kProduces = IME_FMT_RGB | IME_FMT_BOTTOM_UP;
constexpr std::uint32_t kSourceDepth = 24;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit. The bytes 36 04 00 00 give 0x0436, which is 1078.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Also takes a decoder that decoder_new could only half build; its missing parts are still null
// because the record was zeroed. The record goes last, as it holds the pointers to the others.
void decoder_free(IME_BMP_DECODER* d) {
    if (!d) return;
    ime_free(d->palette);
    ime_free(d->header);
    ime_stream_free(d->window);
    ime_free(d);
}

IME_BMP_DECODER* decoder_new() {
    auto* d = static_cast<IME_BMP_DECODER*>(ime_calloc(sizeof(IME_BMP_DECODER)));
    if (!d) return nullptr;
    d->header = static_cast<IME_BMP_HEADER*>(ime_calloc(sizeof(IME_BMP_HEADER)));
    d->palette = static_cast<std::uint8_t*>(ime_calloc(IME_BMP_PALETTE_ENTRIES * 4));
    if (!d->header || !d->palette || !ime_stream_new(&d->window, kWindow, 0, IME_FMT_ENCODED)) {
        decoder_free(d);
        return nullptr;
    }
    return d;
}

// Makes a failure stick: ime_bmp_stage_create and ime_bmp_stage_process both turn away a decoder
// in this state.
IME_RESULT failed(IME_BMP_DECODER* d, IME_RESULT r) {
    d->state = IME_BMP_FAILED;
    return r;
}

IME_RESULT header_step(IME_STREAM* window, void* state) {
    auto* d = static_cast<IME_BMP_DECODER*>(state);
    return ime_bmp_read_header(window, &d);
}

// Palette entries the file's depth and colour count give; false for a
// count the depth does not allow.
bool palette_entries(const IME_BMP_HEADER* h, std::uint32_t* count) {
    const std::uint32_t used = h->colours_used;
    switch (h->bits_per_pixel) {
    case 1:
        // A colour count of 0 means the full table for the depth, here 2. A count of 1 is refused
        // at this depth, while the 4-bit and 8-bit cases accept shorter tables.
        if (used != 0 && used != 2) return false;
        *count = 2;
        return true;
    case 4:
        if (used > 16) return false;
        *count = used ? used : 16;
        return true;
    case 8:
        if (used > 256) return false;
        *count = used ? used : 256;
        return true;
    default:  // 24 bits: the entries are listed, no pixel refers to them
        *count = used;
        return true;
    }
}

}  // namespace

// Resumable: header_state records the next piece to read and moves on only once that piece has
// arrived whole, so after a request for more input the same call picks up where it stopped.
// Answers step 3 or 8 with the bytes wanted, 129 once the header is understood, or 0.
IME_RESULT ime_bmp_read_header(IME_STREAM* s, IME_BMP_DECODER** decoder) {
    IME_BMP_DECODER* d = *decoder;
    IME_BMP_HEADER* h = d->header;
    for (;;) {
        switch (d->header_state) {
        case 0:
            d->header_state = 1;
            break;
        case 1: {
            // A read of 0 bytes only looks at the current position. The two magic bytes are
            // consumed further down, after they have matched.
            const std::uint8_t* p = ime_stream_read(s, 0);
            if (ime_stream_available(s) < 2) return result(IME_STEP_NEED_INPUT, 2);
            if (p[0] != 'B' || p[1] != 'M') return kRefused;
            h->magic = le16(p);
            ime_stream_read(s, 2);
            d->header_state = 2;
            break;
        }
        case 2: {
            const std::uint8_t* p = ime_stream_read(s, kInfoBytes);
            if (!p) return result(IME_STEP_AGAIN, kInfoBytes);
            // The magic is already gone, so p stands at file offset 2: p + 8 is the data offset at
            // file offset 10, and p + 16 the width at 18.
            h->file_size = le32(p);
            h->reserved1 = le16(p + 4);
            h->reserved2 = le16(p + 6);
            h->data_offset = le32(p + 8);
            h->info_size = le32(p + 12);
            h->width = le32(p + 16);
            h->height = le32(p + 20);
            h->planes = le16(p + 24);
            h->bits_per_pixel = le16(p + 26);
            h->compression = le32(p + 28);
            h->image_size = le32(p + 32);
            h->x_resolution = le32(p + 36);
            h->y_resolution = le32(p + 40);
            h->colours_used = le32(p + 44);
            h->colours_important = le32(p + 48);
            if (h->info_size != 40 && h->info_size != 108) return failed(d, kRefused);
            if (h->width == 0 || h->height == 0) return failed(d, kRefused);
            // Nothing is sized from a width or height beyond 16 bits (a
            // top-down file's negative height among them).
            if (h->width >= IME_HEADER_EDGE_LIMIT || h->height >= IME_HEADER_EDGE_LIMIT)
                return failed(d, result(0, IME_REASON_TOO_LARGE));
            const std::uint16_t bpp = h->bits_per_pixel;
            if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return failed(d, kRefused);
            d->header_state = h->info_size == 108 ? 3 : 4;
            break;
        }
        case 3: {
            const std::uint8_t* p = ime_stream_read(s, kInfoV4Bytes);
            if (!p) return result(IME_STEP_AGAIN, kInfoV4Bytes);
            h->red_mask = le32(p);
            h->green_mask = le32(p + 4);
            h->blue_mask = le32(p + 8);
            h->alpha_mask = le32(p + 12);
            h->colour_space = le32(p + 16);
            // Nine 4-byte values from p + 20 end at p + 56, where the gamma fields begin.
            for (int i = 0; i < 9; ++i) h->end_points[i] = le32(p + 20 + 4 * i);
            h->gamma_red = le32(p + 56);
            h->gamma_green = le32(p + 60);
            h->gamma_blue = le32(p + 64);
            d->header_state = 4;
            break;
        }
        case 4: {
            d->state = IME_BMP_HEADER_READ;
            d->header_state = 5;
            // A decoding stage needs no info record, so none is allocated for it. Format detection
            // gets a new one, and as header_state has already moved to 5, a further call answers
            // 129 with value 0 and allocates nothing.
            if (d->decoding) return result(IME_STEP_INFO, 0);
            return ime_image_info(h->width, h->height);
        }
        case 5:
            return result(IME_STEP_INFO, 0);
        default:
            return failed(d, kRefused);
        }
    }
}

// Also resumable, through palette_state: 0 works out the counts, 1 reads entries and then skips
// the gap, 2 is finished. The header must have been read first. Calls after the end return step 1
// without touching the stream.
IME_RESULT ime_bmp_read_palette(IME_STREAM* s, IME_BMP_DECODER** decoder) {
    IME_BMP_DECODER* d = *decoder;
    const IME_BMP_HEADER* h = d->header;
    if (d->palette_state == 2) return result(1, 0);
    if (d->palette_state == 0) {
        std::uint32_t count = 0;
        if (!palette_entries(h, &count)) return kRefused;
        d->entries_left = count;
        d->entries_read = 0;
        // Pixel data that does not follow the palette directly starts at the
        // file's data offset; an offset inside the headers or the palette
        // counts as directly after it.
        const std::uint64_t end = std::uint64_t{IME_BMP_FILE_HEADER} + h->info_size + std::uint64_t{count} * 4;
        d->gap_left = h->data_offset > end ? h->data_offset - end : 0;
        d->palette_state = 1;
    } else if (d->palette_state != 1) {
        return failed(d, kRefused);
    }
    if (d->entries_left) {
        std::uint32_t take;
        if (h->bits_per_pixel == 24) {
            // Any number of entries, taken as they arrive.
            take = ime_stream_available(s) / 4;
            if (take > d->entries_left) take = d->entries_left;
        } else {
            // At most 256 entries, or 1024 bytes, so waiting for the whole table at once is
            // possible here.
            take = d->entries_left;
            if (ime_stream_available(s) < take * 4) return result(IME_STEP_NEED_INPUT, take * 4);
        }
        const std::uint8_t* p = ime_stream_read(s, 0);
        // Entries beyond the table's capacity are not stored, yet they are still consumed below so
        // that the stream stays in step. The file's blue, green, red order becomes red, green,
        // blue: 10 20 30 00 is stored as 30 20 10 00.
        for (std::uint32_t i = 0; i < take && d->entries_read < IME_BMP_PALETTE_ENTRIES; ++i) {
            std::uint8_t* e = d->palette + 4 * d->entries_read++;
            e[0] = p[4 * i + 2];
            e[1] = p[4 * i + 1];
            e[2] = p[4 * i];
            e[3] = p[4 * i + 3];
        }
        if (take) ime_stream_read(s, take * 4);
        d->entries_left -= take;
        if (d->entries_left) return result(IME_STEP_NEED_INPUT, 4);
    }
    if (d->gap_left) {
        const std::uint32_t n = ime_stream_available(s);
        const std::uint32_t skip = d->gap_left < n ? static_cast<std::uint32_t>(d->gap_left) : n;
        if (skip) ime_stream_read(s, skip);
        d->gap_left -= skip;
        // The request is capped at what the input stream can hold: a gap of 10000 bytes asks for
        // 4096 and is worked off over several calls.
        if (d->gap_left)
            return result(IME_STEP_NEED_INPUT, d->gap_left < IME_INPUT_CAPACITY ? d->gap_left : IME_INPUT_CAPACITY);
    }
    d->palette_state = 2;
    return result(1, 0);
}

// Here the decoding flag stays 0, so the header step yields an info record.
IME_RESULT ime_bmp_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** slot) {
    return ime_header_parse_in_slot<IME_BMP_DECODER, decoder_new, decoder_free, header_step>(input, call_kind, slot);
}

// Called repeatedly until the stage is built. Calls answer step 3 while the header or palette is
// incomplete, then step 9 once with the frame size and row order set in global, and the call after
// that builds the units.
IME_RESULT ime_bmp_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io) {
    if (!global || !params || !io || !io->in || !io->out) return kBad;
    auto* d = static_cast<IME_BMP_DECODER*>(io->state);
    if (d && d->state != IME_BMP_NEW && d->state != IME_BMP_HEADER_READ && d->state != IME_BMP_SIZE_REPORTED)
        return kBad;
    if (static_cast<const IME_BMP_PARAMS*>(params)->state != 1) return kBad;
    if (!d) {
        d = decoder_new();
        if (!d) return result(0, IME_REASON_NO_MEMORY);
        // Stored before any parsing, so the next call resumes with it and ime_bmp_stage_destroy
        // can free it after a failure.
        io->state = d;
    }
    d->decoding = 1;
    IME_RESULT r = ime_bmp_read_header(io->in, &d);
    // The stage keeps what it has already consumed, so the reader's step 8 is passed on as a plain
    // request for more input.
    if (r.step == IME_STEP_AGAIN) return result(IME_STEP_NEED_INPUT, r.value);
    if (r.step != IME_STEP_INFO) return r;
    r = ime_bmp_read_palette(io->in, &d);
    if (r.step != 1) return r;
    const IME_BMP_HEADER* h = d->header;
    if (d->state == IME_BMP_HEADER_READ) {
        ime_decoder_frame_size(global, h->width, h->height);
        global->flags = IME_GLOBAL_BOTTOM_UP;
        d->state = IME_BMP_SIZE_REPORTED;
        return result(IME_STEP_NOTHING, 0);
    }
    if (d->state != IME_BMP_SIZE_REPORTED) return failed(d, kRefused);
    // Output is 3 bytes a pixel whatever the file's depth: a width of 100 gives 300. The mask
    // drops nothing, since the header reader refused wider images.
    const std::uint32_t row = 3 * (h->width & 0xFFFF);
    r = ime_decoder_units(global, io, row, row, kProduces, kSourceDepth);
    d->state = r.step ? IME_BMP_UNITS : IME_BMP_FAILED;
    return r;
}

IME_RESULT ime_bmp_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io) {
    if (!global || !io || !io->in || !io->out || !io->state) return kBad;
    auto* d = static_cast<IME_BMP_DECODER*>(io->state);
    if (d->state == IME_BMP_FINISHED) return result(IME_STEP_ENDED, 0);
    if (d->state == IME_BMP_UNITS) {
        const IME_BMP_HEADER* h = d->header;
        ime_decoder_frame_size(global, h->width, h->height);
        if (d->decoding != 1) return failed(d, kRefused);
        const std::uint32_t w = h->width & 0xFFFF;
        // File rows are padded to a multiple of 4 bytes. A width of 33 at 1 bit, 9 at 4 bits or 5
        // at 8 bits each gives 8; a width of 5 at 24 bits gives 15 + 1 = 16.
        switch (h->bits_per_pixel) {
        case 1: d->row_stride = (w + 31) / 32 * 4; break;
        case 4: d->row_stride = (w + 7) / 8 * 4; break;
        case 8: d->row_stride = (w + 3) / 4 * 4; break;
        default: d->row_stride = 3 * w + w % 4; break;
        }
        d->state = IME_BMP_DECODING;
    }
    if (d->state != IME_BMP_DECODING) return failed(d, kRefused);
    IME_RESULT r;
    // Compression is first checked here, so format detection still reports the size of a file
    // whose compression is refused.
    switch (d->header->compression) {
    case 0: r = ime_bmp_rows_plain(io); break;
    case 1:
    case 2: r = ime_bmp_rows_rle(io); break;
    default: return failed(d, kRefused);
    }
    // Any other step leaves the state at decoding, so the next call carries on with the rows;
    // after this one, calls answer step 6.
    if (r.step == IME_STEP_IMAGE) d->state = IME_BMP_FINISHED;
    return r;
}

IME_RESULT ime_bmp_stage_destroy(IME_STAGE_IO* io) {
    if (!io) return kBad;
    decoder_free(static_cast<IME_BMP_DECODER*>(io->state));
    // Cleared so that a second destroy finds nothing to free.
    io->state = nullptr;
    return result(1, 0);
}

IME_RESULT ime_bmp_stage_capabilities() { return ime_caps_of(IME_FMT_ENCODED, kProduces); }

const IME_STAGE_OPS ime_bmp_stage_ops = {ime_bmp_stage_create, ime_bmp_stage_process, ime_bmp_stage_destroy,
                                         ime_bmp_stage_capabilities};
