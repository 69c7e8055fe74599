// The Java confirmation query: its state machine on the dialog frame, its
// two panels and the paging text widget that the wait note shares.
#include "java_query.h"

#include <algorithm>
#include <cstring>

#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "text_viewer_panel.h"
#include "wgt_label.h"
#include "wgt_text.h"

namespace {

constexpr const char* kTrace = "java_confquery_deleg";
void Trace(const char* name) { java_sm_trace(kTrace, name); }

// ---- The text widget ----

struct JavaTextWidget {
    // The base comes first so that W and the widget calls can use the same pointer. Its text field
    // points at page_text, never at whole, so the inherited drawing shows one page.
    TextWidget base;
    // starts[i] is the offset in whole at which page i + 1 begins. The entries count for the first
    // `pages` pages.
    std::uint16_t starts[TV_MAX_PAGES];
    std::uint16_t pages;
    std::uint16_t page;       // 1-based
    ucs2_char* whole;         // the text (a block)
    ucs2_char* page_text;     // the shown page (a block)
};

JavaTextWidget* W(void* o) { return static_cast<JavaTextWidget*>(o); }

// The zone the widget's text is cut for: the query's text zone (layout
// 330's zone 0x03); every other text of these panels is one page of a
// zone as large as the wait note's.
WIDGET_RECT Area(JavaTextWidget* w) {
    const DrawableWidget& b = w->base.base;
    unsigned width = 120, height = 60;
    if (b.core.id == JQ_CHILD_TEXT) width = 124;
    // The margins are capped at the zone's size so that the unsigned subtraction cannot wrap:
    // margins of 80 and 60 in a width of 120 give dw = 120 and a usable width of 0.
    const unsigned dw = std::min<unsigned>(width, b.margin_left + b.margin_right);
    const unsigned dh = std::min<unsigned>(height, b.margin_top + b.margin_bottom);
    return WIDGET_RECT{0, 0, static_cast<std::uint16_t>(width - dw), static_cast<std::uint8_t>(height - dh)};
}

// Replaces the shown page by a fresh, terminated copy of its part of whole. The old copy is freed
// and base.text cleared first, so a missing text, page 0 or a failed allocation leaves the widget
// blank instead of pointing at a freed block.
void CutPage(JavaTextWidget* w) {
    os_block_dealloc(w->page_text);
    w->page_text = nullptr;
    w->base.text = nullptr;
    w->base.style.scroll = 0;
    if (!w->whole || w->page < 1) return;
    const std::size_t length = ucs2_strlen(w->whole);
    const std::size_t from = std::min<std::size_t>(w->starts[w->page - 1], length);
    // A page ends where the next begins, and the last one at the end of the text. With starts 0,
    // 40, 75 and length 100, page 2 copies 40 to 75 (35 characters plus the terminator) and page 3
    // copies 75 to 100. The clamp keeps `to` from falling below `from`.
    const std::size_t to = w->page < w->pages ? std::clamp<std::size_t>(w->starts[w->page], from, length) : length;
    auto* copy = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((to - from + 1) * sizeof(ucs2_char))));
    if (!copy) return;
    std::copy(w->whole + from, w->whole + to, copy);
    copy[to - from] = 0;
    w->page_text = copy;
    w->base.text = copy;
}

// Takes over a new text: resolves the reference in the current language, keeps its own copy,
// splits that into pages and shows page 1. The caller's text is not needed afterwards. A null
// reference gives an empty string, which still goes through the same steps.
void Take(void* o, const ucs2_char* ref, bool report) {
    JavaTextWidget* w = W(o);
    os_block_dealloc(w->whole);
    w->whole = nullptr;
    const ucs2_char* text = ref ? text_get(ref, text_current_language) : nullptr;
    const std::size_t length = text ? ucs2_strlen(text) : 0;
    w->whole = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((length + 1) * sizeof(ucs2_char))));
    if (w->whole) {
        if (length) std::memcpy(w->whole, text, length * sizeof(ucs2_char));
        w->whole[length] = 0;
    }
    const OocWord gap = widget_attribute(o, ATTR_TEXT_LINE_GAP);
    // The small font forces a line gap of 1 whatever the attribute says; otherwise a missing
    // attribute means 2.
    const auto line_gap = static_cast<std::uint8_t>(w->base.small_font ? 1 : gap == ATTR_MISSING ? 2 : gap);
    // Measuring needs a font, so the second one stands in when no current font is set. This is
    // done on a copy, and the widget's own style keeps its empty field.
    OUTDEV_TEXT_STYLE style = w->base.style;
    if (!style.current_font) style.current_font = style.second_font;
    w->pages = static_cast<std::uint16_t>(text_viewer_paginate(w->whole, OutDev_get(), Area(w), style, line_gap, w->starts));
    w->page = 1;
    CutPage(w);
    CoreWidget_SetDirty(o, 1);
    // The page count travels as the second value (b) of the notification, which Notified passes on
    // to Pages. The cast relies on the widget being a direct child of a panel.
    if (report)
        panel_notify_owner(static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent), PNL_MSG_NUM_PAGES, 0, w->pages, 0);
}

// The text of a content record: the value after the text tag.
const ucs2_char* ContentText(const AttrWord* content) {
    if (!content) return nullptr;
    // Word 0 holds the record's length in words, itself included. The scan goes word by word
    // because a long attribute takes two words and a short one takes one. For the record 4, text
    // tag, pointer, short attribute, i = 1 matches and word 2 is returned. The index stays below
    // 16 however large the length is.
    const AttrWord n = content[0];
    for (AttrWord i = 1; i + 1 < n && i < 16; ++i) {
        if (content[i] == attr_long(ATTR_TEXT)) return reinterpret_cast<const ucs2_char*>(content[i + 1]);
    }
    return nullptr;
}

OocWord TextConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&java_text_widget_class.base, o, id, a1, a2, a3);
    JavaTextWidget* w = W(o);
    std::memset(w->starts, 0, sizeof w->starts);
    w->pages = 0;
    w->page = 0;
    w->whole = nullptr;
    w->page_text = nullptr;
    return r;
}

OocWord TextFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    JavaTextWidget* w = W(o);
    os_block_dealloc(w->page_text);
    os_block_dealloc(w->whole);
    w->page_text = nullptr;
    w->whole = nullptr;
    // The base's pointer refers to the page block just freed, so it is cleared before the
    // superclass finalizes its own part.
    w->base.text = nullptr;
    return ooc_send_super(&java_text_widget_class.base, o, id, a1, a2, a3);
}

OocWord TextEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    JavaTextWidget* w = W(o);
    switch (id) {
        case JAVA_TEXT_SET: Take(o, reinterpret_cast<const ucs2_char*>(a1), a2 != 0); return 0;
        case JAVA_TEXT_CONTENT: Take(o, ContentText(reinterpret_cast<const AttrWord*>(a1)), a2 != 0); return 0;
        case JAVA_TEXT_NEXT:
        case JAVA_TEXT_PREV:
            // With fewer than two pages there is nothing to turn. Otherwise paging wraps: with 3
            // pages, next from 3 gives 1 and previous from 1 gives 3. The query's Page follows the
            // same rule, and the two must change together or the index shows the wrong number.
            if (w->pages < 2) return 0;
            if (id == JAVA_TEXT_NEXT) w->page = w->page >= w->pages ? 1 : w->page + 1;
            else w->page = w->page <= 1 ? w->pages : w->page - 1;
            CutPage(w);
            CoreWidget_SetDirty(o, 1);
            return 0;
        default: return 0;
    }
}

const OocEvent kTextEvents[] = {
    {OOC_CONSTRUCT, TextConstruct}, {OOC_FINALIZE, TextFinalize}, {JAVA_TEXT_SET, TextEvent},
    {JAVA_TEXT_CONTENT, TextEvent}, {JAVA_TEXT_NEXT, TextEvent},  {JAVA_TEXT_PREV, TextEvent},
    {0, nullptr},
};

// ---- The query panels ----

constexpr std::uint16_t kLayout = 330;
constexpr std::uint16_t kPressed = UI_KEY_PRESS, kReleased = UI_KEY_RELEASE;

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kLeftKey, PNL_MSG_OTHER_SKEY)
NOTIFY(kRightKey, PNL_MSG_RSK)
NOTIFY(kEndKey, PNL_MSG_EXIT)
#undef NOTIFY
const PanelActionWord kNumberKey[] = {pa_head(PA_NOTIFY, PNL_MSG_NUMBER_KEY, PA_LAST | PA_FROM_A | PA_NONE)};
// Two steps for one key: the widget turns its page, then the owner is told so that it can update
// the index. The first step carries no PA_LAST, since the list would end there.
const PanelActionWord kNextPage[] = {pa_head(JQ_CHILD_TEXT, JAVA_TEXT_NEXT, PA_NONE),
                                     pa_head(PA_NOTIFY, PNL_MSG_NEXT_PAGE, PA_LAST | PA_NONE)};
const PanelActionWord kPrevPage[] = {pa_head(JQ_CHILD_TEXT, JAVA_TEXT_PREV, PA_NONE),
                                     pa_head(PA_NOTIFY, PNL_MSG_PREV_PAGE, PA_LAST | PA_NONE)};
// The commands' values are their second argument.
// (The order 0x100 puts the record's b first and the first parameter, the
// report flag, second.)
const PanelActionWord kQuestion[] = {pa_head(JQ_CHILD_QUESTION, JAVA_TEXT_SET, PA_LAST | PA_TWO | PA_FROM_B | 0x100), 0, 0};
const PanelActionWord kContent[] = {pa_head(JQ_CHILD_TEXT, JAVA_TEXT_CONTENT, PA_LAST | PA_TWO | PA_FROM_B | 0x100), 0, 0};
// The 1 is the report flag: in the paged panel the content widget answers with its page count. The
// plain panel and the question pass 0 and stay silent.
const PanelActionWord kContentPaged[] = {pa_head(JQ_CHILD_TEXT, JAVA_TEXT_CONTENT, PA_LAST | PA_TWO | PA_FROM_B | 0x100), 1,
                                         0};
const PanelActionWord kLeftText[] = {pa_head(JQ_CHILD_LEFT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
const PanelActionWord kRightText[] = {pa_head(JQ_CHILD_RIGHT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT,
                                      0};
const PanelActionWord kIndex[] = {pa_head(JQ_CHILD_INDEX, WGT_SET_ATTRIBUTES, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};

#define NUMBER(c) {static_cast<std::uint16_t>((c) | kPressed), UI_KIND_EVENT, kNumberKey},
#define COMMON_ENTRIES                                                                                    \
    {JQ_CMD_QUESTION, UI_KIND_COMMAND, kQuestion}, {JQ_CMD_LEFT_KEY, UI_KIND_COMMAND, kLeftText},         \
        {JQ_CMD_RIGHT_KEY, UI_KIND_COMMAND, kRightText}, {JQ_CMD_ABSORB, UI_KIND_COMMAND, kNothing},      \
        {0xE003 | kPressed, UI_KIND_EVENT, kLeftKey}, {0xE004 | kPressed, UI_KIND_EVENT, kRightKey},      \
        {0xE002 | kReleased, UI_KIND_EVENT, kEndKey}, NUMBER('0') NUMBER('1') NUMBER('2') NUMBER('3')     \
        NUMBER('4') NUMBER('5') NUMBER('6') NUMBER('7') NUMBER('8') NUMBER('9')

// The plain panel has no index label, yet Configure sends the index command to both panels, so it
// is mapped to an empty action here. PANEL_MAP_LAST belongs on the final real entry and must move
// when one is added behind it.
const PANEL_MAP_ENTRY kMap[] = {
    COMMON_ENTRIES
    {JQ_CMD_CONTENT, UI_KIND_COMMAND, kContent},
    {JQ_CMD_SET_SCROLLBAR_INDEX, UI_KIND_COMMAND | PANEL_MAP_LAST, kNothing},
    {0, 0, nullptr},
};
// The page position is shown as a number in the index label, and there is no scrollbar child. The
// disable, mask and maximum commands therefore end in an empty action.
const PANEL_MAP_ENTRY kPagedMap[] = {
    COMMON_ENTRIES
    {JQ_CMD_CONTENT, UI_KIND_COMMAND, kContentPaged},
    {JQ_CMD_SET_SCROLLBAR_INDEX, UI_KIND_COMMAND, kIndex},
    {JQ_CMD_DISABLE_SCROLLBAR, UI_KIND_COMMAND, kNothing},
    {JQ_CMD_MASK_SCROLLBAR, UI_KIND_COMMAND, kNothing},
    {JQ_CMD_SET_SCROLLBAR_MAX_INDEX, UI_KIND_COMMAND, kNothing},
    {0xE007 | kPressed, UI_KIND_EVENT, kPrevPage},
    {0xE008 | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kNextPage},
    {0, 0, nullptr},
};
#undef COMMON_ENTRIES
#undef NUMBER

const ucs2_char kEmpty[] = {0};
// The leading 4 counts the words: itself, the text tag, its pointer and one short attribute. It
// has to change with the record.
const AttrWord kIndexAttrs[] = {4, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kEmpty), attr_short(0xC031, 3)};
const AttrWord kButtonAttrs[] = {3, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kEmpty)};

// Builds an ordinary text widget entry with the viewer's default style and then swaps in the
// paging class, which works because that class extends TextWidget.
PANEL_CHILD_ENTRY TextEntry(std::uint16_t id, std::uint16_t zone, bool last) {
    PANEL_CHILD_ENTRY e = textwidget_entry(id, static_cast<std::uint16_t>(zone | (last ? PANEL_ZONE_LAST : 0)), nullptr, 1,
                                           &text_viewer_style_default);
    e.cls = &java_text_widget_class.base;
    return e;
}

const PANEL_CHILD_ENTRY kChildren[] = {
    TextEntry(JQ_CHILD_QUESTION, 0x01, false),
    TextEntry(JQ_CHILD_TEXT, 0x03, false),
    {JQ_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, kButtonAttrs, nullptr, 0},
    {JQ_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, kButtonAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kPagedChildren[] = {
    TextEntry(JQ_CHILD_QUESTION, 0x01, false),
    {JQ_CHILD_INDEX, 0, &LabelWidget_Class.base, 0x02, 0, kIndexAttrs, nullptr, 0},
    TextEntry(JQ_CHILD_TEXT, 0x03, false),
    {JQ_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, kButtonAttrs, nullptr, 0},
    {JQ_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, kButtonAttrs, nullptr, 0},
};

// ---- The query ----

struct JavaQuery {
    // The frame comes first because Q casts a DialogFrame pointer straight to the whole query.
    DialogFrame frame;
    OocWord absorb;
    std::uint32_t exit;
    AttrWord question_content[4];
    AttrWord index_content[3];
    JavaQueryRequest request;
    // Five digits and the terminator, enough for the largest 16-bit page number, 65535.
    ucs2_char index_text[6];
    std::uint16_t page;
    std::uint16_t count;
    std::uint16_t first_count;
};

JavaQuery* Q(void* o) { return static_cast<JavaQuery*>(o); }

void SetState(DialogFrame* d, std::uint8_t state, const char* name) {
    Trace(name);
    d->state = state;
}

// Page 0 stands for no number and gives an empty text. The record points into the instance, so it
// can be sent again after a change without being rebuilt elsewhere, but it must not be used after
// the query has gone.
void IndexText(JavaQuery* q, std::uint16_t value) {
    if (value == 0) q->index_text[0] = 0;
    else text_number_format(value, q->index_text);
    q->index_content[0] = 3;
    q->index_content[1] = attr_long(ATTR_TEXT);
    q->index_content[2] = reinterpret_cast<AttrWord>(q->index_text);
}

// The value goes out as the second parameter, b, which is where the PA_FROM_B actions in the maps
// look for it.
void Command(DialogFrame* d, std::uint16_t code, OocWord value) { PanelApp_SendPanelCommand(d, code, 0, value, 0); }

// A soft key without a text shows none.
OocWord KeyText(const ucs2_char* text) { return ooc_ptr(text ? text : kEmpty); }

// Releases the panel, reports the exit value and ends.
void Finish(DialogFrame* d) {
    JavaQuery* q = Q(d);
    Trace("ACT_SignalExit");
    DialogFrame_StopTimer(d);
    DialogFrame_ReleasePanel(d);
    DialogFrame_Pop(d);
    // The report passes a pointer to q->exit, so the exit value must be set before Finish is
    // called, and the report has to precede DialogFrame_End while the instance still exists.
    DialogFrame_Report(d, JAVA_QUERY_REPORT, ooc_ptr(&q->exit));
    Trace("STATE_Exit");
    DialogFrame_End(d);
}

void End(DialogFrame* d, std::uint32_t exit) {
    JavaQuery* q = Q(d);
    q->exit = exit;
    // The index text lives in the instance: emptied here as the paged
    // query frees it.
    if (d->state == JQ_STATE_SCROLLABLE) q->index_text[0] = 0;
    Finish(d);
}

// Accepted in the idle state alone, so a second start cannot replace the request of a running
// query. notPaged picks the panel: nonzero opens the plain one, zero the paged one.
void Start(DialogFrame* d, const JavaQueryRequest* r) {
    JavaQuery* q = Q(d);
    if (d->state != JQ_STATE_IDLE) {
        Trace("DEFAULT!");
        return;
    }
    if (!r) {
        Trace("DEFAULT! no request");
        return;
    }
    Trace("ACT_InitialiseCommonData");
    // The copy is shallow: the texts stay the starter's and must remain valid until Configure has
    // sent them to the opened panel.
    q->request = *r;
    q->absorb = r->absorbNumbers == 1 ? 1 : 0;
    q->question_content[0] = 4;
    q->question_content[1] = attr_long(ATTR_TEXT);
    q->question_content[2] = reinterpret_cast<AttrWord>(r->second);
    q->question_content[3] = attr_short(0xC018, 1);
    IndexText(q, 0);
    if (r->notPaged != 0) {
        DialogFrame_Push(d, 1);
        SetState(d, JQ_STATE_NOT_SCROLLABLE, "STATE_NotScrollable");
        DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, JQ_STATE_NOT_SCROLLABLE, &java_query_panel);
    } else {
        DialogFrame_Push(d, 2);
        q->page = 1;
        // Armed before the panel is requested, because the first page count comes back once
        // Configure has sent the content, and Pages ignores counts while this is 0.
        q->first_count = 1;
        SetState(d, JQ_STATE_SCROLLABLE, "STATE_Scrollable");
        DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, JQ_STATE_SCROLLABLE, &java_query_paged_panel);
    }
}

// Ends the query from outside, but not at once: the exit value is fixed, a separator state is
// entered and TimerExpired finishes the job. In a separator state Notified drops key messages, so
// a late key cannot change the exit value, and a second kill is ignored by the state check.
void Kill(DialogFrame* d) {
    JavaQuery* q = Q(d);
    if (d->state != JQ_STATE_NOT_SCROLLABLE && d->state != JQ_STATE_SCROLLABLE) {
        Trace("DEFAULT! DelegKill");
        return;
    }
    q->exit = JAVA_QUERY_EXIT_END;
    if (d->state == JQ_STATE_SCROLLABLE) {
        q->index_text[0] = 0;
        SetState(d, JQ_STATE_SECOND_SEPARATOR, "STATE_SecondSeparator");
        DialogFrame_StartTimer(d, 2, 4);
    } else {
        SetState(d, JQ_STATE_SIGNAL_SEPARATOR, "STATE_SignalSeparator");
        DialogFrame_StartTimer(d, 2, 2);
    }
}

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    switch (event) {
        case JAVA_QUERY_START: Trace("EV_DelegStart"); Start(d, ooc_as<const JavaQueryRequest>(a1)); return;
        case JAVA_QUERY_END: Trace("EV_DelegKill"); Kill(d); return;
        default: Trace("DEFAULT!"); return;
    }
}

// Fills the panel once it is open. Both panels get the same commands, apart from the last, and
// their maps decide which have an effect. The absorb command has none in either map; the flag
// works in Notified.
void Configure(DialogFrame* d, std::uint8_t wanted) {
    JavaQuery* q = Q(d);
    Trace("EV_PanelOpened");
    Command(d, JQ_CMD_QUESTION, reinterpret_cast<OocWord>(q->request.question));
    Command(d, JQ_CMD_CONTENT, ooc_ptr(q->question_content));
    Command(d, JQ_CMD_LEFT_KEY, KeyText(q->request.left));
    Command(d, JQ_CMD_RIGHT_KEY, KeyText(q->request.right));
    Command(d, JQ_CMD_ABSORB, q->absorb);
    // The index record is the instance's own, so the order in which this and the page count's
    // answer arrive does not matter: if Pages has already written "1", that is sent again, and if
    // not, an empty text goes first.
    Command(d, JQ_CMD_SET_SCROLLBAR_INDEX, ooc_ptr(q->index_content));
    if (wanted == JQ_STATE_SCROLLABLE) Command(d, JQ_CMD_SET_SCROLLBAR_MAX_INDEX, 0);
}

void Pages(DialogFrame* d, OocWord count) {
    JavaQuery* q = Q(d);
    // Once a count of two or more has been taken, later ones are ignored, so a repeated report
    // cannot throw the user back to page 1. A count below two leaves the flag set, and a later,
    // larger count is still accepted.
    if (!q->first_count) return;
    // Limited before the cast, since 65537 would otherwise be cut to 1 and be treated as a single
    // page.
    q->count = static_cast<std::uint16_t>(std::min<OocWord>(count, 0xFFFF));
    if (q->count < 2) {
        Trace("ACT_NoScrollbar");
        IndexText(q, 0);
        Command(d, JQ_CMD_DISABLE_SCROLLBAR, 0);
        Command(d, JQ_CMD_MASK_SCROLLBAR, 0);
        Command(d, JQ_CMD_SET_SCROLLBAR_INDEX, ooc_ptr(q->index_content));
        return;
    }
    Trace("ACT_SetScrollbar");
    q->count = std::min(q->count, JAVA_QUERY_MAX_PAGES);
    q->page = 1;
    IndexText(q, q->page);
    q->first_count = 0;
    Command(d, JQ_CMD_SET_SCROLLBAR_MAX_INDEX, q->count);
    Command(d, JQ_CMD_SET_SCROLLBAR_INDEX, ooc_ptr(q->index_content));
}

// Moves the query's own page number in step with the widget, which has already turned its page by
// the time this notification is sent. A count below two leaves the index empty.
void Page(DialogFrame* d, bool next) {
    JavaQuery* q = Q(d);
    if (q->count < 2) return;
    if (next) q->page = q->page >= q->count ? 1 : q->page + 1;
    else q->page = q->page <= 1 ? q->count : q->page - 1;
    IndexText(q, q->page);
    Command(d, JQ_CMD_SET_SCROLLBAR_INDEX, ooc_ptr(q->index_content));
}

// Turns panel messages into an exit value or a page change. Both soft keys and the end key finish
// at once, without the separator wait that Kill uses.
void Notified(DialogFrame* d, std::uint16_t code, OocWord, OocWord b) {
    JavaQuery* q = Q(d);
    const bool paged = d->state == JQ_STATE_SCROLLABLE;
    if (d->state != JQ_STATE_NOT_SCROLLABLE && !paged) {
        Trace("DEFAULT Panelmess!");
        return;
    }
    switch (code) {
        case PNL_MSG_RSK: Trace("EV_PNL_MSG_RSK"); End(d, JAVA_QUERY_EXIT_RIGHT); return;
        case PNL_MSG_OTHER_SKEY: Trace("EV_PNL_MSG_OTHER_SKEY"); End(d, JAVA_QUERY_EXIT_LEFT); return;
        case PNL_MSG_EXIT: Trace("EV_PNL_MSG_EXIT"); End(d, JAVA_QUERY_EXIT_END); return;
        case PNL_MSG_NUMBER_KEY:
            Trace("EV_PNL_MSG_NUMBER_KEY");
            // With absorb set, a digit is swallowed and the query stays open; without it, a digit
            // ends the query with the same value as the end key.
            if (q->absorb) return;
            End(d, JAVA_QUERY_EXIT_END);
            return;
        case PNL_MSG_PREV_PAGE:
        case PNL_MSG_NEXT_PAGE:
            if (!paged) return;
            Trace(code == PNL_MSG_NEXT_PAGE ? "EV_PNL_MSG_NEXT_PAGE" : "EV_PNL_MSG_PREV_PAGE");
            Page(d, code == PNL_MSG_NEXT_PAGE);
            return;
        case PNL_MSG_NUM_PAGES:
            if (!paged) return;
            Trace("EV_PNL_MSG_NUM_PAGES");
            Pages(d, b);
            return;
        default: Trace("DEFAULT Panelmess!"); return;
    }
}

void TimerExpired(DialogFrame* d, std::uint8_t) {
    Trace("EV_Timer");
    // An expiry outside the separator states is ignored, so it cannot close a query that is still
    // waiting for an answer.
    if (d->state != JQ_STATE_SIGNAL_SEPARATOR && d->state != JQ_STATE_SECOND_SEPARATOR) return;
    Finish(d);
}

const std::uint16_t kNone[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, 0x0E41, 0};
const std::uint16_t* const kSubscriptions[] = {kNone, kIndications, nullptr};

// Connects the shared dialog frame to this query through the handler pointers. The mask has one
// bit for each of the two states with an open panel; a new panel state needs its bit here as well
// as a place in the checks of Kill and Notified.
const DialogTraits kTraits = {
    2,
    true,
    1u << JQ_STATE_NOT_SCROLLABLE | 1u << JQ_STATE_SCROLLABLE,
    0,
    Dispatch,
    Configure,
    Notified,
    TimerExpired,
    nullptr,
    0,
    kSubscriptions,
    false,
};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = DialogFrame_Construct(o, &kTraits, &java_confquery_delegApplication_Class, a1, a2, a3);
    Trace("STATE_Idle");
    // Start accepts a request in this state alone, so it is set as soon as the frame has been
    // constructed.
    DialogFrame_Of(o)->state = JQ_STATE_IDLE;
    return r;
}

OocWord Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DialogFrame_Dispatch(DialogFrame_Of(o), id, a1, a2, a3);
    return 0;
}

// The panel server's indications are traced only.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Trace("EV_MessageIn");
    return ooc_send_super(&java_confquery_delegApplication_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {JAVA_QUERY_END, Event},
    {JAVA_QUERY_START, Event},
    {CM_TIMER_EXPIRY, DialogFrame_TimerExpired},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {OOC_CONSTRUCT, Construct},
    {0, nullptr},
};

}  // namespace

// Drawing, defaults and styles are borrowed from TextWidget unchanged; paging works solely by
// changing the text that the base draws. The 6 is the number of handlers without the closing null
// entry and must grow with kTextEvents.
const WidgetClass java_text_widget_class = {
    {&java_text_widget_class.base, &TextWidget_Class.base, kTextEvents, 6, sizeof(JavaTextWidget), "JavaTextWidget"},
    TextWidget_Class.defaults, TextWidget_Class.draw, TextWidget_Class.flags, TextWidget_Class.style_count,
    TextWidget_Class.styles};

std::uint16_t java_text_widget_page(const void* widget) {
    return widget ? static_cast<const JavaTextWidget*>(widget)->page : 0;
}
std::uint16_t java_text_widget_pages(const void* widget) {
    return widget ? static_cast<const JavaTextWidget*>(widget)->pages : 0;
}
// Returns the complete text, not the shown page. The block belongs to the widget and is freed when
// a new text is set or the widget is finalized.
const ucs2_char* java_text_widget_text(const void* widget) {
    return widget ? static_cast<const JavaTextWidget*>(widget)->whole : nullptr;
}

// Both panels use the same layout; they differ in the index label and in the paging entries of the
// map.
const PANEL_DEFINITION java_query_panel = {kChildren, kMap, kLayout};
const PANEL_DEFINITION java_query_paged_panel = {kPagedChildren, kPagedMap, kLayout};

// The 9 counts the handlers in kEvents without the closing null entry.
const OocClass java_confquery_delegApplication_Class = {
    &java_confquery_delegApplication_Class, &PanelApp_Class, kEvents, 9, sizeof(JavaQuery),
    "java_confquery_delegApplication"};

// The object argument is ignored and the frame gets 0 in its place.
void* java_confquery_delegApplication_Create(OocWord, void* owner) {
    return DialogFrame_Create(&java_confquery_delegApplication_Class, 0, owner);
}

std::uint8_t java_confquery_state(const void* query) {
    return query ? static_cast<const DialogFrame*>(query)->state : 0;
}
std::uint16_t java_confquery_page(const void* query) { return query ? static_cast<const JavaQuery*>(query)->page : 0; }
std::uint16_t java_confquery_page_count(const void* query) {
    return query ? static_cast<const JavaQuery*>(query)->count : 0;
}
