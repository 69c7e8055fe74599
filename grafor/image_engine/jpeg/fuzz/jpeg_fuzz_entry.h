// One fuzz input through the JPEG decoder: format detection (call kinds 1 and
// 2) and ime_open/ime_process with source kind 1 or 6, and the decoder stage
// driven on its own to the end of its rows, with the input split into chunks
// whose size the input's first byte chooses. Shared by the libFuzzer target
// and the test that replays its seeds; the phone memory must be started.
#pragma once

#include <cstddef>
#include <cstdint>

int jpeg_fuzz_one(const uint8_t* data, size_t size);
