// What the decoder stages and header parsers share: the image facts a
// header parse hands out, the frame size a decoder's create reports, and
// the unit sizes with the output format and the source depth message.
#pragma once

#include <cstdint>

#include "ime_stage.h"

// A header parse's answer: (129, a new IME_IMAGE_INFO {width, height, 0,
// 2, 0, 0}), or (0, 1).
IME_RESULT ime_image_info(std::uint32_t width, std::uint32_t height);

// The frame record after a decoder has read its header: the image's size
// (the low 16 bits), at 0, 0, reaching the output at that size.
void ime_decoder_frame_size(IME_GLOBAL* global, std::uint32_t width, std::uint32_t height);

// A decoder's units: the output stream's format word becomes `format`,
// message 0x4001 (kind 3) tells the source depth unless one is queued, and
// the result is (132, a new IME_UNITS {in, out}), or (0, 1).
IME_RESULT ime_decoder_units(IME_GLOBAL* global, IME_STAGE_IO* io, std::uint32_t in, std::uint32_t out,
                             std::uint32_t format, std::uint32_t depth);

// (133, a new IME_CAPS), or (0, 1).
IME_RESULT ime_caps_of(std::uint32_t accept, std::uint32_t produce);

// Headers of the still formats with a size beyond 16 bits are refused
// before anything is sized from them (reason 13).
constexpr std::uint32_t IME_HEADER_EDGE_LIMIT = 0x10000;
