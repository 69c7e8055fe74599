// Forward transform and coefficient control of the encoder: each MCU row is
// cut into 8 x 8 blocks MCU by MCU, transformed with the fast integer
// (Arai-Agui-Nakajima) algorithm, quantised with divisors that carry its
// scale factors, completed with dummy blocks at the edges and handed to the
// Huffman encoder.
#include <cstring>

#include "jpeg_compress.h"

namespace {

// Turns rows of samples into quantised coefficient blocks and passes them to the Huffman encoder
// one MCU at a time. The init functions allocate the records and fill in their function pointers;
// forward_start must then build the divisors before coef_compress calls forward. Position within
// an MCU row lives in enc_coef, so a call stopped by a full encoder resumes at the same MCU.
// Arithmetic is 16-bit with multipliers in 1/256 units: 181 stands for about 0.707, and the shift
// rounds down.
inline int16_t mul8(int16_t x, int k) { return static_cast<int16_t>((static_cast<int32_t>(x) * k) >> 8); }

// Transforms eight values in place, stride apart: 1 for a row, 8 for a column. They are all read
// before the first write. Outputs carry the algorithm's scale factors, which the divisors later
// remove. Eight values of 10 give 80 in the first place and 0 elsewhere.
void transform_line(int16_t* p, int stride) {
    const int16_t d0 = p[0], d1 = p[stride], d2 = p[2 * stride], d3 = p[3 * stride];
    const int16_t d4 = p[4 * stride], d5 = p[5 * stride], d6 = p[6 * stride], d7 = p[7 * stride];
    // A zero line transforms to zeros, so it can stay as it is.
    if ((d0 | d1 | d2 | d3 | d4 | d5 | d6 | d7) == 0) return;
    const int16_t t0 = static_cast<int16_t>(d0 + d7), t7 = static_cast<int16_t>(d0 - d7);
    const int16_t t1 = static_cast<int16_t>(d1 + d6), t6 = static_cast<int16_t>(d1 - d6);
    const int16_t t2 = static_cast<int16_t>(d2 + d5), t5 = static_cast<int16_t>(d2 - d5);
    const int16_t t3 = static_cast<int16_t>(d3 + d4), t4 = static_cast<int16_t>(d3 - d4);
    // The sums t0 to t3 yield the even outputs 0, 2, 4 and 6; the differences t4 to t7 yield the
    // odd ones below.
    const int16_t t10 = static_cast<int16_t>(t0 + t3), t13 = static_cast<int16_t>(t0 - t3);
    const int16_t t11 = static_cast<int16_t>(t1 + t2), t12 = static_cast<int16_t>(t1 - t2);
    p[0] = static_cast<int16_t>(t10 + t11);
    p[4 * stride] = static_cast<int16_t>(t10 - t11);
    const int16_t z1 = mul8(static_cast<int16_t>(t12 + t13), 181);
    p[2 * stride] = static_cast<int16_t>(t13 + z1);
    p[6 * stride] = static_cast<int16_t>(t13 - z1);
    const int16_t s10 = static_cast<int16_t>(t4 + t5), s11 = static_cast<int16_t>(t5 + t6);
    const int16_t s12 = static_cast<int16_t>(t6 + t7);
    const int16_t z5 = mul8(static_cast<int16_t>(s10 - s12), 98);
    const int16_t z2 = static_cast<int16_t>(mul8(s10, 139) + z5);
    const int16_t z4 = static_cast<int16_t>(mul8(s12, 334) + z5);
    const int16_t z3 = mul8(s11, 181);
    const int16_t z11 = static_cast<int16_t>(t7 + z3), z13 = static_cast<int16_t>(t7 - z3);
    p[5 * stride] = static_cast<int16_t>(z13 + z2);
    p[3 * stride] = static_cast<int16_t>(z13 - z2);
    p[stride] = static_cast<int16_t>(z11 + z4);
    p[7 * stride] = static_cast<int16_t>(z11 - z4);
}

// Rounds |x| / d to the nearest, the sign kept. The division is a product
// with the divisor's reciprocal, exact while t x d < 2^32 (t below 2^17):
// for divisors up to 65,535, which baseline tables never exceed.
inline int16_t quantise(int16_t x, int32_t d, uint64_t r) {
    // Negation happens in int, so -32768 becomes 32768 without overflow. For x = -100 and d = 16,
    // t is 108, the quotient 6 and the result -6.
    const uint64_t t = static_cast<uint64_t>(x < 0 ? -x : x) + static_cast<uint64_t>(d >> 1);
    const auto q = static_cast<int32_t>(d <= 0xFFFF ? (t * r) >> 32 : t / static_cast<uint64_t>(d));
    return static_cast<int16_t>(x < 0 ? -q : q);
}

void forward_start(JPEG_COMPRESS* c) {
    JPEG_FORWARD_CONTROL* f = c->forward_control;
    for (int ci = 0; ci < c->component_count; ++ci) {
        const JPEG_COMPONENT& comp = c->components[ci];
        const int n = comp.quant_table_no;
        // The table number is checked before it indexes the quantiser slots, and an empty slot
        // fails here rather than in the loop below.
        if (c->transform_method != 1 || n > 3 || !c->quant_tables[n]) {
            c->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        if (!f->divisors[n]) {
            f->divisors[n] = jpeg_new<int32_t>(c, JPEG_POOL_IMAGE, 64);
            if (c->status) return;
            f->reciprocals[n] = jpeg_new<uint64_t>(c, JPEG_POOL_IMAGE, 64);
            if (c->status) return;
        }
        // Refilled on each start, since the quantiser values may have changed while the arrays are
        // kept.
        for (int i = 0; i < 64; ++i) {
            // Adding 1024, half of 2048, rounds the shift. A table value of 16 with a scale of
            // 16384 gives a divisor of 128.
            const int64_t d = (static_cast<int64_t>(c->quant_tables[n]->values[i]) * jpeg_aan_scales[i] + 1024) >> 11;
            f->divisors[n][i] = static_cast<int32_t>(d);
            f->reciprocals[n][i] = (uint64_t{1} << 32) / static_cast<uint64_t>(d) + 1;
        }
    }
}

// Handles count neighbouring blocks, eight samples apart. Rows must be filled out to whole blocks:
// a component 100 samples wide has 13 blocks, so samples up to 104 are read.
void forward(JPEG_COMPRESS* c, JPEG_COMPONENT* comp, JSAMPARRAY rows, int16_t* const* blocks, int first_row,
             int first_column, int count) {
    JPEG_FORWARD_CONTROL* f = c->forward_control;
    const int32_t* divisors = f->divisors[comp->quant_table_no];
    const uint64_t* reciprocals = f->reciprocals[comp->quant_table_no];
    for (int i = 0; i < count; ++i) {
        int16_t work[64];
        const int x = first_column + 8 * i;
        for (int r = 0; r < 8; ++r) {
            const uint8_t* in = rows[first_row + r] + x;
            // Centres samples on zero. A flat block of 138 becomes 10s, transforms to a DC of 640,
            // and a divisor of 128 makes that (640 + 64) / 128 = 5.
            for (int k = 0; k < 8; ++k) work[8 * r + k] = static_cast<int16_t>(in[k] - 128);
        }
        f->transform(work);
        int16_t* out = blocks[i];
        for (int k = 0; k < 64; ++k) out[k] = quantise(work[k], divisors[k], reciprocals[k]);
    }
}

void start_mcu_row(JPEG_COMPRESS* c) {
    JPEG_ENC_COEF* coef = c->enc_coef;
    coef->mcu_ctr = 0;
    coef->mcu_vert_offset = 0;
    if (c->scan_component_count > 1) {
        coef->mcu_rows_per_row = 1;
    } else {
        const JPEG_COMPONENT* comp = c->scan_components[0];
        // A single component has one block an MCU, so its v_factor block lines take as many
        // passes. With v_factor 2 and 13 block lines in all, the last MCU row has only one.
        coef->mcu_rows_per_row = coef->mcu_row + 1 < c->total_mcu_rows ? comp->v_factor : comp->last_row_height;
    }
}

void coef_start(JPEG_COMPRESS* c, int pass_mode) {
    c->enc_coef->mcu_row = 0;
    start_mcu_row(c);
    // Only pass mode 0 is supported; others report bad data.
    if (pass_mode != 0) c->status = JPEG_STATUS_BAD_DATA;
}

// Blocks [from, to) of a row become zero blocks with the DC of the block
// before them.
void dummy_blocks(int16_t** blocks, int from, int to) {
    for (int b = from; b < to; ++b) {
        std::memset(blocks[b], 0, sizeof(JBLOCK));
        // Reads the block before, so from must be at least 1. DC is coded as a difference, and
        // repeating it makes that difference zero.
        blocks[b][0] = blocks[b - 1][0];
    }
}

// Returns 1 when the MCU row is done and 0 when the encoder refuses an MCU. After a 0 the caller
// must pass the same rows again, as the refused MCU is transformed anew.
int coef_compress(JPEG_COMPRESS* c, JSAMPARRAY* rows) {
    JPEG_ENC_COEF* coef = c->enc_coef;
    const int last_column = c->mcus_per_row - 1;
    const bool last_row = coef->mcu_row + 1 >= c->total_mcu_rows;
    for (int line = coef->mcu_vert_offset; line < coef->mcu_rows_per_row; ++line) {
        for (int column = coef->mcu_ctr; column <= last_column; ++column) {
            int b = 0;
            for (int ci = 0; ci < c->scan_component_count; ++ci) {
                JPEG_COMPONENT* comp = c->scan_components[ci];
                // With width 100 and h_factor 2 of 2, 13 blocks fill 7 MCUs of two: the last has
                // one real block and one dummy.
                const int count = column < last_column ? comp->mcu_width : comp->last_col_width;
                const int x = column * comp->mcu_sample_width;
                int y = line * 8;
                for (int yi = 0; yi < comp->mcu_height; ++yi, y += 8) {
                    // Either line or yi is 0: line counts block lines for a single component, yi
                    // those inside an interleaved MCU. The first line is always real, so dummy
                    // lines follow a block of the same component.
                    if (!last_row || line + yi < comp->last_row_height) {
                        c->forward_control->forward(c, comp, rows[comp->index], coef->blocks + b, y, x, count);
                        if (count < comp->mcu_width) dummy_blocks(coef->blocks, b + count, b + comp->mcu_width);
                    } else {
                        dummy_blocks(coef->blocks, b, b + comp->mcu_width);
                    }
                    // Advances by the full MCU width even at the edge, which keeps block positions
                    // in step with block_component.
                    b += comp->mcu_width;
                }
            }
            if (!c->huff_encoder->encode_mcu(c, coef->blocks)) {
                coef->mcu_vert_offset = static_cast<uint16_t>(line);
                coef->mcu_ctr = static_cast<uint16_t>(column);
                return 0;
            }
        }
        // The next block line starts at the left edge; only a resumed line starts further in.
        coef->mcu_ctr = 0;
    }
    ++coef->mcu_row;
    start_mcu_row(c);
    return 1;
}

}  // namespace

void jpeg_enc_coef_init(JPEG_COMPRESS* c) {
    auto* coef = jpeg_new<JPEG_ENC_COEF>(c, JPEG_POOL_IMAGE);
    if (c->status) return;
    std::memset(coef, 0, sizeof(*coef));
    auto* area = jpeg_new<JBLOCK>(c, JPEG_POOL_IMAGE, JPEG_MAX_BLOCKS_IN_MCU);
    if (c->status) return;
    // The blocks lie in one array, reached through a pointer list so that coef->blocks + b can be
    // passed as a sub-list.
    for (int i = 0; i < JPEG_MAX_BLOCKS_IN_MCU; ++i) coef->blocks[i] = area[i];
    coef->start = coef_start;
    coef->compress = coef_compress;
    c->enc_coef = coef;
}

void jpeg_forward_init(JPEG_COMPRESS* c) {
    auto* f = jpeg_new<JPEG_FORWARD_CONTROL>(c, JPEG_POOL_IMAGE);
    if (c->status) return;
    std::memset(f, 0, sizeof(*f));
    f->start = forward_start;
    f->forward = forward;
    f->transform = jpeg_forward_transform;
    c->forward_control = f;
    if (c->transform_method != 1) c->status = JPEG_STATUS_BAD_DATA;
}

// Rows first, then columns over the row results: together the two passes make the two-dimensional
// transform.
void jpeg_forward_transform(int16_t* work) {
    for (int r = 0; r < 8; ++r) transform_line(work + 8 * r, 1);
    for (int col = 0; col < 8; ++col) transform_line(work + col, 8);
}
