// The JPEG stages of the image engine: the codec holder kept in a stage's
// state slot, the decoder stage (type 1) with the JPEG header parser of format
// detection, and the encoder stage (type 9).
#pragma once

#include <cstddef>

#include "jpeg_engine.h"

struct JPEG_DECOMPRESS;
struct JPEG_COMPRESS;
struct JPEG_ROW_TARGET;
struct JPEG_ROW_SOURCE;

// The parameter record the pipeline builds for a JPEG stage.
struct JPEG_STAGE_PARAMS {
    uint32_t mode;       // 0 encode, 1 decode
    uint32_t reduction;  // 0, 2, 4 or 8 (decode)
    uint8_t quality;     // 0..100 (encode; 0 means 80)
    uint32_t target_size;
};

// The pipeline builds the record as its own parameter records of the two
// JPEG stages, field for field.
static_assert(sizeof(JPEG_STAGE_PARAMS) == sizeof(IME_JPEG_PARAMS) &&
              offsetof(JPEG_STAGE_PARAMS, reduction) == offsetof(IME_JPEG_PARAMS, reduction) &&
              offsetof(JPEG_STAGE_PARAMS, quality) == offsetof(IME_JPEG_PARAMS, spare) &&
              offsetof(JPEG_STAGE_PARAMS, target_size) == offsetof(IME_JPEG_PARAMS, spare2));
static_assert(sizeof(JPEG_STAGE_PARAMS) == sizeof(IME_JPEG_ENCODER_PARAMS) &&
              offsetof(JPEG_STAGE_PARAMS, quality) == offsetof(IME_JPEG_ENCODER_PARAMS, quality));

// The stage's working settings (the holder's settings).
struct JPEG_STAGE_SETTINGS {
    uint8_t scale_code;  // 5 full size, 4 half, 3 quarter, 2 eighth
    uint8_t field1;
    uint8_t field2;
    uint32_t field3;
    uint16_t width;
    uint16_t height;
    uint8_t component_count;
};

// Holder `state` values of the decoder stage.
enum : uint32_t {
    JPEG_DEC_HEADER = 1,
    JPEG_DEC_SIZED = 2,
    JPEG_DEC_UNITS = 3,
    JPEG_DEC_DECODING = 5,
    JPEG_DEC_DONE = 7,
    JPEG_DEC_UNITS_FAILED = 9,
};

// Holder `state` values of the encoder stage.
enum : uint32_t {
    JPEG_ENC_CREATED = 1,
    JPEG_ENC_SET_UP = 2,
    JPEG_ENC_UNITS = 4,
    JPEG_ENC_ENCODING = 6,
    JPEG_ENC_DONE = 8,
};

struct JPEG_CODEC {
    uint32_t state;
    uint32_t mode;
    JPEG_DECOMPRESS* decompress;
    JPEG_COMPRESS* compress;
    JPEG_STAGE_SETTINGS* settings;
    JPEG_ROW_TARGET* row_target;
    JPEG_ROW_SOURCE* row_source;
    IME_STREAM* header_stream;
};

constexpr uint32_t JPEG_HEADER_WINDOW = 1969;

inline IME_RESULT jpeg_result(uint32_t step, uintptr_t value = 0) { return IME_RESULT{step, value}; }

// Holder operations.
int ime_jpeg_codec_new(JPEG_CODEC** slot, const JPEG_STAGE_PARAMS* params);
void ime_jpeg_codec_free(JPEG_CODEC** slot);
int ime_jpeg_decoder_prepare(JPEG_CODEC* holder);
IME_RESULT ime_jpeg_codec_start(const IME_CHUNK* window, IME_STAGE_IO* io, const JPEG_STAGE_PARAMS* params);
IME_RESULT ime_jpeg_params_check(const JPEG_STAGE_PARAMS* params);
void jpeg_dec_scale_set(JPEG_DECOMPRESS* d, const JPEG_STAGE_SETTINGS* settings);
void jpeg_dec_row_target_new(JPEG_CODEC* holder);
void ime_jpeg_decode_rows(IME_STAGE_IO* io);
void ime_jpeg_encode_rows(IME_STAGE_IO* io);

// Header parse of format detection (source kind 1): call kinds 1 to 3, and
// the signature check of kind 0.
IME_RESULT ime_jpeg_header_parse(const IME_CHUNK* piece, uint32_t call_kind, void** state);

// Decoder stage, type 1.
IME_RESULT ime_jpeg_dec_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_jpeg_dec_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_jpeg_dec_stage_destroy(IME_STAGE_IO* io);
IME_RESULT ime_jpeg_dec_stage_caps();

// Encoder stage, type 9.
IME_RESULT ime_jpeg_enc_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_jpeg_enc_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_jpeg_enc_stage_destroy(IME_STAGE_IO* io);
IME_RESULT ime_jpeg_enc_stage_caps();

extern const IME_STAGE_OPS ime_jpeg_dec_stage_ops;
extern const IME_STAGE_OPS ime_jpeg_enc_stage_ops;
