// The fonts of the language pack: one-bit glyphs rendered by FreeType from
// the DejaVu and Loma faces, with glyphs from GNU Unifont for the Arabic
// presentation forms DejaVu lacks and for the Chinese characters, and the
// Thai mark variants derived from Loma's marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ppm_writer.h"

namespace ppmgen {

struct FontSources {
    std::string dejavu_dir = "/usr/share/fonts/truetype/dejavu";
    std::string loma_dir = "/usr/share/fonts/opentype/tlwg";
    std::string unifont_hex = "/usr/share/unifont/unifont.hex";
};

// A glyph as the pack stores it: the ink's width, the bearings and
// cell-height rows of (width + 7) / 8 bytes.
struct FontGlyph {
    std::uint16_t code = 0;
    std::uint8_t width = 0;
    std::int8_t a = 0;
    std::int8_t c = 0;
    std::vector<std::uint8_t> rows;
};

struct FontBuild {
    std::string family;
    std::string style;
    std::uint8_t family_no = 0;
    std::uint8_t style_no = 0;
    std::uint8_t cell = 0;
    std::uint8_t ascent = 0;
    std::uint8_t chain_family = 0;
    std::uint8_t chain_style = 0;
    std::uint16_t type = 0;
    std::vector<FontGlyph> glyphs;  // sorted by code
};

// Renders every font of the pack; throws std::runtime_error when a source
// is missing.
std::vector<FontBuild> build_fonts(const FontSources& sources);

// The three chunks of a font (header, glyphs, code ranges), each with its
// 8-byte chunk header.
std::vector<Bytes> font_chunks(const FontBuild& font);

// The FreeType version as "major.minor.patch".
std::string freetype_version();

}  // namespace ppmgen
