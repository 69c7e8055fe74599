// One input for the animation widget's script interpreter: the data of an
// animation table chunk as a language pack may carry it (any file can be
// one). A table the loader accepts is installed, and an animation widget
// over each of its first animations runs the initial pass of its script at
// construction and again when stopped.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many animations ran.
unsigned anim_fuzz_one(const std::uint8_t* data, std::size_t size);
