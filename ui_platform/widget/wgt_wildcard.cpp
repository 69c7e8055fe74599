// WildCardWidget.
#include "wgt_wildcard.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "os_mem.h"
#include "outdev.h"
#include "panel.h"

namespace {

// Lets the user fill the wildcard positions of a template one at a time. Load copies the template
// into a value buffer of the same length, and the position events move a pointer through the
// template while SetCell maps it to the value cell at the same index. The stepping and typing
// events change that cell only, and a null cell means there is nothing to change. Draw works on a
// further copy and shows the end of the text when it is too wide. The value attribute keeps the
// template until WILDCARD_PUBLISH stores the filled text there.
const char16_t kStar[] = u"*";
const char kLarge[] = "large";
const char kSmall[] = "small";
const char kBold[] = "bold";

// The leading word counts the whole list, itself included: 1 + 8 long attributes of two words + 3
// short ones of one word = 20. The defaults let each '*' step through '0' to '9'.
const AttrWord kDefaults[] = {
    20,
    attr_long(ATTR_WILD_TEMPLATE), reinterpret_cast<AttrWord>(kStar),
    attr_long(ATTR_WILD_FIRST), 0x30,
    attr_long(ATTR_WILD_LAST), 0x39,
    attr_long(ATTR_WILD_CHAR), 0x2A,
    attr_short(ATTR_WILD_WRAP, 1),
    attr_long(ATTR_WILD_VALUE), 0,
    attr_short(ATTR_WILD_MARK, 1),
    attr_long(ATTR_WILD_FONT), reinterpret_cast<AttrWord>(kLarge),
    attr_long(ATTR_WILD_HIGHLIGHT_FONT), reinterpret_cast<AttrWord>(kSmall),
    attr_long(ATTR_WILD_STYLE), reinterpret_cast<AttrWord>(kBold),
    attr_short(ATTR_WILD_ALIGN, 2),
};
static_assert(sizeof kDefaults / sizeof(AttrWord) == 20);

WildCardWidget* W(void* o) { return static_cast<WildCardWidget*>(o); }

std::size_t Length(const char16_t* s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

// The cell points into the value buffer, so it has to be cleared together with it.
void Free(WildCardWidget* w) {
    os_block_dealloc(w->display);
    os_block_dealloc(w->value);
    w->display = w->value = nullptr;
    w->cell = nullptr;
}

// The value cell at the current position; a cell still holding the
// wildcard takes the first value.
char16_t SetCell(WildCardWidget* w) {
    if (!w->current || !w->value || *w->current == 0) {
        w->cell = nullptr;
        return 0;
    }
    // Template and value run in parallel: in "+49*" the wildcard at index 3 gives value cell 3,
    // which turns from '*' into '0' on the first visit.
    w->cell = w->value + (w->current - w->tmpl);
    if (*w->cell == w->wildcard) *w->cell = w->first_value;
    return *w->cell;
}

// Stays put when the current position already is a wildcard. At the terminator it jumps back to
// the first wildcard if wrapping is on; otherwise the position rests there and the result is 0.
char16_t Seek(WildCardWidget* w) {
    if (!w->current) return 0;
    while (*w->current && *w->current != w->wildcard) ++w->current;
    if (*w->current == 0 && w->wrap && w->first_wild) w->current = w->first_wild;
    return SetCell(w);
}

void Load(WildCardWidget* w) {
    const OocWord t = CoreWidget_GetWord(w, ATTR_WILD_TEMPLATE);
    // The template text is not copied here: tmpl, current, first_wild and last_wild all point into
    // the attribute's string, which must stay valid as long as they are used.
    w->tmpl = t == ATTR_MISSING || t == 0 ? kStar : reinterpret_cast<const char16_t*>(t);
    w->first_value = static_cast<char16_t>(CoreWidget_GetWord(w, ATTR_WILD_FIRST));
    w->last_value = static_cast<char16_t>(CoreWidget_GetWord(w, ATTR_WILD_LAST));
    w->wildcard = static_cast<char16_t>(CoreWidget_GetWord(w, ATTR_WILD_CHAR));
    w->wrap = static_cast<std::uint8_t>(CoreWidget_GetAttribute(w, ATTR_WILD_WRAP) == 1);
    w->current = w->tmpl;
    w->first_wild = w->last_wild = nullptr;
    const std::size_t n = Length(w->tmpl);
    const auto bytes = static_cast<std::uint32_t>((n + 1) * sizeof(char16_t));
    w->display = static_cast<char16_t*>(os_block_alloc(bytes));
    w->value = static_cast<char16_t*>(os_block_alloc(bytes));
    // Without both buffers the widget stays usable but empty: the cell is null, so stepping and
    // typing do nothing, and Draw returns a height of 0.
    if (!w->display || !w->value) {
        Free(w);
        return;
    }
    std::memset(w->display, 0, bytes);
    std::memcpy(w->value, w->tmpl, bytes);
    // first_wild is still null during this search, so it cannot wrap; a template without wildcards
    // leaves the position at the terminator and first_wild null.
    Seek(w);
    if (*w->current == w->wildcard) w->first_wild = w->current;
    for (const char16_t* p = w->tmpl; *p; ++p)
        if (*p == w->wildcard) w->last_wild = p;
    // Sent to the base class, because this class's own handler for the event would free the
    // buffers and call Load again without end.
    ooc_send_super(&WildCardWidget_Class.base, w, WGT_SET_ATTRIBUTE, ATTR_WILD_VALUE, reinterpret_cast<OocWord>(w->tmpl), 0);
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    WildCardWidget* w = W(o);
    w->display = w->value = w->cell = nullptr;
    w->tmpl = w->first_wild = w->last_wild = w->current = nullptr;
    ooc_send_super(&WildCardWidget_Class.base, o, OOC_CONSTRUCT, static_cast<std::uint16_t>(e->zone & ~PANEL_ZONE_LAST),
                   e->id, ooc_ptr(e->attributes));
    Load(w);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Free(W(o));
    return ooc_send_super(&WildCardWidget_Class.base, o, id, a1, a2, a3);
}

// Steps off the current wildcard before searching on. In "*-*" index 0 leads to 2, and 2 leads
// back to 0 with wrap, or to the end without it; from the end it goes no further.
OocWord Right(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WildCardWidget* w = W(o);
    if (w->current && *w->current) ++w->current;
    return Seek(w);
}

OocWord SeekEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Seek(W(o)); }

// From the end of the template this returns to the last wildcard. From the start it wraps to the
// last wildcard, or stays there when wrap is off.
OocWord Left(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WildCardWidget* w = W(o);
    if (!w->current) return 0;
    if (w->current == w->tmpl) {
        if (w->wrap && w->last_wild) w->current = w->last_wild;
    } else {
        --w->current;
        while (w->current > w->tmpl && *w->current != w->wildcard) --w->current;
        // In "1*" a step left from index 1 lands on the fixed '1', so wrapping takes it back to
        // index 1.
        if (*w->current != w->wildcard && w->wrap && w->last_wild) w->current = w->last_wild;
    }
    return SetCell(w);
}

// At the template's end without wrap there is no current cell: nothing
// changes there.
OocWord Increase(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WildCardWidget* w = W(o);
    // Runs in a circle: after '9' comes '0'. The comparison is >= and not ==, so a typed character
    // above the range also goes to the first value.
    if (w->cell) *w->cell = *w->cell >= w->last_value ? w->first_value : static_cast<char16_t>(*w->cell + 1);
    return 1;
}

OocWord Decrease(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WildCardWidget* w = W(o);
    if (w->cell) *w->cell = *w->cell <= w->first_value ? w->last_value : static_cast<char16_t>(*w->cell - 1);
    return 1;
}

// The character is stored as given, without a comparison with the range. In "**" without wrap, a
// third character is ignored, because the cell is null once the second has been typed.
OocWord Type(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    WildCardWidget* w = W(o);
    if (!w->cell) return 1;
    *w->cell = static_cast<char16_t>(a1);
    Right(o, WILDCARD_RIGHT, 0, 0, 0);
    return 1;
}

OocWord Publish(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Goes to the base class: the handler of this class would rebuild the buffers and lose the
    // value being published.
    ooc_send_super(&WildCardWidget_Class.base, o, WGT_SET_ATTRIBUTE, ATTR_WILD_VALUE, reinterpret_cast<OocWord>(W(o)->value), 0);
    return 0;
}

// Any attribute change rebuilds the widget from its template, so characters entered so far are
// dropped and the position returns to the first wildcard. The base class stores the new value
// first, since Load reads it back.
OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&WildCardWidget_Class.base, o, id, a1, a2, a3);
    Free(W(o));
    Load(W(o));
    return r;
}

// Tries the named font, then the one under fallback_id (0 for none) if the first name is absent,
// and ends with the small plain font if the lookup fails.
const gdi_font_record* Font(void* o, std::uint16_t name_id, std::uint16_t fallback_id) {
    OocWord name = CoreWidget_GetWord(o, name_id);
    if ((name == 0 || name == ATTR_MISSING) && fallback_id) name = CoreWidget_GetWord(o, fallback_id);
    const OocWord style = CoreWidget_GetWord(o, ATTR_WILD_STYLE);
    const gdi_font_record* font = nullptr;
    if (name != 0 && name != ATTR_MISSING && style != 0 && style != ATTR_MISSING &&
        font_find_by_name(reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(style), &font) != FONT_NOT_FOUND &&
        font)
        return font;
    font = nullptr;
    font_find_by_name(kSmall, "plain", &font);
    return font;
}

// A character without a glyph counts as 0 wide, so it takes no room in the sums of Draw.
int Advance(const gdi_font_record* font, char16_t c) {
    GDI_GLYPH g{};
    if (font_get_glyph(font, &g, c) != 0) return 0;
    return gdi_glyph_advance(g);
}

// Shared by all widgets of this class: Draw returns its address, so a caller must use the result
// before the next draw.
WIDGET_RECT g_result;

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    WildCardWidget* w = W(o);
    const WIDGET_RECT rect = *reinterpret_cast<const WIDGET_RECT*>(a1);
    g_result = WIDGET_RECT{rect.x, rect.y, rect.width, 0};
    OutDev* d = OutDev_get();
    const gdi_font_record* font = Font(o, ATTR_WILD_FONT, 0);
    const gdi_font_record* highlight = Font(o, ATTR_WILD_HIGHLIGHT_FONT, ATTR_WILD_FONT);
    (void)highlight;
    if (!d || !font || !w->value) return ooc_ptr(&g_result);
    const std::size_t n = Length(w->value);
    std::memcpy(w->display, w->value, (n + 1) * sizeof(char16_t));
    // The characters that fit into four widths of the rect (at most 200);
    // when they are wider than the rect, the last of them that fit.
    std::size_t count = 0;
    int width = 0;
    while (count < n && count < 200) {
        const int a = Advance(font, w->display[count]);
        if (width + a > 4 * rect.width) break;
        width += a;
        ++count;
    }
    std::size_t start = 0;
    // With a width of 60 and glyphs of 10, eight characters make 80, more than 58; going back from
    // the end, five fit (50), so start becomes 3.
    if (width > rect.width - 2) {
        width = 0;
        start = count;
        while (start > 0 && width + Advance(font, w->display[start - 1]) <= rect.width - 2) width += Advance(font, w->display[--start]);
    }
    const std::u16string line(w->display + start, w->display + count);
    ooc_send0(d, OUTDEV_BEGIN);
    OUTDEV_TEXT_STYLE style{};
    style.layout_mode = 7;
    style.main_font = style.current_font = font;
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.bg = static_cast<std::uint16_t>(gdi_rgb_to_color(gdi_lcd_disp.type, 255, 255, 255));
    style.ctx = &ctx;
    WIDGET_RECT area = rect;
    const WIDGET_RECT extent =
        *reinterpret_cast<const WIDGET_RECT*>(ooc_send(d, OUTDEV_TEXT_MEASURE, ooc_ptr(line.c_str()), ooc_ptr(&area), ooc_ptr(&style)));
    int used = 0;
    if (extent.height) {
        const int align = static_cast<int>(CoreWidget_GetAttribute(o, ATTR_WILD_ALIGN));
        // Alignment 2 is right, 4 is centred and others are left: a text of 50 in a rect of 60 at
        // x 0 starts at 10, 5 or 0.
        int x = rect.x;
        if (align == 2) x = rect.x + rect.width - width;
        else if (align == 4) x = rect.x + (rect.width - width) / 2;
        const int y = rect.y + rect.height - extent.height;
        // The mark needs the cell to lie within the visible part; otherwise k below would fall
        // outside the line and substr would fail.
        const bool mark = CoreWidget_GetAttribute(o, ATTR_WILD_MARK) != 0 && w->cell &&
                          static_cast<std::size_t>(w->cell - w->value) >= start &&
                          static_cast<std::size_t>(w->cell - w->value) < count;
        auto piece = [&](const std::u16string& text, int at) {
            WIDGET_RECT r{static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(y),
                          static_cast<std::uint16_t>(std::max(rect.x + rect.width - at, 0)), extent.height};
            ooc_send(d, OUTDEV_TEXT, ooc_ptr(text.c_str()), ooc_ptr(&r), ooc_ptr(&style));
        };
        if (mark) {
            const std::size_t k = static_cast<std::size_t>(w->cell - w->value) - start;
            const std::u16string before = line.substr(0, k), current = line.substr(k, 1), rest = line.substr(k + 1);
            int at = x;
            piece(before, at);
            for (char16_t c : before) at += Advance(font, c);
            piece(current, at);
            // The XOR bar inverts what is already on the display, so the current character must be
            // drawn before it.
            GDI_CONTEXT inv = gdi_default_context;
            inv.mode = GDI_ATTRIB_XOR;
            gdi_fillrect(&gdi_lcd_disp, &inv, static_cast<std::int16_t>(at), static_cast<std::int16_t>(y),
                         static_cast<std::int16_t>(Advance(font, current[0])), extent.height);
            at += Advance(font, current[0]);
            piece(rest, at);
        } else {
            piece(line, x);
        }
        used = extent.height + (count < n ? 2 : 0);
    }
    if (rect.height < used || extent.height == 0) {
        ooc_send0(d, OUTDEV_END);
        GDI_CONTEXT white = gdi_default_context;
        white.fg = static_cast<std::uint16_t>(gdi_rgb_to_color(gdi_lcd_disp.type, 255, 255, 255));
        white.mode = GDI_ATTRIB_COPY;
        gdi_fillrect(&gdi_lcd_disp, &white, rect.x, rect.y, static_cast<std::int16_t>(rect.width), rect.height);
    } else {
        ooc_send0(d, OUTDEV_END);
    }
    // Reports the strip used at the bottom of the rect: y 20, height 30 and 12 used give y 38 and
    // height 12.
    g_result = WIDGET_RECT{rect.x, static_cast<std::uint8_t>(rect.y + rect.height - used), rect.width, static_cast<std::uint8_t>(used)};
    return ooc_ptr(&g_result);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},     {OOC_FINALIZE, Finalize},       {WGT_DRAW, Draw},
    {WILDCARD_RIGHT, Right},        {WILDCARD_LEFT, Left},          {WILDCARD_SEEK, SeekEvent},
    {WILDCARD_INCREASE, Increase},  {WILDCARD_DECREASE, Decrease},  {WILDCARD_TYPE, Type},
    {WILDCARD_PUBLISH, Publish},    {WGT_SET_ATTRIBUTE, SetAttribute}, {WGT_SET_ATTRIBUTES, SetAttribute},
    {0, nullptr},
};

}  // namespace

const WidgetClass WildCardWidget_Class = {
    {&WildCardWidget_Class.base, &CoreWidget_Class.base, kEvents, 12, sizeof(WildCardWidget), "WildCardWidget"},
    kDefaults, nullptr, 0, 0, nullptr};
