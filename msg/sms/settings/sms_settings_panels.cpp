// The settings application's panels: the wait panel, which shows nothing
// and takes the end key, and the number and name editors: the prompt
// above the text the user types, the two soft keys.
//
// An editor panel holds the text editor panel (text model, input mode
// manager, the input method of the editor type) and an invisible widget
// that takes the application's commands for it: the limit (0xFD) and the
// prompt (0xF6) wait until the attribute command (0x154) starts the text
// editor panel with the editor type (11 numbers: digits, and '*' and '#'
// stepping through '*', '+', 'p', 'w' and '#'; 2 letters by multi-tap),
// the maximum, the prompt and the case mode; the text (0x106 or 0xF9) is
// put into the input method, at once when it runs, else once it has
// started. The keys the map leaves go to the input method.
//
// Its reports: the left soft key gives OK with the text typed (0xFF, the
// UCS-2 text, which lives as long as the panel); the right soft key back
// (0xFE); the clear key takes the character before the cursor back; the
// end key 0xF4; in the number editor up and down the two
// searches (0x124, 0x125), and the text's length (0x100) after each
// change, which the application asks for (SMSSETT_CMD_SYNC) when the input
// method reports one.
#include <algorithm>

#include "im_abstr.h"
#include "im_editor_panel.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "panel.h"
#include "panel_server.h"
#include "sms_settings.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_editor.h"
#include "wgt_label.h"

extern const WidgetClass SmsSettEditorKeys_Class;

namespace {

// The one-line editors' layout: the prompt and the text centred one above
// the other, the two soft keys.
constexpr std::uint16_t kLayout = 0x1C5;
constexpr std::uint16_t kPromptZone = 0x02, kTextZone = 0x03, kLeftZone = 21, kRightZone = 25;
constexpr std::uint16_t kCentred = 4;
constexpr std::uint16_t kChildText = 3;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument
constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;

// The editor types and case modes of the two editors.
constexpr std::uint16_t kNumberType = 11, kNameType = 2;
constexpr std::uint16_t kNumberCase = 0, kNameCase = 2;  // the name in sentence case
// The text editor panel's command that sets the input method's text.
constexpr std::uint16_t kEditorSetText = 174;

// ---- The editor's keys widget ----

constexpr unsigned kCapacity = std::max(SMSSETT_NUMBER_MAX, SMSSETT_NAME_MAX);
struct EditorKeys {
    CoreWidget core;
    std::uint16_t maximum;
    std::uint16_t length;
    std::uint8_t started;
    OocWord prompt;
    AttrWord attributes[6];
    ucs2_char text[kCapacity + 1];
};

// Its events (the map's actions).
constexpr std::uint16_t kLimitEvent = 0x7F40;   // (limit)
constexpr std::uint16_t kTextEvent = 0x7F41;    // (UCS-2 text)
constexpr std::uint16_t kPromptEvent = 0x7F42;  // (prompt text)
constexpr std::uint16_t kStartEvent = 0x7F43;   // (editor type, case mode)
constexpr std::uint16_t kOkEvent = 0x7F44;
constexpr std::uint16_t kSyncEvent = 0x7F45;
constexpr std::uint16_t kClearEvent = 0x7F46;

EditorKeys* K(void* o) { return static_cast<EditorKeys*>(o); }
Panel* ParentOf(void* o) { return static_cast<Panel*>(K(o)->core.parent); }
void Notify(void* o, std::uint16_t code, OocWord a) { panel_notify_owner(ParentOf(o), code, a, 0, 0); }

Panel* EditorPanel(void* o) { return edp_find(ParentOf(o), SMSSETT_CHILD_EDITOR); }
void* TextModel(void* o) { return edp_text_model(EditorPanel(o)); }
void* InputMethod(void* o) { return edp_input_method(EditorPanel(o)); }
void ToEditor(void* o, std::uint16_t code, OocWord a) { edp_command(EditorPanel(o), code, a); }

// The text label shows the copy.
void Show(void* o) {
    Panel* p = ParentOf(o);
    if (void* label = p ? panel_child_by_id(p, kChildText) : nullptr) {
        ooc_send2(label, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(K(o)->text));
        CoreWidget_SetDirty(label, 1);
        PanelServer_relayout();
    }
}
// A copy of at most the limit's units, shown.
void Copy(void* o, const ucs2_char* t) {
    EditorKeys* k = K(o);
    std::uint16_t n = 0;
    while (t && t[n] && n < k->maximum) {
        k->text[n] = t[n];
        ++n;
    }
    k->text[n] = 0;
    k->length = n;
    Show(o);
}
// The copy of the text model's text, taken again.
void Sync(void* o) {
    if (void* model = TextModel(o)) Copy(o, ooc_as<const ucs2_char>(ooc_send0(model, VE_GET_TEXT)));
}
void SetText(void* o, const ucs2_char* t) {
    Copy(o, t);
    if (K(o)->started && InputMethod(o)) ToEditor(o, kEditorSetText, ooc_ptr(K(o)->text));
}

// The text editor panel started with the editor's attributes; the text
// given so far goes into its input method.
void Start(void* o, std::uint16_t type, std::uint16_t case_mode) {
    EditorKeys* k = K(o);
    AttrWord* a = k->attributes;
    unsigned n = 1;
    a[n++] = attr_short(0xC049, type);
    a[n++] = attr_short(0xC04A, k->maximum);
    a[n++] = attr_long(0x302D);
    a[n++] = k->prompt;
    a[n++] = attr_short(0xC04D, case_mode);
    a[0] = n;
    ToEditor(o, EDP_CMD_START, ooc_ptr(a));
    k->started = 1;
    if (InputMethod(o)) ToEditor(o, kEditorSetText, ooc_ptr(k->text));
}

// The clear key: the character before the cursor deleted by the input
// method's own clear key (pressed and released).
void DeleteBack(void* o) {
    void* method = InputMethod(o);
    if (!method) return;
    const std::uint16_t event = widget_class_of(method) == &MULTILIM_Class ? MT_CLEAR_KEY : IM_SOFT_KEY;
    ooc_send2(method, event, KEY_CLEAR, KEY_EV_PRESS);
    ooc_send2(method, event, KEY_CLEAR, KEY_EV_RELEASE);
}

OocWord KeysConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&SmsSettEditorKeys_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id,
                   ooc_ptr(e->attributes));
    EditorKeys* k = K(o);
    k->maximum = kCapacity;
    k->length = 0;
    k->started = 0;
    k->prompt = 0;
    k->text[0] = 0;
    return ooc_ptr(o);
}

OocWord KeysEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    EditorKeys* k = K(o);
    switch (id) {
    case kLimitEvent: k->maximum = static_cast<std::uint16_t>(std::min<OocWord>(a1, kCapacity)); break;
    case kTextEvent: SetText(o, ooc_as<const ucs2_char>(a1)); break;
    case kPromptEvent: k->prompt = a1; break;
    case kStartEvent: Start(o, static_cast<std::uint16_t>(a1), static_cast<std::uint16_t>(a2)); break;
    case kOkEvent:
        Sync(o);
        Notify(o, SMSSETT_NTF_OK, ooc_ptr(k->text));
        break;
    case kSyncEvent:
        Sync(o);
        Notify(o, SMSSETT_NTF_VALUE, k->length);
        break;
    case kClearEvent: DeleteBack(o); break;
    default: return 0;
    }
    return 1;
}

const OocEvent kKeysEvents[] = {
    {OOC_CONSTRUCT, KeysConstruct}, {kLimitEvent, KeysEvent}, {kTextEvent, KeysEvent}, {kPromptEvent, KeysEvent},
    {kStartEvent, KeysEvent},       {kOkEvent, KeysEvent},    {kSyncEvent, KeysEvent}, {kClearEvent, KeysEvent},
    {0, nullptr},
};

}  // namespace

const WidgetClass SmsSettEditorKeys_Class = {
    {&SmsSettEditorKeys_Class.base, &CoreWidget_Class.base, kKeysEvents, 8, sizeof(EditorKeys), "SmsSettEditorKeys"},
    nullptr, nullptr, 0, 0, nullptr};

namespace {

// ---- The maps ----

constexpr std::uint16_t kChildBackground = 1, kChildPrompt = 2, kChildLeft = 4, kChildRight = 5;
constexpr std::uint16_t kChildKeys = SMSSETT_CHILD_KEYS;

#define SET_TEXT(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT};
SET_TEXT(kSetLeft, kChildLeft)
#undef SET_TEXT
#define TO_KEYS(name, event) const PanelActionWord name[] = {pa_head(kChildKeys, event, PA_LAST | kFromR), 0, 0, 0};
TO_KEYS(kLimit, kLimitEvent)
TO_KEYS(kText, kTextEvent)
TO_KEYS(kOkKey, kOkEvent)
TO_KEYS(kSync, kSyncEvent)
TO_KEYS(kClearKey, kClearEvent)
#undef TO_KEYS
// The prompt: the label above the text shows it, the editor keeps it for
// its start.
const PanelActionWord kPrompt[] = {
    pa_head(kChildPrompt, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT,
    pa_head(kChildKeys, kPromptEvent, PA_LAST | kFromR), 0, 0, 0,
};
const PanelActionWord kStartNumber[] = {pa_head(kChildKeys, kStartEvent, PA_LAST | PA_TWO), kNumberType, kNumberCase};
const PanelActionWord kStartName[] = {pa_head(kChildKeys, kStartEvent, PA_LAST | PA_TWO), kNameType, kNameCase};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_END_KEY, PA_LAST | PA_NONE)};
const PanelActionWord kSearch1[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_SEARCH_1, PA_LAST | PA_NONE)};
const PanelActionWord kSearch2[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_SEARCH_2, PA_LAST | PA_NONE)};
// The input panel's requests that replace the input mode go on to the text
// editor panel, whose map gives them to the mode manager.
#define TO_EDITOR(c) const PanelActionWord kToEditor_##c[] = {pa_head(SMSSETT_CHILD_EDITOR, c, PA_LAST | kFromR), 0, 0, 0};
TO_EDITOR(98) TO_EDITOR(100) TO_EDITOR(184) TO_EDITOR(186) TO_EDITOR(188) TO_EDITOR(190) TO_EDITOR(194)
#undef TO_EDITOR
#define MODE(c) {c, UI_KIND_EVENT, kToEditor_##c}

const PANEL_MAP_ENTRY kWaitMap[] = {
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const PANEL_MAP_ENTRY kNumberMap[] = {
    {SMSSETT_CMD_LIMIT, UI_KIND_COMMAND, kLimit},
    {SMSSETT_CMD_NUMBER, UI_KIND_COMMAND, kText},
    {SMSSETT_CMD_PROMPT, UI_KIND_COMMAND, kPrompt},
    {SMSSETT_CMD_SOFT_KEY, UI_KIND_COMMAND, kSetLeft},
    {SMSSETT_CMD_SECOND_KEY, UI_KIND_COMMAND, kNothing},
    {SMSSETT_CMD_SEARCH, UI_KIND_COMMAND, kNothing},
    {SMSSETT_CMD_ATTRIBUTES, UI_KIND_COMMAND, kStartNumber},
    {SMSSETT_CMD_SYNC, UI_KIND_COMMAND, kSync},
    MODE(98), MODE(100), MODE(184), MODE(186), MODE(188), MODE(190), MODE(194),
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOkKey},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kClearKey},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kSearch1},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kSearch2},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const PANEL_MAP_ENTRY kNameMap[] = {
    {SMSSETT_CMD_LIMIT, UI_KIND_COMMAND, kLimit},
    {SMSSETT_CMD_PROMPT, UI_KIND_COMMAND, kPrompt},
    {SMSSETT_CMD_NAME, UI_KIND_COMMAND, kText},
    {SMSSETT_CMD_ATTRIBUTES, UI_KIND_COMMAND, kStartName},
    {SMSSETT_CMD_SOFT_KEY, UI_KIND_COMMAND, kSetLeft},
    {SMSSETT_CMD_SYNC, UI_KIND_COMMAND, kSync},
    MODE(98), MODE(100), MODE(184), MODE(186), MODE(188), MODE(190), MODE(194),
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOkKey},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kClearKey},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
#undef MODE

const ucs2_char kEmpty[] = {0};
const AttrWord kBackgroundAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kPromptAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kTextAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SMSSETT_TXT_OPTIONS))};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SMSSETT_TXT_BACK))};
// The text editor panel takes no zone of its own; the label under the
// prompt shows what it holds.
const PANEL_CHILD_ENTRY kEditorChildren[] = {
    {kChildBackground, 0, &LabelWidget_Class.base, 0, 0, kBackgroundAttrs, nullptr, 0},
    {kChildPrompt, 0, &LabelWidget_Class.base, kPromptZone, 0, kPromptAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone, 0, kTextAttrs, nullptr, 0},
    {kChildLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kLeftAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone, 0, kRightAttrs, nullptr, 0},
    {SMSSETT_CHILD_EDITOR, 0, &Panel_Class.base, 0, 0, nullptr, &text_editor_panel, 0},
    {kChildKeys, 0, &SmsSettEditorKeys_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION smssett_wait_panel = {nullptr, kWaitMap, 0x1C1};
const PANEL_DEFINITION smssett_number_panel = {kEditorChildren, kNumberMap, kLayout};
const PANEL_DEFINITION smssett_name_panel = {kEditorChildren, kNameMap, kLayout};
