// One input for the readers of the pack's resources: the font chunks with
// glyph lookups and drawing, a palette chunk with palette loading, an
// animation table with every picture drawn. The first byte chooses the
// reader; the rest becomes the chunks' data (a font's three chunks split by
// two 32-bit lengths that lead the rest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint8_t kFuzzFont = 0;
constexpr std::uint8_t kFuzzPalette = 1;
constexpr std::uint8_t kFuzzAnimation = 2;

void resource_fuzz_one(const std::uint8_t* data, std::size_t size);

// Inputs from chunks of a pack: a font's three chunks, a palette chunk, an
// animation table (each chunk with its 8-byte header).
std::vector<std::uint8_t> resource_fuzz_font_input(const std::uint8_t* header, const std::uint8_t* glyphs,
                                                   const std::uint8_t* ranges);
std::vector<std::uint8_t> resource_fuzz_chunk_input(std::uint8_t kind, const std::uint8_t* chunk);
