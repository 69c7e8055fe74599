// The text viewer's panel and its editor-mode panel.
#include "text_viewer_panel.h"

#include <algorithm>

#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "text_viewer_deleg.h"

namespace {

// Shows a long text one page at a time inside a panel. The maps turn dialog commands into events
// for the child widgets and keys into notifications to the panel's owner, so a key alone never
// turns a page: the dialog has to answer with a command. Setting a text measures it, stores where
// each page starts, cuts out page 1 and reports the page count. The paging events all go through
// Show, which cuts the wanted page, sends its number to the indicator and reports when the last
// page is reached.
constexpr std::uint16_t kLayout = 0x1C1;
constexpr std::uint16_t kPressed = UI_KEY_PRESS, kReleased = UI_KEY_RELEASE;
// The text zone of the panel's layout.
constexpr unsigned kTextWidth = 124, kTextHeight = 76;

// ---- The text widget ----

TextViewerTextWidget* T(void* o) { return static_cast<TextViewerTextWidget*>(o); }

// Works only for a widget placed directly in a panel: its parent is taken to be that panel, which
// passes the code on to its owner.
void Notify(void* o, std::uint16_t code, OocWord a, OocWord b) {
    panel_notify_owner(static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent), code, a, b, 0);
}

// The text layout lays a text out from its first line, so the widget is
// given the shown page's characters only. Texts by id come from a shared
// buffer: the caller's reference is resolved again each time a page is cut.
void CutPage(TextViewerTextWidget* w) {
    // The old block goes first and both pointers are cleared, so each early return below leaves
    // the widget with no text instead of a pointer to a freed block.
    os_block_dealloc(w->page_text);
    w->page_text = nullptr;
    w->base.text = nullptr;
    w->base.style.scroll = 0;
    const ucs2_char* text = w->source ? text_get(w->source, text_current_language) : nullptr;
    // Page 0 means that no text has been set yet; starts[page - 1] would then lie before the
    // array.
    if (!text || w->page < 1) return;
    std::size_t length = 0;
    while (text[length] && length < 0xFFFF) ++length;
    // The text is resolved afresh and may be shorter than when it was paged, so both ends are held
    // within its length. With starts 0, 100, 180 and 250 characters, page 2 copies 100 to 179 and
    // page 3 takes all from 180. If the text were now 150 long, page 2 would stop at 150.
    const std::size_t from = std::min<std::size_t>(w->starts[w->page - 1], length);
    const std::size_t to = w->page < w->pages ? std::clamp<std::size_t>(w->starts[w->page], from, length) : length;
    auto* copy = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((to - from + 1) * sizeof(ucs2_char))));
    if (!copy) return;
    std::copy(text + from, text + to, copy);
    copy[to - from] = 0;
    w->page_text = copy;
    w->base.text = copy;
}

// Does nothing until a text has been set. The editor-mode panel has no indicator child, so the
// lookup below may find none.
void Show(void* o, unsigned page) {
    TextViewerTextWidget* w = T(o);
    if (w->pages == 0) return;
    // Pages are clamped and do not wrap around: next on the last page shows that page again and
    // reports the end once more.
    if (page < 1) page = 1;
    if (page > w->pages) page = w->pages;
    w->page = static_cast<std::uint16_t>(page);
    CutPage(w);
    CoreWidget_SetDirty(o, 1);
    // The page indicator shows the page the text is on.
    if (void* indicator = panel_child_by_id(static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent), TV_CHILD_PAGE))
        ooc_send1(indicator, TV_PAGE_CURRENT, w->page);
    // Setting a text does not pass here. For a one-page text the owner gets the count of 1, and
    // the end notice only after a paging event.
    if (w->page == w->pages) Notify(o, TV_NTF_END_SEEN, 0, 0);
}

// Pages as the widget's drawing shows them: its zone within its margins,
// its text style and the line gap its drawing takes.
unsigned Paginate(TextViewerTextWidget* w, const ucs2_char* text) {
    const DrawableWidget& b = w->base.base;
    // The min keeps the unsigned subtraction from wrapping: margins of 4 and 4 leave 116, while
    // margins adding up to 130 leave 0.
    const unsigned width = kTextWidth - std::min<unsigned>(kTextWidth, b.margin_left + b.margin_right);
    const unsigned height = kTextHeight - std::min<unsigned>(kTextHeight, b.margin_top + b.margin_bottom);
    const WIDGET_RECT area{0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint8_t>(height)};
    const OocWord gap = widget_attribute(w, ATTR_TEXT_LINE_GAP);
    // The small font has a fixed gap of 1; otherwise the attribute decides, or 2 when it is
    // missing. A gap other than the drawing's would break the pages at the wrong lines.
    const auto line_gap = static_cast<std::uint8_t>(w->base.small_font ? 1 : gap == ATTR_MISSING ? 2 : gap);
    // This is a copy, so the fallback font chosen for measuring does not change the widget's own
    // style.
    OUTDEV_TEXT_STYLE style = w->base.style;
    if (!style.current_font) style.current_font = style.second_font;
    return text_viewer_paginate(text, OutDev_get(), area, style, line_gap, w->starts);
}

OocWord TextConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&text_viewer_text_class.base, o, id, a1, a2, a3);
    TextViewerTextWidget* w = T(o);
    // Zero pages stops Show and page 0 stops CutPage until the first text arrives.
    w->pages = 0;
    w->page = 0;
    w->source = nullptr;
    w->page_text = nullptr;
    for (auto& s : w->starts) s = 0;
    return r;
}

OocWord TextFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    TextViewerTextWidget* w = T(o);
    // Freed before the base class finalizes; base.text points to the same block and is cleared
    // with it.
    os_block_dealloc(w->page_text);
    w->page_text = nullptr;
    w->base.text = nullptr;
    return ooc_send_super(&text_viewer_text_class.base, o, id, a1, a2, a3);
}

OocWord TextEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    TextViewerTextWidget* w = T(o);
    switch (id) {
    case TV_TEXT_SET: {
        const auto* d = ooc_as<const text_viewer_text_desc>(a1);
        // A missing descriptor or text still counts as one page: the pagination answers 1 for
        // null, and CutPage leaves the widget empty.
        const ucs2_char* text = d && d->text ? text_get(d->text, 0) : nullptr;
        w->source = d ? d->text : nullptr;
        // Has to run before CutPage, which reads the starts and the page count set here.
        w->pages = static_cast<std::uint16_t>(Paginate(w, text));
        w->page = 1;
        CutPage(w);
        CoreWidget_SetDirty(o, 1);
        Notify(o, TV_NTF_PAGES, 0, w->pages);
        return 0;
    }
    case TV_TEXT_NEXT: Show(o, w->page + 1u); return 0;
    // Subtracting from page 0 would wrap to a huge unsigned number, so 1 is passed instead.
    case TV_TEXT_PREVIOUS: Show(o, w->page > 1 ? w->page - 1u : 1u); return 0;
    case TV_TEXT_FIRST: Show(o, 1); return 0;
    case TV_TEXT_LAST: Show(o, w->pages); return 0;
    default: return 0;
    }
}

const OocEvent kTextEvents[] = {
    {OOC_CONSTRUCT, TextConstruct}, {OOC_FINALIZE, TextFinalize}, {TV_TEXT_SET, TextEvent},  {TV_TEXT_NEXT, TextEvent},
    {TV_TEXT_PREVIOUS, TextEvent},  {TV_TEXT_FIRST, TextEvent}, {TV_TEXT_LAST, TextEvent},
    {0, nullptr},
};

// ---- The page indicator ----

OocWord PageEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* w = static_cast<TextViewerPageWidget*>(o);
    // Any id other than the total is taken as the current page, so a further event sent here needs
    // its own branch. The whole text is rebuilt from both stored numbers each time.
    if (id == TV_PAGE_TOTAL) w->total = static_cast<std::uint16_t>(a1);
    else w->current = static_cast<std::uint16_t>(a1);
    unsigned n = 0;
    // Digits come out lowest first and are written back in reverse, so 3 and 12 become 3/12. The
    // longest text, 65535/65535, takes 11 characters and with its closing zero just fills the 12
    // units.
    auto put = [&](unsigned v) {
        ucs2_char digits[6];
        unsigned k = 0;
        do digits[k++] = static_cast<ucs2_char>('0' + v % 10), v /= 10;
        while (v && k < 5);
        while (k && n < 11) w->text[n++] = digits[--k];
    };
    put(w->current);
    w->text[n++] = '/';
    put(w->total);
    w->text[n] = 0;
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(w->text));
    CoreWidget_SetDirty(o, 1);
    return 0;
}

OocWord PageConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&text_viewer_page_class.base, o, id, a1, a2, a3);
    auto* w = static_cast<TextViewerPageWidget*>(o);
    // A number not yet received prints as 0, so a total of 3 arriving first gives 0/3.
    w->total = 0;
    w->current = 0;
    w->text[0] = 0;
    return r;
}

const OocEvent kPageEvents[] = {
    {OOC_CONSTRUCT, PageConstruct}, {TV_PAGE_TOTAL, PageEvent}, {TV_PAGE_CURRENT, PageEvent}, {0, nullptr}};

// ---- The panels' maps ----

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kPreviousKey, TV_NTF_PREVIOUS)
NOTIFY(kNextKey, TV_NTF_NEXT)
NOTIFY(kLeftKey, TV_NTF_LEFT_SOFT_KEY)
NOTIFY(kRightKey, TV_NTF_254)
NOTIFY(kEndKey, TV_NTF_244)
NOTIFY(kSendKey, TV_NTF_263)
NOTIFY(kStarKey, TV_NTF_320)
#undef NOTIFY
const PanelActionWord kSideKey[] = {pa_head(PA_NOTIFY, TV_NTF_KEY, PA_LAST | PA_FROM_A | PA_NONE)};
// These lists name a child as their target where the key lists above name the owner.
#define TEXT(name, event) const PanelActionWord name[] = {pa_head(TV_CHILD_TEXT, event, PA_LAST | PA_NONE)};
TEXT(kNext, TV_TEXT_NEXT)
TEXT(kPrevious, TV_TEXT_PREVIOUS)
TEXT(kFirst, TV_TEXT_FIRST)
TEXT(kLast, TV_TEXT_LAST)
#undef TEXT
const PanelActionWord kSetText[] = {pa_head(TV_CHILD_TEXT, TV_TEXT_SET, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};
const PanelActionWord kStyle[] = {pa_head(TV_CHILD_TEXT, WGT_EVENT, PA_LAST | PA_TWO | PA_FROM_B), 4, 0};
const PanelActionWord kTitle[] = {pa_head(TV_CHILD_TITLE, WGT_SET_ATTRIBUTES, PA_LAST | PA_FROM_A | PA_NONE)};
const PanelActionWord kLeftText[] = {pa_head(TV_CHILD_LEFT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100),
                                     0, ATTR_TEXT};
const ucs2_char kEmpty[] = {0};
// Blanks the left soft key's label. The array is built on the first call, which the initializer of
// kMap makes, so it is ready when the map stores its address.
const PanelActionWord* NoLeft() {
    static const PanelActionWord a[] = {pa_head(TV_CHILD_LEFT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_TEXT,
                                        ooc_ptr(kEmpty)};
    return a;
}
const PanelActionWord kRightText[] = {pa_head(TV_CHILD_RIGHT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100),
                                      0, ATTR_TEXT};
const PanelActionWord kTotal[] = {pa_head(TV_CHILD_PAGE, TV_PAGE_TOTAL, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};
const PanelActionWord kCurrent[] = {pa_head(TV_CHILD_PAGE, TV_PAGE_CURRENT, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};

// Key 0xE002 reports on its release, the other keys on their press. PANEL_MAP_LAST sits on the
// last real entry and has to move when one is added after it.
const PANEL_MAP_ENTRY kMap[] = {
    {TV_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {TV_CMD_STYLE, UI_KIND_COMMAND, kStyle},
    {TV_CMD_PROMPT, UI_KIND_COMMAND, kTitle},
    {TV_CMD_LEFT, UI_KIND_COMMAND, kLeftText},
    {TV_CMD_NO_LEFT, UI_KIND_COMMAND, NoLeft()},
    {TV_CMD_RIGHT, UI_KIND_COMMAND, kRightText},
    {TV_CMD_TOTAL, UI_KIND_COMMAND, kTotal},
    {TV_CMD_PAGE, UI_KIND_COMMAND, kCurrent},
    {TV_CMD_NEXT, UI_KIND_COMMAND, kNext},
    {TV_CMD_NEXT_2, UI_KIND_COMMAND, kNext},
    {TV_CMD_PREVIOUS, UI_KIND_COMMAND, kPrevious},
    {TV_CMD_PREVIOUS_2, UI_KIND_COMMAND, kPrevious},
    {TV_CMD_FIRST, UI_KIND_COMMAND, kFirst},
    {TV_CMD_LAST, UI_KIND_COMMAND, kLast},
    {TV_CMD_START_LAST, UI_KIND_COMMAND, kLast},
    {0xE007 | kPressed, UI_KIND_EVENT, kPreviousKey},
    {0xE008 | kPressed, UI_KIND_EVENT, kNextKey},
    {0xE003 | kPressed, UI_KIND_EVENT, kLeftKey},
    {0xE004 | kPressed, UI_KIND_EVENT, kRightKey},
    {0xE006 | kPressed, UI_KIND_EVENT, kRightKey},
    {0xE002 | kReleased, UI_KIND_EVENT, kEndKey},
    {0xE005 | kPressed, UI_KIND_EVENT, kSendKey},
    {'*' | kPressed, UI_KIND_EVENT, kStarKey},
    {0xE00D | kPressed, UI_KIND_EVENT, kSideKey},
    {0xE00E | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kSideKey},
    {0, 0, nullptr},
};
// The editor-mode panel shows the text at its end and the title.
const PANEL_MAP_ENTRY kEditorMap[] = {
    {TV_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {TV_CMD_PROMPT, UI_KIND_COMMAND, kTitle},
    {TV_CMD_START_LAST, UI_KIND_COMMAND | PANEL_MAP_LAST, kLast},
    {0, 0, nullptr},
};

// The first word counts the words of the array, itself included: 4 here, 3 for the buttons.
const AttrWord kTitleAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(0xC031, 1)};
const AttrWord kPageAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(0xC031, 3)};
const AttrWord kButtonAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};

// The helper describes a plain TextWidget, so the class is replaced by the paging one afterwards.
// PANEL_ZONE_LAST goes on the final child of a list: the right button in the viewer, the text in
// editor mode.
PANEL_CHILD_ENTRY TextEntry(bool last) {
    PANEL_CHILD_ENTRY e = textwidget_entry(TV_CHILD_TEXT, static_cast<std::uint16_t>(0x03 | (last ? PANEL_ZONE_LAST : 0)),
                                           nullptr, 1, &text_viewer_style_default);
    e.cls = &text_viewer_text_class.base;
    return e;
}

const PANEL_CHILD_ENTRY kChildren[] = {
    {TV_CHILD_TITLE, 0, &LabelWidget_Class.base, 0x01, 0, kTitleAttrs, nullptr, 0},
    {TV_CHILD_PAGE, 0, &text_viewer_page_class.base, 0x02, 0, kPageAttrs, nullptr, 0},
    TextEntry(false),
    {TV_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, kButtonAttrs, nullptr, 0},
    {TV_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, kButtonAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kEditorChildren[] = {
    {TV_CHILD_TITLE, 0, &LabelWidget_Class.base, 0x01, 0, kTitleAttrs, nullptr, 0},
    TextEntry(true),
};

}  // namespace

// Both draw as the widgets they extend: the screen draws a widget through
// its own class's drawing routine.
const WidgetClass text_viewer_text_class = {
    {&text_viewer_text_class.base, &TextWidget_Class.base, kTextEvents, 7, sizeof(TextViewerTextWidget),
     "TextViewerText"},
    TextWidget_Class.defaults, TextWidget_Class.draw, TextWidget_Class.flags, TextWidget_Class.style_count,
    TextWidget_Class.styles};
const WidgetClass text_viewer_page_class = {
    {&text_viewer_page_class.base, &LabelWidget_Class.base, kPageEvents, 2, sizeof(TextViewerPageWidget),
     "TextViewerPage"},
    LabelWidget_Class.defaults, LabelWidget_Class.draw, LabelWidget_Class.flags, LabelWidget_Class.style_count,
    LabelWidget_Class.styles};

const TEXTWIDGET_FONT text_viewer_style_default = {nullptr, 0};
const TEXTWIDGET_FONT text_viewer_style_1 = {nullptr, 0};
const TEXTWIDGET_FONT text_viewer_style_2 = {nullptr, 0};

// Both panels share one layout and put the text in zone 3, so kTextWidth and kTextHeight serve
// both.
const PANEL_DEFINITION text_viewer_panel = {kChildren, kMap, kLayout};
const PANEL_DEFINITION text_viewer_editor_panel = {kEditorChildren, kEditorMap, kLayout};

unsigned text_viewer_paginate(const ucs2_char* text, OutDev* device, WIDGET_RECT area, OUTDEV_TEXT_STYLE style,
                              std::uint8_t line_gap, std::uint16_t starts[TV_MAX_PAGES]) {
    for (unsigned i = 0; i < TV_MAX_PAGES; ++i) starts[i] = 0;
    if (!text || !device) return 1;
    // The cap keeps each page start within the 16 bits it is stored in.
    std::size_t length = 0;
    while (text[length] && length < 0xFFFF) ++length;
    unsigned pages = 1;
    std::size_t at = 0;
    // If the runs over 250 characters show 100, 80 and 70, the starts are 0, 100, 180 and the
    // answer is 3. An empty text skips the loop and is one page.
    while (at < length && pages < TV_MAX_PAGES) {
        ooc_send0(device, OUTDEV_BEGIN);
        // Set after the begin event and again for each run, because each run starts from the
        // device's reset state.
        device->line_gap = line_gap;
        style.scroll = 0;
        WIDGET_RECT rect = area;
        const std::uint16_t shown = OutDev_TextShown(device, text + at, &rect, &style);
        ooc_send0(device, OUTDEV_END);
        // A zone lower than a line shows nothing: one page.
        if (shown == 0) break;
        at += shown;
        // Leaving before a start is stored keeps a text that exactly fills its last page from
        // gaining an empty one.
        if (at >= length) break;
        starts[pages++] = static_cast<std::uint16_t>(at);
    }
    return pages;
}
