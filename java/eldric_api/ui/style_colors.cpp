// The system's colour converter and the ColorCtrl fields the drawing
// natives read.
#include "style_colors.h"

#include <cstring>

#include "gdi.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

// One converter for the whole process, not tied to a VM. Null is a valid state: color_convert then
// falls back to rgb_color_convert.
ColorConverter g_converter = nullptr;

// Type 10 (colour bit and alpha bit) converts as plain monochrome.
std::uint8_t Effective(std::uint8_t type) { return type == GDI_TYPE_MONO_ALPHA ? GDI_TYPE_MONO_VER : type; }

// Types whose colours split into components (Java may name any byte).
bool Known(std::uint8_t type) { return type < GDI_TYPE_COUNT && type != GDI_TYPE_GREY2_VER; }

// Field offsets of ColorCtrl, valid only for the VM whose serial is in vm; 0 there means nothing
// has been looked up yet.
struct CtrlFields {
    std::uint32_t vm = 0;
    kvm::ClassInfo* cls = nullptr;
    std::uintptr_t fg = 0, bg = 0, comp = 0, blend = 0, type = 0;
};
CtrlFields g_ctrl;

// A null class counts as a missing field, and out is written only on success.
bool Offset(kvm::ClassInfo* c, const char* name, const char* signature, std::uintptr_t& out) {
    const kvm::FieldRecord* r = c ? kvm::vm_field_lookup(c, kvm::vm_name_type_key_get(name, signature)) : nullptr;
    if (!r) return false;
    out = kvm::vm_field_location(r);
    return true;
}

// Copies four bytes with memcpy, so the address needs no alignment. The caller must have ruled out
// a null object.
std::int32_t Word(kvm::Ref object, std::uintptr_t offset) {
    std::int32_t v;
    std::memcpy(&v, kvm::vm_object_address(object) + offset, 4);
    return v;
}

}  // namespace

// The shifts drop the top byte: 0x12FF8000 gives R 0xFF, G 0x80 and B 0x00, the same as
// 0x00FF8000.
std::uint32_t rgb_color_convert(std::uint8_t display_type, std::int32_t rgb) {
    const auto v = static_cast<std::uint32_t>(rgb);
    return gdi_rgb_to_color(Effective(display_type), static_cast<std::uint8_t>(v >> 16),
                            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

// A type that does not split into components gives 0, the same value as black, so a caller cannot
// tell the two apart.
std::int32_t color_to_rgb(std::uint8_t display_type, std::uint32_t colour) {
    const std::uint8_t type = Effective(display_type);
    if (!Known(type)) return 0;
    std::uint8_t r = 0, g = 0, b = 0;
    gdi_color_to_rgb(type, colour, &r, &g, &b);
    return static_cast<std::int32_t>(std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b);
}

int color_converter_register(ColorConverter converter) {
    if (!converter || g_converter) return -1;
    g_converter = converter;
    return 0;
}

std::uint32_t color_convert(std::uint8_t display_type, std::int32_t rgb) {
    return (g_converter ? g_converter : rgb_color_convert)(display_type, rgb);
}

void color_converter_reset_for_test() { g_converter = nullptr; }

bool color_ctrl_fields_init() {
    // A new VM has another serial, which makes the old class pointer and offsets stale and forces
    // a new lookup.
    if (g_ctrl.vm != 0 && g_ctrl.vm == kvm::vm_serial()) return true;
    CtrlFields f;
    f.cls = kvm::vm_class_get("com/velto/mid/impl/ujx/ui/gdi/ColorCtrl");
    if (!f.cls || !Offset(f.cls, "fgColor", "I", f.fg) || !Offset(f.cls, "bgColor", "I", f.bg) ||
        !Offset(f.cls, "colorComp", "I", f.comp) || !Offset(f.cls, "blendFactor", "I", f.blend) ||
        !Offset(f.cls, "displayType", "B", f.type))
        return false;
    // The record is built in a local and copied when complete, so a failed lookup leaves g_ctrl as
    // it was and the next call tries again.
    f.vm = kvm::vm_serial();
    g_ctrl = f;
    return true;
}

bool color_ctrl_read(kvm::Ref ctrl, ColorCtrlState* out) {
    if (!ctrl || !out || !color_ctrl_fields_init()) return false;
    // A subclass is a ColorCtrl too: its fields lie where ColorCtrl's do.
    kvm::ClassInfo* c = kvm::vm_object_class(ctrl);
    // The class pointer settles the usual case. Another class must resolve the same five names to
    // the very offsets cached for ColorCtrl, because the reads below use those.
    if (c != g_ctrl.cls) {
        std::uintptr_t fg = 0, bg = 0, comp = 0, blend = 0, type = 0;
        if (!Offset(c, "fgColor", "I", fg) || !Offset(c, "bgColor", "I", bg) || !Offset(c, "colorComp", "I", comp) ||
            !Offset(c, "blendFactor", "I", blend) || !Offset(c, "displayType", "B", type) || fg != g_ctrl.fg ||
            bg != g_ctrl.bg || comp != g_ctrl.comp || blend != g_ctrl.blend || type != g_ctrl.type)
            return false;
    }
    // displayType is a byte field but is read as a word and narrowed. The raw value goes out, so
    // type 10 stays 10 here and is folded to 0 only inside rgb_color_convert.
    const auto type = static_cast<std::uint8_t>(Word(ctrl, g_ctrl.type));
    out->display_type = type;
    out->ink = static_cast<std::uint16_t>(color_convert(type, Word(ctrl, g_ctrl.fg)));
    out->background = static_cast<std::uint16_t>(color_convert(type, Word(ctrl, g_ctrl.bg)));
    out->color_comp = Word(ctrl, g_ctrl.comp);
    out->blend_factor = Word(ctrl, g_ctrl.blend);
    return true;
}

}  // namespace eldric_ui
