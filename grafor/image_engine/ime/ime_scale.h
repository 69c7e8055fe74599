// The scaler stage (stage type 8): nearest-neighbour resizing of decoded
// rows to the target size, in the layout it receives (RGB, RGB with alpha,
// grey, or planar YUV 4:4:4, 4:2:2, 4:2:0, each with an optional alpha
// plane), keeping the aspect ratio or not by the fit mode. Frame rectangles
// of an animation are mapped onto the scaled canvas. Positions are 4.12
// fixed point.
#pragma once

#include <cstdint>

#include "ime_stage.h"

// Fit modes (tag 9).
enum : std::uint32_t {
    IME_FIT_WIDTH = 1,    // the horizontal ratio for both axes
    IME_FIT_HEIGHT = 2,   // the vertical ratio for both axes
    IME_FIT_INSIDE = 3,   // the smaller ratio for both axes
    IME_FIT_COVER = 4,    // the larger ratio for both axes
};

IME_RESULT ime_scale_stage_create(IME_GLOBAL* global, void* params, IME_STAGE_IO* io);
IME_RESULT ime_scale_stage_process(IME_GLOBAL* global, IME_STAGE_IO* io);
IME_RESULT ime_scale_stage_destroy(IME_STAGE_IO* io);
IME_RESULT ime_scale_stage_capabilities();
