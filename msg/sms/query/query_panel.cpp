// The query panel: the header, the prompt, the text field, the two search
// choices (shown while an empty text may be fetched from the phonebook),
// the character counter, the two soft keys and a background that takes
// what the others leave. The editor is added as a child on the first open.
//
// The text field holds what the user types and shows it, up to the
// editor's maximum, and reports every change as the new length (0x9F). A
// text, an address or a number is typed through the editor's input method
// (letters by multi-tap, in the case the input mode starts with; a number
// in the phone number mode, where repeated presses of '*' step through
// '*', '+', 'p' and 'w'), whose text the field copies after each of its
// changes (report 6, which the delegate answers with 0x7F13); a password
// takes the digits, '*' and '#' into the field itself. Digits, '*', '#'
// and '+' typed on the PC keyboard go in at the end.
// Its keys: the left soft key accepts the text (0x9E), the send key accepts
// it by the alternative choice (0xA3); the right soft key takes the last
// character back and goes back (0x9D) on an empty text; the clear key does
// the same but leaves (0xA7) on an empty text; the end key leaves (0x9C);
// up and down pick the first (0xA1) and second (0xA0) search choice while
// they are shown. A long press of '0' makes the '0' it typed a '+', a long
// press of the clear key empties the text. A password (editor kind 23) shows a '*' for each
// character, and what was typed is wiped when the panel goes.
#include "query_deleg.h"

#include <algorithm>

#include "im_abstr.h"
#include "im_editor_panel.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "panel.h"
#include "panel_server.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_editor.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

constexpr std::uint16_t kLayout = 0x1C5;
constexpr std::uint16_t kHeaderZone = 0x01, kPromptZone = 0x02, kFieldZone = 0x03, kSearch1Zone = 0x04,
                        kSearch2Zone = 0x05, kCounterZone = 0x06, kLeftZone = 21, kRightZone = 25;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument
constexpr std::uint16_t kTxtSearch = 0x0AD8, kTxtOk = 2774;
constexpr std::uint16_t kCentred = 4, kRight = 2;

// ---- The text field ----

constexpr std::uint16_t kFieldKey = 0x7F10;      // (key code)
constexpr std::uint16_t kFieldCommand = 0x7F11;  // (command code, value)
// The keys the field takes beyond the digits, '*' and '#'.
constexpr std::uint16_t kKeyEnd = 0xE002, kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeySend = 0xE005,
                        kKeyClear = 0xE006, kKeyUp = 0xE007, kKeyDown = 0xE008;
constexpr std::uint16_t kPcBase = 0xA000;
// The long presses the panel gives the field, under codes of their own.
constexpr std::uint16_t kLongZero = 0x7F20, kLongClear = 0x7F21;

struct QueryField {
    LabelWidget base;
    std::uint16_t maximum;
    std::uint16_t length;
    std::uint8_t search_shown;
    std::uint8_t masked;
    std::uint8_t by_method;  // the editor's input method takes the keys
    std::uint8_t number;     // a number query (editor kind 11)
    ucs2_char text[QUERY_EDITOR_MAX + 1];
    ucs2_char shown[QUERY_EDITOR_MAX + 1];  // the masked form of a password
};

QueryField* F(void* o) { return static_cast<QueryField*>(o); }
Panel* PanelOf(void* o) { return static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent); }
void Notify(void* o, std::uint16_t code, OocWord value) { panel_notify_owner(PanelOf(o), code, value, 0, 0); }

// Stores over a secret that the compiler may not drop as dead.
void Wipe(ucs2_char* p, unsigned n) {
    volatile ucs2_char* v = p;
    for (unsigned i = 0; i < n; ++i) v[i] = 0;
}

const ucs2_char* Shown(QueryField* f) {
    if (!f->masked) return f->text;
    for (unsigned i = 0; i < f->length; ++i) f->shown[i] = '*';
    f->shown[f->length] = 0;
    return f->shown;
}

void Show(void* o) {
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(Shown(F(o))));
    CoreWidget_SetDirty(o, 1);
    PanelServer_relayout();
}

void Changed(void* o) {
    Show(o);
    Notify(o, QUERY_NTF_LENGTH, F(o)->length);
}

// ---- The editor's input method ----
//
// A text, an address or a number is typed through the text editor panel
// the delegate adds (child 9): its input method takes the keys in the
// modes of the editor kind (letters by multi-tap; for a number the phone
// number mode with its '*' row), and the field keeps a copy of the text
// model's text, which it shows and answers. A password the field types
// itself.

bool TakesMethod(AttrWord kind) {
    return kind == QUERY_EDITOR_TEXT || kind == QUERY_EDITOR_ADDRESS || kind == QUERY_EDITOR_NUMBER;
}

Panel* EditorPanel(void* o) { return edp_find(PanelOf(o), QUERY_CHILD_EDITOR); }
void* TextModel(void* o) { return edp_text_model(EditorPanel(o)); }
void* InputMethod(void* o) { return F(o)->by_method ? edp_input_method(EditorPanel(o)) : nullptr; }
void ToEditor(void* o, std::uint16_t code, OocWord a) { edp_command(EditorPanel(o), code, a); }
// The text editor panel's command that sets the input method's text.
constexpr std::uint16_t kEditorSetText = 174;

// The copy of the text model's text taken again, at most the maximum;
// true when it differs from the copy before.
bool Sync(void* o) {
    QueryField* f = F(o);
    void* model = InputMethod(o) ? TextModel(o) : nullptr;
    if (!model) return false;
    const auto* t = ooc_as<const ucs2_char>(ooc_send0(model, VE_GET_TEXT));
    bool changed = false;
    std::uint16_t n = 0;
    while (t && t[n] && n < f->maximum) {
        changed = changed || n >= f->length || f->text[n] != t[n];
        f->text[n] = t[n];
        ++n;
    }
    changed = changed || n != f->length;
    if (n < f->length) Wipe(f->text + n, f->length - n);
    f->text[n] = 0;
    f->length = n;
    return changed;
}

// The character before the cursor deleted by the input method's own clear
// key (pressed and released).
void DeleteBack(void* method) {
    const std::uint16_t event = widget_class_of(method) == &MULTILIM_Class ? MT_CLEAR_KEY : IM_SOFT_KEY;
    ooc_send2(method, event, KEY_CLEAR, KEY_EV_PRESS);
    ooc_send2(method, event, KEY_CLEAR, KEY_EV_RELEASE);
}

// The text the query starts with, cut to the maximum.
void SetText(void* o, const ucs2_char* text) {
    QueryField* f = F(o);
    f->length = 0;
    while (text && text[f->length] && f->length < f->maximum) {
        f->text[f->length] = text[f->length];
        ++f->length;
    }
    f->text[f->length] = 0;
    if (InputMethod(o)) ToEditor(o, kEditorSetText, ooc_ptr(f->text));
    Show(o);
}

// The editor's attribute list: the maximum (0xC04A) and the prompt (0x302D)
// the prompt label shows.
void Start(void* o, const AttrWord* attrs) {
    QueryField* f = F(o);
    if (!attrs) return;
    const AttrWord words = attrs[0];
    for (AttrWord i = 1; i < words && i <= 16;) {
        const AttrWord w = attrs[i];
        const auto tag = static_cast<std::uint16_t>(w >> 16);
        // The tag tells a two-word entry, not the value: editor kind 2 or
        // a maximum of 2 are one-word entries.
        if (!attr_is_short(tag)) {
            if (i + 1 >= words) break;
            if (tag == 0x302D) {
                Panel* p = PanelOf(o);
                if (void* prompt = p ? panel_child_by_id(p, QUERY_CHILD_PROMPT) : nullptr) {
                    ooc_send2(prompt, WGT_SET_ATTRIBUTE, ATTR_TEXT, attrs[i + 1]);
                    CoreWidget_SetDirty(prompt, 1);
                }
            }
            i += 2;
            continue;
        }
        if (tag == 0xC04A) f->maximum = std::min<std::uint16_t>(static_cast<std::uint16_t>(w & 0xFFFF), QUERY_EDITOR_MAX);
        if (tag == 0xC049) {
            f->masked = (w & 0xFFFF) == QUERY_EDITOR_PASSWORD ? 1 : 0;
            f->by_method = TakesMethod(w & 0xFFFF) ? 1 : 0;
            f->number = (w & 0xFFFF) == QUERY_EDITOR_NUMBER ? 1 : 0;
        }
        ++i;
    }
    if (f->length > f->maximum) {
        f->length = f->maximum;
        f->text[f->length] = 0;
    }
    // The text editor panel started with the same list: the editor takes
    // the maximum and the case mode, the mode manager the editor kind's
    // modes; the text so far goes into its input method.
    if (f->by_method) {
        ToEditor(o, EDP_CMD_START, ooc_ptr(attrs));
        if (InputMethod(o)) ToEditor(o, kEditorSetText, ooc_ptr(f->text));
    }
    Show(o);
}

void Type(void* o, ucs2_char c) {
    QueryField* f = F(o);
    if (f->length >= f->maximum) return;
    f->text[f->length++] = c;
    f->text[f->length] = 0;
    Changed(o);
}

// The last character taken back; on an empty text `empty` is reported.
void Back(void* o, std::uint16_t empty) {
    QueryField* f = F(o);
    void* method = InputMethod(o);
    if (method) Sync(o);
    if (f->length == 0) {
        Notify(o, empty, 0);
        return;
    }
    if (method) {
        DeleteBack(method);
        Sync(o);
    } else {
        f->text[--f->length] = 0;
    }
    Changed(o);
}

// The map's result for a key the field leaves: the panel offers it to its
// children, the text editor panel's input method among them.
constexpr OocWord kNotTaken = 3;

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    QueryField* f = F(o);
    const auto key = static_cast<std::uint16_t>(a1);
    const bool method = InputMethod(o) != nullptr;
    if ((key >= '0' && key <= '9') || key == '*' || key == '#') {
        if (method) return kNotTaken;
        Type(o, key);
        return 1;
    }
    // A number's held '0' is the field's: the method typed the '0'.
    if (method && key == kLongZero && !f->number) return kNotTaken;
    if (method && (key == kKeyLeft || key == kKeySend || key == kLongClear || key == kLongZero)) Sync(o);
    switch (key) {
    case kKeyLeft: Notify(o, QUERY_NTF_ACCEPT, ooc_ptr(f->text)); break;
    case kKeySend: Notify(o, QUERY_NTF_ACCEPT_OTHER, ooc_ptr(f->text)); break;
    case kKeyRight: Back(o, QUERY_NTF_BACK); break;
    case kKeyClear: Back(o, QUERY_NTF_LEFT_2); break;
    case kKeyEnd: Notify(o, QUERY_NTF_LEFT, 0); break;
    case kKeyUp:
        if (f->search_shown) Notify(o, QUERY_NTF_SEARCH, 0);
        break;
    case kKeyDown:
        if (f->search_shown) Notify(o, QUERY_NTF_SEARCH_FIRST, 0);
        break;
    case kLongZero:
        if (f->length > 0 && f->text[f->length - 1] == '0') {
            f->text[f->length - 1] = '+';
            Changed(o);
        } else {
            Type(o, '+');
        }
        if (method) ToEditor(o, kEditorSetText, ooc_ptr(f->text));
        break;
    case kLongClear:
        if (f->length > 0) {
            Wipe(f->text, f->length);
            f->length = 0;
            if (method) ToEditor(o, kEditorSetText, ooc_ptr(f->text));
            Changed(o);
        }
        break;
    default: break;
    }
    // Every key the panel gives the field stops there.
    return 1;
}

// A character typed on the PC keyboard: the key information record of the
// key 0xA000 plus the character.
OocWord PcKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* info = ooc_as<const PS_KEY_INFO>(a1);
    if (!info || info->key < kPcBase) return 1;
    const auto c = static_cast<ucs2_char>(info->key - kPcBase);
    if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+') {
        if (InputMethod(o)) {
            // At the end of the text, the input method's text set again.
            Sync(o);
            Type(o, c);
            ToEditor(o, kEditorSetText, ooc_ptr(F(o)->text));
        } else {
            Type(o, c);
        }
    }
    return 1;
}

OocWord Command(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    switch (static_cast<std::uint16_t>(a1)) {
    case EDP_CMD_START: Start(o, ooc_as<const AttrWord>(a2)); break;
    case QUERY_CMD_TEXT: SetText(o, ooc_as<const ucs2_char>(a2)); break;
    case QUERY_CMD_SHOW_SEARCH: F(o)->search_shown = 1; break;
    case QUERY_CMD_HIDE_SEARCH: F(o)->search_shown = 0; break;
    case QUERY_CMD_SYNC:
        // The input method reports its text, also when it starts: only a
        // change is shown and reported (an empty start text reported as a
        // change would show the search choices before anything was typed).
        if (InputMethod(o) && Sync(o)) Changed(o);
        break;
    default: break;
    }
    return 1;
}

OocWord FieldConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// The creation attributes come back with a reload: the field's own text
// stays.
OocWord Reload(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

constexpr std::uint16_t kPcKeyEvent = 0x7F12;

const OocEvent kFieldEvents[] = {
    {OOC_CONSTRUCT, FieldConstruct}, {WGT_RELOAD, Reload},       {OOC_FINALIZE, Finalize}, {kFieldKey, Key},
    {kPcKeyEvent, PcKey},            {kFieldCommand, Command}, {0, nullptr},
};

}  // namespace

// It draws as the label it extends.
const WidgetClass QueryField_Class = {
    {&QueryField_Class.base, &LabelWidget_Class.base, kFieldEvents, 6, sizeof(QueryField), "QueryField"},
    LabelWidget_Class.defaults, LabelWidget_Class.draw, LabelWidget_Class.flags, LabelWidget_Class.style_count,
    LabelWidget_Class.styles};

namespace {

OocWord FieldConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&QueryField_Class.base, o, id, a1, a2, a3);
    QueryField* f = F(o);
    f->maximum = QUERY_EDITOR_MAX;
    f->length = 0;
    f->search_shown = 0;
    f->masked = 0;
    f->by_method = 0;
    f->number = 0;
    f->text[0] = 0;
    f->shown[0] = 0;
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(f->text));
    return r;
}

OocWord Reload(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&QueryField_Class.base, o, id, a1, a2, a3);
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(Shown(F(o))));
    return r;
}

// The panel has closed: nothing typed stays behind in freed memory.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    QueryField* f = F(o);
    Wipe(f->text, QUERY_EDITOR_MAX + 1);
    Wipe(f->shown, QUERY_EDITOR_MAX + 1);
    f->length = 0;
    return ooc_send_super(&QueryField_Class.base, o, id, a1, a2, a3);
}

// ---- The map ----

#define SET_TEXT(name, child)                                                                          \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, \
                                    ATTR_TEXT};
SET_TEXT(kSetHeader, QUERY_CHILD_HEADER)
SET_TEXT(kSetSecondLabel, QUERY_CHILD_RIGHT)
#undef SET_TEXT
const PanelActionWord kSetCounter[] = {pa_head(QUERY_CHILD_COUNTER, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
#define SHOWN(name, child, value) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, value};
SHOWN(kShowLeft, QUERY_CHILD_LEFT, 1)
SHOWN(kHideLeft, QUERY_CHILD_LEFT, 0)
#undef SHOWN
// The search choices, and the field told whether up and down pick them.
#define SEARCH(name, value, code)                                                     \
    const PanelActionWord name[] = {                                                  \
        pa_head(QUERY_CHILD_SEARCH_1, WGT_SET_ATTRIBUTE, PA_TWO), ATTR_SHOWN, value,  \
        pa_head(QUERY_CHILD_SEARCH_2, WGT_SET_ATTRIBUTE, PA_TWO), ATTR_SHOWN, value,  \
        pa_head(QUERY_CHILD_FIELD, kFieldCommand, PA_LAST | PA_TWO), code, 0};
SEARCH(kHideSearch, 0, QUERY_CMD_HIDE_SEARCH)
SEARCH(kShowSearch, 1, QUERY_CMD_SHOW_SEARCH)
#undef SEARCH
#define TO_FIELD(name, code)                                                                                   \
    const PanelActionWord name[] = {pa_head(QUERY_CHILD_FIELD, kFieldCommand, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), \
                                    0, code};
TO_FIELD(kText, QUERY_CMD_TEXT)
TO_FIELD(kStart, EDP_CMD_START)
TO_FIELD(kSync, QUERY_CMD_SYNC)
#undef TO_FIELD
#define KEY(name, key) const PanelActionWord name[] = {pa_head(QUERY_CHILD_FIELD, kFieldKey, PA_LAST | PA_ONE), key};
KEY(kKey0, '0') KEY(kKey1, '1') KEY(kKey2, '2') KEY(kKey3, '3') KEY(kKey4, '4') KEY(kKey5, '5') KEY(kKey6, '6')
KEY(kKey7, '7') KEY(kKey8, '8') KEY(kKey9, '9') KEY(kKeyStar, '*') KEY(kKeyHash, '#')
KEY(kKeyLeftSoft, kKeyLeft) KEY(kKeyRightSoft, kKeyRight) KEY(kKeySendKey, kKeySend) KEY(kKeyClearKey, kKeyClear)
KEY(kKeyEndKey, kKeyEnd) KEY(kKeyUpKey, kKeyUp) KEY(kKeyDownKey, kKeyDown) KEY(kKeyLongZero, kLongZero)
KEY(kKeyLongClear, kLongClear)
#undef KEY
const PanelActionWord kPcKey[] = {pa_head(QUERY_CHILD_FIELD, kPcKeyEvent, PA_LAST | PA_FROM_A | PA_FROM_B | PA_FROM_C),
                                  0, 0, 0};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
// The PC keyboard's characters the field can take, under the mask of a
// press of 0xA000 plus the character.
const std::uint16_t kPcCharacters[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#', '+', 0};

#define PRESS(key, actions) {static_cast<std::uint16_t>((key) | UI_KEY_PRESS), UI_KIND_EVENT, actions}

const PANEL_MAP_ENTRY kMap[] = {
    {QUERY_CMD_HEADER, UI_KIND_COMMAND, kSetHeader},
    {QUERY_CMD_SECOND_LABEL, UI_KIND_COMMAND, kSetSecondLabel},
    {QUERY_CMD_COUNTER, UI_KIND_COMMAND, kSetCounter},
    {QUERY_CMD_TEXT_PRESENT, UI_KIND_COMMAND, kShowLeft},
    {QUERY_CMD_TEXT_EMPTY, UI_KIND_COMMAND, kHideLeft},
    {QUERY_CMD_HIDE_SEARCH, UI_KIND_COMMAND, kHideSearch},
    {QUERY_CMD_SHOW_SEARCH, UI_KIND_COMMAND, kShowSearch},
    {QUERY_CMD_TEXT, UI_KIND_COMMAND, kText},
    {EDP_CMD_START, UI_KIND_COMMAND, kStart},
    {QUERY_CMD_SYNC, UI_KIND_COMMAND, kSync},
    {QUERY_CMD_THIRD, UI_KIND_COMMAND, kNothing},
    PRESS('0', kKey0), PRESS('1', kKey1), PRESS('2', kKey2), PRESS('3', kKey3), PRESS('4', kKey4),
    PRESS('5', kKey5), PRESS('6', kKey6), PRESS('7', kKey7), PRESS('8', kKey8), PRESS('9', kKey9),
    PRESS('*', kKeyStar), PRESS('#', kKeyHash),
    PRESS(kKeyLeft, kKeyLeftSoft), PRESS(kKeyRight, kKeyRightSoft), PRESS(kKeySend, kKeySendKey),
    PRESS(kKeyClear, kKeyClearKey), PRESS(kKeyEnd, kKeyEndKey), PRESS(kKeyUp, kKeyUpKey), PRESS(kKeyDown, kKeyDownKey),
    {'0' | UI_KEY_PRESS, UI_KIND_KEY_LONG, kKeyLongZero},
    {kKeyClear | UI_KEY_PRESS, UI_KIND_KEY_LONG, kKeyLongClear},
    {kPcBase | UI_KEY_PRESS, UI_KIND_CODE_SET, kPcCharacters},
    {0, UI_KIND_EVENT | PANEL_MAP_LAST, kPcKey},
    {0, 0, nullptr},
};
#undef PRESS

const ucs2_char kEmpty[] = {0};
const AttrWord kHeaderAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kPromptAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kFieldAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtOk))};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kSearchAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtSearch)), attr_short(ATTR_SHOWN, 0)};
const AttrWord kCounterAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kRight)};
const AttrWord kBackgroundAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {QUERY_CHILD_BACKGROUND, 0, &LabelWidget_Class.base, 0, 0, kBackgroundAttrs, nullptr, 0},
    {QUERY_CHILD_HEADER, 0, &LabelWidget_Class.base, kHeaderZone, 0, kHeaderAttrs, nullptr, 0},
    {QUERY_CHILD_PROMPT, 0, &LabelWidget_Class.base, kPromptZone, 0, kPromptAttrs, nullptr, 0},
    {QUERY_CHILD_FIELD, 0, &QueryField_Class.base, kFieldZone, 0, kFieldAttrs, nullptr, 0},
    {QUERY_CHILD_SEARCH_1, 0, &LabelWidget_Class.base, kSearch1Zone, 0, kSearchAttrs, nullptr, 0},
    {QUERY_CHILD_SEARCH_2, 0, &LabelWidget_Class.base, kSearch2Zone, 0, kSearchAttrs, nullptr, 0},
    {QUERY_CHILD_COUNTER, 0, &LabelWidget_Class.base, kCounterZone, 0, kCounterAttrs, nullptr, 0},
    {QUERY_CHILD_LEFT, 0, &ButtonWidget_Class.base, kLeftZone, 0, kLeftAttrs, nullptr, 0},
    {QUERY_CHILD_RIGHT, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kRightAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION query_deleg_panel = {kChildren, kMap, kLayout};
