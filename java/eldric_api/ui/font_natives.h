// What the other natives use of Java's fonts: the phone font behind the
// handle a Font object keeps in nativeData (and Font's statics
// midpSmallData, midpMediumData, midpLargeData), and a Font object's font
// and type read in one go.
//
// Handles of fonts are of kind kFont; each phone font record has one handle
// for the life of the process, so handles stay valid across VMs.
#pragma once

#include <cstdint>

#include "font.h"
#include "kvm.h"

namespace eldric_ui {

// The bit of a Font's fontType (and of a vendor font style) that underlines.
constexpr std::int32_t kFontUnderline = 8;

// The phone font of a handle; null for 0, a freed or made-up handle, or one
// of another kind.
const gdi_font_record* font_record_get(std::int32_t handle);

// The handle of a phone font (0 for null).
std::int32_t font_handle_of(const gdi_font_record* font);

// A Font object's phone font (nativeData) and type word (fontType).
struct FontFields {
    const gdi_font_record* font = nullptr;  // null for a null object or a bad handle
    std::int32_t type = 0;
};
// Reads the fields of a Font object (rooted or just popped); allocates
// nothing, so it may run between popping and pushing.
FontFields font_fields_get(kvm::Ref font);

}  // namespace eldric_ui
