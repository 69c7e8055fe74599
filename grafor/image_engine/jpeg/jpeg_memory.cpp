// Memory of a codec object: two pools (permanent and image) on the general
// heap within a budget of 64 KiB, and the utilities shared by both sides.
#include <cstdlib>
#include <cstring>

#include "jpeg_codec.h"

// Maps zigzag positions to row-by-row ones. The 16 extra entries catch a run of zeros in damaged
// data that goes past the block: from position 63 a run of 15 reaches 78, which still maps to 63.
const int jpeg_natural_order[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

// Products of the AAN row and column factors, scaled by 16384. Entry 9 is 1.38704 squared times
// 16384, or 31521, which still fits in 16 bits.
const int16_t jpeg_aan_scales[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
    17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
    25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
    4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
    8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247,
};

namespace {

void* fail(JPEG_COMMON* ctx) {
    ctx->status = JPEG_STATUS_NO_MEMORY;
    return nullptr;
}

}  // namespace

void jpeg_mem_init(JPEG_COMMON* ctx) {
    // calloc leaves both pool lists empty. The record itself lies outside the pools, so
    // jpeg_mem_destroy frees it separately.
    auto* m = static_cast<JPEG_MEMORY*>(std::calloc(1, sizeof(JPEG_MEMORY)));
    if (!m) {
        ctx->status = JPEG_STATUS_NO_MEMORY;
        ctx->memory = nullptr;
        return;
    }
    m->alloc_small = jpeg_mem_alloc;
    m->alloc_large = jpeg_mem_alloc;
    m->alloc_rows = jpeg_mem_alloc_rows;
    m->free_pool = jpeg_mem_free_pool;
    m->destroy = jpeg_mem_destroy;
    m->total = JPEG_MEMORY_RECORD_CHARGE;
    ctx->memory = m;
}

void* jpeg_mem_alloc(JPEG_COMMON* ctx, int pool, uint32_t size) {
    JPEG_MEMORY* m = ctx->memory;
    if (!m || pool < 0 || pool > 1) return fail(ctx);
    // Tested before rounding, so a huge size can't wrap in jpeg_round_up. The 64-bit sum in the
    // next test can't wrap either.
    if (size > JPEG_MEMORY_LARGEST) return fail(ctx);
    if (static_cast<uint64_t>(size) + m->total > JPEG_MEMORY_BUDGET) return fail(ctx);
    size = jpeg_round_up(size, 8);
    auto* block = static_cast<JPEG_MEM_BLOCK*>(std::malloc(size + JPEG_MEMORY_HEADER));
    if (!block) return fail(ctx);
    // Charged after malloc has succeeded, with the same amount that jpeg_mem_free_pool takes off
    // again.
    m->total += size + JPEG_MEMORY_HEADER;
    block->next = m->pools[pool];
    block->size = size;
    block->zero = 0;
    m->pools[pool] = block;
    // The caller gets the address behind the header and must not pass it to free; blocks are
    // released by pool.
    return reinterpret_cast<uint8_t*>(block) + JPEG_MEMORY_HEADER;
}

// Allocates the list of row pointers, then the rows in chunks of as many whole rows as one block
// may hold. Rows of different chunks aren't adjacent, so reach them through the list. After a
// failure, the blocks already made stay in the pool until it is freed.
JSAMPARRAY jpeg_mem_alloc_rows(JPEG_COMMON* ctx, int pool, uint16_t samples_per_row, uint16_t rows) {
    if (samples_per_row == 0) return static_cast<JSAMPARRAY>(fail(ctx));
    uint32_t per_chunk = JPEG_MEMORY_LARGEST / samples_per_row;
    if (per_chunk < 1) return static_cast<JSAMPARRAY>(fail(ctx));
    if (per_chunk > rows) per_chunk = rows;
    auto* list = static_cast<JSAMPARRAY>(jpeg_mem_alloc(ctx, pool, static_cast<uint32_t>(rows * sizeof(JSAMPROW))));
    if (ctx->status) return nullptr;
    uint32_t done = 0;
    while (done < rows) {
        const uint32_t n = per_chunk < rows - done ? per_chunk : rows - done;
        auto* chunk = static_cast<uint8_t*>(jpeg_mem_alloc(ctx, pool, n * samples_per_row));
        if (ctx->status) return nullptr;
        for (uint32_t i = 0; i < n; ++i) list[done + i] = chunk + i * samples_per_row;
        done += n;
    }
    return list;
}

void jpeg_mem_free_pool(JPEG_COMMON* ctx, int pool) {
    JPEG_MEMORY* m = ctx->memory;
    if (!m || pool < 0 || pool > 1) return;
    JPEG_MEM_BLOCK* b = m->pools[pool];
    while (b) {
        // Read before the block is freed, since the link lies inside it.
        JPEG_MEM_BLOCK* next = b->next;
        m->total -= b->size + JPEG_MEMORY_HEADER;
        std::free(b);
        b = next;
    }
    m->pools[pool] = nullptr;
}

void jpeg_mem_destroy(JPEG_COMMON* ctx) {
    if (!ctx->memory) return;
    jpeg_mem_free_pool(ctx, JPEG_POOL_IMAGE);
    jpeg_mem_free_pool(ctx, JPEG_POOL_PERMANENT);
    std::free(ctx->memory);
    // Makes a second call do nothing.
    ctx->memory = nullptr;
}

// Rounds up: 101 samples in blocks of 8 give (101 + 7) / 8 = 13. b must not be 0.
uint32_t jpeg_ceil_div(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

uint32_t jpeg_round_up(uint32_t a, uint32_t b) {
    a += b - 1;
    // a already includes b - 1 here: 13 with 8 becomes 20, and 20 - 4 = 16.
    return a - a % b;
}

void jpeg_copy_rows(JSAMPARRAY source, int source_index, JSAMPARRAY dest, int dest_index, int rows,
                    uint32_t samples) {
    for (int i = 0; i < rows; ++i) std::memcpy(dest[dest_index + i], source[source_index + i], samples);
}

void jpeg_zero(void* area, uint32_t length) { std::memset(area, 0, length); }

void jpeg_copy_bytes(void* dest, const void* source, uint32_t length) { std::memcpy(dest, source, length); }

// Frees the image pool and keeps the permanent one, so the codec object and its tables can serve
// another image.
void jpeg_codec_abort(JPEG_COMMON* ctx) {
    if (ctx->memory) ctx->memory->free_pool(ctx, JPEG_POOL_IMAGE);
    ctx->global_state = ctx->is_decoder ? 200 : 100;
}

void jpeg_codec_destroy(JPEG_COMMON* ctx) {
    if (ctx->memory) ctx->memory->destroy(ctx);
    ctx->memory = nullptr;
    ctx->global_state = 0;
}

// Allocated from the permanent pool, so the table outlives jpeg_codec_abort. The values are left
// for the caller to fill.
JPEG_QUANT_TABLE* jpeg_quant_table_new(JPEG_COMMON* ctx) {
    auto* t = jpeg_new<JPEG_QUANT_TABLE>(ctx, JPEG_POOL_PERMANENT);
    if (t) t->written = 0;
    return t;
}

JPEG_HUFF_TABLE* jpeg_huff_table_new(JPEG_COMMON* ctx) {
    auto* t = jpeg_new<JPEG_HUFF_TABLE>(ctx, JPEG_POOL_PERMANENT);
    if (t) t->written = 0;
    return t;
}
