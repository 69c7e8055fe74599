// The decompression object: its life cycle and global states, the output
// size by scale, the choice and start of the decoder modules and the reading
// of rows.
#include <cstring>

#include "jpeg_decompress.h"

namespace {

// Reached through start_control when jpeg_dec_finish leaves the scanning state. A repeated finish
// call enters in the stopping state and skips it, so a pass is counted once even if the rest of
// the input arrives in pieces.
void finish_output_pass(JPEG_DECOMPRESS* d) { ++d->start_control->pass_count; }

// Output pass set-up: prepares the pass unless already done, then delivers.
int output_setup(JPEG_DECOMPRESS* d) {
    if (d->global_state != JPEG_DSTATE_PREPARED) {
        // If preparation fails, the global state is left as it was, so a later jpeg_dec_start
        // still sees the selected state and prepares again. output_row is zeroed only for a newly
        // prepared pass.
        d->start_control->prepare_output_pass(d);
        if (d->status) return 0;
        d->output_row = 0;
        d->global_state = JPEG_DSTATE_PREPARED;
    }
    d->global_state = JPEG_DSTATE_SCANNING;
    return 1;
}

}  // namespace

void jpeg_dec_create(JPEG_DECOMPRESS* d) {
    // Cleared before jpeg_mem_init so that no stale pointer or status from the caller's storage is
    // seen there. The object is not zeroed as a whole; fields not set here keep what the storage
    // held.
    d->memory = nullptr;
    d->is_decoder = 1;
    d->status = 0;
    jpeg_mem_init(d);
    if (d->status) return;
    // The source must be installed after this call and before the first jpeg_dec_input_consume,
    // which calls its start routine without a null check.
    d->source = nullptr;
    std::memset(d->quant_tables, 0, sizeof(d->quant_tables));
    std::memset(d->dc_huff_tables, 0, sizeof(d->dc_huff_tables));
    std::memset(d->ac_huff_tables, 0, sizeof(d->ac_huff_tables));
    jpeg_marker_reader_init(d);
    if (d->status) return;
    jpeg_input_init(d);
    if (d->status) return;
    // Set last, so an object whose set-up failed part way is not marked as created.
    d->global_state = JPEG_DSTATE_CREATED;
}

void jpeg_dec_destroy(JPEG_DECOMPRESS* d) { jpeg_codec_destroy(d); }

// Maps the input result for the caller: 0 when the scan header is reached, 10 for a stream that
// ends without an image when none is required, 8 when one is. A suspended read passes through as
// 7, and a status already set is returned as it is.
int jpeg_dec_header_read(JPEG_DECOMPRESS* d, int require_image) {
    const int r = jpeg_dec_input_consume(d);
    if (d->status) return static_cast<int>(d->status);
    if (r == JPEG_REACHED_SOS) return 0;
    if (r == JPEG_REACHED_EOI) {
        if (!require_image) return 10;
        d->status = JPEG_STATUS_BAD_DATA;
        return 8;
    }
    return r;
}

int jpeg_dec_input_consume(JPEG_DECOMPRESS* d) {
    switch (d->global_state) {
    // The source is started once, on the first call; the state then moves to the header, so a call
    // after a suspension continues reading and does not start over.
    case JPEG_DSTATE_CREATED:
        d->input_control->reset(d);
        d->source->start(d);
        d->global_state = JPEG_DSTATE_HEADER;
        d->skip_remaining = 0;
        [[fallthrough]];
    case JPEG_DSTATE_HEADER: {
        const int r = d->input_control->consume_input(d);
        if (d->status) return static_cast<int>(d->status);
        if (r == JPEG_REACHED_SOS) {
            // Needs component_count from the frame header, so it runs only once the scan header is
            // reached. It overwrites the scale and output colour space, so callers choose theirs
            // after the header is read and before jpeg_dec_start.
            jpeg_dec_defaults(d);
            d->global_state = JPEG_DSTATE_READY;
        }
        return r;
    }
    // Reading stops here until jpeg_dec_start has set up the decoder modules; repeated calls
    // report the scan header again and consume nothing.
    case JPEG_DSTATE_READY: return JPEG_REACHED_SOS;
    case JPEG_DSTATE_SELECTED:
    case JPEG_DSTATE_PREPARED:
    case JPEG_DSTATE_SCANNING:
    case JPEG_DSTATE_RAW:
    case JPEG_DSTATE_BUFIMAGE:
    case JPEG_DSTATE_BUFPOST:
    case JPEG_DSTATE_STOPPING: return d->input_control->consume_input(d);
    default: d->status = JPEG_STATUS_BAD_DATA; return 0;
    }
}

void jpeg_dec_defaults(JPEG_DECOMPRESS* d) {
    // One component gives 1, three give 2, and other counts give 0, for which jpeg_dec_output_size
    // uses component_count as the number of output colours.
    const uint32_t space = d->component_count == 1 ? 1 : d->component_count == 3 ? 2 : 0;
    d->file_colour_space = space;
    d->output_colour_space = space;
    d->scale_num = 1;
    d->scale_denom = 1;
    d->multi_pass_output = 0;
    d->transform_method = 1;
}

void jpeg_dec_output_size(JPEG_DECOMPRESS* d) {
    const uint32_t n = d->scale_num, den = d->scale_denom;
    uint32_t divisor;
    // Picks the smallest of the four sizes that is not below the requested scale. For 3/8, 8 >= 24
    // and 8 >= 12 fail but 8 >= 6 holds, so the output is half size. Requests above 1 give full
    // size.
    if (den >= 8 * n) {
        divisor = 8;
        d->min_scaled_size = 1;
    } else if (den >= 4 * n) {
        divisor = 4;
        d->min_scaled_size = 2;
    } else if (den >= 2 * n) {
        divisor = 2;
        d->min_scaled_size = 4;
    } else {
        divisor = 1;
        d->min_scaled_size = 8;
    }
    // Rounds up so that a partial last column or row is kept: width 101 at half size gives 51.
    d->output_width = static_cast<uint16_t>(jpeg_ceil_div(d->image_width, divisor));
    d->output_height = static_cast<uint16_t>(jpeg_ceil_div(d->image_height, divisor));
    const int min = d->min_scaled_size;
    for (int ci = 0; ci < d->component_count && d->components; ++ci) {
        JPEG_COMPONENT& c = d->components[ci];
        int size = min;
        // Lets a subsampled component use a larger transform in place of upsampling. With 2x2
        // luma, 1x1 chroma and half size, chroma goes from 4 to 8 because 2 * 4 >= 2 * 1 * 4 both
        // ways, while luma stays at 4. Both directions must allow the doubling, so 2x1 subsampling
        // leaves chroma at 4.
        while (size < 8 && d->max_h_factor * min >= 2 * c.h_factor * size &&
               d->max_v_factor * min >= 2 * c.v_factor * size)
            size *= 2;
        c.scaled_size = static_cast<int16_t>(size);
        if (d->max_h_factor > 0 && d->max_v_factor > 0) {
            c.scaled_width = static_cast<uint16_t>(
                jpeg_ceil_div(static_cast<uint32_t>(d->image_width) * c.h_factor * size, d->max_h_factor * 8u));
            c.scaled_height = static_cast<uint16_t>(
                jpeg_ceil_div(static_cast<uint32_t>(d->image_height) * c.v_factor * size, d->max_v_factor * 8u));
        }
    }
    const int16_t colours = d->output_colour_space == 1   ? 1
                            : d->output_colour_space == 2 ? 3
                                                          : static_cast<int16_t>(d->component_count);
    d->output_colour_components = colours;
    d->output_components = colours;
    d->rows_per_call = 1;
}

void jpeg_dec_range_limit_build(JPEG_DECOMPRESS* d) {
    auto* table = static_cast<uint8_t*>(jpeg_mem_alloc(d, JPEG_POOL_IMAGE, 1408));
    if (d->status) return;
    // The pointer sits 256 bytes into the block, so indexes from -256 to 1151 are valid: 256 +
    // 1024 + 128 = 1408. Negative indexes clamp to 0.
    uint8_t* limit = table + 256;
    std::memset(table, 0, 256);
    for (int i = 0; i < 256; ++i) limit[i] = static_cast<uint8_t>(i);
    std::memset(limit + 256, 255, 384);
    // The upper part serves lookups from limit + 128 with an index masked to 10 bits. A sample of
    // -1 masks to 1023 and reads limit[1151], which is 127, so level shift and clamp take one
    // step; 200 reads limit[328], which is 255.
    std::memset(limit + 640, 0, 384);
    for (int i = 0; i < 128; ++i) limit[1024 + i] = static_cast<uint8_t>(i);
    d->range_limit = limit;
}

void jpeg_dec_modules_select(JPEG_DECOMPRESS* d) {
    jpeg_dec_output_size(d);
    // These formats share a chroma sample between two columns, so an odd width grows by one: 51
    // becomes 52. It must follow jpeg_dec_output_size, which would reset the width, and precede
    // the modules that use it.
    if ((ime_stream_format(d->output_stream) & (IME_FMT_YUV420 | IME_FMT_YUV422)) && (d->output_width & 1))
        ++d->output_width;
    jpeg_dec_range_limit_build(d);
    if (d->status) return;
    // Keeps the row length in samples within 16 bits: with three colours, width 21845 gives 65535
    // and passes, while 21846 is refused.
    if (static_cast<uint32_t>(d->output_width) * d->output_colour_components > 0xFFFF) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    d->start_control->pass_count = 0;
    jpeg_packer_init(d);
    if (d->status) return;
    jpeg_post_init(d);
    if (d->status) return;
    jpeg_transform_init(d);
    if (d->status) return;
    if (d->arithmetic || d->progressive) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    jpeg_huff_init(d);
    if (d->status) return;
    // Asks for a whole-image coefficient buffer only if there are several scans or several output
    // passes.
    jpeg_coef_init(d, d->input_control->has_multiple_scans || d->multi_pass_output);
    if (d->status) return;
    jpeg_main_init(d);
    if (d->status) return;
    d->input_control->start_input_pass(d);
}

void jpeg_dec_pass_prepare(JPEG_DECOMPRESS* d) {
    if (d->start_control->dummy_pass) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    // Each start routine belongs to a module created in jpeg_dec_modules_select, which must have
    // succeeded first. The two trailing zeros are the pass mode.
    d->transform_control->start(d);
    if (d->status) return;
    d->coef_control->start_output_pass(d);
    d->row_packer->start(d);
    d->post_control->start(d, 0);
    if (d->status) return;
    d->main_buffer->start(d, 0);
}

int jpeg_dec_start(JPEG_DECOMPRESS* d) {
    if (d->global_state == JPEG_DSTATE_READY) {
        auto* sc = jpeg_new<JPEG_START_CONTROL>(d, JPEG_POOL_IMAGE);
        if (d->status) return 1;
        // Zeroing leaves dummy_pass at 0, which jpeg_dec_pass_prepare requires. The object must be
        // in place before module selection, which writes pass_count through it.
        std::memset(sc, 0, sizeof(*sc));
        sc->prepare_output_pass = jpeg_dec_pass_prepare;
        sc->finish_output_pass = finish_output_pass;
        d->start_control = sc;
        jpeg_dec_modules_select(d);
        if (d->status) return 1;
        d->global_state = d->multi_pass_output ? JPEG_DSTATE_BUFIMAGE : JPEG_DSTATE_SELECTED;
    }
    if (d->global_state == JPEG_DSTATE_SELECTED) {
        if (d->input_control->has_multiple_scans) {
            d->status = JPEG_STATUS_BAD_DATA;
            return 1;
        }
        return output_setup(d);
    }
    if (d->global_state == JPEG_DSTATE_PREPARED) return output_setup(d);
    d->status = JPEG_STATUS_BAD_STATE;
    return 1;
}

// Does not check the global state, so jpeg_dec_start must have succeeded. The result may be less
// than most_rows, even 0; output_row gathers the delivered rows for the check in jpeg_dec_finish.
uint16_t jpeg_dec_rows_read(JPEG_DECOMPRESS* d, JSAMPARRAY rows, uint16_t most_rows) {
    uint16_t count = 0;
    d->main_buffer->process(d, rows, &count, most_rows);
    d->output_row = static_cast<uint16_t>(d->output_row + count);
    return count;
}

int jpeg_dec_finish(JPEG_DECOMPRESS* d) {
    if (d->global_state == JPEG_DSTATE_SCANNING || d->global_state == JPEG_DSTATE_RAW) {
        if (d->output_row < d->output_height) {
            d->status = JPEG_STATUS_BAD_ORDER;
            return 0;
        }
        d->start_control->finish_output_pass(d);
        d->global_state = JPEG_DSTATE_STOPPING;
    } else if (d->global_state == JPEG_DSTATE_BUFIMAGE) {
        d->global_state = JPEG_DSTATE_STOPPING;
    } else if (d->global_state != JPEG_DSTATE_STOPPING) {
        d->status = JPEG_STATUS_BAD_ORDER;
        return 0;
    }
    // Reads on to the end marker. A suspension returns 0 with the state already at stopping, so
    // the caller supplies more input and calls again without repeating the row check.
    while (!d->input_control->eoi_reached) {
        const int r = d->input_control->consume_input(d);
        if (r == JPEG_READ_SUSPENDED || d->status) return 0;
    }
    return 1;
}

int jpeg_dec_com_skip(JPEG_DECOMPRESS* d) {
    if (d->resume_point == JPEG_RESUME_NONE) {
        // Both length bytes must be present before either is taken, so a suspension here loses
        // nothing and the next call starts again at the length.
        if (d->source->available < 2) {
            d->status = JPEG_STATUS_SUSPENDED;
            return 1;
        }
        const uint8_t* p = ime_stream_read(d->input_stream, 2);
        if (!p) return 0;
        d->source->available -= 2;
        const uint32_t length = static_cast<uint32_t>(p[0] << 8 | p[1]);
        if (length < 2) {
            d->status = JPEG_STATUS_BAD_DATA;
            return 1;
        }
        // The segment length counts its own two bytes: 00 10 means 16, leaving 14 to skip. A
        // length of 2 leaves nothing, and one below 2 is refused above because the subtraction
        // would wrap.
        d->skip_remaining = length - 2;
    } else if (d->resume_point != JPEG_RESUME_COM) {
        d->status = JPEG_STATUS_BAD_STATE;
        return 1;
    }
    if (d->skip_remaining && d->source->available == 0) {
        d->resume_point = JPEG_RESUME_COM;
        d->status = JPEG_STATUS_SUSPENDED;
        return 1;
    }
    d->source->skip(d);
    // With bytes still to skip, the resume point sends the next call past the length field. The
    // pending marker is cleared only when the whole segment is gone, so it remains current across
    // suspensions.
    d->resume_point = d->skip_remaining ? JPEG_RESUME_COM : JPEG_RESUME_NONE;
    if (!d->skip_remaining) d->pending_marker = 0;
    return 1;
}

JPEG_RECORD_LAYOUT jpeg_record_layout(const JPEG_DECOMPRESS* d);

uint32_t jpeg_dec_pack_bytes(const JPEG_DECOMPRESS* d) {
    const JPEG_RECORD_LAYOUT layout = jpeg_record_layout(d);
    // At width 640, layouts D and E give 2560 bytes and the others 1920. This can differ from
    // jpeg_dec_row_advance, so the two are not interchangeable.
    return (layout == JPEG_LAYOUT_D || layout == JPEG_LAYOUT_E ? 4u : 3u) * d->output_width;
}

uint32_t jpeg_dec_row_advance(const JPEG_DECOMPRESS* d) {
    switch (jpeg_record_layout(d)) {
    case JPEG_LAYOUT_A:
    case JPEG_LAYOUT_B: return 3u * d->output_width;
    case JPEG_LAYOUT_C:
    case JPEG_LAYOUT_D:
    case JPEG_LAYOUT_E: return 2u * d->output_width;
    case JPEG_LAYOUT_GREY: return d->output_width;
    case JPEG_LAYOUT_NONE: break;
    }
    return 0;
}
