// UI pixmap resources and the pixmap palettes of the language pack.
//
// A resource is an 8-byte header and its pixel data: bytes 0-1 width (i16),
// 2-3 height (i16), 4-5 the data's size, 6 compression (low 7 bits; 0
// none), 7 pixmap type with bit 7 set when the loaded palette of that type
// is to be used; the data from byte 8. Its optional mask is one-bit
// horizontal data of the image's size.
#pragma once

#include <cstdint>

#include "gdi.h"
#include "language_pack.h"

constexpr unsigned PIXMAP_DATA_HEADER_SIZE = 8;
constexpr std::uint8_t PIXMAP_DATA_USE_PALETTE = 0x80;

// Looks a chunk up in the palette section: `tag` "COMM" finds the common
// chunk from the start, 1 the chunk after *chunk. `search` and `position`
// (the section) are the walk's state, kept by the caller between calls.
// Returns 1 and sets *chunk when there is one, else 0.
int pixmap_data_find_chunk(std::uint32_t tag, PPM_CURSOR* search, const std::uint8_t** position,
                           const std::uint8_t** chunk);

// Loads the 14 pixmap palette slots (one per pixmap type) from a palette
// section's common chunk and a scheme chunk (the common chunk again for
// scheme 1): the scheme's palettes, else the common ones. A chunk that is
// not sound leaves the slots as they were; returns 1 when loaded, else 0.
int pixmap_data_load_palettes(const std::uint8_t* section_chunk, const std::uint8_t* scheme_chunk);
// Checks a palette chunk (its 8-byte header and data) as the loader does.
bool pixmap_data_palette_chunk_sound(const std::uint8_t* chunk);
// The loaded palette of a pixmap type, null when its slot is empty.
const GDI_PALETTE* pixmap_data_palette(std::uint8_t type);
// Empties every slot.
void pixmap_data_palettes_clear();

// Draws a resource (header, then data) with its optional mask at (x, y)
// through a copy of the context; 1 when drawn, 0 when the header is not
// drawable (a compressed or unknown form).
int pixmap_data_draw(const std::uint8_t* header, const std::uint8_t* mask, GDI_DISPLAY* disp, GDI_CONTEXT ctx,
                     std::int16_t x, std::int16_t y, std::uint32_t flags);
// True when a header describes a drawable resource (uncompressed, of type
// 0, 3, 5, 8 or 9, not empty) whose data fit in `length` bytes from the
// header on.
bool pixmap_data_sound(const std::uint8_t* header, std::uint32_t length);
// Bytes of the one-bit mask of a resource of the header's size.
std::uint32_t pixmap_data_mask_size(const std::uint8_t* header);
