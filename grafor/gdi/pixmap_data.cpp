/*
 * Validates palette chunks of the language pack, keeps their palettes in a table with one slot per
 * pixmap type, and draws pixmap resources with them. A caller finds the common and scheme chunks,
 * then loads both. Drawing later takes the slot for the resource's type when its header asks for a
 * palette. The slots are the state shared between loading and drawing, so a resource drawn before
 * a load gets no palette.
 */
#include "pixmap_data.h"

#include "SimTrace.h"
#include "pale_format.h"

namespace {

using namespace pale_format;

// The slots hold pointers into the chunks, not copies of the colours, so the chunk memory must
// stay in place until the slots are cleared or loaded again. A count of 0 marks an empty slot.
GDI_PALETTE g_slots[kPaletteSlots];

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Wraps to a huge value for a chunk shorter than its header, so the soundness check compares the
// lengths before calling this.
std::uint32_t DataLength(const std::uint8_t* chunk) { return ppm_chunk_length(chunk) - PPM_CHUNK_HEADER_SIZE; }

bool Drawable(std::uint8_t type) {
    return type == GDI_TYPE_MONO_VER || type == GDI_TYPE_RGB332 || type == GDI_TYPE_MONO_HOR ||
           type == GDI_TYPE_RGB444 || type == GDI_TYPE_ARGB4444;
}

// Fills the slots from a sound chunk's directory; empty entries keep the
// slot as it is.
void LoadFrom(const std::uint8_t* chunk) {
    const std::uint8_t* data = chunk + PPM_CHUNK_HEADER_SIZE;
    const std::uint8_t* dir = data + U16(data + kDirectoryOffsetOffset);
    for (unsigned slot = 0; slot < kPaletteSlots; ++slot) {
        const std::uint16_t count = U16(dir + slot * kDirectoryEntrySize);
        if (count == 0) continue;
        g_slots[slot] = GDI_PALETTE{count, data + U16(dir + slot * kDirectoryEntrySize + 2)};
    }
}

}  // namespace

bool pixmap_data_palette_chunk_sound(const std::uint8_t* chunk) {
    if (!chunk || ppm_chunk_length(chunk) < PPM_CHUNK_HEADER_SIZE) return false;
    const std::uint32_t length = DataLength(chunk);
    // The count and directory offset sit at bytes 32 to 35, so they may be read only after this
    // test.
    if (length < kColoursOffset) return false;
    const std::uint8_t* data = chunk + PPM_CHUNK_HEADER_SIZE;
    const std::uint32_t colours = U16(data + kColourCountOffset);
    const std::uint32_t dir = U16(data + kDirectoryOffsetOffset);
    // The sums use 32-bit values read from 16-bit fields and cannot wrap. 23 colours need 36 + 46
    // = 82 bytes.
    if (kColoursOffset + 2 * colours > length) return false;
    if (dir < kColoursOffset || dir + kPaletteSlots * kDirectoryEntrySize > length) return false;
    for (unsigned slot = 0; slot < kPaletteSlots; ++slot) {
        const std::uint32_t count = U16(data + dir + slot * kDirectoryEntrySize);
        const std::uint32_t offset = U16(data + dir + slot * kDirectoryEntrySize + 2);
        // The offset of an empty entry is ignored. A full palette of 256 colours at offset 200
        // needs 712 bytes.
        if (count > kMaxPaletteColours || (count && offset + 2 * count > length)) return false;
    }
    return true;
}

int pixmap_data_find_chunk(std::uint32_t tag, PPM_CURSOR* search, const std::uint8_t** position,
                           const std::uint8_t** chunk) {
    if (!search || !position || !chunk) return 0;
    const std::uint8_t* found = nullptr;
    if (tag == 1) {
        // Going on to the next chunk needs the current one as its starting point.
        if (!*chunk) return 0;
        found = ppm_find_chunk(search, position, kSectionId, *chunk, PPM_ID_NEXT, 0);
        // A zero tag is treated as the end of the walk.
        if (found && ppm_chunk_tag(found) == 0) found = nullptr;
    } else {
        *search = PPM_CURSOR{};
        *position = nullptr;
        found = ppm_find_chunk(search, position, kSectionId, nullptr, tag, 0);
    }
    if (!found) return 0;
    *chunk = found;
    return 1;
}

int pixmap_data_load_palettes(const std::uint8_t* section_chunk, const std::uint8_t* scheme_chunk) {
    // Both chunks are checked before the slots are cleared, so a damaged one cannot leave a
    // half-loaded table.
    if (!pixmap_data_palette_chunk_sound(section_chunk) || !pixmap_data_palette_chunk_sound(scheme_chunk)) {
        SimTraceWrite("pixmap palettes: a palette chunk is damaged, the palettes stay as they were\n");
        return 0;
    }
    pixmap_data_palettes_clear();
    LoadFrom(section_chunk);
    // The scheme goes second so that its palettes replace the common ones: a slot filled by both
    // ends with the scheme's, and one the scheme leaves empty keeps the common palette.
    if (scheme_chunk != section_chunk) LoadFrom(scheme_chunk);
    return 1;
}

const GDI_PALETTE* pixmap_data_palette(std::uint8_t type) {
    return type < kPaletteSlots && g_slots[type].count ? &g_slots[type] : nullptr;
}

void pixmap_data_palettes_clear() {
    for (GDI_PALETTE& slot : g_slots) slot = GDI_PALETTE{};
}

std::uint32_t pixmap_data_mask_size(const std::uint8_t* header) {
    const std::int16_t w = static_cast<std::int16_t>(U16(header)), h = static_cast<std::int16_t>(U16(header + 2));
    if (w <= 0 || h <= 0) return 0;
    return gdi_bitmap_size(GDI_TYPE_MONO_HOR, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
}

bool pixmap_data_sound(const std::uint8_t* header, std::uint32_t length) {
    if (!header || length < PIXMAP_DATA_HEADER_SIZE) return false;
    const std::int16_t w = static_cast<std::int16_t>(U16(header)), h = static_cast<std::int16_t>(U16(header + 2));
    const std::uint8_t type = header[7] & 0x7F;
    if ((header[6] & 0x7F) != 0 || !Drawable(type) || w <= 0 || h <= 0) return false;
    const std::uint32_t size = gdi_bitmap_size(type, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    // The size field may exceed what the geometry needs but not fall short. An RGB444 image of 10
    // x 4 needs 80 bytes, so `length` must be at least 88. The 64-bit sum cannot wrap.
    return U16(header + 4) >= size && std::uint64_t{PIXMAP_DATA_HEADER_SIZE} + size <= length;
}

// Takes no buffer length, so it cannot tell whether the pixels are all there; pixmap_data_sound
// makes that check.
int pixmap_data_draw(const std::uint8_t* header, const std::uint8_t* mask, GDI_DISPLAY* disp, GDI_CONTEXT ctx,
                     std::int16_t x, std::int16_t y, std::uint32_t) {
    if (!header) return 0;
    const std::uint8_t type = header[7] & 0x7F;
    if ((header[6] & 0x7F) != 0) {
        // No compression method is defined for these resources.
        SimTraceWrite("pixmap data: compressed resource not drawn\n");
        return 0;
    }
    const std::int16_t w = static_cast<std::int16_t>(U16(header)), h = static_cast<std::int16_t>(U16(header + 2));
    if (!Drawable(type) || w <= 0 || h <= 0 ||
        U16(header + 4) < gdi_bitmap_size(type, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)))
        return 0;
    // Replaces the caller's palette even when the slot is empty, which leaves a null palette.
    // Without the flag the caller's palette stays.
    if (header[7] & PIXMAP_DATA_USE_PALETTE) ctx.ptr_palette = pixmap_data_palette(type);
    const GDI_PIXMAP pixmap{type, w, h, header + PIXMAP_DATA_HEADER_SIZE};
    const GDI_PIXMAP mask_pixmap{GDI_TYPE_MONO_HOR, w, h, mask};
    // A null `mask` also removes a mask the caller had set in the context.
    ctx.mask = mask ? &mask_pixmap : nullptr;
    gdi_pixmap(disp, &ctx, &pixmap, x, y);
    return 1;
}
