// PhoneNumberWidget.
#include "wgt_phonenum.h"

#include <algorithm>

#include "panel.h"
#include "text.h"
#include "ucs2.h"

// Draws a text through a layout view and scrolls it by queued commands. The attributes are read
// from the widget's lists into one TextAttributes record, which the setters, getters and Draw
// share; a setter that affects the layout marks the record as changed. Draw keeps its text buffer
// and view while nothing has changed, tries the fallback font if the text does not fit whole,
// carries out the waiting command, then places and draws the text. The functions at the end give
// fonts, line height and placement to other code as well.
const FontSpec PHONENUM_DEFAULT_FONT = {"velto_12", "light"};

namespace {

const ucs2_char kEllipsis[] = {'.', '.', '.', 0};

const AttrWord kDefaults[] = {
    27,
    attr_short(ATTR_TEXT_LINE_GAP, 2),
    attr_short(ATTR_TEXT_TRUNCATION, 0),
    attr_long(ATTR_TEXT_MARKER), reinterpret_cast<AttrWord>(kEllipsis),
    attr_short(ATTR_TEXT_VIEW_OPTION, 0),
    attr_short(ATTR_TEXT_BOTTOM_UP, 1),
    attr_short(ATTR_TEXT_ALIGN, 2),
    attr_short(ATTR_TEXT_LINE_MODE, 0),
    attr_short(0xC01D, 0),
    attr_short(0xC01E, 0),
    attr_long(ATTR_TEXT), 0,
    attr_long(ATTR_TEXT_FONT), reinterpret_cast<AttrWord>("velto_12"),
    attr_long(ATTR_TEXT_STYLE), reinterpret_cast<AttrWord>("light"),
    attr_long(ATTR_TEXT_FALLBACK), 0,
    attr_long(ATTR_TEXT_FONTSPEC), reinterpret_cast<AttrWord>(&PHONENUM_DEFAULT_FONT),
    attr_long(ATTR_TEXT_FALLBACK_SPEC), 0,
    attr_short(ATTR_TEXT_BOTTOM_ALIGN, 0),
    attr_short(ATTR_BORDER, 3),
    attr_short(ATTR_TEXT_SCROLL, 0),
    attr_short(ATTR_TEXT_REPORT_END, 0),
};
// 12 short attributes of one word, seven long ones of two, and the count word itself make 27.
static_assert(sizeof kDefaults / sizeof(AttrWord) == 27);

PhoneNumberWidget* P(void* o) { return static_cast<PhoneNumberWidget*>(o); }
TextAttributes* T(void* o) { return &P(o)->text; }
// An attribute from the widget's lists (DrawableWidget's answer).
OocWord Get(void* o, std::uint16_t id) {
    // Goes to the parent because this class's own GetAttribute answers from the TextAttributes
    // record, which LoadAttributes is only about to fill.
    return ooc_send_super(&PhoneNumberWidget_Class.base, o, WGT_GET_ATTRIBUTE, id, 0, 0);
}
// Turns the marker for a missing attribute into null, so that one null test covers both a missing
// and an empty pointer.
template <class X>
X* Ptr(OocWord w) {
    return w == ATTR_MISSING ? nullptr : reinterpret_cast<X*>(w);
}

const char* NameOr(const char* s, const char* fallback) { return s ? s : fallback; }

// The font is cleared first, so a lookup that stores nothing leaves null instead of the earlier
// font. Draw tries again when it finds null.
void ResolvePrimary(TextAttributes* t) {
    t->primary_font = nullptr;
    font_find_by_name(NameOr(t->primary.name, PHONENUM_DEFAULT_FONT.name),
                      NameOr(t->primary.style, PHONENUM_DEFAULT_FONT.style), &t->primary_font);
}
// No name means no fallback font. A missing style is taken from the primary font, and from "light"
// if that has none either.
void ResolveFallback(TextAttributes* t) {
    t->fallback_font = nullptr;
    if (!t->fallback.name) return;
    font_find_by_name(t->fallback.name, NameOr(t->fallback.style, NameOr(t->primary.style, "light")),
                      &t->fallback_font);
}

// Refreshes the record from the lists and marks it as changed, so the next Draw lays the text out
// again. Used at construction, on reload and after a language change.
void LoadAttributes(void* o) {
    TextAttributes* t = T(o);
    t->text = Ptr<const ucs2_char>(Get(o, ATTR_TEXT));
    TextAttributes_SetTruncationMode(t, static_cast<std::uint8_t>(Get(o, ATTR_TEXT_TRUNCATION)));
    t->marker = Ptr<const ucs2_char>(Get(o, ATTR_TEXT_MARKER));
    t->line_gap = static_cast<std::uint8_t>(Get(o, ATTR_TEXT_LINE_GAP));
    t->view_option = static_cast<std::uint16_t>(Get(o, ATTR_TEXT_VIEW_OPTION));
    t->alignment = static_cast<std::uint8_t>(Get(o, ATTR_TEXT_ALIGN));
    t->status = static_cast<std::uint8_t>((t->status & ~TEXT_STATUS_BOTTOM_UP) |
                                          ((Get(o, ATTR_TEXT_BOTTOM_UP) & 1) ? TEXT_STATUS_BOTTOM_UP : 0));
    const auto* primary = Ptr<const FontSpec>(Get(o, ATTR_TEXT_FONTSPEC));
    t->primary = primary ? *primary : PHONENUM_DEFAULT_FONT;
    // Without a fallback pair in the lists the one already in the record stays.
    if (const auto* fallback = Ptr<const FontSpec>(Get(o, ATTR_TEXT_FALLBACK_SPEC))) t->fallback = *fallback;
    t->options = static_cast<std::uint8_t>((t->options & ~TEXT_OPTION_BOTTOM_ALIGN) |
                                           ((Get(o, ATTR_TEXT_BOTTOM_ALIGN) & 1) ? TEXT_OPTION_BOTTOM_ALIGN : 0));
    // Reporting of the end is switched off by each load; SetAttribute is what turns it on.
    t->status = static_cast<std::uint8_t>((t->status & ~TEXT_STATUS_REPORT_END) | TEXT_STATUS_CHANGED);
    ResolvePrimary(t);
    ResolveFallback(t);
}

// The record is reset before anything reads it, and loaded only after the drawable part is
// constructed, because the lists it is read from belong to that part.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    TextAttributes* t = T(o);
    *t = TextAttributes{};
    t->options = 2;
    t->pending = TEXT_NO_COMMAND;
    DrawableWidget_ConstructFrom(&PhoneNumberWidget_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                 reinterpret_cast<const PANEL_CREATION*>(a3));
    LoadAttributes(o);
    return ooc_ptr(o);
}

// The view goes before the buffer, since it works on the buffer's text. The parent comes last,
// while the record is no longer needed.
OocWord Destroy(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    TextAttributes* t = T(o);
    if (t->view) txl_view_destroy(t->view);
    if (t->buffer) txl_source_destroy(t->buffer);
    t->view = nullptr;
    t->buffer = nullptr;
    return ooc_send_super(&PhoneNumberWidget_Class.base, o, id, a1, a2, a3);
}

void Changed(TextAttributes* t) { t->status |= TEXT_STATUS_CHANGED; }

// Updates the record first and then passes every attribute on to the parent, so record and lists
// stay in step. Names, styles and texts are kept as pointers, not copied: they must stay valid as
// long as the widget uses them.
OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    TextAttributes* t = T(o);
    const auto v = static_cast<std::uint8_t>(a2);
    switch (static_cast<std::uint16_t>(a1)) {
        case ATTR_TEXT_FONT:
            t->primary.name = a2 ? reinterpret_cast<const char*>(a2) : PHONENUM_DEFAULT_FONT.name;
            // Name and style may be set in either order; the half not yet given is filled with the
            // default so that the lookup has both.
            if (!t->primary.style) t->primary.style = PHONENUM_DEFAULT_FONT.style;
            ResolvePrimary(t);
            Changed(t);
            break;
        case ATTR_TEXT_FALLBACK:
            t->fallback.name = a2 ? reinterpret_cast<const char*>(a2) : PHONENUM_DEFAULT_FONT.name;
            if (!t->fallback.style) t->fallback.style = t->primary.style;
            ResolveFallback(t);
            Changed(t);
            break;
        case ATTR_TEXT_STYLE:
            t->primary.style = a2 ? reinterpret_cast<const char*>(a2) : PHONENUM_DEFAULT_FONT.style;
            if (!t->primary.name) t->primary.name = PHONENUM_DEFAULT_FONT.name;
            ResolvePrimary(t);
            Changed(t);
            break;
        case ATTR_TEXT: t->text = reinterpret_cast<const ucs2_char*>(a2); Changed(t); break;
        case ATTR_TEXT_MARKER: t->marker = reinterpret_cast<const ucs2_char*>(a2); Changed(t); break;
        case ATTR_TEXT_FONTSPEC: {
            const auto* pair = reinterpret_cast<const FontSpec*>(a2);
            t->primary = pair ? *pair : PHONENUM_DEFAULT_FONT;
            ResolvePrimary(t);
            Changed(t);
            break;
        }
        case ATTR_TEXT_FALLBACK_SPEC:
            // A null pair leaves the present fallback as it is, unlike the primary pair above,
            // where null brings back the default font.
            if (const auto* pair = reinterpret_cast<const FontSpec*>(a2)) t->fallback = *pair;
            if (t->fallback.name && t->fallback.style) ResolveFallback(t);
            Changed(t);
            break;
        case 0x302A: ooc_send1(o, WGT_FOCUS, a2 & 1); break;
        case 0xC00B: ooc_send1(o, WGT_FOCUS, v); break;
        case ATTR_TEXT_SCROLL: t->scroll = static_cast<std::uint16_t>(a2); break;
        case ATTR_TEXT_ALIGN: t->alignment = v; Changed(t); break;
        case ATTR_TEXT_LINE_MODE:
            // The low bit is put in as it stands, which relies on the line-mode flag being bit 0.
            // The bottom-up case below relies on the same for its own flag.
            t->options = static_cast<std::uint8_t>((t->options & ~TEXT_OPTION_LINE_MODE) | (v & 1));
            Changed(t);
            break;
        case ATTR_TEXT_LINE_GAP: t->line_gap = v; Changed(t); break;
        case ATTR_TEXT_TRUNCATION: TextAttributes_SetTruncationMode(t, v); Changed(t); break;
        case ATTR_TEXT_BOTTOM_UP:
            t->status = static_cast<std::uint8_t>((t->status & ~TEXT_STATUS_BOTTOM_UP) | (v & 1));
            Changed(t);
            break;
        // Not marked as changed, because this affects reports and not the layout.
        case ATTR_TEXT_REPORT_END:
            t->status = static_cast<std::uint8_t>((t->status & ~TEXT_STATUS_REPORT_END) | (v & 1 ? TEXT_STATUS_REPORT_END : 0));
            break;
        case ATTR_TEXT_VIEW_OPTION: t->view_option = static_cast<std::uint16_t>(a2); Changed(t); break;
        case ATTR_TEXT_BOTTOM_ALIGN:
            t->options = static_cast<std::uint8_t>((t->options & ~TEXT_OPTION_BOTTOM_ALIGN) |
                                                   (v & 1 ? TEXT_OPTION_BOTTOM_ALIGN : 0));
            Changed(t);
            break;
        default: break;
    }
    return ooc_send_super(&PhoneNumberWidget_Class.base, o, id, a1, a2, a3);
}

// Answers from the record what the record holds, and leaves the rest to the parent. Flags come
// back as their bit in the byte, not as 1, so test them against 0. The two font pairs are returned
// as pointers into the widget: they end with it, and a later set changes what they show.
OocWord GetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const TextAttributes* t = T(o);
    switch (static_cast<std::uint16_t>(a1)) {
        case ATTR_TEXT_FONT: return reinterpret_cast<OocWord>(t->primary.name);
        case ATTR_TEXT_FALLBACK: return reinterpret_cast<OocWord>(t->fallback.name);
        case ATTR_TEXT_STYLE: return reinterpret_cast<OocWord>(t->primary.style);
        case ATTR_TEXT: return reinterpret_cast<OocWord>(t->text);
        case ATTR_TEXT_MARKER: return reinterpret_cast<OocWord>(t->marker);
        case ATTR_TEXT_FONTSPEC: return reinterpret_cast<OocWord>(&t->primary);
        case ATTR_TEXT_FALLBACK_SPEC: return reinterpret_cast<OocWord>(&t->fallback);
        case ATTR_TEXT_SCROLL: return t->scroll;
        case ATTR_TEXT_ALIGN: return t->alignment;
        case ATTR_TEXT_LINE_MODE: return t->options & TEXT_OPTION_LINE_MODE;
        case ATTR_TEXT_LINE_GAP: return t->line_gap;
        case ATTR_TEXT_TRUNCATION: return t->truncation;
        case ATTR_TEXT_BOTTOM_UP: return t->status & TEXT_STATUS_BOTTOM_UP;
        case ATTR_TEXT_REPORT_END: return t->status & TEXT_STATUS_REPORT_END;
        case ATTR_TEXT_VIEW_OPTION: return t->view_option;
        case 0xC01D: return t->value_c01d;
        case 0xC01E: return t->value_c01e;
        case ATTR_TEXT_BOTTOM_ALIGN: return t->options & TEXT_OPTION_BOTTOM_ALIGN;
        default: return ooc_send_super(&PhoneNumberWidget_Class.base, o, id, a1, a2, a3);
    }
}

OocWord ReportAttribute(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CoreWidget_Report(o, 49, a1, GetAttribute(o, WGT_GET_ATTRIBUTE, a1, 0, 0));
    return 0;
}

// Loads before the parent handles the event; Language does it the other way round, loading after
// the parent has dealt with the change.
OocWord Reload(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LoadAttributes(o);
    return ooc_send_super(&PhoneNumberWidget_Class.base, o, id, a1, a2, a3);
}

OocWord Language(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&PhoneNumberWidget_Class.base, o, id, a1, a2, a3);
    LoadAttributes(o);
    return 0;
}

// Only notes the command; AfterLayout carries it out during a later Draw, when the view has been
// laid out. There is room for one, so a second command before that draw replaces the first. An
// inactive widget ignores them all.
OocWord Queue(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    if (GetAttribute(o, WGT_GET_ATTRIBUTE, ATTR_ACTIVE, 0, 0) == 0) return 0;
    std::uint8_t command;
    switch (id) {
        case PHONENUM_PAGE_DOWN: command = 39; break;
        case PHONENUM_PAGE_UP: command = 40; break;
        case PHONENUM_LINE_DOWN: command = 37; break;
        case PHONENUM_LINE_UP: command = 36; break;
        case PHONENUM_TO_START: command = 38; break;
        case PHONENUM_TO_END: command = 41; break;
        case PHONENUM_COMMAND_42: command = 42; break;
        case PHONENUM_COMMAND_43: command = 43; break;
        // The general event brings its command number in the first argument, of which the low byte
        // is kept.
        default: command = static_cast<std::uint8_t>(a1); break;
    }
    T(o)->pending = command;
    return 0;
}

// The height of a line of the font, and how many lines the height holds.
int LineHeight(const gdi_font_record* font, std::uint8_t gap) { return font_line_height(font) + gap; }
// The last line needs no gap below it, so one gap is added to the height. With lines of 12, a gap
// of 2 and a height of 40, 42 / 14 gives 3 lines; 40 / 14 would give only 2. A line height of 0 or
// less gives 0 lines and avoids the division.
std::uint8_t Lines(const gdi_font_record* font, std::uint8_t gap, int height) {
    const int per = LineHeight(font, gap);
    return static_cast<std::uint8_t>(per > 0 ? (height + gap) / per : 0);
}

// The cast only satisfies the view's pointer type. Where the view is to fill in a result, as with
// g_result in Draw, the object passed must not be a constant.
std::uint32_t Control(txl_view* v, std::uint16_t id, std::uint32_t value, const void* ptr = nullptr) {
    return txl_view_control(v, id, value, const_cast<void*>(ptr));
}

// Runs the waiting command and reports the outcome. In the view's state, bit 4 goes with the start
// of the text and bit 8 with its end. With no command waiting, only the end is reported, and only
// if that was asked for.
void AfterLayout(void* o, std::uint32_t state) {
    TextAttributes* t = T(o);
    if (t->pending == TEXT_NO_COMMAND) {
        if ((t->status & TEXT_STATUS_REPORT_END) && (state & 8)) CoreWidget_Report(o, PHONENUM_NOTIFY_END, 0);
        return;
    }
    const std::uint8_t command = t->pending;
    const std::uint32_t old = t->scroll;
    txl_view_command(t->view, command);
    const std::uint32_t position = Control(t->view, 0, 0) & 0xFFFF;
    // The view is laid out again after the command, so that the state read next belongs to the new
    // position and not to the one Draw had.
    txl_view_layout(t->view, 0);
    const std::uint32_t s = Control(t->view, 15, 0);
    if (s & 4) CoreWidget_Report(o, PHONENUM_NOTIFY_START, 0);
    if (s & 8) CoreWidget_Report(o, PHONENUM_NOTIFY_END, 0);
    // Compared with the position the last Draw stored. A line-up at the very top leaves 0 equal to
    // 0 with bit 4 set: the start is reported, and then also that the command could go no further.
    // A move in the same direction that succeeds reports the movement instead.
    if (position != old) {
        CoreWidget_Report(o, PHONENUM_NOTIFY_MOVED, 0);
    } else {
        if ((s & 4) && (command == 40 || command == 36 || command == 43))
            CoreWidget_Report(o, PHONENUM_NOTIFY_AT_START, 0);
        if ((s & 8) && (command == 39 || command == 37 || command == 42 || command == 52))
            CoreWidget_Report(o, PHONENUM_NOTIFY_AT_END, 0);
    }
    t->pending = TEXT_NO_COMMAND;
}

// The returned pointer leads here, so a result holds only until the next widget of this class is
// drawn.
WIDGET_RECT g_result;

// The early returns give a rectangle of no size and leave the changed flag set, so the next draw
// starts again with a full layout.
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PhoneNumberWidget* w = P(o);
    TextAttributes* t = &w->text;
    WIDGET_RECT rect = *reinterpret_cast<const WIDGET_RECT*>(a1);
    g_result = WIDGET_RECT{rect.x, rect.y, 0, 0};
    if (!t->text || !w->base.shown) return ooc_ptr(&g_result);
    if (!t->primary_font) ResolvePrimary(t);
    if (!t->primary_font) return ooc_ptr(&g_result);
    txl_geometry area{Lines(t->primary_font, t->line_gap, rect.height), rect.width, 0};

    // The view keeps its window between draws of an unchanged text (the
    // same attributes and geometry): a new buffer would lay the text out
    // again around its cursor, and scroll commands could then never move
    // past the first line from there.
    const ucs2_char* text = text_get(t->text, text_current_language);
    const std::uint32_t n = text ? ucs2_strlen(text) : 0;
    // Size and characters are compared as well as the flag, because the text behind an unchanged
    // pointer may differ, for instance in another language. The buffer's characters are compared
    // from index 1, one place further on than in the text.
    const bool same = t->view && t->buffer && !(t->status & TEXT_STATUS_CHANGED) && t->last_rect.width == rect.width &&
                      t->last_rect.height == rect.height && t->buffer->length == n &&
                      std::equal(text, text + n, t->buffer->chars + 1);
    if (!same) {
        txl_source* buffer = txl_source_new(static_cast<std::int32_t>(n + 1));
        // The former view and buffer are untouched at this point, so failing here loses nothing.
        if (!buffer) return ooc_ptr(&g_result);
        for (std::uint32_t i = 0; i < n; ++i) buffer->ops->insert_advance(buffer, text[i]);
        // Puts the position on the last character, at index n - 1, or at 0 for an empty text.
        std::uint16_t last = static_cast<std::uint16_t>(n > 0 ? n - 1 : 0);
        buffer->ops->position(buffer, TXL_SRC_POS_SET, &last);

        if (!t->view) {
            t->view = txl_view_new_number(t->primary_font, t->line_gap, buffer, &area, area.lines + 3);
            if (!t->view) {
                // No view has taken the buffer yet, so it has to be released here.
                txl_source_destroy(buffer);
                return ooc_ptr(&g_result);
            }
        } else {
            // An existing view is given the new buffer, font and geometry instead of being made
            // anew. The old buffer may be destroyed only after this, as the view refers to it
            // until then.
            Control(t->view, 7, 0, buffer);
            Control(t->view, 2, t->line_gap, t->primary_font);
            Control(t->view, 6, t->line_gap, &area);
        }
        // The view keeps the text it was given until the next one replaces it.
        if (t->buffer) txl_source_destroy(t->buffer);
        t->buffer = buffer;
        // Stored before PlaceText may alter the rectangle, so the next draw compares two
        // rectangles as they were handed in.
        t->last_rect = rect;
    }

    Control(t->view, 17, t->view_option);
    txl_view_layout(t->view, 0);
    Control(t->view, 12, 0);
    std::uint32_t options = t->options;
    // Mode 3 sets bit 1 and drops bit 0 for this draw only; the record keeps the line-mode flag
    // that SetTruncationMode gave it.
    if (t->truncation == 3) options = (options | 2) & ~1u;
    Control(t->view, 12, options);
    Control(t->view, 16, t->truncation, t->truncation ? t->marker : nullptr);
    Control(t->view, 10, (t->status & TEXT_STATUS_BOTTOM_UP) ? 1 : 0);
    txl_view_layout(t->view, 0);
    std::uint32_t state = Control(t->view, 15, 0);

    // Both bits set, 4 + 8 = 12, means that start and end are in view and the text fits. Otherwise
    // the fallback font is tried, with the number of lines worked out again for its height. It is
    // kept even if the text still doesn't fit.
    if ((state & 0xC) != 0xC && t->fallback.name) {
        if (!t->fallback_font) ResolveFallback(t);
        if (t->fallback_font) {
            area.lines = Lines(t->fallback_font, t->line_gap, rect.height);
            Control(t->view, 2, t->line_gap, t->fallback_font);
            Control(t->view, 6, t->line_gap, &area);
            txl_view_layout(t->view, 0);
            state = Control(t->view, 15, 0);
        }
    }
    // Comes after the choice of font, so that commands and reports work on the layout that is
    // drawn.
    AfterLayout(o, state);

    // The position is kept in 16 bits, so a text scrolled past 255 stays.
    t->scroll = Control(t->view, 0, 0) & 0xFFFF;
    // Sent to the parent, so the list entry follows the record without passing through this
    // class's SetAttribute.
    ooc_send_super(&PhoneNumberWidget_Class.base, o, WGT_SET_ATTRIBUTE, ATTR_TEXT_SCROLL, t->scroll, 0);

    g_result.height = rect.height;
    Control(t->view, 13, 0, &g_result);
    // Needs the measured size in g_result, so it follows the query above. It may also lower and
    // shorten the rectangle, and the drawing below must use that altered one.
    PhoneNumberWidget_PlaceText(w, &rect, &g_result);
    // A text taller than its rectangle is not drawn at all, and the result says so with a size of
    // 0.
    if (rect.height < g_result.height) {
        g_result = WIDGET_RECT{rect.x, rect.y, 0, 0};
    } else {
        txl_view_draw(t->view, &gdi_lcd_disp, &w->base.ctx, rect.x, rect.y, rect.height);
    }
    t->status &= static_cast<std::uint8_t>(~TEXT_STATUS_CHANGED);
    return ooc_ptr(&g_result);
}

// The nine scroll events share one handler, which tells them apart by event number. The class
// record's 17 counts the rows without the closing one.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Destroy},
    {WGT_DRAW, Draw},
    {WGT_SET_ATTRIBUTE, SetAttribute},
    {WGT_GET_ATTRIBUTE, GetAttribute},
    {WGT_REPORT_ATTRIBUTE, ReportAttribute},
    {WGT_RELOAD, Reload},
    {WGT_LANGUAGE, Language},
    {PHONENUM_PAGE_DOWN, Queue},
    {PHONENUM_PAGE_UP, Queue},
    {PHONENUM_LINE_DOWN, Queue},
    {PHONENUM_LINE_UP, Queue},
    {PHONENUM_TO_START, Queue},
    {PHONENUM_TO_END, Queue},
    {PHONENUM_COMMAND_42, Queue},
    {PHONENUM_COMMAND_43, Queue},
    {PHONENUM_COMMAND, Queue},
    {0, nullptr},
};

}  // namespace

// The pair wins over separate name and style, and each missing half is filled from the default
// font. The flag is set only if there is no pair and the name attribute is missing altogether; a
// name of 0 also gives the default but leaves the flag false. The caller may pass null for it.
FontSpec widget_font_pair(void* widget, bool* no_name) {
    const auto none = [](OocWord v) { return v == 0 || v == ATTR_MISSING; };
    if (no_name) *no_name = false;
    const OocWord pair = widget_attribute(widget, ATTR_TEXT_FONTSPEC);
    if (!none(pair)) {
        const auto* f = reinterpret_cast<const FontSpec*>(pair);
        return {NameOr(f->name, PHONENUM_DEFAULT_FONT.name), NameOr(f->style, PHONENUM_DEFAULT_FONT.style)};
    }
    const OocWord name = widget_attribute(widget, ATTR_TEXT_FONT);
    const OocWord style = widget_attribute(widget, ATTR_TEXT_STYLE);
    if (no_name) *no_name = name == ATTR_MISSING;
    return {none(name) ? PHONENUM_DEFAULT_FONT.name : reinterpret_cast<const char*>(name),
            none(style) ? PHONENUM_DEFAULT_FONT.style : reinterpret_cast<const char*>(style)};
}

// Measured on the space character and widened by the font's spacing above and below. The font must
// not be null.
int font_line_height(const gdi_font_record* font) {
    GDI_GLYPH g{};
    font_get_glyph(font, &g, 0x20);
    return g.height + font->spacing_above + font->spacing_below;
}

// Modes 1 and 3 need line mode and 2 excludes it; other modes leave the flag as it was. A line
// mode set before this call can therefore be overridden by it.
void TextAttributes_SetTruncationMode(TextAttributes* t, std::uint8_t mode) {
    t->truncation = mode;
    if (mode == 1 || mode == 3) t->options |= TEXT_OPTION_LINE_MODE;
    if (mode == 2) t->options &= static_cast<std::uint8_t>(~TEXT_OPTION_LINE_MODE);
}

// Sets the view's alignment and the result's position, and with bottom placement changes the
// caller's rectangle too. Alignments 1 and 2 change sides in right-to-left languages, while 5
// stays left and 6 right.
void PhoneNumberWidget_PlaceText(PhoneNumberWidget* w, WIDGET_RECT* rect, WIDGET_RECT* r) {
    TextAttributes* t = &w->text;
    const bool rtl = ui_language_rtl();
    // The start that makes the text end at the right edge: for a rectangle at 10, 100 wide, and a
    // text 30 wide it is 80. Centred, the same text starts at 45.
    const auto right = static_cast<std::uint8_t>(rect->x + rect->width - r->width);
    r->x = rect->x;
    switch (t->alignment) {
        case 1:
            if (rtl) {
                Control(t->view, 9, 3);
                r->x = right;
            } else {
                Control(t->view, 9, 1);
            }
            break;
        case 2:
            if (rtl) {
                Control(t->view, 8, 2);
                Control(t->view, 9, 1);
            } else {
                Control(t->view, 9, 3);
                r->x = right;
            }
            break;
        case 4:
            Control(t->view, 9, 2);
            r->x = static_cast<std::uint8_t>(rect->x + (rect->width - r->width) / 2);
            break;
        case 5: Control(t->view, 9, 1); break;
        case 6:
            Control(t->view, 9, 3);
            r->x = right;
            break;
        default:
            // Here the view chooses the side itself and answers with it; 3 means right, as in the
            // cases above.
            if (Control(t->view, 9, 4) == 3) r->x = right;
            break;
    }
    if ((t->status & TEXT_STATUS_BOTTOM_UP) || (t->options & TEXT_OPTION_BOTTOM_ALIGN)) {
        // A rectangle at 5 and 40 high with a text 28 high becomes one at 17 and 28 high, which
        // sits on the same bottom edge. A text that is too tall leaves it alone, so Draw can still
        // see that it doesn't fit.
        if (rect->height >= r->height) {
            rect->y = static_cast<std::uint8_t>(rect->y + rect->height - r->height);
            rect->height = r->height;
        }
    }
    r->y = rect->y;
}

// Draw is named here as well as in the event table, so replacing it means changing both places.
const WidgetClass PhoneNumberWidget_Class = {
    {&PhoneNumberWidget_Class.base, &DrawableWidget_Class.base, kEvents, 17, sizeof(PhoneNumberWidget),
     "PhoneNumberWidget"},
    kDefaults, Draw, 0, 4, DrawableWidget_styles};
