// The message reader's message panel and its blank waiting panel: the
// current item of the detail list with the header and the three labelled
// exits, the moves between items and the scrolling within them.
//
// The message panel: the header on the title line, the current text item
// (or the text after an object item) in the text zone, label A on the left
// soft key, label B on the right one and label C on the middle one, each
// shown once its label comes. Keys: the soft keys notify 0xC0, 0xC1 and
// 0xC2, the clear key 0xA4, the End key 0xA3, up and down scroll (0xA1,
// 0xA2), select 0xBF, '*' and '#' the previous and next item (0xC3,
// 0xC4). The waiting panel is a blank page that takes every key.
#include <cstdio>
#include <cstring>

#include "os_mem.h"
#include "sms_ui_params.h"
#include "smsread_app.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_text.h"

namespace {

using R = smsreadApplication;

// Shared by all readers and null until set; smsread_command calls it before the panel gets the
// command.
SmsreadCommandObserver g_observer = nullptr;

// Stands in for a missing text wherever a pointer must be valid. Its address goes into static
// tables and panel commands, so it has to live as long as the program.
const ucs2_char kEmpty[] = {0};

// ---- The panels ----

constexpr std::uint16_t kTextLayout = 0x1C1;
constexpr std::uint16_t kPageZone = 0x02, kTextZone = 0x03;
constexpr std::uint16_t kLeftZone = 21, kMiddleZone = 23, kRightZone = 25;
// The action words address widgets by these numbers and the child tables register them under the
// same ones, so both sides must use this enum.
enum : std::uint16_t { kChildPage = 1, kChildText, kChildHeader, kChildA, kChildB, kChildC };

// Makes a one-word action list: PA_LAST ends it, and the code reaches smsread_panel_notified
// without an argument.
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kNtfA, SMSREAD_NTF_A)
NOTIFY(kNtfB, SMSREAD_NTF_B)
NOTIFY(kNtfC, SMSREAD_NTF_C)
NOTIFY(kNtfBack, SMSREAD_NTF_BACK)
NOTIFY(kNtfEnd, SMSREAD_NTF_END)
NOTIFY(kNtfUp, SMSREAD_NTF_PREVIOUS_LINE)
NOTIFY(kNtfDown, SMSREAD_NTF_NEXT_LINE)
NOTIFY(kNtfSelect, SMSREAD_NTF_SELECT)
NOTIFY(kNtfPrevious, SMSREAD_NTF_PREVIOUS)
NOTIFY(kNtfNext, SMSREAD_NTF_NEXT)
#undef NOTIFY
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
// Used by the waiting panel's keys, while kNothing answers commands on which the message panel has
// nothing to do.
const PanelActionWord kSwallow[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
// The record's second value is the text.
const PanelActionWord kSetText[] = {pa_head(kChildText, TEXTWIDGET_SET_TEXT, PA_LAST | PA_ONE | PA_FROM_B | 0x100), 0};
// Here the second value is the address of a text_param record, the reader's header_record, and not
// the string itself.
const PanelActionWord kSetHeader[] = {
    pa_head(kChildHeader, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_B | 0x100), 0};
// Two actions in one list: the label text is taken from the command's second value, then the key
// is made visible. The keys start hidden, so one whose label command is never sent stays hidden.
#define SOFT_KEY(name, child)                                                                      \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_B), ATTR_TEXT, 0, \
                                    pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, 1};
SOFT_KEY(kLabelA, kChildA)
SOFT_KEY(kLabelB, kChildB)
SOFT_KEY(kLabelC, kChildC)
#undef SOFT_KEY

#define COMMAND(code, action) {code, UI_KIND_COMMAND, action}
#define KEY(key, action) {static_cast<std::uint16_t>((key) | UI_KEY_PRESS), UI_KIND_EVENT, action}
const PANEL_MAP_ENTRY kMessageMap[] = {
    COMMAND(SMSREAD_CMD_ITEM_TEXT, kSetText),
    COMMAND(SMSREAD_CMD_SECOND_TEXT, kNothing),
    COMMAND(SMSREAD_CMD_STYLE, kNothing),
    COMMAND(SMSREAD_CMD_OBJECT, kNothing),
    COMMAND(SMSREAD_CMD_LABEL_A, kLabelA),
    COMMAND(SMSREAD_CMD_LABEL_B, kLabelB),
    COMMAND(SMSREAD_CMD_LABEL_C, kLabelC),
    COMMAND(SMSREAD_CMD_HEADER, kSetHeader),
    COMMAND(SMSREAD_CMD_SPARE, kNothing),
    COMMAND(SMSREAD_CMD_LAYOUT, kNothing),
    COMMAND(SMSREAD_CMD_TEXT_SIZE, kNothing),
    COMMAND(SMSREAD_CMD_SCROLL_DOWN_END, kNothing),
    COMMAND(SMSREAD_CMD_TOP, kNothing),
    COMMAND(SMSREAD_CMD_SELECT, kNothing),
    COMMAND(SMSREAD_CMD_TEXT_SELECT, kNothing),
    COMMAND(SMSREAD_CMD_SECOND_SELECT, kNothing),
    COMMAND(SMSREAD_CMD_SCROLL_DOWN, kNothing),
    COMMAND(SMSREAD_CMD_SCROLL_UP, kNothing),
    COMMAND(SMSREAD_CMD_POSITION, kNothing),
    COMMAND(SMSREAD_CMD_POSITIONS, kNothing),
    COMMAND(SMSREAD_CMD_SCROLL_UP_END, kNothing),
    COMMAND(SMSREAD_CMD_TEXT_ITEM, kNothing),
    COMMAND(SMSREAD_CMD_OBJECT_TEXT, kNothing),
    COMMAND(SMSREAD_CMD_OBJECT_ITEM, kNothing),
    COMMAND(SMSREAD_CMD_REDRAW, kNothing),
    KEY(0xE003, kNtfA),
    KEY(0xE004, kNtfB),
    KEY(0xE005, kNtfC),
    KEY(0xE006, kNtfBack),
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kNtfEnd},
    KEY(0xE007, kNtfUp),
    KEY(0xE008, kNtfDown),
    KEY(0xE009, kNtfSelect),
    KEY(0xE00C, kNtfSelect),
    KEY('*', kNtfPrevious),
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNtfNext},
    {0, 0, nullptr},
};
#define SWALLOW(c) KEY(c, kSwallow)
// Lists the key presses of the message map with an action that notifies nothing, so that they
// cannot start an exit or a move while the reader waits. PANEL_MAP_LAST marks the final real
// entry; new entries go before it.
const PANEL_MAP_ENTRY kWaitingMap[] = {
    SWALLOW(0xE003), SWALLOW(0xE004), SWALLOW(0xE005), SWALLOW(0xE006), SWALLOW(0xE007), SWALLOW(0xE008),
    SWALLOW(0xE009), SWALLOW(0xE00C), SWALLOW('*'),
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kSwallow},
    {0, 0, nullptr},
};
#undef SWALLOW
#undef KEY
#undef COMMAND

const TEXTWIDGET_FONT kTextFont = {nullptr, 0};
// The first word equals the length of the array, itself included: 4 here and 3 in the next table.
// It must change when an attribute is added. ATTR_SHOWN 0 hides the key until its label comes.
const AttrWord kKeyAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_SHOWN, 0)};
const AttrWord kBlankAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
constexpr std::uint16_t kTitleZone = 0x01;

// Entries follow the zones, not the labels: C, in the middle, stands before B. PANEL_ZONE_LAST
// belongs on the last entry, so it has to move if a child is added after it.
const PANEL_CHILD_ENTRY kMessageChildren[] = {
    {kChildPage, 0, &LabelWidget_Class.base, kPageZone, 0, kBlankAttrs, nullptr, 0},
    {kChildHeader, 0, &LabelWidget_Class.base, kTitleZone, 0, kBlankAttrs, nullptr, 0},
    textwidget_entry(kChildText, kTextZone, nullptr, 1, &kTextFont),
    {kChildA, 0, &ButtonWidget_Class.base, kLeftZone, 0, kKeyAttrs, nullptr, 0},
    {kChildC, 0, &ButtonWidget_Class.base, kMiddleZone, 0, kKeyAttrs, nullptr, 0},
    {kChildB, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kKeyAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kWaitingChildren[] = {
    {kChildPage, 0, &LabelWidget_Class.base, kPageZone | PANEL_ZONE_LAST, 0, kBlankAttrs, nullptr, 0},
};

// ---- The items ----

const UddItemHead* Item(const R* r, unsigned index) {
    // Gives null without a list or past its end, so neighbours can be looked up without a range
    // check.
    return r->list && index < r->list->count ? r->list->items[index] : nullptr;
}
// Null is answered with false in both tests, so what Item returns can be passed in directly.
bool IsText(const UddItemHead* h) { return h && h->kind == UDD_ITEM_TEXT; }
bool IsMessageText(const UddItemHead* h) { return IsText(h) && h->id == SMS_DETAIL_TEXT; }
const UddItemHead* Current(const R* r) { return Item(r, r->item_index); }

std::uint16_t SettingSize() {
    std::uint8_t v = 0;
    // The default is fetched only when the stored setting cannot be read.
    if (!msg_sett_read(MSG_SETT_READING, &v, 1)) msg_sett_default_get(MSG_SETT_READING, &v, 1);
    return v;
}

// For text items only, as the cast relies on it. An item size of 0 defers to the message setting;
// sizes 1 and 3 then give style 1, any other gives style 2.
OocWord Style(const UddItemHead* h) {
    std::uint16_t size = reinterpret_cast<const UddTextItem*>(h)->value;
    if (size == 0) size = SettingSize();
    return size == 1 || size == 3 ? 1 : 2;
}

// Also for text items only. A null text becomes the empty string, so the result can be told from
// the 0 that means "no text".
OocWord TextOf(const UddItemHead* h) {
    const void* t = reinterpret_cast<const UddTextItem*>(h)->text;
    return ooc_ptr(t ? t : kEmpty);
}

void FreeObject(R* r) {
    if (r->object) os_block_dealloc(r->object);
    r->object = nullptr;
}

// Reuses the record when there is one and zeroes only a new one. False means the memory ran out
// and the object stays null.
bool EnsureObject(R* r) {
    if (!r->object) {
        r->object = static_cast<SmsreadObjectRecord*>(os_block_alloc(sizeof(SmsreadObjectRecord)));
        if (r->object) std::memset(r->object, 0, sizeof *r->object);
    }
    return r->object != nullptr;
}

// The current item into the item text, the second text and the object
// record; the display kind by what it is.
void TakeCurrent(R* r) {
    // Cleared first so that nothing of the item left behind is shown with the new one, above all
    // its second text.
    r->item_text = 0;
    r->second_text = 0;
    const UddItemHead* h = Current(r);
    if (!h) {
        r->display_kind = 0;
        return;
    }
    if (IsText(h)) {
        r->item_text = TextOf(h);
        r->text_style = Style(h);
        r->display_kind = 1;
        return;
    }
    // Without memory for the record the display kind is still set below, and the panel is then
    // sent a null object.
    if (EnsureObject(r)) {
        const auto* p = reinterpret_cast<const UddPictureItem*>(h);
        r->object->value = ooc_ptr(p->bits);
        r->object->field = 0;
        r->object->first = static_cast<std::uint8_t>(p->width);
        r->object->second = static_cast<std::uint8_t>(p->height);
    }
    // A message text directly after an object is shown together with it: with address, picture,
    // text and the index at 1, the kind becomes 3 and the text at 2 is the second text. The sum is
    // unsigned int, so an index of 255 does not wrap to 0.
    const UddItemHead* next = Item(r, r->item_index + 1u);
    if (IsMessageText(next)) {
        r->second_text = TextOf(next);
        r->text_style = Style(next);
        r->display_kind = 3;
    } else {
        r->display_kind = 2;
    }
}

void Refill(R* r) { smsread_panel_fill(r, SMSREAD_PANEL_MESSAGE); }

// Called after the index is stored but before the panel is refilled, so the owner learns of the
// move first.
void Reported(R* r) {
    if ((r->options & SMSREAD_OPT_REPORT_ITEMS) && r->g.owner)
        ooc_send1(r->g.owner, SMSREAD_ITEM_CHANGED, r->item_index);
}

void Count(R* r);

void Next(R* r) {
    // A current item also proves that the list exists and is not empty, which the lines below rely
    // on.
    if (!Current(r)) return;
    const unsigned count = r->list->count;
    unsigned step = 1;
    // An object and its message text count as one stop: from a picture at 1 with its text at 2,
    // the next item is 3.
    if (r->display_kind == 3 && IsMessageText(Item(r, r->item_index + 1u))) step = 2;
    // Without wrap-around the last stop only sets the position to the end. With 3 items, index 1
    // and step 2, 1 + 2 reaches the count and the item stays.
    if ((r->options & SMSREAD_OPT_NO_WRAP) && r->item_index + step >= count) {
        smsread_command(r, SMSREAD_CMD_POSITION, 0, r->position_count, 0);
        return;
    }
    EnsureObject(r);
    unsigned index = r->item_index + step;
    if (index >= count) {
        index = 0;
        smsread_command(r, SMSREAD_CMD_POSITION, 0, 1, 0);
    }
    r->item_index = static_cast<std::uint8_t>(index);
    Reported(r);
    // Must follow the new index, since it reads the item through it; the display kind it sets
    // chooses the commands below.
    TakeCurrent(r);
    if (r->display_kind == 1) {
        smsread_command(r, SMSREAD_CMD_TEXT_ITEM);
        smsread_command(r, SMSREAD_CMD_REDRAW);
    } else if (r->display_kind == 3) {
        smsread_command(r, SMSREAD_CMD_OBJECT_TEXT);
        smsread_command(r, SMSREAD_CMD_REDRAW);
    } else {
        smsread_command(r, SMSREAD_CMD_OBJECT_ITEM);
    }
    Refill(r);
    // A text item needs no object record. The first fill may have sent its address, so a second
    // one after the release replaces it with null.
    if (r->display_kind == 1) {
        FreeObject(r);
        Refill(r);
    }
}

void Previous(R* r) {
    if (!Current(r)) return;
    const unsigned count = r->list->count;
    unsigned index = r->item_index;
    if (index == 0) {
        if (r->options & SMSREAD_OPT_NO_WRAP) {
            smsread_command(r, SMSREAD_CMD_POSITION, 0, 1, 0);
            return;
        }
        // At least one item exists here, so this cannot go below 0. The position jumps to the last
        // one counted.
        index = count - 1;
        smsread_command(r, SMSREAD_CMD_POSITION, 0, r->position_count, 0);
    } else {
        --index;
    }
    // A message text shown beside its object item is reached with it.
    if (index > 0 && IsMessageText(Item(r, index)) && !IsText(Item(r, index - 1))) --index;
    EnsureObject(r);
    r->item_index = static_cast<std::uint8_t>(index);
    Reported(r);
    TakeCurrent(r);
    if (r->display_kind == 1) {
        smsread_command(r, SMSREAD_CMD_TEXT_ITEM);
        // Going back to the message text uses the TOP command, other texts a plain redraw; Next
        // sends the redraw for both.
        smsread_command(r, IsMessageText(Current(r)) ? SMSREAD_CMD_TOP : SMSREAD_CMD_REDRAW);
    } else if (r->display_kind == 3) {
        smsread_command(r, SMSREAD_CMD_OBJECT_TEXT);
        smsread_command(r, SMSREAD_CMD_TOP);
    } else {
        smsread_command(r, SMSREAD_CMD_OBJECT_ITEM);
    }
    Refill(r);
    if (r->display_kind == 1) {
        FreeObject(r);
        Refill(r);
    }
}

void Scroll(R* r, bool forward) {
    const UddItemHead* h = Current(r);
    if (!h) return;
    smsread_command(r, forward ? SMSREAD_CMD_SCROLL_DOWN : SMSREAD_CMD_SCROLL_UP);
    // Scrolling leaves a lone object or a detail line for the neighbouring item. The message text,
    // alone or beside an object, keeps its item and gets the end command instead; only the
    // previous and next notifications move on from it.
    const bool move = r->display_kind == 2 || (r->display_kind == 1 && !IsMessageText(h)) ||
                      (r->display_kind == 3 && IsText(h));
    if (move) {
        if (forward) Next(r);
        else Previous(r);
    } else {
        smsread_command(r, forward ? SMSREAD_CMD_SCROLL_DOWN_END : SMSREAD_CMD_SCROLL_UP_END);
    }
}

// Sends the current item again and then either a select command or a new position count. `ended`
// marks the select paths, which skip Count here; the positions notification is the other place
// that runs it.
void Select(R* r) {
    const UddItemHead* h = Current(r);
    bool ended = false;
    if (!h) {
        r->position_count = 1;
    } else if (r->display_kind == 1) {
        smsread_command(r, SMSREAD_CMD_TEXT_ITEM);
        smsread_command(r, SMSREAD_CMD_REDRAW);
        Refill(r);
        if (IsMessageText(h) && !(r->options & SMSREAD_OPT_SELECTION)) {
            smsread_command(r, SMSREAD_CMD_TEXT_SELECT);
            ended = true;
        } else if (r->options & SMSREAD_OPT_SELECTION) {
            smsread_command(r, SMSREAD_CMD_SELECT);
            ended = true;
        } else {
            // The base to which Count adds the detail items: 0 for a plain text line, 1 for a lone
            // object or when there is no item.
            r->position_count = 0;
        }
    } else if (r->display_kind == 3) {
        smsread_command(r, SMSREAD_CMD_OBJECT_TEXT);
        smsread_command(r, SMSREAD_CMD_REDRAW);
        Refill(r);
        smsread_command(r, SMSREAD_CMD_SECOND_SELECT);
        ended = true;
    } else {
        smsread_command(r, SMSREAD_CMD_OBJECT_ITEM);
        Refill(r);
        if (r->options & SMSREAD_OPT_SELECTION) {
            smsread_command(r, SMSREAD_CMD_SELECT);
            ended = true;
        } else {
            r->position_count = 1;
        }
    }
    if (ended) return;
    // Tells Count that the figure does not come from the panel, so it will not answer with another
    // select command.
    r->g.answer = 0;
    Count(r);
}

void Count(R* r) {
    // The panel reported 0 positions for a text on show: the selection is sent again and no total
    // is worked out.
    if (r->g.answer == 1 && r->position_count == 0 && (r->display_kind == 1 || r->display_kind == 3)) {
        smsread_command(r, r->display_kind == 1 ? SMSREAD_CMD_TEXT_SELECT : SMSREAD_CMD_SECOND_SELECT);
        return;
    }
    // Each detail item other than the message text and the picture adds one position. With a base
    // of 3 and the items address, date and text, the total is 5. The total is stored back into
    // position_count, so a caller must set a fresh base before each call or the items are added
    // twice.
    unsigned count = r->position_count;
    for (unsigned i = 0; r->list && i < r->list->count; ++i) {
        const UddItemHead* h = r->list->items[i];
        if (h && h->id != SMS_DETAIL_TEXT && h->id != SMS_DETAIL_PICTURE) ++count;
    }
    // position_count is one byte; without the limit a total of 256 would be stored as 0.
    if (count > 0xFF) count = 0xFF;
    smsread_command(r, SMSREAD_CMD_POSITIONS, 0, count, 0);
    // Next and Previous use this as the last position, so it is at least 1 even when 0 was sent to
    // the panel.
    r->position_count = static_cast<std::uint8_t>(count == 0 ? 1 : count);
}

bool LanguageWithLargeSizes(std::uint8_t language) {
    return language == 22 || language == 23 || language == 33 || language == 39 || language == 43;
}

}  // namespace

void smsread_command(smsreadApplication* r, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3) {
    if (g_observer) g_observer(code, a1, a2, a3);
    PanelApp_SendPanelCommand(r, code, a1, a2, a3);
}

void smsread_observe_commands(SmsreadCommandObserver observer) { g_observer = observer; }

void smsread_item_setup(smsreadApplication* r) {
    // A close asked for during loading takes effect here, before any message panel is requested.
    if (r->options & SMSREAD_OPT_CLOSE) {
        smsread_exit(r, SMSREAD_EXIT_CLOSED);
        return;
    }
    r->header_record = text_param_make(r->detail.header);
    r->spare_record = text_param_make(kEmpty);
    r->layout_value = 3;
    const bool two = r->text_size == 2;
    // Text size 2 gives 4 in the listed languages and 3 in the others; every other size gives 2 in
    // both cases.
    r->text_size_value = LanguageWithLargeSizes(text_current_language) ? (two ? 4 : 2) : (two ? 3 : 2);
    TakeCurrent(r);
    // Drops a record left from an item shown earlier, as after a re-read that now starts with a
    // text.
    if (r->display_kind != 2 && r->display_kind != 3) FreeObject(r);
    r->g.state = SMSREAD_ST_SHOWN;
    // An open message panel is refilled in place, and one is requested only if the panel belongs
    // to another owner state. If it is the message panel but not in this state, neither is done.
    if (r->g.panel_owner == SMSREAD_PANEL_MESSAGE && r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE)
        Refill(r);  // shown again after a re-read: the panel takes the new message
    else if (r->g.panel_owner != SMSREAD_PANEL_MESSAGE)
        GenApp_RequestPanel(&r->g, SM_REQUEST_OPEN_ANEW, SMSREAD_PANEL_MESSAGE, &smsread_message_panel, 0);
}

void smsread_panel_fill(smsreadApplication* r, std::uint8_t owner_state) {
    // The waiting panel has no texts to fill.
    if (owner_state != SMSREAD_PANEL_MESSAGE) return;
    // An absent text is sent as an empty string, so the text of an earlier item does not stay on
    // the screen.
    smsread_command(r, SMSREAD_CMD_ITEM_TEXT, 0, r->item_text ? r->item_text : ooc_ptr(kEmpty), 0);
    smsread_command(r, SMSREAD_CMD_SECOND_TEXT, 0, r->second_text, 0);
    smsread_command(r, SMSREAD_CMD_STYLE, r->text_style, 0, 0);
    smsread_command(r, SMSREAD_CMD_OBJECT, ooc_ptr(r->object), 0, 0);
    // A label of 0 is not sent at all: the command would also make the key visible.
    if (r->label_a) smsread_command(r, SMSREAD_CMD_LABEL_A, 0, r->label_a, 0);
    if (r->label_b) smsread_command(r, SMSREAD_CMD_LABEL_B, 0, r->label_b, 0);
    if (r->label_c) smsread_command(r, SMSREAD_CMD_LABEL_C, 0, r->label_c, 0);
    smsread_command(r, SMSREAD_CMD_HEADER, 0, ooc_ptr(&r->header_record), 0);
    smsread_command(r, SMSREAD_CMD_SPARE, 0, ooc_ptr(&r->spare_record), 0);
    smsread_command(r, SMSREAD_CMD_LAYOUT, 0, r->layout_value, 0);
    smsread_command(r, SMSREAD_CMD_TEXT_SIZE, 0, r->text_size_value, 0);
}

void smsread_panel_blank(smsreadApplication* r) {
    // To be called while the message still exists. The stored references are cleared even when
    // another panel is up, so that a later fill cannot send them again.
    r->item_text = 0;
    r->second_text = 0;
    if (r->g.panel_owner == SMSREAD_PANEL_MESSAGE) {
        smsread_command(r, SMSREAD_CMD_ITEM_TEXT, 0, ooc_ptr(kEmpty), 0);
        smsread_command(r, SMSREAD_CMD_SECOND_TEXT, 0, 0, 0);
        smsread_command(r, SMSREAD_CMD_OBJECT, 0, 0, 0);
    }
}

void smsread_panel_notified(smsreadApplication* r, std::uint16_t code, OocWord, OocWord b) {
    switch (code) {
    case SMSREAD_NTF_BACK:
    case SMSREAD_NTF_BACK_2: smsread_exit(r, SMSREAD_EXIT_BACK); return;
    case SMSREAD_NTF_A:
        // The key map notifies whether or not the soft key is visible, so the label decides again
        // here, as it does for B and C.
        if (r->label_a) smsread_exit(r, SMSREAD_EXIT_A);
        return;
    case SMSREAD_NTF_B:
        if (r->label_b) smsread_exit(r, SMSREAD_EXIT_B);
        return;
    case SMSREAD_NTF_C:
        if (r->label_c) smsread_exit(r, SMSREAD_EXIT_C);
        return;
    case SMSREAD_NTF_END:
        // Without the option the End key is ignored and the reader stays open.
        if (r->options & SMSREAD_OPT_END_KEY) smsread_exit(r, SMSREAD_EXIT_NOTIFY);
        return;
    case SMSREAD_NTF_NEXT_LINE: Scroll(r, true); return;
    case SMSREAD_NTF_PREVIOUS_LINE: Scroll(r, false); return;
    case SMSREAD_NTF_NEXT: Next(r); return;
    case SMSREAD_NTF_PREVIOUS: Previous(r); return;
    case SMSREAD_NTF_SELECT: Select(r); return;
    case SMSREAD_NTF_POSITIONS:
        // This is the fresh base Count needs, and the answer of 1 marks it as the panel's own
        // figure.
        r->position_count = static_cast<std::uint8_t>(b);
        r->g.answer = 1;
        Count(r);
        return;
    default: return;
    }
}

// Constants at namespace scope are local to their source file by default; the extern declarations
// in smsread_app.h make these two visible to the reading part.
const PANEL_DEFINITION smsread_message_panel = {kMessageChildren, kMessageMap, kTextLayout};
const PANEL_DEFINITION smsread_waiting_panel = {kWaitingChildren, kWaitingMap, kTextLayout};
