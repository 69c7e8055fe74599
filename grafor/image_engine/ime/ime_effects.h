// Picture effects the output stage runs over its input rows in place before
// writing them: automatic levels with a saturation boost (type 0) and 4-bit
// error-diffusion dithering (type 1), kept in a chain sorted by type.
#pragma once

#include <cstdint>

#include "ime_stage.h"

enum : std::uint32_t {
    IME_EFFECT_LEVELS = 0,
    IME_EFFECT_DITHER = 1,
    IME_EFFECT_TYPES = 2,
};

// What every effect is made for: the picture's size and pixel format.
struct IME_EFFECT_SETTINGS {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;
};

struct IME_EFFECT {
    std::uint32_t type;
    void* state;
    std::uintptr_t spare;
    const void* params;
};

struct IME_EFFECT_CHAIN {
    std::uint32_t height;
    std::uint32_t width;
    std::uint32_t rows_total;  // most rows one run may take
    IME_EFFECT_SETTINGS settings;
    IME_NODE* effects;  // data: IME_EFFECT, ascending type
};

struct IME_EFFECT_OPS {
    // 1, 132 with a units record when the effect must see more at once, or 0.
    IME_RESULT (*create)(const IME_EFFECT_SETTINGS* settings, const void* params, void** state);
    IME_RESULT (*process)(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rows, void* state);
    IME_RESULT (*reset)(std::uint32_t width, std::uint32_t height, void* state);
    IME_RESULT (*destroy)(void** state);
};
extern const IME_EFFECT_OPS ime_effect_table[IME_EFFECT_TYPES];

IME_RESULT ime_effect_chain_new(const IME_EFFECT_SETTINGS* settings, IME_EFFECT_CHAIN** slot);
// Any failure takes the whole chain down and empties the slot.
IME_RESULT ime_effect_add(std::uint32_t type, const void* params, IME_EFFECT_CHAIN** slot);
IME_RESULT ime_effect_remove(std::uint32_t type, IME_EFFECT_CHAIN** slot);
// Each effect in order over the same rows; the result of the last one run.
IME_RESULT ime_effect_chain_run(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rows,
                                std::uint32_t unused, IME_EFFECT_CHAIN* chain);
// At each frame start with the frame's unclipped size.
IME_RESULT ime_effect_chain_reset(std::uint32_t width, std::uint32_t height, IME_EFFECT_CHAIN** slot);
IME_RESULT ime_effect_chain_free(IME_EFFECT_CHAIN** slot);

// ---- Automatic levels ----
struct IME_LEVELS_STATE {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t frame_width;
    std::uint32_t frame_height;
    std::uint32_t rows_done;
    std::uint32_t saturation;           // in 32nds
    std::uint32_t histogram[256 * 3];   // bin-major: bin * 3 + channel
    std::uint8_t levels[256 * 3];
    std::uint32_t has_alpha;
};

IME_RESULT ime_levels_create(const IME_EFFECT_SETTINGS* settings, const void* params, void** state);
IME_RESULT ime_levels_process(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rows, void* state);
IME_RESULT ime_levels_reset(std::uint32_t width, std::uint32_t height, void* state);
IME_RESULT ime_levels_destroy(void** state);

// ---- Dither ----
// Bits of red, green, blue and alpha (4 each) and the target format (13).
struct IME_DITHER_PARAMS {
    std::uint32_t bits[4];
    std::uint32_t target_format;
};

struct IME_DITHER_STATE {
    std::uint32_t target_format;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t frame_width;
    std::uint32_t frame_height;
    std::uint32_t channels;
    std::uint32_t bits[4];
    std::int32_t* rows[4][3];  // three error rows of width + 4 entries a channel
    std::int32_t* current[4];
    std::int32_t* next[4];
    std::uint32_t rows_done;
};

IME_RESULT ime_dither_create(const IME_EFFECT_SETTINGS* settings, const void* params, void** state);
IME_RESULT ime_dither_process(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rows, void* state);
IME_RESULT ime_dither_reset(std::uint32_t width, std::uint32_t height, void* state);
IME_RESULT ime_dither_destroy(void** state);
