// Dequantisation and inverse transforms: an 8 x 8 coefficient block becomes
// an s x s square of samples, s being the component's scaled block size
// (8, 4, 2 or 1). Size 8 is the fast integer (Arai-Agui-Nakajima) transform
// whose multipliers carry its scale factors; the reduced sizes work on the
// low-frequency coefficients with plain dequantisation.
#include <cstring>

#include "jpeg_decompress.h"

namespace {

// The low 10 bits of x as a signed value, plus 128, clamped to 0..255.
inline uint8_t limit(const uint8_t* range_limit, int x) { return range_limit[128 + (x & 1023)]; }

// A product with an 8-bit fixed-point constant, cut to 16 bits.
inline int16_t mul8(int16_t x, int c) { return static_cast<int16_t>((static_cast<int32_t>(x) * c) >> 8); }

// Picks each component's transform and builds matching multipliers: plain table values for sizes
// 1, 2 and 4, scaled ones for size 8. multiplier_kind remembers which set is in place, so it is
// rebuilt only when the kind changes.
void transform_start(JPEG_DECOMPRESS* d) {
    JPEG_TRANSFORM_CONTROL* t = d->transform_control;
    for (int ci = 0; ci < d->component_count; ++ci) {
        JPEG_COMPONENT* c = &d->components[ci];
        int kind;
        switch (c->scaled_size) {
        case 1: t->transform[ci] = jpeg_inverse_transform_1; kind = 0; break;
        case 2: t->transform[ci] = jpeg_inverse_transform_2; kind = 0; break;
        case 4: t->transform[ci] = jpeg_inverse_transform_4; kind = 0; break;
        case 8:
            if (d->transform_method != 1) {
                d->status = JPEG_STATUS_BAD_DATA;
                return;
            }
            t->transform[ci] = jpeg_inverse_transform_8;
            kind = 1;
            break;
        default: d->status = JPEG_STATUS_BAD_DATA; return;
        }
        // Without a quantisation table the recorded kind stays as it was, so a later start can
        // still build the multipliers.
        if (!c->needed || kind == t->multiplier_kind[ci] || !c->quant_table) continue;
        for (int i = 0; i < 64; ++i) {
            const int64_t q = c->quant_table->values[i];
            // 2048 is half of 1 << 12 and rounds the product. A scale entry of 16384 would turn q
            // = 16 into 64, which is 4 q: two fraction bits that the final shift by 5 takes out
            // again.
            c->multipliers[i] = static_cast<int16_t>(kind ? (q * jpeg_aan_scales[i] + 2048) >> 12 : q);
        }
        t->multiplier_kind[ci] = static_cast<int16_t>(kind);
    }
}

// The 8-point butterfly of the fast transform on 16-bit values.
struct Butterfly {
    int16_t out[8];
    // Inputs are coefficients 0 to 7 in order. With only d0 set, all eight outputs equal d0, which
    // the shortcuts in jpeg_inverse_transform_8 rely on. Each sum is cut back to 16 bits, so wider
    // intermediates would change the result for large values.
    Butterfly(int16_t d0, int16_t d1, int16_t d2, int16_t d3, int16_t d4, int16_t d5, int16_t d6, int16_t d7) {
        const int16_t t10 = static_cast<int16_t>(d0 + d4);
        const int16_t t11 = static_cast<int16_t>(d0 - d4);
        const int16_t t13 = static_cast<int16_t>(d2 + d6);
        const int16_t t12 = static_cast<int16_t>(mul8(static_cast<int16_t>(d2 - d6), 362) - t13);
        const int16_t e0 = static_cast<int16_t>(t10 + t13);
        const int16_t e3 = static_cast<int16_t>(t10 - t13);
        const int16_t e1 = static_cast<int16_t>(t11 + t12);
        const int16_t e2 = static_cast<int16_t>(t11 - t12);
        const int16_t z13 = static_cast<int16_t>(d5 + d3);
        const int16_t z10 = static_cast<int16_t>(d5 - d3);
        const int16_t z11 = static_cast<int16_t>(d1 + d7);
        const int16_t z12 = static_cast<int16_t>(d1 - d7);
        const int16_t o7 = static_cast<int16_t>(z11 + z13);
        const int16_t o11 = mul8(static_cast<int16_t>(z11 - z13), 362);
        const int16_t z5 = mul8(static_cast<int16_t>(z10 + z12), 473);
        const int16_t o10 = static_cast<int16_t>(mul8(z12, 277) - z5);
        const int16_t o12 = static_cast<int16_t>(mul8(z10, -669) + z5);
        // o6, o5 and o4 each build on the one before, so the order of these three lines is fixed.
        const int16_t o6 = static_cast<int16_t>(o12 - o7);
        const int16_t o5 = static_cast<int16_t>(o11 - o6);
        const int16_t o4 = static_cast<int16_t>(o10 + o5);
        out[0] = static_cast<int16_t>(e0 + o7);
        out[1] = static_cast<int16_t>(e1 + o6);
        out[2] = static_cast<int16_t>(e2 + o5);
        // The signs are swapped here: output 3 takes the difference and output 4 the sum, the
        // reverse of the other pairs.
        out[3] = static_cast<int16_t>(e3 - o4);
        out[4] = static_cast<int16_t>(e3 + o4);
        out[5] = static_cast<int16_t>(e2 - o5);
        out[6] = static_cast<int16_t>(e1 - o6);
        out[7] = static_cast<int16_t>(e0 - o7);
    }
};

// The reduced 4-point transform's even and odd parts on 32-bit values.
struct Reduced4 {
    int64_t out[4];
    // There is no d4 because the 4-point output does not use it. A lone d0 comes out as d0 * 16384
    // in all four places; the products are 64 bits wide so that the sums have room.
    Reduced4(int64_t d0, int64_t d1, int64_t d2, int64_t d3, int64_t d5, int64_t d6, int64_t d7) {
        const int64_t t0 = d0 * 16384;
        const int64_t t2 = d2 * 15137 - d6 * 6270;
        const int64_t t10 = t0 + t2;
        const int64_t t12 = t0 - t2;
        const int64_t p0 = d7 * -1730 + d5 * 11893 + d3 * -17799 + d1 * 8697;
        const int64_t p2 = d7 * -4176 + d5 * -4926 + d3 * 7373 + d1 * 20995;
        out[0] = t10 + p2;
        out[1] = t12 + p0;
        out[2] = t12 - p0;
        out[3] = t10 - p2;
    }
};

}  // namespace

void jpeg_transform_init(JPEG_DECOMPRESS* d) {
    auto* t = jpeg_new<JPEG_TRANSFORM_CONTROL>(d, JPEG_POOL_IMAGE);
    if (d->status) return;
    std::memset(t, 0, sizeof(*t));
    t->start = transform_start;
    d->transform_control = t;
    for (int ci = 0; ci < d->component_count; ++ci) {
        JPEG_COMPONENT* c = &d->components[ci];
        c->multipliers = jpeg_new<int16_t>(d, JPEG_POOL_IMAGE, 64);
        if (d->status) return;
        std::memset(c->multipliers, 0, 64 * sizeof(int16_t));
        // -1 matches neither kind 0 nor kind 1, so the first start builds the multipliers, which
        // are all zero until then.
        t->multiplier_kind[ci] = -1;
    }
}

// Columns go first into ws, then rows into samples. The multipliers must be the scaled set that
// transform_start builds for size 8.
void jpeg_inverse_transform_8(JPEG_DECOMPRESS* d, JPEG_COMPONENT* c, const int16_t* in, JSAMPARRAY rows,
                              uint16_t column) {
    const int16_t* q = c->multipliers;
    int16_t ws[64];
    for (int col = 0; col < 8; ++col) {
        const int16_t* x = in + col;
        const int16_t* m = q + col;
        // No AC terms in the column: the butterfly would repeat the first value eight times, so it
        // is stored directly.
        if ((x[8] | x[16] | x[24] | x[32] | x[40] | x[48] | x[56]) == 0) {
            const int16_t dc = static_cast<int16_t>(x[0] * m[0]);
            for (int r = 0; r < 8; ++r) ws[col + 8 * r] = dc;
            continue;
        }
        int16_t v[8];
        for (int r = 0; r < 8; ++r) v[r] = static_cast<int16_t>(x[8 * r] * m[8 * r]);
        const Butterfly b(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        for (int r = 0; r < 8; ++r) ws[col + 8 * r] = b.out[r];
    }
    const uint8_t* range = d->range_limit;
    for (int r = 0; r < 8; ++r) {
        const int16_t* w = ws + 8 * r;
        uint8_t* out = rows[r] + column;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            // The shift removes the 2 fraction bits and divides by 8: with a multiplier of 64, a
            // coefficient of 10 gives 640 >> 5 = 20 and a sample of 148.
            std::memset(out, limit(range, w[0] >> 5), 8);
            continue;
        }
        const Butterfly b(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        for (int j = 0; j < 8; ++j) out[j] = limit(range, b.out[j] >> 5);
    }
}

void jpeg_inverse_transform_4(JPEG_DECOMPRESS* d, JPEG_COMPONENT* c, const int16_t* in, JSAMPARRAY rows,
                              uint16_t column) {
    const int16_t* q = c->multipliers;
    int16_t ws[8 * 4] = {};
    for (int col = 0; col < 8; ++col) {
        // Column 4 has no part in the 4-point row pass, so it stays zero; row 4 is likewise left
        // out of the column test below.
        if (col == 4) continue;
        const int16_t* x = in + col;
        const int16_t* m = q + col;
        const int32_t d0 = x[0] * m[0];
        if ((x[8] | x[16] | x[24] | x[40] | x[48] | x[56]) == 0) {
            for (int r = 0; r < 4; ++r) ws[col + 8 * r] = static_cast<int16_t>(int64_t{d0} * 4);
            continue;
        }
        const Reduced4 t(d0, x[8] * m[8], x[16] * m[16], x[24] * m[24], x[40] * m[40], x[48] * m[48], x[56] * m[56]);
        for (int r = 0; r < 4; ++r) ws[col + 8 * r] = static_cast<int16_t>((t.out[r] + 2048) >> 12);
    }
    const uint8_t* range = d->range_limit;
    for (int r = 0; r < 4; ++r) {
        const int16_t* w = ws + 8 * r;
        uint8_t* out = rows[r] + column;
        if ((w[1] | w[2] | w[3] | w[5] | w[6] | w[7]) == 0) {
            std::memset(out, limit(range, (w[0] + 16) >> 5), 4);
            continue;
        }
        const Reduced4 t(w[0], w[1], w[2], w[3], w[5], w[6], w[7]);
        // 16384 over 1 << 19 is 1 / 32, and 1 << 18 is half a unit for rounding. With only w[0] =
        // 20 this gives 1, as does (20 + 16) >> 5 in the shortcut above.
        for (int j = 0; j < 4; ++j) out[j] = limit(range, static_cast<int>((t.out[j] + (1 << 18)) >> 19));
    }
}

void jpeg_inverse_transform_2(JPEG_DECOMPRESS* d, JPEG_COMPONENT* c, const int16_t* in, JSAMPARRAY rows,
                              uint16_t column) {
    const int16_t* q = c->multipliers;
    int16_t ws[8 * 2] = {};
    // Coefficients 2, 4 and 6 drop out of the 2-point output, so neither these columns nor the
    // same rows are read.
    static constexpr int columns[5] = {0, 1, 3, 5, 7};
    for (int col : columns) {
        const int16_t* x = in + col;
        const int16_t* m = q + col;
        const int32_t d0 = x[0] * m[0];
        if ((x[8] | x[24] | x[40] | x[56]) == 0) {
            ws[col] = ws[col + 8] = static_cast<int16_t>(int64_t{d0} * 4);
            continue;
        }
        const int64_t t10 = int64_t{d0} * 32768;
        // The product of coefficient and multiplier can need 31 bits, so it is widened before the
        // constant is applied.
        const int64_t p0 = int64_t{x[56] * m[56]} * -5906 + int64_t{x[40] * m[40]} * 6967 +
                           int64_t{x[24] * m[24]} * -10426 + int64_t{x[8] * m[8]} * 29692;
        // The two outputs differ only in the sign of the odd part. 32768 over 1 << 13 is the
        // factor of 4 that the shortcut uses.
        ws[col] = static_cast<int16_t>((t10 + p0 + 4096) >> 13);
        ws[col + 8] = static_cast<int16_t>((t10 - p0 + 4096) >> 13);
    }
    const uint8_t* range = d->range_limit;
    for (int r = 0; r < 2; ++r) {
        const int16_t* w = ws + 8 * r;
        uint8_t* out = rows[r] + column;
        if ((w[1] | w[3] | w[5] | w[7]) == 0) {
            out[0] = out[1] = limit(range, (w[0] + 16) >> 5);
            continue;
        }
        const int64_t t10 = int64_t{w[0]} * 32768;
        const int64_t p0 = int64_t{w[7]} * -5906 + w[5] * 6967 + w[3] * -10426 + w[1] * 29692;
        // 32768 over 1 << 20 is again 1 / 32, with 1 << 19 added to round, in line with the
        // shortcut above.
        out[0] = limit(range, static_cast<int>((t10 + p0 + (1 << 19)) >> 20));
        out[1] = limit(range, static_cast<int>((t10 - p0 + (1 << 19)) >> 20));
    }
}

void jpeg_inverse_transform_1(JPEG_DECOMPRESS* d, JPEG_COMPONENT* c, const int16_t* in, JSAMPARRAY rows,
                              uint16_t column) {
    const int16_t d0 = static_cast<int16_t>(in[0] * c->multipliers[0]);
    // The sample is an eighth of the DC term, rounded: d0 = 100 gives 104 >> 3 = 13 and, with 128
    // added, 141.
    rows[0][column] = limit(d->range_limit, (d0 + 4) >> 3);
}
