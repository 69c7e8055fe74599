// The compression object: its life cycle, the default parameters (the
// standard tables of T.81 Annex K, quality scaling, colour space and
// sampling), the row source over the engine's input stream and the output
// destination.
#include <cstring>

#include "jpeg_compress.h"

// Sets up a JPEG_COMPRESS object, fills it with default parameters and drives one image through to
// its trailer. The calls run in order: create, defaults, optional changes of quality or colour
// space, start, rows until next_row reaches image_height, then finish. jpeg_enc_defaults builds
// the quantiser tables, the Huffman tables and the component list; from jpeg_enc_start on, the
// work goes through enc_control, enc_main and marker_writer. Errors and shortage of input travel
// in c->status, which is tested after steps that can fail, so that a nonzero value ends the call
// early.
const uint16_t jpeg_std_luminance_quant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

// Row-major order matters: forward_start pairs entry i with scale i, and the transform's output is
// divided in the same order. At scale 50 the entry 99 becomes (99 * 50 + 50) / 100 = 50.
const uint16_t jpeg_std_chrominance_quant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

namespace {

// Entry l counts the codes of length l; entry 0 is left out when jpeg_enc_huff_table_add sums from
// 1. The sum decides how many symbol bytes are copied, so it must match the symbol array: 1 + 5 +
// 6 * 1 = 12, the length of dc_symbols.
const uint8_t dc_luminance_counts[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t dc_chrominance_counts[17] = {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t dc_symbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const uint8_t ac_luminance_counts[17] = {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t ac_luminance_symbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// Lengths 1 to 15 sum to 43 and length 16 adds 0x77 = 119, which makes 162, the size of the symbol
// array below. Change one only together with the other.
const uint8_t ac_chrominance_counts[17] = {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t ac_chrominance_symbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// One number selects the quantiser, DC and AC tables together, so a component works with slot 0
// throughout or slot 1 throughout.
void set_component(JPEG_COMPONENT* comp, int id, int h, int v, int tables) {
    comp->id = static_cast<uint16_t>(id);
    comp->h_factor = static_cast<uint16_t>(h);
    comp->v_factor = static_cast<uint16_t>(v);
    comp->quant_table_no = static_cast<uint16_t>(tables);
    comp->dc_table_no = static_cast<uint16_t>(tables);
    comp->ac_table_no = static_cast<uint16_t>(tables);
}

// A unit of the input stream is taken in place: the row list points into it.
uint32_t row_source_get(JPEG_COMPRESS* c, JPEG_ROW_SOURCE* s) {
    if (c->input_layout > JPEG_INPUT_GREY || c->input_layout < 0) {
        c->status = JPEG_STATUS_ENC_LAYOUT;
        return 0;
    }
    // A YUV422 row holds two bytes a pixel while row_bytes counts three components: width 640
    // gives row_bytes 1920 and a unit of 1280.
    const uint32_t unit = c->input_layout == JPEG_INPUT_YUV422 ? s->row_bytes * 2 / 3 : s->row_bytes;
    // Too little input suspends before anything is read, so the same call can be repeated once the
    // stream holds a whole unit.
    if (ime_stream_available(c->input_stream) < unit) {
        c->status = JPEG_STATUS_SUSPENDED;
        return 0;
    }
    s->buffer = s->row_pointer = ime_stream_read(c->input_stream, unit);
    return 1;
}

// jpeg_enc_row_source_new installs only this start function, so it has to run before rows are
// fetched: get_rows and row_bytes are set here.
void row_source_start(JPEG_COMPRESS* c, JPEG_ROW_SOURCE* s) {
    c->sample_precision = 8;
    s->get_rows = row_source_get;
    const uint32_t w = c->image_width;
    const uint32_t size = c->input_layout == JPEG_INPUT_YUV444   ? 6 * w
                          : c->input_layout == JPEG_INPUT_YUV422 ? 4 * w
                                                                 : w * c->input_components;
    s->buffer = static_cast<uint8_t*>(jpeg_mem_alloc(c, JPEG_POOL_IMAGE, size));
    if (c->status) return;
    s->rows_per_call = 1;
    s->row_bytes = w * c->input_components;
}

}  // namespace

void jpeg_enc_create(JPEG_COMPRESS* c) {
    // Clearing the whole object leaves the components pointer and the table slots null, which is
    // how later calls know that they must allocate.
    std::memset(c, 0, sizeof(*c));
    c->is_decoder = 0;
    c->status = 0;
    jpeg_mem_init(c);
    if (c->status) return;
    c->destination = nullptr;
    c->components = nullptr;
    c->transform_method = 1;
    c->input_gamma = 1.0;
    c->input_layout = JPEG_INPUT_YUV420;
    c->global_state = JPEG_CSTATE_IDLE;
}

void jpeg_enc_destroy(JPEG_COMPRESS* c) { jpeg_codec_destroy(c); }

// input_colour_space and input_components must be set before this call, because its last step
// derives the component list from them. A later call resets the parameters to their defaults but
// reuses the component array and the tables already allocated.
void jpeg_enc_defaults(JPEG_COMPRESS* c) {
    if (!c->components) {
        // The array has room for the maximum number of components, so a later change of colour
        // space never needs to reallocate it.
        c->components = jpeg_new<JPEG_COMPONENT>(c, JPEG_POOL_PERMANENT, JPEG_MAX_COMPONENTS);
        if (c->status) return;
        std::memset(c->components, 0, sizeof(JPEG_COMPONENT) * JPEG_MAX_COMPONENTS);
    }
    c->sample_precision = 8;
    // Quality 75 gives scale 50, so the first luminance entry 16 becomes (16 * 50 + 50) / 100 = 8.
    jpeg_enc_quality_set(c, 75, 1);
    if (c->status) return;
    jpeg_enc_std_huff_tables(c);
    if (c->status) return;
    std::memset(c->arith_dc_low, 0, 16);
    std::memset(c->arith_dc_high, 1, 16);
    std::memset(c->arith_ac_k, 5, 16);
    c->scan_total = 0;
    c->raw_input = 0;
    c->arithmetic = 0;
    c->optimise_coding = 0;
    c->options = 0;
    c->transform_method = 1;
    c->density_unit = 0;
    c->x_density = c->y_density = 1;
    jpeg_enc_default_colour_space(c);
}

// Maps quality to a percentage for the base tables: 25 gives 200, 50 gives 100, 75 gives 50 and
// 100 gives 0. The lower clamp also keeps the division away from zero.
int jpeg_enc_quality_scale(int quality) {
    if (quality <= 0) quality = 1;
    if (quality > 100) quality = 100;
    return quality < 50 ? 5000 / quality : 200 - 2 * quality;
}

void jpeg_enc_quant_table_add(JPEG_COMPRESS* c, int table_no, const uint16_t* base, int scale, int force_baseline) {
    // A reference to the slot, so that a newly allocated table is stored in the object itself.
    JPEG_QUANT_TABLE*& table = c->quant_tables[table_no];
    if (!table) {
        table = jpeg_quant_table_new(c);
        if (c->status) return;
    }
    for (int i = 0; i < 64; ++i) {
        // Adding 50 rounds to the nearest, and 64-bit arithmetic keeps the product from
        // overflowing with a large scale.
        int64_t v = (static_cast<int64_t>(base[i]) * scale + 50) / 100;
        // A scale of 0, from quality 100, would make every entry 0; the floor of 1 keeps the
        // entries usable as divisors.
        if (v < 1) v = 1;
        if (v > 32767) v = 32767;
        // Baseline tables store 8-bit entries. At quality 1 the scale is 5000, so 16 becomes 800
        // and is cut to 255.
        if (force_baseline && v > 255) v = 255;
        table->values[i] = static_cast<uint16_t>(v);
    }
    // The contents have changed, so the table must count as not yet written even if an earlier
    // version was.
    table->written = 0;
}

void jpeg_enc_linear_quality_set(JPEG_COMPRESS* c, int scale, int force_baseline) {
    jpeg_enc_quant_table_add(c, 0, jpeg_std_luminance_quant, scale, force_baseline);
    if (c->status) return;
    jpeg_enc_quant_table_add(c, 1, jpeg_std_chrominance_quant, scale, force_baseline);
}

void jpeg_enc_quality_set(JPEG_COMPRESS* c, int quality, int force_baseline) {
    jpeg_enc_linear_quality_set(c, jpeg_enc_quality_scale(quality), force_baseline);
}

// Fills the slot, allocating a table only when it is empty. counts must hold 17 bytes, and symbols
// at least as many as entries 1 to 16 of counts add up to, 256 at most.
void jpeg_enc_huff_table_add(JPEG_COMPRESS* c, JPEG_HUFF_TABLE** slot, const uint8_t* counts, const uint8_t* symbols) {
    if (!*slot) {
        *slot = jpeg_huff_table_new(c);
        if (c->status) return;
    }
    std::memcpy((*slot)->counts, counts, 17);
    int total = 0;
    for (int l = 1; l <= 16; ++l) total += counts[l];
    if (total > 256) total = 256;
    // Clearing first keeps symbols of a longer earlier table from surviving behind a shorter new
    // one.
    std::memset((*slot)->symbols, 0, sizeof((*slot)->symbols));
    std::memcpy((*slot)->symbols, symbols, total);
    (*slot)->written = 0;
}

void jpeg_enc_std_huff_tables(JPEG_COMPRESS* c) {
    jpeg_enc_huff_table_add(c, &c->dc_huff_tables[0], dc_luminance_counts, dc_symbols);
    if (c->status) return;
    jpeg_enc_huff_table_add(c, &c->ac_huff_tables[0], ac_luminance_counts, ac_luminance_symbols);
    if (c->status) return;
    jpeg_enc_huff_table_add(c, &c->dc_huff_tables[1], dc_chrominance_counts, dc_symbols);
    if (c->status) return;
    jpeg_enc_huff_table_add(c, &c->ac_huff_tables[1], ac_chrominance_counts, ac_chrominance_symbols);
}

void jpeg_enc_default_colour_space(JPEG_COMPRESS* c) {
    // Values 1 and 2 pass through unchanged; any other input space falls back to 0, which keeps
    // the input's component count.
    jpeg_enc_colour_space_set(c, c->input_colour_space == 1 ? 1 : c->input_colour_space == 2 ? 2 : 0);
}

void jpeg_enc_colour_space_set(JPEG_COMPRESS* c, uint32_t space) {
    c->file_colour_space = space;
    c->write_jfif = 0;
    c->write_adobe = 0;
    // Without a component array only the space and the two header flags are recorded;
    // jpeg_enc_defaults allocates the array before it comes here.
    if (!c->components) return;
    switch (space) {
    case 1:
        c->write_jfif = 1;
        c->component_count = 1;
        set_component(&c->components[0], 1, 1, 1, 0);
        break;
    case 2:
        c->write_jfif = 1;
        c->component_count = 3;
        // The first component is sampled 2 x 2 against 1 x 1 for the others, so an interleaved MCU
        // holds 4 + 1 + 1 = 6 blocks. The other two share table set 1.
        set_component(&c->components[0], 1, 2, 2, 0);
        set_component(&c->components[1], 2, 1, 1, 1);
        set_component(&c->components[2], 3, 1, 1, 1);
        break;
    case 0:
        c->component_count = c->input_components > JPEG_MAX_COMPONENTS ? JPEG_MAX_COMPONENTS : c->input_components;
        for (int i = 0; i < c->component_count; ++i) set_component(&c->components[i], i, 1, 1, 0);
        break;
    default: break;
    }
}

void jpeg_enc_tables_mark(JPEG_COMPRESS* c, uint32_t written) {
    for (auto* t : c->quant_tables)
        if (t) t->written = written;
    for (auto* t : c->dc_huff_tables)
        if (t) t->written = written;
    for (auto* t : c->ac_huff_tables)
        if (t) t->written = written;
}

// A nonzero write_all_tables clears the written marks before the modules are set up; with zero,
// the marks keep their state from earlier use.
void jpeg_enc_start(JPEG_COMPRESS* c, int write_all_tables) {
    if (write_all_tables) jpeg_enc_tables_mark(c, 0);
    jpeg_enc_modules_init(c);
    if (c->status) return;
    c->enc_control->prepare_pass(c);
    if (c->status) return;
    c->next_row = 0;
    // jpeg_enc_finish tests for these two states before it checks the row count and ends the pass.
    c->global_state = c->raw_input ? JPEG_CSTATE_RAW : JPEG_CSTATE_SCANNING;
}

// Returns how many rows were taken, which can be fewer than offered. next_row advances by that
// number alone, so the caller must offer the remainder again.
uint16_t jpeg_enc_rows_write(JPEG_COMPRESS* c, JSAMPARRAY rows, uint16_t count) {
    if (c->enc_control->call_pass_startup) {
        c->enc_control->pass_startup(c);
        if (c->status) return 0;
    }
    const uint32_t left = c->image_height > c->next_row ? c->image_height - c->next_row : 0;
    // Rows beyond the image are cut off: with height 100, next_row 96 and count 8, only 4 are
    // passed on.
    if (count > left) count = static_cast<uint16_t>(left);
    uint16_t taken = 0;
    c->enc_main->process(c, rows, &taken, count);
    c->next_row = static_cast<uint16_t>(c->next_row + taken);
    return taken;
}

void jpeg_enc_finish(JPEG_COMPRESS* c) {
    if (c->global_state == JPEG_CSTATE_SCANNING || c->global_state == JPEG_CSTATE_RAW) {
        // A short image is refused before any pass or trailer work, and the state stays as it was,
        // so the missing rows can still be written.
        if (c->next_row < c->image_height) {
            c->status = JPEG_STATUS_ENC_FINISH;
            return;
        }
        // The pass ends once; a finish repeated for room resumes after it.
        if (c->enc_control->pass_number < c->enc_control->total_passes) {
            c->enc_control->finish_pass(c);
            if (c->status) return;
        }
    } else if (c->global_state != JPEG_CSTATE_WRCOEFS) {
        c->status = JPEG_STATUS_ENC_FINISH;
        return;
    }
    c->marker_writer->write_file_trailer(c);
    // If the trailer fails, the abort is skipped and the object keeps its state, which lets the
    // caller repeat the finish.
    if (c->status) return;
    jpeg_codec_abort(c);
}

// The record is made once and kept in the permanent pool; later calls find it and leave its
// contents alone.
void jpeg_enc_destination_new(JPEG_COMPRESS* c) {
    if (c->destination) return;
    c->destination = jpeg_new<JPEG_DESTINATION>(c, JPEG_POOL_PERMANENT);
    if (c->status) return;
    std::memset(c->destination, 0, sizeof(JPEG_DESTINATION));
}

JPEG_ROW_SOURCE* jpeg_enc_row_source_new(JPEG_COMPRESS* c) {
    auto* s = jpeg_new<JPEG_ROW_SOURCE>(c, JPEG_POOL_IMAGE);
    if (c->status) return nullptr;
    std::memset(s, 0, sizeof(*s));
    s->start = row_source_start;
    // rows points at a field of the same record, so row_source_get publishes a new row merely by
    // changing row_pointer. A copy of the record would still point into the original.
    s->rows = &s->row_pointer;
    s->rows_per_call = 1;
    return s;
}
