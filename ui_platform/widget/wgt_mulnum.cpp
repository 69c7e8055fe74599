// MultiNumInputWidget.
#include "wgt_mulnum.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "colorscheme.h"
#include "os_mem.h"
#include "panel.h"

namespace {

// Splits a template text into a linked list of numeric fields and lets key events edit them one at
// a time. Build makes the list and the two text buffers from the attributes, and runs again when
// one of those attributes changes. A digit goes into the current field's value and the display
// text; Commit then completes and limits the number, writes it to both buffers, and Move picks the
// neighbour. The internal_update flag keeps the widget's own attribute writes from starting
// another Build. Draw lays out the field texts and separators as pieces and, when there is nothing
// to show, blinks a caret by timer.
const AttrWord kDefaults[] = {
    19,
    attr_long(ATTR_MULNUM_TEMPLATE), 0, attr_long(ATTR_MULNUM_SEPARATORS), 0, attr_long(ATTR_MULNUM_MIN), 0,
    attr_long(ATTR_MULNUM_MAX), 0, attr_long(ATTR_MULNUM_COMPLETION), 0, attr_long(ATTR_MULNUM_VALUE), 0,
    attr_long(ATTR_MULNUM_DISPLAY), 0, attr_short(ATTR_MULNUM_ENABLED, 1), attr_short(ATTR_MULNUM_WRAP, 0),
    attr_short(ATTR_MULNUM_HIGHLIGHT, 0), attr_short(ATTR_MULNUM_RELAXED_MIN, 0),
};
// The leading word counts itself: 1, plus seven long attributes of two words, plus four short ones
// of one word, gives 19. Change both numbers when a row is added.
static_assert(sizeof kDefaults / sizeof(AttrWord) == 19);

constexpr std::uint16_t kBlinkTicks = 100;

MultiNumInputWidget* M(void* o) { return static_cast<MultiNumInputWidget*>(o); }

// A missing attribute becomes null, so that callers can tell it from a text; Length then takes
// null as 0 characters.
const char16_t* Text(void* o, std::uint16_t id) {
    const OocWord v = CoreWidget_GetWord(o, id);
    return v == ATTR_MISSING ? nullptr : reinterpret_cast<const char16_t*>(v);
}

std::size_t Length(const char16_t* s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

// The number of the text at the field's places: its decimal digits only.
std::uint32_t NumberAt(const char16_t* text, std::size_t text_length, const MULNUM_FIELD& f) {
    // Places past the end of the text and characters that are not digits add nothing, so a blank
    // field reads as 0. For "12:30" and a field with start 3 and length 2 the result is 30. Build
    // limits a field to nine digits, which fit in 32 bits.
    std::uint32_t v = 0;
    for (std::size_t i = f.start; i < f.start + static_cast<std::size_t>(f.length) && i < text_length; ++i)
        if (text[i] >= u'0' && text[i] <= u'9') v = v * 10 + static_cast<std::uint32_t>(text[i] - u'0');
    return v;
}

// Writes an attribute of the widget's own without a rebuild.
void WriteOwn(MultiNumInputWidget* w, std::uint16_t id, const void* value) {
    // SetAttribute sees this flag and leaves out Build. Without it Build, which itself writes the
    // display text through here, would call itself again, and each committed value would throw
    // away the field being edited.
    w->internal_update = 1;
    ooc_send2(w, WGT_SET_ATTRIBUTE, id, reinterpret_cast<OocWord>(value));
    w->internal_update = 0;
}

// With wrap on, the list is a ring, so the walk ends on coming back to the first field as well as
// on null. The next pointer is read before its field is released. All pointers end as null, which
// lets Build and Finalize call this at any stage.
void FreeFields(MultiNumInputWidget* w) {
    MULNUM_FIELD* f = w->first;
    while (f) {
        MULNUM_FIELD* next = f->next;
        os_block_dealloc(f);
        if (next == w->first) break;
        f = next;
    }
    w->first = w->last = w->current = nullptr;
    os_block_dealloc(w->value_text);
    os_block_dealloc(w->display_text);
    w->value_text = w->display_text = nullptr;
}

// Starts over from the attributes: old fields and buffers go, the current field becomes the first
// again, and a number being typed is dropped. If either buffer can't be allocated, the widget is
// left with no fields, a state the key handlers and Draw allow for.
void Build(MultiNumInputWidget* w) {
    FreeFields(w);
    const char16_t* tmpl = Text(w, ATTR_MULNUM_TEMPLATE);
    const std::size_t n = Length(tmpl);
    // One more place than the template has, for the closing 0. A missing template counts as an
    // empty one and still gives a field, of length 0.
    const std::uint32_t bytes = static_cast<std::uint32_t>((n + 1) * sizeof(char16_t));
    w->value_text = static_cast<char16_t*>(os_block_alloc(bytes));
    w->display_text = static_cast<char16_t*>(os_block_alloc(bytes));
    if (!w->value_text || !w->display_text) {
        FreeFields(w);
        return;
    }
    // Both buffers start as the value text (the template where it is shorter).
    const char16_t* value = Text(w, ATTR_MULNUM_VALUE);
    const std::size_t value_length = Length(value);
    for (std::size_t i = 0; i < n; ++i) w->value_text[i] = i < value_length ? value[i] : tmpl[i];
    w->value_text[n] = 0;
    std::memcpy(w->display_text, w->value_text, bytes);
    const char16_t* separators = Text(w, ATTR_MULNUM_SEPARATORS);
    const char16_t* min = Text(w, ATTR_MULNUM_MIN);
    const char16_t* max = Text(w, ATTR_MULNUM_MAX);
    const bool wrap = CoreWidget_GetAttribute(w, ATTR_MULNUM_WRAP) == 1;
    std::size_t start = 0;
    // Runs one step past the last character so that the end of the template closes the last field.
    // With "00:00" and ":" as separators the fields are start 0, length 2, ended by ':', and start
    // 3, length 2, with separator 0. Without separators the whole template is one field.
    for (std::size_t i = 0; i <= n; ++i) {
        const bool end = i == n;
        const bool separator = !end && separators && std::char_traits<char16_t>::find(separators, Length(separators), tmpl[i]);
        if (!end && !separator) continue;
        auto* f = static_cast<MULNUM_FIELD*>(os_block_alloc(sizeof(MULNUM_FIELD)));
        if (!f) break;
        *f = MULNUM_FIELD{};
        f->start = static_cast<std::uint8_t>(start);
        f->length = static_cast<std::uint8_t>(std::min<std::size_t>(i - start, MULNUM_MAX_DIGITS));
        f->separator = end ? 0 : static_cast<std::uint16_t>(tmpl[i]);
        // Minimum and maximum are texts laid out like the template, so each field reads its own
        // places from them. Without a maximum text the limit is the largest nine-digit number.
        f->min = min ? NumberAt(min, Length(min), *f) : 0;
        f->max = max ? NumberAt(max, Length(max), *f) : 999999999u;
        f->value = NumberAt(w->value_text, n, *f);
        f->untouched = 1;
        if (!w->first) {
            w->first = w->last = f;
        } else {
            w->last->next = f;
            f->prev = w->last;
            w->last = f;
        }
        start = i + 1;
    }
    // Joining the ends makes Move go round. Every loop over the fields must therefore also stop
    // when it meets the first one again.
    if (wrap && w->first) {
        w->last->next = w->first;
        w->first->prev = w->last;
    }
    WriteOwn(w, ATTR_MULNUM_DISPLAY, w->display_text);
    w->current = w->first;
    w->blink = 1;
    w->typed = 0;
    w->typing = 0;
}

// 0 has no digits here, so Commit treats a field of value 0 as one with nothing typed and fills
// all its places.
std::uint8_t Digits(std::uint32_t v) {
    std::uint8_t n = 0;
    for (; v; v /= 10) ++n;
    return n;
}

// Writes the number from the right and pads it with zeros: 7 in a field of length 2 becomes "07".
// Both buffers get the same digits, which replaces the blanks Digit put in the display text.
void WriteValue(MultiNumInputWidget* w, const MULNUM_FIELD& f) {
    std::uint32_t v = f.value;
    for (int i = f.length - 1; i >= 0; --i) {
        const auto c = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
        w->value_text[f.start + i] = c;
        w->display_text[f.start + i] = c;
    }
    WriteOwn(w, ATTR_MULNUM_VALUE, w->value_text);
    WriteOwn(w, ATTR_MULNUM_DISPLAY, w->display_text);
}

// Turns what was typed into a valid value: missing places are completed first, then the limits are
// applied, then the text is written. Next, previous, increment and decrement all go through here,
// so they work on a finished number. An untouched field is not completed, only limited.
void Commit(MultiNumInputWidget* w) {
    MULNUM_FIELD* f = w->current;
    if (!f) return;
    w->typed = Digits(f->value);
    if (!f->untouched && w->typed < f->length) {
        // The typed digits stay the rightmost; the places to their left come
        // from the completion text ('P': the value text's digit there).
        const char16_t* completion = Text(w, ATTR_MULNUM_COMPLETION);
        const std::size_t completion_length = Length(completion);
        // The power starts just above the typed digits. With 25 typed in a field of length 4 whose
        // completion places read "2000", it starts at 100: the second place adds 0 x 100, the
        // first adds 2 x 1000, and the value becomes 2025.
        std::uint32_t power = 1;
        for (int k = 0; k < w->typed; ++k) power *= 10;
        for (int place = f->length - w->typed - 1; place >= 0; --place) {
            const std::size_t at = f->start + static_cast<std::size_t>(place);
            char16_t c = at < completion_length ? completion[at] : u'0';
            if (c == u'P') c = w->value_text[at];
            if (c >= u'0' && c <= u'9') f->value += static_cast<std::uint32_t>(c - u'0') * power;
            power *= 10;
        }
    }
    // The second field may go below its minimum while the first is not 0. With a minimum of
    // "00:30", 0 in the first field forces at least 30 in the second, but after a 1 the second may
    // be 0. The test against the first field itself matters in a ring of one, where a field is its
    // own predecessor.
    const bool relaxed = CoreWidget_GetAttribute(w, ATTR_MULNUM_RELAXED_MIN) == 1 && f->prev == w->first &&
                         f != w->first && w->first->value != 0;
    if (f->value < f->min && !relaxed) f->value = f->min;
    // Applied last, so the maximum wins if the two limits contradict each other.
    if (f->value > f->max) f->value = f->max;
    WriteValue(w, *f);
}

// At the end of a list without wrap there is no neighbour and the field stays current. Typing is
// ended either way, so the next digit starts the field afresh.
void Move(MultiNumInputWidget* w, bool forward) {
    if (w->current) {
        MULNUM_FIELD* to = forward ? w->current->next : w->current->prev;
        if (to) w->current = to;
    }
    w->typed = 0;
    w->typing = 0;
}

bool Enabled(void* o) { return CoreWidget_GetAttribute(o, ATTR_MULNUM_ENABLED) != 0; }

// The pointers are nulled first because Build begins by freeing what they point to. Build comes
// after the parent's construction, since it reads the attributes from the finished widget.
OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MultiNumInputWidget* w = M(o);
    w->first = w->last = w->current = nullptr;
    w->value_text = w->display_text = nullptr;
    w->timer = 0;
    w->typed = w->internal_update = w->typing = 0;
    w->blink = 1;
    ooc_send_super(&MultiNumInputWidget_Class.base, o, id, a1, a2, a3);
    Build(w);
    return ooc_ptr(o);
}

// Fields, buffers and timer go before the parent's finalizing, while the object can still be read.
// The timer was created for this object, so it must not outlive it.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MultiNumInputWidget* w = M(o);
    FreeFields(w);
    if (w->timer) CM_Timer_Delete(w->timer);
    w->timer = 0;
    return ooc_send_super(&MultiNumInputWidget_Class.base, o, id, a1, a2, a3);
}

OocWord CommitEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!Enabled(o)) return 0;
    Commit(M(o));
    return 1;
}

// Commits before moving, because Commit works on the current field. A disabled widget answers 0
// and changes nothing.
OocWord NextEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!Enabled(o)) return 0;
    Commit(M(o));
    Move(M(o), true);
    return 1;
}

OocWord PrevEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!Enabled(o)) return 0;
    Commit(M(o));
    Move(M(o), false);
    return 1;
}

// Digits fill the display text from the left while the value grows by tens. In a field of length
// 2, '3' gives 3 and '0' gives 30; the field is then full, so it is committed and the next one
// becomes current. Any other character is answered with 1 and has no effect.
OocWord Digit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (!Enabled(o)) return 0;
    MultiNumInputWidget* w = M(o);
    MULNUM_FIELD* f = w->current;
    if (!f || a1 < u'0' || a1 > u'9') return 1;
    if (!w->typing) w->typed = 0;
    // The first digit replaces the old number instead of extending it. The typed count includes
    // leading zeros, which the value alone could not show.
    if (w->typed == 0) {
        f->value = 0;
        for (int i = 0; i < f->length; ++i) w->display_text[f->start + i] = u' ';
    }
    w->typing = 1;
    if (w->typed < f->length) {
        f->value = f->value * 10 + static_cast<std::uint32_t>(a1 - u'0');
        w->display_text[f->start + w->typed] = static_cast<char16_t>(a1);
        ++w->typed;
    }
    f->untouched = 0;
    if (w->typed >= f->length) NextEvent(o, MULNUM_NEXT, 0, 0, 0);
    return 1;
}

// A half-typed number is committed first, then raised by one; at the maximum it goes round to the
// minimum. This wrap within a field does not depend on the wrap attribute, which concerns moving
// between fields.
OocWord Increment(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!Enabled(o)) return 0;
    MultiNumInputWidget* w = M(o);
    Commit(w);
    if (MULNUM_FIELD* f = w->current) {
        f->value = f->value >= f->max ? f->min : f->value + 1;
        f->untouched = 0;
        WriteValue(w, *f);
    }
    w->typed = 0;
    w->typing = 0;
    return 1;
}

OocWord Decrement(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!Enabled(o)) return 0;
    MultiNumInputWidget* w = M(o);
    Commit(w);
    if (MULNUM_FIELD* f = w->current) {
        // The lower limit is tested before subtracting, so the unsigned value can't go below 0;
        // from there it goes round to the maximum.
        f->value = (f->value <= f->min || f->value == 0) ? f->max : f->value - 1;
        f->untouched = 0;
        WriteValue(w, *f);
    }
    w->typed = 0;
    w->typing = 0;
    return 1;
}

// Switches the caret and asks for a redraw. The timer fires once, and it is Draw that starts it
// again, so blinking goes on only while there is nothing to show.
OocWord Blink(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MultiNumInputWidget* w = M(o);
    w->blink = static_cast<std::uint8_t>(!w->blink);
    ooc_send1(o, WGT_SET_DIRTY, 1);
    return 0;
}

// The parent stores the value first, so that Build reads the new one. Only the texts from template
// to display cause a rebuild; the wrap setting lies outside that range and is read in Build, so
// changed alone it takes effect at the next rebuild.
OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MultiNumInputWidget* w = M(o);
    const OocWord r = ooc_send_super(&MultiNumInputWidget_Class.base, o, id, a1, a2, a3);
    const auto attr = static_cast<std::uint16_t>(a1);
    if (attr >= ATTR_MULNUM_TEMPLATE && attr <= ATTR_MULNUM_DISPLAY && !w->internal_update) Build(w);
    return r;
}

// Rebuilds whatever the list of attributes holds, so a call during editing puts the current field
// back to the first.
OocWord SetMany(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MultiNumInputWidget* w = M(o);
    const OocWord r = ooc_send_super(&MultiNumInputWidget_Class.base, o, id, a1, a2, a3);
    if (!w->internal_update) Build(w);
    return r;
}

// ---- Drawing ----

int TextWidth(const gdi_font_record* font, const std::u16string& s) {
    int width = 0;
    for (char16_t c : s) {
        GDI_GLYPH g{};
        font_get_glyph(font, &g, c);
        width += gdi_glyph_advance(g);
    }
    return width;
}

// The text a field shows: its places of the value text without spaces, or
// the digits typed so far (leading zeros dropped).
std::u16string FieldText(const MultiNumInputWidget* w, const MULNUM_FIELD* f) {
    std::u16string s;
    if (f == w->current && w->typing) {
        std::uint32_t v = f->value;
        std::u16string rev;
        // Digits come out lowest first and are turned round afterwards. A value of 0 gives an
        // empty text, so a lone typed zero is not shown.
        for (; v; v /= 10) rev.push_back(static_cast<char16_t>(u'0' + v % 10));
        s.assign(rev.rbegin(), rev.rend());
        return s;
    }
    for (int i = 0; i < f->length; ++i)
        if (w->value_text[f->start + i] != u' ') s.push_back(w->value_text[f->start + i]);
    return s;
}

// Draw returns a pointer to this, shared by all widgets of the class; the next Draw overwrites it.
WIDGET_RECT g_result;

// Clears the rectangle, collects the pieces, counts their lines, then draws them one by one with
// the single-line text drawing. That drawing reads the widget's own text attributes, so text and
// alignment are lent to each piece and put back at the end.
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MultiNumInputWidget* w = M(o);
    // Relies on SingleLineWidget beginning with a PhoneNumberWidget, whose text attributes and
    // drawing context are used here.
    auto* pn = static_cast<PhoneNumberWidget*>(o);
    TextAttributes* t = &pn->text;
    WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(a1);
    g_result = r;
    GDI_CONTEXT fill = pn->base.ctx;
    fill.fg = pn->base.background;
    fill.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &fill, r.x, r.y, static_cast<std::int16_t>(r.width), r.height);
    // Stopped on every draw and started again only in the branch for an empty line, so the caret
    // stops blinking as soon as something is shown.
    if (w->timer) CM_Timer_Stop(w->timer);
    if (r.height > 0) {
        ++r.y;
        --r.height;
    }
    const gdi_font_record* font = t->primary_font;
    std::vector<std::pair<std::u16string, const MULNUM_FIELD*>> pieces;
    int width = 1;
    // Without a font no pieces are collected, and the widget is drawn as if it were empty.
    for (const MULNUM_FIELD* f = w->first; f && font; f = f->next) {
        pieces.emplace_back(FieldText(w, f), f);
        width += TextWidth(font, pieces.back().first);
        if (f->separator) {
            pieces.emplace_back(std::u16string(1, static_cast<char16_t>(f->separator)), nullptr);
            width += TextWidth(font, pieces.back().first) + 3;
        }
        if (f->next == w->first) break;
    }
    bool any = false;
    // Separators count as something to show, so the caret appears only when there are none and the
    // field texts are empty too.
    for (const auto& p : pieces) any = any || !p.first.empty();
    const std::uint8_t align = t->alignment;
    auto line_start = [&](int line_width) {
        if (align == 2) return r.x + r.width - line_width;
        if (align == 4) return r.x + (r.width - line_width) / 2;
        return r.x + 1;
    };
    if (!any) {
        if (w->blink) {
            if (!w->timer) w->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, o);
            int x = r.x;
            if (align == 2) x = r.x + r.width - 1;
            else if (align == 4) x = r.x + (r.width - 1) / 2;
            GDI_CONTEXT line = pn->base.ctx;
            line.mode = GDI_ATTRIB_COPY;
            gdi_line(&gdi_lcd_disp, &line, static_cast<std::int16_t>(x), r.y, static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(r.y + r.height - 1));
        }
        if (w->timer) CM_Timer_Start(w->timer, kBlinkTicks);
        return ooc_ptr(&g_result);
    }
    const int line_height = font ? font_line_height(font) : 0;
    // The lines the pieces take, so that a text placed at the bottom of the
    // line starts as many lines up; every piece is drawn in a rectangle of
    // one line, where its focus box is.
    int lines = 1;
    for (int px = line_start(width); const auto& piece : pieces) {
        const int piece_width = TextWidth(font, piece.first);
        // The drawing loop below breaks lines by the same test; keep the two alike, or the line
        // count no longer fits what is drawn. A piece already at the line's start is not moved
        // down, since a new line would give it no more room.
        if (px + piece_width > r.x + r.width && px != line_start(width)) {
            ++lines;
            px = line_start(width);
        }
        if (!piece.first.empty()) px += piece_width + 1;
    }
    const bool bottom = (t->status & TEXT_STATUS_BOTTOM_UP) || (t->options & TEXT_OPTION_BOTTOM_ALIGN);
    int x = line_start(width), y = r.y;
    // Moved down only if all lines fit; otherwise the text starts at the top.
    if (bottom && lines * line_height <= r.height) y = r.y + r.height - lines * line_height;
    // PhoneNumberWidget_PlaceText puts alignment 5 at the left edge in either reading direction,
    // so a piece is not aligned a second time within its rectangle.
    t->alignment = 5;
    const bool highlight = CoreWidget_GetAttribute(o, ATTR_MULNUM_HIGHLIGHT) == 1;
    const ucs2_char* saved = t->text;
    for (const auto& [text, field] : pieces) {
        const int piece_width = TextWidth(font, text);
        if (x + piece_width > r.x + r.width && x != line_start(width)) {
            y += line_height;
            x = line_start(width);
        }
        if (text.empty()) continue;
        // The focused field's box; its digits are drawn on the box's colour.
        const GDI_CONTEXT saved_ctx = pn->base.ctx;
        if (field && field == w->current && highlight) {
            GDI_CONTEXT h = pn->base.ctx;
            h.fg = colorscheme_get_display_color(colorscheme_get_current(), 244);
            h.mode = GDI_ATTRIB_COPY;
            gdi_fillrect(&gdi_lcd_disp, &h, static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y),
                         static_cast<std::int16_t>(piece_width + 1), static_cast<std::int16_t>(line_height));
            pn->base.ctx.bg = h.fg;
        }
        std::u16string z = text;
        // Points at a local string, so it is good only for this piece; the saved pointer must be
        // put back after the loop. The changed flag tells the drawing that the text is a new one.
        t->text = reinterpret_cast<const ucs2_char*>(z.c_str());
        t->status |= TEXT_STATUS_CHANGED;
        const WIDGET_RECT area{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                               static_cast<std::uint16_t>(std::max(r.x + r.width - x, 0)),
                               static_cast<std::uint8_t>(std::clamp(r.y + r.height - y, 0, line_height))};
        const WIDGET_RECT drawn = *SingleLineWidget_DrawText(o, &area);
        // Undoes the focus box's background colour, so that the pieces after it are drawn on the
        // normal one.
        pn->base.ctx = saved_ctx;
        x += drawn.width + 1;
    }
    t->text = saved;
    t->alignment = align;
    return ooc_ptr(&g_result);
}

// The count of 12 in the class record below leaves out the closing row, so a new event changes
// both.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},  {OOC_FINALIZE, Finalize},   {WGT_DRAW, Draw},
    {MULNUM_COMMIT, CommitEvent}, {MULNUM_DIGIT, Digit},      {MULNUM_NEXT, NextEvent},
    {MULNUM_PREV, PrevEvent},    {MULNUM_INCREMENT, Increment}, {MULNUM_DECREMENT, Decrement},
    {CM_TIMER_EXPIRY, Blink},    {WGT_SET_ATTRIBUTES, SetMany}, {WGT_SET_ATTRIBUTE, SetAttribute},
    {0, nullptr},
};

}  // namespace

const WidgetClass MultiNumInputWidget_Class = {
    {&MultiNumInputWidget_Class.base, &SingleLineWidget_Class.base, kEvents, 12, sizeof(MultiNumInputWidget),
     "MultiNumInputWidget"},
    kDefaults, Draw, 0, 4, DrawableWidget_styles};
