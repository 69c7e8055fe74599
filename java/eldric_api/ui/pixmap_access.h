// What the graphics natives reach of a Java Pixmap
// (com/velto/mid/impl/ujx/ui/gdi/Pixmap): its pixels, size and kind, as the
// graphics library's records. Java task only; every pointer handed out is
// valid until the next allocation of the VM (the collector may move the
// pixmap's array), so callers fetch it again at every drawing call.
//
// A pixmap's nativeData (a short array) by its dataType:
//   0 pixels of its own: bytes 0-1 the palette word, byte 2 the palette
//     byte, byte 3 the display type, the pixels from byte 4 (two bytes a
//     pixel, row after row);
//   1 the system pixmap, 8 shorts: bytes 0-3 a handle of the display
//     bridge's canvas, 4-7 zero, 8-9 its width, 10-11 its height, byte 12
//     its display type;
//   2 a built-in picture, 6 shorts: bytes 0-3 a handle of the picture
//     resource, 4-7 a handle of its mask (0 for none).
#pragma once

#include <cstdint>

#include "gdi.h"
#include "kvm.h"

namespace eldric_ui {

// Pixmap.dataType values.
constexpr int kPixmapTypePixels = 0;
constexpr int kPixmapTypeSystem = 1;
constexpr int kPixmapTypePpmAnimation = 2;  // JAVA_PIXMAP_TYPE_PPM_ANIMATION

// Bytes before the pixels in a pixmap of its own.
constexpr std::uint32_t kPixmapHeaderBytes = 4;

// The palette record of a pixmap: {0, palette word, palette byte} for a
// pixmap of its own, all zero otherwise. The phone's Java pixmaps carry no
// palette (a zero palette word), so a drawing context takes none.
struct PixmapPalette {
    std::uint32_t zero;
    std::uint16_t word;
    std::uint8_t byte;
};

// A built-in picture: its resource (8-byte header and data) and its mask
// (null when it has none).
struct PixmapResource {
    const std::uint8_t* image;
    const std::uint8_t* mask;
};

// The dataType field of a pixmap; -1 for null.
int pixmap_data_type_get(kvm::Ref pixmap);

// The pixel buffer: for dataType 0 the address of byte 4 of nativeData
// (*type = byte 3, *palette from bytes 0-2); for dataType 1 the canvas
// buffer of the display bridge (*type = byte 12, *palette zeroed). Null
// (and *type 0, *palette zeroed) for a null pixmap, a null nativeData, an
// array too short for width x height pixels, a canvas that is gone, or any
// other dataType. `type` and `palette` may be null.
std::uint8_t* pixmap_buffer_get(kvm::Ref pixmap, std::uint8_t* type, PixmapPalette* palette);

// The width and height fields; false (both 0) for a null pixmap.
bool pixmap_size_get(kvm::Ref pixmap, std::int16_t* width, std::int16_t* height);

// One shared GDI_PIXMAP {type, width, height, buffer} of the pixmap's
// pixels, and the palette record (may be null); null when the pixmap has no
// buffer. Overwritten by the next call. For the system pixmap the size is
// the canvas's (its buffer's rows), not the zone's of the width and height
// fields.
const GDI_PIXMAP* pixmap_gdi_get(kvm::Ref pixmap, PixmapPalette* palette);

// The pixmap as a display record (buffer, size, type) for the graphics
// library's drawing and copies, sized as pixmap_gdi_get's; false (the
// record zeroed) when it has no buffer.
bool pixmap_display_get(kvm::Ref pixmap, GDI_DISPLAY* display);

// For dataType 2: the picture resource and its mask; false (both null)
// otherwise or when the handles are not good.
bool pixmap_resource_get(kvm::Ref pixmap, PixmapResource* resource);

}  // namespace eldric_ui
