// One fuzz input through a still-image decoder (PNG, BMP, WBMP or OTA
// bitmap): format detection with call kinds 1 and 2, and ime_open and
// ime_process as a phone caller drives them, the input split into pieces
// whose size its first byte chooses. Shared by the libFuzzer targets and
// the tests that replay their seeds; the phone memory must be started.
// Aborts when the engine keeps a block it allocated.
#pragma once

#include <cstddef>
#include <cstdint>

int ime_decoder_fuzz_one(const std::uint8_t* data, std::size_t size, std::uint32_t source_kind);
