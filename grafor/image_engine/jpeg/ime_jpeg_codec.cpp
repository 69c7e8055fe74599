// The codec holder of the JPEG stages: created at a stage's first create
// call (or by the header parser), it carries the decompression or compression
// object, the stage's settings and its row description.
#include <cstdlib>

#include "ime_jpeg.h"
#include "jpeg_compress.h"
#include "jpeg_decompress.h"

// Null params select the decoder, which is how the header parser calls it. On failure the result
// is 0 and the slot may hold a partly built holder; the caller must pass it to
// ime_jpeg_codec_free.
int ime_jpeg_codec_new(JPEG_CODEC** slot, const JPEG_STAGE_PARAMS* params) {
    // Zeroed memory lets the free function tell which members were reached.
    auto* holder = static_cast<JPEG_CODEC*>(std::calloc(1, sizeof(JPEG_CODEC)));
    *slot = holder;
    if (!holder) return 0;
    if (params && params->mode != 1) {
        holder->compress = static_cast<JPEG_COMPRESS*>(std::calloc(1, sizeof(JPEG_COMPRESS)));
        if (!holder->compress) return 0;
    } else {
        if (!ime_stream_new(&holder->header_stream, JPEG_HEADER_WINDOW, JPEG_HEADER_WINDOW, IME_FMT_ENCODED)) return 0;
        holder->decompress = static_cast<JPEG_DECOMPRESS*>(std::calloc(1, sizeof(JPEG_DECOMPRESS)));
        if (!holder->decompress) return 0;
    }
    holder->settings = static_cast<JPEG_STAGE_SETTINGS*>(std::calloc(1, sizeof(JPEG_STAGE_SETTINGS)));
    return holder->settings != nullptr;
}

// Accepts a holder at any stage of construction and leaves the slot null, so a repeated call does
// nothing. The row target is not freed here because it comes from the decompression object's image
// pool.
void ime_jpeg_codec_free(JPEG_CODEC** slot) {
    if (!slot || !*slot) return;
    JPEG_CODEC* holder = *slot;
    if (holder->decompress) {
        // The stage may already have destroyed this object after an error, so the destroy call has
        // to tolerate a second run. It comes before the struct itself is freed.
        jpeg_dec_destroy(holder->decompress);
        std::free(holder->decompress->segment_copy);
        std::free(holder->decompress);
    }
    if (holder->compress) {
        jpeg_codec_destroy(holder->compress);
        std::free(holder->compress);
    }
    std::free(holder->settings);
    ime_stream_free(holder->header_stream);
    std::free(holder);
    *slot = nullptr;
}

// Sets up a zeroed decompression object. Status is tested after both steps that can fail, and the
// caller frees the holder when the answer is 0.
int ime_jpeg_decoder_prepare(JPEG_CODEC* holder) {
    JPEG_DECOMPRESS* d = holder->decompress;
    jpeg_dec_create(d);
    if (d->status) return 0;
    // 0xFE is the JPEG comment marker.
    jpeg_set_marker_handler(d, 0xFE, jpeg_dec_com_skip);
    d->buffer_mode = 4;
    jpeg_source_init(d);
    if (d->status) return 0;
    d->resume_point = 0;
    return 1;
}

// Step 1 accepts and step 0 with reason 3 refuses. Fields of the other mode must be 0: decoding
// with reduction 4 passes, reduction 3 fails, and so does decoding with quality 80.
IME_RESULT ime_jpeg_params_check(const JPEG_STAGE_PARAMS* p) {
    if (p->mode > 1) return IME_RESULT{0, 3};
    if (p->reduction != 0 && p->reduction != 2 && p->reduction != 4 && p->reduction != 8) return IME_RESULT{0, 3};
    if (p->quality > 100 || p->target_size > 10000000) return IME_RESULT{0, 3};
    if (p->mode == 0 && p->reduction != 0) return IME_RESULT{0, 3};
    if (p->mode == 1 && (p->quality != 0 || p->target_size != 0)) return IME_RESULT{0, 3};
    return IME_RESULT{1, 0};
}

// The first call creates the holder in the stage's state slot and later calls continue with it.
// Step 129 means the caller can go on.
IME_RESULT ime_jpeg_codec_start(const IME_CHUNK* window, IME_STAGE_IO* io, const JPEG_STAGE_PARAMS* params) {
    auto** slot = reinterpret_cast<JPEG_CODEC**>(&io->state);
    if (params->mode == 1) {
        if (!*slot) {
            if (!ime_jpeg_codec_new(slot, params) || !ime_jpeg_decoder_prepare(*slot)) {
                ime_jpeg_codec_free(slot);
                return IME_RESULT{0, 1};
            }
            (*slot)->state = JPEG_DEC_HEADER;
        }
        JPEG_DECOMPRESS* d = (*slot)->decompress;
        // Streams and window are set again on each call, since the caller may have compacted or
        // refilled the input since the last one.
        d->input_stream = io->in;
        d->output_stream = io->out;
        d->status = 0;
        d->source->next_byte = window->data;
        d->source->available = window->length;
        // The decoder stage comes back here after the header is complete and proceeds if the read
        // answers 0 again. Answer 7 is a suspension and becomes step 3, a request for more input,
        // with the holder kept.
        switch (jpeg_dec_header_read(d, 1)) {
        case 0: jpeg_dec_output_size(d); return IME_RESULT{129, 0};
        case 2: return IME_RESULT{5, 0};
        case 3: return IME_RESULT{0, 1};
        case 7: return IME_RESULT{3, 0};
        default: return IME_RESULT{0, 0};
        }
    }
    if (params->mode == 0) {
        if (!*slot) {
            if (!ime_jpeg_codec_new(slot, params)) {
                ime_jpeg_codec_free(slot);
                return IME_RESULT{0, 1};
            }
            jpeg_enc_create((*slot)->compress);
            if ((*slot)->compress->status) {
                ime_jpeg_codec_free(slot);
                return IME_RESULT{0, 1};
            }
            (*slot)->state = JPEG_ENC_CREATED;
        }
        // An encoder has no header to read, so it is ready as soon as its streams are attached.
        JPEG_COMPRESS* c = (*slot)->compress;
        c->input_stream = io->in;
        c->output_stream = io->out;
        c->status = 0;
        return IME_RESULT{129, 0};
    }
    return IME_RESULT{0, 0};
}
