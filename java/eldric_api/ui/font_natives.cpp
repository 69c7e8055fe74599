// The natives of com.velto.mid.impl.ujx.ui.gdi.Font (the phone fonts behind
// Java fonts and their glyph metrics), of gdi.TextBreaker (a text broken into
// lines of a width by the text layout engine's line view) and of
// com.velto.mid.impl.ujx.ui.TextDatabase (the phone's texts for the Java UI).
//
// Font handles: one per phone font record for the life of the process (the
// records live in the font table and stay where they are when it is
// reloaded). A TextBreaker keeps three handles: its view (kind kTextBreaker),
// its line list and its saved line state (kind kOther); the saved state is a
// txl_edit_line in JAM memory, its run list always empty.
#include "font_natives.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "descriptors.h"
#include "jam_memory.h"
#include "text.h"
#include "txl.h"
#include "ui_natives.h"
#include "native_fields.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::Ref;

constexpr char kFontClass[] = "com/velto/mid/impl/ujx/ui/gdi/Font";
constexpr char kBreakerClass[] = "com/velto/mid/impl/ujx/ui/gdi/TextBreaker";

constexpr txl_char kLineFeed = 10;
constexpr txl_char kFormFeed = 12;
constexpr txl_char kCarriageReturn = 13;
constexpr txl_char kReplacement = 0xE000;

bool IsBreak(std::uint32_t c) { return c == kLineFeed || c == kFormFeed || c == kCarriageReturn; }

// ---- Field access ----

constexpr auto Offset = eldric_api::field_offset;

constexpr auto LoadInt = eldric_api::field_int;
constexpr auto StoreInt = eldric_api::field_int_set;
Ref LoadRef(Ref object, std::uintptr_t offset) { return static_cast<Ref>(LoadInt(object, offset)); }
void StoreRef(Ref object, std::uintptr_t offset, Ref v) { StoreInt(object, offset, static_cast<std::int32_t>(v)); }
void StoreStatic(std::uintptr_t address, std::int32_t v) { std::memcpy(reinterpret_cast<void*>(address), &v, 4); }

// The fields of Font and String, looked up once for each VM through the
// class of an object at hand (no class is loaded, nothing is allocated).
struct FontLayout {
    std::uint32_t vm = 0;
    kvm::ClassInfo* klass = nullptr;
    std::uintptr_t native_data = 0, font_type = 0;
};
FontLayout g_font_layout;

const FontLayout* FontFieldsOf(Ref font) {
    kvm::ClassInfo* c = kvm::vm_object_class(font);
    if (!c) return nullptr;
    if (g_font_layout.vm == kvm::vm_serial() && g_font_layout.vm != 0 && g_font_layout.klass == c)
        return &g_font_layout;
    FontLayout l;
    l.klass = c;
    if (!Offset(c, "nativeData", "I", l.native_data) || !Offset(c, "fontType", "I", l.font_type)) return nullptr;
    l.vm = kvm::vm_serial();
    g_font_layout = l;
    return &g_font_layout;
}

struct StringLayout {
    std::uint32_t vm = 0;
    std::uintptr_t value = 0, offset = 0, count = 0;
};
StringLayout g_string_layout;

const StringLayout* StringFields(Ref string) {
    if (g_string_layout.vm == kvm::vm_serial() && g_string_layout.vm != 0) return &g_string_layout;
    kvm::ClassInfo* c = kvm::vm_object_class(string);
    StringLayout l;
    if (!Offset(c, "value", "[C", l.value) || !Offset(c, "offset", "I", l.offset) || !Offset(c, "count", "I", l.count))
        return nullptr;
    l.vm = kvm::vm_serial();
    g_string_layout = l;
    return &g_string_layout;
}

struct BreakerLayout {
    std::uint32_t vm = 0;
    std::uintptr_t chars = 0, font = 0, view = 0, list = 0, temp_line = 0, wrapping = 0, leading = 0, breaking = 0,
                   leading_first = 0, first_line = 0, offset = 0;
};
BreakerLayout g_breaker_layout;

// TextBreaker's fields; fatal when the class lacks one (the class is ours).
const BreakerLayout* BreakerFields(Ref breaker) {
    if (g_breaker_layout.vm == kvm::vm_serial() && g_breaker_layout.vm != 0) return &g_breaker_layout;
    kvm::ClassInfo* c = kvm::vm_object_class(breaker);
    BreakerLayout l;
    if (!Offset(c, "_chars", "[C", l.chars) || !Offset(c, "_font", "Lcom/velto/mid/impl/ujx/ui/gdi/Font;", l.font) ||
        !Offset(c, "_nativeBreakerRef", "I", l.view) || !Offset(c, "_nativeBufferRef", "I", l.list) ||
        !Offset(c, "_temp_line", "I", l.temp_line) || !Offset(c, "_word_wrapping_allowed", "Z", l.wrapping) ||
        !Offset(c, "_leading", "I", l.leading) || !Offset(c, "_currently_breaking", "Z", l.breaking) ||
        !Offset(c, "_leading_on_first_line", "Z", l.leading_first) || !Offset(c, "_is_first_line", "Z", l.first_line) ||
        !Offset(c, "_current_breaker_offset", "I", l.offset)) {
        kvm::vm_fatal_error("TextBreaker without its fields");
        return nullptr;
    }
    l.vm = kvm::vm_serial();
    g_breaker_layout = l;
    return &g_breaker_layout;
}

// ---- Fonts ----

std::unordered_map<const gdi_font_record*, std::uint32_t>& FontHandles() {
    static std::unordered_map<const gdi_font_record*, std::uint32_t> handles;
    return handles;
}

// The phone font of `this` (popped) of a Font native; null for a bad one.
const gdi_font_record* ThisFont(Ref self) { return font_fields_get(self).font; }

struct Glyph {
    GDI_GLYPH glyph{};
    bool missing = true;
};
Glyph GlyphOf(const gdi_font_record* font, std::uint16_t ch) {
    Glyph g;
    if (font) g.missing = font_get_glyph(font, &g.glyph, ch) != 0;
    return g;
}

// nativeStaticInitialiser()V: the three sized fonts into Font's statics.
void FontStaticInit(kvm::NativeCall&) {
    struct Sized {
        const char* family;
        const char* style;
        const char* type_field;
        const char* data_field;
    };
    static const Sized kSized[] = {
        {"pallo4_09b_a12_c12", "pallo4", "midpSmallType", "midpSmallData"},
        {"velto_16", "norm", "midpMediumType", "midpMediumData"},
        {"pallo4_23b_c16", "pallo4", "midpLargeType", "midpLargeData"},
    };
    kvm::ClassInfo* c = kvm::vm_class_get(kFontClass);
    for (const Sized& s : kSized) {
        std::uintptr_t type_at = 0, data_at = 0;
        if (!Offset(c, s.type_field, "I", type_at) || !Offset(c, s.data_field, "I", data_at)) {
            kvm::vm_fatal_error("Font without its statics");
            return;
        }
        const gdi_font_record* font = nullptr;
        font_find_by_name(s.family, s.style, &font);
        StoreStatic(type_at, font ? font->type : 0);
        StoreStatic(data_at, font_handle_of(font));
    }
}

// nativeInit(IIZ)V face, style, unused: the font of the face and the style
// without its underline bit, else the medium font; the underline bit joins
// the font's type word.
void FontInit(kvm::NativeCall&) {
    kvm::vm_pop_int();
    const std::int32_t style = kvm::vm_pop_int();
    const std::int32_t face = kvm::vm_pop_int();
    const Ref self = kvm::vm_pop_ref();
    const FontLayout* l = self ? FontFieldsOf(self) : nullptr;
    if (!l) return;
    const std::int32_t plain = style & ~kFontUnderline;
    const gdi_font_record* font = nullptr;
    int answer = FONT_NOT_FOUND;
    if (face >= 0 && face <= 0xFF && plain >= 0 && plain <= 0xFF)
        answer = font_find(static_cast<std::uint8_t>(face), static_cast<std::uint8_t>(plain), &font);
    if (answer == FONT_NOT_FOUND || !font) font_find_by_name("velto_16", "norm", &font);
    StoreInt(self, l->native_data, font_handle_of(font));
    StoreInt(self, l->font_type, (style & kFontUnderline) | (font ? font->type : 0));
}

// getCharWidth(C)I: the glyph's width, also of the substitute glyph.
void FontCharWidth(kvm::NativeCall&) {
    const auto ch = static_cast<std::uint16_t>(kvm::vm_pop_int());
    const Glyph g = GlyphOf(ThisFont(kvm::vm_pop_ref()), ch);
    kvm::vm_push_int(g.glyph.width);
}

void FontCharBaseline(kvm::NativeCall&) {
    const auto ch = static_cast<std::uint16_t>(kvm::vm_pop_int());
    const Glyph g = GlyphOf(ThisFont(kvm::vm_pop_ref()), ch);
    kvm::vm_push_int(g.missing ? 0 : g.glyph.ascent);
}

void FontCharASpace(kvm::NativeCall&) {
    const auto ch = static_cast<std::uint16_t>(kvm::vm_pop_int());
    const Glyph g = GlyphOf(ThisFont(kvm::vm_pop_ref()), ch);
    kvm::vm_push_int(g.missing ? 0 : g.glyph.a_space);
}

void FontCharCSpace(kvm::NativeCall&) {
    const auto ch = static_cast<std::uint16_t>(kvm::vm_pop_int());
    const Glyph g = GlyphOf(ThisFont(kvm::vm_pop_ref()), ch);
    kvm::vm_push_int(g.missing ? 0 : g.glyph.c_space);
}

// getDefaultCharHeightInt()I: the tallest of the default character and one
// character each of Chinese, Thai, Hebrew and Arabic that the font shows.
void FontDefaultCharHeight(kvm::NativeCall&) {
    const gdi_font_record* font = ThisFont(kvm::vm_pop_ref());
    int height = 0;
    if (font) {
        const std::uint16_t chars[] = {font->default_char, 0x344C, 0x0E13, 0x05DA, 0x0633};
        for (std::uint16_t ch : chars) {
            const Glyph g = GlyphOf(font, ch);
            if (!g.missing) height = std::max<int>(height, g.glyph.height);
        }
    }
    kvm::vm_push_int(height);
}

void FontAbove(kvm::NativeCall&) {
    const gdi_font_record* font = ThisFont(kvm::vm_pop_ref());
    kvm::vm_push_int(font ? font->spacing_above : 0);
}

void FontBelow(kvm::NativeCall&) {
    const gdi_font_record* font = ThisFont(kvm::vm_pop_ref());
    kvm::vm_push_int(font ? font->spacing_below : 0);
}

// getCharsWithCompatibleFont(Ljava/lang/String;)[C: the string's characters,
// each one the font lacks (Arabic aside: it is shaped later) or that stands
// taller than the space as U+E000.
void FontCompatibleChars(kvm::NativeCall&) {
    Ref s = kvm::vm_pop_ref();
    const gdi_font_record* font = ThisFont(kvm::vm_pop_ref());
    if (!s) {
        kvm::vm_push_ref(0);
        kvm::vm_raise_exception("java/lang/NullPointerException");
        return;
    }
    const StringLayout* sl = StringFields(s);
    if (!sl) {
        kvm::vm_push_ref(0);
        return;
    }
    const std::int32_t count = std::max(0, LoadInt(s, sl->count));
    const std::size_t roots = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(1);
    kvm::vm_temp_root_push(&s);
    const Ref out = kvm::vm_array_new(kvm::vm_primitive_array_class_get('C'), count);
    kvm::vm_temp_root_restore(roots);
    if (!out) {
        kvm::vm_push_ref(0);
        return;
    }
    const Ref value = LoadRef(s, sl->value);
    const std::int32_t offset = LoadInt(s, sl->offset);
    if (value && offset >= 0 && static_cast<std::int64_t>(offset) + count <= kvm::vm_array_length(value))
        std::memcpy(kvm::vm_array_elements(out), kvm::vm_array_elements(value) + 2 * offset, 2 * count);
    const Glyph space = GlyphOf(font, ' ');
    const int reference = space.missing ? 0 : space.glyph.height;
    std::uint8_t* chars = kvm::vm_array_elements(out);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint16_t ch;
        std::memcpy(&ch, chars + 2 * i, 2);
        const Glyph g = GlyphOf(font, ch);
        const bool arabic = ch >= 0x0600 && ch <= 0x06FF;
        if ((g.missing && !arabic) || g.glyph.height > reference) std::memcpy(chars + 2 * i, &kReplacement, 2);
    }
    kvm::vm_push_ref(out);
}

const kvm::NativeMethod kFont[] = {
    {"nativeStaticInitialiser", "()V", FontStaticInit},
    {"nativeInit", "(IIZ)V", FontInit},
    {"getCharWidth", "(C)I", FontCharWidth},
    {"getCharBaseline", "(C)I", FontCharBaseline},
    {"getCharASpace", "(C)I", FontCharASpace},
    {"getCharCSpace", "(C)I", FontCharCSpace},
    {"getDefaultCharHeightInt", "()I", FontDefaultCharHeight},
    {"getAbove", "()I", FontAbove},
    {"getBelow", "()I", FontBelow},
    {"getCharsWithCompatibleFont", "(Ljava/lang/String;)[C", FontCompatibleChars},
};

// ---- Text breaking ----

// Set while a breaker has been started and not destroyed.
bool g_breaker_active = false;

txl_text* ViewOf(Ref breaker, const BreakerLayout* l) {
    return static_cast<txl_text*>(
        kvm::vm_handle_get(static_cast<std::uint32_t>(LoadInt(breaker, l->view)), kvm::HandleKind::kTextBreaker));
}
txl_source* ListOf(Ref breaker, const BreakerLayout* l) {
    return static_cast<txl_source*>(
        kvm::vm_handle_get(static_cast<std::uint32_t>(LoadInt(breaker, l->list)), kvm::HandleKind::kOther));
}
txl_edit_line* TempLineOf(Ref breaker, const BreakerLayout* l) {
    return static_cast<txl_edit_line*>(
        kvm::vm_handle_get(static_cast<std::uint32_t>(LoadInt(breaker, l->temp_line)), kvm::HandleKind::kOther));
}

void FreeTempLine(Ref breaker, const BreakerLayout* l) {
    const auto handle = static_cast<std::uint32_t>(LoadInt(breaker, l->temp_line));
    if (txl_edit_line* line = TempLineOf(breaker, l)) {
        kvm::vm_handle_free(handle);
        jam_mem_free(line);
    }
    StoreInt(breaker, l->temp_line, 0);
}

// The view and its line list, destroyed and their fields cleared.
void DestroyLayout(Ref breaker, const BreakerLayout* l) {
    const auto view_handle = static_cast<std::uint32_t>(LoadInt(breaker, l->view));
    const auto list_handle = static_cast<std::uint32_t>(LoadInt(breaker, l->list));
    if (txl_text* view = ViewOf(breaker, l)) {
        kvm::vm_handle_free(view_handle);
        txl_view_release(view);
    }
    if (txl_source* list = ListOf(breaker, l)) {
        kvm::vm_handle_free(list_handle);
        list->ops->destroy(list);
    }
    StoreInt(breaker, l->view, 0);
    StoreInt(breaker, l->list, 0);
}

// Run by the collector for a dead TextBreaker, and at the VM's end for a
// live one: what it still holds is freed (also when another breaker
// cleared the active flag meanwhile).
void BreakerCleanup(Ref* cell) {
    const Ref breaker = cell ? *cell : 0;
    if (!breaker || g_breaker_layout.vm != kvm::vm_serial()) return;
    const BreakerLayout* l = &g_breaker_layout;
    FreeTempLine(breaker, l);
    DestroyLayout(breaker, l);
    StoreRef(breaker, l->chars, 0);
}

// CreateNativeBreaker()V
void BreakerCreate(kvm::NativeCall&) {
    Ref self = kvm::vm_pop_ref();
    if (!self || !BreakerFields(self)) return;
    kvm::vm_cleanup_register(&self, BreakerCleanup, true);
}

// initNativeBreaker()Z: a line list of _chars (form feeds and carriage
// returns as line feeds) and a line view over it in _font with _leading.
void BreakerInit(kvm::NativeCall&) {
    const Ref self = kvm::vm_pop_ref();
    const BreakerLayout* l = self ? BreakerFields(self) : nullptr;
    if (!l) {
        kvm::vm_push_int(0);
        return;
    }
    g_breaker_active = true;
    DestroyLayout(self, l);
    FreeTempLine(self, l);
    const Ref chars = LoadRef(self, l->chars);
    const gdi_font_record* font = font_fields_get(LoadRef(self, l->font)).font;
    if (!chars || !font) {
        kvm::vm_push_int(0);
        return;
    }
    const auto length = static_cast<std::int32_t>(std::min<std::uint32_t>(kvm::vm_array_length(chars), 0xFFFE - 2));
    txl_source* list = txl_line_list_new(-std::max(length, 3));
    if (!list) {
        kvm::vm_push_int(0);
        return;
    }
    const std::int32_t n = std::min<std::int32_t>(length, list->capacity);
    const std::uint8_t* src = kvm::vm_array_elements(chars);
    for (std::int32_t i = 0; i < n; ++i) {
        txl_char c;
        std::memcpy(&c, src + 2 * i, 2);
        list->chars[i + 1] = (c == kFormFeed || c == kCarriageReturn) ? kLineFeed : c;
    }
    list->chars[n + 1] = 0;
    list->length = static_cast<std::uint16_t>(n);
    std::uint16_t value = 0;
    list->ops->position(list, TXL_SRC_POS_SET_CHANGED, &value);
    value = 1;
    list->ops->position(list, TXL_SRC_POS_SET, &value);
    const auto leading = static_cast<std::uint8_t>(std::clamp(LoadInt(self, l->leading), 0, 0xFF));
    txl_text* view = txl_view_new(font, leading, list, -1);
    const std::uint32_t view_handle = view ? kvm::vm_handle_new(kvm::HandleKind::kTextBreaker, view) : 0;
    const std::uint32_t list_handle = view_handle ? kvm::vm_handle_new(kvm::HandleKind::kOther, list) : 0;
    if (!list_handle) {
        if (view_handle) kvm::vm_handle_free(view_handle);
        txl_view_release(view);
        list->ops->destroy(list);
        kvm::vm_push_int(0);
        return;
    }
    // Without word wrapping a line runs on to the width, spaces or not.
    if (!LoadInt(self, l->wrapping)) txl_view_set_option(view, TXL_OPTION_STYLE, TXL_LINE_VIEW_ONE_LINE, nullptr);
    StoreInt(self, l->view, static_cast<std::int32_t>(view_handle));
    StoreInt(self, l->list, static_cast<std::int32_t>(list_handle));
    // The first layout step: the start of the text, its first line measured.
    txl_view_prepare(view);
    txl_line_fit fit{};
    const bool laid_out = (txl_view_fit(view, 0xFFFF, &fit) & TXL_FIT_NO_MEMORY) == 0;
    kvm::vm_push_int(laid_out ? 1 : 0);
}

// destroyBreakerImpl()V
void BreakerDestroy(kvm::NativeCall&) {
    const Ref self = kvm::vm_pop_ref();
    const BreakerLayout* l = self ? BreakerFields(self) : nullptr;
    if (!l) return;
    StoreInt(self, l->breaking, 0);
    FreeTempLine(self, l);
    DestroyLayout(self, l);
    StoreRef(self, l->chars, 0);
    g_breaker_active = false;
}

// getLine(I[II)[C width, metrics, stop-at-break: the characters of the next
// line of at most `width` pixels, its metrics in metrics[0..3]; null with
// metrics[4] = 1 when stop-at-break is given and the last line ended at a
// line break.
void BreakerGetLine(kvm::NativeCall&) {
    const std::int32_t stop = kvm::vm_pop_int();
    const Ref metrics = kvm::vm_pop_ref();
    const std::int32_t width = kvm::vm_pop_int();
    Ref self = kvm::vm_pop_ref();
    const BreakerLayout* l = self ? BreakerFields(self) : nullptr;
    if (!metrics) {
        kvm::vm_push_ref(0);
        kvm::vm_raise_exception("java/lang/NullPointerException");
        return;
    }
    if (kvm::vm_array_length(metrics) < 5) {
        kvm::vm_push_ref(0);
        kvm::vm_raise_exception("java/lang/ArrayIndexOutOfBoundsException");
        return;
    }
    txl_text* view = l ? ViewOf(self, l) : nullptr;
    txl_source* list = l ? ListOf(self, l) : nullptr;
    if (!view || !list) {
        kvm::vm_push_ref(0);
        return;
    }
    const auto set_metric = [&](int i, std::int32_t v) {
        std::memcpy(kvm::vm_array_elements(metrics) + 4 * i, &v, 4);
    };
    txl_edit_line lines[2]{};
    txl_edit_line* saved = TempLineOf(self, l);
    if (saved) {
        const std::uint16_t next = saved->start;
        const std::uint16_t before = next > 1 ? next - 1 : 1;
        const txl_char c = before <= list->length ? list->chars[before] : 0;
        if (IsBreak(c) && stop != 0) {
            set_metric(4, 1);
            kvm::vm_push_ref(0);
            return;
        }
        lines[0] = *saved;
        lines[0].runs = nullptr;
    } else {
        lines[0].start = 0;
        lines[0].width = TXL_WIDTH_BREAK_AGAIN;
        void* block = jam_mem_alloc(sizeof(txl_edit_line));
        if (!block) {
            kvm::vm_push_ref(0);
            return;
        }
        std::memset(block, 0, sizeof(txl_edit_line));
        const std::uint32_t handle = kvm::vm_handle_new(kvm::HandleKind::kOther, block);
        if (!handle) {
            jam_mem_free(block);
            kvm::vm_push_ref(0);
            return;
        }
        StoreInt(self, l->temp_line, static_cast<std::int32_t>(handle));
        saved = static_cast<txl_edit_line*>(block);
    }
    const auto room = static_cast<std::uint16_t>(std::clamp(width, 0, 0xFFFF));
    std::uint32_t answer = txl_view_break_line(view, lines, room);
    const std::int32_t first = lines[0].start == 0 ? 1 : lines[0].start;
    const std::int32_t count =
        std::clamp<std::int32_t>(lines[0].count & ~TXL_COUNT_CARRY, 0, std::max(0, list->length - first + 1));
    // A line the width cut off at the very end of the text is its last: no
    // empty line follows it (one does follow a closing line break).
    if (!(answer & TXL_BREAK_END) && count > 0 && lines[1].start > list->length &&
        !IsBreak(list->chars[first + count - 1]))
        answer |= TXL_BREAK_END;
    *saved = lines[1];
    saved->runs = nullptr;
    StoreInt(self, l->offset, static_cast<std::int32_t>(lines[1].start) - 1);

    std::int32_t height = view->line_height;
    std::int32_t ascent = view->ascent;
    const std::int32_t leading = view->spacing;
    if (lines[0].runs) {
        height = std::max<std::int32_t>(height, lines[0].height);
        ascent = std::max<std::int32_t>(ascent, lines[0].ascent);
    }
    const bool with_leading = !LoadInt(self, l->first_line) || LoadInt(self, l->leading_first);
    set_metric(0, lines[0].width >= TXL_WIDTH_BREAK_AGAIN ? 0 : lines[0].width);
    set_metric(1, ascent + (with_leading ? leading : 0));
    set_metric(2, height + (with_leading ? leading : 0));
    set_metric(3, with_leading ? leading : 0);

    if (answer & TXL_BREAK_END) {
        txl_view_prepare(view);
        StoreInt(self, l->breaking, 0);
        FreeTempLine(self, l);
    }

    // The line's characters, its line breaks left out.
    std::u16string text;
    if (count == 1) {
        const txl_char c = list->chars[first];
        text.push_back(IsBreak(c) ? kLineFeed : c);
    } else {
        for (std::int32_t i = first; i < first + count; ++i)
            if (!IsBreak(list->chars[i])) text.push_back(list->chars[i]);
    }
    txl_edit_line_reset(&lines[0], 0, 0);
    txl_edit_line_reset(&lines[1], 0, 0);
    const std::size_t roots = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(1);
    kvm::vm_temp_root_push(&self);
    const Ref out = kvm::vm_array_new(kvm::vm_primitive_array_class_get('C'), static_cast<std::int32_t>(text.size()));
    kvm::vm_temp_root_restore(roots);
    if (out && !text.empty()) std::memcpy(kvm::vm_array_elements(out), text.data(), 2 * text.size());
    kvm::vm_push_ref(out);
}

const kvm::NativeMethod kTextBreaker[] = {
    {"CreateNativeBreaker", "()V", BreakerCreate},
    {"initNativeBreaker", "()Z", BreakerInit},
    {"destroyBreakerImpl", "()V", BreakerDestroy},
    {"getLine", "(I[II)[C", BreakerGetLine},
};

// ---- Phone texts ----

const char16_t kRunningInBackground[] = u"Running in background ...";
const char16_t kSwitch[] = u"Switch";
const char16_t kAlert[] = u"Alert";
const char16_t kAlarm[] = u"Alarm";
const char16_t kOk[] = u"OK";
const char16_t kError[] = u"Error";
const char16_t kInformation[] = u"Information";
const char16_t kWarning[] = u"Warning";
const char16_t kEmpty[] = u"";

// Entry i: a text of its own, or (id != 0) the phone text of that id.
struct TextEntry {
    const char16_t* text;
    std::uint16_t id;
};
const TextEntry kTexts[] = {
    {kRunningInBackground, 0}, {nullptr, 772}, {nullptr, 2767}, {nullptr, 2731}, {nullptr, 2795},
    {nullptr, 2763}, {nullptr, 2765}, {nullptr, 2759}, {nullptr, 2733}, {nullptr, 2776},
    {nullptr, 2757}, {nullptr, 2792}, {nullptr, 2746}, {nullptr, 2770}, {nullptr, 2734},
    {nullptr, 1839}, {nullptr, 2881}, {nullptr, 1145}, {kSwitch, 0}, {nullptr, 766},
    {nullptr, 769}, {nullptr, 767}, {nullptr, 1603}, {kAlert, 0}, {kAlarm, 0},
    {kOk, 0}, {kError, 0}, {kInformation, 0}, {kWarning, 0}, {nullptr, 2106},
    {nullptr, 2010}, {nullptr, 2743}, {nullptr, 2735}, {nullptr, 2749}, {nullptr, 2783},
    {nullptr, 1959}, {nullptr, 768}, {nullptr, 2748}, {nullptr, 752}, {kEmpty, 0},
    {kEmpty, 0},
};
static_assert(sizeof kTexts / sizeof kTexts[0] == 41);

// getNativeText(I)Ljava/lang/String; (static): the text of an entry, null
// outside 0..40.
void TextDatabaseText(kvm::NativeCall&) {
    const std::int32_t index = kvm::vm_pop_int();
    if (index < 0 || index >= static_cast<std::int32_t>(sizeof kTexts / sizeof kTexts[0])) {
        kvm::vm_push_ref(0);
        return;
    }
    const TextEntry& e = kTexts[index];
    const char16_t* text =
        e.id ? reinterpret_cast<const char16_t*>(text_get(TEXT_ID(e.id), text_current_language)) : e.text;
    if (!text) text = kEmpty;
    const std::string utf8 = kvm::utf16_to_utf8(text, std::char_traits<char16_t>::length(text));
    kvm::vm_push_ref(kvm::vm_string_new(utf8.data(), utf8.size()));
}

const kvm::NativeMethod kTextDatabase[] = {
    {"getNativeText", "(I)Ljava/lang/String;", TextDatabaseText},
};

const kvm::NativeTable kFontNatives = {kFontClass, kFont, sizeof kFont / sizeof kFont[0]};
const kvm::NativeTable kTextBreakerNatives = {kBreakerClass, kTextBreaker,
                                              sizeof kTextBreaker / sizeof kTextBreaker[0]};
const kvm::NativeTable kTextDatabaseNatives = {"com/velto/mid/impl/ujx/ui/TextDatabase", kTextDatabase,
                                               sizeof kTextDatabase / sizeof kTextDatabase[0]};

}  // namespace

const gdi_font_record* font_record_get(std::int32_t handle) {
    return static_cast<const gdi_font_record*>(
        kvm::vm_handle_get(static_cast<std::uint32_t>(handle), kvm::HandleKind::kFont));
}

std::int32_t font_handle_of(const gdi_font_record* font) {
    if (!font) return 0;
    auto& handles = FontHandles();
    const auto it = handles.find(font);
    if (it != handles.end()) return static_cast<std::int32_t>(it->second);
    const std::uint32_t handle = kvm::vm_handle_new(kvm::HandleKind::kFont, const_cast<gdi_font_record*>(font));
    if (handle) handles.emplace(font, handle);
    return static_cast<std::int32_t>(handle);
}

FontFields font_fields_get(kvm::Ref font) {
    FontFields out;
    const FontLayout* l = font ? FontFieldsOf(font) : nullptr;
    if (!l) return out;
    out.font = font_record_get(LoadInt(font, l->native_data));
    out.type = LoadInt(font, l->font_type);
    return out;
}

void font_natives_add(Tables& tables) {
    tables.push_back(&kFontNatives);
    tables.push_back(&kTextBreakerNatives);
    tables.push_back(&kTextDatabaseNatives);
}

}  // namespace eldric_ui
