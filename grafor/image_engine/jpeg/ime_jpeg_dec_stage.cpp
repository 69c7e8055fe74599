// The JPEG decoder stage (stage type 1) and the JPEG header parser of format
// detection: adapters over the decompression object that map its status word
// to the engine's step codes.
#include <cstdlib>

#include "ime_jpeg.h"
#include "jpeg_decompress.h"

namespace {

JPEG_CODEC* holder_of(IME_STAGE_IO* io) { return static_cast<JPEG_CODEC*>(io->state); }

// Reading 0 bytes gives the address of the unread data without consuming it; the JPEG source does
// the consuming.
IME_CHUNK unread_window(IME_STREAM* stream) {
    return IME_CHUNK{ime_stream_available(stream), ime_stream_read(stream, 0)};
}

// These markers are the lossless, differential and reserved frame types of the JPEG standard. 0xC4
// and 0xCC lie in the same range but define tables, so they are absent.
bool unsupported_process(uint16_t marker) {
    switch (marker) {
    case 0xC3:
    case 0xC5:
    case 0xC6:
    case 0xC7:
    case 0xC8:
    case 0xCB:
    case 0xCD:
    case 0xCE:
    case 0xCF: return true;
    default: return false;
    }
}

// Detection: the header read over the parser's window.
IME_RESULT header_step(IME_STREAM* window, void* state) {
    // ime_header_feed calls this with the parser's window. Suspension becomes step 8 and keeps the
    // holder for another piece; other failures give step 0.
    auto* holder = static_cast<JPEG_CODEC*>(state);
    JPEG_DECOMPRESS* d = holder->decompress;
    d->input_stream = window;
    d->status = 0;
    d->source->next_byte = ime_stream_read(window, 0);
    d->source->available = ime_stream_available(window);
    const int r = jpeg_dec_header_read(d, 1);
    if (r == JPEG_STATUS_SUSPENDED) return IME_RESULT{8, 0};
    // Reason 7 sets a well-formed file of an unsupported kind apart from plain bad data, judged by
    // the marker at which the read stopped.
    if (r != 0) return jpeg_result(0, unsupported_process(d->pending_marker) ? 7 : 0);
    jpeg_dec_output_size(d);
    // The caller receives this record and frees it, so it outlives the holder that is released
    // once parsing ends.
    auto* info = static_cast<IME_IMAGE_INFO*>(ime_malloc(sizeof(IME_IMAGE_INFO)));
    if (!info) return IME_RESULT{0, 1};
    *info = IME_IMAGE_INFO{d->output_width, d->output_height, 0, 2, 0, 0, 0, 0};
    return jpeg_result(129, reinterpret_cast<uintptr_t>(info));
}

// The output format word of the frame's record layout; 0 when refused.
uint32_t output_format(const JPEG_DECOMPRESS* d) {
    // Three layouts share one format word although their packing differs: D and E write two
    // records per packer call. Changes here must be matched in the formats that
    // ime_jpeg_dec_stage_caps lists.
    switch (jpeg_record_layout(d)) {
    case JPEG_LAYOUT_A: return IME_FMT_YUV420;
    case JPEG_LAYOUT_B: return IME_FMT_YUV444;
    case JPEG_LAYOUT_C:
    case JPEG_LAYOUT_D:
    case JPEG_LAYOUT_E: return IME_FMT_YUV422;
    case JPEG_LAYOUT_GREY: return IME_FMT_GREY;
    case JPEG_LAYOUT_NONE: break;
    }
    return 0;
}

// Ends the decompression object but keeps the holder, whose memory goes when the stage is
// destroyed.
IME_RESULT destroyed(JPEG_DECOMPRESS* d, uint32_t reason) {
    jpeg_dec_destroy(d);
    return IME_RESULT{0, reason};
}

// Runs once the caller has chosen the reduction. Scale, output size, colour space, format and row
// target are fixed in that order before decoding starts, as the later ones are worked out from the
// earlier.
IME_RESULT dec_setup(JPEG_CODEC* holder, const JPEG_STAGE_PARAMS* params, IME_STAGE_IO* io) {
    JPEG_DECOMPRESS* d = holder->decompress;
    JPEG_STAGE_SETTINGS* s = holder->settings;
    // Reduction 4 becomes code 3, which jpeg_dec_scale_set turns into 1/4; a width of 4000 then
    // comes out as 1000.
    switch (params->reduction) {
    case 2: s->scale_code = 4; break;
    case 4: s->scale_code = 3; break;
    case 8: s->scale_code = 2; break;
    default: s->scale_code = 5; break;
    }
    jpeg_dec_scale_set(d, s);
    jpeg_dec_output_size(d);
    if (d->output_width == 0 || d->output_height == 0) return IME_RESULT{0, 11};
    s->field1 = 0;
    s->field2 = 0;
    s->field3 = 0;
    d->source->available = ime_stream_available(io->in);
    d->transform_method = 1;
    // One component gives grey and three give colour; a four-component file is refused with reason
    // 3.
    if (d->component_count == 1) {
        d->output_colour_space = 1;
    } else if (d->component_count == 3) {
        d->output_colour_space = 2;
    } else {
        d->status = JPEG_STATUS_BAD_DATA;
        return destroyed(d, 3);
    }
    const uint32_t format = output_format(d);
    if (!format) {
        d->status = JPEG_STATUS_BAD_DATA;
        return destroyed(d, 3);
    }
    // The word must be on the stream before create returns its units, because a caller may read it
    // there to build a larger stream.
    ime_stream_set_format(io->out, format);
    jpeg_dec_row_target_new(holder);
    if (d->status) return destroyed(d, 1);
    jpeg_dec_start(d);
    switch (d->status) {
    case 0: return IME_RESULT{1, 0};
    case JPEG_STATUS_BAD_DATA: return destroyed(d, 7);
    case JPEG_STATUS_NO_MEMORY: return destroyed(d, 1);
    default: return destroyed(d, 0);
    }
}

}  // namespace

// Code 5, full size, falls to the default and leaves the scale already in the object.
void jpeg_dec_scale_set(JPEG_DECOMPRESS* d, const JPEG_STAGE_SETTINGS* settings) {
    switch (settings->scale_code) {
    case 2: d->scale_num = 1, d->scale_denom = 8; break;
    case 3: d->scale_num = 1, d->scale_denom = 4; break;
    case 4: d->scale_num = 1, d->scale_denom = 2; break;
    default: break;
    }
}

// Allocated in the object's image pool, so it lives no longer than that object. On failure the
// status is set and the holder's row target is left unchanged.
void jpeg_dec_row_target_new(JPEG_CODEC* holder) {
    JPEG_DECOMPRESS* d = holder->decompress;
    auto* t = jpeg_new<JPEG_ROW_TARGET>(d, JPEG_POOL_IMAGE);
    if (d->status) return;
    jpeg_dec_output_size(d);
    // The row list is the address of the target's own pointer, so storing a new row_pointer
    // redirects the next read without touching rows.
    t->rows = &t->row_pointer;
    t->rows_per_call = 1;
    t->row_start = nullptr;
    t->row_pointer = nullptr;
    t->row_bytes = static_cast<uint32_t>(d->output_width) * d->output_colour_components;
    t->row_bytes_copy = static_cast<uint16_t>(t->row_bytes);
    holder->row_target = t;
}

// Reports through the status word: 0 when the image is finished, suspended or output full when it
// should be called again, anything else for failure. The position is kept in output_row, so a
// later call carries on from there.
void ime_jpeg_decode_rows(IME_STAGE_IO* io) {
    JPEG_CODEC* holder = holder_of(io);
    JPEG_DECOMPRESS* d = holder->decompress;
    JPEG_ROW_TARGET* target = holder->row_target;
    IME_STREAM* out = io->out;
    d->status = 0;
    // One packer call writes two records of 2W bytes in layouts D and E,
    // otherwise at most 3W bytes.
    const uint32_t room = jpeg_dec_pack_bytes(d);
    const uint32_t advance = jpeg_dec_row_advance(d);
    while (d->output_row < d->output_height) {
        // The packer writes straight into the stream's storage, so there must be room for its
        // largest write before it is called.
        if (ime_stream_space(out) < room) {
            d->status = JPEG_STATUS_OUTPUT_FULL;
            return;
        }
        target->row_pointer = ime_stream_write_ptr(out);
        const uint16_t rows = jpeg_dec_rows_read(d, target->rows, target->rows_per_call);
        // The write position moves before the status is looked at, so that rows delivered by a
        // call that also suspended are kept.
        ime_stream_set_write_pos(out, ime_stream_write_pos(out) + rows * advance);
        if (d->status) {
            if (d->status != JPEG_STATUS_SUSPENDED) jpeg_dec_destroy(d);
            return;
        }
        // No rows and no status would repeat the loop forever, so it counts as bad data.
        if (rows == 0) {
            d->status = JPEG_STATUS_BAD_DATA;
            jpeg_dec_destroy(d);
            return;
        }
    }
    // Finishing can suspend too. The next call then finds output_row at the full height, skips the
    // loop and tries the finish again.
    jpeg_dec_finish(d);
    if (d->status && d->status != JPEG_STATUS_SUSPENDED) jpeg_dec_destroy(d);
}

// Kind 0 checks the signature and leaves the state alone, kind 3 frees the state, and the kinds
// between parse the header across as many pieces as it takes.
IME_RESULT ime_jpeg_header_parse(const IME_CHUNK* piece, uint32_t call_kind, void** state) {
    if (!state || call_kind > 3) return IME_RESULT{0, 3};
    // Kind 3 needs no data, so it may come with a null piece.
    if (call_kind < 3 && (!piece || !piece->data)) return IME_RESULT{0, 3};
    auto** slot = reinterpret_cast<JPEG_CODEC**>(state);
    if (call_kind == 0) {
        if (piece->length < 3) return IME_RESULT{3, 3};
        const uint8_t* p = piece->data;
        // These are the JPEG start-of-image marker and the first byte of the marker after it.
        return p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF ? IME_RESULT{1, 0} : IME_RESULT{0, 0};
    }
    if (call_kind == 3) {
        ime_jpeg_codec_free(slot);
        return IME_RESULT{1, 0};
    }
    if (!*slot) {
        if (!ime_jpeg_codec_new(slot, nullptr) || !ime_jpeg_decoder_prepare(*slot)) {
            ime_jpeg_codec_free(slot);
            return IME_RESULT{0, 1};
        }
    }
    const IME_RESULT r = ime_header_feed(piece, *slot, header_step, (*slot)->header_stream);
    // Steps 3 and 8 wait for another piece and need the holder; any other result is final, so the
    // caller has no state left to free.
    if (r.step != 3 && r.step != 8) ime_jpeg_codec_free(slot);
    return r;
}

// Called repeatedly: step 3 while the header is incomplete, step 9 once the size is known, step
// 132 when the output units are ready. Once set up, the holder's state bars further calls.
IME_RESULT ime_jpeg_dec_stage_create(IME_GLOBAL* global, void* raw_params, IME_STAGE_IO* io) {
    auto* params = static_cast<JPEG_STAGE_PARAMS*>(raw_params);
    if (!global || !io || !io->in || !io->out || !params) return IME_RESULT{0, 3};
    JPEG_CODEC* holder = holder_of(io);
    if (holder && holder->state != JPEG_DEC_HEADER && holder->state != JPEG_DEC_SIZED) return IME_RESULT{0, 3};
    if (ime_stream_available(io->in) == 0) return IME_RESULT{3, 0};
    if (params->mode != 1) return IME_RESULT{0, 3};
    const IME_RESULT check = ime_jpeg_params_check(params);
    if (check.step == 0) return check;
    const IME_CHUNK window = unread_window(io->in);
    const IME_RESULT started = ime_jpeg_codec_start(&window, io, params);
    if (started.step != 129) return started;
    // Read again because the start call may have just created the holder.
    holder = holder_of(io);
    JPEG_DECOMPRESS* d = holder->decompress;
    d->status = 0;
    holder->mode = params->mode;
    // Stopping here with the full size lets the caller pick a reduction from it; params are read
    // again on the next call.
    if (holder->state == JPEG_DEC_HEADER) {
        jpeg_dec_output_size(d);
        global->x = global->y = 0;
        global->width = d->output_width;
        global->height = d->output_height;
        global->out_width = static_cast<int16_t>(d->output_width);
        global->out_height = static_cast<int16_t>(d->output_height);
        holder->state = JPEG_DEC_SIZED;
        return IME_RESULT{9, 0};
    }
    const IME_RESULT set_up = dec_setup(holder, params, io);
    if (set_up.step != 1) return set_up;
    // Without a reduction the sizes reported at step 9 still hold.
    if (params->reduction != 0) {
        global->width = d->output_width;
        global->height = d->output_height;
        global->out_width = static_cast<int16_t>(d->output_width);
        global->out_height = static_cast<int16_t>(d->output_height);
    }
    holder->state = JPEG_DEC_UNITS;
    // The output unit of four bytes per pixel column covers the largest packer call, two records
    // of 2W: a width of 640 gives 2560 bytes. The caller frees the record.
    auto* units = static_cast<IME_UNITS*>(ime_malloc(sizeof(IME_UNITS)));
    if (!units) return IME_RESULT{0, 1};
    *units = IME_UNITS{d->output_width, 4u * d->output_width};
    // A message already queued is left in place, so the depth of 24 is not posted twice.
    if (!ime_msgq_has(global->messages, 0x4001) && !ime_msgq_post(global->messages, 0x4001, 3, 24)) {
        ime_free(units);
        // Neither create nor process accepts this state, so after the failure the stage can just
        // be destroyed.
        holder->state = JPEG_DEC_UNITS_FAILED;
        return IME_RESULT{0, 1};
    }
    return jpeg_result(132, reinterpret_cast<uintptr_t>(units));
}

// Decodes as many rows as input and output room allow, then tells the caller which of the two ran
// out. It can be called again until the state is done, after which it answers step 6.
IME_RESULT ime_jpeg_dec_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io) {
    if (!global || !io || !io->in || !io->out || !io->state) return IME_RESULT{0, 3};
    JPEG_CODEC* holder = holder_of(io);
    if (holder->state == JPEG_DEC_DONE) return IME_RESULT{6, 3};
    if (holder->state != JPEG_DEC_UNITS && holder->state != JPEG_DEC_DECODING) return IME_RESULT{0, 3};
    JPEG_DECOMPRESS* d = holder->decompress;
    d->status = 0;
    // Window, row pointer and streams are taken from io on each call, because between calls the
    // caller may refill the input, drain the output or replace a stream.
    d->source->available = ime_stream_available(io->in);
    d->source->next_byte = ime_stream_read(io->in, 0);
    holder->row_target->row_start = holder->row_target->row_pointer = ime_stream_write_ptr(io->out);
    d->output_stream = io->out;
    d->input_stream = io->in;
    // Done on the first process call alone, while the state is still the one create left.
    if (holder->state == JPEG_DEC_UNITS) {
        global->out_width = static_cast<int16_t>(global->width);
        global->out_height = static_cast<int16_t>(d->output_height);
    }
    // Without room for one packer call no decoding is tried, and the caller must empty or enlarge
    // the output first.
    if (jpeg_dec_pack_bytes(d) > ime_stream_space(io->out))
        d->status = JPEG_STATUS_OUTPUT_FULL;
    else
        ime_jpeg_decode_rows(io);
    // Suspended and output full keep the stage decoding; success and the failures both mark it
    // done, so a failed image is not resumed.
    switch (d->status) {
    case 0: holder->state = JPEG_DEC_DONE; return IME_RESULT{5, 3};
    case JPEG_STATUS_SUSPENDED: holder->state = JPEG_DEC_DECODING; return IME_RESULT{3, 0};
    case JPEG_STATUS_OUTPUT_FULL: holder->state = JPEG_DEC_DECODING; return IME_RESULT{10, 3};
    case JPEG_STATUS_NO_MEMORY: holder->state = JPEG_DEC_DONE; return IME_RESULT{0, 1};
    default: holder->state = JPEG_DEC_DONE; return IME_RESULT{0, 0};
    }
}

// Works at any point, also before the first create. The slot is cleared through its address, so a
// second call finds nothing to free.
IME_RESULT ime_jpeg_dec_stage_destroy(IME_STAGE_IO* io) {
    if (!io) return IME_RESULT{0, 3};
    if (io->state) ime_jpeg_codec_free(reinterpret_cast<JPEG_CODEC**>(&io->state));
    return IME_RESULT{1, 0};
}

// The caller owns the returned record. Its output mask is the union of the format words that
// output_format can choose.
IME_RESULT ime_jpeg_dec_stage_caps() {
    auto* caps = static_cast<IME_CAPS*>(ime_malloc(sizeof(IME_CAPS)));
    if (!caps) return IME_RESULT{0, 1};
    *caps = IME_CAPS{IME_FMT_ENCODED, IME_FMT_YUV444 | IME_FMT_YUV422 | IME_FMT_YUV420 | IME_FMT_GREY};
    return jpeg_result(133, reinterpret_cast<uintptr_t>(caps));
}

const IME_STAGE_OPS ime_jpeg_dec_stage_ops = {ime_jpeg_dec_stage_create, ime_jpeg_dec_stage_process, ime_jpeg_dec_stage_destroy, ime_jpeg_dec_stage_caps};
