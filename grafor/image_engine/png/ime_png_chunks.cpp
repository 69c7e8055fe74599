// The PNG chunk reader: the decoder record, the chunk state machine with its
// ordering rules and CRC check, and the header and data passes that drive it
// over the stage's input stream.
#include <cstring>

#include "ime_decoder.h"
#include "ime_heap.h"
#include "ime_png.h"

namespace {

// Turns the bytes of a PNG stream into decoder records, one small step at a time. png_chunk_step
// runs the handler for the current chunk_state; a handler takes what it can, reports how many
// bytes it used and sets the next state, so a chunk passes through length, type, data and CRC and
// then back to length. png_read_header drives this up to the first image data, and png_read_data
// goes on from there and fills the output stream. Progress is kept in PNG_DECODER, so after
// PNG_STEP_MORE the same call can be repeated once more input has arrived.
constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }

constexpr std::uint32_t kWindow = 1024;
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// 256 palette entries of three bytes each.
constexpr std::uint32_t kMaxPaletteBytes = 768;

constexpr PNG_STEP step(std::int32_t status, std::uint32_t consumed = 0) { return PNG_STEP{status, consumed, 0}; }

// PNG stores integers high byte first. The bytes are widened before the shift, because a plain
// byte is promoted to int and a value of 0x80 or more shifted left by 24 would not fit one.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void crc_add(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    // zlib's crc32 returns its starting value for a null buffer, which would wipe the running CRC,
    // so an empty run leaves it alone.
    if (n) d->crc = static_cast<std::uint32_t>(crc32(d->crc, p, n));
}

template <typename T>
T* record_new() {
    // The steps rely on a record starting out zeroed: a null pointer or a clear flag is how they
    // tell that a chunk has not been met yet.
    return static_cast<T*>(ime_calloc(sizeof(T)));
}

std::int32_t kind_of(const std::uint8_t* type) {
    // The position in this list is the chunk kind, so the order has to agree with the PNG_CHUNK
    // values and with kDataState in type_step.
    static const char* const kNames[] = {"IHDR", "IDAT", "IEND", "PLTE", "bKGD", "tRNS"};
    for (std::int32_t k = 0; k < 6; ++k)
        if (std::memcmp(type, kNames[k], 4) == 0) return k;
    return PNG_CHUNK_OTHER;
}

// The ordering rules a chunk of `kind` must keep; false breaks one.
bool in_order(const PNG_DECODER* d, std::int32_t kind) {
    // IHDR comes first and once. Until its record exists the other kinds are refused, which is why
    // the later steps can read d->ihdr without testing it.
    if (kind == PNG_CHUNK_IHDR) return !d->ihdr;
    if (!d->ihdr) return false;
    switch (kind) {
    // The palette has to precede tRNS and bKGD as well as the image data, since trns_step checks
    // its length against the palette's entry count.
    case PNG_CHUNK_PLTE: return !d->plte && !d->trns && !d->bkgd && !d->seen_idat;
    case PNG_CHUNK_BKGD: return !d->bkgd && !d->seen_idat;
    case PNG_CHUNK_TRNS: return !d->trns && !d->seen_idat;
    default: return true;
    }
}

PNG_STEP signature_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    // Nothing is consumed until all eight bytes are there, so the next call sees the signature
    // from its start again.
    if (n < 8) return step(PNG_STEP_MORE);
    // A mismatch in the first four bytes means another format, while one in the last four, the
    // line-ending bytes, means a damaged PNG. png_failure gives the second a reason and the first
    // none.
    if (std::memcmp(p, kSignature, 4) != 0) return step(PNG_STEP_FORMAT);
    if (std::memcmp(p + 4, kSignature + 4, 4) != 0) return step(PNG_STEP_CORRUPT);
    d->chunk_state = PNG_STATE_LENGTH;
    return step(PNG_STEP_DONE, 8);
}

PNG_STEP length_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return step(PNG_STEP_MORE);
    const std::uint32_t length = be32(p);
    // PNG lengths end at 2^31 - 1, so a set top bit cannot belong to a real length.
    if (length & 0x80000000u) return step(PNG_STEP_CORRUPT);
    d->chunk_length = length;
    d->chunk_state = PNG_STATE_TYPE;
    return step(PNG_STEP_DONE, 4);
}

PNG_STEP type_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return step(PNG_STEP_MORE);
    // The CRC covers a chunk's type and data but not its length, so it starts afresh here.
    d->crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    // Bit 5 of the first letter, its lower-case bit, marks an ancillary chunk: 'b' (0x62) in bKGD
    // has it, 'P' (0x50) in PLTE does not.
    d->ancillary = (p[0] & 0x20) != 0;
    const std::int32_t kind = kind_of(p);
    d->chunk_kind = kind;
    crc_add(d, p, 4);
    if (!in_order(d, kind)) return step(PNG_STEP_FORMAT);
    // Indexed by chunk kind; the last slot serves PNG_CHUNK_OTHER.
    static const std::int32_t kDataState[7] = {PNG_STATE_IHDR, PNG_STATE_IDAT,  PNG_STATE_IEND, PNG_STATE_PLTE,
                                               PNG_STATE_BKGD, PNG_STATE_TRNS, PNG_STATE_OTHER};
    // From here on in_order refuses PLTE, bKGD and tRNS, so the palette and transparency cannot
    // change while rows are being converted.
    if (kind == PNG_CHUNK_IDAT) d->seen_idat = 1;
    d->chunk_state = kDataState[kind];
    return step(PNG_STEP_DONE, 4);
}

PNG_STEP crc_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return step(PNG_STEP_MORE);
    if (be32(p) != d->crc) {
        // png_chunk_step has no handler for this state, so further steps keep failing instead of
        // reading on as if a new chunk began.
        d->chunk_state = PNG_STATE_CRC_FAILED;
        return step(PNG_STEP_FORMAT);
    }
    d->chunk_state = d->chunk_kind == PNG_CHUNK_IEND ? PNG_STATE_IEND_DONE : PNG_STATE_LENGTH;
    return step(PNG_STEP_DONE, 4);
}

PNG_STEP ihdr_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    if (d->chunk_length != 13) return step(PNG_STEP_FORMAT);
    if (n < 13) return step(PNG_STEP_MORE);
    auto* h = record_new<PNG_IHDR>();
    if (!h) return step(PNG_STEP_NO_MEMORY);
    // Handed to the decoder before the fields are checked, so png_decoder_free releases it even
    // when the header is refused.
    d->ihdr = h;
    h->width = be32(p);
    h->height = be32(p + 4);
    h->bit_depth = p[8];
    h->colour_type = p[9];
    h->compression = p[10];
    h->filter = p[11];
    h->interlace = p[12];
    h->read = 1;
    crc_add(d, p, 13);
    const std::uint8_t depth = h->bit_depth, type = h->colour_type;
    const bool depth_ok = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    const bool type_ok = type == 0 || type == 2 || type == 3 || type == 4 || type == 6;
    // Palette images stop at a depth of 8, types 2, 4 and 6 need 8 or 16, and grey may use all
    // five depths.
    if (h->width == 0 || h->height == 0 || (h->width | h->height) & 0x80000000u || !depth_ok || !type_ok ||
        (type == 3 && depth > 8) || ((type == 2 || type == 4 || type == 6) && depth < 8) || h->compression != 0 ||
        h->filter != 0 || h->interlace > 1)
        return step(PNG_STEP_FORMAT);
    // Nothing is sized from a width or height beyond 16 bits.
    if (h->width >= IME_HEADER_EDGE_LIMIT || h->height >= IME_HEADER_EDGE_LIMIT) return step(PNG_STEP_TOO_LARGE);
    // Samples per pixel by colour type. The zeros stand for types 1 and 5, which type_ok has
    // already refused.
    static const std::uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    d->channels = kChannels[type];
    d->bits_per_pixel = static_cast<std::uint8_t>(depth * d->channels);
    // Rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, and (20 + 7) / 8 gives 3. The
    // edge limit above keeps the product within 32 bits.
    d->row_bytes = (h->width * d->bits_per_pixel + 7) / 8;
    d->chunk_state = PNG_STATE_CRC;
    return step(PNG_STEP_DONE, 13);
}

PNG_STEP plte_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    // The first call for the chunk checks the length and allocates; later calls find d->plte set
    // and carry on from entries_read.
    if (!d->plte) {
        if (d->chunk_length < 1 || d->chunk_length > kMaxPaletteBytes || d->chunk_length % 3) return step(PNG_STEP_FORMAT);
        auto* plte = record_new<PNG_PLTE>();
        std::uint8_t* data = plte ? static_cast<std::uint8_t*>(ime_malloc(d->chunk_length)) : nullptr;
        // The record is attached only when both allocations succeed, so a non-null d->plte has its
        // data buffer.
        if (!data) {
            ime_free(plte);
            return step(PNG_STEP_NO_MEMORY);
        }
        plte->entries = d->chunk_length / 3;
        plte->data = data;
        d->plte = plte;
    }
    PNG_PLTE* plte = d->plte;
    // Whole entries are taken and a remainder stays in the stream: with 20 bytes at hand, 6
    // entries use 18 and the last 2 are offered again next time.
    std::uint32_t take = n / 3;
    if (take > plte->entries - plte->entries_read) take = plte->entries - plte->entries_read;
    std::memcpy(plte->data + 3 * plte->entries_read, p, 3 * take);
    crc_add(d, p, 3 * take);
    plte->entries_read += take;
    // Bytes can be consumed along with PNG_STEP_MORE, so a caller has to advance by `consumed`
    // whatever the status.
    if (plte->entries_read < plte->entries) return step(PNG_STEP_MORE, 3 * take);
    d->chunk_state = PNG_STATE_CRC;
    return step(PNG_STEP_DONE, 3 * take);
}

PNG_STEP bkgd_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t type = d->ihdr->colour_type;
    // A palette image gives one index byte, a colour image three 16-bit samples, a grey image one
    // 16-bit sample, with or without alpha.
    const std::uint32_t length = type == 3 ? 1 : type == 2 || type == 6 ? 6 : 2;
    if (d->chunk_length != length) return step(PNG_STEP_FORMAT);
    if (n < length) return step(PNG_STEP_MORE);
    auto* b = record_new<PNG_BKGD>();
    if (!b) return step(PNG_STEP_NO_MEMORY);
    d->bkgd = b;
    b->colour_type = type;
    if (type == 3) {
        b->index = p[0];
    } else if (length == 2) {
        // Grey is copied to all three channels so that background_of can treat grey and colour
        // alike.
        b->grey = b->red = b->green = b->blue = be16(p);
    } else {
        b->red = be16(p);
        b->green = be16(p + 2);
        b->blue = be16(p + 4);
    }
    crc_add(d, p, length);
    d->chunk_state = PNG_STATE_CRC;
    return step(PNG_STEP_DONE, length);
}

PNG_STEP trns_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t type = d->ihdr->colour_type;
    if (!d->trns) {
        // Types 4 and 6 carry their own alpha and are refused here. A palette image may list fewer
        // alphas than it has entries, but not more.
        const bool ok = (type == 0 && d->chunk_length == 2) || (type == 2 && d->chunk_length == 6) ||
                        (type == 3 && d->plte && d->chunk_length <= d->plte->entries);
        if (!ok) return step(PNG_STEP_FORMAT);
        auto* t = record_new<PNG_TRNS>();
        if (!t) return step(PNG_STEP_NO_MEMORY);
        d->trns = t;
        t->colour_type = type;
        t->length = d->chunk_length;
        if (type == 3) {
            t->table_size = d->plte->entries;
            t->alpha = static_cast<std::uint8_t*>(ime_malloc(256));
            // The record is already attached to the decoder, so png_decoder_free releases it after
            // this failure.
            if (!t->alpha) return step(PNG_STEP_NO_MEMORY);
            // Entries the chunk does not list stay opaque: with 10 colours and 4 alphas, indices 4
            // to 9 keep 255. The full 256 bytes also let a row look up any 8-bit index.
            std::memset(t->alpha, 255, 256);
        }
    }
    PNG_TRNS* t = d->trns;
    if (type != 3) {
        // The single colour is read in one go, so nothing is consumed until all of it is there.
        if (n < t->length) return step(PNG_STEP_MORE);
        if (type == 0) {
            t->grey = t->red = t->green = t->blue = be16(p);
        } else {
            t->red = be16(p);
            t->green = be16(p + 2);
            t->blue = be16(p + 4);
        }
        t->bytes_read = t->length;
        crc_add(d, p, t->length);
        d->chunk_state = PNG_STATE_CRC;
        return step(PNG_STEP_DONE, t->length);
    }
    // Palette alphas may arrive in pieces; bytes_read marks where the next piece goes.
    std::uint32_t take = t->length - t->bytes_read;
    if (take > n) take = n;
    std::memcpy(t->alpha + t->bytes_read, p, take);
    crc_add(d, p, take);
    t->bytes_read += take;
    if (t->bytes_read < t->length) return step(PNG_STEP_MORE, take);
    d->chunk_state = PNG_STATE_CRC;
    return step(PNG_STEP_DONE, take);
}

PNG_STEP iend_step(PNG_DECODER* d) {
    if (d->chunk_length != 0) return step(PNG_STEP_FORMAT);
    // The one-byte block only marks that IEND was met; png_read_data tests the pointer when it has
    // to read to the end.
    if (!d->iend && !(d->iend = ime_calloc(1))) return step(PNG_STEP_NO_MEMORY);
    d->chunk_state = PNG_STATE_CRC;
    return step(PNG_STEP_DONE);
}

// Any other chunk, critical or not, is skipped (its CRC still checked).
PNG_STEP other_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n) {
    if (!d->skip && !(d->skip = record_new<PNG_SKIP>())) return step(PNG_STEP_NO_MEMORY);
    PNG_SKIP* s = d->skip;
    // One record serves all skipped chunks. A clear `active` means a new chunk begins, so its
    // length is loaded and the count restarts.
    if (!s->active) *s = PNG_SKIP{d->chunk_length, 0, 1};
    std::uint32_t take = s->length - s->bytes_read;
    if (take > n) take = n;
    crc_add(d, p, take);
    s->bytes_read += take;
    // A 3000-byte chunk arriving 1024 bytes at a time takes 1024, 1024 and then 952, with the CRC
    // carried between calls. An empty chunk is done at once.
    if (s->bytes_read < s->length) return step(PNG_STEP_MORE, take);
    s->active = 0;
    d->chunk_state = PNG_STATE_CRC;
    return step(PNG_STEP_DONE, take);
}

}  // namespace

// Statuses without a case of their own, PNG_STEP_FORMAT and PNG_STEP_ENDED among them, become a
// failure with reason 0.
IME_RESULT png_failure(std::int32_t status) {
    switch (status) {
    case PNG_STEP_CORRUPT: return result(0, IME_REASON_CORRUPT);
    case PNG_STEP_NO_MEMORY: return result(0, IME_REASON_NO_MEMORY);
    case PNG_STEP_TOO_LARGE: return result(0, IME_REASON_TOO_LARGE);
    default: return result(0, 0);
    }
}

PNG_DECODER* png_decoder_new() {
    auto* d = record_new<PNG_DECODER>();
    if (!d) return nullptr;
    if (!ime_stream_new(&d->window, kWindow, 0, IME_FMT_ENCODED)) {
        // The record is released here because the caller gets no pointer to free.
        ime_free(d);
        return nullptr;
    }
    d->chunk_kind = PNG_CHUNK_OTHER;
    d->chunk_state = PNG_STATE_SIGNATURE;
    return d;
}

// Accepts a decoder left at any stage of reading. Inner buffers go before the records that point
// to them.
void png_decoder_free(PNG_DECODER* d) {
    if (!d) return;
    ime_free(d->ihdr);
    if (d->plte) ime_free(d->plte->data);
    ime_free(d->plte);
    if (PNG_INFLATE* inf = d->inflate) {
        // inflateEnd is called only for a stream that inflateInit2 has set up.
        if (inf->inflate_ready) inflateEnd(&inf->zs);
        ime_free(inf->row_a);
        ime_free(inf->row_b);
        ime_free(inf);
    }
    ime_free(d->iend);
    ime_free(d->bkgd);
    if (d->trns) ime_free(d->trns->alpha);
    ime_free(d->trns);
    ime_free(d->skip);
    ime_stream_free(d->window);
    ime_free(d);
}

// Only the image data step uses `out`; with a null one it answers PNG_STEP_FORMAT, so a caller
// that passes null has to stop before PNG_STATE_IDAT.
PNG_STEP png_chunk_step(PNG_DECODER* d, const std::uint8_t* p, std::uint32_t n, PNG_WINDOW* out) {
    switch (d->chunk_state) {
    case PNG_STATE_SIGNATURE: return signature_step(d, p, n);
    case PNG_STATE_LENGTH: return length_step(d, p, n);
    case PNG_STATE_TYPE: return type_step(d, p, n);
    case PNG_STATE_CRC: return crc_step(d, p, n);
    case PNG_STATE_IHDR: return ihdr_step(d, p, n);
    case PNG_STATE_IDAT: return png_read_image_data(p, n, out, d);
    case PNG_STATE_PLTE: return plte_step(d, p, n);
    case PNG_STATE_BKGD: return bkgd_step(d, p, n);
    case PNG_STATE_TRNS: return trns_step(d, p, n);
    case PNG_STATE_IEND: return iend_step(d);
    case PNG_STATE_OTHER: return other_step(d, p, n);
    default: return step(PNG_STEP_FORMAT);
    }
}

std::int32_t png_read_chunks(IME_STREAM* in, PNG_DECODER* d, std::int32_t (*stop)(const PNG_DECODER*)) {
    const std::uint8_t* p = ime_stream_read(in, 0);
    const std::uint32_t n = ime_stream_available(in);
    std::uint32_t total = 0;
    std::int32_t status = PNG_STEP_DONE;
    for (;;) {
        // Asked before each step, so the bytes of the state that stops the loop are still unread.
        // A negative answer means carry on; another answer becomes the returned status.
        const std::int32_t stopped = stop(d);
        if (stopped >= 0) {
            status = stopped;
            break;
        }
        const PNG_STEP s = png_chunk_step(d, p + total, n - total, nullptr);
        total += s.consumed;
        status = s.status;
        if (status != PNG_STEP_DONE) break;
    }
    // The input advances once, by what all steps used, also after a failure or a shortage. Given
    // 20 bytes of a new file, signature, length and type use 16, the 13-byte header step asks for
    // more, and the 4 bytes left stay in the stream.
    if (total) ime_stream_read(in, total);
    return status;
}

IME_RESULT png_read_header(IME_STREAM* in, PNG_DECODER* d) {
    const std::int32_t status = png_read_chunks(in, d, [](const PNG_DECODER* r) -> std::int32_t {
        // The type of the first IDAT has been read but none of its data, so the palette,
        // background and transparency are complete and png_read_data can start right there.
        if (r->chunk_state == PNG_STATE_IDAT) return PNG_STEP_DONE;
        // Reaching the end without image data comes out as a failure without a reason.
        if (r->chunk_state == PNG_STATE_IEND_DONE) return PNG_STEP_ENDED;
        if (r->chunk_state > PNG_STATE_OTHER) return PNG_STEP_FORMAT;
        return -1;
    });
    if (status == PNG_STEP_DONE) return result(1, 0);
    if (status == PNG_STEP_MORE) return result(IME_STEP_NEED_INPUT, 0);
    return png_failure(status);
}

IME_RESULT png_read_data(IME_STREAM* in, IME_STREAM* out, PNG_DECODER* d) {
    // Needs the header to be read, and h->keep_alpha to be settled by png_choose_output, since the
    // row and image sizes below follow from it. For an interlaced image the output stream must
    // have room for the whole image.
    const bool interlaced = d->ihdr->interlace;
    const std::uint32_t row = png_output_row_bytes(d);
    // Interlaced rows land anywhere in the whole image, which stays where it
    // is until the last pass is done.
    PNG_WINDOW window = interlaced ? PNG_WINDOW{ime_stream_read(out, 0), ime_stream_space(out)}
                                   : PNG_WINDOW{ime_stream_write_ptr(out), ime_stream_space(out)};
    std::int32_t status = PNG_STEP_DONE;
    for (;;) {
        const std::int32_t state = d->chunk_state;
        PNG_STEP s;
        if (state == PNG_STATE_IEND_DONE) {
            s = step(PNG_STEP_ENDED);
        } else if (state <= PNG_STATE_IDAT || state == PNG_STATE_IEND || state == PNG_STATE_OTHER) {
            s = png_chunk_step(d, ime_stream_read(in, 0), ime_stream_available(in), &window);
        } else {
            s = step(PNG_STEP_FORMAT);
        }
        // Applied before the status is looked at, because PNG_STEP_MORE and PNG_STEP_FULL can also
        // come with bytes used.
        if (s.consumed) ime_stream_read(in, s.consumed);
        // Rows of a plain image follow one another, so the window moves on with the write
        // position. An interlaced window keeps its base, from which row_ready computes each row's
        // place.
        if (!interlaced && s.produced) {
            ime_stream_set_write_pos(out, ime_stream_write_pos(out) + s.produced);
            window = PNG_WINDOW{ime_stream_write_ptr(out), ime_stream_space(out)};
        }
        status = s.status;
        if (status == PNG_STEP_DONE) continue;
        const PNG_INFLATE* inf = d->inflate;
        // Without rows left to write, missing output room must not stop the loop: the end of the
        // compressed stream is still to be read.
        const bool rows_remain = !inf || inf->produced_total < inf->total;
        if (status == PNG_STEP_FULL) {
            if (!interlaced) {
                // PNG_STEP_FULL is returned after each finished row, so it is passed on only if
                // the next row does not fit. With 300-byte rows and room for 1000, three rows are
                // written and the pass stops with 100 bytes free.
                if (ime_stream_space(out) < row && rows_remain) break;
                window = PNG_WINDOW{ime_stream_write_ptr(out), ime_stream_space(out)};
            }
            continue;
        }
        // The compressed stream has ended but the chunks after it have not been read; with
        // read_to_end set, the loop goes on until IEND has been met.
        if (status == PNG_STEP_ENDED && d->read_to_end && !d->iend) continue;
        break;
    }
    switch (status) {
    case PNG_STEP_MORE: return result(IME_STEP_NEED_INPUT, 0);
    case PNG_STEP_FULL: return result(IME_STEP_OUTPUT_FULL, 0);
    case PNG_STEP_ENDED: {
        const PNG_INFLATE* inf = d->inflate;
        // IEND may also arrive before all rows did, so the end counts as success only if the exact
        // number of bytes was produced.
        if (!inf || inf->produced_total != inf->total) {
            d->stage_status = PNG_STAGE_FAILED;
            return result(0, IME_REASON_CORRUPT);
        }
        // Interlaced rows did not move the write position, so the whole image is made readable
        // here at once.
        if (interlaced) ime_stream_set_write_pos(out, static_cast<std::uint32_t>(inf->total));
        d->stage_status = PNG_STAGE_FINISHED;
        return result(IME_STEP_IMAGE, 0);
    }
    default:
        return png_failure(status);
    }
}
