// The in-call application's new number entry (views 20 and 22): the number
// entry panel, what the application writes into it, the keys it reports,
// and the phonebook number fetch started from it. The number being entered
// is kept in the typed digits; leaving the entry takes them back from the
// idle editor, which the entry does not touch.
#include <cstring>

#include "SimTrace.h"
#include "incall_app_local.h"
#include "os_mem.h"
#include "pb_notes.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

// ---- The panel ----

// The title above the number, the number, the two soft keys.
constexpr std::uint16_t kLayout = 0x1C0;
constexpr std::uint16_t kTitle = 1, kNumber = 2, kLeftSoftKey = 3, kRightSoftKey = 4;
constexpr std::uint16_t kZoneLeftSoftKey = 21, kZoneRightSoftKey = 25;
constexpr std::uint16_t kCentred = 4;

// The panel's commands: the title (0xFC), the soft keys' texts (0xF5 left,
// 0xF6 right), the number (0x106 the initial text, 291 the number cleared).
// 0x105, 0x123 (the editor's modes) and 0xFD (the maximum length, which the
// application keeps) change nothing it draws.
constexpr std::uint16_t kCmdTitle = 0xFC, kCmdLeftText = 0xF5, kCmdRightText = 0xF6, kCmdText = 0x106,
                        kCmdCleared = 291;

#define SET(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
SET(kSetTitle, kTitle)
SET(kSetNumber, kNumber)
SET(kSetLeft, kLeftSoftKey)
SET(kSetRight, kRightSoftKey)
#undef SET

// A character key reports the text changed (256) with the character; the
// clear key with 8 (the last character taken away).
#define CHAR(name, c) const PanelActionWord kChar##name[] = {pa_head(PA_NOTIFY, 256, PA_LAST | PA_ONE), c};
CHAR(0, '0') CHAR(1, '1') CHAR(2, '2') CHAR(3, '3') CHAR(4, '4') CHAR(5, '5') CHAR(6, '6') CHAR(7, '7')
CHAR(8, '8') CHAR(9, '9') CHAR(Star, '*') CHAR(Hash, '#') CHAR(Clear, 8)
#undef CHAR
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_ONE), 0};
NOTIFY(kEntered, 255)   // left soft key: the number taken (dialled, or fetched when empty)
NOTIFY(kFetch, 292)     // right soft key: the number fetched from the phonebook
NOTIFY(kSend, 263)      // send key: the number dialled
NOTIFY(kEnd, 160)       // end key: as on the in-call panel
#undef NOTIFY

constexpr std::uint16_t kPress = UI_KEY_PRESS;
#define KEY(c, name) {static_cast<std::uint16_t>((c) | kPress), UI_KIND_EVENT, kChar##name}
const PANEL_MAP_ENTRY kMap[] = {
    {kCmdTitle, UI_KIND_COMMAND, kSetTitle},
    {kCmdText, UI_KIND_COMMAND, kSetNumber},
    {kCmdCleared, UI_KIND_COMMAND, kSetNumber},
    {kCmdLeftText, UI_KIND_COMMAND, kSetLeft},
    {kCmdRightText, UI_KIND_COMMAND, kSetRight},
    {0xE001 | kPress, UI_KIND_EVENT, kEnd},
    {0xE006 | kPress, UI_KIND_EVENT, kCharClear},
    {0xE003 | kPress, UI_KIND_EVENT, kEntered},
    {0xE004 | kPress, UI_KIND_EVENT, kFetch},
    {0xE005 | kPress, UI_KIND_EVENT, kSend},
    KEY('0', 0), KEY('1', 1), KEY('2', 2), KEY('3', 3), KEY('4', 4), KEY('5', 5), KEY('6', 6), KEY('7', 7),
    KEY('8', 8), KEY('9', 9), KEY('*', Star),
    {static_cast<std::uint16_t>('#' | kPress), UI_KIND_EVENT | PANEL_MAP_LAST, kCharHash},
    {0, 0, nullptr},
};
#undef KEY

const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kSoftKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kTitle, 0, &LabelWidget_Class.base, 0x01, 0, kTextAttrs, nullptr, 0},
    {kNumber, 0, &LabelWidget_Class.base, 0x02, 0, kTextAttrs, nullptr, 0},
    {kLeftSoftKey, 0, &LabelWidget_Class.base, kZoneLeftSoftKey, 0, kSoftKeyAttrs, nullptr, 0},
    {kRightSoftKey, 0, &LabelWidget_Class.base, kZoneRightSoftKey | PANEL_ZONE_LAST, 0, kSoftKeyAttrs, nullptr, 0},
};

// ---- The entry ----

constexpr std::uint16_t kTxtTitle = 2762, kTxtLeft = 2748, kTxtRight = 2381, kTxtNoNumber = 2310;
constexpr std::uint8_t kEntryEmpty = 20, kEntryFetching = 21, kEntryNumber = 22;

unsigned Length(const ucs2_char* t) {
    unsigned n = 0;
    while (n < INCALL_TYPED_MAX && t[n]) ++n;
    return n;
}

void Command(InCallApp* a, std::uint16_t code, OocWord value) { ooc_send(a, PANELAPP_COMMAND, code, value, 0); }

void Show(InCallApp* a) {
    incall_view_recompute(a);
    incall_redraw(a);
}

// The fetch request: the browser starts at the first entry, a contact with
// a number is needed and its data comes with the result.
void StartFetch(InCallApp* a, bool second_list) {
    if (a->fetch) return;
    a->fetch = mfetchApplication_create(0, a);
    if (!a->fetch) return;
    a->fetch_request = MfetchStart{};
    a->fetch_request.browse_kind = 254;
    a->fetch_request.browse_value1 = second_list ? 1 : 0;
    a->fetch_request.number_mode = 1;
    a->fetch_request.browse_byte = 1;
    a->fetch_request.keep_data = 1;
    a->number_entry_view = kEntryFetching;
    Show(a);
    ooc_send(a->fetch, MFETCH_START_REQ, ooc_ptr(&a->fetch_request), 0, 0);
}

// A text of a sub-block node from byte `at`, within the node and at most
// the typed digits' length.
void NodeText(const kmf_sb_node* node, unsigned at, ucs2_char* out) {
    const std::uint8_t* b = kmf_sb_bytes(node);
    const unsigned size = kmf_sb_table_size(kmf_sb_id(node));
    unsigned n = 0;
    for (; n < INCALL_TYPED_MAX && at + 2 * n + 1 < size; ++n) {
        ucs2_char c;
        std::memcpy(&c, b + at + 2 * n, sizeof c);
        if (!c) break;
        out[n] = c;
    }
    out[n] = 0;
}

// Sub-blocks of the phonebook's contact data: the number (11) with its
// index at byte 8, type at byte 5 and text at byte 10; the name (7) with its
// text at byte 6.
constexpr std::uint8_t kNumberBlock = 11, kNameBlock = 7;
constexpr unsigned kNumberIndexAt = MFETCH_NUMBER_INDEX_AT, kNumberTypeAt = 5, kNumberTextAt = 10, kNameTextAt = 6;

}  // namespace

const PANEL_DEFINITION incall_entry_panel = {kChildren, kMap, kLayout};

void incall_entry_fill(InCallApp* a) {
    PanelApp_SendPanelCommand0(a, 0x105);
    if (a->view == kEntryEmpty) PanelApp_SendPanelCommand0(a, 0x123);
    Command(a, kCmdTitle, ooc_ptr(TEXT_ID(kTxtTitle)));
    Command(a, kCmdLeftText, ooc_ptr(TEXT_ID(kTxtLeft)));
    PanelApp_SendPanelCommand(a, 0xFD, INCALL_TYPED_MAX, 0, 0);
    if (a->view == kEntryNumber) Command(a, kCmdText, ooc_ptr(a->typed));
    Command(a, kCmdRightText, ooc_ptr(TEXT_ID(kTxtRight)));
}

bool incall_entry_notified(InCallApp* a, std::uint16_t code, OocWord argument) {
    const std::uint8_t view = a->view;
    switch (code) {
        case 254:
        case 355:
            if (view != kEntryEmpty) return true;
            a->number_entry_view = INCALL_NO_VIEW;
            incall_typed_from_editor(a);
            a->menu_start_operation = 10;
            Show(a);
            return true;
        case 255:
        case 356:
            if (view == kEntryNumber) incall_dial_number(a, a->typed, nullptr, 0);
            else if (view == kEntryEmpty) StartFetch(a, false);
            return true;
        case 256:
        case 373: {
            if (view != kEntryEmpty && view != kEntryNumber) return true;
            unsigned n = Length(a->typed);
            const auto c = static_cast<ucs2_char>(argument);
            if (c == 8) {
                // The clear key with nothing left to clear leaves the entry.
                if (n == 0) return incall_entry_notified(a, 254, 0);
                a->typed[--n] = 0;
            } else if (c && n < INCALL_TYPED_MAX) {
                a->typed[n++] = c;
                a->typed[n] = 0;
            }
            if (n && view == kEntryEmpty) {
                a->number_entry_view = kEntryNumber;
                Show(a);
            } else if (!n && view == kEntryNumber) {
                a->number_entry_view = kEntryEmpty;
                Command(a, kCmdCleared, ooc_ptr(kEmpty));
                Show(a);
            } else if (n) {
                Command(a, kCmdText, ooc_ptr(a->typed));
            }
            return true;
        }
        case 263:
        case 348:
            if (view == kEntryEmpty) incall_warning(a, kTxtNoNumber);
            else if (view == kEntryNumber) incall_dial_number(a, a->typed, nullptr, 0);
            return true;
        case 292:
        case 293:
        case 371:
        case 372:
            if (view == kEntryEmpty) StartFetch(a, code == 371);
            return true;
        default: return false;
    }
}

// A cancelled fetch reports nothing: it is forgotten here, and the entry is
// empty again (the caller shows the view).
void incall_fetch_close(InCallApp* a) {
    if (!a->fetch) return;
    void* fetch = a->fetch;
    a->fetch = nullptr;
    if (a->number_entry_view == kEntryFetching) a->number_entry_view = kEntryEmpty;
    ooc_send(fetch, MFETCH_CANCEL_REQ, 0, 0, 0);
}

void incall_fetch_result(InCallApp* a, MfetchResult* r) {
    a->fetch = nullptr;
    const bool fetching = a->number_entry_view == kEntryFetching;
    if (fetching) a->number_entry_view = kEntryEmpty;
    bool shown = false;
    if (r && fetching && (r->kind == MFETCH_CHOSEN || r->kind == MFETCH_CHOSEN_2)) {
        const kmf_sb_node* number = nullptr;
        const kmf_sb_node* name = nullptr;
        for (const kmf_sb_node* n = r->contact_data ? kmf_sb_seq_first(r->contact_data) : nullptr; n; n = n->next) {
            const std::uint8_t id = kmf_sb_id(n);
            if (id == kNumberBlock && !number && kmf_sb_bytes(n)[kNumberIndexAt] == r->number_index) number = n;
            if (id == kNameBlock && !name) name = n;
        }
        if (!number) {
            SimTraceWrite("InCallApp: the fetched contact has no such number\n");
            incall_warning(a, kTxtNoNumber);
            StartFetch(a, false);
            shown = a->number_entry_view == kEntryFetching;
        } else {
            ucs2_char text[INCALL_TYPED_MAX + 1], who[INCALL_TYPED_MAX + 1];
            NodeText(number, kNumberTextAt, text);
            if (name) NodeText(name, kNameTextAt, who);
            if (text[0]) {
                incall_dial_number(a, text, name && who[0] ? who : nullptr, kmf_sb_bytes(number)[kNumberTypeAt]);
                shown = true;
            } else {
                incall_warning(a, kTxtNoNumber);
            }
        }
    } else if (r && fetching && r->kind == MFETCH_ERROR) {
        pb_status_note_show(a, r->error, nullptr);
    }
    if (r) {
        kmf_sb_seq_free(r->contact_data);
        os_block_dealloc(r);
    }
    if (fetching && !shown) Show(a);
}
