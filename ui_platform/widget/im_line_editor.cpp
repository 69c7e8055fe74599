// The one-line editor's keeper (see im_line_editor.h).
#include "im_line_editor.h"

#include <algorithm>

#include "im_abstr.h"
#include "im_editor_panel.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "panel_server.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_editor.h"
#include "wgt_label.h"

namespace {

// Turns the panel's events into calls on the text editor panel next to this widget and mirrors the
// typed text. KeysEvent stores what arrives before the start; Start packs it into one attribute
// list and sends it with the start command. After that the text model behind the editor panel is
// the source and the text here is a copy, so the events that report text or length run Sync first.
// The editor panel, its text model and its input method are looked up through the parent on each
// use, not cached. Changes to the copy go through Copy, which keeps limit, terminator, length and
// label in step.
struct LineEditorKeys {
    CoreWidget core;
    std::uint16_t maximum;
    std::uint16_t length;
    std::uint16_t type;
    std::uint8_t started;
    OocWord prompt;
    OocWord clear_label, back_label;
    AttrWord attributes[6];
    ucs2_char text[LINE_EDITOR_MAX + 1];
};

// The text editor panel's command that sets the input method's text.
constexpr std::uint16_t kEditorSetText = 174;

// The cast works because the CoreWidget is the first member, so widget and keeper share one
// address.
LineEditorKeys* K(void* o) { return static_cast<LineEditorKeys*>(o); }
Panel* ParentOf(void* o) { return static_cast<Panel*>(K(o)->core.parent); }
void Notify(void* o, OocWord code, OocWord a) {
    panel_notify_owner(ParentOf(o), static_cast<std::uint16_t>(code), a, 0, 0);
}

Panel* EditorPanel(void* o) { return edp_find(ParentOf(o), LINE_EDITOR_PANEL); }
void* TextModel(void* o) { return edp_text_model(EditorPanel(o)); }
void* InputMethod(void* o) { return edp_input_method(EditorPanel(o)); }
void ToEditor(void* o, std::uint16_t code, OocWord a) { edp_command(EditorPanel(o), code, a); }

// The text label shows the copy; the right soft key, when it changes with
// the text, reads clear or back.
void Show(void* o) {
    // Runs after each change of the copy and when the key labels arrive. Without a parent there is
    // nothing to draw on. While clear_label is 0 the right soft key is left alone, so a panel that
    // never sends the labels keeps its own key text.
    LineEditorKeys* k = K(o);
    Panel* p = ParentOf(o);
    if (!p) return;
    if (void* label = panel_child_by_id(p, LINE_EDITOR_TEXT)) {
        ooc_send2(label, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(k->text));
        CoreWidget_SetDirty(label, 1);
    }
    if (void* key = k->clear_label ? panel_child_by_id(p, LINE_EDITOR_RIGHT) : nullptr) {
        ooc_send2(key, WGT_SET_ATTRIBUTE, ATTR_TEXT, k->length ? k->clear_label : k->back_label);
        CoreWidget_SetDirty(key, 1);
    }
    PanelServer_relayout();
}
// A copy of at most the limit's units, shown.
void Copy(void* o, const ucs2_char* t) {
    LineEditorKeys* k = K(o);
    std::uint16_t n = 0;
    // Null text counts as empty. Longer text is cut: with a limit of 3, "abcd" is stored as "abc"
    // with length 3. The terminator always fits, because maximum never exceeds LINE_EDITOR_MAX and
    // the buffer has one unit more.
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
    // Without a text model the copy stays as it was, and the caller reports that.
    if (void* model = TextModel(o)) Copy(o, ooc_as<const ucs2_char>(ooc_send0(model, VE_GET_TEXT)));
}
void SetText(void* o, const ucs2_char* t) {
    Copy(o, t);
    // Sends the stored copy, not t, so the editor gets the same cut text the label shows. Before
    // the start only the copy changes; Start hands it over later.
    if (K(o)->started && InputMethod(o)) ToEditor(o, kEditorSetText, ooc_ptr(K(o)->text));
}

// The text editor panel started with the editor's attributes; the text
// given so far goes into its input method.
void Start(void* o, std::uint16_t type, std::uint16_t case_mode) {
    LineEditorKeys* k = K(o);
    AttrWord* a = k->attributes;
    // Word 0 is the count and includes itself. The long attribute takes two words, its head and
    // then the prompt, so the list ends at n = 6 and fills attributes exactly; one more attribute
    // needs a larger array.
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

// The character before the cursor deleted by the input method's own clear
// key (pressed and released).
void DeleteBack(void* o) {
    // Neither the copy nor the label changes here; both keep the old text until the next Sync.
    void* method = InputMethod(o);
    if (!method) return;
    // The multi-tap method takes its clear key under its own event. The test is for that exact
    // class; any other class gets the general soft key event.
    const std::uint16_t event = widget_class_of(method) == &MULTILIM_Class ? MT_CLEAR_KEY : IM_SOFT_KEY;
    ooc_send2(method, event, KEY_CLEAR, KEY_EV_PRESS);
    ooc_send2(method, event, KEY_CLEAR, KEY_EV_RELEASE);
}

OocWord KeysConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    // a2 must point to the child's panel entry. The last-entry flag is stripped so that the base
    // class gets the bare zone.
    ooc_send_super(&LineEditorKeys_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id,
                   ooc_ptr(e->attributes));
    LineEditorKeys* k = K(o);
    k->maximum = LINE_EDITOR_MAX;
    k->length = 0;
    k->type = 0;
    k->started = 0;
    k->prompt = 0;
    k->clear_label = k->back_label = 0;
    k->text[0] = 0;
    return ooc_ptr(o);
}

OocWord KeysEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    LineEditorKeys* k = K(o);
    switch (id) {
    case LINE_EDITOR_LIMIT:
        // The minimum is taken before narrowing, so 65541 becomes 40 and does not wrap to 5. Text
        // already held is not cut again, and the editor learns the limit only at the start.
        k->maximum = static_cast<std::uint16_t>(std::min<OocWord>(a1, LINE_EDITOR_MAX));
        break;
    case LINE_EDITOR_SET_TEXT: SetText(o, ooc_as<const ucs2_char>(a1)); break;
    case LINE_EDITOR_PROMPT: k->prompt = a1; break;
    case LINE_EDITOR_START: Start(o, static_cast<std::uint16_t>(a1), static_cast<std::uint16_t>(a2)); break;
    case LINE_EDITOR_TYPE: k->type = static_cast<std::uint16_t>(a1); break;
    case LINE_EDITOR_START_CASE: Start(o, k->type, static_cast<std::uint16_t>(a1)); break;
    case LINE_EDITOR_OK:
        Sync(o);
        // The application gets a pointer to the keeper's own buffer, whose content changes with
        // the next Copy.
        Notify(o, a1, ooc_ptr(k->text));
        break;
    case LINE_EDITOR_SYNC:
        Sync(o);
        Notify(o, a1, k->length);
        break;
    case LINE_EDITOR_CLEAR: DeleteBack(o); break;
    case LINE_EDITOR_CLEAR_LABEL:
        k->clear_label = a1;
        k->back_label = a2;
        Show(o);
        break;
    case LINE_EDITOR_CLEAR_OR_BACK:
        // The sync comes first because length is otherwise that of the last copy. With "a" typed,
        // the length is 1 and the key deletes; once the model is empty, the next press finds 0 and
        // reports a1.
        Sync(o);
        if (k->length == 0 || !InputMethod(o))
            Notify(o, a1, 0);
        else
            DeleteBack(o);
        break;
    default: return 0;
    }
    return 1;
}

// An event needs a row here as well as its case in KeysEvent.
const OocEvent kKeysEvents[] = {
    {OOC_CONSTRUCT, KeysConstruct},
    {LINE_EDITOR_LIMIT, KeysEvent},
    {LINE_EDITOR_SET_TEXT, KeysEvent},
    {LINE_EDITOR_PROMPT, KeysEvent},
    {LINE_EDITOR_START, KeysEvent},
    {LINE_EDITOR_OK, KeysEvent},
    {LINE_EDITOR_SYNC, KeysEvent},
    {LINE_EDITOR_CLEAR, KeysEvent},
    {LINE_EDITOR_TYPE, KeysEvent},
    {LINE_EDITOR_START_CASE, KeysEvent},
    {LINE_EDITOR_CLEAR_OR_BACK, KeysEvent},
    {LINE_EDITOR_CLEAR_LABEL, KeysEvent},
    {0, nullptr},
};

}  // namespace

namespace {

constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;
// One action per request: the same code goes on to the editor panel, with the arguments taken from
// the request.
#define TO_EDITOR(c) const PanelActionWord kToEditor_##c[] = {pa_head(LINE_EDITOR_PANEL, c, PA_LAST | kFromR), 0, 0, 0};
TO_EDITOR(98) TO_EDITOR(100) TO_EDITOR(184) TO_EDITOR(186) TO_EDITOR(188) TO_EDITOR(190) TO_EDITOR(194)
#undef TO_EDITOR

}  // namespace

// Relies on the array TO_EDITOR made for the same number, so a new request code must be added to
// both lists.
#define MODE(c) {c, UI_KIND_EVENT, kToEditor_##c}
const PANEL_MAP_ENTRY line_editor_mode_map[] = {
    MODE(98), MODE(100), MODE(184), MODE(186), MODE(188), MODE(190), MODE(194), {0, 0, nullptr},
};
#undef MODE

const WidgetClass LineEditorKeys_Class = {
    {&LineEditorKeys_Class.base, &CoreWidget_Class.base, kKeysEvents, 12, sizeof(LineEditorKeys), "LineEditorKeys"},
    nullptr, nullptr, 0, 0, nullptr};
