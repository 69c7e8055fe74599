// The natives of com.velto.mid.impl.ujx.ui.gdi.Graphics: every call reads
// the Graphics object's drawing state (clip, rotation origin and code, line
// width, colour controller, font), builds the graphics library's drawing
// context from it and draws one primitive into the target pixmap. The
// target's pixels are fetched again at every call (the collector moves a
// pixmap's array); the target's size and type come from the pixmap itself,
// so a changed nativeData of the Graphics can never widen what is written.
//
// Java-side input is checked here, whatever Java code calls: a null array,
// target or pixmap throws NullPointerException; polygon counts beyond an
// array ArrayIndexOutOfBoundsException; pixel-array rectangles that do not
// lie inside their array, a scan length of 0 or less or a negative size
// IllegalArgumentException.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "font_natives.h"
#include "gdi.h"
#include "graphics_internal.h"
#include "jam.h"
#include "jam_memory.h"
#include "pixmap_access.h"
#include "pixmap_data.h"
#include "style_colors.h"
#include "txl.h"
#include "ui_natives.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::NativeCall;
using kvm::Ref;

constexpr const char* kGraphicsClass = "com/velto/mid/impl/ujx/ui/gdi/Graphics";
constexpr const char* kTextLineClass = "com/velto/mid/impl/ujx/ui/gdi/TextLine";
constexpr const char* kNpe = "java/lang/NullPointerException";
constexpr const char* kIae = "java/lang/IllegalArgumentException";
constexpr const char* kAioobe = "java/lang/ArrayIndexOutOfBoundsException";
constexpr const char* kOom = "java/lang/OutOfMemoryError";

// The dash pattern of the dotted forms.
constexpr GDI_DASH kDotted{1, 1};

// Byte offsets of the Java fields inside their objects, plus the int array class. Offsets stay
// right when the collector moves an object, whereas an address would not. They belong to one VM,
// whose serial sits beside them; 0 there means nothing has been looked up yet.
struct Fields {
    std::uint32_t vm = 0;  // vm_serial of the VM the records belong to
    std::uintptr_t target = 0, clip_x = 0, clip_y = 0, clip_w = 0, clip_h = 0, rot_x = 0, rot_y = 0;
    std::uintptr_t line_width = 0, rotation = 0, native_data = 0, color_ctrl = 0, font = 0, txt_transparency = 0;
    std::uintptr_t text = 0, text_width = 0, text_height = 0, text_above = 0, truncation = 0, line_font = 0;
    std::uintptr_t s_value = 0, s_offset = 0, s_count = 0;
    kvm::ClassInfo* int_array = nullptr;
};
// Replaced as a whole by FieldsGet once every lookup has succeeded, so a reader finds either a
// complete set or the earlier one.
Fields g_fields;

// A null class and a missing field both answer false and leave `out` as it was, so FieldsGet can
// chain the lookups and stop at the first miss.
bool Offset(kvm::ClassInfo* c, const char* name, const char* signature, std::uintptr_t& out) {
    const kvm::FieldRecord* r = c ? kvm::vm_field_lookup(c, kvm::vm_name_type_key_get(name, signature)) : nullptr;
    if (!r) return false;
    out = kvm::vm_field_location(r);
    return true;
}

// Looked up once for each VM, before a native reads its references (loading
// a class may collect).
const Fields* FieldsGet() {
    // The test against 0 keeps the still empty record from passing as a match, whatever vm_serial
    // answers.
    if (g_fields.vm != 0 && g_fields.vm == kvm::vm_serial()) return &g_fields;
    Fields f;
    kvm::ClassInfo* g = kvm::vm_class_get(kGraphicsClass);
    kvm::ClassInfo* line = kvm::vm_class_get(kTextLineClass);
    kvm::ClassInfo* string = kvm::vm_class_get("java/lang/String");
    f.int_array = kvm::vm_primitive_array_class_get('I');
    const char* pixmap = "Lcom/velto/mid/impl/ujx/ui/gdi/Pixmap;";
    const char* font = "Lcom/velto/mid/impl/ujx/ui/gdi/Font;";
    // The order matters: the class pointers are tested before they are used for field lookups. The
    // colour controller's own fields are prepared here as well, because Prepare reads the
    // controller through color_ctrl_read.
    if (!g || !line || !string || !f.int_array || !color_ctrl_fields_init() || !Offset(g, "target", pixmap, f.target) ||
        !Offset(g, "clipX", "S", f.clip_x) || !Offset(g, "clipY", "S", f.clip_y) ||
        !Offset(g, "clipWidth", "S", f.clip_w) || !Offset(g, "clipHeight", "S", f.clip_h) ||
        !Offset(g, "rotOrigX", "S", f.rot_x) || !Offset(g, "rotOrigY", "S", f.rot_y) ||
        !Offset(g, "lineWidth", "I", f.line_width) || !Offset(g, "rotation", "I", f.rotation) ||
        !Offset(g, "nativeData", "[I", f.native_data) ||
        !Offset(g, "colorCtrl", "Lcom/velto/mid/impl/ujx/ui/gdi/ColorCtrl;", f.color_ctrl) ||
        !Offset(g, "font", font, f.font) || !Offset(g, "txtTransparency", "Z", f.txt_transparency) ||
        !Offset(line, "_text", "[C", f.text) || !Offset(line, "_textWidth", "I", f.text_width) ||
        !Offset(line, "_textHeight", "I", f.text_height) || !Offset(line, "_textAbove", "I", f.text_above) ||
        !Offset(line, "_truncation", "Ljava/lang/String;", f.truncation) || !Offset(line, "_font", font, f.line_font) ||
        !Offset(string, "value", "[C", f.s_value) || !Offset(string, "offset", "I", f.s_offset) ||
        !Offset(string, "count", "I", f.s_count)) {
        // A class that lacks one of these fields does not fit these natives, so the VM is ended
        // rather than drawn with a wrong offset. The null makes the calling native return at once.
        kvm::vm_fatal_error("Graphics or TextLine without its fields");
        return nullptr;
    }
    f.vm = kvm::vm_serial();
    g_fields = f;
    return &g_fields;
}

// The address is worked out anew from the reference at each read, so no caller holds a pointer
// into an object that may move. A field that holds a reference is read as the same 32-bit word,
// with 0 for null.
std::uint32_t Load(Ref object, std::uintptr_t offset) {
    std::uint32_t v;
    std::memcpy(&v, kvm::vm_object_address(object) + offset, 4);
    return v;
}
std::int32_t LoadInt(Ref object, std::uintptr_t offset) { return static_cast<std::int32_t>(Load(object, offset)); }
// A Java short is read as a 32-bit cell and cut to its low half: 0x0000FFFF and 0xFFFFFFFF both
// give -1.
std::int16_t LoadShort(Ref object, std::uintptr_t offset) { return static_cast<std::int16_t>(Load(object, offset)); }
void Store(Ref object, std::uintptr_t offset, std::uint32_t v) {
    std::memcpy(kvm::vm_object_address(object) + offset, &v, 4);
}

// Slot 0 holds the Graphics object, so the Java arguments start at slot 1. The value wraps to 16
// bits instead of being clamped: 40000 becomes -25536.
std::int16_t S(NativeCall& call, unsigned slot) { return static_cast<std::int16_t>(call.int_arg(slot)); }

// The one context every call rebuilds.
GDI_CONTEXT g_ctx;

// The target's display record and the drawing context of a Graphics object:
// false when there is nothing to draw into (no target pixmap: a
// NullPointerException; a pixmap without pixels: silently).
bool Prepare(NativeCall& call, const Fields& f, Ref self, GDI_DISPLAY* disp, GDI_CONTEXT* ctx) {
    const Ref target = Load(self, f.target);
    // The two false answers differ in the pending exception: a null target leaves one, a pixmap
    // without pixels does not. GetPixels and DrawPixels use call.exception() to tell them apart.
    // Both return before the context is reset, so it then still holds what an earlier call put
    // there.
    if (!target) {
        call.raise(kNpe);
        return false;
    }
    if (!pixmap_display_get(target, disp)) return false;
    *ctx = GDI_CONTEXT{};
    ctx->clip_x = LoadShort(self, f.clip_x);
    ctx->clip_y = LoadShort(self, f.clip_y);
    ctx->clip_width = LoadShort(self, f.clip_w);
    ctx->clip_height = LoadShort(self, f.clip_h);
    ctx->anchor_x = LoadShort(self, f.rot_x);
    ctx->anchor_y = LoadShort(self, f.rot_y);
    ColorCtrlState colours{};
    // The controller's mode is a default for the caller: DrawUnicode, the pixel branch of
    // DrawPixmap and the final copy of RenderText replace it after Prepare.
    if (color_ctrl_read(Load(self, f.color_ctrl), &colours)) {
        ctx->fg = colours.ink;
        ctx->bg = colours.background;
        ctx->mode = static_cast<std::uint16_t>(colours.color_comp);
        // Clamped while still 32 bits wide: 250 gives 100 and -5 gives 0. Narrowing first would
        // turn 300 into 44, which looks like a valid factor.
        ctx->blend = static_cast<std::uint8_t>(std::clamp(colours.blend_factor, 0, 100));
    } else {
        // No controller: black on white, copied.
        ctx->fg = static_cast<std::uint16_t>(color_convert(disp->type, 0x000000));
        // Both defaults are converted for the target's type, since the context's colours are pixel
        // values of the target and not RGB.
        ctx->bg = static_cast<std::uint16_t>(color_convert(disp->type, 0xFFFFFF));
        ctx->mode = GDI_ATTRIB_COPY;
        ctx->blend = 100;
    }
    // The low 8 bits of the Java int are kept, so a width of 257 arrives as 1.
    ctx->thickness = static_cast<std::uint8_t>(LoadInt(self, f.line_width));
    ctx->attribute = static_cast<std::uint8_t>(LoadInt(self, f.rotation));
    return true;
}

// A shape native: the context composed for the target, then the draw.
template <typename Draw>
void Shape(NativeCall& call, Draw draw) {
    // The draw callable runs before Shape returns, which is why the natives may capture their
    // local coordinates by reference. It must not be stored for later.
    const Fields* f = FieldsGet();
    if (!f) return;
    GDI_DISPLAY disp{};
    if (!Prepare(call, *f, call.ref_arg(0), &disp, &g_ctx)) return;
    // When the context cannot be composed for this type, nothing is drawn and no exception is
    // raised. The pixmap, text, colour replacement and pixel-array natives call Prepare directly
    // and do not take this step.
    if (!graphics_compose(&g_ctx, disp.type)) return;
    draw(&disp, &g_ctx);
}

// ---- Setup ----

void NativeInit(NativeCall& call) {
    const Fields* f = FieldsGet();
    if (!f) return;
    Ref self = call.ref_arg(0);
    const Ref target = Load(self, f->target);
    if (!target) return call.raise(kNpe);
    std::int16_t w = 0, h = 0;
    pixmap_size_get(target, &w, &h);
    std::uint8_t type = 0;
    GDI_DISPLAY disp{};
    // A pixmap without pixels is no error here: the type word then stays 0 and the array is still
    // made.
    if (pixmap_display_get(target, &disp)) type = disp.type;
    const std::size_t roots = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(1);
    // Making the array may collect and move the Graphics object. The address of `self` is
    // registered, so the variable is updated and the store below reaches the object at its new
    // place. The old root count is restored before the null test, so the failing path leaves no
    // root behind either.
    kvm::vm_temp_root_push(&self);
    const Ref data = kvm::vm_array_new(f->int_array, 4);
    kvm::vm_temp_root_restore(roots);
    if (!data) return;
    // Int 0 would carry the buffer's address: the natives fetch it again at
    // every call, so no pointer is kept here.
    const std::uint32_t words[4] = {0, 0,
                                    static_cast<std::uint32_t>(static_cast<std::uint16_t>(w)) |
                                        static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)) << 16,
                                    type};
    // A pixmap 176 wide and 220 high gives 0x00DC00B0 in int 2: height in the upper half, width in
    // the lower. The casts to 16 unsigned bits keep the sign of a negative width from spilling
    // into the height. Int 3 is the type.
    std::memcpy(kvm::vm_array_elements(data), words, sizeof words);
    Store(self, f->native_data, data);
}

// A fixed answer that does not look at the Graphics object, so it needs neither a target nor the
// field offsets.
void GetNativePixelFormat(NativeCall& call) { call.return_int(kFormat444); }

// ---- Shapes ----

void DrawPixel(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_pixel(d, c, x, y); });
}

void DrawLine(NativeCall& call) {
    const std::int16_t x1 = S(call, 1), y1 = S(call, 2), x2 = S(call, 3), y2 = S(call, 4);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_line(d, c, x1, y1, x2, y2); });
}

void DrawDottedLine(NativeCall& call) {
    const std::int16_t x1 = S(call, 1), y1 = S(call, 2), x2 = S(call, 3), y2 = S(call, 4);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_dashed_line(d, c, &kDotted, x1, y1, x2, y2); });
}

void DrawRect(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2), w = S(call, 3), h = S(call, 4);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_rect(d, c, x, y, w, h); });
}

void DrawDottedRect(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2), w = S(call, 3), h = S(call, 4);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_dashed_rect(d, c, &kDotted, x, y, w, h); });
}

// One body serves the solid and the dotted entry of the table; the solid form passes a null dash
// pattern. Ovals, arcs and polygons work the same way, while lines and plain rectangles have
// separate library calls for the dotted form.
template <bool kDottedForm>
void DrawRoundRect(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2), w = S(call, 3), h = S(call, 4), aw = S(call, 5), ah = S(call, 6);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) {
        gdi_rounded_rect(d, c, kDottedForm ? &kDotted : nullptr, x, y, w, h, aw, ah);
    });
}

template <bool kDottedForm>
void DrawOval(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2), w = S(call, 3), h = S(call, 4);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_oval(d, c, kDottedForm ? &kDotted : nullptr, x, y, w, h); });
}

// Shared by DrawArc and FillArc, so an outline and its filling get the same angles. The two shorts
// are widened for the normalising step, which works on 32-bit values, and narrowed again
// afterwards.
void ArcAngles(NativeCall& call, std::int16_t* start, std::int16_t* arc) {
    std::int32_t s = S(call, 5), a = S(call, 6);
    graphics_arc_normalise(&s, &a);
    *start = static_cast<std::int16_t>(s);
    *arc = static_cast<std::int16_t>(a);
}

template <bool kDottedForm>
void DrawArc(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2), w = S(call, 3), h = S(call, 4);
    std::int16_t start, arc;
    ArcAngles(call, &start, &arc);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) {
        gdi_arc(d, c, kDottedForm ? &kDotted : nullptr, x, y, w, h, start, arc);
    });
}

// An outline of three separate lines, the last one leading back to the first corner. The filled
// form goes through the polygon filler instead.
void DrawTriangle(NativeCall& call) {
    const std::int16_t x1 = S(call, 1), y1 = S(call, 2), x2 = S(call, 3), y2 = S(call, 4), x3 = S(call, 5),
                       y3 = S(call, 6);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) {
        gdi_line(d, c, x1, y1, x2, y2);
        gdi_line(d, c, x2, y2, x3, y3);
        gdi_line(d, c, x3, y3, x1, y1);
    });
}

// The two coordinate arrays of a polygon native with their count: false
// with the exception raised for a null array or a count beyond either.
bool PolyArrays(NativeCall& call, const std::int16_t** xs, const std::int16_t** ys, std::int32_t* count) {
    // The pointers handed back lead straight into the Java arrays. They hold only while nothing
    // collects, so the caller has to do any class lookup before this call and draw right after it.
    const Ref ax = call.ref_arg(1), ay = call.ref_arg(2);
    *count = S(call, 3);
    if (!ax || !ay) {
        call.raise(kNpe);
        return false;
    }
    // Both lengths are checked against the one count, as the drawing reads that many entries from
    // each array. Arrays of 5 and 3 entries with a count of 4 must fail, although the first is
    // long enough.
    if (!graphics_poly_count_ok(kvm::vm_array_length(ax), kvm::vm_array_length(ay), *count)) {
        call.raise(kAioobe);
        return false;
    }
    *xs = reinterpret_cast<const std::int16_t*>(kvm::vm_array_elements(ax));
    *ys = reinterpret_cast<const std::int16_t*>(kvm::vm_array_elements(ay));
    return true;
}

template <bool kDottedForm>
void DrawPoly(NativeCall& call) {
    // Shape looks the fields up too, but that would be too late for the first call in a VM:
    // loading a class may collect and move the arrays whose addresses PolyArrays has just taken.
    // With the lookup done here, Shape finds it cached.
    const Fields* f = FieldsGet();
    if (!f) return;
    const std::int16_t* xs;
    const std::int16_t* ys;
    std::int32_t count;
    if (!PolyArrays(call, &xs, &ys, &count)) return;
    const bool closed = call.int_arg(4) != 0;
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) {
        gdi_poly(d, c, kDottedForm ? &kDotted : nullptr, xs, ys, count, closed);
    });
}

void FillRect(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2), w = S(call, 3), h = S(call, 4);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_fillrect(d, c, x, y, w, h); });
}

void FillRoundRect(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2), w = S(call, 3), h = S(call, 4), aw = S(call, 5), ah = S(call, 6);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_fill_rounded_rect(d, c, x, y, w, h, aw, ah); });
}

void FillOval(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2), w = S(call, 3), h = S(call, 4);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_ovalfill(d, c, x, y, w, h); });
}

void FillArc(NativeCall& call) {
    const std::int16_t x = S(call, 1), y = S(call, 2), w = S(call, 3), h = S(call, 4);
    std::int16_t start, arc;
    ArcAngles(call, &start, &arc);
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_arcfill(d, c, x, y, w, h, start, arc); });
}

void FillTriangle(NativeCall& call) {
    // The arguments alternate x and y: odd slots are the x values, even slots the y values.
    const std::int16_t xs[3] = {S(call, 1), S(call, 3), S(call, 5)};
    const std::int16_t ys[3] = {S(call, 2), S(call, 4), S(call, 6)};
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_polyfill(d, c, xs, ys, 3); });
}

void FillPoly(NativeCall& call) {
    // Looked up before the array addresses are taken, for the same reason as in DrawPoly. This
    // form has no closing flag in its signature.
    const Fields* f = FieldsGet();
    if (!f) return;
    const std::int16_t* xs;
    const std::int16_t* ys;
    std::int32_t count;
    if (!PolyArrays(call, &xs, &ys, &count)) return;
    Shape(call, [&](GDI_DISPLAY* d, GDI_CONTEXT* c) { gdi_polyfill(d, c, xs, ys, count); });
}

// ---- Pixmaps ----

void DrawPixmap(NativeCall& call) {
    const Fields* f = FieldsGet();
    if (!f) return;
    const Ref pixmap = call.ref_arg(1);
    std::int32_t x = S(call, 2), y = S(call, 3);
    // Tested before Prepare, so a null pixmap throws even when the target has no pixels to draw
    // into.
    if (!pixmap) return call.raise(kNpe);
    GDI_DISPLAY disp{};
    if (!Prepare(call, *f, call.ref_arg(0), &disp, &g_ctx)) return;
    switch (pixmap_data_type_get(pixmap)) {
    case kPixmapTypePixels: {
        const GDI_PIXMAP* p = pixmap_gdi_get(pixmap, nullptr);
        if (!p) return;
        // The phone's Java pixmaps carry no palette and no mask.
        g_ctx.mask = nullptr;
        g_ctx.ptr_palette = nullptr;
        // Replaces the controller's mode for pixel pixmaps, while the blend factor from Prepare
        // stays. The animation branch below keeps the controller's mode.
        g_ctx.mode = GDI_ATTRIB_COPY;
        // Moves the corner according to the image's size, the rotation origin and the rotation
        // code. x and y are 32-bit variables for this step and are cut to 16 bits for the draw.
        // The animation branch passes its position on unadjusted.
        graphics_rotation_adjust(p->width, p->height, g_ctx.anchor_x, g_ctx.anchor_y, g_ctx.attribute, &x, &y);
        gdi_pixmap(&disp, &g_ctx, p, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        return;
    }
    case kPixmapTypePpmAnimation: {
        PixmapResource r{};
        if (!pixmap_resource_get(pixmap, &r) || !r.image) return;
        pixmap_data_draw(r.image, r.mask, &disp, g_ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        return;
    }
    default:
        // The system pixmap, or a kind nothing draws.
        return;
    }
}

// ---- Text ----

void DrawUnicode(NativeCall& call) {
    const Fields* f = FieldsGet();
    if (!f) return;
    const Ref self = call.ref_arg(0);
    // Taken as unsigned, so the character 0xFFFF stays 65535 and does not become -1.
    const std::uint16_t ch = static_cast<std::uint16_t>(call.int_arg(1));
    const std::int16_t x = S(call, 2), y = S(call, 3);
    // The answer is set before anything can fail, so an early return still leaves a defined
    // result. With x = 10 and a font that has no native data the caller gets 10 back, as if the
    // character had no width; after a draw, gdi_char's answer replaces it.
    call.return_int(x);
    const Ref font = Load(self, f->font);
    if (!font) return call.raise(kNpe);
    const FontFields ff = font_fields_get(font);
    GDI_DISPLAY disp{};
    if (!ff.font || !Prepare(call, *f, self, &disp, &g_ctx)) return;
    // The text flag of the Graphics decides between a transparent and a painted background; the
    // controller's mode has no say for text.
    g_ctx.mode = Load(self, f->txt_transparency) ? GDI_ATTRIB_TRANSPARENT_BG : GDI_ATTRIB_COPY;
    call.return_int(gdi_char(&disp, &g_ctx, ff.font, ch, x, y));
}

// JAM memory freed at the end of a scope.
struct JamBlock {
    void* p = nullptr;
    ~JamBlock() {
        if (p) jam_mem_free(p);
    }
};

// Whether the suite's counted memory can give a block of the size: a
// refused allocation would end the suite, and a line that cannot be had is
// not drawn instead.
bool JamRoom(std::uint32_t bytes) {
    if (bytes >= JAM_MEM_BLOCK_MAX) return false;
    const JamMemCounters c = jam_mem_counters();
    // A limit of 0 means there is none. The sum is made in 64 bits so that it cannot wrap, and it
    // must stay below the limit: with 900 of 1000 bytes in use, 99 more are granted and 100 are
    // refused.
    return c.limit == 0 || static_cast<std::uint64_t>(c.total) + bytes < c.limit;
}

// The characters of a String into a zero-ended UCS-2 copy in JAM memory.
txl_char* StringCopy(const Fields& f, Ref s, std::int32_t* length) {
    // The length is reported even when null comes back, which happens for an empty string, for
    // lack of room or when the allocation fails. The caller owns the copy.
    const std::int32_t n = LoadInt(s, f.s_count);
    *length = n;
    if (n <= 0 || !JamRoom(static_cast<std::uint32_t>(n + 1) * 2)) return nullptr;
    auto* out = static_cast<txl_char*>(jam_mem_alloc(static_cast<std::uint32_t>(n + 1) * 2));
    if (!out) return nullptr;
    // A String may be a slice of a longer array, so copying starts `offset` characters in, at 2
    // bytes each. Three characters take 8 bytes with the ending zero.
    std::memcpy(out, kvm::vm_array_elements(Load(s, f.s_value)) + 2 * static_cast<std::size_t>(LoadInt(s, f.s_offset)),
                2 * static_cast<std::size_t>(n));
    out[n] = 0;
    return out;
}

// The off-screen line of renderText: ARGB 4444, at most this size (the
// text layout's geometry is 8-bit).
constexpr std::int32_t kLineMax = 255;

void RenderText(NativeCall& call) {
    const Fields* f = FieldsGet();
    if (!f) return;
    // These references are not rooted, yet `self` and `line` are read again after the buffer and
    // the line list are made. Nothing in this native may therefore start a collection once they
    // are fetched.
    const Ref self = call.ref_arg(0);
    const Ref line = call.ref_arg(1);
    const std::int32_t x = S(call, 2), y = S(call, 3), width = S(call, 4);
    if (!line) return call.raise(kNpe);
    const Ref text = Load(line, f->text);
    if (!text) return call.raise(kNpe);
    // The font comes from the text line, not from the Graphics object as in DrawUnicode.
    const FontFields ff = font_fields_get(Load(line, f->line_font));
    if (!ff.font) return;
    GDI_DISPLAY target{};
    if (!Prepare(call, *f, self, &target, &g_ctx)) return;
    const std::int32_t text_width = LoadInt(line, f->text_width);
    std::int32_t text_height = LoadInt(line, f->text_height);
    const std::int32_t above = LoadInt(line, f->text_above);
    // Drops lines that lie outside the target before any memory is taken. A line that ends exactly
    // at the left edge (x = -40, width = 40) passes here and is stopped by the test of the copy
    // size below.
    if (x >= target.width || y >= target.height || (x < 0 && x + width < 0) || (y < 0 && y + text_height < 0)) return;
    if (width <= 0 || text_width < 0 || text_height <= 0) return;
    const bool underline = (ff.type & kFontUnderline) != 0;
    // Underlined text gets two more rows. The cap of 247 is what keeps the buffer height within 8
    // bits: 247 rounds to 240 + 8 = 248, whereas 255 would give 256 and become 0 in the casts
    // below.
    const std::int32_t line_height = std::min(text_height + (underline ? 2 : 0), kLineMax - 8);
    text_height = std::min(text_height, line_height);
    const std::int32_t view_width = std::min(width, kLineMax);
    // Rounds to a multiple of 8 that is greater than the text: 20 gives 24, 24 gives 32, and the
    // largest width, 255, gives 256.
    const std::int32_t bw = (std::min(text_width, kLineMax) & ~7) + 8;
    const std::int32_t bh = (line_height & ~7) + 8;
    // Two bytes a pixel: 24 by 24 takes 1152 bytes, and the largest buffer, 256 by 248, takes
    // 126976.
    const std::uint32_t bytes = static_cast<std::uint32_t>(bw) * static_cast<std::uint32_t>(bh) * 2;
    if (!JamRoom(bytes)) return;
    JamBlock buffer{jam_mem_alloc(bytes)};
    if (!buffer.p) return;
    // Zero means alpha 0 in ARGB 4444, so in the transparent mode the pixels that no glyph touches
    // stay fully transparent.
    std::memset(buffer.p, 0, bytes);
    GDI_DISPLAY off{static_cast<std::uint8_t*>(buffer.p), 0, 0, static_cast<std::uint16_t>(bw),
                    static_cast<std::uint16_t>(bh), GDI_TYPE_ARGB4444};

    // The line's own context: the Graphics' colours as opaque ARGB 4444.
    GDI_CONTEXT lc{};
    lc.clip_width = static_cast<std::int16_t>(view_width);
    lc.clip_height = static_cast<std::int16_t>(line_height);
    // g_ctx holds pixel values of the target's type. They go back to RGB first, because the same
    // 16 bits would mean another colour in ARGB 4444.
    lc.fg = static_cast<std::uint16_t>(color_convert(GDI_TYPE_ARGB4444, color_to_rgb(target.type, g_ctx.fg)));
    lc.bg = static_cast<std::uint16_t>(color_convert(GDI_TYPE_ARGB4444, color_to_rgb(target.type, g_ctx.bg)));
    lc.thickness = 1;
    lc.blend = 100;
    lc.mode = Load(self, f->txt_transparency) ? GDI_ATTRIB_TRANSPARENT_BG : GDI_ATTRIB_COPY;

    // The characters into a line list and a static view over it.
    const std::uint32_t count = kvm::vm_array_length(text);
    // Room for two more entries than there are characters, capped at 0x7FF0. The loop below keeps
    // to the same cap and takes at most 32750 characters; a longer text is cut without an
    // exception.
    txl_source* lines = txl_line_list_new(static_cast<std::int32_t>(std::min<std::uint32_t>(count + 2, 0x7FF0)));
    if (!lines) return;
    // A direct pointer into the Java array, good for the loop below because inserting works on the
    // line list and not on the Java heap.
    const std::uint8_t* chars = kvm::vm_array_elements(text);
    for (std::uint32_t i = 0; i < count && i + 2 < 0x7FF0; ++i) {
        txl_char c;
        std::memcpy(&c, chars + 2 * i, 2);
        lines->ops->insert_advance(lines, c);
    }
    std::uint16_t zero = 0;
    // Inserting has moved the position to the end, so it is set back to the start before the view
    // reads the list.
    lines->ops->position(lines, TXL_SRC_POS_SET, &zero);
    const txl_geometry geometry{0, static_cast<std::uint16_t>(view_width), static_cast<std::uint8_t>(bh)};
    txl_view* view = txl_view_new_static(ff.font, 0, lines, &geometry, 4);
    if (!view) {
        // The pixel buffer frees itself at the return, but the line list does not and has to be
        // destroyed on this path by hand.
        txl_source_destroy(lines);
        return;
    }
    // Width in the upper half, height in the lower: 100 by 24 is 0x00640018.
    view->ops->control(view, 5, static_cast<std::uint32_t>(view_width) << 16 | static_cast<std::uint32_t>(bh), nullptr);
    // Bit 32 stands for the underline and bit 1 for a truncation string; with both the value is
    // 33.
    std::uint32_t options = underline ? 32 : 0;
    // Declared at this level, not inside the test below, so that the string the view was given
    // still exists during layout and drawing.
    JamBlock mark;
    const Ref truncation = Load(line, f->truncation);
    if (truncation) {
        std::int32_t n = 0;
        mark.p = StringCopy(*f, truncation, &n);
        // An empty truncation string, or one there is no memory for, leaves its bit unset: the
        // line is still drawn, just without the mark.
        if (mark.p) {
            options |= 1;
            view->ops->control(view, 16, 1, mark.p);
        }
    }
    view->ops->control(view, 12, 0, nullptr);
    if (options) view->ops->control(view, 12, options, nullptr);
    txl_view_layout(view, 0);
    // Moves the text down when the line reserves more above the baseline than the font's ascent:
    // 14 against 11 gives 3 rows, leaving 21 of a 24-row buffer. The clamp keeps at least one row,
    // so the height passed to the draw cannot be 0 or negative.
    const std::int32_t top = std::clamp(above - static_cast<std::int32_t>(ff.font->ascent), 0, bh - 1);
    txl_view_draw(view, &off, &lc, 0, static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(bh - top));
    // The view goes before the list it was built over.
    txl_view_destroy(view);
    txl_source_destroy(lines);

    // The visible part onto the target: cut at the target's edges here, at
    // the Graphics clip by the copy. Text is never rotated.
    const std::int32_t sx = x < 0 ? -x : 0, sy = y < 0 ? -y : 0;
    // The buffer may be narrower than the asked width: text 20 wide in a width of 100 has a buffer
    // of 24, and no more than that is copied. With x = -10 the first 10 columns are skipped and 14
    // remain; with x = 170 on a target 176 wide, 6 remain.
    std::int32_t cw = std::min(view_width, bw) - sx, ch = line_height - sy;
    cw = std::min(cw, static_cast<std::int32_t>(target.width) - (x + sx));
    ch = std::min(ch, static_cast<std::int32_t>(target.height) - (y + sy));
    // Reached with nothing left when the skipped part is wider than the buffer: x = -30 with a
    // buffer of 24 gives -6.
    if (cw <= 0 || ch <= 0) return;
    // Transparency was settled when the line was drawn into the buffer, so the controller's mode
    // must not act a second time. The clip set by Prepare stays in force.
    g_ctx.mode = GDI_ATTRIB_COPY;
    g_ctx.attribute = 0;
    gdi_copy_area(&off, &target, &g_ctx, static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy),
                  static_cast<std::int16_t>(cw), static_cast<std::int16_t>(ch), static_cast<std::int16_t>(x + sx),
                  static_cast<std::int16_t>(y + sy));
}

// ---- Colours and refresh ----

void ReplaceColor(NativeCall& call) {
    const Fields* f = FieldsGet();
    if (!f) return;
    const std::int32_t old_rgb = call.int_arg(1), new_rgb = call.int_arg(2);
    const std::int16_t x = S(call, 3), y = S(call, 4), w = S(call, 5), h = S(call, 6);
    GDI_DISPLAY disp{};
    if (!Prepare(call, *f, call.ref_arg(0), &disp, &g_ctx)) return;
    // Both colours become pixel values of the target before the call, so two RGB values that
    // convert to the same 16 bits count as one colour.
    gdi_color_replace(&disp, &g_ctx, static_cast<std::uint16_t>(color_convert(disp.type, old_rgb)),
                      static_cast<std::uint16_t>(color_convert(disp.type, new_rgb)), x, y, w, h);
}

void Refresh(NativeCall& call) {
    // Kept at 32 bits, unlike the shapes' arguments, so that large values are clamped below
    // instead of wrapping. Neither the target nor the field offsets are needed here.
    std::int32_t x = call.int_arg(1), y = call.int_arg(2), w = call.int_arg(3), h = call.int_arg(4);
    const bool partial = call.int_arg(5) != 0;
    // The record carries 16-bit coordinates: the part left of or above the
    // canvas is cut off (it shows nothing) so that they stay non-negative.
    if (x < 0) w += x, x = 0;
    // The size is changed while the origin is still negative: y = -10 with h = 50 leaves 40 rows
    // from 0. The other way round, the height would stay 50.
    if (y < 0) h += y, y = 0;
    // Each pair is packed into one int: x = 3 and y = 5 make 0x00030005. Values up to 0x7FFF keep
    // the shifted half positive and the lower half out of the upper one.
    x = std::min(x, 0x7FFF);
    y = std::min(y, 0x7FFF);
    // An area wholly left of the canvas has a negative width by now and becomes empty; its record
    // is still sent.
    w = std::clamp(w, 0, 0x7FFF);
    h = std::clamp(h, 0, 0x7FFF);
    auto* r = static_cast<JamUiRecord*>(jam_mem_alloc_checked(sizeof(JamUiRecord)));
    if (!r) return;
    *r = JamUiRecord{{x << 16 | y, w << 16 | h}, partial ? 1 : 0, nullptr};
    // The record goes with the notification and is not freed here.
    jam_ui_notify(JAM_NOTIFY_REPAINT, r);
}

// ---- Pixel arrays ----

// Raises the exception of a pixel-array copy's answer.
void PixelAnswer(NativeCall& call, PixelStatus status) {
    // Any other status raises nothing, so a successful copy returns normally.
    if (status == PixelStatus::kIllegalArgument) call.raise(kIae);
    else if (status == PixelStatus::kOutOfMemory) call.raise(kOom);
}

void GetPixels(NativeCall& call) {
    const Fields* f = FieldsGet();
    if (!f) return;
    const Ref array = call.ref_arg(1);
    if (!array) return call.raise(kNpe);
    GDI_DISPLAY target{};
    // A target without pixels still has its arguments checked.
    const bool drawable = Prepare(call, *f, call.ref_arg(0), &target, &g_ctx);
    if (call.exception()) return;
    // An emptied record has no pixels and a size of 0 by 0. The array checks inside the copy still
    // run with it, and a bad rectangle throws the same exception as with a real target.
    if (!drawable) target = GDI_DISPLAY{};
    // The array's address is taken after Prepare, and its length goes along, since the rectangle
    // is checked against it inside the copy.
    PixelAnswer(call, graphics_get_pixels(target, g_ctx, kvm::vm_array_elements(array), kvm::vm_array_length(array),
                                          call.int_arg(2), call.int_arg(3), call.int_arg(4), call.int_arg(5),
                                          call.int_arg(6), call.int_arg(7), call.int_arg(8)));
}

void DrawPixels(NativeCall& call) {
    const Fields* f = FieldsGet();
    if (!f) return;
    const Ref array = call.ref_arg(1);
    if (!array) return call.raise(kNpe);
    GDI_DISPLAY target{};
    const bool drawable = Prepare(call, *f, call.ref_arg(0), &target, &g_ctx);
    if (call.exception()) return;
    if (!drawable) target = GDI_DISPLAY{};
    // Slot 2 is a flag that getPixels does not have, so the integer arguments start one slot later
    // here.
    PixelAnswer(call, graphics_draw_pixels(&target, g_ctx, kvm::vm_array_elements(array), kvm::vm_array_length(array),
                                           call.int_arg(2) != 0, call.int_arg(3), call.int_arg(4), call.int_arg(5),
                                           call.int_arg(6), call.int_arg(7), call.int_arg(8), call.int_arg(9),
                                           call.int_arg(10)));
}

// The byte and int forms: no such pixel formats.
void Unsupported(NativeCall& call) { call.raise(kIae); }

// ---- The table ----

const kvm::NativeMethod kGraphics[] = {
    {"nativeInit", "()V", NativeInit},
    {"drawPixel", "(SS)V", DrawPixel},
    {"drawLine", "(SSSS)V", DrawLine},
    {"s_drawLine", "(SSSS)V", DrawLine},
    {"drawDottedLine", "(SSSS)V", DrawDottedLine},
    {"drawRect", "(SSSS)V", DrawRect},
    {"drawDottedRect", "(SSSS)V", DrawDottedRect},
    {"drawRoundRect", "(SSSSSS)V", DrawRoundRect<false>},
    {"drawDottedRoundRect", "(SSSSSS)V", DrawRoundRect<true>},
    {"drawOval", "(SSSS)V", DrawOval<false>},
    {"drawDottedOval", "(SSSS)V", DrawOval<true>},
    {"drawArc", "(SSSSSS)V", DrawArc<false>},
    {"drawDottedArc", "(SSSSSS)V", DrawArc<true>},
    {"drawTriangle", "(SSSSSS)V", DrawTriangle},
    {"drawPoly", "([S[SSZ)V", DrawPoly<false>},
    {"drawDottedPoly", "([S[SSZ)V", DrawPoly<true>},
    {"fillRect", "(SSSS)V", FillRect},
    {"fillRoundRect", "(SSSSSS)V", FillRoundRect},
    {"fillOval", "(SSSS)V", FillOval},
    {"fillArc", "(SSSSSS)V", FillArc},
    {"fillTriangle", "(SSSSSS)V", FillTriangle},
    {"fillPoly", "([S[SS)V", FillPoly},
    {"drawPixmap", "(Lcom/velto/mid/impl/ujx/ui/gdi/Pixmap;SS)V", DrawPixmap},
    {"drawUnicode", "(CSS)I", DrawUnicode},
    {"renderText", "(Lcom/velto/mid/impl/ujx/ui/gdi/TextLine;SSS)V", RenderText},
    {"replaceColor", "(IISSSS)V", ReplaceColor},
    {"refresh", "(IIIIZ)V", Refresh},
    {"getNativePixelFormat", "()I", GetNativePixelFormat},
    {"getPixels", "([SIIIIIII)V", GetPixels},
    {"drawPixels", "([SZIIIIIIII)V", DrawPixels},
    {"getPixels", "([B[BIIIIIII)V", Unsupported},
    {"getPixels", "([IIIIIIII)V", Unsupported},
    {"drawPixels", "([B[BIIIIIIII)V", Unsupported},
    {"drawPixels", "([IZIIIIIIII)V", Unsupported},
};

// The count follows from the array, so a new native needs just its row there. Overloads such as
// the three getPixels forms share a name and are told apart by their signatures.
const kvm::NativeTable kGraphicsNatives = {kGraphicsClass, kGraphics, sizeof kGraphics / sizeof kGraphics[0]};

}  // namespace

// The address of a constant that lives as long as the program is handed over, so the list may keep
// it.
void graphics_natives_add(Tables& tables) { tables.push_back(&kGraphicsNatives); }

}  // namespace eldric_ui
