// One input for the built-in tone lookups: a "TONE" section made of the
// input's chunks, each a length byte and that many bytes of chunk data (cut
// at the input's end), written as the loaded language pack; then every
// lookup over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes the pack into a scratch folder of this process and points the
// reader at it (once per process; the folder is removed at exit).
void srvtone_pack_fuzz_one(const std::uint8_t* data, std::size_t size);

// The input that makes the given chunks' data (each at most 255 bytes).
std::vector<std::uint8_t> srvtone_pack_fuzz_input(const std::vector<std::vector<std::uint8_t>>& chunks);
