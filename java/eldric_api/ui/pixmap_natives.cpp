// The natives of Pixmap and the accessors the graphics natives reach a
// pixmap's pixels through. A pixmap's pixels are in its own short array
// (after a 4-byte header), in the display bridge's canvas, or in a built-in
// picture; nativeData keeps handles for the last two, never addresses.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gdi.h"
#include "java_display.h"
#include "pixmap_access.h"
#include "pixmap_internal.h"
#include "ui_natives.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace pixmap_detail {

namespace {

Layout g_layout;

// What a handle of ours stands for: the canvas, or a picture's resource or
// mask. The handles live as long as the process (there are 23 of them), so
// a handle read from any VM's pixmap resolves through the current state.
struct Target {
    int picture;  // -1: the canvas
    bool mask;
};
Target g_canvas_target{-1, false};
Target g_picture_targets[kPictureCount][2];
std::uint32_t g_canvas_handle = 0;
std::uint32_t g_picture_handles[kPictureCount][2] = {};

}  // namespace

const std::uint32_t kPictureIds[kPictureCount] = {0x80000088, 0x800000B1, 0x800000B9, 0x800000BE,
                                                  0x800000B8, 0x800000C0, 0x80000085, 0x80000075,
                                                  0x80000076, 0x8000007F, 0x80000080};

bool Offset(kvm::ClassInfo* c, const char* name, const char* signature, std::uintptr_t& out) {
    const kvm::FieldRecord* r = c ? kvm::vm_field_lookup(c, kvm::vm_name_type_key_get(name, signature)) : nullptr;
    if (!r) return false;
    out = kvm::vm_field_location(r);
    return true;
}

const Layout* Fields() {
    if (g_layout.vm == kvm::vm_serial() && g_layout.vm != 0) return &g_layout;
    Layout l;
    kvm::ClassInfo* pixmap = kvm::vm_class_get("com/velto/mid/impl/ujx/ui/gdi/Pixmap");
    l.short_array = kvm::vm_primitive_array_class_get('S');
    if (!pixmap || !l.short_array || !Offset(pixmap, "nativeData", "[S", l.native_data) ||
        !Offset(pixmap, "width", "S", l.width) || !Offset(pixmap, "height", "S", l.height) ||
        !Offset(pixmap, "dataType", "S", l.data_type)) {
        kvm::vm_fatal_error("Pixmap without its fields");
        return nullptr;
    }
    l.vm = kvm::vm_serial();
    g_layout = l;
    return &g_layout;
}

std::uint32_t CanvasHandle() {
    if (!kvm::vm_handle_get(g_canvas_handle, kvm::HandleKind::kPixmap))
        g_canvas_handle = kvm::vm_handle_new(kvm::HandleKind::kPixmap, &g_canvas_target);
    return g_canvas_handle;
}

std::uint32_t PictureHandle(int index, bool mask) {
    if (index < 0 || index >= kPictureCount) return 0;
    std::uint32_t& h = g_picture_handles[index][mask ? 1 : 0];
    if (!kvm::vm_handle_get(h, kvm::HandleKind::kPixmap)) {
        Target& t = g_picture_targets[index][mask ? 1 : 0];
        t = Target{index, mask};
        h = kvm::vm_handle_new(kvm::HandleKind::kPixmap, &t);
    }
    return h;
}

namespace {

const Target* TargetOf(std::uint32_t handle) {
    return static_cast<const Target*>(kvm::vm_handle_get(handle, kvm::HandleKind::kPixmap));
}

// The pixmap's nativeData array and its length in bytes (0 when none).
kvm::Ref DataOf(const Layout& l, kvm::Ref pixmap, std::uint32_t* bytes) {
    const kvm::Ref data = Load(pixmap, l.native_data);
    *bytes = data ? 2 * kvm::vm_array_length(data) : 0;
    return data;
}

std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

GDI_DISPLAY* Canvas() {
    GDI_DISPLAY* canvas = nullptr;
    if (!java_display_canvas_get(JAVA_DISPLAY_HANDLE, &canvas) || !canvas || !canvas->pixels) return nullptr;
    return canvas;
}

// The pixels of a pixmap and their display record, checked: a pixmap of its
// own whose array holds width x height pixels of its type, or the system
// pixmap over a canvas that exists (the record then has the canvas's size,
// the rows of its buffer).
bool Resolve(kvm::Ref pixmap, GDI_DISPLAY* display, PixmapPalette* palette) {
    *display = GDI_DISPLAY{};
    *palette = PixmapPalette{};
    if (!pixmap) return false;
    const Layout* l = Fields();
    if (!l) return false;
    std::uint32_t bytes = 0;
    const kvm::Ref data = DataOf(*l, pixmap, &bytes);
    if (!data) return false;
    const std::uint8_t* p = kvm::vm_array_elements(data);
    const std::int32_t w = static_cast<std::int16_t>(LoadInt(pixmap, l->width));
    const std::int32_t h = static_cast<std::int16_t>(LoadInt(pixmap, l->height));
    switch (static_cast<std::int16_t>(LoadInt(pixmap, l->data_type))) {
    case kPixmapTypePixels: {
        if (bytes < kPixmapHeaderBytes || w <= 0 || h <= 0) return false;
        const std::uint8_t type = p[3];
        const std::uint32_t need = gdi_bitmap_size(type, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
        if (need == 0 || need > bytes - kPixmapHeaderBytes) return false;
        *display = GDI_DISPLAY{const_cast<std::uint8_t*>(p) + kPixmapHeaderBytes, 0, 0, static_cast<std::uint16_t>(w),
                               static_cast<std::uint16_t>(h), type};
        palette->word = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        palette->byte = p[2];
        return true;
    }
    case kPixmapTypeSystem: {
        if (bytes < 16) return false;
        const Target* t = TargetOf(Word(p));
        if (!t || t != &g_canvas_target) return false;
        GDI_DISPLAY* canvas = Canvas();
        if (!canvas) return false;
        *display = *canvas;
        return true;
    }
    default:
        return false;
    }
}

GDI_PIXMAP g_shared_pixmap;

}  // namespace

}  // namespace pixmap_detail

using namespace pixmap_detail;

// ---- Accessors ----

int pixmap_data_type_get(kvm::Ref pixmap) {
    if (!pixmap) return -1;
    const Layout* l = Fields();
    return l ? static_cast<std::int16_t>(LoadInt(pixmap, l->data_type)) : -1;
}

std::uint8_t* pixmap_buffer_get(kvm::Ref pixmap, std::uint8_t* type, PixmapPalette* palette) {
    GDI_DISPLAY d;
    PixmapPalette pal;
    Resolve(pixmap, &d, &pal);
    if (type) *type = d.type;
    if (palette) *palette = pal;
    return d.pixels;
}

bool pixmap_size_get(kvm::Ref pixmap, std::int16_t* width, std::int16_t* height) {
    std::int16_t w = 0, h = 0;
    const Layout* l = pixmap ? Fields() : nullptr;
    if (l) {
        w = static_cast<std::int16_t>(LoadInt(pixmap, l->width));
        h = static_cast<std::int16_t>(LoadInt(pixmap, l->height));
    }
    if (width) *width = w;
    if (height) *height = h;
    return l != nullptr;
}

const GDI_PIXMAP* pixmap_gdi_get(kvm::Ref pixmap, PixmapPalette* palette) {
    GDI_DISPLAY d;
    PixmapPalette pal;
    const bool ok = Resolve(pixmap, &d, &pal);
    if (palette) *palette = pal;
    if (!ok) return nullptr;
    g_shared_pixmap = GDI_PIXMAP{d.type, static_cast<std::int16_t>(d.width), static_cast<std::int16_t>(d.height),
                                 d.pixels};
    return &g_shared_pixmap;
}

bool pixmap_display_get(kvm::Ref pixmap, GDI_DISPLAY* display) {
    GDI_DISPLAY d;
    PixmapPalette pal;
    const bool ok = Resolve(pixmap, &d, &pal);
    if (display) *display = d;
    return ok;
}

bool pixmap_resource_get(kvm::Ref pixmap, PixmapResource* resource) {
    PixmapResource r{};
    if (resource) *resource = r;
    if (!pixmap || pixmap_data_type_get(pixmap) != kPixmapTypePpmAnimation) return false;
    const Layout* l = Fields();
    std::uint32_t bytes = 0;
    const kvm::Ref data = DataOf(*l, pixmap, &bytes);
    if (!data || bytes < 8) return false;
    const std::uint8_t* p = kvm::vm_array_elements(data);
    const Target* image = TargetOf(Word(p));
    if (!image || image->picture < 0 || image->mask) return false;
    PixmapResource found{};
    if (!PictureFind(image->picture, &found)) return false;
    r.image = found.image;
    // A mask handle of another picture (or none) gives no mask.
    const Target* mask = TargetOf(Word(p + 4));
    if (mask && mask->picture == image->picture && mask->mask) r.mask = found.mask;
    if (resource) *resource = r;
    return true;
}

namespace {

// ---- Pixmap natives ----

void SetShort(kvm::Ref object, std::uintptr_t offset, std::int32_t v) {
    Store(object, offset, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v))));
}

// A new short array of `elements` into nativeData, the pixmap rooted while
// it is made; false (nativeData left as it was) when it cannot be had.
bool NewData(const Layout& l, kvm::Ref& pixmap, std::int64_t elements) {
    if (elements > kvm::kMaxArrayLength) {
        kvm::vm_raise_exception("java/lang/OutOfMemoryError");
        return false;
    }
    const std::size_t roots = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(1);
    kvm::vm_temp_root_push(&pixmap);
    const kvm::Ref array = kvm::vm_array_new(l.short_array, static_cast<std::int32_t>(elements));
    kvm::vm_temp_root_restore(roots);
    if (!array) return false;
    Store(pixmap, l.native_data, array);
    return true;
}

// nativeInitEmptyPixmap(Z)V: pixels of its own, all zero; a width or height
// of 0 takes the LCD's.
void InitEmpty(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    const bool alpha = kvm::vm_pop_int() != 0;
    kvm::Ref self = kvm::vm_pop_ref();
    if (!self) return kvm::vm_raise_exception("java/lang/NullPointerException");
    std::int32_t w = static_cast<std::int16_t>(LoadInt(self, l->width));
    std::int32_t h = static_cast<std::int16_t>(LoadInt(self, l->height));
    if (w == 0) w = gdi_lcd_disp.width;
    if (h == 0) h = gdi_lcd_disp.height;
    if (w < 0 || h < 0) return kvm::vm_raise_exception("java/lang/IllegalArgumentException");
    SetShort(self, l->width, w);
    SetShort(self, l->height, h);
    SetShort(self, l->data_type, kPixmapTypePixels);
    const std::int64_t elements = (static_cast<std::int64_t>(w) * h * 2 + kPixmapHeaderBytes) / 2;
    if (!NewData(*l, self, elements)) return;
    std::uint8_t* p = kvm::vm_array_elements(Load(self, l->native_data));
    p[3] = alpha ? GDI_TYPE_ARGB4444 : gdi_lcd_disp.type;
}

// nativeInitSystemPixmap()V: the bridge's canvas, of the current zone's size.
void InitSystem(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    kvm::Ref self = kvm::vm_pop_ref();
    if (!self) return kvm::vm_raise_exception("java/lang/NullPointerException");
    JavaDisplayInfo info{};
    const bool known = java_display_info_get(JAVA_DISPLAY_HANDLE, &info) && info.canvas &&
                       info.zone < JAVA_DISPLAY_ZONE_COUNT;
    SetShort(self, l->data_type, kPixmapTypeSystem);
    SetShort(self, l->width, known ? info.width[info.zone] : 0);
    SetShort(self, l->height, known ? info.height[info.zone] : 0);
    if (!NewData(*l, self, 8)) return;
    std::uint8_t* p = kvm::vm_array_elements(Load(self, l->native_data));
    const std::uint32_t handle = CanvasHandle();
    std::memcpy(p, &handle, 4);
    if (known) {
        const std::uint16_t cw = info.canvas->width, ch = info.canvas->height;
        std::memcpy(p + 8, &cw, 2);
        std::memcpy(p + 10, &ch, 2);
        p[12] = info.canvas->type;
    }
}

// getDisplayType()B
void GetDisplayType(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    const kvm::Ref self = kvm::vm_pop_ref();
    std::uint32_t bytes = 0;
    const kvm::Ref data = self ? DataOf(*l, self, &bytes) : 0;
    if (!data) {
        kvm::vm_push_int(0);
        return kvm::vm_raise_exception("java/lang/NullPointerException");
    }
    const std::uint8_t* p = kvm::vm_array_elements(data);
    std::int32_t type = 0;
    switch (static_cast<std::int16_t>(LoadInt(self, l->data_type))) {
    case kPixmapTypePixels: type = bytes > 3 ? p[3] : 0; break;
    case kPixmapTypeSystem: type = bytes > 12 ? p[12] : 0; break;
    default: break;
    }
    kvm::vm_push_int(static_cast<std::int8_t>(type));
}

// invert()V: nothing to do.
void Invert(kvm::NativeCall&) { kvm::vm_pop_ref(); }

// setImageColor(I)V: the whole pixmap in one colour (0xAARRGGBB); on a
// pixmap with alpha the alpha is kept as a nibble, and a nibble of 0
// clears it.
void SetImageColor(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    const std::uint32_t argb = static_cast<std::uint32_t>(kvm::vm_pop_int());
    const kvm::Ref self = kvm::vm_pop_ref();
    GDI_DISPLAY d;
    PixmapPalette pal;
    if (!Resolve(self, &d, &pal)) return;
    const std::uint8_t r = static_cast<std::uint8_t>(argb >> 16), g = static_cast<std::uint8_t>(argb >> 8),
                       b = static_cast<std::uint8_t>(argb);
    if (d.type == GDI_TYPE_ARGB4444) {
        const std::uint32_t alpha = argb >> 24;
        const std::uint16_t nibble = static_cast<std::uint16_t>(alpha < 255 ? alpha * 15 / 255 : 0xF);
        const std::size_t pixels = static_cast<std::size_t>(d.width) * d.height;
        if (nibble == 0) {
            std::memset(d.pixels, 0, pixels * 2);
            return;
        }
        const std::uint16_t colour = static_cast<std::uint16_t>(
            (nibble << 12) | (gdi_rgb_to_color(GDI_TYPE_ARGB4444, r, g, b) & 0x0FFF));
        for (std::size_t i = 0; i < pixels; ++i) std::memcpy(d.pixels + 2 * i, &colour, 2);
        return;
    }
    const std::uint8_t convert_type = d.type == GDI_TYPE_MONO_ALPHA ? GDI_TYPE_MONO_VER : d.type;
    GDI_CONTEXT ctx{};
    ctx.clip_width = static_cast<std::int16_t>(d.width);
    ctx.clip_height = static_cast<std::int16_t>(d.height);
    ctx.fg = static_cast<std::uint16_t>(gdi_rgb_to_color(convert_type, r, g, b));
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&d, &ctx, 0, 0, static_cast<std::int16_t>(d.width), static_cast<std::int16_t>(d.height));
}

const kvm::NativeMethod kPixmapMethods[] = {
    {"nativeInitEmptyPixmap", "(Z)V", InitEmpty},
    {"nativeInitSystemPixmap", "()V", InitSystem},
    {"getDisplayType", "()B", GetDisplayType},
    {"invert", "()V", Invert},
    {"setImageColor", "(I)V", SetImageColor},
};
const kvm::NativeTable kPixmapNatives = {"com/velto/mid/impl/ujx/ui/gdi/Pixmap", kPixmapMethods,
                                         sizeof kPixmapMethods / sizeof kPixmapMethods[0]};

}  // namespace

// The Image and ImageDatabase tables (pixmap_image.cpp).
void pixmap_image_natives_add(Tables& tables);

void pixmap_natives_add(Tables& tables) {
    tables.push_back(&kPixmapNatives);
    pixmap_image_natives_add(tables);
}

}  // namespace eldric_ui
