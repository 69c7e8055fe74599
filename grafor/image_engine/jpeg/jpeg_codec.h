// The JPEG codec of the image engine: records and operations shared by the
// decoder and the encoder (memory manager, tables, components, status word)
// and the utilities of both sides.
//
// The codec never unwinds: an operation that meets a problem records it in
// the object's status word and returns; every caller tests the status after
// each call. Status 7 means "more input needed": the same call is repeated
// when more input has arrived.
#pragma once

#include <cstdint>

#include "jpeg_engine.h"

enum : uint32_t {
    JPEG_STATUS_NONE = 0,
    JPEG_STATUS_BAD_DATA = 1,     // unsupported or invalid data or call
    JPEG_STATUS_BAD_ORDER = 2,    // finish too early or in a wrong state; bad Huffman code
    JPEG_STATUS_NO_MEMORY = 3,    // budget or heap exhausted
    JPEG_STATUS_BAD_STATE = 4,    // wrong state; restart marker out of sequence
    JPEG_STATUS_ENC_FINISH = 5,   // encoder finish before the last row, or a failed flush
    JPEG_STATUS_ENC_LAYOUT = 6,   // encoder input layout above 3
    JPEG_STATUS_SUSPENDED = 7,    // more input needed
    JPEG_STATUS_OUTPUT_FULL = 8,  // the output stream is full
};

enum : int { JPEG_POOL_PERMANENT = 0, JPEG_POOL_IMAGE = 1 };

// The whole working storage of one codec object is charged here.
constexpr uint32_t JPEG_MEMORY_BUDGET = 65536;
constexpr uint32_t JPEG_MEMORY_LARGEST = 69984;  // largest single request
constexpr uint32_t JPEG_MEMORY_RECORD_CHARGE = 56;
constexpr uint32_t JPEG_MEMORY_HEADER = 16;

constexpr int JPEG_MAX_COMPONENTS = 3;
constexpr int JPEG_MAX_BLOCKS_IN_MCU = 10;
constexpr int JPEG_MAX_SCAN_COMPONENTS = 4;
constexpr int JPEG_MAX_DIMENSION = 65500;

using JSAMPROW = uint8_t*;
using JSAMPARRAY = JSAMPROW*;
using JBLOCK = int16_t[64];

struct JPEG_COMMON;

struct JPEG_MEM_BLOCK {
    JPEG_MEM_BLOCK* next;
    uint32_t size;
    uint32_t zero;
};
static_assert(sizeof(JPEG_MEM_BLOCK) == JPEG_MEMORY_HEADER);

struct JPEG_MEMORY {
    void* (*alloc_small)(JPEG_COMMON* ctx, int pool, uint32_t size);
    void* (*alloc_large)(JPEG_COMMON* ctx, int pool, uint32_t size);
    JSAMPARRAY (*alloc_rows)(JPEG_COMMON* ctx, int pool, uint16_t samples_per_row, uint16_t rows);
    void (*free_pool)(JPEG_COMMON* ctx, int pool);
    void (*destroy)(JPEG_COMMON* ctx);
    JPEG_MEM_BLOCK* pools[2];
    uint32_t total;
};

// The fields both codec objects begin with.
struct JPEG_COMMON {
    JPEG_MEMORY* memory;
    uint32_t is_decoder;
    int16_t global_state;
    uint32_t status;
};

struct JPEG_QUANT_TABLE {
    uint16_t values[64];  // natural order
    uint32_t written;
};
static_assert(sizeof(JPEG_QUANT_TABLE) == 132);

struct JPEG_HUFF_TABLE {
    uint8_t counts[17];  // counts[l]: codes of length l, 1..16
    uint8_t symbols[256];
    uint32_t written;
};
static_assert(sizeof(JPEG_HUFF_TABLE) == 280);

struct JPEG_COMPONENT {
    uint16_t id;
    uint16_t index;
    uint16_t h_factor, v_factor;
    uint16_t quant_table_no;
    uint16_t dc_table_no, ac_table_no;
    uint16_t width_in_blocks, height_in_blocks;
    int16_t scaled_size;
    uint16_t scaled_width, scaled_height;
    uint32_t needed;
    uint16_t mcu_width, mcu_height, mcu_blocks, mcu_sample_width;
    int16_t last_col_width, last_row_height;
    JPEG_QUANT_TABLE* quant_table;  // latched for the image being decoded
    int16_t* multipliers;           // 64 values, natural order
};

// T.81 zig-zag order: natural index of the k-th coefficient; 16 entries of
// 63 follow so that a run past the block end in corrupt data stays inside.
extern const int jpeg_natural_order[80];

// Fixed-point scale factors of the fast (Arai-Agui-Nakajima) transforms,
// 16384 x f(row) x f(column), natural order.
extern const int16_t jpeg_aan_scales[64];

// Memory manager (one per codec object).
void jpeg_mem_init(JPEG_COMMON* ctx);
void* jpeg_mem_alloc(JPEG_COMMON* ctx, int pool, uint32_t size);
JSAMPARRAY jpeg_mem_alloc_rows(JPEG_COMMON* ctx, int pool, uint16_t samples_per_row, uint16_t rows);
void jpeg_mem_free_pool(JPEG_COMMON* ctx, int pool);
void jpeg_mem_destroy(JPEG_COMMON* ctx);

// Utilities.
uint32_t jpeg_ceil_div(uint32_t a, uint32_t b);
uint32_t jpeg_round_up(uint32_t a, uint32_t b);
void jpeg_copy_rows(JSAMPARRAY source, int source_index, JSAMPARRAY dest, int dest_index, int rows, uint32_t samples);
void jpeg_zero(void* area, uint32_t length);
void jpeg_copy_bytes(void* dest, const void* source, uint32_t length);

// Shared by decoder and encoder.
void jpeg_codec_abort(JPEG_COMMON* ctx);
void jpeg_codec_destroy(JPEG_COMMON* ctx);
JPEG_QUANT_TABLE* jpeg_quant_table_new(JPEG_COMMON* ctx);
JPEG_HUFF_TABLE* jpeg_huff_table_new(JPEG_COMMON* ctx);

// Allocation of a record of type T from a pool (null with status 3).
template <typename T>
T* jpeg_new(JPEG_COMMON* ctx, int pool, uint32_t count = 1) {
    return static_cast<T*>(ctx->memory->alloc_small(ctx, pool, static_cast<uint32_t>(sizeof(T) * count)));
}
