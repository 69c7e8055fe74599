// The text editor dialog and its editor panel.
#include <algorithm>
#include <array>
#include <cstring>

#include "edit_app.h"
#include "im_abstr.h"
#include "im_editor_panel.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "indicators.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_server.h"
#include "text.h"
#include "wgt_dto.h"
#include "wgt_editor.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

extern const WidgetClass EditKeys_Class;

namespace {

edit_delegApplication* E(DialogFrame* d) { return reinterpret_cast<edit_delegApplication*>(d); }

std::uint16_t Length(const ucs2_char* s) {
    std::uint16_t n = 0;
    while (s && s[n] && n < 0xFFFF) ++n;
    return n;
}

// Copies a text into the caller's buffer: at most 900 units and the
// terminator, whatever the source holds.
void CopyToBuffer(edit_delegApplication* e, const ucs2_char* text) {
    if (!e->request || !e->request->text) return;
    ucs2_char* to = e->request->text;
    std::uint16_t n = 0;
    while (text && text[n] && n < EDIT_DELEG_TEXT_MAX) {
        to[n] = text[n];
        ++n;
    }
    to[n] = 0;
}

// ---- The editor panel's text widget ----
//
// An invisible child of the editor panel that holds the text, takes the
// dialog's commands, shows the text in the label and reports the changes.
// The typing is the text editor panel's (child 5, added by the dialog with
// the editor's attributes; it takes no zone of its own, and its input
// method draws the text and the cursor in the text zone of the dialog's
// layout, the text editor's): its input method takes the keys in the modes
// of the editor type, and this widget keeps a copy of its text for the
// dialog. An editor type without input modes has no input method: this
// widget then takes the digit, star and hash keys as they are, and the
// label shows the text.

constexpr unsigned kCapacity = EDIT_DELEG_TEXT_MAX;
struct EditKeys {
    CoreWidget core;
    std::uint16_t maximum;
    std::uint16_t length;
    ucs2_char text[kCapacity + 1];
};
constexpr std::uint16_t kKeyEvent = 0x7F02;
// The text editor panel's text changed: the copy is taken again.
constexpr std::uint16_t kSyncEvent = 0x7F03;
// A character typed on the PC keyboard: the key information record of the
// key 0xA000 plus the character, 0xA020 to 0xA07E.
constexpr std::uint16_t kPcKeyEvent = 0x7F05;
constexpr std::uint16_t kPcFirst = 0xA020, kPcLast = 0xA07E, kPcBase = 0xA000;
// To the dialog: the text editor panel has started (its input method, if
// the editor type has one, takes keys from now on).
constexpr std::uint16_t kStartedNote = 0x7F04;
constexpr std::uint16_t kChildLeft = 1, kChildRight = 2, kChildKeys = 3, kChildText = 4, kChildEditor = 5;
// The text editor panel's commands: start (EDP_CMD_START) and set text.
constexpr std::uint16_t kEditorSetText = 174;

// The editor's own entries: none offered.
const std::uint8_t kNoEntryFlags[EDIT_DELEG_ENTRIES] = {};
const ucs2_char* const kNoEntryTexts[EDIT_DELEG_ENTRIES] = {};
const EditDelegEntries kEntries = {kNoEntryFlags, kNoEntryFlags, kNoEntryTexts};
const ucs2_char kEmpty[] = {0};

EditKeys* K(void* o) { return static_cast<EditKeys*>(o); }
Panel* ParentOf(void* o) { return static_cast<Panel*>(K(o)->core.parent); }
void Notify(void* o, std::uint16_t code, OocWord a, OocWord b) { panel_notify_owner(ParentOf(o), code, a, b, 0); }

// The text editor panel, its text model and its input method (none before
// the dialog added the panel, or without input modes).
Panel* EditorPanel(void* o) { return edp_find(ParentOf(o), kChildEditor); }
void* TextModel(void* o) { return edp_text_model(EditorPanel(o)); }
void* InputMethod(void* o) { return edp_input_method(EditorPanel(o)); }
// A command record to the text editor panel.
void ToEditor(void* o, std::uint16_t code, OocWord a) { edp_command(EditorPanel(o), code, a); }

void Show(void* o) {
    if (Panel* p = ParentOf(o)) {
        if (void* label = panel_child_by_id(p, kChildText)) {
            ooc_send2(label, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(K(o)->text));
            CoreWidget_SetDirty(label, 1);
            PanelServer_relayout();
        }
    }
}
void Changed(void* o) {
    Show(o);
    Notify(o, EDIT_NTF_CHANGED, static_cast<OocWord>(kCapacity) << 16 | K(o)->length, ooc_ptr(K(o)->text));
}
void Copy(void* o, const ucs2_char* t, std::uint32_t units) {
    EditKeys* k = K(o);
    std::uint16_t n = 0;
    while (t && n < units && t[n] && n < kCapacity) {
        k->text[n] = t[n];
        ++n;
    }
    k->text[n] = 0;
    k->length = n;
}
// The text set by the dialog: the input method gets it too.
void SetText(void* o, const ucs2_char* t, std::uint32_t units) {
    Copy(o, t, units);
    if (InputMethod(o)) ToEditor(o, kEditorSetText, ooc_ptr(K(o)->text));
    Changed(o);
}
// The copy of the text model's text, taken again.
void Sync(void* o) {
    if (void* model = TextModel(o)) Copy(o, ooc_as<const ucs2_char>(ooc_send0(model, VE_GET_TEXT)), kCapacity);
}
// The character before the cursor deleted by the input method's own clear
// key (pressed and released).
void DeleteBack(void* method) {
    const std::uint16_t event = widget_class_of(method) == &MULTILIM_Class ? MT_CLEAR_KEY : IM_SOFT_KEY;
    ooc_send2(method, event, KEY_CLEAR, KEY_EV_PRESS);
    ooc_send2(method, event, KEY_CLEAR, KEY_EV_RELEASE);
}
// Without an input method, a digit, star or hash press is its character.
void Type(void* o, std::uint16_t key) {
    EditKeys* k = K(o);
    if (k->length >= k->maximum) return;
    k->text[k->length++] = static_cast<ucs2_char>(key);
    k->text[k->length] = 0;
    Changed(o);
}

OocWord KeysConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&EditKeys_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id, ooc_ptr(e->attributes));
    K(o)->maximum = kCapacity;
    K(o)->length = 0;
    K(o)->text[0] = 0;
    return ooc_ptr(o);
}

OocWord KeysCommand(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    EditKeys* k = K(o);
    Panel* parent = ParentOf(o);
    switch (id) {
        case EDIT_CMD_GET_TEXT:
            if (InputMethod(o)) Sync(o);
            Notify(o, EDIT_NTF_TEXT, 0, ooc_ptr(k->text));
            break;
        case EDIT_CMD_145:
            if (InputMethod(o)) Sync(o);
            if (k->length != 0) SetText(o, kEmpty, 0);
            break;
        case EDP_CMD_START:
            ToEditor(o, EDP_CMD_START, a1);
            Notify(o, kStartedNote, 0, 0);
            break;
        case kSyncEvent:
            Sync(o);
            Changed(o);
            break;
        case EDIT_CMD_GET_ENTRIES: Notify(o, EDIT_NTF_ENTRIES, ooc_ptr(&kEntries), 0); break;
        case EDIT_CMD_MAXIMUM: k->maximum = static_cast<std::uint16_t>(std::min<OocWord>(a2, kCapacity)); break;
        case EDIT_CMD_SET_TEXT: SetText(o, ooc_as<const ucs2_char>(a1), kCapacity); break;
        case EDIT_CMD_SET_TEXT_OBJECT: {
            auto* dto = ooc_as<DTO>(a1);
            if (!dto) break;
            SetText(o, static_cast<const ucs2_char*>(dto->data), dto->length / 2u);
            ooc_send0(dto, OOC_DELETE);
            break;
        }
        case EDIT_CMD_HIDE_OPTIONS:
        case EDIT_CMD_SHOW_OPTIONS:
            if (void* b = parent ? panel_child_by_id(parent, kChildLeft) : nullptr)
                ooc_send2(b, WGT_SET_ATTRIBUTE, ATTR_SHOWN, id == EDIT_CMD_SHOW_OPTIONS ? 1 : 0);
            PanelServer_relayout();
            break;
        case EDIT_CMD_SOFT_KEY:
        case EDIT_CMD_NO_SOFT_KEY:
            if (void* b = parent ? panel_child_by_id(parent, kChildRight) : nullptr)
                ooc_send2(b, WGT_SET_ATTRIBUTE, ATTR_TEXT, id == EDIT_CMD_SOFT_KEY && a1 ? a1 : ooc_ptr(kEmpty));
            break;
        case kKeyEvent: {
            // The end key deletes the character before the cursor; on an
            // empty text it cancels.
            void* method = InputMethod(o);
            if (method) Sync(o);
            if (k->length == 0) {
                Notify(o, EDIT_NTF_CANCEL, 0, 0);
            } else if (method) {
                DeleteBack(method);
            } else {
                k->text[--k->length] = 0;
                Changed(o);
            }
            break;
        }
        case kPcKeyEvent: {
            // The field takes the character itself, not its key code, at
            // the end of the text (the input method's text gets it too).
            const auto* info = ooc_as<const PS_KEY_INFO>(a1);
            if (!info || info->key < kPcFirst || info->key > kPcLast) break;
            if (!InputMethod(o)) {
                Type(o, static_cast<std::uint16_t>(info->key - kPcBase));
                break;
            }
            Sync(o);
            if (k->length >= k->maximum) break;
            ucs2_char typed[kCapacity + 1];
            std::copy(k->text, k->text + k->length, typed);
            typed[k->length] = static_cast<ucs2_char>(info->key - kPcBase);
            SetText(o, typed, k->length + 1u);
            break;
        }
        default: return 0;
    }
    return 1;
}

// The keys the children of the editor panel are offered: without an input
// method this widget types the digits, star and hash as they are.
OocWord KeysKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    const auto* info = ooc_as<const PS_KEY_INFO>(a1);
    if (!info || (a3 & 0xFF) != KEY_EV_PRESS || InputMethod(o)) return 0;
    const std::uint16_t key = info->key;
    if (!((key >= '0' && key <= '9') || key == '*' || key == '#')) return 0;
    Type(o, key);
    return 1;
}

const OocEvent kKeysEvents[] = {
    {OOC_CONSTRUCT, KeysConstruct},
    {WGT_KEY, KeysKey},
    {EDP_CMD_START, KeysCommand},
    {kSyncEvent, KeysCommand},
    {EDIT_CMD_GET_TEXT, KeysCommand},
    {EDIT_CMD_145, KeysCommand},
    {EDIT_CMD_GET_ENTRIES, KeysCommand},
    {EDIT_CMD_MAXIMUM, KeysCommand},
    {EDIT_CMD_SET_TEXT, KeysCommand},
    {EDIT_CMD_SET_TEXT_OBJECT, KeysCommand},
    {EDIT_CMD_HIDE_OPTIONS, KeysCommand},
    {EDIT_CMD_SHOW_OPTIONS, KeysCommand},
    {EDIT_CMD_SOFT_KEY, KeysCommand},
    {EDIT_CMD_NO_SOFT_KEY, KeysCommand},
    {kKeyEvent, KeysCommand},
    {kPcKeyEvent, KeysCommand},
    {0, nullptr},
};

}  // namespace

const WidgetClass EditKeys_Class = {
    {&EditKeys_Class.base, &CoreWidget_Class.base, kKeysEvents, 16, sizeof(EditKeys), "EditKeys"},
    nullptr, nullptr, 0, 0, nullptr};

namespace {

constexpr std::uint16_t kPressed = UI_KEY_PRESS;
constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;
// Each command goes to the text widget under its own code.
#define CMD(code) const PanelActionWord kCmd_##code[] = {pa_head(kChildKeys, code, PA_LAST | kFromR), 0, 0, 0};
CMD(144) CMD(145) CMD(146) CMD(148) CMD(153) CMD(154) CMD(166) CMD(167) CMD(171) CMD(172) CMD(280) CMD(0x7F03)
#undef CMD
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kOptionsKey, EDIT_NTF_OPTIONS_KEY)
NOTIFY(kAccept, EDIT_NTF_ACCEPT)
NOTIFY(kAccept2, EDIT_NTF_ACCEPT_2)
#undef NOTIFY
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
#define KEY(c) const PanelActionWord kKey_##c[] = {pa_head(kChildKeys, kKeyEvent, PA_LAST | PA_ONE), c};
KEY(0xE006)
#undef KEY
// The characters typed on the PC keyboard, 0x20 to 0x7E but 0x60, under the
// mask of a press of 0xA000 plus the character: the key information record
// goes to the text widget, which reads the character from it.
constexpr auto kPcCharacters = [] {
    std::array<std::uint16_t, kPcLast - kPcFirst + 1> codes{};
    unsigned n = 0;
    for (std::uint16_t c = kPcFirst; c <= kPcLast; ++c)
        if (c != kPcBase + 0x60) codes[n++] = static_cast<std::uint16_t>(c - kPcBase);
    return codes;
}();
const PanelActionWord kPcKey[] = {pa_head(kChildKeys, kPcKeyEvent, PA_LAST | kFromR), 0, 0, 0};
// The input panel's requests that replace the input mode (next 98, back
// 100, select 194, and the renamed 184, 186, 188, 190) are queued to the
// highest panel of the dialog, this one: they go on to the text editor
// panel, whose map gives them to the mode manager.
#define TO_EDITOR(c) const PanelActionWord kToEditor_##c[] = {pa_head(kChildEditor, c, PA_LAST | kFromR), 0, 0, 0};
TO_EDITOR(98) TO_EDITOR(100) TO_EDITOR(184) TO_EDITOR(186) TO_EDITOR(188) TO_EDITOR(190) TO_EDITOR(194)
#undef TO_EDITOR
#define PRESS(c) {static_cast<std::uint16_t>((c) | kPressed), UI_KIND_EVENT, kKey_##c}
#define COMMAND(c) {c, UI_KIND_COMMAND, kCmd_##c}
#define IGNORED(c) {c, UI_KIND_COMMAND, kNothing}
#define MODE(c) {c, UI_KIND_EVENT, kToEditor_##c}

const PANEL_MAP_ENTRY kMap[] = {
    COMMAND(144), COMMAND(145), COMMAND(146), COMMAND(148), COMMAND(153), COMMAND(154), COMMAND(166),
    COMMAND(167), COMMAND(171), COMMAND(172), COMMAND(280), COMMAND(0x7F03),
    IGNORED(147), IGNORED(149), IGNORED(150), IGNORED(152), IGNORED(155), IGNORED(168), IGNORED(169),
    IGNORED(180), IGNORED(181),
    MODE(98), MODE(100), MODE(184), MODE(186), MODE(188), MODE(190), MODE(194),
    {0xE003 | kPressed, UI_KIND_EVENT, kOptionsKey},
    {0xE004 | kPressed, UI_KIND_EVENT, kAccept},
    {0xE005 | kPressed, UI_KIND_EVENT, kAccept2},
    // The typing keys go to the children (the default map's offer).
    {kPcBase | kPressed, UI_KIND_CODE_SET, kPcCharacters.data()}, {0, UI_KIND_EVENT, kPcKey},
    {0xE006 | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kKey_0xE006},
    {0, 0, nullptr},
};
#undef PRESS
#undef COMMAND
#undef IGNORED
#undef MODE

const ucs2_char kOptionsText[] = {'O', 'p', 't', 'i', 'o', 'n', 's', 0};
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kOptionsText)};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildLeft, 0, &ButtonWidget_Class.base, 21, 0, kLeftAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, 25, 0, kRightAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, 30, 0, kTextAttrs, nullptr, 0},
    {kChildKeys, 0, &EditKeys_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
// The editor widget's defaults: the text editor panel (text model, input
// mode manager and the input panel of the current mode); the entry the
// dialog adds holds the editor's attributes.
const PANEL_DEFINITION& kEditorDefaults = text_editor_panel;

}  // namespace

namespace {

// ---- The dialog ----

// Continuations.
enum : std::uint16_t {
    kContEditing = 1, kContOpenOptions = 2, kContEnd = 3, kContTerminate = 4, kContReportOption = 5,
    kContEndAccept = 6, kContEndAccept2 = 7, kContReopen = 8,
};
constexpr std::uint8_t kTimerReopen = 1;

void ShowEditor(DialogFrame* d);
void OpenOptions(DialogFrame* d);
void EndWith(DialogFrame* d, std::uint8_t reason);

bool Empty(const edit_delegApplication* e) { return e->length == 0; }

bool CounterWanted(const EditDelegStart& r) {
    const bool sizes = r.single_size != 0 && r.part_size != 0;
    return sizes || (r.counter_kind != 0 && r.single_size == 0 && r.part_size == 0);
}

void BuildCounter(edit_delegApplication* e) {
    if (!e->counter_text) e->counter_text = SM_AllocZeroed<ucs2_char>(8);
    if (!e->counter_attrs) e->counter_attrs = SM_AllocZeroed<AttrWord>(4);
    if (!e->counter_text || !e->counter_attrs) return;
    edit_deleg_counter_text(*e->request, e->length, e->maximum, e->reduced != 0, e->counter_text);
    e->counter_attrs[0] = 4;
    e->counter_attrs[1] = attr_long(ATTR_TEXT);
    e->counter_attrs[2] = ooc_ptr(e->counter_text);
    e->counter_attrs[3] = attr_short(0xC0A9, 1);
}

void FreeCounter(edit_delegApplication* e) {
    SM_Free(e->counter_text);
    SM_Free(e->counter_attrs);
}

void Command(DialogFrame* d, std::uint16_t code, OocWord a = 0, OocWord b = 0) {
    PanelApp_SendPanelCommand(d, code, a, b, 0);
}

void BuildEditorAttributes(edit_delegApplication* e) {
    const EditDelegStart& r = *e->request;
    if (!e->editor_attrs) e->editor_attrs = SM_AllocZeroed<AttrWord>(15);
    if (!e->editor_attrs) return;
    AttrWord* a = e->editor_attrs;
    unsigned n = 1;
    a[n++] = attr_short(0xC049, r.input_type);
    a[n++] = attr_short(0xC04A, std::max(e->maximum, e->length));
    a[n++] = attr_long(0x302D);
    a[n++] = ooc_ptr(r.label);
    const std::uint8_t predictive = r.predictive_mode == 1 ? 0 : r.predictive_mode == 2 ? 1 : r.predictive_mode == 4 ? 3 : 2;
    a[n++] = attr_short(0xC04D, predictive);
    a[n++] = attr_short(0xC050, r.edit_mode == 2 ? 1 : 0);
    a[n++] = attr_short(0xC04E, r.edit_mode == 0 ? 1 : (r.edit_mode == 1 || r.edit_mode == 3) ? 2 : 3);
    a[n++] = attr_short(0xC05C, r.attr_c05c);
    a[n++] = attr_short(0xC05D, r.attr_c05d);
    a[n++] = attr_short(0xC05B, r.attr_c05b == 1 ? 1 : 0);
    a[n++] = attr_short(0xC055, r.unicode_capable == 1 ? 2 : 0);
    if (e->reporting) a[n++] = attr_short(0xC05E, 1);
    if (r.input_type == 28) {
        a[n++] = attr_long(0x302F);
        a[n++] = r.value_302f;
    }
    a[0] = n;
}

void UpdateSoftKey(DialogFrame* d, bool empty) {
    edit_delegApplication* e = E(d);
    const std::uint8_t code = e->availability;
    if (e->options_key_shown && (code == 3 || (code == 2 && empty) || (code == 1 && !empty))) {
        Command(d, EDIT_CMD_HIDE_OPTIONS);
        e->options_key_shown = 0;
    } else if (!e->options_key_shown && (code == 0 || (code == 1 && empty) || (code == 2 && !empty))) {
        Command(d, EDIT_CMD_SHOW_OPTIONS);
        e->options_key_shown = 1;
    }
}

unsigned EntriesOffered(const edit_delegApplication* e) {
    unsigned n = 0;
    if (!e->entries) return 0;
    for (unsigned i = 0; i < EDIT_DELEG_ENTRIES; ++i) {
        const bool first = e->entries->first && e->entries->first[i];
        const bool second = e->entries->second && e->entries->second[i];
        n += first || second ? 1 : 0;
    }
    return n;
}

void Recompute(edit_delegApplication* e) { e->availability = edit_deleg_availability(*e->request, EntriesOffered(e)); }

void ReturnToEditing(DialogFrame* d) {
    edit_delegApplication* e = E(d);
    d->state = EDIT_STATE_EDITING;
    const std::uint8_t at = e->request->options_at_start;
    if (at != 0xFF) e->focused_option = e->first_row = at;
    if (e->request->empty_state_command == 1) Command(d, Empty(e) ? EDIT_CMD_EMPTY : EDIT_CMD_PRESENT);
    if (d->wanted != EDIT_STATE_EDITING)
        DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, EDIT_STATE_EDITING, &edit_deleg_panel, 0);
}

void ShowEditor(DialogFrame* d) {
    edit_delegApplication* e = E(d);
    if (!e->editor_entry) e->editor_entry = SM_AllocZeroed<PANEL_CHILD_ENTRY>();
    if (CounterWanted(*e->request) && !e->counter_shown) {
        BuildCounter(e);
        ooc_send(d, PANELAPP_INDICATOR_1, ooc_ptr(edit_deleg_counter_indicator()), ooc_ptr(e->counter_attrs), 0);
        e->counter_shown = 1;
        e->counter_removed = 0;
    }
    BuildEditorAttributes(e);
    if (e->editor_entry)
        *e->editor_entry = PANEL_CHILD_ENTRY{kChildEditor, 0, &Panel_Class.base, 0, 0, e->editor_attrs, &kEditorDefaults, 0};
    ReturnToEditing(d);
}

// Removes the counter indicator. The indicator service takes it away at
// once, so the caller continues at once (false); its counter-gone notice
// (140, asked for by the counter's value) comes later and finds no wait.
bool RemoveCounter(DialogFrame* d, std::uint16_t, std::uint8_t) {
    edit_delegApplication* e = E(d);
    if (!e->counter_shown) return false;
    ooc_send1(d, PANELAPP_INDICATOR_3, ooc_ptr(edit_deleg_counter_indicator()));
    e->counter_shown = 0;
    e->counter_removed = 1;
    return false;
}

void EndWith(DialogFrame* d, std::uint8_t reason) {
    edit_delegApplication* e = E(d);
    e->end_reason = reason;
    DialogFrame_Report(d, EDIT_DELEG_ENDED, reason, e->reduced);
    DialogFrame_End(d);
}

void RemoveCounterThenEnd(DialogFrame* d, std::uint8_t reason) {
    E(d)->end_reason = reason;
    if (!RemoveCounter(d, kContEnd, EDIT_STATE_COUNTER_GOING)) EndWith(d, reason);
}

void FreeOptionsRecord(edit_delegApplication* e) { SM_Free(e->options_record); }

void WithdrawOptions(DialogFrame* d) {
    edit_delegApplication* e = E(d);
    if (e->options) ooc_send0(e->options, OPT_DELEG_WITHDRAW);
    e->options = nullptr;
    FreeOptionsRecord(e);
}

void OpenOptionsNow(DialogFrame* d) {
    edit_delegApplication* e = E(d);
    const EditDelegStart& r = *e->request;
    FreeOptionsRecord(e);
    e->options_record = SM_AllocZeroed<OptListDelegStart>();
    OptListDelegStart* o = e->options_record;
    if (!o) return;
    const bool empty = Empty(e);
    o->title = empty ? r.title_empty : (r.title_is_text == 1 ? e->text : r.title_present);
    o->selected = e->focused_option;
    o->first_row = e->first_row;
    o->flags = OPT_FLAG_REPORT_FOCUS | OPT_FLAG_NO_GONE;
    o->texts[0] = TEXT_ID(2776);
    o->texts[1] = TEXT_ID(2731);
    // The caller's options first, the editor's entries after them, 30 in
    // all: entries beyond that are left out.
    unsigned n = 0;
    const std::uint16_t hidden = empty ? r.hidden_when_empty : r.hidden_when_present;
    for (unsigned i = 0; i < r.option_count && i < EDIT_DELEG_OPTIONS && n < EDIT_DELEG_LIST_MAX; ++i) {
        if (hidden >> i & 1) continue;
        o->items[n] = r.options[i];
        e->list_kind[n] = 0;
        e->list_index[n] = static_cast<std::uint8_t>(i);
        ++n;
    }
    for (unsigned i = 0; e->entries && i < EDIT_DELEG_ENTRIES && n < EDIT_DELEG_LIST_MAX; ++i) {
        const bool offered = (e->entries->first && e->entries->first[i]) || (e->entries->second && e->entries->second[i]);
        if (!offered) continue;
        o->items[n] = e->entries->texts ? e->entries->texts[i] : nullptr;
        e->list_kind[n] = 1;
        e->list_index[n] = static_cast<std::uint8_t>(i);
        ++n;
    }
    for (unsigned i = 0; i < OPT_DELEG_ITEMS_MAX_COUNT; ++i) o->icons[i] = 1;
    e->list_count = static_cast<std::uint8_t>(n);
    o->count = static_cast<std::uint8_t>(n);
    if (n == 0) {
        FreeOptionsRecord(e);
        UpdateSoftKey(d, empty);
        ShowEditor(d);
        return;
    }
    e->options = opt_delegApplication_create(0, d);
    d->state = EDIT_STATE_OPTIONS;
    if (e->options) ooc_send1(e->options, OPT_DELEG_START, ooc_ptr(o));
}

void OpenOptions(DialogFrame* d) {
    if (!RemoveCounter(d, kContOpenOptions, EDIT_STATE_COUNTER_GOING)) OpenOptionsNow(d);
}

void AskText(DialogFrame* d, std::uint8_t state, std::uint16_t then) {
    if (then) DialogFrame_Push(d, then);
    Command(d, EDIT_CMD_GET_TEXT);
    d->state = state;
}

// A key ended the options list, or an answer of the panel asked for the same.
void EndAfterOptionsKey(DialogFrame* d) {
    edit_delegApplication* e = E(d);
    if (e->request->copy_back) {
        AskText(d, EDIT_STATE_TEXT_REPORT, kContEndAccept);
    } else {
        DialogFrame_ReleasePanel(d);
        RemoveCounterThenEnd(d, EDIT_END_ACCEPT);
    }
}

void OnValueInOptions(DialogFrame* d, std::uint16_t v) {
    WithdrawOptions(d);
    if (v == 1) {
        ShowEditor(d);
    } else if (v == 0xFFFF) {
        DialogFrame_ReleasePanel(d);
        DialogFrame_End(d);
    } else {
        EndAfterOptionsKey(d);
    }
}

std::uint16_t TakePending(edit_delegApplication* e) {
    const std::uint16_t v = e->pending;
    e->pending = 0xFFFF;
    return v;
}

void TextChanged(DialogFrame* d, OocWord a, OocWord b) {
    edit_delegApplication* e = E(d);
    const EditDelegStart& r = *e->request;
    e->length = static_cast<std::uint16_t>(a & 0xFFFF);
    e->capacity = static_cast<std::uint16_t>(a >> 16 & 0xFFFF);
    e->value_160b = b;
    e->text = ooc_as<const ucs2_char>(b) ? ooc_as<const ucs2_char>(b) : e->text;
    e->maximum = r.unicode_capable == 1 && e->capacity <= r.maximum ? e->capacity : std::min<std::uint16_t>(r.maximum, EDIT_DELEG_TEXT_MAX);
    if (e->reporting && e->reporting_on) {
        if (e->echo > 0) --e->echo;
        else DialogFrame_Report(d, EDIT_DELEG_CHANGED, e->length, b);
    }
    e->reduced = r.unicode_capable == 1 && r.maximum <= e->capacity ? 0 : 1;
    if (e->counter_shown) {
        BuildCounter(e);
        ooc_send(d, PANELAPP_INDICATOR_2, ooc_ptr(edit_deleg_counter_indicator()), ooc_ptr(e->counter_attrs), 0);
    }
    ReturnToEditing(d);
}

void SetMaximum(DialogFrame* d, OocWord value) {
    edit_delegApplication* e = E(d);
    if (value == 0) return;
    const auto n = static_cast<std::uint16_t>(std::min<OocWord>(value, EDIT_DELEG_TEXT_MAX));
    const bool cut = e->length > n;
    if (cut && e->cursor_170a > n) e->cursor_170a = n;
    ucs2_char copy[EDIT_DELEG_TEXT_MAX + 1] = {};
    const std::uint16_t keep = std::min<std::uint16_t>(Length(e->text), n);
    if (e->text) std::memcpy(copy, e->text, keep * sizeof(ucs2_char));
    const bool was_empty = Length(e->text) == 0;
    if (e->request->text) {
        std::memset(e->request->text, 0, (EDIT_DELEG_TEXT_MAX + 1) * sizeof(ucs2_char));
        std::memcpy(e->request->text, copy, keep * sizeof(ucs2_char));
        e->text = e->request->text;
    }
    if (!was_empty) {
        e->echo = cut ? 1 : 2;
        Command(d, EDIT_CMD_145);
        Command(d, EDIT_CMD_MAXIMUM, 0, n);
        Command(d, EDIT_CMD_SET_TEXT, ooc_ptr(e->request->text));
        Command(d, EDIT_CMD_168, e->cursor_170a, e->value_170b);
    } else {
        e->echo = 1;
        Command(d, EDIT_CMD_MAXIMUM, 0, n);
        Command(d, EDIT_CMD_SET_TEXT, ooc_ptr(e->request->text));
    }
    e->request->maximum = n;
    e->maximum = n;
}

void SetTextRequest(DialogFrame* d, const ucs2_char* t) {
    edit_delegApplication* e = E(d);
    const std::uint16_t n = std::min<std::uint16_t>(Length(t), e->maximum);
    SM_Free(e->new_text);
    e->new_text = SM_AllocZeroed<ucs2_char>(e->maximum + 1u);
    if (!e->new_text) return;
    if (t) std::memcpy(e->new_text, t, n * sizeof(ucs2_char));
    DTO_CONSTRUCT rec{1, DTO_FLAG_COPY | DTO_FLAG_OWNS, static_cast<std::uint16_t>((n + 1) * sizeof(ucs2_char)),
                      e->new_text, 0};
    void* dto = ooc_new(&DTOText_Class, nullptr, ooc_ptr(&rec), 0);
    if (dto) Command(d, EDIT_CMD_SET_TEXT_OBJECT, ooc_ptr(dto), ooc_ptr(d));
    SM_Free(e->new_text);
    if (d->state == EDIT_STATE_REPORTED) ShowEditor(d);
}

void Start(DialogFrame* d, EditDelegStart* request) {
    edit_delegApplication* e = E(d);
    e->request = request;
    e->options_key_shown = 1;
    e->options_wanted = 0;
    e->length = Length(request->text);
    e->maximum = std::min<std::uint16_t>(request->maximum, EDIT_DELEG_TEXT_MAX);
    e->echo = 0;
    e->text = request->text;
    e->reporting_on = 1;
    e->reduced = request->unicode_capable == 1 ? 0 : 1;
    e->pending = 0xFFFF;
    e->counter_removed = 0;
    e->report_end = request->report_end;
    Recompute(e);
    DialogFrame_Push(d, kContEditing);
    ShowEditor(d);
}

// Continues after the counter indicator has gone.
void CounterGone(DialogFrame* d) {
    edit_delegApplication* e = E(d);
    FreeCounter(e);
    switch (DialogFrame_Pop(d)) {
        case kContOpenOptions: OpenOptionsNow(d); break;
        case kContEnd: EndWith(d, e->end_reason); break;
        case kContTerminate: DialogFrame_End(d); break;
        default: break;
    }
}

void TextDelivered(DialogFrame* d, OocWord text) {
    edit_delegApplication* e = E(d);
    const auto* t = ooc_as<const ucs2_char>(text);
    switch (d->state) {
        case EDIT_STATE_TEXT_COPY:
            CopyToBuffer(e, t);
            RemoveCounterThenEnd(d, EDIT_END_ACCEPT);
            break;
        case EDIT_STATE_TEXT_NO_COPY: RemoveCounterThenEnd(d, EDIT_END_ACCEPT); break;
        case EDIT_STATE_TEXT_REPORT:
            CopyToBuffer(e, t);
            switch (DialogFrame_Pop(d)) {
                case kContReportOption:
                    d->state = EDIT_STATE_REPORTED;
                    DialogFrame_Report(d, EDIT_DELEG_OPTION, e->chosen_option, e->reduced);
                    break;
                case kContEndAccept:
                    DialogFrame_ReleasePanel(d);
                    RemoveCounterThenEnd(d, EDIT_END_ACCEPT);
                    break;
                case kContEndAccept2: RemoveCounterThenEnd(d, EDIT_END_ACCEPT_2); break;
                default: break;
            }
            break;
        default: break;
    }
}

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord a2, OocWord) {
    edit_delegApplication* e = E(d);
    switch (event) {
        case 67: d->state = EDIT_STATE_WAITING; break;
        case 73: RemoveCounterThenEnd(d, EDIT_END_CANCEL); break;                 // 156
        case 136:                                                                  // 157 in the options
            Command(d, EDIT_CMD_147);
            WithdrawOptions(d);
            ShowEditor(d);
            break;
        case 106:                                                                  // 158
            e->options_wanted = 1;
            Command(d, EDIT_CMD_GET_ENTRIES);
            d->state = EDIT_STATE_ENTRIES;
            break;
        case 192: AskText(d, EDIT_STATE_TEXT_REPORT, kContEndAccept2); break;     // 159
        case 173: TextChanged(d, a1, a2); break;                                   // 160 while editing
        case 55:                                                                   // 160 otherwise
            e->value_160b = a2;
            if (e->reporting && e->reporting_on) {
                e->length = static_cast<std::uint16_t>(a1 & 0xFFFF);
                if (e->echo > 0) --e->echo;
                else DialogFrame_Report(d, EDIT_DELEG_CHANGED, e->length, a2);
            }
            break;
        case 94:                                                                   // 161 while editing
        case 150: {                                                                // 161 to reopen
            e->entries = ooc_as<const EditDelegEntries>(a1);
            Recompute(e);
            if (e->reporting && !e->entries_reported) {
                e->entries_reported = 1;
                DialogFrame_Report(d, EDIT_DELEG_ENTRIES_SEEN);
            }
            UpdateSoftKey(d, Empty(e));
            const bool open = event == 150 || (e->options_wanted && e->options_key_shown);
            e->options_wanted = 0;
            if (open) OpenOptions(d);
            else ReturnToEditing(d);
            break;
        }
        case 72:                                                                   // 162 before the end
        case 125: TextDelivered(d, a2); break;                                     // 162 before a report
        case 109:                                                                  // 163
            Command(d, EDIT_CMD_GET_TEXT);
            d->state = e->request->copy_back ? EDIT_STATE_TEXT_COPY : EDIT_STATE_TEXT_NO_COPY;
            break;
        case 19: OnValueInOptions(d, TakePending(e)); break;                       // 164 in the options
        case 93: {                                                                 // 164 while editing
            const std::uint16_t v = TakePending(e);
            if (v != 1 && v != 0xFFFF) Dispatch(d, 109, 0, 0, 0);
            break;
        }
        case 191: Command(d, EDIT_CMD_GET_ENTRIES); break;                          // 165
        case 57:                                                                   // 170
            if (e->reporting) DialogFrame_Report(d, EDIT_DELEG_CURSOR, e->cursor_170a);
            break;
        case 183: UpdateSoftKey(d, e->empty != 0); break;                          // 173, 174
        case 107:                                                                  // 177
            e->focused_option = 0;
            e->options_again = 1;
            e->chosen_option = 0;
            AskText(d, EDIT_STATE_TEXT_REPORT, kContReportOption);
            break;
        case 199: DialogFrame_Report(d, EDIT_DELEG_STATE, a1); break;              // 182, 183
        case 116:                                                                  // 140 before ending
        case 189: CounterGone(d); break;                                           // 140 before terminating
        default: break;
    }
}

void Configure(DialogFrame* d, std::uint8_t) {
    edit_delegApplication* e = E(d);
    EditDelegStart& r = *e->request;
    if (e->editor_entry) {
        ooc_send(d, PANELAPP_ADD_WIDGET, 0, ooc_ptr(e->editor_entry), 0);
        // The text editor panel takes its attributes and loads the modes of
        // the editor type.
        Command(d, EDP_CMD_START, ooc_ptr(e->editor_attrs));
    }
    if (r.options_at_start != 0xFF) {
        Command(d, EDIT_CMD_GET_ENTRIES);
        r.options_at_start = 0xFF;
        e->options_wanted = 1;
    }
    Command(d, EDIT_CMD_SET_TEXT, ooc_ptr(e->text));
    Command(d, EDIT_CMD_155, 0, r.command_155);
    if (e->reporting) {
        const ucs2_char* key = e->soft_key_ref ? *e->soft_key_ref : nullptr;
        if (key) Command(d, EDIT_CMD_SOFT_KEY, ooc_ptr(key));
        else Command(d, EDIT_CMD_NO_SOFT_KEY);
    } else if (r.soft_key_text) {
        Command(d, EDIT_CMD_SOFT_KEY, ooc_ptr(r.soft_key_text));
    }
    // The editor panel reports the text set above as a change: the dialog's
    // own, not the user's.
    if (e->reporting) ++e->echo;
}

// The key that opened the caller's box, pressed and released as from the
// keyboard: the panel in front, this dialog's, gives it to the editor. It
// comes after the editor's start and before the keys the keyboard has
// indicated meanwhile, which wait in the task's queue.
void TypeFirstKey(edit_delegApplication* e) {
    const std::uint16_t key = e->first_key;
    if (key == 0 || !e->editor_started) return;
    e->first_key = 0;
    PanelServer_keyboard_key(key, 1);
    PanelServer_keyboard_key(key, 0);
}

void Notified(DialogFrame* d, std::uint16_t code, OocWord a, OocWord b) {
    edit_delegApplication* e = E(d);
    const std::uint8_t s = d->state;
    switch (code) {
        case EDIT_NTF_COUNTER_GONE:
            if (s == EDIT_STATE_COUNTER_GOING) Dispatch(d, 116, 0, 0, 0);
            else if (s == EDIT_STATE_COUNTER_TERMINATE) Dispatch(d, 189, 0, 0, 0);
            break;
        case EDIT_NTF_CANCEL:
            if (s == EDIT_STATE_EDITING) Dispatch(d, 73, 0, 0, 0);
            break;
        case EDIT_NTF_157:
            if (s == EDIT_STATE_OPTIONS) Dispatch(d, 136, 0, 0, 0);
            break;
        case EDIT_NTF_OPTIONS_KEY:
            if (s == EDIT_STATE_EDITING) Dispatch(d, 106, 0, 0, 0);
            break;
        case EDIT_NTF_ACCEPT_2:
            if (s == EDIT_STATE_EDITING) Dispatch(d, 192, 0, 0, 0);
            break;
        case EDIT_NTF_CHANGED: Dispatch(d, s == EDIT_STATE_EDITING ? 173 : 55, a, b, 0); break;
        case kStartedNote:
            e->editor_started = 1;
            TypeFirstKey(e);
            break;
        case IM_NOTE_LENGTH:
            // The input method's text changed: the text widget takes its
            // copy and reports it as a change.
            Command(d, kSyncEvent);
            break;
        case EDIT_NTF_ENTRIES:
            if (s == EDIT_STATE_EDITING || s == EDIT_STATE_ENTRIES) Dispatch(d, 94, a, 0, 0);
            else if (s == EDIT_STATE_ENTRIES_REOPEN) Dispatch(d, 150, a, 0, 0);
            break;
        case EDIT_NTF_TEXT:
            if (s == EDIT_STATE_TEXT_COPY || s == EDIT_STATE_TEXT_NO_COPY) Dispatch(d, 72, 0, b, 0);
            else if (s == EDIT_STATE_TEXT_REPORT) Dispatch(d, 125, 0, b, 0);
            break;
        case EDIT_NTF_ACCEPT:
            if (s == EDIT_STATE_EDITING) Dispatch(d, 109, 0, 0, 0);
            break;
        case EDIT_NTF_VALUE:
            if (s == EDIT_STATE_OPTIONS || s == EDIT_STATE_EDITING) {
                e->pending = static_cast<std::uint16_t>(a);
                Dispatch(d, s == EDIT_STATE_OPTIONS ? 19 : 93, 0, 0, 0);
            }
            break;
        case EDIT_NTF_165: Dispatch(d, 191, 0, 0, 0); break;
        case EDIT_NTF_CURSOR:
            e->cursor_170a = a;
            e->value_170b = b & 0xFFFF;
            Dispatch(d, 57, 0, 0, 0);
            break;
        case EDIT_NTF_EMPTY:
        case EDIT_NTF_PRESENT:
            e->empty = code == EDIT_NTF_EMPTY ? 1 : 0;
            Dispatch(d, 183, 0, 0, 0);
            break;
        case EDIT_NTF_OPTION_0:
            if (s == EDIT_STATE_EDITING) Dispatch(d, 107, 0, 0, 0);
            break;
        case EDIT_NTF_STATE_0:
        case EDIT_NTF_STATE_1:
            if (s == EDIT_STATE_EDITING) Dispatch(d, 199, code == EDIT_NTF_STATE_1 ? 1 : 0, 0, 0);
            break;
        default: break;
    }
}

void TimerExpired(DialogFrame* d, std::uint8_t waited) {
    if (waited == kTimerReopen && d->state == EDIT_STATE_REOPEN_WAIT) OpenOptions(d);
}

void Cleanup(DialogFrame* d) {
    edit_delegApplication* e = E(d);
    if (e->report_end == 1) DialogFrame_Report(d, EDIT_DELEG_GONE);
    if (e->options) ooc_send0(e->options, OPT_DELEG_WITHDRAW);
    e->options = nullptr;
    FreeOptionsRecord(e);
    SM_Free(e->editor_attrs);
    SM_Free(e->editor_entry);
    FreeCounter(e);
    SM_Free(e->new_text);
}

const DialogTraits kTraits = {
    /*stack_capacity=*/4,
    /*timer=*/true,
    /*panel_states=*/1u << EDIT_STATE_EDITING,
    /*start_event=*/67,
    Dispatch,
    Configure,
    Notified,
    TimerExpired,
    Cleanup,
    /*resource=*/0,
    /*subscriptions=*/nullptr,
};

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return DialogFrame_Construct(o, &kTraits, &edit_delegApplication_Class, a1, a2, a3);
}

// Whether a forwarded request or a plain text or maximum change acts now.
bool Acts(DialogFrame* d) { return d->panel_state == SM_PANEL_OPENING || E(d)->reporting; }

OocWord Request(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    edit_delegApplication* e = E(d);
    switch (id) {
        case EDIT_DELEG_START:
        case EDIT_DELEG_START_REPORTING:
            if (d->state != EDIT_STATE_WAITING || !a1) return 0;
            e->reporting = id == EDIT_DELEG_START_REPORTING ? 1 : 0;
            if (e->reporting) e->soft_key_ref = ooc_as<const ucs2_char* const>(a2);
            Start(d, ooc_as<EditDelegStart>(a1));
            return 1;
        case EDIT_DELEG_CLOSE:
            if (d->state == EDIT_STATE_WAITING) {
                DialogFrame_End(d);
                return 1;
            }
            e->reporting_on = 0;
            if (d->state == EDIT_STATE_OPTIONS) {
                OnValueInOptions(d, TakePending(e));
                return 1;
            }
            DialogFrame_ReleasePanel(d);
            if (!e->counter_shown && !e->reporting) {
                DialogFrame_End(d);
            } else if (!RemoveCounter(d, kContTerminate, EDIT_STATE_COUNTER_TERMINATE)) {
                DialogFrame_End(d);
            }
            return 1;
        case EDIT_DELEG_REFRESH:
        case EDIT_DELEG_REFRESH_2:
            if (d->state == EDIT_STATE_OPTIONS) {
                WithdrawOptions(d);
                e->focused_option = e->last_focused;
                d->state = EDIT_STATE_REOPEN_WAIT;
                DialogFrame_StartTimer(d, 100, kTimerReopen);
            } else if (e->request) {
                UpdateSoftKey(d, Empty(e));
            }
            return 1;
        case EDIT_DELEG_SET_MAXIMUM:
            if (!e->request || !Acts(d)) return 0;
            SetMaximum(d, a1);
            return 1;
        case EDIT_DELEG_FORWARD_169:
            if (Acts(d)) Command(d, EDIT_CMD_169, a1, a2);
            return 1;
        case EDIT_DELEG_FORWARD_168:
            if (Acts(d)) Command(d, EDIT_CMD_168, a1, a2);
            return 1;
        case EDIT_DELEG_FORWARD_152:
            if (Acts(d)) Command(d, EDIT_CMD_152, a1 & 0xFF, 0);
            return 1;
        case EDIT_DELEG_FORWARD_149:
            if (Acts(d)) Command(d, EDIT_CMD_149, a1, 0);
            return 1;
        case EDIT_DELEG_SET_TEXT:
            if (!e->request || !(Acts(d) || d->state == EDIT_STATE_REPORTED)) return 0;
            SetTextRequest(d, ooc_as<const ucs2_char>(a1));
            return 1;
        case EDIT_DELEG_REOPEN:
            if (d->state != EDIT_STATE_REPORTED) return 0;
            if (e->options_again) {
                e->options_again = 0;
                Command(d, EDIT_CMD_GET_ENTRIES);
                d->state = EDIT_STATE_ENTRIES_REOPEN;
            } else {
                ShowEditor(d);
            }
            return 1;
        case EDIT_DELEG_RESUME_145:
            if (d->state != EDIT_STATE_REPORTED) return 0;
            Command(d, EDIT_CMD_145);
            ShowEditor(d);
            return 1;
        case EDIT_DELEG_RESUME:
            if (d->state != EDIT_STATE_REPORTED) return 0;
            ShowEditor(d);
            return 1;
        case EDIT_DELEG_FIRST_KEY:
            if (!e->request || a1 == 0 || a1 > 0xFFFF) return 0;
            e->first_key = static_cast<std::uint16_t>(a1);
            TypeFirstKey(e);
            return 1;
        default: return 0;
    }
}

// Answers of the options list.
OocWord OptionsAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    edit_delegApplication* e = E(d);
    if (d->state != EDIT_STATE_OPTIONS) return 0;
    switch (id) {
        case OPT_DELEG_FOCUS: e->last_focused = static_cast<std::uint8_t>(a1); return 0;
        case OPT_DELEG_CHOSEN: {
            e->options = nullptr;
            FreeOptionsRecord(e);
            const auto index = static_cast<std::uint8_t>(a1);
            e->focused_option = index;
            if (index >= e->list_count) {
                ShowEditor(d);
            } else if (e->list_kind[index] == 0) {
                e->chosen_option = e->list_index[index];
                AskText(d, EDIT_STATE_TEXT_REPORT, kContReportOption);
            } else {
                Command(d, EDIT_CMD_ENTRY, e->list_index[index]);
                ShowEditor(d);
            }
            return 0;
        }
        case OPT_DELEG_BACK:
            e->options = nullptr;
            FreeOptionsRecord(e);
            ShowEditor(d);
            return 0;
        case OPT_DELEG_KEY:
            e->options = nullptr;
            FreeOptionsRecord(e);
            EndAfterOptionsKey(d);
            return 0;
        default: return 0;
    }
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {CM_TIMER_EXPIRY, DialogFrame_TimerExpired},
    {EDIT_DELEG_START, Request},
    {EDIT_DELEG_START_REPORTING, Request},
    {EDIT_DELEG_CLOSE, Request},
    {EDIT_DELEG_REFRESH, Request},
    {EDIT_DELEG_REFRESH_2, Request},
    {EDIT_DELEG_SET_MAXIMUM, Request},
    {EDIT_DELEG_FORWARD_169, Request},
    {EDIT_DELEG_FORWARD_168, Request},
    {EDIT_DELEG_FORWARD_152, Request},
    {EDIT_DELEG_FORWARD_149, Request},
    {EDIT_DELEG_SET_TEXT, Request},
    {EDIT_DELEG_REOPEN, Request},
    {EDIT_DELEG_RESUME_145, Request},
    {EDIT_DELEG_RESUME, Request},
    {EDIT_DELEG_FIRST_KEY, Request},
    {OPT_DELEG_CHOSEN, OptionsAnswer},
    {OPT_DELEG_BACK, OptionsAnswer},
    {OPT_DELEG_KEY, OptionsAnswer},
    {OPT_DELEG_FOCUS, OptionsAnswer},
    {0, nullptr},
};

}  // namespace

const PANEL_DEFINITION edit_deleg_panel = {kChildren, kMap, 0x143};
const PANEL_CHILD_ENTRY* edit_deleg_counter_indicator() { return indicator_descriptor(INDICATOR_EDITOR_COUNTER); }

const OocClass edit_delegApplication_Class = {&edit_delegApplication_Class, &PanelApp_Class, kEvents, 25,
                                              sizeof(edit_delegApplication), "edit_delegApplication"};

void* edit_delegApplication_create(OocWord, void* caller) {
    return DialogFrame_Create(&edit_delegApplication_Class, 0, caller);
}
