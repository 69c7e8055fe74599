// The in-call application's new number entry (views 20 and 22): the number
// entry panel, what the application writes into it, the keys it reports,
// and the phonebook number fetch started from it. The number is typed into
// the panel's editor and copied into the typed digits at each change;
// leaving the entry takes them back from the idle editor, which the entry
// does not touch.
#include <array>
#include <cstring>

#include "SimTrace.h"
#include "incall_app_local.h"
#include "os_mem.h"
#include "pb_notes.h"
#include "panel.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_editbox.h"
#include "wgt_label.h"

namespace {

// ---- The panel ----

// The title above the number's editor, the two soft keys. The editor
// takes the digit keys; each change of its text is reported (256 with the
// length and the text), and the clear key on an empty editor leaves the
// entry (254).
constexpr std::uint16_t kLayout = 0x1C0;
constexpr std::uint16_t kTitle = 1, kNumber = 2, kLeftSoftKey = 3, kRightSoftKey = 4, kNumberView = 5;
constexpr std::uint16_t kZoneLeftSoftKey = 21, kZoneRightSoftKey = 25, kZoneNumber = 0x02;
constexpr std::uint32_t kCentred = 4;

// The panel's commands: the title (0xFC), the soft keys' texts (0xF5 left,
// 0xF6 right), the editor's text (0x106), its clearing (0x123) and its
// most characters (0xFD); 0x105 (the editor's mode: digits) changes
// nothing, the editor takes the digits whatever the mode.
constexpr std::uint16_t kCmdTitle = 0xFC, kCmdLeftText = 0xF5, kCmdRightText = 0xF6, kCmdText = 0x106,
                        kCmdCleared = 0x123, kCmdMaxLength = 0xFD, kCmdMode = 0x105;
// The editor's reports: its text changed, a delete with nothing to delete.
constexpr std::uint16_t kEditorChanged = 6, kEditorEmptyDelete = 43;
constexpr std::uint16_t kNotifyTextChanged = 256, kNotifyBack = 254;

constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;
#define SET(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
SET(kSetTitle, kTitle)
SET(kSetLeft, kLeftSoftKey)
SET(kSetRight, kRightSoftKey)
#undef SET
const PanelActionWord kSetNumber[] = {pa_head(kNumber, EDITBOX_SET_TEXT, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kClearNumber[] = {pa_head(kNumber, EDITBOX_CLEAR, PA_LAST | PA_NONE)};
const PanelActionWord kLimitNumber[] = {pa_head(kNumber, EDITBOX_SET_LIMIT, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kDeleteChar[] = {pa_head(kNumber, EDITBOX_DELETE_CHAR, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kSwallow[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
// A change of the text redraws the editor's view, then tells the
// application.
const PanelActionWord kNumberChanged[] = {pa_head(kNumberView, WGT_SET_DIRTY, PA_ONE), 1,
                                          pa_head(PA_NOTIFY, kNotifyTextChanged, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kNothingToDelete[] = {pa_head(PA_NOTIFY, kNotifyBack, PA_LAST | PA_ONE), 0};

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_ONE), 0};
NOTIFY(kEntered, 255)   // left soft key: the number taken (dialled, or fetched when empty)
NOTIFY(kFetch, 292)     // right soft key: the number fetched from the phonebook
NOTIFY(kSend, 263)      // send key: the number dialled
NOTIFY(kEnd, 160)       // end key: as on the in-call panel
#undef NOTIFY

// The phone's keys that are no characters stay out of the editor.
const std::uint16_t kControlKeys[] = {0xE002, 0xE007, 0xE008, 0xE009, 0xE00A, 0xE00B, 0xE00C,
                                      0xE00D, 0xE00E, 0xE00F, 0xE088, 0};

constexpr std::uint16_t kPress = UI_KEY_PRESS;
// The characters of the PC keyboard (a press of 0xA000 plus the
// character): its digits, '*' and '#' type into the editor, the others are
// no part of a number.
constexpr std::uint16_t kPcPress = 0xA000 | kPress;
#define PC(name, c) const PanelActionWord kPc##name[] = {pa_head(kNumber, EDITBOX_INSERT_CHAR, PA_LAST | PA_ONE), c};
PC(0, '0') PC(1, '1') PC(2, '2') PC(3, '3') PC(4, '4') PC(5, '5') PC(6, '6') PC(7, '7') PC(8, '8') PC(9, '9')
PC(Star, '*') PC(Hash, '#')
#undef PC
constexpr auto kPcOthers = [] {
    std::array<std::uint16_t, 0x7E - 0x20 + 2> codes{};
    unsigned n = 0;
    for (std::uint16_t c = 0x20; c <= 0x7E; ++c) codes[n++] = c;
    return codes;
}();
#define PC_KEY(c, name) {static_cast<std::uint16_t>(kPcPress + (c)), UI_KIND_EVENT, kPc##name}
const PANEL_MAP_ENTRY kMap[] = {
    {kCmdTitle, UI_KIND_COMMAND, kSetTitle},
    {kCmdText, UI_KIND_COMMAND, kSetNumber},
    {kCmdCleared, UI_KIND_COMMAND, kClearNumber},
    {kCmdMaxLength, UI_KIND_COMMAND, kLimitNumber},
    {kCmdMode, UI_KIND_COMMAND, kSwallow},
    {kCmdLeftText, UI_KIND_COMMAND, kSetLeft},
    {kCmdRightText, UI_KIND_COMMAND, kSetRight},
    {kEditorChanged, kNumber, kNumberChanged},
    {kEditorEmptyDelete, kNumber, kNothingToDelete},
    {0xE001 | kPress, UI_KIND_EVENT, kEnd},
    {0xE006 | kPress, UI_KIND_EVENT, kDeleteChar},
    {0xE006 | kPress, UI_KIND_KEY_LONG, kClearNumber},
    {0xE003 | kPress, UI_KIND_EVENT, kEntered},
    {0xE004 | kPress, UI_KIND_EVENT, kFetch},
    {0xE005 | kPress, UI_KIND_EVENT, kSend},
    PC_KEY('0', 0), PC_KEY('1', 1), PC_KEY('2', 2), PC_KEY('3', 3), PC_KEY('4', 4), PC_KEY('5', 5),
    PC_KEY('6', 6), PC_KEY('7', 7), PC_KEY('8', 8), PC_KEY('9', 9), PC_KEY('*', Star), PC_KEY('#', Hash),
    {kPcPress, UI_KIND_CODE_SET, kPcOthers.data()}, {0, UI_KIND_EVENT, kSwallow},
    {kPress, UI_KIND_CODE_SET, kControlKeys}, {0, UI_KIND_EVENT | PANEL_MAP_LAST, kSwallow},
    {0, 0, nullptr},
};
#undef PC_KEY

// The editor is no drawable widget: the layout places no rectangle for
// it, so a drawable view holds the number's zone and has the editor draw
// itself into the view's rectangle.
OocWord NumberViewDraw(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* panel = static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent);
    void* field = panel ? panel_child_by_id(panel, kNumber) : nullptr;
    if (!field || !a1) return ooc_ptr(&widget_rect_none);
    return ooc_send(field, WGT_DRAW, a1, a2, a3);
}
extern const WidgetClass InCallNumberView_Class;
OocWord NumberViewConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    return DrawableWidget_ConstructFrom(&InCallNumberView_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                        reinterpret_cast<const PANEL_CREATION*>(a3));
}
const OocEvent kNumberViewEvents[] = {{OOC_CONSTRUCT, NumberViewConstruct}, {WGT_DRAW, NumberViewDraw}, {0, nullptr}};
const WidgetClass InCallNumberView_Class = {
    {&InCallNumberView_Class.base, &DrawableWidget_Class.base, kNumberViewEvents, 2, sizeof(DrawableWidget),
     "InCallNumberView"},
    nullptr, NumberViewDraw, 0, 4, DrawableWidget_styles};

const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kSoftKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const EDITBOX_FONT_NAME kNumberFont = {"velto_16", "norm"};
const EDITBOX_FONT_SPEC kNumberFontSpec = {&kNumberFont, nullptr, 4, 1};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kTitle, 0, &LabelWidget_Class.base, 0x01, 0, kTextAttrs, nullptr, 0},
    editbox_entry(kNumber, 0, INCALL_TYPED_MAX, kCentred, &kNumberFontSpec),
    {kNumberView, 0, &InCallNumberView_Class.base, kZoneNumber, 0, nullptr, nullptr, 0},
    {kLeftSoftKey, 0, &LabelWidget_Class.base, kZoneLeftSoftKey, 0, kSoftKeyAttrs, nullptr, 0},
    {kRightSoftKey, 0, &LabelWidget_Class.base, kZoneRightSoftKey | PANEL_ZONE_LAST, 0, kSoftKeyAttrs, nullptr, 0},
};

// ---- The entry ----

constexpr std::uint16_t kTxtTitle = 2762, kTxtLeft = 2748, kTxtRight = 2381, kTxtNoNumber = 2310;
constexpr std::uint8_t kEntryEmpty = 20, kEntryFetching = 21, kEntryNumber = 22;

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
    PanelApp_SendPanelCommand0(a, kCmdMode);
    if (a->view == kEntryEmpty) PanelApp_SendPanelCommand0(a, kCmdCleared);
    Command(a, kCmdTitle, ooc_ptr(TEXT_ID(kTxtTitle)));
    Command(a, kCmdLeftText, ooc_ptr(TEXT_ID(kTxtLeft)));
    PanelApp_SendPanelCommand(a, kCmdMaxLength, INCALL_TYPED_MAX, 0, 0);
    if (a->view == kEntryNumber) Command(a, kCmdText, ooc_ptr(a->typed));
    Command(a, kCmdRightText, ooc_ptr(TEXT_ID(kTxtRight)));
}

bool incall_entry_notified(InCallApp* a, std::uint16_t code, OocWord argument, OocWord value) {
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
            // The editor's text (its length, then the text) becomes the
            // entered number.
            if (view != kEntryEmpty && view != kEntryNumber) return true;
            const auto* text = reinterpret_cast<const ucs2_char*>(value);
            const unsigned length = argument < INCALL_TYPED_MAX ? static_cast<unsigned>(argument) : INCALL_TYPED_MAX;
            unsigned n = 0;
            for (; text && n < length && text[n]; ++n) a->typed[n] = text[n];
            a->typed[n] = 0;
            if (n && view == kEntryEmpty) {
                a->number_entry_view = kEntryNumber;
                Show(a);
            } else if (!n && view == kEntryNumber) {
                a->number_entry_view = kEntryEmpty;
                PanelApp_SendPanelCommand0(a, kCmdCleared);
                Show(a);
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
