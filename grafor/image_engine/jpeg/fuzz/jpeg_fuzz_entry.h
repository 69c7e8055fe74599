// One fuzz input through the JPEG decoder as the engine drives it: the header
// parser of format detection and the decoder stage, with the input split into
// chunks whose size the input's first byte chooses. Shared by the libFuzzer
// target and the test that replays its seeds.
#pragma once

#include <cstddef>
#include <cstdint>

int jpeg_fuzz_one(const uint8_t* data, size_t size);
