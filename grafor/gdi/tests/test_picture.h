// The test picture: every primitive, mode word and thickness, the pack's
// information sign with its mask and scheme palette, plain pixmaps, a
// colour replacement and text in each font family, drawn into the LCD's
// record in the colours of the current scheme. Needs the fonts and the
// current scheme's palettes and animations loaded.
#pragma once

#include <cstdint>
#include <vector>

// Draws the picture into gdi_lcd_disp; false when the pack lacks a font or
// the information sign.
bool DrawTestPicture();

// The colours the scheme range (226 to 248) has in a scheme.
std::vector<std::uint16_t> SchemeColours(std::uint8_t scheme);
