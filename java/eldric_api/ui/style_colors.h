// The colours of the Java UI: the system's colour converter from Java's RGB
// integers (0xRRGGBB) to the display colours of the graphics library, the
// way back, and what the drawing natives read of a ColorCtrl object
// (com/velto/mid/impl/ujx/ui/gdi/ColorCtrl). Java task only.
#pragma once

#include <cstdint>

#include "kvm.h"

namespace eldric_ui {

// Turns (display type, RGB integer) into a display colour of that type.
using ColorConverter = std::uint32_t (*)(std::uint8_t display_type, std::int32_t rgb);

// The RGB converter: the nearest colour of the type to R (bits 16-23),
// G (8-15) and B (0-7); type 10 is converted as type 0.
std::uint32_t rgb_color_convert(std::uint8_t display_type, std::int32_t rgb);
// The way back: (R << 16) | (G << 8) | B of a display colour (top byte 0).
std::int32_t color_to_rgb(std::uint8_t display_type, std::uint32_t colour);

// Registers the system's converter once: 0, or -1 when one is registered
// already (the first one stays) or the converter is null.
int color_converter_register(ColorConverter converter);
// The registered converter applied; the RGB converter while none is.
std::uint32_t color_convert(std::uint8_t display_type, std::int32_t rgb);
// Tests: no converter registered.
void color_converter_reset_for_test();

// Finds ColorCtrl's field records for the running VM (once per VM; ColorCtrl's
// own nativeInit does it first). It may load the class: a native calls it
// before it takes object references off its stack or out of fields. False
// when the class or a field is missing.
bool color_ctrl_fields_init();

// A ColorCtrl object as the drawing natives use it.
struct ColorCtrlState {
    std::uint16_t ink;          // fgColor converted for displayType
    std::uint16_t background;   // bgColor converted for displayType
    std::int32_t color_comp;    // colorComp as it is (1 copy, 256 transparent, 512 blend)
    std::int32_t blend_factor;  // blendFactor as it is
    std::uint8_t display_type;  // displayType as it is
};
// Reads the object's fields; false (nothing written) for a null object or
// one that is no ColorCtrl.
bool color_ctrl_read(kvm::Ref ctrl, ColorCtrlState* out);

}  // namespace eldric_ui
