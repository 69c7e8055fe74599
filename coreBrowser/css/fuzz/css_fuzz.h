// Style sheets from bytes: the bytes arrive as a linked sheet in each of
// the four encodings, the loads that its @import rules and "url(" values
// start are answered with the same bytes (a few at most), every stored rule
// is matched against a small page and applied to a box with the default
// sheet after it, and the bytes are applied once more as a style
// attribute's declarations (read as UCS-2 with their terminator).
#pragma once

#include <cstddef>
#include <cstdint>

void css_fuzz_one(const std::uint8_t* data, std::size_t size);
