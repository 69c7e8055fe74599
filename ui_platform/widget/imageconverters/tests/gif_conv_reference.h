// The GIF decoder's former path, kept for the tests: the frames and answers
// the decoder must give.
#pragma once

#include <cstdint>

#include "gifconv.h"

int gif_decode_reference(const std::uint8_t* src, std::uint32_t size, GIF_PUBLIC* out, std::uint16_t wanted);
