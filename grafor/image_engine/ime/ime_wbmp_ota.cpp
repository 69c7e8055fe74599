// WBMP and OTA bitmap: header readers, header parsers and decoder stages.
// Both formats share the stage's life: the header is read from the input
// stream, the units are reported, then rows are decoded as input arrives.
#include "ime_wbmp_ota.h"

#include "ime_codecs.h"
#include "ime_decoder.h"
#include "ime_detect.h"
#include "ime_heap.h"

namespace {

// Every outcome is a step with a value whose meaning depends on it: a step of 0 is a failure and
// the value its reason, while an input request carries a byte count.
constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
constexpr IME_RESULT kBad{0, IME_REASON_BAD_ARGUMENT};
constexpr IME_RESULT kBadValue{0, IME_REASON_UNKNOWN_FORMAT};
// Message 0x4001: the source has one bit a pixel.
constexpr std::uint32_t kSourceDepth = 1;

// Rounds up to whole bytes: 10 bits give 17 / 8 = 2. The largest 16-bit width, 65535, gives 8192,
// so the narrowing cast loses nothing.
std::uint16_t bytes_for_bits(std::uint32_t bits) { return static_cast<std::uint16_t>((bits + 7) / 8); }

// What differs between the two formats.
struct WbmpFormat {
    using Header = IME_WBMP_HEADER;
    // Must hold at least the 4 bytes the reader wants to see together before it takes the type
    // byte.
    static constexpr std::uint32_t kWindow = 4;
    static constexpr std::uint32_t kProduces = IME_FMT_GREY;
    static IME_RESULT read(IME_STREAM* s, Header** h) { return ime_wbmp_read_header(s, h); }
    static void sized(Header* h) {
        h->row_bytes = bytes_for_bits(h->width);
        h->padded = h->width % 8 != 0;
    }
    // One grey byte leaves for each pixel, so a row of 10 pixels takes 2 bytes in and 10 out.
    static std::uint32_t out_row(const Header* h) { return h->width; }
    // A create call in the wrong state leaves a WBMP header's status as it was; the OTA variant
    // marks its header failed.
    static void failed(Header*) {}
};

struct OtaFormat {
    using Header = IME_OTA_HEADER;
    // Room for the info byte, one extension byte and the 5-byte wide size. The size is read in one
    // piece, so fewer than 5 bytes could never satisfy the reader.
    static constexpr std::uint32_t kWindow = 7;
    static constexpr std::uint32_t kProduces = IME_FMT_GREY | IME_FMT_ALPHA;
    static IME_RESULT read(IME_STREAM* s, Header** h) { return ime_ota_read_header(s, h); }
    // Rows follow one another without padding; the unit is the bytes a row
    // spans at least, and never 0.
    static void sized(Header* h) { h->row_bytes = bytes_for_bits(h->width); }
    // A row leaves as two planes, width grey bytes and then width alpha bytes.
    static std::uint32_t out_row(const Header* h) { return 2u * h->width; }
    static void failed(Header* h) { h->status = IME_MONO_FAILED; }
};

template <typename F>
typename F::Header* header_new() {
    // create() tests the status of a fresh header straight away, so the block has to start zeroed:
    // status IME_MONO_NEW, reader at its first field, no rows done.
    auto* h = static_cast<typename F::Header*>(ime_calloc(sizeof(typename F::Header)));
    if (!h) return nullptr;
    if (!ime_stream_new(&h->window, F::kWindow, 0, IME_FMT_ENCODED)) {
        ime_free(h);
        return nullptr;
    }
    return h;
}

// Accepts null, which is what destroy() passes when no header was ever made. The window goes first
// because its pointer lives in the header.
template <typename F>
void header_free(typename F::Header* h) {
    if (!h) return;
    ime_stream_free(h->window);
    ime_free(h);
}

// One parser step: the reader resumes at the field kept in the header, and only a complete header
// is turned into image dimensions. Other results, failures included, pass through unchanged.
template <typename F>
IME_RESULT header_step(IME_STREAM* window, void* state) {
    auto* h = static_cast<typename F::Header*>(state);
    const IME_RESULT r = F::read(window, &h);
    return r.step == IME_STEP_DONE ? ime_image_info(h->width, h->height) : r;
}

template <typename F>
IME_RESULT parse(const IME_CHUNK* input, std::uint32_t call_kind, void** slot) {
    using Header = typename F::Header;
    const IME_RESULT r =
        ime_header_parse_in_slot<Header, header_new<F>, header_free<F>, header_step<F>>(input, call_kind, slot);
    // While parsing, a stream that ran empty and a field cut short are both reported as
    // IME_STEP_AGAIN. create() maps the same two the other way, to IME_STEP_NEED_INPUT.
    return r.step == IME_STEP_NEED_INPUT ? result(IME_STEP_AGAIN, r.value) : r;
}

// Takes at least two successful calls. The first completes the header and returns
// IME_STEP_NOTHING, the next reports the unit sizes and moves the status to IME_MONO_UNITS, which
// process() requires. While input is short the status stays IME_MONO_NEW, so the call can be
// repeated with more data.
template <typename F>
IME_RESULT create(IME_GLOBAL* global, IME_STAGE_IO* io) {
    if (!global || !io || !io->in || !io->out) return kBad;
    auto* h = static_cast<typename F::Header*>(io->state);
    if (h && h->status != IME_MONO_NEW && h->status != IME_MONO_HEADER_READ) {
        F::failed(h);
        return kBad;
    }
    if (!h) {
        h = header_new<F>();
        if (!h) return result(0, IME_REASON_NO_MEMORY);
        // Stored before any reading, so that fields already taken from the stream are remembered
        // when the reader has to stop for input, and so that destroy() can free the header after a
        // failure.
        io->state = h;
    }
    if (h->status == IME_MONO_NEW) {
        const IME_RESULT r = F::read(io->in, &h);
        if (r.step == IME_STEP_AGAIN) return result(IME_STEP_NEED_INPUT, r.value);
        if (r.step != IME_STEP_DONE) return r;
        // Has to precede the unit report below, which passes row_bytes on. The readers refuse a
        // width of 0, so the unit is at least 1.
        F::sized(h);
        ime_decoder_frame_size(global, h->width, h->height);
        h->status = IME_MONO_HEADER_READ;
        return result(IME_STEP_NOTHING, 0);
    }
    const IME_RESULT r = ime_decoder_units(global, io, h->row_bytes, F::out_row(h), F::kProduces, kSourceDepth);
    // Step 0 means the units could not be set up; the failed status then makes process() refuse
    // the stage.
    h->status = r.step ? IME_MONO_UNITS : IME_MONO_FAILED;
    return r;
}

// The process step's frame start and end; `decode` runs the rows.
template <typename F, typename Decode>
IME_RESULT process(IME_GLOBAL* global, IME_STAGE_IO* io, Decode&& decode) {
    if (!global || !io || !io->in || !io->out || !io->state) return kBad;
    auto* h = static_cast<typename F::Header*>(io->state);
    if (h->status == IME_MONO_FINISHED) return result(IME_STEP_ENDED, 3);
    // Only the first call after create() enters here; later calls find IME_MONO_DECODING and carry
    // on from rows_done.
    if (h->status == IME_MONO_UNITS) {
        ime_decoder_frame_size(global, h->width, h->height);
        h->status = IME_MONO_DECODING;
    }
    if (h->status != IME_MONO_DECODING) return kBad;
    // Decodes as many whole rows as input and output allow, possibly none; the checks below work
    // out from the header and the output stream why it stopped.
    decode(h);
    // The finished image is announced once. The next call meets IME_MONO_FINISHED above and gets
    // IME_STEP_ENDED.
    if (h->rows_done >= h->height) {
        h->status = IME_MONO_FINISHED;
        return result(IME_STEP_IMAGE, 0);
    }
    // Output is checked first: if both streams fall short, the caller is told to empty the output
    // before it brings more input.
    if (ime_stream_space(io->out) < F::out_row(h)) return result(IME_STEP_OUTPUT_FULL, 0);
    return result(IME_STEP_NEED_INPUT, h->row_bytes);
}

template <typename F>
IME_RESULT destroy(IME_STAGE_IO* io) {
    if (!io) return kBad;
    header_free<F>(static_cast<typename F::Header*>(io->state));
    // With the slot cleared, a second destroy finds null and frees nothing, and a later create()
    // starts with a new header.
    io->state = nullptr;
    return result(1, 0);
}

}  // namespace

// ---- WBMP ----

IME_RESULT ime_wbmp_read_header(IME_STREAM* s, IME_WBMP_HEADER** header) {
    IME_WBMP_HEADER* h = *header;
    if (h->reader == 0) {
        // Four bytes is the shortest whole header: type, fixed byte, and one byte each for width
        // and height. Until they are there nothing is consumed.
        if (ime_stream_available(s) < 4) return result(IME_STEP_AGAIN, 4);
        const std::uint8_t* p = ime_stream_read(s, 0);
        // A read of 0 bytes only looks ahead, so a wrong type byte is still unread when this
        // returns.
        if (p[0] != 0) return result(0, 0);
        // The fixed header byte says nothing we use.
        ime_stream_read(s, 2);
        h->reader = 1;
    }
    // Width and height share this code, with reader telling which is due. Each holds 7 bits a
    // byte, the high bit announcing a second byte: 0x81 0x20 gives 1 << 7 | 0x20 = 160. After the
    // height reader is 3, and a repeated call falls through to the same final answer.
    while (h->reader == 1 || h->reader == 2) {
        const std::uint32_t n = ime_stream_available(s);
        if (n == 0) return result(IME_STEP_NEED_INPUT, 0);
        const std::uint8_t* p = ime_stream_read(s, 0);
        std::uint16_t value = p[0] & 0x7F;
        if (p[0] & 0x80) {
            // The first byte stays unread, so the next call decodes the pair from its start.
            if (n < 2) return result(IME_STEP_AGAIN, 2);
            // Two bytes are the limit, which keeps a dimension at 16383 or less and within 16
            // bits.
            if (p[1] & 0x80) return kBadValue;
            value = static_cast<std::uint16_t>(value << 7 | (p[1] & 0x7F));
            ime_stream_read(s, 2);
        } else {
            ime_stream_read(s, 1);
        }
        (h->reader == 1 ? h->width : h->height) = value;
        ++h->reader;
    }
    // A zero width would make the row unit 0, and a zero height would leave no row to decode.
    if (h->width == 0 || h->height == 0) return kBadValue;
    return result(IME_STEP_DONE, 0);
}

IME_RESULT ime_wbmp_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return parse<WbmpFormat>(input, call_kind, state);
}

IME_RESULT ime_wbmp_stage_create(IME_GLOBAL* global, void*, IME_STAGE_IO* io) { return create<WbmpFormat>(global, io); }

IME_RESULT ime_wbmp_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io) {
    return process<WbmpFormat>(global, io, [io](IME_WBMP_HEADER* h) {
        const std::uint32_t w = h->width;
        // Only whole rows are handled, so no position inside a row has to be kept between calls.
        while (h->rows_done < h->height && ime_stream_available(io->in) >= h->row_bytes &&
               ime_stream_space(io->out) >= w) {
            const std::uint8_t* in = ime_stream_read(io->in, 0);
            std::uint8_t* out = ime_stream_write_ptr(io->out);
            // The leftmost pixel is the highest bit. With a width of 10, pixel 9 is bit 6 of
            // in[1]; the 6 bits below it are padding and are skipped with the row's second byte.
            for (std::uint32_t x = 0; x < w; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            ime_stream_read(io->in, h->row_bytes);
            ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) + w);
            ++h->rows_done;
        }
    });
}

IME_RESULT ime_wbmp_stage_destroy(IME_STAGE_IO* io) { return destroy<WbmpFormat>(io); }
IME_RESULT ime_wbmp_stage_capabilities() { return ime_caps_of(IME_FMT_ENCODED, WbmpFormat::kProduces); }

const IME_STAGE_OPS ime_wbmp_stage_ops = {ime_wbmp_stage_create, ime_wbmp_stage_process, ime_wbmp_stage_destroy,
                                          ime_wbmp_stage_capabilities};

// ---- OTA bitmap ----

IME_RESULT ime_ota_read_header(IME_STREAM* s, IME_OTA_HEADER** header) {
    IME_OTA_HEADER* h = *header;
    for (;;) {
        switch (h->reader) {
        case 0: {
            const std::uint8_t* p = ime_stream_read(s, 1);
            if (!p) return result(IME_STEP_NEED_INPUT, 0);
            h->info_low = p[0] & 0x0F;
            h->more = (p[0] & 0x80) != 0;
            h->bit40 = (p[0] & 0x40) != 0;
            h->bit20 = (p[0] & 0x20) != 0;
            h->wide = (p[0] & 0x10) != 0;
            // Either bit makes the header unusable. The failed status is kept as well as returned,
            // so create() will not read on from the middle of the stream.
            if (h->bit40 || h->bit20) {
                h->status = IME_MONO_FAILED;
                return kBadValue;
            }
            h->reader = h->more ? 1 : 3;
            break;
        }
        case 1: {
            const std::uint8_t* p = ime_stream_read(s, 1);
            if (!p) return result(IME_STEP_NEED_INPUT, 0);
            // Only this first extension byte is kept; those after it are skipped.
            h->extension = p[0];
            h->reader = p[0] & 0x80 ? 2 : 3;
            break;
        }
        case 2: {
            // Further extension bytes, one at a time, up to one without 0x80.
            const std::uint8_t* p = ime_stream_read(s, 1);
            if (!p) return result(IME_STEP_NEED_INPUT, 0);
            if (!(p[0] & 0x80)) h->reader = 3;
            break;
        }
        case 3: {
            // Two sizes of two bytes or of one, plus the depth byte, which is the last one in both
            // layouts.
            const std::uint32_t n = h->wide ? 5 : 3;
            const std::uint8_t* p = ime_stream_read(s, n);
            if (!p) return result(IME_STEP_AGAIN, n);
            if (h->wide) {
                // High byte first: 0x01 0x40 is 320.
                h->width = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
                h->height = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
            } else {
                h->width = p[0];
                h->height = p[1];
            }
            h->depth = p[n - 1];
            if (h->width == 0 || h->height == 0 || h->depth == 0) {
                h->status = IME_MONO_FAILED;
                return kBadValue;
            }
            h->reader = 4;
            break;
        }
        case 4:
            return result(IME_STEP_DONE, 0);
        default:
            h->status = IME_MONO_FAILED;
            return kBadValue;
        }
    }
}

IME_RESULT ime_ota_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return parse<OtaFormat>(input, call_kind, state);
}

IME_RESULT ime_ota_stage_create(IME_GLOBAL* global, void*, IME_STAGE_IO* io) { return create<OtaFormat>(global, io); }

IME_RESULT ime_ota_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io) {
    return process<OtaFormat>(global, io, [io](IME_OTA_HEADER* h) {
        const std::uint32_t w = h->width;
        // Only a look ahead; the bytes are consumed after the loop. With no input the bit count
        // below is 0, and as the width is not 0 the loop ends before touching this pointer.
        const std::uint8_t* in = ime_stream_read(io->in, 0);
        // Rows are packed: the next one starts inside the first unread byte.
        std::uint64_t bit = (std::uint64_t{h->rows_done} * w) % 8;
        const std::uint64_t bits = std::uint64_t{ime_stream_available(io->in)} * 8;
        while (h->rows_done < h->height && bit + w <= bits && ime_stream_space(io->out) >= 2 * w) {
            std::uint8_t* grey = ime_stream_write_ptr(io->out);
            std::uint8_t* alpha = grey + w;
            for (std::uint32_t x = 0; x < w; ++x, ++bit) {
                const bool set = (in[bit >> 3] >> (7 - (bit & 7))) & 1;
                grey[x] = set ? 0 : 255;
                alpha[x] = set ? 255 : 0;
            }
            ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) + 2 * w);
            ++h->rows_done;
        }
        // Whole bytes are used up; after the last row the partly used one too.
        const std::uint64_t used = h->rows_done >= h->height ? (bit + 7) / 8 : bit / 8;
        if (used) ime_stream_read(io->in, static_cast<std::uint32_t>(used));
    });
}

IME_RESULT ime_ota_stage_destroy(IME_STAGE_IO* io) { return destroy<OtaFormat>(io); }
IME_RESULT ime_ota_stage_capabilities() { return ime_caps_of(IME_FMT_ENCODED, OtaFormat::kProduces); }

const IME_STAGE_OPS ime_ota_stage_ops = {ime_ota_stage_create, ime_ota_stage_process, ime_ota_stage_destroy,
                                         ime_ota_stage_capabilities};
