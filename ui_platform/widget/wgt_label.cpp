// LabelWidget, ButtonWidget and SoftButtonWidget.
#include "wgt_label.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "text.h"
#include "txl.h"
#include "ucs2.h"
#include "wgt_misc.h"

namespace {

const ucs2_char kEllipsis[] = {'.', '.', '.', 0};
const ucs2_char kSpareText[] = {'(', '.', '.', '.', ')', 0};
const FontSpec kSoftFont = {"velto_16", "norm"};

const AttrWord kLabelDefaults[] = {
    25,
    attr_long(ATTR_TEXT), 0,
    attr_long(ATTR_TEXT_FONTSPEC), reinterpret_cast<AttrWord>(&PHONENUM_DEFAULT_FONT),
    attr_long(ATTR_TEXT_FALLBACK_SPEC), 0,
    attr_short(ATTR_TEXT_ALIGN, 1),
    attr_short(ATTR_LABEL_FULL_WIDTH, 1),
    attr_short(ATTR_TEXT_LINE_MODE, 0),
    attr_short(ATTR_LABEL_FOCUS, 0),
    attr_short(ATTR_TEXT_SCROLL, 0),
    attr_short(ATTR_TEXT_LINE_GAP, 2),
    attr_short(ATTR_LABEL_C016, 0),
    attr_short(ATTR_TEXT_TRUNCATION, 0),
    attr_long(ATTR_TEXT_MARKER), reinterpret_cast<AttrWord>(kEllipsis),
    attr_short(ATTR_LABEL_C019, 0),
    attr_short(ATTR_TEXT_REPORT_END, 0),
    attr_short(ATTR_LABEL_BASE_MODE, 0),
    attr_short(ATTR_TEXT_BOTTOM_UP, 0),
    attr_short(0xC01D, 0),
    attr_short(0xC01E, 0),
    attr_short(ATTR_LABEL_SHOW_END, 0),
    attr_short(ATTR_LABEL_START_AT_END, 0),
};
static_assert(sizeof kLabelDefaults / sizeof(AttrWord) == 25);

const AttrWord kButtonDefaults[] = {
    6,
    attr_short(ATTR_TEXT_ALIGN, 0),
    attr_long(ATTR_TEXT_STYLE), reinterpret_cast<AttrWord>("bold"),
    attr_short(ATTR_MARGIN_TOP, 0),
    attr_short(ATTR_TEXT_BOTTOM_UP, 1),
};
static_assert(sizeof kButtonDefaults / sizeof(AttrWord) == 6);

const AttrWord kSoftDefaults[] = {
    5,
    attr_long(ATTR_TEXT_FONTSPEC), reinterpret_cast<AttrWord>(&kSoftFont),
    attr_long(ATTR_SPARE_TEXT), reinterpret_cast<AttrWord>(kSpareText),
};
static_assert(sizeof kSoftDefaults / sizeof(AttrWord) == 5);

LabelWidget* L(void* o) { return static_cast<LabelWidget*>(o); }
TextAttributes* T(void* o) { return &L(o)->base.text; }

std::uint32_t Ctl(txl_view* v, std::uint16_t op, std::uint32_t value, const void* ptr = nullptr) {
    return txl_view_control(v, op, value, const_cast<void*>(ptr));
}

void SetBit(std::uint8_t* field, std::uint8_t bit, bool on) {
    *field = static_cast<std::uint8_t>(on ? (*field | bit) : (*field & ~bit));
}

// Alignment and bottom-up flag from the layout list, the creation list or
// the defaults of class `cls` alone.
void ReloadPlacement(void* o, const WidgetClass* cls) {
    const CoreWidget* w = static_cast<const CoreWidget*>(o);
    for (std::uint16_t id : {ATTR_TEXT_ALIGN, ATTR_TEXT_BOTTOM_UP}) {
        const AttrWord* item = CoreWidget_FindInList(w->layout_attrs, id);
        if (!item) item = CoreWidget_FindInList(w->creation_attrs, id);
        if (!item && cls) item = CoreWidget_FindInList(cls->defaults, id);
        if (item) ooc_send2(o, WGT_SET_ATTRIBUTE, id, *item & 0xFFFF);
    }
}

const WidgetClass* BaseOfOwnClass(void* o) {
    return reinterpret_cast<const WidgetClass*>(ooc_class_of(o)->super);
}

OocWord LabelConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    L(o)->end_shown = 0;
    ooc_send_super(&LabelWidget_Class.base, o, id, a1, a2, a3);
    TextAttributes* t = T(o);
    // From the lists: the label's own get answers these from the flags.
    SetBit(&t->options, TEXT_OPTION_FULL_WIDTH, CoreWidget_GetAttribute(o, ATTR_LABEL_FULL_WIDTH) == 0);
    ooc_send1(o, WGT_FOCUS, CoreWidget_GetAttribute(o, ATTR_LABEL_FOCUS) & 0xFF);
    SetBit(&t->options, TEXT_OPTION_C016, (CoreWidget_GetAttribute(o, ATTR_LABEL_C016) & 0xFFFF) != 0);
    SetBit(&t->status, TEXT_STATUS_BASE_MODE, (CoreWidget_GetAttribute(o, ATTR_LABEL_BASE_MODE) & 0xFFFF) != 0);
    if (t->status & TEXT_STATUS_BASE_MODE) ReloadPlacement(o, BaseOfOwnClass(o));
    t->status |= TEXT_STATUS_CHANGED;
    return ooc_ptr(o);
}

txl_view* NewStaticView(TextAttributes* t) {
    const txl_geometry none{0, 0, 0};
    return txl_view_new_static(t->primary_font, t->line_gap, nullptr, &none, 6);
}

OocWord LabelSet(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    TextAttributes* t = T(o);
    const bool on = (a2 & 0xFFFF) != 0;
    switch (static_cast<std::uint16_t>(a1)) {
        case ATTR_LABEL_FULL_WIDTH: SetBit(&t->options, TEXT_OPTION_FULL_WIDTH, !on); t->status |= TEXT_STATUS_CHANGED; break;
        case 0xC009: t->status |= TEXT_STATUS_CHANGED; break;
        case ATTR_LABEL_C016: SetBit(&t->options, TEXT_OPTION_C016, on); t->status |= TEXT_STATUS_CHANGED; break;
        case ATTR_LABEL_C019: SetBit(&t->options, TEXT_OPTION_C019, on); t->status |= TEXT_STATUS_CHANGED; break;
        case ATTR_LABEL_BASE_MODE:
            if (t->view) txl_view_destroy(t->view);
            t->view = nullptr;
            if (!on) {
                if (!t->primary_font) font_find_by_name(t->primary.name ? t->primary.name : "velto_12",
                                                        t->primary.style ? t->primary.style : "light", &t->primary_font);
                if (t->primary_font) t->view = NewStaticView(t);
                ReloadPlacement(o, widget_class_of(o));
            } else {
                ReloadPlacement(o, BaseOfOwnClass(o));
            }
            SetBit(&t->status, TEXT_STATUS_BASE_MODE, on);
            t->status |= TEXT_STATUS_CHANGED;
            break;
        default: break;
    }
    return ooc_send_super(&LabelWidget_Class.base, o, id, a1, a2, a3);
}

OocWord LabelGet(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const TextAttributes* t = T(o);
    switch (static_cast<std::uint16_t>(a1)) {
        case ATTR_TEXT_SCROLL: return t->scroll;
        case ATTR_LABEL_FULL_WIDTH: return (t->options & TEXT_OPTION_FULL_WIDTH) ? 0 : 1;
        case 0xC009: return 0;
        case ATTR_TEXT_LINE_MODE: return t->options & TEXT_OPTION_LINE_MODE;
        case ATTR_LABEL_FOCUS: return static_cast<const CoreWidget*>(o)->style;
        case ATTR_LABEL_C016: return (t->options & TEXT_OPTION_C016) ? 1 : 0;
        case ATTR_LABEL_BASE_MODE: return t->status & TEXT_STATUS_BASE_MODE;
        // The set stores a non-zero value as the option bit; the get answers
        // the other sense, as the label always did.
        case ATTR_LABEL_C019: return (t->options & TEXT_OPTION_C019) ? 0 : 1;
        default: return ooc_send_super(&LabelWidget_Class.base, o, id, a1, a2, a3);
    }
}

OocWord LabelReport(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CoreWidget_Report(o, 49, a1, LabelGet(o, WGT_GET_ATTRIBUTE, a1, 0, 0));
    return 0;
}

// Sends notification 39 or 40 with the pending command after the record;
// true when the receiver put another command there.
bool ReportEnd(void* o, std::uint16_t code) {
    TextAttributes* t = T(o);
    CoreWidget* w = static_cast<CoreWidget*>(o);
    if (!w->parent) return false;
    LABEL_END_REC rec{{code, w->id, 0, 0, 0}, t->pending};
    ooc_send(w->parent, PANEL_HANDLE_EVENT, ooc_ptr(&rec.rec), 0, 0);
    if (rec.command == t->pending) return false;
    t->pending = static_cast<std::uint8_t>(rec.command);
    return true;
}

bool AfterLayout(void* o, std::uint32_t p0) {
    TextAttributes* t = T(o);
    const bool end = L(o)->end_shown & 1;
    if (t->pending == TEXT_NO_COMMAND) {
        if ((t->status & TEXT_STATUS_REPORT_END) && end) CoreWidget_Report(o, PHONENUM_NOTIFY_END, 0);
        return false;
    }
    if (t->scroll == 0) CoreWidget_Report(o, PHONENUM_NOTIFY_START, 0);
    if (end) {
        if (widget_attribute(o, ATTR_LABEL_SHOW_END) & 0xFFFF) txl_view_command(t->view, 51);
        CoreWidget_Report(o, PHONENUM_NOTIFY_END, 0);
    }
    if (p0 != t->scroll) {
        CoreWidget_Report(o, PHONENUM_NOTIFY_MOVED, 0);
        return false;
    }
    const std::uint8_t c = t->pending;
    bool redo = false;
    if (t->scroll == 0 && (c == 40 || c == 36 || c == 43)) redo = ReportEnd(o, PHONENUM_NOTIFY_AT_START) || redo;
    if (end && (c == 39 || c == 37 || c == 42 || c == 52)) redo = ReportEnd(o, PHONENUM_NOTIFY_AT_END) || redo;
    return redo;
}

// The text buffer of a draw: the text as it is, byte-swapped when it was
// stored the other way round, or regrouped in base-class mode.
txl_source* Buffer(const TextAttributes* t, bool grouped) {
    if (grouped) return txl_number_source_new(t->text, static_cast<std::uint8_t>(t->view_option));
    const ucs2_char* text = t->text;
    if (!text_is_id(text) && text[0] != 0 && reinterpret_cast<const std::uint8_t*>(text)[0] == 0) {
        std::vector<ucs2_char> swapped(ucs2_strlen(text) + 1);
        ucs2_strcpy_byteorder(swapped.data(), text, 1);
        return txl_number_source_new(swapped.data(), 0);
    }
    return txl_number_source_new(text, 0);
}

WIDGET_RECT g_label_result;

OocWord LabelDraw(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LabelWidget* w = L(o);
    TextAttributes* t = T(o);
    const WIDGET_RECT rect = *reinterpret_cast<const WIDGET_RECT*>(a1);
    if (!w->base.base.shown || !t->text || rect.width == 0 || rect.height == 0) return ooc_ptr(&widget_rect_none);
    WIDGET_RECT& result = g_label_result;
    const bool base_mode = (t->status & TEXT_STATUS_BASE_MODE) != 0;
    if (base_mode && t->alignment != 1) {
        result = *reinterpret_cast<const WIDGET_RECT*>(ooc_send_super(&LabelWidget_Class.base, o, id, a1, a2, a3));
    } else {
        for (bool again = true; again;) {
            again = false;
            if ((!t->primary_font || (t->status & TEXT_STATUS_CHANGED)) && t->primary.name && t->primary.style) {
                const gdi_font_record* font = nullptr;
                font_find_by_name(t->primary.name, t->primary.style, &font);
                if (!font) return ooc_ptr(&result);
                t->primary_font = font;
            }
            if (!t->primary_font) return ooc_ptr(&result);
            if (!t->view) {
                t->view = NewStaticView(t);
                if (!t->view) return ooc_ptr(&result);
                t->status |= TEXT_STATUS_CHANGED;
            }
            txl_view* v = t->view;
            txl_source* buffer = Buffer(t, base_mode);
            if (!buffer) return ooc_ptr(&result);
            Ctl(v, 28, base_mode ? 1 : 0);
            const std::uint32_t box = static_cast<std::uint32_t>(rect.width) << 16 | rect.height;
            if (t->status & TEXT_STATUS_CHANGED) {
                Ctl(v, 7, 0, buffer);
                Ctl(v, 2, t->line_gap, t->primary_font);
                Ctl(v, 12, 0);
                Ctl(v, 12, t->options);
                Ctl(v, 5, box);
                Ctl(v, 16, t->truncation, t->truncation ? t->marker : nullptr);
            } else {
                Ctl(v, 23, 0, buffer);
            }
            Ctl(v, 5, box);
            txl_view_layout(v, 0);
            if (!(base_mode && t->truncation != 0)) Ctl(v, 1, t->scroll);
            std::uint32_t s = Ctl(v, 15, 0);
            if ((s & 0xC) != 0xC) {
                const gdi_font_record* in_use = nullptr;
                Ctl(v, 24, 0, &in_use);
                if (t->fallback.name && (!t->fallback_font || in_use != t->fallback_font)) {
                    if (!t->fallback_font)
                        font_find_by_name(t->fallback.name, t->fallback.style ? t->fallback.style : "light",
                                          &t->fallback_font);
                    if (t->fallback_font && in_use != t->fallback_font) {
                        Ctl(v, 2, t->line_gap, t->fallback_font);
                        txl_view_layout(v, 0);
                        s = Ctl(v, 15, 0);
                    }
                }
            }
            const std::uint32_t p0 = Ctl(v, 25, 0);
            std::uint16_t command = t->pending;
            if ((widget_attribute(o, ATTR_LABEL_START_AT_END) & 0xFFFF) && command == TEXT_NO_COMMAND) command = 51;
            txl_view_command(v, command);
            t->scroll = Ctl(v, 25, 0) & 0xFFFF;
            ooc_send_super(&PhoneNumberWidget_Class.base, o, WGT_SET_ATTRIBUTE, ATTR_TEXT_SCROLL, t->scroll, 0);
            txl_view_layout(v, 0);
            txl_geometry extent{};
            Ctl(v, 13, 0, &extent);
            result = WIDGET_RECT{rect.x, rect.y, extent.width, extent.height};
            if (!(t->options & TEXT_OPTION_LINE_MODE)) result.width = static_cast<std::uint16_t>(Ctl(v, 37, 0));
            s = Ctl(v, 15, 0);
            t->value_c01d = static_cast<std::uint8_t>(Ctl(v, 26, 0));
            t->value_c01e = static_cast<std::uint16_t>(Ctl(v, 27, 0));
            w->end_shown = ((s & 8) || t->truncation == 3) ? 1 : 0;
            bool redo = AfterLayout(o, p0);
            WIDGET_RECT place = rect;
            PhoneNumberWidget_PlaceText(&w->base, &place, &result);
            if (result.height > rect.height || result.height == 0) {
                result.width = 0;
                result.height = 0;
                redo = false;
            } else {
                txl_view_layout(v, 0);
                txl_view_draw(v, &gdi_lcd_disp, &w->base.base.ctx, place.x, place.y, place.height);
            }
            if (!redo) t->pending = TEXT_NO_COMMAND;
            Ctl(v, 22, 0);
            // The view keeps the buffer's address until the next draw gives it another.
            txl_source_destroy(buffer);
            again = redo;
        }
        t->pending = TEXT_NO_COMMAND;
    }
    t->status &= static_cast<std::uint8_t>(~TEXT_STATUS_CHANGED);
    if (t->truncation != 3 && (t->options & (TEXT_OPTION_LINE_MODE | TEXT_OPTION_FULL_WIDTH))) {
        result.x = rect.x;
        result.width = rect.width;
    }
    return ooc_ptr(&result);
}

const OocEvent kLabelEvents[] = {
    {OOC_CONSTRUCT, LabelConstruct}, {WGT_DRAW, LabelDraw},          {WGT_SET_ATTRIBUTE, LabelSet},
    {WGT_GET_ATTRIBUTE, LabelGet},   {WGT_REPORT_ATTRIBUTE, LabelReport}, {0, nullptr},
};

// ---- ButtonWidget ----

OocWord ButtonConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ButtonWidget_Class.base, o, id, a1, a2, a3);
    T(o)->pending = 38;
    if ((widget_attribute(o, ATTR_TEXT_ALIGN) & 0xFFFF) == 0) {
        const std::uint16_t zone = static_cast<const CoreWidget*>(o)->zone;
        ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT_ALIGN, zone == 21 ? 5 : zone == 25 ? 6 : 4);
    }
    return ooc_ptr(o);
}

OocWord ButtonDraw(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if ((widget_attribute(o, ATTR_SHOWN) & 0xFFFF) == 0) return ooc_ptr(&widget_rect_none);
    return ooc_send_super(&ButtonWidget_Class.base, o, id, a1, a2, a3);
}

OocWord ButtonActivate(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    if ((widget_attribute(o, ATTR_ACTIVE) & 0xFFFF) == 0) return 0;
    CoreWidget_Report(o, id == BUTTON_PRESS ? BUTTON_NOTIFY_PRESS : BUTTON_NOTIFY_RELEASE, 0);
    return id == BUTTON_PRESS ? 1 : 0;
}

const OocEvent kButtonEvents[] = {
    {OOC_CONSTRUCT, ButtonConstruct}, {WGT_DRAW, ButtonDraw}, {BUTTON_PRESS, ButtonActivate},
    {BUTTON_RELEASE, ButtonActivate}, {0, nullptr},
};

// ---- SoftButtonWidget ----

SoftButtonWidget* B(void* o) { return static_cast<SoftButtonWidget*>(o); }

bool Missing(OocWord v) { return v == 0 || v == ATTR_MISSING; }
const char* OrDefault(const char* s, const char* fallback) { return s ? s : fallback; }

void ResolveSoftFont(SoftButtonWidget* b) {
    const gdi_font_record* font = nullptr;
    font_find_by_name(b->font_spec.name, b->font_spec.style, &font);
    if (!font) return;
    b->style.current_font = font;
    b->style.second_font = font;
    b->small_font = font_line_height(font) <= 10 ? 1 : 0;
}

OocWord SoftConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    SOFTBUTTON_ENTRY e{};
    std::memcpy(&e, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2), sizeof e);
    DrawableWidget_ConstructWithoutAttributes(&SoftButtonWidget_Class.base, o,
                                              reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                              reinterpret_cast<const PANEL_CREATION*>(a3));
    SoftButtonWidget* b = B(o);
    b->label = e.label;
    b->key = static_cast<std::uint16_t>(e.key);
    b->style = OUTDEV_TEXT_STYLE{0, 7, 4, nullptr, nullptr, nullptr, 0x14, 0, 0, &b->base.ctx};
    b->cut_lines = 0;
    b->ellipsis_first = 0;
    if (e.style) {
        b->style.style_flags = e.style->flags;
        b->style.alignment = e.style->alignment;
        const FontSpec* f = e.style->font;
        b->font_spec = {OrDefault(f ? f->name : nullptr, PHONENUM_DEFAULT_FONT.name),
                        OrDefault(f ? f->style : nullptr, PHONENUM_DEFAULT_FONT.style)};
    } else {
        b->font_spec = widget_font_pair(o);
    }
    ResolveSoftFont(b);
    return ooc_ptr(o);
}

OocWord SoftDraw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SoftButtonWidget* b = B(o);
    b->font_spec = widget_font_pair(o);
    ResolveSoftFont(b);
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT_FONTSPEC, ooc_ptr(&b->font_spec));
    const OocWord spare = widget_attribute(o, ATTR_SPARE_TEXT);
    const OocWord alignment = widget_attribute(o, ATTR_TEXT_ALIGN);
    if (!Missing(alignment)) b->style.alignment = static_cast<std::uint32_t>(alignment);
    if (!Missing(widget_attribute(o, ATTR_NO_CENTRE))) b->style.style_flags |= OUTDEV_STYLE_BOTTOM;
    OutDev* d = OutDev_get();
    if (!d) return ooc_ptr(&widget_rect_none);
    ooc_send0(d, OUTDEV_BEGIN);
    if (b->small_font) d->line_gap = 1;
    d->cut_lines = b->cut_lines;
    d->ellipsis_first = b->ellipsis_first;
    d->spare = Missing(spare) ? nullptr : reinterpret_cast<const void*>(spare);
    b->style.layout_mode = 0;
    const OocWord r = ooc_send(d, OUTDEV_TEXT, ooc_ptr(b->label), a1, ooc_ptr(&b->style));
    ooc_send0(d, OUTDEV_END);
    return r;
}

OocWord SoftKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    const auto* key = reinterpret_cast<const WGT_KEY_RECORD*>(a1);
    if (!key || a3 == WGT_KEY_RELEASE || (key->code & UI_KEY_OTHER)) return 0;
    if (key->code != B(o)->key) return 0;
    CoreWidget_Report(o, a3 == WGT_KEY_PRESS ? SOFTBUTTON_NOTIFY_PRESS : SOFTBUTTON_NOTIFY_OTHER, 0);
    return 1;
}

OocWord SoftKeyOption(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const bool yes = static_cast<std::uint16_t>(a1) == B(o)->key;
    auto** out = reinterpret_cast<std::uint8_t**>(a2);
    if (out && *out) **out = yes ? 1 : 0;
    return yes ? 1 : 0;
}

OocWord SoftKeyTiming(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const bool yes = static_cast<std::uint16_t>(a1) == B(o)->key;
    auto* out = reinterpret_cast<WGT_KEY_TIMING_REC*>(a2);
    if (out) *out = yes ? WGT_KEY_TIMING_REC{1, 40, 0} : WGT_KEY_TIMING_REC{0, 0, 0};
    return yes ? 1 : 0;
}

OocWord SoftCommand(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a1 == 0) B(o)->label = reinterpret_cast<const std::uint16_t*>(a2);
    return 0;
}

OocWord SoftAccess(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    SoftButtonWidget* b = B(o);
    switch (id) {
        case SOFTBUTTON_GET_ALIGNMENT: return b->style.alignment;
        case SOFTBUTTON_SET_ALIGNMENT: b->style.alignment = static_cast<std::uint32_t>(a1); return 0;
        case SOFTBUTTON_SET_LABEL: b->label = reinterpret_cast<const std::uint16_t*>(a1); return 0;
        default: return ooc_ptr(b->label);
    }
}

const OocEvent kSoftEvents[] = {
    {OOC_CONSTRUCT, SoftConstruct},      {WGT_DRAW, SoftDraw},
    {WGT_KEY, SoftKey},                  {WGT_KEY_OPTION, SoftKeyOption},
    {WGT_KEY_TIMING, SoftKeyTiming},     {WGT_EVENT, SoftCommand},
    {SOFTBUTTON_GET_ALIGNMENT, SoftAccess}, {SOFTBUTTON_SET_ALIGNMENT, SoftAccess},
    {SOFTBUTTON_SET_LABEL, SoftAccess},  {SOFTBUTTON_GET_LABEL, SoftAccess},
    {0, nullptr},
};

}  // namespace

PANEL_CHILD_ENTRY softbutton_entry(std::uint16_t id, std::uint16_t zone, const std::uint16_t* label, std::uint16_t key,
                                   const SOFTBUTTON_STYLE* style) {
    const SOFTBUTTON_ENTRY e{id, 0, &SoftButtonWidget_Class.base, zone, 0, label, key, style};
    PANEL_CHILD_ENTRY out{};
    std::memcpy(&out, &e, sizeof out);
    return out;
}
static_assert(sizeof(SOFTBUTTON_ENTRY) == sizeof(PANEL_CHILD_ENTRY));
static_assert(offsetof(SOFTBUTTON_ENTRY, label) == offsetof(PANEL_CHILD_ENTRY, attributes));
static_assert(offsetof(SOFTBUTTON_ENTRY, key) == offsetof(PANEL_CHILD_ENTRY, definition));
static_assert(offsetof(SOFTBUTTON_ENTRY, style) == offsetof(PANEL_CHILD_ENTRY, slot));

const WidgetClass LabelWidget_Class = {
    {&LabelWidget_Class.base, &PhoneNumberWidget_Class.base, kLabelEvents, 5, sizeof(LabelWidget), "LabelWidget"},
    kLabelDefaults, LabelDraw, 0, 4, DrawableWidget_styles};
const WidgetClass ButtonWidget_Class = {
    {&ButtonWidget_Class.base, &LabelWidget_Class.base, kButtonEvents, 4, sizeof(ButtonWidget), "ButtonWidget"},
    kButtonDefaults, ButtonDraw, 0, 4, DrawableWidget_styles};
const WidgetClass SoftButtonWidget_Class = {
    {&SoftButtonWidget_Class.base, &DrawableWidget_Class.base, kSoftEvents, 10, sizeof(SoftButtonWidget),
     "SoftButtonWidget"},
    kSoftDefaults, SoftDraw, 0, 4, DrawableWidget_styles};
