// Decoder buffering: the coefficient control decodes one MCU row at a time
// and transforms it into per-component sample buffers (the main buffer); the
// post control hands the row groups to the row packer, which copies the
// samples, still YCbCr at their own resolution, into planar row records.
#include <cstring>

#include "jpeg_decompress.h"

namespace {

// Entropy-coded MCUs are decoded into a small block array, inverse transformed into one MCU row of
// samples per component, and copied out as planar records. main_process drives this: it has the
// coefficient control fill the buffers, then lets the packer drain them over one or more calls
// before the next MCU row is decoded. Both halves keep their position in the control records, so
// missing input or a short output array only delays the work. The init functions create the
// records in the image pool, and the start functions must run before any data is processed.
void start_mcu_row(JPEG_DECOMPRESS* d) {
    JPEG_COEF_CONTROL* coef = d->coef_control;
    coef->mcu_ctr = 0;
    coef->mcu_vert_offset = 0;
    if (d->scan_component_count > 1) {
        coef->mcu_rows_per_row = 1;
    } else {
        const JPEG_COMPONENT* c = d->scan_components[0];
        // With one component in the scan an MCU is a single block, so a full row takes v_factor
        // block rows. A component with factor 2 and three block rows takes 2 in the first MCU row
        // and last_row_height = 1 in the last.
        coef->mcu_rows_per_row = d->input_mcu_row + 1 < d->total_mcu_rows ? c->v_factor : c->last_row_height;
    }
}

void coef_start_input(JPEG_DECOMPRESS* d) {
    d->input_mcu_row = 0;
    start_mcu_row(d);
}

// There is no separate input pass: decoding happens in coef_decode_row when output is wanted, so
// this has nothing to read.
int coef_consume(JPEG_DECOMPRESS*) { return JPEG_READ_SUSPENDED; }

void coef_start_output(JPEG_DECOMPRESS* d) { d->output_mcu_row = 0; }

int coef_decode_row(JPEG_DECOMPRESS* d, JSAMPARRAY* buffers) {
    JPEG_COEF_CONTROL* coef = d->coef_control;
    const int last_column = d->mcus_per_row - 1;
    const bool last_row = d->input_mcu_row + 1 >= d->total_mcu_rows;
    for (int line = coef->mcu_vert_offset; line < coef->mcu_rows_per_row; ++line) {
        for (int column = coef->mcu_ctr; column <= last_column; ++column) {
            // Clears all blocks of the MCU through the first pointer, which works because
            // jpeg_coef_init lays them out in one array. Coefficients of the previous MCU, or of
            // an attempt that was cut short, would otherwise remain.
            std::memset(coef->blocks[0], 0, d->blocks_in_mcu * sizeof(JBLOCK));
            if (!d->huff_decoder->decode_mcu(d, coef->blocks) || d->status) {
                // The position of the MCU that failed is noted and the next call decodes it again.
                // The MCUs before it are already in the sample buffers.
                coef->mcu_vert_offset = static_cast<uint16_t>(line);
                coef->mcu_ctr = static_cast<uint16_t>(column);
                return JPEG_READ_SUSPENDED;
            }
            int b = 0;
            for (int ci = 0; ci < d->scan_component_count; ++ci) {
                JPEG_COMPONENT* c = d->scan_components[ci];
                if (!c->needed) {
                    // The blocks of an unwanted component are still in the MCU, so the index has
                    // to step over them to reach the next component.
                    b += c->mcu_blocks;
                    continue;
                }
                const JPEG_INVERSE_TRANSFORM transform = d->transform_control->transform[c->index];
                // The last MCU column may hold filler blocks beyond the component's width. With
                // mcu_width 2 and last_col_width 1, only the first block of each pair is
                // transformed.
                const int useful = column < last_column ? c->mcu_width : c->last_col_width;
                JSAMPARRAY rows = buffers[c->index] + line * c->scaled_size;
                const int start = column * c->mcu_sample_width;
                for (int y = 0; y < c->mcu_height; ++y) {
                    // In the last MCU row, filler block rows below the component are not
                    // transformed either; the block index and row pointer still advance.
                    if (!last_row || line + y < c->last_row_height) {
                        int x = start;
                        for (int i = 0; i < useful; ++i, x += c->scaled_size)
                            transform(d, c, coef->blocks[b + i], rows, static_cast<uint16_t>(x));
                    }
                    // Advances by the full mcu_width and not by useful, because filler blocks
                    // occupy places in the array too.
                    b += c->mcu_width;
                    rows += c->scaled_size;
                }
            }
        }
        // Needed after a resumed call: the inner loop starts at mcu_ctr, so the next line would
        // otherwise begin at the column where the last stop happened.
        coef->mcu_ctr = 0;
    }
    ++d->output_mcu_row;
    ++d->input_mcu_row;
    // Returns 3 while MCU rows remain and 4 after the last one, when the input pass is closed.
    if (d->input_mcu_row < d->total_mcu_rows) {
        start_mcu_row(d);
        return 3;
    }
    d->input_control->finish_input_pass(d);
    return 4;
}

void main_start(JPEG_DECOMPRESS* d, int pass_mode) {
    if (pass_mode != 0) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    d->main_buffer->buffer_full = 0;
    d->main_buffer->row_group = 0;
}

void main_process(JPEG_DECOMPRESS* d, JSAMPARRAY output, uint16_t* row_counter, uint16_t rows_available) {
    JPEG_MAIN_BUFFER* m = d->main_buffer;
    if (!m->buffer_full) {
        // On suspension buffer_full stays 0, so the next call goes on decoding and nothing half
        // filled reaches the packer.
        if (d->coef_control->decompress(d, m->buffers) == JPEG_READ_SUSPENDED) return;
        m->buffer_full = 1;
    }
    if (d->status) return;
    d->post_control->process(d, m->buffers, &m->row_group, static_cast<uint16_t>(d->min_scaled_size), output,
                             row_counter, rows_available);
    // The buffers count as empty only when all min_scaled_size row groups are out. With 8 groups
    // and room for one record per call in a 4:4:4 image, one decoded MCU row serves eight calls.
    if (m->row_group >= d->min_scaled_size) {
        m->buffer_full = 0;
        m->row_group = 0;
    }
}

void post_start(JPEG_DECOMPRESS* d, int pass_mode) {
    if (pass_mode != 0) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    // The post control has no step of its own and points straight at the packer. The record starts
    // zeroed, so process is null until this has run, and the packer must have been created by
    // then.
    d->post_control->process = d->row_packer->pack;
}

// Rows still owed to the output. This limit keeps the filler rows of the last MCU row out of the
// records.
void packer_start(JPEG_DECOMPRESS* d) { d->row_packer->rows_to_go = d->output_height; }

// W / 2 samples of a chroma row: every second one, or the first ones.
void copy_half(uint8_t* out, const uint8_t* row, uint32_t half, bool every_second) {
    if (!every_second) {
        std::memcpy(out, row, half);
        return;
    }
    // A half of 3 takes samples 0, 2 and 4.
    for (uint32_t i = 0; i < half; ++i) out[i] = row[2 * i];
}

}  // namespace

void jpeg_coef_init(JPEG_DECOMPRESS* d, int full_image) {
    // Only one MCU row is ever held; buffering the coefficients of a whole image is refused.
    if (full_image) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    auto* coef = jpeg_new<JPEG_COEF_CONTROL>(d, JPEG_POOL_IMAGE);
    if (d->status) return;
    std::memset(coef, 0, sizeof(*coef));
    // One contiguous array, as coef_decode_row clears it from blocks[0] onwards.
    auto* area = jpeg_new<JBLOCK>(d, JPEG_POOL_IMAGE, JPEG_MAX_BLOCKS_IN_MCU);
    if (d->status) return;
    for (int i = 0; i < JPEG_MAX_BLOCKS_IN_MCU; ++i) coef->blocks[i] = area[i];
    coef->start_input_pass = coef_start_input;
    coef->consume = coef_consume;
    coef->start_output_pass = coef_start_output;
    coef->decompress = coef_decode_row;
    d->coef_control = coef;
}

void jpeg_main_init(JPEG_DECOMPRESS* d) {
    auto* m = jpeg_new<JPEG_MAIN_BUFFER>(d, JPEG_POOL_IMAGE);
    if (d->status) return;
    std::memset(m, 0, sizeof(*m));
    m->start = main_start;
    m->process = main_process;
    d->main_buffer = m;
    for (int ci = 0; ci < d->component_count; ++ci) {
        const JPEG_COMPONENT& c = d->components[ci];
        // Rows are one sample longer when their block width is odd: the row
        // packer reads an output width made even for 4:2:0 and 4:2:2 records.
        const uint32_t samples = jpeg_round_up(static_cast<uint32_t>(c.width_in_blocks) * c.scaled_size, 2);
        // Enough for exactly one MCU row: factor 2 at scaled size 8 gives 16 rows.
        const uint32_t rows = static_cast<uint32_t>(c.v_factor) * c.scaled_size;
        // The row length is passed on as 16 bits, and 65536 would turn into 0 there, so it is
        // refused before the cast.
        if (samples > 0xFFFF) {
            d->status = JPEG_STATUS_NO_MEMORY;
            return;
        }
        m->buffers[ci] = jpeg_mem_alloc_rows(d, JPEG_POOL_IMAGE, static_cast<uint16_t>(samples),
                                             static_cast<uint16_t>(rows));
        if (d->status) return;
        // Samples that no transform writes, such as the extra one of an odd row, thus read as 0
        // and not as leftover memory.
        for (uint32_t r = 0; r < rows; ++r) std::memset(m->buffers[ci][r], 0, samples);
    }
}

void jpeg_post_init(JPEG_DECOMPRESS* d) {
    auto* p = jpeg_new<JPEG_POST_CONTROL>(d, JPEG_POOL_IMAGE);
    if (d->status) return;
    std::memset(p, 0, sizeof(*p));
    p->start = post_start;
    d->post_control = p;
}

void jpeg_packer_init(JPEG_DECOMPRESS* d) {
    auto* p = jpeg_new<JPEG_ROW_PACKER>(d, JPEG_POOL_IMAGE);
    if (d->status) return;
    std::memset(p, 0, sizeof(*p));
    p->start = packer_start;
    p->pack = jpeg_pack_rows;
    d->row_packer = p;
}

// Chooses the record form from the sampling factors alone. Any output colour space other than 2
// gives grey, even for a file with three components, and a combination not listed gives NONE, for
// which nothing is packed.
JPEG_RECORD_LAYOUT jpeg_record_layout(const JPEG_DECOMPRESS* d) {
    if (d->output_colour_space != 2) return JPEG_LAYOUT_GREY;
    if (d->component_count != 3) return JPEG_LAYOUT_NONE;
    const JPEG_COMPONENT* c = d->components;
    const bool chroma11 = c[1].h_factor == 1 && c[1].v_factor == 1 && c[2].h_factor == 1 && c[2].v_factor == 1;
    const bool chroma12 = c[1].h_factor == 1 && c[1].v_factor == 2 && c[2].h_factor == 1 && c[2].v_factor == 2;
    const int yh = c[0].h_factor, yv = c[0].v_factor;
    if (chroma11 && yh == 2 && yv == 2) return JPEG_LAYOUT_A;
    if (chroma11 && yh == 1 && yv == 1) return JPEG_LAYOUT_B;
    if (chroma11 && yh == 2 && yv == 1) return JPEG_LAYOUT_C;
    if (chroma11 && yh == 1 && yv == 2) return JPEG_LAYOUT_D;
    // Luma 2 x 2 with chroma 1 x 2 is the same 2:1 horizontal ratio as layout C, but each row
    // group holds two rows of every component.
    if (chroma12 && yh == 2 && yv == 2) return JPEG_LAYOUT_E;
    return JPEG_LAYOUT_NONE;
}

void jpeg_pack_rows(JPEG_DECOMPRESS* d, JSAMPARRAY* comps, uint16_t* group_counter, uint16_t groups_available,
                    JSAMPARRAY output, uint16_t* row_counter, uint16_t rows_available) {
    JPEG_ROW_PACKER* p = d->row_packer;
    const uint32_t w = d->output_width;
    const uint32_t half = w / 2;
    // n is the smallest of free output entries, rows still owed and groups left in the buffer: 4,
    // 3 and 8 give 3. It is signed, so that an exhausted count ends the call below and does not
    // wrap.
    int n = rows_available - *row_counter;
    if (n > p->rows_to_go) n = p->rows_to_go;
    if (n > groups_available - *group_counter) n = groups_available - *group_counter;
    if (n <= 0) return;
    const JPEG_RECORD_LAYOUT layout = jpeg_record_layout(d);
    switch (layout) {
    case JPEG_LAYOUT_A: {
        // Below full size the chroma buffer has twice the luma resolution:
        // its row 2g, every second sample.
        const bool reduced = d->scale_denom == 2 || d->scale_denom == 4 || d->scale_denom == 8;
        for (int i = 0; i < n; ++i) {
            const int g = *group_counter;
            uint8_t* out = output[*row_counter];
            // One record holds two luma rows and a half-width row of each chroma component. For w
            // = 100 luma fills bytes 0 to 199, the first chroma row starts at 200 and the second
            // at 250, 300 bytes in all.
            std::memcpy(out, comps[0][2 * g], w);
            std::memcpy(out + w, comps[0][2 * g + 1], w);
            const int crow = reduced ? 2 * g : g;
            copy_half(out + 2 * w, comps[1][crow], half, reduced);
            copy_half(out + 2 * w + half, comps[2][crow], half, reduced);
            ++*group_counter;
            ++*row_counter;
            ++d->output_row;
        }
        p->rows_to_go = static_cast<uint16_t>(p->rows_to_go - n);
        break;
    }
    case JPEG_LAYOUT_B:
        for (int i = 0; i < n; ++i) {
            const int g = *group_counter;
            uint8_t* out = output[*row_counter];
            // Three full-width planes follow each other, 3 x w bytes to a record.
            for (int ci = 0; ci < 3; ++ci) std::memcpy(out + ci * w, comps[ci][g], w);
            ++*group_counter;
            ++*row_counter;
        }
        p->rows_to_go = static_cast<uint16_t>(p->rows_to_go - n);
        break;
    case JPEG_LAYOUT_C:
        for (int i = 0; i < n; ++i) {
            const int g = *group_counter;
            uint8_t* out = output[*row_counter];
            // A record is 2 x w bytes: the luma row, then the two half-width chroma rows, which
            // already have that resolution and are copied unthinned.
            std::memcpy(out, comps[0][g], w);
            std::memcpy(out + w, comps[1][g], half);
            std::memcpy(out + w + half, comps[2][g], half);
            ++*group_counter;
            ++*row_counter;
        }
        p->rows_to_go = static_cast<uint16_t>(p->rows_to_go - n);
        break;
    case JPEG_LAYOUT_D: {
        // Chroma has the full horizontal resolution here: every second
        // sample of its row g goes into both records.
        const int g = *group_counter;
        uint8_t* out = output[0];
        for (int r = 0; r < 2; ++r, out += 2 * w) {
            std::memcpy(out, comps[0][2 * g + r], w);
            copy_half(out + w, comps[1][g], half, true);
            copy_half(out + w + half, comps[2][g], half, true);
            ++*row_counter;
        }
        ++*group_counter;
        p->rows_to_go = static_cast<uint16_t>(p->rows_to_go - n);
        break;
    }
    case JPEG_LAYOUT_E:
        for (int i = 0; i < n; ++i) {
            const int g = *group_counter;
            uint8_t* out = output[*row_counter];
            // Two complete luma and chroma rows of 2 x w bytes lie one behind the other, so a
            // group fills 4 x w bytes from this output pointer.
            for (int r = 0; r < 2; ++r, out += 2 * w) {
                std::memcpy(out, comps[0][2 * g + r], w);
                std::memcpy(out + w, comps[1][2 * g + r], half);
                std::memcpy(out + w + half, comps[2][2 * g + r], half);
            }
            ++*group_counter;
            *row_counter = static_cast<uint16_t>(*row_counter + 2);
        }
        // Each group accounts for two rows. With an odd height one row may be left for the last
        // group, and the test makes that 0, where a plain subtraction would wrap to 65535.
        p->rows_to_go = static_cast<uint16_t>(p->rows_to_go > 2 * n ? p->rows_to_go - 2 * n : 0);
        break;
    case JPEG_LAYOUT_GREY:
        for (int i = 0; i < n; ++i) {
            // Only the first component is read, so for a colour file this yields its luma.
            std::memcpy(output[*row_counter], comps[0][*group_counter], w);
            ++*group_counter;
            ++*row_counter;
        }
        p->rows_to_go = static_cast<uint16_t>(p->rows_to_go - n);
        break;
    // The counters stay as they are, so the caller sees no progress.
    case JPEG_LAYOUT_NONE: break;
    }
}
