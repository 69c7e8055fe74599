// The natives of the Java UI's style classes: ColorCtrl and RgbColorCtrl
// (display colours), UIStyle (soft keys, metrics, the Java zones of the
// phone's UI layouts), Pallo4Style (the colour scheme's colours) and
// DeviceInfo (display, keys, the date format setting).
#include <cstdint>
#include <cstring>

#include "colorscheme.h"
#include "gdi.h"
#include "jam.h"
#include "java_display.h"
#include "style_colors.h"
#include "style_natives.h"
#include "time_text.h"
#include "ui_natives.h"
#include "uilayout.h"
#include "native_fields.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::NativeCall;
using kvm::Ref;

// ---- The Java zones ----

struct ZoneRow {
    // Equals the row's index; style_zone_get picks the row by index and does not compare this
    // value.
    std::uint32_t java_zone;
    // Bit 31 set keeps y as the layout gives it. The two lowest hex digits may change places in
    // style_zone_get; the other bits go to Java unchanged.
    std::uint32_t flags;
    // Layout and zone must both be non-zero for a lookup; rows 32 to 34 hold 0, 0 and get the
    // fixed rectangle.
    std::uint16_t layout;
    std::uint16_t zone;
};

// The rows must stay in the order of their ids with none left out, because the id is used directly
// as the index.
constexpr ZoneRow kZoneMap[kStyleZoneCount] = {
    {0, 0x80200000, 824, 575},  {1, 0x00200000, 826, 575},  {2, 0x00200000, 831, 579},
    {3, 0x00200000, 831, 33},   {4, 0x00200000, 837, 579},  {5, 0x00200000, 837, 33},
    {6, 0x00101100, 837, 582},  {7, 0x00210000, 864, 620},  {8, 0x00200000, 864, 614},
    {9, 0x00200000, 864, 617},  {10, 0x00210000, 871, 620}, {11, 0x00200000, 871, 614},
    {12, 0x00200000, 871, 617}, {13, 0x00210000, 879, 629}, {14, 0x00200000, 879, 623},
    {15, 0x00200000, 879, 626}, {16, 0x00210000, 884, 629}, {17, 0x00200000, 884, 623},
    {18, 0x00200000, 884, 626}, {19, 0x80201011, 133, 612}, {20, 0x80201102, 133, 610},
    {21, 0x80201011, 129, 606}, {22, 0x80201102, 129, 604}, {23, 0x80201002, 129, 608},
    {24, 0x80201011, 133, 612}, {25, 0x80201102, 133, 610}, {26, 0x80201011, 129, 606},
    {27, 0x80201102, 129, 604}, {28, 0x80201002, 129, 608}, {29, 0x80201122, 19, 77},
    {30, 0x80201102, 21, 81},   {31, 0x80201111, 21, 79},   {32, 0x80200000, 0, 0},
    {33, 0x80200000, 0, 0},     {34, 0x80200000, 0, 0},     {35, 0x00200000, 990, 705},
    {36, 0x00222222, 990, 588}, {37, 0x00200000, 990, 709}, {38, 0x00200000, 703, 438},
    {39, 0x40224444, 703, 436},
};

// Rows without a layout: the status strip's rectangle.
constexpr std::uint8_t kFixedWidth = 122;
constexpr std::uint8_t kFixedHeight = 18;

// Indexed by metric id: id 0 gives 20, id 1 gives 2. Adding an entry widens the range style_metric
// accepts, since the limit comes from the array's size.
constexpr std::int32_t kMetrics[] = {20, 2, 1, 1};
constexpr std::int32_t kNoMetric = -999999;

// Both values feed style_zone_get. They belong to the process and carry no VM serial, so the
// alignment stays as last set when another VM starts.
struct StyleState {
    bool alignment = false;
    std::uint8_t status_offset = 0;
};
StyleState g_style;

// ---- Field records, once per VM ----

constexpr auto Offset = eldric_api::field_offset;

// Writes a whole word at the field's offset and checks nothing, so the object must not be null and
// the offset must come from a lookup in the running VM.
void StoreInstance(Ref object, std::uintptr_t offset, std::int32_t v) {
    std::memcpy(kvm::vm_object_address(object) + offset, &v, 4);
}
// Also used for the byte field displayType; the callers narrow the word to its low eight bits.
std::int32_t LoadInstance(Ref object, std::uintptr_t offset) {
    std::int32_t v;
    std::memcpy(&v, kvm::vm_object_address(object) + offset, 4);
    return v;
}
// Statics: the field's location is the address of its word.
void StoreStatic(std::uintptr_t address, std::int32_t v) { std::memcpy(reinterpret_cast<void*>(address), &v, 4); }

// The statics of a class by name ("I" or "Z" each), found for this VM.
template <std::size_t N>
struct Statics {
    // Serial of the VM the addresses belong to; 0 while none have been found.
    std::uint32_t vm = 0;
    // Addresses in the order of the names array, so callers index it by a name's position there.
    std::uintptr_t at[N]{};
};

// N ties the cache, the names and the signatures to one length, so a list that lacks an entry does
// not compile. The addresses collect in a local first, which keeps a half-filled set out of the
// cache.
template <std::size_t N>
bool FindStatics(Statics<N>& s, const char* cls, const char* const (&names)[N], const char* const (&sigs)[N]) {
    if (s.vm != 0 && s.vm == kvm::vm_serial()) return true;
    kvm::ClassInfo* c = kvm::vm_class_get(cls);
    Statics<N> found;
    for (std::size_t i = 0; i < N; ++i)
        if (!Offset(c, names[i], sigs[i], found.at[i])) {
            // The false that follows makes the calling native return before it stores through an
            // address that was not found.
            kvm::vm_fatal_error("A style class without its fields");
            return false;
        }
    found.vm = kvm::vm_serial();
    s = found;
    return true;
}

// ---- ColorCtrl ----

struct ColorsNoField {
    // Kept apart from the fields in style_colors.cpp because colorsNo is needed only here; it
    // follows the same rule of one lookup per VM serial.
    std::uint32_t vm = 0;
    std::uintptr_t colors_no = 0, type = 0;
} g_colors_no;

// Fills colorsNo from the object's displayType, so the Java side must have set displayType before
// it calls this.
void ColorCtrlNativeInit(NativeCall& call) {
    // Runs before the receiver is fetched because it may load the class.
    if (!color_ctrl_fields_init()) {
        kvm::vm_fatal_error("ColorCtrl without its fields");
        return;
    }
    if (g_colors_no.vm != kvm::vm_serial()) {
        kvm::ClassInfo* c = kvm::vm_class_get("com/velto/mid/impl/ujx/ui/gdi/ColorCtrl");
        ColorsNoField f;
        if (!Offset(c, "colorsNo", "I", f.colors_no) || !Offset(c, "displayType", "B", f.type)) {
            kvm::vm_fatal_error("ColorCtrl without its fields");
            return;
        }
        f.vm = kvm::vm_serial();
        g_colors_no = f;
    }
    // Taken only after both lookups, since loading a class could leave a reference fetched earlier
    // out of date.
    const Ref self = call.ref_arg(0);
    if (!self) return call.raise("java/lang/NullPointerException");
    std::uint8_t type = static_cast<std::uint8_t>(LoadInstance(self, g_colors_no.type));
    // Type 10 counts its colours as type 0, matching the way its colours are converted.
    if (type == GDI_TYPE_MONO_ALPHA) type = GDI_TYPE_MONO_VER;
    // Only the low 16 bits are kept: a count of 4096 is stored as it is, while 65536 would be
    // stored as 0.
    StoreInstance(self, g_colors_no.colors_no, static_cast<std::int32_t>(gdi_color_count(type) & 0xFFFF));
}

const kvm::NativeMethod kColorCtrlMethods[] = {
    {"nativeInit", "()V", ColorCtrlNativeInit},
};

// ---- RgbColorCtrl ----

struct RgbFields {
    std::uint32_t vm = 0;
    std::uintptr_t type = 0;
} g_rgb;

// The offset is looked up through RgbColorCtrl itself, with a cache of its own. On failure the
// VM's fatal error has been reported already, so callers just return.
bool RgbFieldsInit() {
    if (g_rgb.vm != 0 && g_rgb.vm == kvm::vm_serial()) return true;
    RgbFields f;
    if (!Offset(kvm::vm_class_get("com/velto/mid/impl/ujx/ui/gdi/RgbColorCtrl"), "displayType", "B", f.type)) {
        kvm::vm_fatal_error("RgbColorCtrl without its fields");
        return false;
    }
    f.vm = kvm::vm_serial();
    g_rgb = f;
    return true;
}

// The receiver's display type; false (NullPointerException raised) for null.
bool RgbType(NativeCall& call, std::uint8_t& type) {
    // The lookup comes first because it may load a class, and the reference below must be fetched
    // after that.
    if (!RgbFieldsInit()) return false;
    const Ref self = call.ref_arg(0);
    if (!self) {
        call.raise("java/lang/NullPointerException");
        return false;
    }
    type = static_cast<std::uint8_t>(LoadInstance(self, g_rgb.type));
    // After this the natives below work with type 0 in place of 10, so their own type checks need
    // no case for it.
    if (type == GDI_TYPE_MONO_ALPHA) type = GDI_TYPE_MONO_VER;
    return true;
}

// Registration outlasts the VM: in a second VM the call returns -1, which is ignored because a
// converter is then in place.
void RgbNativeInit(NativeCall&) {
    if (!RgbFieldsInit()) return;
    color_converter_register(rgb_color_convert);  // a second one is refused; the first stays
}

// Argument 0 is the receiver, so the colour is argument 1. The mask keeps the result within 0 to
// 65535, which is never negative in Java. The RGB converter is called directly, whatever converter
// is registered.
void RgbToGdi(NativeCall& call) {
    std::uint8_t type;
    if (!RgbType(call, type)) return;
    call.return_int(static_cast<std::int32_t>(rgb_color_convert(type, call.int_arg(1)) & 0xFFFF));
}

// The result has its top byte 0. A type without colour components gives 0 instead of an exception.
void RgbFromGdi(NativeCall& call) {
    std::uint8_t type;
    if (!RgbType(call, type)) return;
    call.return_int(color_to_rgb(type, static_cast<std::uint32_t>(call.int_arg(1))));
}

// Both colours as the display shows them, the per-component maximum or
// minimum of the two, back to RGB.
std::int32_t Combine(std::uint8_t type, std::int32_t a, std::int32_t b, bool brighter) {
    const std::uint32_t ca = rgb_color_convert(type, a), cb = rgb_color_convert(type, b);
    // The component functions are reached only with a type that color_to_rgb can also split; for
    // the others the answer is 0.
    if (type >= GDI_TYPE_COUNT || type == GDI_TYPE_GREY2_VER) return 0;
    // On a type that holds both colours exactly, 0xFF0000 and 0x00FF00 give 0xFFFF00 as the
    // brighter and 0 as the darker. On a coarser type the result is made of the rounded colours.
    return color_to_rgb(type, brighter ? gdi_color_max(type, ca, cb) : gdi_color_min(type, ca, cb));
}

void RgbBrighter(NativeCall& call) {
    std::uint8_t type;
    if (!RgbType(call, type)) return;
    call.return_int(Combine(type, call.int_arg(1), call.int_arg(2), true));
}

void RgbDarker(NativeCall& call) {
    std::uint8_t type;
    if (!RgbType(call, type)) return;
    call.return_int(Combine(type, call.int_arg(1), call.int_arg(2), false));
}

const kvm::NativeMethod kRgbColorCtrlMethods[] = {
    {"rgbNativeInit", "()V", RgbNativeInit},   {"toGdi", "(I)I", RgbToGdi},
    {"fromGdi", "(I)I", RgbFromGdi},           {"brighter", "(II)I", RgbBrighter},
    {"darker", "(II)I", RgbDarker},
};

// ---- Pallo4Style ----

struct PalloColour {
    // Name of a static int field of Pallo4Style; a name the class lacks ends in a fatal error.
    const char* name;
    // Index into the colour scheme, not a colour. Several names may share one: 244 serves the
    // highlight, the second scrollbar colour and the progress bar.
    std::uint8_t colour_id;
};
constexpr PalloColour kPallo4Colours[16] = {
    {"COLOUR_WHITE", 0},
    {"COLOUR_BLACK", 215},
    {"COLOUR_SCHEME_HIGHLIGHT", 244},
    {"COLOUR_SCHEME_JAVA_TICKER", 228},
    {"COLOUR_SCHEME_SCROLLBAR_1", 0},
    {"COLOUR_SCHEME_SCROLLBAR_2", 244},
    {"COLOUR_SCHEME_SCROLLBAR_3", 231},
    {"COLOUR_BORDERTYPE1_SHADOW_1", 86},
    {"COLOUR_BORDERTYPE1_SHADOW_2", 43},
    {"COLOUR_SCHEME_BORDERTYPE1_1", 230},
    {"COLOUR_SCHEME_BORDERTYPE1_2", 228},
    {"COLOUR_SCHEME_BACKGROUND1", 227},
    {"COLOUR_EDIT_BOX", 0},
    {"COLOUR_BORDERTYPE2_SHADOW_1", 221},
    {"COLOUR_SCHEME_BORDERTYPE2_1", 242},
    {"COLOUR_SCHEME_PROGRESSBAR_3", 244},
};

// Works in two passes: the first finds all 16 addresses, the second writes. A missing field
// therefore leaves the class's statics untouched. The addresses are used only within this call, so
// they are not cached.
void Pallo4StaticInit(NativeCall&) {
    kvm::ClassInfo* c = kvm::vm_class_get("com/velto/mid/impl/ujx/ui/style/pallo4/Pallo4Style");
    std::uintptr_t at[16];
    for (std::size_t i = 0; i < 16; ++i)
        if (!Offset(c, kPallo4Colours[i].name, "I", at[i])) {
            kvm::vm_fatal_error("Pallo4Style without its fields");
            return;
        }
    // Read once, so the 16 colours come from the same scheme. The statics keep these values until
    // the initialiser runs again.
    const std::uint8_t scheme = colorscheme_get_current();
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint16_t colour = colorscheme_get_display_color(scheme, kPallo4Colours[i].colour_id);
        // color_to_rgb leaves the top byte 0 and the mask sets it to 0xFF, so 0x00F000 is stored
        // as 0xFF00F000, a negative int in Java. The colour is decoded with the display's own
        // type.
        StoreStatic(at[i], static_cast<std::int32_t>(0xFF000000u |
                                                     static_cast<std::uint32_t>(color_to_rgb(gdi_lcd_disp.type, colour))));
    }
}

const kvm::NativeMethod kPallo4Methods[] = {
    {"nativeStaticInitialiser", "()V", Pallo4StaticInit},
};

// ---- UIStyle ----

Statics<3> g_uistyle;
// The positions matter: UiStyleStaticInit stores by index, with 0 for the key count and 1 and 2
// for the two booleans.
constexpr const char* kUiStyleNames[3] = {"num_soft_keys", "ui_colour", "four_way_scroll"};
constexpr const char* kUiStyleSigs[3] = {"I", "Z", "Z"};

struct ZoneFields {
    // Zone's offsets hold for this serial only; they are looked up again when it differs from the
    // running VM's.
    std::uint32_t vm = 0;
    std::uintptr_t x = 0, y = 0, width = 0, height = 0, flags = 0;
} g_zone;

// Finds the five int fields together, so assignZoneFields has either all of its offsets or none
// and cannot fill a Zone in part.
bool ZoneFieldsInit() {
    if (g_zone.vm != 0 && g_zone.vm == kvm::vm_serial()) return true;
    kvm::ClassInfo* c = kvm::vm_class_get("com/velto/mid/impl/ujx/ui/style/Zone");
    ZoneFields f;
    if (!Offset(c, "x", "I", f.x) || !Offset(c, "y", "I", f.y) || !Offset(c, "width", "I", f.width) ||
        !Offset(c, "height", "I", f.height) || !Offset(c, "flags", "I", f.flags)) {
        kvm::vm_fatal_error("Zone without its fields");
        return false;
    }
    f.vm = kvm::vm_serial();
    g_zone = f;
    return true;
}

void UiStyleStaticInit(NativeCall&) {
    if (!FindStatics(g_uistyle, "com/velto/mid/impl/ujx/ui/style/UIStyle", kUiStyleNames, kUiStyleSigs)) return;
    // Two soft keys; the booleans after it are stored as whole words holding 1.
    StoreStatic(g_uistyle.at[0], 2);
    StoreStatic(g_uistyle.at[1], 1);
    StoreStatic(g_uistyle.at[2], 1);
    // Zones placed under the strip depend on this value. Until it is set the offset is 0 and they
    // keep the y of their layout.
    g_style.status_offset = style_status_offset();
}

// A static native has no receiver, so argument 0 is the boolean itself.
void UiStyleSetAlignment(NativeCall& call) { g_style.alignment = call.int_arg(0) != 0; }

// The name is written with dots, the form Java code uses, unlike the slashed names given to
// vm_class_get.
void UiStyleClassName(NativeCall& call) {
    static const char kName[] = "com.velto.mid.impl.ujx.ui.style.pallo4.Pallo4Style";
    // The length leaves out the terminating zero that sizeof counts.
    call.return_ref(kvm::vm_string_new(kName, sizeof kName - 1));
}

void UiStyleMetric(NativeCall& call) { call.return_int(style_metric(call.int_arg(0))); }

// Returns 1 when the Zone was filled and 0 when the id has no rectangle. The rectangle is complete
// before the first store, so a failure leaves the object unchanged.
void UiStyleAssignZone(NativeCall& call) {
    if (!ZoneFieldsInit()) return;
    const std::int32_t id = call.int_arg(0);
    const Ref zone = call.ref_arg(1);
    StyleZone z;
    // Checked before the null test: an unknown id with a null zone returns 0, and a null zone
    // raises the exception only when the id is good.
    if (!style_zone_get(id, &z)) return call.return_int(0);
    if (!zone) return call.raise("java/lang/NullPointerException");
    StoreInstance(zone, g_zone.x, z.x);
    StoreInstance(zone, g_zone.y, z.y);
    StoreInstance(zone, g_zone.width, z.width);
    StoreInstance(zone, g_zone.height, z.height);
    // Flags with bit 31 set arrive in Java as a negative int; the bit pattern is unchanged.
    StoreInstance(zone, g_zone.flags, static_cast<std::int32_t>(z.flags));
    call.return_int(1);
}

const kvm::NativeMethod kUiStyleMethods[] = {
    {"nativeStaticInitialiser", "()V", UiStyleStaticInit},
    {"nativeStaticSetAlignment", "(Z)V", UiStyleSetAlignment},
    {"getStyleClassName", "()Ljava/lang/String;", UiStyleClassName},
    {"getStyleMetric", "(I)I", UiStyleMetric},
    {"assignZoneFields", "(ILcom/velto/mid/impl/ujx/ui/style/Zone;)I", UiStyleAssignZone},
};

// ---- DeviceInfo ----

constexpr const char* kDeviceInfoClass = "com/velto/mid/impl/ujx/ui/DeviceInfo";

// DeviceInfo has three caches, one for each update native, so each native looks up only the fields
// it writes.
Statics<2> g_colours;
constexpr const char* kColourNames[2] = {"isColor", "numColorS"};
constexpr const char* kColourSigs[2] = {"Z", "I"};

Statics<4> g_events;
constexpr const char* kEventNames[4] = {"hasRepeatEvents", "hasPointerEvents", "hasPointerMotionEvents",
                                        "numSoftButtons"};
constexpr const char* kEventSigs[4] = {"Z", "Z", "Z", "I"};

Statics<13> g_dates;
// The first 11 names are constants paired by index with kDateConstants; the last two, at 11 and
// 12, receive the setting in use.
constexpr const char* kDateNames[13] = {
    "java_ui_date_format_language",   "java_ui_date_format_DD_MM_YYYY", "java_ui_date_format_DD_MMM_YYYY",
    "java_ui_date_format_MM_DD_YYYY", "java_ui_date_format_MMM_DD_YYYY", "java_ui_date_format_YYYY_MM_DD",
    "java_ui_date_separator_language", "java_ui_date_separator_dot",    "java_ui_date_separator_slash",
    "java_ui_date_separator_dash",    "java_ui_date_separator_space",   "dateSeparatorInUse",
    "dateFormatInUse",
};
constexpr const char* kDateSigs[13] = {"I", "I", "I", "I", "I", "I", "I", "I", "I", "I", "I", "I", "I"};
// Must stay in step with kDateNames: index 2, the DD_MMM_YYYY format, is 16, and index 10, the
// space separator, is 32. The entry for the language's own choice is 3 in both groups.
constexpr std::int32_t kDateConstants[11] = {3, 0, 16, 1, 17, 2, 3, 0, 4, 8, 32};

void DeviceColors(NativeCall&) {
    if (!FindStatics(g_colours, kDeviceInfoClass, kColourNames, kColourSigs)) return;
    StoreStatic(g_colours.at[0], 1);
    StoreStatic(g_colours.at[1], 4096);
}

void DeviceEvents(NativeCall&) {
    if (!FindStatics(g_events, kDeviceInfoClass, kEventNames, kEventSigs)) return;
    std::uint32_t keys = 0;
    // The soft button count comes from the midlet information; if that cannot be had, Java sees 0
    // buttons and the events are still set.
    if (!jam_midlet_info_get(1, &keys)) keys = 0;
    StoreStatic(g_events.at[0], 1);
    StoreStatic(g_events.at[1], 0);
    StoreStatic(g_events.at[2], 0);
    StoreStatic(g_events.at[3], static_cast<std::int32_t>(keys));
}

void DeviceDateFormat(NativeCall&) {
    if (!FindStatics(g_dates, kDeviceInfoClass, kDateNames, kDateSigs)) return;
    std::uint8_t format = 0, separator = 0;
    style_date_format(&format, &separator);
    for (std::size_t i = 0; i < 11; ++i) StoreStatic(g_dates.at[i], kDateConstants[i]);
    // The separator comes before the format here, the reverse of the argument order of
    // style_date_format.
    StoreStatic(g_dates.at[11], separator);
    StoreStatic(g_dates.at[12], format);
}

void DeviceDisplayWidth(NativeCall& call) {
    std::int32_t w = 0, h = 0;
    // The result is ignored because a failure leaves both sizes 0, and 0 is what Java gets then.
    style_display_zone_size(call.int_arg(0), &w, &h);
    call.return_int(w);
}

void DeviceDisplayHeight(NativeCall& call) {
    std::int32_t w = 0, h = 0;
    style_display_zone_size(call.int_arg(0), &w, &h);
    call.return_int(h);
}

void DeviceTickerPoll(NativeCall& call) { call.return_int(100); }
void DeviceTickerIncrement(NativeCall& call) { call.return_int(2); }

const kvm::NativeMethod kDeviceInfoMethods[] = {
    {"updateDeviceColors", "()V", DeviceColors},
    {"updateDeviceEvents", "()V", DeviceEvents},
    {"updateNativeDateFormatAndSeparator", "()V", DeviceDateFormat},
    {"getDisplayWidth", "(I)I", DeviceDisplayWidth},
    {"getDisplayHeight", "(I)I", DeviceDisplayHeight},
    {"getTickerPollInterval", "()I", DeviceTickerPoll},
    {"getTickerIncrement", "()I", DeviceTickerIncrement},
};

// Takes the count from the array's type, so a method added to a list is registered without a
// number to update.
template <std::size_t N>
constexpr kvm::NativeTable Table(const char* cls, const kvm::NativeMethod (&methods)[N]) {
    return {cls, methods, N};
}

// The tables are handed out by address in style_natives_add, so they must last as long as the
// program.
const kvm::NativeTable kTables[] = {
    Table("com/velto/mid/impl/ujx/ui/gdi/ColorCtrl", kColorCtrlMethods),
    Table("com/velto/mid/impl/ujx/ui/gdi/RgbColorCtrl", kRgbColorCtrlMethods),
    Table("com/velto/mid/impl/ujx/ui/style/pallo4/Pallo4Style", kPallo4Methods),
    Table("com/velto/mid/impl/ujx/ui/style/UIStyle", kUiStyleMethods),
    Table("com/velto/mid/impl/ujx/ui/DeviceInfo", kDeviceInfoMethods),
};

}  // namespace

// ---- What the natives compute, without the VM ----

std::int32_t style_metric(std::int32_t id) {
    // The lower bound is needed because the id comes from Java as a signed int: -1 and 4 both give
    // -999999.
    return id >= 0 && id < static_cast<std::int32_t>(sizeof kMetrics / sizeof kMetrics[0]) ? kMetrics[id] : kNoMetric;
}

std::uint8_t style_status_offset() {
    UILAYOUT_ITER* it = uilayout_iter_new(1);
    if (!it) return 0;
    UILAYOUT_ZONE_REC rec{};
    const bool found = uilayout_open(it, kStyleStatusLayout) && uilayout_find_zone(it, kStyleStatusZone, &rec);
    // The record is a local filled by the lookup, so the iterator can be freed before rec.y is
    // read, and it is freed on both outcomes.
    uilayout_iter_free(it);
    return found ? rec.y : 0;
}

void style_alignment_set(bool on) { g_style.alignment = on; }
bool style_alignment_get() { return g_style.alignment; }
// With 20 set, a zone at y 50 without bit 31 comes out at 30, and one at y 12 comes out at 0.
void style_status_offset_set(std::uint8_t offset) { g_style.status_offset = offset; }

bool style_zone_get(std::int32_t java_zone, StyleZone* out) {
    // The id is tested before it is used as an index, and a negative one is refused before any
    // conversion to unsigned.
    if (java_zone < 0 || java_zone >= static_cast<std::int32_t>(kStyleZoneCount) || !out) return false;
    const ZoneRow& row = kZoneMap[java_zone];
    // The defaults are the result for rows without a layout: x 0, y 0, width 122 and height 18.
    std::uint8_t x = 0, y = 0, width = kFixedWidth, height = kFixedHeight;
    if (row.layout != 0 && row.zone != 0) {
        UILAYOUT_ITER* it = uilayout_iter_new(1);
        if (!it) return false;
        UILAYOUT_ZONE_REC rec{};
        const bool found = uilayout_open(it, row.layout) && uilayout_find_zone(it, row.zone, &rec);
        // Freed before the early return below, so a missing zone does not leak the iterator.
        uilayout_iter_free(it);
        if (!found) return false;
        x = rec.x;
        y = rec.y;
        width = rec.width;
        height = rec.height;
    }
    // Placed below the status strip: its height comes off y. A zone that
    // starts within the strip (a layout without one) starts at the top.
    if (!(row.flags & 0x80000000u)) y = y > g_style.status_offset ? static_cast<std::uint8_t>(y - g_style.status_offset) : 0;
    std::uint32_t flags = row.flags;
    // With alignment off the two lowest hex digits change places: 0x80201102 becomes 0x80201120.
    // Equal digits, as in 0x80201011, make the swap pointless. With alignment on the row's flags
    // go out as they are.
    const std::uint32_t low = flags & 0xF, high = (flags >> 4) & 0xF;
    if (!g_style.alignment && low != high) flags = (flags & ~0xFFu) | (low << 4) | high;
    *out = StyleZone{x, y, width, height, flags};
    // The output is written in a single assignment after the last check, which keeps the promise
    // that a failure writes nothing.
    return true;
}

// Neither pointer is checked, so both must be valid.
void style_date_format(std::uint8_t* format, std::uint8_t* separator) {
    // Bytes 1 and 2 of the setting are the format and the separator; byte 0 is not used here. A
    // return of 0 from the read means success.
    std::uint8_t bytes[3] = {0, 0, 0};
    if (time_format_setting_read(bytes) == 0) {
        *format = bytes[1];
        *separator = bytes[2];
    } else {
        date_format_default(format, separator);
    }
}

bool style_display_zone_size(std::int32_t zone, std::int32_t* width, std::int32_t* height) {
    *width = 0;
    *height = 0;
    JavaDisplayInfo info{};
    // The zone is checked first, so the array index below is within range and no display
    // information is fetched for a bad id.
    if (zone < 0 || zone >= static_cast<std::int32_t>(JAVA_DISPLAY_ZONE_COUNT) || !jam_midlet_info_get(0, &info))
        return false;
    *width = info.width[zone];
    *height = info.height[zone];
    return true;
}

// Appends pointers to the static tables, not copies.
void style_natives_add(Tables& tables) {
    for (const kvm::NativeTable& t : kTables) tables.push_back(&t);
}

}  // namespace eldric_ui
