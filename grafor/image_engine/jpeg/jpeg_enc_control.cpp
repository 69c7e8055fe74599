// Encoder control and input buffering: the module set-up, the pass control
// (frame limits, scan set-up, headers at the first rows, end of pass), the
// main buffer that collects one MCU row of every component and the input
// side that places incoming rows into it, completing every block at the
// right and bottom edges.
#include <cstring>

#include "jpeg_compress.h"
#include "jpeg_geometry.h"

namespace {

void frame_setup(JPEG_COMPRESS* c) {
    // The row limit keeps byte counts within 16 bits: with 3 input components the widest image is
    // 21845, as 21846 * 3 is 65538. Everything is checked before the geometry is worked out from
    // it.
    if (c->image_width == 0 || c->image_height == 0 || c->image_width > JPEG_MAX_DIMENSION ||
        c->image_height > JPEG_MAX_DIMENSION || static_cast<uint32_t>(c->image_width) * c->input_components > 0xFFFF ||
        c->component_count < 1 || c->component_count > JPEG_MAX_COMPONENTS || c->sample_precision != 8) {
        c->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    jpeg_frame_geometry(c);
}

// The scan: all components in frame order, as the decoder lays it out.
void scan_setup(JPEG_COMPRESS* c) {
    c->scan_component_count = static_cast<int16_t>(c->component_count);
    for (int i = 0; i < c->component_count; ++i) c->scan_components[i] = &c->components[i];
    // The full coefficient range in a single pass, as sequential JPEG requires.
    c->ss = 0;
    c->se = 63;
    c->ah = 0;
    c->al = 0;
    jpeg_scan_geometry(c);
}

void prepare_pass(JPEG_COMPRESS* c) {
    JPEG_ENC_CONTROL* ctl = c->enc_control;
    if (ctl->pass_type != 0) {
        c->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    // The scan geometry comes first because the modules started below work on the scan's
    // components. Any failure returns before call_pass_startup is set, so no headers are written
    // for a pass that did not start.
    scan_setup(c);
    if (c->status) return;
    // Raw input bypasses the preparation stage, so that stage is not started for it.
    if (!c->raw_input) {
        c->enc_prep->start(c, 0);
        if (c->status) return;
    }
    c->forward_control->start(c);
    if (c->status) return;
    c->huff_encoder->start(c, static_cast<int>(c->optimise_coding));
    if (c->status) return;
    c->enc_coef->start(c, ctl->total_passes < 2 ? 0 : 3);
    if (c->status) return;
    c->enc_main->start(c, 0);
    if (c->status) return;
    // Headers are held back until the first rows come, when pass_startup writes them and clears
    // the flag. With one pass in total, pass 0 is also the last.
    ctl->call_pass_startup = 1;
    ctl->is_last_pass = ctl->pass_number + 1 == ctl->total_passes;
}

// Headers at the first rows; each segment goes out whole, so a start-up
// stopped by a full output resumes where it stopped.
void pass_startup(JPEG_COMPRESS* c) {
    JPEG_MARKER_WRITER* w = c->marker_writer;
    // The header may already have been written in jpeg_enc_modules_init; this covers the case
    // where the output had no room then.
    if (!w->file_header_written) {
        w->write_file_header(c);
        if (c->status) return;
    }
    w->write_frame_header(c);
    if (c->status) return;
    w->write_scan_header(c);
    if (c->status) return;
    c->enc_control->call_pass_startup = 0;
}

void finish_pass(JPEG_COMPRESS* c) {
    // Both counters move only after the encoder has finished, so a finish stopped by its status
    // leaves the pass number unchanged and can be tried again.
    c->huff_encoder->finish(c);
    if (c->status) return;
    if (!c->optimise_coding) ++c->enc_control->scan_number;
    ++c->enc_control->pass_number;
}

void control_init(JPEG_COMPRESS* c) {
    auto* ctl = jpeg_new<JPEG_ENC_CONTROL>(c, JPEG_POOL_IMAGE);
    if (c->status) return;
    std::memset(ctl, 0, sizeof(*ctl));
    ctl->prepare_pass = prepare_pass;
    ctl->pass_startup = pass_startup;
    ctl->finish_pass = finish_pass;
    c->enc_control = ctl;
    // Works out the component geometry that the later init functions use for their buffer widths,
    // which is why this runs before them.
    frame_setup(c);
    if (c->status) return;
    c->progressive = 0;
    // One scan gives one pass in total, so prepare_pass starts the coefficient stage in mode 0.
    c->scan_total = 1;
    ctl->pass_type = 0;
    ctl->scan_number = 0;
    ctl->pass_number = 0;
    ctl->total_passes = c->scan_total;
}

// Grey file colour space: the first byte of each input pixel.
void grey_copy(JPEG_COMPRESS* c, JSAMPARRAY input, JSAMPARRAY* output, uint16_t output_row, int rows) {
    // The stride between pixels: with 3 input components, bytes 0, 3, 6 and so on are taken. Only
    // the first output plane is written.
    const uint32_t step = c->input_components;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* in = input[r];
        uint8_t* out = output[0][output_row + r];
        for (uint32_t x = 0; x < c->image_width; ++x) out[x] = in[x * step];
    }
}

void colour_start(JPEG_COMPRESS*) {}

void colour_init(JPEG_COMPRESS* c) {
    auto* col = jpeg_new<JPEG_ENC_COLOUR>(c, JPEG_POOL_IMAGE);
    if (c->status) return;
    col->start = colour_start;
    if (c->file_colour_space == 1) {
        col->convert = grey_copy;
    } else if (c->file_colour_space == 2) {
        // Input with colour space 2 is copied plane by plane in prep_process, which does not call
        // convert on that path.
        col->convert = nullptr;
    } else {
        c->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    c->enc_colour = col;
}

void prep_start(JPEG_COMPRESS* c, int pass_mode) {
    if (pass_mode != 0) {
        c->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    // Counts down over the whole image, not per MCU row; reaching 0 is what triggers the bottom
    // padding.
    c->enc_prep->rows_to_go = c->image_height;
    c->enc_prep->next_buf_row = 0;
}

// Copies n samples and repeats the last one up to the padded width.
void copy_padded(uint8_t* out, const uint8_t* in, uint32_t n, uint32_t padded) {
    // With 5 samples and a padded width of 8, the fifth is written three more times. Repeating it
    // avoids a hard edge inside the block, which would cost bits. With no samples there is nothing
    // to repeat and the row is left alone. The output must hold the larger of the two counts.
    std::memcpy(out, in, n);
    if (n && padded > n) std::memset(out + n, in[n - 1], padded - n);
}

uint32_t padded_width(const JPEG_COMPONENT& comp) { return comp.width_in_blocks * 8u; }

// Fills every component down to its full MCU row by repeating the last
// row written.
void pad_bottom(JPEG_COMPRESS* c, JSAMPARRAY* buffers, int groups_written, uint16_t* group_counter,
                uint16_t groups_available) {
    for (int ci = 0; ci < c->component_count; ++ci) {
        const JPEG_COMPONENT& comp = c->components[ci];
        const int rows_per_group = comp.v_factor;
        // With 3 of 8 groups written and a vertical factor of 2, rows 0 to 5 are filled and rows 6
        // to 15 become copies of row 5. The counter is then set to full, which lets main_process
        // compress the MCU row.
        const int written = groups_written * rows_per_group;
        const int total = groups_available * rows_per_group;
        if (written > 0) jpeg_expand_bottom(buffers[ci], padded_width(comp), written, total);
    }
    *group_counter = groups_available;
}

// Fills row groups until either the input or the space runs out, and keeps its place in the
// counters, so a call may bring any number of rows. Input with colour space 2 comes as planar
// records, one per row pointer; other input goes through the colour converter.
void prep_process(JPEG_COMPRESS* c, JSAMPARRAY input, uint16_t* row_counter, uint16_t rows_available,
                  JSAMPARRAY* output, uint16_t* group_counter, uint16_t groups_available) {
    JPEG_ENC_PREP* prep = c->enc_prep;
    const uint32_t w = c->image_width;
    if (c->input_colour_space == 2) {
        // A 4:2:0 record holds two luma rows followed by one row of each chroma plane: at width 16
        // that is 16 + 16 + 8 + 8 = 48 bytes. One record fills one row group, so luma must have a
        // vertical factor of 2 here.
        const bool two_rows = c->input_layout == JPEG_INPUT_YUV420;
        const uint32_t chroma = c->input_layout == JPEG_INPUT_YUV444 ? w : w / 2;
        int records = 0;
        while (*row_counter < rows_available && *group_counter < groups_available) {
            const uint8_t* in = input[*row_counter];
            const int g = *group_counter;
            const JPEG_COMPONENT* comp = c->components;
            const int yrow = two_rows ? 2 * g : g;
            copy_padded(output[0][yrow], in, w, padded_width(comp[0]));
            in += w;
            if (two_rows) {
                copy_padded(output[0][yrow + 1], in, w, padded_width(comp[0]));
                in += w;
            }
            copy_padded(output[1][g], in, chroma, padded_width(comp[1]));
            copy_padded(output[2][g], in + chroma, chroma, padded_width(comp[2]));
            ++*group_counter;
            ++*row_counter;
            // row_counter counts records, so the second image row in each record is added to
            // next_row here.
            if (two_rows) ++c->next_row;
            ++records;
        }
        const int rows = two_rows ? 2 * records : records;
        // An odd height makes the last record cover one row more than the image has: 8 records are
        // 16 rows against 15 left, so the count stops at 0 and does not wrap.
        prep->rows_to_go = static_cast<uint16_t>(prep->rows_to_go > rows ? prep->rows_to_go - rows : 0);
        if (prep->rows_to_go > 0) return;
        if (*group_counter < groups_available) pad_bottom(c, output, *group_counter, group_counter, groups_available);
        return;
    }
    const int max_v = c->max_v_factor;
    while (*row_counter < rows_available && *group_counter < groups_available) {
        // Takes what completes the current group, but no more than the input offers or the image
        // still has. A group may therefore be gathered over several calls, with next_buf_row
        // holding the position.
        int n = max_v - prep->next_buf_row;
        const int in_rows = rows_available - *row_counter;
        if (n > in_rows) n = in_rows;
        if (n > prep->rows_to_go) n = prep->rows_to_go;
        c->enc_colour->convert(c, input + *row_counter, prep->conversion, prep->next_buf_row, n);
        *row_counter = static_cast<uint16_t>(*row_counter + n);
        prep->next_buf_row = static_cast<uint16_t>(prep->next_buf_row + n);
        prep->rows_to_go = static_cast<uint16_t>(prep->rows_to_go - n);
        // The image ended inside a group. Its missing rows repeat the last one, and marking the
        // group full sends it on through the normal path.
        if (prep->rows_to_go == 0 && prep->next_buf_row < max_v)
            jpeg_expand_bottom(prep->conversion[0], w, prep->next_buf_row, max_v);
        if (prep->rows_to_go == 0) prep->next_buf_row = static_cast<uint16_t>(max_v);
        if (prep->next_buf_row == max_v) {
            const JPEG_COMPONENT& comp = c->components[0];
            // Each group takes v_factor rows in the output, so with a factor of 1 group 3 starts
            // at row 3. On this path the right edge is filled with zeros, not with the last
            // sample.
            const int dest = *group_counter * comp.v_factor;
            jpeg_copy_rows(prep->conversion[0], 0, output[0], dest, comp.v_factor, w);
            jpeg_zero_pad_rows(output[0] + dest, comp.v_factor, w, padded_width(comp));
            prep->next_buf_row = 0;
            ++*group_counter;
        }
        if (prep->rows_to_go == 0) {
            if (*group_counter < groups_available)
                pad_bottom(c, output, *group_counter, group_counter, groups_available);
            break;
        }
    }
}

void prep_init(JPEG_COMPRESS* c) {
    auto* prep = jpeg_new<JPEG_ENC_PREP>(c, JPEG_POOL_IMAGE);
    if (c->status) return;
    std::memset(prep, 0, sizeof(*prep));
    prep->start = prep_start;
    prep->process = prep_process;
    c->enc_prep = prep;
    for (int ci = 0; ci < c->component_count; ++ci) {
        const JPEG_COMPONENT& comp = c->components[ci];
        // Wide enough for this component at full resolution: 10 blocks with factor 1 against a
        // maximum of 2 need 10 * 8 * 2 = 160 samples. The height is one row group, max_v_factor
        // rows.
        uint32_t samples = comp.width_in_blocks * 8u * c->max_h_factor / comp.h_factor;
        if (c->input_colour_space == 2 && c->file_colour_space == 1) samples /= 2;
        if (samples > 0xFFFF) {
            c->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        prep->conversion[ci] = jpeg_mem_alloc_rows(c, JPEG_POOL_IMAGE, static_cast<uint16_t>(samples),
                                                   static_cast<uint16_t>(c->max_v_factor));
        if (c->status) return;
    }
}

void main_start(JPEG_COMPRESS* c, int pass_mode) {
    JPEG_ENC_MAIN* m = c->enc_main;
    m->mcu_row = 0;
    m->row_group = 0;
    m->suspended = 0;
    m->pass_mode = static_cast<uint32_t>(pass_mode);
    if (pass_mode != 0) c->status = JPEG_STATUS_BAD_DATA;
}

void main_process(JPEG_COMPRESS* c, JSAMPARRAY input, uint16_t* row_counter, uint16_t rows_available) {
    JPEG_ENC_MAIN* m = c->enc_main;
    while (m->mcu_row < c->total_mcu_rows) {
        // After a full output the buffer still holds its 8 groups, so no input is read and the
        // same MCU row is offered to the compressor again.
        if (m->row_group < 8) c->enc_prep->process(c, input, row_counter, rows_available, m->buffers, &m->row_group, 8);
        if (c->status || m->row_group != 8) return;
        if (!c->enc_coef->compress(c, m->buffers)) {
            // Output full: keep the row groups and hold back the last row.
            if (!m->suspended) {
                // Giving back one row makes the caller offer it again, which keeps calls coming
                // until the held data is out. If 8 rows were taken, the counter shows 7; when
                // compression succeeds on a later call, the row is counted then without being
                // copied twice. The flag stops repeated failures from giving back more than one.
                --*row_counter;
                m->suspended = 1;
            }
            return;
        }
        if (m->suspended) {
            ++*row_counter;
            m->suspended = 0;
        }
        m->row_group = 0;
        ++m->mcu_row;
    }
}

void main_init(JPEG_COMPRESS* c) {
    auto* m = jpeg_new<JPEG_ENC_MAIN>(c, JPEG_POOL_IMAGE);
    if (c->status) return;
    std::memset(m, 0, sizeof(*m));
    m->start = main_start;
    m->process = main_process;
    c->enc_main = m;
    for (int ci = 0; ci < c->component_count; ++ci) {
        const JPEG_COMPONENT& comp = c->components[ci];
        const uint32_t samples = padded_width(comp);
        if (samples > 0xFFFF) {
            c->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        // Room for 8 row groups of v_factor rows each, matching the group count that main_process
        // waits for.
        m->buffers[ci] = jpeg_mem_alloc_rows(c, JPEG_POOL_IMAGE, static_cast<uint16_t>(samples),
                                             static_cast<uint16_t>(comp.v_factor * 8));
        if (c->status) return;
    }
}

}  // namespace

// Builds the modules in order of need: the geometry from control_init sizes the later buffers, and
// the marker writer must exist before the file header can be written. The first failure ends the
// set-up with its status left for the caller.
void jpeg_enc_modules_init(JPEG_COMPRESS* c) {
    control_init(c);
    if (c->status) return;
    colour_init(c);
    if (c->status) return;
    prep_init(c);
    if (c->status) return;
    jpeg_forward_init(c);
    if (c->status) return;
    if (c->arithmetic || c->progressive) {
        c->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    jpeg_huff_enc_init(c);
    if (c->status) return;
    jpeg_enc_coef_init(c);
    if (c->status) return;
    main_init(c);
    if (c->status) return;
    jpeg_writer_init(c);
    if (c->status) return;
    // Without room now the file header goes out at the pass start-up.
    c->marker_writer->write_file_header(c);
    // Only a full output is forgiven, since pass_startup writes the header later; other failures
    // stay in status.
    if (c->status == JPEG_STATUS_OUTPUT_FULL) c->status = 0;
}

// Copies row first_row - 1 downwards, so first_row must be at least 1. Nothing happens when
// end_row is not beyond first_row.
void jpeg_expand_bottom(JSAMPARRAY rows, uint32_t samples, int first_row, int end_row) {
    for (int r = first_row; r < end_row; ++r) std::memcpy(rows[r], rows[first_row - 1], samples);
}

void jpeg_zero_pad_rows(JSAMPARRAY rows, int count, uint32_t from_column, uint32_t to_column) {
    // Besides skipping empty work, this keeps the unsigned subtraction below from wrapping to a
    // huge length.
    if (to_column <= from_column) return;
    for (int r = 0; r < count; ++r) std::memset(rows[r] + from_column, 0, to_column - from_column);
}

// The two ranges must not overlap, as memcpy requires.
void jpeg_enc_copy_bytes(void* dest, const void* source, uint32_t length) { std::memcpy(dest, source, length); }
