// The entry field of the code and number entry panels.
#include "query_entry_field.h"

#include "panel.h"
#include "panel_server.h"
#include "query_number_panel.h"

namespace {

// Holds what is typed on the code and number entry panels and keeps the display in step with it.
// Keys arrive through Key and panel commands through Command; both change the typed buffer, the
// limits or the flags, and Show then rebuilds the visible text and the soft key labels from that
// state. Results go to the panel's owner through Notify, which for a confirmed or sent entry
// carries the address of the typed buffer itself. The number class inherits the code class's
// handlers and differs by its kind, which is tested wherever the two panels behave differently.
QueryEntryField* F(void* o) { return static_cast<QueryEntryField*>(o); }

// The soft keys' labels: "OK", "Clear" while something is typed, "Back"
// with nothing typed (none where the back key is refused).
constexpr std::uint16_t kTextOk = 2774, kTextClear = 2734, kTextBack = 2731;
const ucs2_char kNothing[] = {0};

// Stores over a secret that the compiler may not drop as dead.
void Wipe(ucs2_char* p, unsigned n) {
    volatile ucs2_char* v = p;
    for (unsigned i = 0; i < n; ++i) v[i] = 0;
}

Panel* PanelOf(void* o) { return static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent); }

void SetText(void* o, std::uint16_t child, const ucs2_char* text) {
    Panel* p = PanelOf(o);
    void* w = p ? panel_child_by_id(p, child) : nullptr;
    // A panel without this child, or a field without a panel, is passed over, so callers need not
    // check first.
    if (!w) return;
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(text));
    CoreWidget_SetDirty(w, 1);
}

// A text that cannot be a code: it holds '*' or '#', or is longer than
// the code the entry was given.
bool PhoneNumber(const QueryEntryField* f) {
    // Without the send key command the answer is no at any length, so a plain code entry stays
    // masked.
    if (!f->send_key) return false;
    // The two limits can differ: after lengths 8 and then 0, maximum is 20 and code_length still
    // 8, so the ninth digit turns the entry into a phone number.
    if (f->count > f->code_length) return true;
    for (unsigned i = 0; i < f->count; ++i) {
        if (f->typed[i] == '*' || f->typed[i] == '#') return true;
    }
    return false;
}

// The shown text and the soft keys after every change.
void Show(void* o) {
    QueryEntryField* f = F(o);
    const bool clear = f->kind == QUERY_FIELD_NUMBER || PhoneNumber(f);
    // All 21 units are cleared first. As count is at most 20, the last unit stays zero and ends
    // the text, and no unmasked digit survives a change back to masking.
    Wipe(f->shown, QUERY_CODE_CAPACITY + 1);
    // The whole text is rebuilt because one key can change how every earlier digit shows, in
    // either direction.
    for (unsigned i = 0; i < f->count; ++i) f->shown[i] = clear ? f->typed[i] : '*';
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(f->shown));
    CoreWidget_SetDirty(o, 1);
    // The text's extent changes with it: the panel is laid out again, or an
    // entry that began empty keeps the empty one and shows nothing.
    PanelServer_relayout();
    const std::uint16_t left = f->kind == QUERY_FIELD_NUMBER ? QUERY_NUMBER_CHILD_LEFT : QUERY_CODE_CHILD_LEFT;
    const std::uint16_t right = f->kind == QUERY_FIELD_NUMBER ? QUERY_NUMBER_CHILD_RIGHT : QUERY_CODE_CHILD_RIGHT;
    SetText(o, left, f->left_shown ? f->left_text : kNothing);
    // Typed text wins over no_back: the key still reads "Clear" then, and goes blank only once the
    // entry is empty.
    const ucs2_char* r = f->count ? TEXT_ID(kTextClear) : f->no_back ? kNothing : TEXT_ID(kTextBack);
    SetText(o, right, f->right_shown ? r : kNothing);
}

void Empty(void* o) {
    QueryEntryField* f = F(o);
    Wipe(f->typed, QUERY_CODE_CAPACITY + 1);
    f->count = 0;
    Show(o);
}

void Notify(void* o, std::uint16_t code, OocWord value) { panel_notify_owner(PanelOf(o), code, value, 0, 0); }

void Type(void* o, ucs2_char c) {
    QueryEntryField* f = F(o);
    // A full entry drops the key without a report. Since maximum never exceeds 20, typed[20] is
    // left as the terminator.
    if (f->count >= f->maximum) return;
    f->typed[f->count++] = c;
    Show(o);
}

// The last digit taken back; with nothing typed the back key.
void Back(void* o) {
    QueryEntryField* f = F(o);
    if (f->count == 0) {
        if (!f->no_back) Notify(o, QUERY_CODE_NOTIFY_BACK, 0);
        return;
    }
    // The unit is zeroed as well as uncounted, because owners read typed as a zero-terminated
    // text.
    f->typed[--f->count] = 0;
    Show(o);
}

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    QueryEntryField* f = F(o);
    const auto key = static_cast<std::uint16_t>(a1);
    if (key >= '0' && key <= '9') {
        Type(o, key);
    } else if (key == '*' || key == '#') {
        // Command stores send_key without looking at the kind, so the kind is tested here too: a
        // code entry needs send_key for these two keys, a number entry needs tones.
        if ((f->send_key && f->kind == QUERY_FIELD_CODE) || (f->tones && f->kind == QUERY_FIELD_NUMBER)) Type(o, key);
    } else {
        switch (key) {
        case QUERY_KEY_LEFT:
            // There is no minimum length: confirming with nothing typed reports an empty text,
            // which the owner must expect. A hidden left key reports nothing.
            if (f->left_shown)
                Notify(o, f->kind == QUERY_FIELD_NUMBER ? QUERY_NUMBER_NOTIFY_ENTERED : QUERY_CODE_NOTIFY_ENTERED,
                       ooc_ptr(f->typed));
            break;
        case QUERY_KEY_RIGHT:
            // Hiding the right soft key disables it as well, while the clear key goes on working.
            if (f->right_shown) Back(o);
            break;
        case QUERY_KEY_CLEAR: Back(o); break;
        case QUERY_KEY_END:
            if (!f->no_leave) Notify(o, QUERY_CODE_NOTIFY_LEAVE, 0);
            break;
        case QUERY_KEY_SEND:
            if (f->send_key && f->kind == QUERY_FIELD_CODE) Notify(o, QUERY_CODE_NOTIFY_SEND, ooc_ptr(f->typed));
            break;
        default: break;
        }
    }
    // Every key the panel gives the field stops there: nothing behind an
    // entry takes its keys.
    return 1;
}

void Limit(void* o, OocWord value) {
    QueryEntryField* f = F(o);
    // 0 and values above 20 both become 20; 8 stays 8.
    const unsigned n = value == 0 || value > QUERY_CODE_CAPACITY ? QUERY_CODE_CAPACITY : static_cast<unsigned>(value);
    // 0 widens the entry but keeps the last real code length, which PhoneNumber compares against.
    if (value != 0) f->code_length = static_cast<std::uint8_t>(n);
    f->maximum = static_cast<std::uint8_t>(n);
    if (f->count > n) {
        // Digits beyond a shortened limit are erased, not just uncounted: with n = 8 this clears
        // units 8 to 20, 13 in all.
        Wipe(f->typed + n, QUERY_CODE_CAPACITY + 1 - n);
        f->count = static_cast<std::uint8_t>(n);
    }
    Show(o);
}

void Initial(void* o, const ucs2_char* text) {
    QueryEntryField* f = F(o);
    Wipe(f->typed, QUERY_CODE_CAPACITY + 1);
    f->count = 0;
    // A null text leaves the entry empty. Copying stops at the current maximum, so a limit raised
    // afterwards does not bring back what was cut.
    for (unsigned i = 0; text && text[i] && f->count < f->maximum; ++i) {
        const ucs2_char c = text[i];
        // Other characters are skipped, not refused: "+49 12" becomes "4912" without tones and
        // "+4912" with them. The tones command must therefore come before the text.
        const bool tone = f->tones && (c == '*' || c == '#' || c == 'p' || c == 'w' || c == '+' || (c >= 'A' && c <= 'D'));
        if ((c >= '0' && c <= '9') || tone) f->typed[f->count++] = c;
    }
    Show(o);
}

OocWord Command(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    QueryEntryField* f = F(o);
    switch (static_cast<std::uint16_t>(a1)) {
    case QUERY_CODE_CMD_MAX_LENGTH: Limit(o, a2); break;
    case QUERY_CODE_CMD_PROMPT:
        SetText(o, f->kind == QUERY_FIELD_NUMBER ? QUERY_NUMBER_CHILD_PROMPT : QUERY_CODE_CHILD_PROMPT,
                query_field_text(a2));
        break;
    case QUERY_CODE_CMD_CLEAR: Empty(o); break;
    case QUERY_CODE_CMD_SEND_KEY:
        f->send_key = 1;
        // Digits already typed may now count as a phone number, so the text is built again.
        Show(o);
        break;
    case QUERY_CODE_CMD_NO_BACK:
        f->no_back = 1;
        Show(o);
        break;
    case QUERY_CODE_CMD_NO_LEAVE: f->no_leave = 1; break;
    case QUERY_NUMBER_CMD_TEXT: Initial(o, ooc_as<const ucs2_char>(a2)); break;
    case QUERY_NUMBER_CMD_TONES:
        if (f->kind == QUERY_FIELD_NUMBER) f->tones = 1;
        break;
    case QUERY_NUMBER_CMD_LEFT_TEXT:
        // 0 restores "OK" here, because query_field_text would take it as text id 0.
        f->left_text = a2 ? query_field_text(a2) : TEXT_ID(kTextOk);
        Show(o);
        break;
    case QUERY_NUMBER_CMD_LEFT_FLAGS:
        f->left_shown = a2 ? 1 : 0;
        Show(o);
        break;
    case QUERY_NUMBER_CMD_RIGHT_FLAGS:
        f->right_shown = a2 ? 1 : 0;
        Show(o);
        break;
    default: break;
    }
    return 1;
}

// Sets only the field's own state and leaves the soft key widgets alone; the constructors attach
// the shown buffer afterwards.
void Reset(QueryEntryField* f, std::uint8_t kind) {
    Wipe(f->typed, QUERY_CODE_CAPACITY + 1);
    Wipe(f->shown, QUERY_CODE_CAPACITY + 1);
    f->left_text = TEXT_ID(kTextOk);
    f->kind = kind;
    f->count = 0;
    f->maximum = QUERY_CODE_CAPACITY;
    f->code_length = QUERY_CODE_CAPACITY;
    f->send_key = f->tones = f->no_back = f->no_leave = 0;
    f->left_shown = f->right_shown = 1;
}

OocWord CodeConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The class is named outright rather than taken from the object: this also runs for number
    // fields, whose own superclass is this one.
    const OocWord r = ooc_send_super(&QueryCodeField_Class.base, o, id, a1, a2, a3);
    Reset(F(o), QUERY_FIELD_CODE);
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(F(o)->shown));
    return r;
}

OocWord NumberConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&QueryNumberField_Class.base, o, id, a1, a2, a3);
    // The inherited constructor has just set the kind to code, so this reset has to follow it.
    Reset(F(o), QUERY_FIELD_NUMBER);
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(F(o)->shown));
    return r;
}

// The creation attributes come back with a reload: the field's own text
// stays.
OocWord Reload(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&QueryCodeField_Class.base, o, id, a1, a2, a3);
    ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(F(o)->shown));
    return r;
}

// The panel has closed: nothing typed stays behind in freed memory.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    QueryEntryField* f = F(o);
    // The wipe comes before the superclass call, after which the object's memory can no longer be
    // relied on.
    Wipe(f->typed, QUERY_CODE_CAPACITY + 1);
    Wipe(f->shown, QUERY_CODE_CAPACITY + 1);
    f->count = 0;
    if (query_entry_field_closing_for_test) query_entry_field_closing_for_test(f);
    return ooc_send_super(&QueryCodeField_Class.base, o, id, a1, a2, a3);
}

// The class record below gives the number of entries without the terminator, 5 here; a new handler
// must raise it too.
const OocEvent kCodeEvents[] = {
    {OOC_CONSTRUCT, CodeConstruct}, {OOC_FINALIZE, Finalize}, {WGT_RELOAD, Reload},
    {QUERY_FIELD_KEY, Key},         {QUERY_FIELD_COMMAND, Command}, {0, nullptr},
};
const OocEvent kNumberEvents[] = {{OOC_CONSTRUCT, NumberConstruct}, {0, nullptr}};

}  // namespace

// Both draw as the label they extend.
const WidgetClass QueryCodeField_Class = {
    {&QueryCodeField_Class.base, &LabelWidget_Class.base, kCodeEvents, 5, sizeof(QueryEntryField), "QueryCodeField"},
    LabelWidget_Class.defaults, LabelWidget_Class.draw, LabelWidget_Class.flags, LabelWidget_Class.style_count,
    LabelWidget_Class.styles};
const WidgetClass QueryNumberField_Class = {
    {&QueryNumberField_Class.base, &QueryCodeField_Class.base, kNumberEvents, 1, sizeof(QueryEntryField),
     "QueryNumberField"},
    LabelWidget_Class.defaults, LabelWidget_Class.draw, LabelWidget_Class.flags, LabelWidget_Class.style_count,
    LabelWidget_Class.styles};

void (*query_entry_field_closing_for_test)(const QueryEntryField*) = nullptr;

const ucs2_char* query_field_text(OocWord value) {
    // Small numbers are ids and anything else is taken as an address, so 0 gives the text with id
    // 0, not null.
    if (value < TEXT_ID_COUNT) return TEXT_ID(static_cast<std::uint16_t>(value));
    return ooc_as<const ucs2_char>(value);
}
