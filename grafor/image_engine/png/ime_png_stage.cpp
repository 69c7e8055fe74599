// The PNG decoder stage (stage type 2) and the PNG header parser of format
// detection.
#include "ime_codecs.h"
#include "ime_decoder.h"
#include "ime_detect.h"
#include "ime_heap.h"
#include "ime_png.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
// Step 0 marks a failure, and the value then carries the reason.
constexpr IME_RESULT kBad{0, IME_REASON_BAD_ARGUMENT};
constexpr IME_RESULT kWrongState{0, 5};

constexpr std::uint32_t kProduces = IME_FMT_RGB | IME_FMT_GREY | IME_FMT_ALPHA;

// The header parser's step over its window: the signature and the IHDR
// chunk up to its CRC.
IME_RESULT header_step(IME_STREAM* window, void* state) {
    auto* d = static_cast<PNG_DECODER*>(state);
    const std::uint32_t n = ime_stream_available(window);
    // Waits for the whole signature before reading chunks: with 5 bytes available it asks for
    // input with the value 8.
    if (d->chunk_state == PNG_STATE_SIGNATURE && n < 8) return result(IME_STEP_NEED_INPUT, 8);
    // The callback judges the decoder's state: back at the length field with IHDR as the chunk
    // kind means the header is complete, while a state numbered above PNG_STATE_IHDR is a format
    // error. The second test relies on the numeric order of the states.
    const std::int32_t status = png_read_chunks(window, d, [](const PNG_DECODER* r) -> std::int32_t {
        if (r->chunk_state == PNG_STATE_LENGTH && r->chunk_kind == PNG_CHUNK_IHDR) return PNG_STEP_DONE;
        if (r->chunk_state > PNG_STATE_IHDR) return PNG_STEP_FORMAT;
        return -1;
    });
    if (status == PNG_STEP_DONE) return ime_image_info(d->ihdr->width, d->ihdr->height);
    if (status == PNG_STEP_MORE)
        return result(d->chunk_state == PNG_STATE_SIGNATURE ? IME_STEP_NEED_INPUT : IME_STEP_AGAIN, 0);
    return png_failure(status);
}

// Clears the slot as well as freeing the decoder, so that a later process call is refused and a
// later create call starts with a new decoder.
void record_drop(IME_STAGE_IO* io) {
    png_decoder_free(static_cast<PNG_DECODER*>(io->state));
    io->state = nullptr;
}

}  // namespace

IME_RESULT ime_png_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** slot) {
    return ime_header_parse_in_slot<PNG_DECODER, png_decoder_new, png_decoder_free, header_step>(input, call_kind, slot);
}

// Takes more than one call. Header reading may return IME_STEP_NEED_INPUT and resume on the same
// decoder; once the header is read the call returns IME_STEP_NOTHING, and the next one chooses the
// output and sets up the units. stage_status records which part is due.
IME_RESULT ime_png_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io) {
    if (!global || !params || !io || !io->in || !io->out) return kBad;
    const auto* p = static_cast<const IME_PNG_PARAMS*>(params);
    if (!p->enable) return kBad;
    auto* d = static_cast<PNG_DECODER*>(io->state);
    if (!d) {
        d = png_decoder_new();
        if (!d) return result(0, IME_REASON_NO_MEMORY);
        io->state = d;
    } else if (d->stage_status != PNG_STAGE_HEADER_INCOMPLETE && d->stage_status != PNG_STAGE_HEADER_READ) {
        return kWrongState;
    }
    d->keep_alpha = p->keep_alpha;
    d->read_to_end = p->read_to_end;
    if (d->stage_status == PNG_STAGE_NEW || d->stage_status == PNG_STAGE_HEADER_INCOMPLETE) {
        const IME_RESULT r = png_read_header(io->in, d);
        if (r.step == IME_STEP_NEED_INPUT) {
            d->stage_status = PNG_STAGE_HEADER_INCOMPLETE;
            return r;
        }
        // A failed header frees the decoder, whereas a failure in the unit setup below keeps it,
        // marked PNG_STAGE_FAILED.
        if (r.step != 1) {
            record_drop(io);
            return r;
        }
        ime_decoder_frame_size(global, d->ihdr->width, d->ihdr->height);
        d->stage_status = PNG_STAGE_HEADER_READ;
        return result(IME_STEP_NOTHING, 0);
    }
    png_choose_output(d);
    // An interlaced image arrives whole at the end: the next stage's input
    // holds all of it.
    const std::uint64_t out = d->ihdr->interlace ? png_output_total(d) : png_output_row_bytes(d);
    // The size is held in 64 bits up to here, so that one too large for the 32-bit argument below
    // is refused rather than truncated.
    if (out > 0xFFFFFFFFu) return result(0, IME_REASON_TOO_LARGE);
    const PNG_IHDR* h = d->ihdr;
    // Samples of 16 bits count as 8 and smaller ones keep their depth. Colour types 2 and 6 at 16
    // bits thus both pass 3 * 8 = 24, and 4-bit grey passes 4.
    const std::uint32_t depth = h->bit_depth < 8 ? h->bit_depth : 8;
    const IME_RESULT r = ime_decoder_units(global, io, 1, static_cast<std::uint32_t>(out), png_output_format(d),
                                           h->colour_type == 2 || h->colour_type == 6 ? 3 * depth : depth);
    if (!r.step) {
        d->stage_status = PNG_STAGE_FAILED;
        return r;
    }
    if (h->interlace) ime_stream_allow_compact(io->out, 0);
    d->stage_status = PNG_STAGE_UNITS;
    return r;
}

IME_RESULT ime_png_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io) {
    if (!global || !io || !io->in || !io->out || !io->state) return kBad;
    auto* d = static_cast<PNG_DECODER*>(io->state);
    if (d->stage_status == PNG_STAGE_FINISHED) return result(IME_STEP_ENDED, 0);
    if (d->stage_status == PNG_STAGE_UNITS) {
        ime_decoder_frame_size(global, d->ihdr->width, d->ihdr->height);
        if (d->ihdr->interlace) {
            // The link was sized for the whole image; it must stay in place.
            ime_stream_allow_compact(io->out, 0);
            // An interlaced image needs room for its whole output at once and no output still
            // waiting; otherwise decoding does not start.
            if (ime_stream_space(io->out) < png_output_total(d) || ime_stream_available(io->out)) {
                d->stage_status = PNG_STAGE_FAILED;
                return result(0, IME_REASON_TOO_LARGE);
            }
        }
        // Leaves the setup state, so that later calls skip the checks above, which would fail once
        // output is waiting.
        d->stage_status = PNG_STAGE_DECODING;
    }
    if (d->stage_status != PNG_STAGE_DECODING) return kWrongState;
    const IME_RESULT r = png_read_data(io->in, io->out, d);
    // (Nothing for the scheduler to do with a pass that only read chunks.)
    return r.step == 1 ? result(IME_STEP_NEED_INPUT, 0) : r;
}

IME_RESULT ime_png_stage_destroy(IME_STAGE_IO* io) {
    if (!io) return kBad;
    record_drop(io);
    return result(1, 0);
}

IME_RESULT ime_png_stage_capabilities() { return ime_caps_of(IME_FMT_ENCODED, kProduces); }

const IME_STAGE_OPS ime_png_stage_ops = {ime_png_stage_create, ime_png_stage_process, ime_png_stage_destroy,
                                         ime_png_stage_capabilities};
