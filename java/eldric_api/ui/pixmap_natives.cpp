// The natives of Pixmap, Image and ImageDatabase, and the accessors the
// graphics natives reach a pixmap's pixels through.
#include "pixmap_access.h"
#include "ui_natives.h"

namespace eldric_ui {

int pixmap_data_type_get(kvm::Ref) { return -1; }

std::uint8_t* pixmap_buffer_get(kvm::Ref, std::uint8_t* type, PixmapPalette* palette) {
    if (type) *type = 0;
    if (palette) *palette = PixmapPalette{};
    return nullptr;
}

bool pixmap_size_get(kvm::Ref, std::int16_t* width, std::int16_t* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    return false;
}

const GDI_PIXMAP* pixmap_gdi_get(kvm::Ref, PixmapPalette* palette) {
    if (palette) *palette = PixmapPalette{};
    return nullptr;
}

bool pixmap_display_get(kvm::Ref, GDI_DISPLAY* display) {
    if (display) *display = GDI_DISPLAY{};
    return false;
}

bool pixmap_resource_get(kvm::Ref, PixmapResource* resource) {
    if (resource) *resource = PixmapResource{};
    return false;
}

void pixmap_natives_add(Tables&) {}

}  // namespace eldric_ui
