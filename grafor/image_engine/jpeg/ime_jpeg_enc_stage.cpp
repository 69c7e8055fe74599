// The JPEG encoder stage (stage type 9): planar YUV or grey rows in, a
// baseline JPEG file out, written into the output stream as far as it has
// room; an adapter over the compression object.
#include <cstdlib>

#include "ime_jpeg.h"
#include "jpeg_compress.h"

namespace {

// Planar or grey rows enter through a row source, pass through the compression object held in
// io->state, and leave in the output stream. Creation takes two successful calls: the first sets
// up the compressor, the second reports the unit sizes and fixes the sampling. Each process call
// then encodes until the input runs dry, the output is full, the image is finished or an error
// occurs, and turns the status word into a result. The holder's state field keeps these steps in
// order, and rows_done lets a stopped image go on where it was.
JPEG_CODEC* holder_of(IME_STAGE_IO* io) { return static_cast<JPEG_CODEC*>(io->state); }

struct InputLayout {
    uint32_t format;
    int16_t layout;
    // A 4:2:0 unit carries two image rows: 2 x width of luma and two chroma rows of width / 2, so
    // 3 x width. A 4:2:2 unit is one row, width + 2 x width / 2.
    uint32_t unit_factor;  // input unit = factor x width
};

// The input layouts by the input stream's format word; null for others.
const InputLayout* input_layout(uint32_t format) {
    static constexpr InputLayout layouts[] = {
        {IME_FMT_GREY, JPEG_INPUT_GREY, 1},
        {IME_FMT_YUV444, JPEG_INPUT_YUV444, 3},
        {IME_FMT_YUV422, JPEG_INPUT_YUV422, 2},
        {IME_FMT_YUV420, JPEG_INPUT_YUV420, 3},
    };
    // The test is by bit, so other flags in the format word do not disturb it. If several layout
    // bits are set, the first entry in the table wins.
    for (const InputLayout& l : layouts)
        if (format & l.format) return &l;
    return nullptr;
}

IME_RESULT enc_setup(JPEG_CODEC* holder, IME_GLOBAL* global, const JPEG_STAGE_PARAMS* params, IME_STAGE_IO* io) {
    JPEG_COMPRESS* c = holder->compress;
    JPEG_STAGE_SETTINGS* s = holder->settings;
    jpeg_enc_defaults(c);
    const uint32_t format = ime_stream_format(io->in);
    uint32_t width = static_cast<uint16_t>(global->out_width);
    uint32_t height = static_cast<uint16_t>(global->out_height);
    // Chroma halves the width of 4:2:2 and 4:2:0 rows and the height of
    // 4:2:0 ones only: a 4:2:2 unit is one row, and an odd number of them is
    // all the input there is.
    if (format & (IME_FMT_YUV422 | IME_FMT_YUV420)) width = jpeg_round_up(width, 2);
    // A 101 x 5 image in 4:2:0 becomes 102 x 6 here, which is three units of 306 bytes.
    if (format & IME_FMT_YUV420) height = jpeg_round_up(height, 2);
    s->width = static_cast<uint16_t>(width);
    s->height = static_cast<uint16_t>(height);
    if (format & IME_FMT_GREY) {
        c->input_colour_space = 1;
        s->component_count = 1;
    } else {
        c->input_colour_space = 2;
        s->component_count = 3;
    }
    holder->row_source = jpeg_enc_row_source_new(c);
    // From here on each step runs only while the status is clear. The row source may be null after
    // a failed allocation, and its start needs the image size and component count in place first.
    if (!c->status) {
        c->image_width = s->width;
        c->image_height = s->height;
        c->input_components = s->component_count;
        holder->row_source->start(c, holder->row_source);
    }
    if (!c->status) jpeg_enc_default_colour_space(c);
    if (!c->status) jpeg_enc_destination_new(c);
    // Quality 0 in the parameters stands for "not given" and becomes 80.
    if (!c->status) jpeg_enc_quality_set(c, params->quality ? params->quality : 80, 1);
    if (c->status) {
        jpeg_codec_destroy(c);
        return IME_RESULT{0, 1};
    }
    return IME_RESULT{1, 0};
}

}  // namespace

void ime_jpeg_encode_rows(IME_STAGE_IO* io) {
    JPEG_CODEC* holder = holder_of(io);
    JPEG_COMPRESS* c = holder->compress;
    JPEG_ROW_SOURCE* source = holder->row_source;
    // The stream may have been emptied or moved on since the last call, so pointer and room are
    // fetched anew. bytes_written counts this call alone, because the caller adds it to the write
    // position afterwards. Clearing the status drops the "suspended" or "full" left by the
    // previous stop.
    c->destination->next_output = ime_stream_write_ptr(io->out);
    c->destination->free_bytes = ime_stream_space(io->out);
    c->bytes_written = 0;
    c->status = 0;
    // The state moves on before the start, so the compressor is started once per image and later
    // calls go straight to the loop.
    if (holder->state == JPEG_ENC_UNITS) {
        holder->state = JPEG_ENC_ENCODING;
        jpeg_enc_start(c, 1);
        if (c->status) {
            jpeg_codec_destroy(c);
            return;
        }
    }
    const uint32_t row_room = static_cast<uint32_t>(c->image_width) * c->input_components;
    while (c->rows_done < holder->settings->height) {
        // Room for one uncompressed row is required before each unit. The output unit reported at
        // creation is at least 3 x width, so an empty buffer of that size passes this test.
        if (c->destination->free_bytes < row_room) {
            c->status = JPEG_STATUS_OUTPUT_FULL;
            return;
        }
        // The headers go out before a unit is taken, so that a start-up
        // stopped for room loses no input.
        if (c->enc_control->call_pass_startup) {
            c->enc_control->pass_startup(c);
            if (c->status) {
                if (c->status != JPEG_STATUS_OUTPUT_FULL) jpeg_codec_destroy(c);
                return;
            }
        }
        // A full group kept from a call that stopped is compressed first.
        if (c->enc_main->row_group != 8) {
            // When input is missing the call ends with the object intact, and the next call asks
            // for the same unit again. Other errors destroy the object.
            source->get_rows(c, source);
            if (c->status) {
                if (c->status != JPEG_STATUS_SUSPENDED) jpeg_codec_destroy(c);
                return;
            }
        }
        const uint16_t taken = jpeg_enc_rows_write(c, source->rows, 1);
        if (c->status) return;
        // No row taken and no error would repeat the loop for ever, since rows_done would not
        // move.
        if (!taken) {
            c->status = JPEG_STATUS_BAD_DATA;
            jpeg_codec_destroy(c);
            return;
        }
        c->rows_done = static_cast<uint16_t>(c->rows_done + (c->input_layout == JPEG_INPUT_YUV420 ? 2 : 1));
    }
    // If the trailer finds no room, the object is kept. The next call skips the loop, as rows_done
    // has reached the height, and comes back here.
    jpeg_enc_finish(c);
    if (c->status && c->status != JPEG_STATUS_OUTPUT_FULL) jpeg_codec_destroy(c);
}

IME_RESULT ime_jpeg_enc_stage_create(IME_GLOBAL* global, void* raw_params, IME_STAGE_IO* io) {
    auto* params = static_cast<JPEG_STAGE_PARAMS*>(raw_params);
    if (!global || !io || !io->in || !io->out || !params) return IME_RESULT{0, 3};
    JPEG_CODEC* holder = holder_of(io);
    // No holder means a first call. A holder already past set-up is refused, so an image in
    // progress cannot be set up again.
    if (holder && holder->state != JPEG_ENC_CREATED && holder->state != JPEG_ENC_SET_UP) return IME_RESULT{0, 3};
    if (params->mode != 0) return IME_RESULT{0, 3};
    const IME_RESULT check = ime_jpeg_params_check(params);
    if (check.step == 0) return check;
    const IME_CHUNK window{ime_stream_available(io->in), ime_stream_read(io->in, 0)};
    const IME_RESULT started = ime_jpeg_codec_start(&window, io, params);
    if (started.step != 129) return started;
    // The holder is read again because the codec start may just have put it into io->state.
    holder = holder_of(io);
    holder->mode = params->mode;
    if (holder->state == JPEG_ENC_CREATED) {
        const IME_RESULT set_up = enc_setup(holder, global, params, io);
        if (set_up.step != 1) return set_up;
        holder->state = JPEG_ENC_SET_UP;
        return IME_RESULT{9, 0};
    }
    if (holder->state != JPEG_ENC_SET_UP) return IME_RESULT{0, 0};
    JPEG_COMPRESS* c = holder->compress;
    const uint32_t width = holder->settings->width;
    auto* units = static_cast<IME_UNITS*>(ime_malloc(sizeof(IME_UNITS)));
    if (!units) return IME_RESULT{0, 1};
    const InputLayout* layout = input_layout(ime_stream_format(io->in));
    if (!layout) {
        ime_free(units);
        return IME_RESULT{0, 7};
    }
    // The output unit is 3 x width but at least 700: width 200 gives 700, width 300 gives 900.
    const uint32_t output_unit = 3 * width > 700 ? 3 * width : 700;
    *units = IME_UNITS{layout->unit_factor * width, output_unit};
    c->input_layout = layout->layout;
    // The luma factors set the chroma subsampling and must be final before the first process call
    // starts the compressor. 4:4:4 needs 1 x 1, 4:2:2 lowers only the vertical factor, and the
    // other layouts keep what set-up chose.
    if (layout->layout == JPEG_INPUT_YUV444) {
        c->components[0].h_factor = 1;
        c->components[0].v_factor = 1;
    } else if (layout->layout == JPEG_INPUT_YUV422) {
        c->components[0].v_factor = 1;
    }
    ime_stream_set_format(io->out, IME_FMT_ENCODED);
    holder->state = JPEG_ENC_UNITS;
    // The units record leaves with the result and no pointer to it is kept here, so it is the
    // receiver's to free.
    return jpeg_result(132, reinterpret_cast<uintptr_t>(units));
}

IME_RESULT ime_jpeg_enc_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io) {
    if (!global || !io || !io->state || !io->in || !io->out) return IME_RESULT{0, 3};
    JPEG_CODEC* holder = holder_of(io);
    if (holder->state == JPEG_ENC_DONE) return IME_RESULT{6, 3};
    if (holder->state != JPEG_ENC_UNITS && holder->state != JPEG_ENC_ENCODING) return IME_RESULT{0, 3};
    JPEG_COMPRESS* c = holder->compress;
    c->output_stream = io->out;
    c->input_stream = io->in;
    ime_jpeg_encode_rows(io);
    // The position advances whatever the status is, as the bytes of a stopped call are already in
    // the stream.
    ime_stream_set_write_pos(io->out, ime_stream_write_pos(io->out) + c->bytes_written);
    switch (c->status) {
    case 0: holder->state = JPEG_ENC_DONE; return IME_RESULT{5, 3};
    case JPEG_STATUS_SUSPENDED: holder->state = JPEG_ENC_ENCODING; return IME_RESULT{3, 0};
    case JPEG_STATUS_OUTPUT_FULL: holder->state = JPEG_ENC_ENCODING; return IME_RESULT{10, 3};
    // A failed image also ends as done, so that a later call is answered with 6 and does not enter
    // the encoder again.
    default: holder->state = JPEG_ENC_DONE; return IME_RESULT{0, 0};
    }
}

IME_RESULT ime_jpeg_enc_stage_destroy(IME_STAGE_IO* io) {
    if (!io) return IME_RESULT{0, 3};
    if (io->state) ime_jpeg_codec_free(reinterpret_cast<JPEG_CODEC**>(&io->state));
    return IME_RESULT{1, 0};
}

IME_RESULT ime_jpeg_enc_stage_caps() {
    auto* caps = static_cast<IME_CAPS*>(ime_malloc(sizeof(IME_CAPS)));
    if (!caps) return IME_RESULT{0, 1};
    *caps = IME_CAPS{IME_FMT_NEEDS_ORDER | IME_FMT_YUV444 | IME_FMT_YUV422 | IME_FMT_YUV420 | IME_FMT_GREY,
                     IME_FMT_ENCODED};
    return jpeg_result(133, reinterpret_cast<uintptr_t>(caps));
}

// The entries are positional and must follow the member order of IME_STAGE_OPS.
const IME_STAGE_OPS ime_jpeg_enc_stage_ops = {ime_jpeg_enc_stage_create, ime_jpeg_enc_stage_process, ime_jpeg_enc_stage_destroy, ime_jpeg_enc_stage_caps};
