// TextWidget.
#include "wgt_text.h"

#include <cstddef>
#include <cstring>

namespace {

const std::uint16_t kSpareText[] = {'(', '.', '.', '.', ')', 0};

const AttrWord kDefaults[] = {
    7,
    attr_short(ATTR_TEXT_LINE_GAP, 2),
    attr_short(ATTR_BORDER, 3),
    attr_long(ATTR_TEXT_FONTSPEC), 0,
    attr_long(0x303B), reinterpret_cast<AttrWord>(kSpareText),
};
static_assert(sizeof kDefaults / sizeof(AttrWord) == 7);

TextWidget* X(void* o) { return static_cast<TextWidget*>(o); }
bool Missing(OocWord v) { return v == 0 || v == ATTR_MISSING; }

// A font that cannot be resolved leaves the previous one.
void Resolve(TextWidget* w) {
    const gdi_font_record* font = nullptr;
    font_find_by_name(w->font_name, w->font_style, &font);
    if (!font) return;
    w->style.current_font = font;
    w->small_font = font_line_height(font) <= 10 ? 1 : 0;
}

void FromPair(TextWidget* w, const FontSpec* pair) {
    w->font_name = pair && pair->name ? pair->name : PHONENUM_DEFAULT_FONT.name;
    w->font_style = pair && pair->style ? pair->style : PHONENUM_DEFAULT_FONT.style;
}

// The font from the attributes; `keep_name`: without a pair or a name
// attribute the previous pair stays.
void FromAttributes(TextWidget* w, bool keep_name) {
    bool no_name = false;
    const FontSpec pair = widget_font_pair(w, &no_name);
    if (keep_name && no_name) {
        if (!w->font_name) w->font_name = PHONENUM_DEFAULT_FONT.name;
        if (!w->font_style) w->font_style = PHONENUM_DEFAULT_FONT.style;
        return;
    }
    w->font_name = pair.name;
    w->font_style = pair.style;
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    TEXTWIDGET_ENTRY e{};
    std::memcpy(&e, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2), sizeof e);
    DrawableWidget_ConstructWithoutAttributes(&TextWidget_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                              reinterpret_cast<const PANEL_CREATION*>(a3));
    TextWidget* w = X(o);
    w->text = e.text;
    w->text_layout_mode = 0;
    w->command5 = 0;
    w->cut_lines = 0;
    w->ellipsis_first = 0;
    w->font_name = nullptr;
    w->font_style = nullptr;
    w->style = OUTDEV_TEXT_STYLE{0, 7, static_cast<std::uint32_t>(e.alignment), nullptr, nullptr, nullptr, 20, 0, 0,
                                 &w->base.ctx};
    if (e.font) {
        FromPair(w, e.font->pair);
        w->style.style_flags = e.font->flags;
    } else {
        FromAttributes(w, false);
    }
    Resolve(w);
    w->style.second_font = w->style.current_font;
    return ooc_ptr(o);
}

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    TextWidget* w = X(o);
    FromAttributes(w, true);
    Resolve(w);
    w->written = FontSpec{w->font_name, w->font_style};
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT_FONTSPEC, ooc_ptr(&w->written));
    const OocWord alignment = widget_attribute(o, ATTR_TEXT_ALIGN);
    if (!Missing(alignment)) w->style.alignment = static_cast<std::uint32_t>(alignment);
    if (!Missing(widget_attribute(o, ATTR_NO_CENTRE))) w->style.style_flags |= OUTDEV_STYLE_BOTTOM;
    OutDev* d = OutDev_get();
    if (!d) return ooc_ptr(&widget_rect_none);
    ooc_send0(d, OUTDEV_BEGIN);
    const OocWord gap = widget_attribute(o, ATTR_TEXT_LINE_GAP);
    d->line_gap = w->small_font ? 1 : static_cast<std::uint8_t>(gap == ATTR_MISSING ? 2 : gap);
    d->cut_lines = w->cut_lines;
    d->ellipsis_first = w->ellipsis_first;
    const OocWord spare = widget_attribute(o, 0x303B);
    d->spare = Missing(spare) ? nullptr : reinterpret_cast<const void*>(spare);
    w->style.layout_mode = w->text_layout_mode;
    const OocWord r = ooc_send(d, OUTDEV_TEXT, ooc_ptr(w->text), a1, ooc_ptr(&w->style));
    ooc_send0(d, OUTDEV_END);
    return r;
}

OocWord Access(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    TextWidget* w = X(o);
    switch (id) {
        case TEXTWIDGET_GET_ALIGNMENT: return w->style.alignment;
        case TEXTWIDGET_SET_ALIGNMENT: w->style.alignment = static_cast<std::uint32_t>(a1); return 0;
        case TEXTWIDGET_SET_TEXT:
            w->text = reinterpret_cast<const std::uint16_t*>(a1);
            w->text_layout_mode = static_cast<std::uint32_t>(a2);
            return 0;
        default: return ooc_ptr(w->text);
    }
}

OocWord Command(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    TextWidget* w = X(o);
    switch (a1) {
        case 0:
            w->text = reinterpret_cast<const std::uint16_t*>(a2);
            w->text_layout_mode = static_cast<std::uint32_t>(a3);
            return 0;
        case 1: w->style.style_flags |= static_cast<std::uint8_t>(a2); return 0;
        case 2: w->cut_lines = static_cast<std::uint8_t>(a2); return 0;
        case 3:
            w->ellipsis_first = static_cast<std::uint8_t>(a2);
            w->cut_lines = 1;
            return 0;
        case 4: {
            const auto* spec = reinterpret_cast<const TEXTWIDGET_FONT*>(a2);
            FromPair(w, spec ? spec->pair : nullptr);
            Resolve(w);
            if (spec) w->style.style_flags = spec->flags;
            return 0;
        }
        case 5: w->command5 = a2; return 0;
        case 6: w->style.alignment = static_cast<std::uint32_t>(a2); return 0;
        default: return 0;
    }
}

OocWord MeasureHeight(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    TextWidget* w = X(o);
    const gdi_font_record* font = w->style.current_font ? w->style.current_font : w->style.second_font;
    if (!font) return 0;
    OUTDEV_GLYPH_BOX box{};
    const std::uint16_t* text = w->text;
    const std::uint16_t n = text ? static_cast<std::uint16_t>(ucs2_strlen(text)) : 0;
    OutDev_MeasureGlyphs(font, &box, text, n);
    return static_cast<OocWord>(w->base.margin_top + font->spacing_above + box.ascent + box.descent +
                                font->spacing_below + w->base.margin_bottom);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {WGT_DRAW, Draw},
    {TEXTWIDGET_GET_ALIGNMENT, Access},
    {TEXTWIDGET_SET_ALIGNMENT, Access},
    {TEXTWIDGET_SET_TEXT, Access},
    {TEXTWIDGET_GET_TEXT, Access},
    {WGT_EVENT, Command},
    {TEXTWIDGET_MEASURE_HEIGHT, MeasureHeight},
    {0, nullptr},
};

}  // namespace

PANEL_CHILD_ENTRY textwidget_entry(std::uint16_t id, std::uint16_t zone, const std::uint16_t* text,
                                   std::uint32_t alignment, const TEXTWIDGET_FONT* font) {
    const TEXTWIDGET_ENTRY e{id, 0, &TextWidget_Class.base, zone, 0, text, alignment, font};
    PANEL_CHILD_ENTRY out{};
    std::memcpy(&out, &e, sizeof out);
    return out;
}
static_assert(sizeof(TEXTWIDGET_ENTRY) == sizeof(PANEL_CHILD_ENTRY));
static_assert(offsetof(TEXTWIDGET_ENTRY, text) == offsetof(PANEL_CHILD_ENTRY, attributes));
static_assert(offsetof(TEXTWIDGET_ENTRY, font) == offsetof(PANEL_CHILD_ENTRY, slot));

const WidgetClass TextWidget_Class = {
    {&TextWidget_Class.base, &DrawableWidget_Class.base, kEvents, 8, sizeof(TextWidget), "TextWidget"},
    kDefaults, Draw, 0, 4, DrawableWidget_styles};
