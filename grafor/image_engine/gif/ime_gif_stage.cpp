// The GIF decoder stage (stage type 0): points the decoder at the stage's
// two streams on every call and books what it consumed and produced.
#include "ime_codecs.h"
#include "ime_gif.h"
#include "ime_heap.h"

namespace {

// Adapts the resumable GIF decoder to a stage's create, process, destroy and capabilities
// operations. The decoder is kept in io->state between calls, while its input and output windows
// are set afresh for each run. After a run, the change in the window counts tells how far to move
// the streams. Create is called repeatedly: its first successful pass builds the decoder, and
// later ones carry on with it until image units are reported.
constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }

// Applies when there is no parameter record or its replay limit is 0.
constexpr std::uint16_t kDefaultLoops = 11;

void point_at_input(IME_GIF_DECODER* d, IME_STREAM* in) {
    // Reading 0 bytes yields the current position without consuming anything; consume moves it
    // after the run.
    d->input.in_count = ime_stream_available(in);
    d->input.in_next = ime_stream_read(in, 0);
}

void point_at_output(IME_GIF_DECODER* d, IME_STREAM* out) {
    d->out_space = ime_stream_space(out);
    d->out_next = ime_stream_write_ptr(out);
}

void consume(IME_STREAM* in, std::uint32_t n) {
    if (n) ime_stream_read(in, n);
}

}  // namespace

IME_RESULT ime_gif_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io) {
    if (!global || !io || !io->in || !io->out) return result(0, IME_REASON_BAD_ARGUMENT);
    auto* d = static_cast<IME_GIF_DECODER*>(io->state);
    if (d) {
        point_at_input(d, io->in);
    } else {
        // The signature is checked on a temporary window, so nothing is allocated for data that
        // isn't a GIF. When bytes are missing the state stays null and the next call checks again.
        IME_GIF_INPUT window{ime_stream_available(io->in), ime_stream_read(io->in, 0)};
        const IME_RESULT sig = ime_gif_signature(&window);
        if (sig.step != 1) return sig.step == IME_STEP_NEED_INPUT ? sig : result(0, 0);
        // The three signature bytes must be gone before point_at_input, or the decoder would meet
        // them as data.
        consume(io->in, 3);
        d = static_cast<IME_GIF_DECODER*>(ime_calloc(sizeof(IME_GIF_DECODER)));
        if (!d) return result(0, IME_REASON_NO_MEMORY);
        d->mode = IME_GIF_DECODE_MODE;
        if (ime_gif_lzw_new(&d->lzw)) {
            ime_free(d);
            return result(0, IME_REASON_NO_MEMORY);
        }
        ime_stream_set_format(io->out, IME_FMT_RGB | IME_FMT_ALPHA);
        point_at_input(d, io->in);
        ime_state_set(&d->state, 1);
        // Stored only once everything has been obtained, so the failures above leave the state
        // null.
        io->state = d;
    }
    point_at_output(d, io->out);
    const std::uint32_t before = d->input.in_count;
    const IME_RESULT r = ime_gif_run(d, global);
    // A failure here releases the decoder at once. A failing process call leaves it to destroy.
    if (r.step == 0) {
        ime_gif_decoder_free(d);
        io->state = nullptr;
        return r;
    }
    if (r.step == IME_STEP_NOTHING) {
        global->width = d->frame_width;
        global->height = d->frame_height;
        // A GIF87a image has taken its canvas from its first frame already.
        if (!d->is_87a) {
            d->canvas_width = d->frame_width;
            d->canvas_height = d->frame_height;
        }
        // Keeps a later units result from publishing the size a second time.
        d->size_reported = 1;
    } else if (r.step == IME_STEP_UNITS && !d->size_reported) {
        global->width = d->frame_width;
        global->height = d->frame_height;
        d->size_reported = 1;
    }
    consume(io->in, before - d->input.in_count);
    const auto* p = static_cast<const IME_GIF_PARAMS*>(params);
    d->loop_limit = p && p->replay_limit ? p->replay_limit : kDefaultLoops;
    // Create runs several times, so the message is posted only if it isn't queued yet.
    if (!ime_msgq_has(global->messages, IME_MSG_SOURCE_DEPTH) &&
        !ime_msgq_post(global->messages, IME_MSG_SOURCE_DEPTH, 3, 24)) {
        ime_gif_decoder_free(d);
        io->state = nullptr;
        // The result is replaced by a failure and never reaches the caller, so whatever it holds
        // is released here.
        ime_result_free(r);
        return result(0, IME_REASON_NO_MEMORY);
    }
    return r;
}

IME_RESULT ime_gif_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io) {
    if (!global || !io || !io->in || !io->out || !io->state) return result(0, IME_REASON_BAD_ARGUMENT);
    auto* d = static_cast<IME_GIF_DECODER*>(io->state);
    point_at_input(d, io->in);
    point_at_output(d, io->out);
    const std::uint32_t in_before = d->input.in_count;
    const std::uint32_t out_before = d->out_space;
    const IME_RESULT r = ime_gif_run(d, global);
    consume(io->in, in_before - d->input.in_count);
    // The decoder writes straight into the stream's memory, so the write position must be advanced
    // by the space it used up.
    ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) + (out_before - d->out_space));
    // While the output is full the LZW decoder may still read from the
    // sub-block it took: its bytes stay where they are.
    ime_stream_allow_compact(io->in, r.step == IME_STEP_OUTPUT_FULL ? 0 : 1);
    return r;
}

IME_RESULT ime_gif_stage_destroy(IME_STAGE_IO* io) {
    if (!io) return result(0, IME_REASON_BAD_ARGUMENT);
    ime_gif_decoder_free(static_cast<IME_GIF_DECODER*>(io->state));
    io->state = nullptr;
    return result(1, 0);
}

IME_RESULT ime_gif_stage_capabilities() {
    auto* caps = static_cast<IME_CAPS*>(ime_malloc(sizeof(IME_CAPS)));
    if (!caps) return result(0, IME_REASON_NO_MEMORY);
    caps->accept = IME_FMT_ENCODED;
    caps->produce = IME_FMT_RGB | IME_FMT_ALPHA;
    // The record is handed over as a pointer in the result's value, so it must outlive this call.
    return result(IME_STEP_CAPS, reinterpret_cast<std::uintptr_t>(caps));
}

// The operations are matched by position, so their order must follow the fields of IME_STAGE_OPS.
const IME_STAGE_OPS ime_gif_stage_ops = {ime_gif_stage_create, ime_gif_stage_process, ime_gif_stage_destroy,
                                         ime_gif_stage_capabilities};
