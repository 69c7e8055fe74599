// C_Dialog, C_ListDialog with its model and item panels, C_NoteDialog, and
// the dialogs' panel descriptors.
#include "opl_dialog.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "WidgetRIP.h"
#include "host/fatal.h"
#include "pnl_list.h"
#include "text.h"
#include "wgt_label.h"
#include "wgt_misc.h"
#include "wgt_scrollbar.h"

#define CL_CHECK(expr, text) ((expr) ? true : (::host::assert_report(text, __FILE__, __LINE__), false))

namespace {

// In these tables a head with kFromR is followed by three argument words, a head with PA_ONE by
// one and a head with PA_NONE by none. PA_LAST marks the final action of a list. A new action must
// keep the word count that its flags announce.
constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;
constexpr std::uint16_t kAny = UI_KIND_EVENT;
constexpr std::uint16_t kPressed = UI_KEY_PRESS;
constexpr std::uint16_t kReleased = UI_KEY_RELEASE;
constexpr std::uint16_t kButtonPress = 0x7270;
constexpr std::uint16_t kClicked = 54;
constexpr std::uint16_t kTextBack = 2731, kTextSelect = 2776;
constexpr std::uint16_t ATTR_SHOWN_FLAG = 0xC012, ATTR_ACTIVE_FLAG = 0xC013, ATTR_RIP = 0xC0A2;

// ---- The list dialog's event map ----

#define REPORT(name, code) const PanelActionWord k##name[] = {pa_head(PA_NOTIFY, code, PA_LAST | kFromR), 0, 0, 0};
REPORT(Report445, DLG_EVENT_BACK) REPORT(Report443, DLG_EVENT_LEFT) REPORT(Report444, DLG_EVENT_RIGHT)
REPORT(Report459, DLG_EVENT_NEED) REPORT(Report460, DLG_EVENT_TAKEN) REPORT(Report461, DLG_EVENT_DONE)
REPORT(Report464, DLG_EVENT_RELEASED) REPORT(Report462, DLG_EVENT_FOCUS) REPORT(Report453, DLG_EVENT_LEFT_KEY)
REPORT(Report454, DLG_EVENT_RIGHT_KEY) REPORT(Report446, DLG_EVENT_SEND)
REPORT(Report244, NOTE_EVENT_BACK) REPORT(Report254, NOTE_EVENT_KEY)
#undef REPORT
const PanelActionWord kBackAndPass[] = {pa_head(PA_NOTIFY_0, DLG_EVENT_BACK, kFromR), 0, 0, 0,
                                        pa_head(PA_OFFER, 0, PA_LAST | kFromR), 0, 0, 0};
// The key only presses the button and is then offered on. DLG_EVENT_RIGHT itself is reported by
// the map row for kClicked from the right child.
const PanelActionWord kPressRightAndPass[] = {pa_head(DLG_CHILD_RIGHT, kButtonPress, PA_NONE),
                                              pa_head(PA_OFFER, 0, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kPressLeft[] = {pa_head(DLG_CHILD_LEFT, kButtonPress, PA_LAST | PA_NONE)};
// The notification is the third step. C_ListDialog::OnNotification turns it into a result only
// while the key-absorbing child has ATTR_ABSORB at 0, see SetPassKeys.
const PanelActionWord kDigit[] = {pa_head(DLG_CHILD_ABSORB_KEYS, ABSORB_QUERY, kFromR), 0, 0, 0,
                                  pa_head(PA_OFFER, 0, kFromR), 0, 0, 0,
                                  pa_head(PA_NOTIFY, DLG_EVENT_DIGIT, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kListUp[] = {pa_head(DLG_CHILD_LIST, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), static_cast<OocWord>(-1)};
const PanelActionWord kListDown[] = {pa_head(DLG_CHILD_LIST, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), 1};
const PanelActionWord kReleaseAndAsk[] = {pa_head(PA_OFFER, 0, kFromR), 0, 0, 0,
                                          pa_head(DLG_CHILD_ABSORB_RELEASE, ABSORB_QUERY, PA_LAST | kFromR), 0, 0, 0};

#define DIGIT(c) {static_cast<std::uint16_t>((c) | kPressed), kAny, kDigit}
#define RELEASE(c) {static_cast<std::uint16_t>((c) | kReleased), kAny, kReleaseAndAsk}
// The last real row carries PANEL_MAP_LAST in its second field, so a row added to the map belongs
// before it.
const PANEL_MAP_ENTRY kListDialogMap[] = {
    {0xE006 | kPressed, kAny, kBackAndPass},
    {0xE002 | kReleased, kAny, kBackAndPass},
    {0xE004 | kPressed, kAny, kPressRightAndPass},
    {0xE003 | kPressed, kAny, kPressLeft},
    {kClicked, DLG_CHILD_LEFT, kReport443},
    {kClicked, DLG_CHILD_RIGHT, kReport444},
    DIGIT('0'), DIGIT('1'), DIGIT('2'), DIGIT('3'), DIGIT('4'), DIGIT('5'), DIGIT('6'), DIGIT('7'), DIGIT('8'),
    DIGIT('9'), DIGIT('#'), DIGIT('*'),
    {LIST_CODE_NEED, kAny, kReport459},
    {LIST_CODE_TAKEN, kAny, kReport460},
    {LIST_CODE_DONE, kAny, kReport461},
    {LIST_CODE_RELEASED, kAny, kReport464},
    {LIST_CODE_FOCUS, kAny, kReport462},
    {0xE00D | kPressed, kAny, kReport453},
    {0xE00E | kPressed, kAny, kReport454},
    {0xE007 | kPressed, kAny, kListUp},
    {0xE008 | kPressed, kAny, kListDown},
    RELEASE(0xE003), RELEASE(0xE004), RELEASE(0xE005), RELEASE(0xE006), RELEASE(0xE007), RELEASE(0xE008),
    RELEASE(0xE00D), RELEASE(0xE00E), RELEASE('#'), RELEASE('0'), RELEASE('1'), RELEASE('2'), RELEASE('3'),
    RELEASE('4'), RELEASE('5'), RELEASE('6'), RELEASE('7'), RELEASE('8'), RELEASE('9'),
    {0xE005 | kPressed, kAny | PANEL_MAP_LAST, kReport446},
    {0, 0, nullptr},
};
#undef DIGIT
#undef RELEASE
// The first five rows: the default map of a dialog made dynamic.
const PANEL_MAP_ENTRY kDialogDefaultMap[] = {
    {0xE006 | kPressed, kAny, kBackAndPass},
    {0xE002 | kReleased, kAny, kBackAndPass},
    {0xE004 | kPressed, kAny, kPressRightAndPass},
    {0xE003 | kPressed, kAny, kPressLeft},
    {kClicked, static_cast<std::uint16_t>(DLG_CHILD_LEFT | PANEL_MAP_LAST), kReport443},
    {0, 0, nullptr},
};

// ---- The list dialog's children ----

const AttrWord kRipCreation[] = {2, attr_short(ATTR_RIP, 4)};
// The first word counts all the words of the record, itself included. A short attribute packs id
// and value into one word, giving 2 here; a long one takes its value from the word after it,
// giving 3 for the button texts below.
const AttrWord kAbsorbCreation[] = {2, attr_short(ATTR_ABSORB, 1)};
const AttrWord kListCreation[] = {3, attr_short(LIST_ATTR_SCROLL_MODE, 1), attr_short(LIST_ATTR_WINDOWED, 0)};
const AttrWord kRightCreation[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTextBack))};
const AttrWord kLeftCreation[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTextSelect))};
const PANEL_DEFINITION kListPanel1 = {nullptr, nullptr, 222};
const PANEL_DEFINITION kListPanel2 = {nullptr, nullptr, 240};

// Both child tables come from this one macro and differ only in the definition given to the list
// child, so the child ids stay the same for either descriptor. The last row carries
// PANEL_ZONE_LAST in its zone.
#define CHILDREN(name, list)                                                                                     \
    const PANEL_CHILD_ENTRY name[] = {                                                                           \
        {144, 0, &WidgetRIP_Class.base, 0, 0, kRipCreation, nullptr, 0},                                         \
        {DLG_CHILD_TITLE, 0, &WidgetLA_Class.base, 0, 0, nullptr, nullptr, 0},                                   \
        {DLG_CHILD_SCROLLBAR, 0, &ScrollbarWidget_Class.base, 33, 0, nullptr, nullptr, 0},                       \
        {DLG_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25, 0, kRightCreation, nullptr, 0},                       \
        {DLG_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, kLeftCreation, nullptr, 0},                         \
        {DLG_CHILD_LIST, 0, &ListPanel_Class.base, 30, 0, kListCreation, &(list), 0},                            \
        {DLG_CHILD_ABSORB_RELEASE, 0, &AbsorbWidget_Class.base, 0, 0, kAbsorbCreation, nullptr, 0},              \
        {DLG_CHILD_ABSORB_KEYS, 0, &AbsorbWidget_Class.base, PANEL_ZONE_LAST, 0, kAbsorbCreation, nullptr, 0},   \
    };
CHILDREN(kDialogChildren1, kListPanel1)
CHILDREN(kDialogChildren2, kListPanel2)
#undef CHILDREN
constexpr std::uint16_t kListDialogLayout = 0x143;
const PANEL_DEFINITION kListDialog1 = {kDialogChildren1, kListDialogMap, kListDialogLayout};
const PANEL_DEFINITION kListDialog2 = {kDialogChildren2, kListDialogMap, kListDialogLayout};

// ---- The note panel ----

const PanelActionWord kNotePress[] = {pa_head(1, kButtonPress, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kNoteMap[] = {
    {0xE006 | kPressed, kAny, kReport244},
    {0xE002 | kReleased, kAny, kReport244},
    {0xE004 | kPressed, kAny, kNotePress},
    {kClicked, static_cast<std::uint16_t>(1 | PANEL_MAP_LAST), kReport254},
    {0, 0, nullptr},
};
// The texts are 0 at creation; C_NoteDialog::OnOpened puts in the real ones.
const AttrWord kNoteButtonCreation[] = {3, attr_long(ATTR_TEXT), 0};
const AttrWord kNoteLabelCreation[] = {3, attr_long(ATTR_TEXT), 0};
// C_NoteDialog::OnOpened looks these children up by their zones, 25 and 111, so a changed zone has
// to be changed there too.
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {1, 0, &ButtonWidget_Class.base, 25, 0, kNoteButtonCreation, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 111 | PANEL_ZONE_LAST, 0, kNoteLabelCreation, nullptr, 0},
};
const PANEL_DEFINITION kNotePanel = {kNoteChildren, kNoteMap, 0x180};

// The label creation records of the title and the counter (WidgetLA items).
const PANEL_CHILD_ENTRY kTitleLabel = {5, 0, &LabelWidget_Class.base, 15, 0, nullptr, nullptr, 0};
// Title and counter are added to the same title widget with the same zone 15; their ids, 5 and 33,
// tell them apart.
const PANEL_CHILD_ENTRY kCounterLabel = {33, 0, &LabelWidget_Class.base, 15, 0, nullptr, nullptr, 0};

const ucs2_char kEmptyText[] = {0};

}  // namespace

// ---- C_ListDialogModel ----

C_ListDialogModel::C_ListDialogModel(const ucs2_char** texts, const C_String& title, std::int16_t selection,
                                     std::int32_t kind)
    : m_Texts(texts), m_Selection(selection), m_Kind(kind), m_Title(title) {}
// The table is kept by address and not copied, so it must live as long as the model uses it.
C_ListDialogModel::C_ListDialogModel(const C_ListEntry* entries, const C_String& title, std::int16_t selection,
                                     std::int32_t kind)
    : m_Entries(entries), m_Selection(selection), m_Kind(kind), m_Title(title) {}
C_ListDialogModel::C_ListDialogModel(const C_ListEntry2* entries, const C_String& title, std::int16_t selection,
                                     std::int32_t kind)
    : m_Entries2(entries), m_Selection(selection), m_Kind(kind), m_Title(title) {}

// Counts up to the terminator, an entry with a null text or a null pointer in a plain text array.
// Hidden entries are counted too; without a table the answer is 0.
int C_ListDialogModel::Count() const {
    int n = 0;
    if (m_Entries) while (m_Entries[n].text) ++n;
    else if (m_Texts) while (m_Texts[n]) ++n;
    else if (m_Entries2) while (m_Entries2[n].text) ++n;
    return n;
}
bool C_ListDialogModel::Shown(int i) const {
    if (m_Entries) return m_Entries[i].shown != 0;
    if (m_Entries2) return m_Entries2[i].shown != 0;
    return true;
}
// A plain text has no value of its own, so its index serves as one.
std::int16_t C_ListDialogModel::Value(int i) const {
    if (m_Entries) return m_Entries[i].value;
    if (m_Entries2) return m_Entries2[i].value;
    return static_cast<std::int16_t>(i);
}
const ucs2_char* C_ListDialogModel::Text(int i) const {
    if (m_Entries) return m_Entries[i].text;
    if (m_Entries2) return m_Entries2[i].text;
    return m_Texts ? m_Texts[i] : nullptr;
}
const ucs2_char* C_ListDialogModel::Text2(int i) const { return m_Entries2 ? m_Entries2[i].text2 : nullptr; }

// Turns an entry's value into its place among the shown entries. With values 10, 20 and 30 and the
// second entry hidden, 30 gives 1, since the hidden one takes no place, and 20 gives -1. The value
// -1 stands for the first shown entry.
int C_ListDialogModel::PositionOf(std::int16_t value) const {
    const int n = Count();
    int position = 0;
    for (int i = 0; i < n; ++i) {
        if (!Shown(i)) continue;
        if (value == -1 || Value(i) == value) return position;
        ++position;
    }
    return -1;
}

// The way back from a place in the list to a table index: with the second of three entries hidden,
// position 1 gives index 2. A position past the shown entries gives -1.
int C_ListDialogModel::IndexAt(int position) const {
    const int n = Count();
    for (int i = 0, p = 0; i < n; ++i) {
        if (!Shown(i)) continue;
        if (p++ == position) return i;
    }
    return -1;
}

// ---- C_Dialog ----

C_Dialog::C_Dialog(C_PanelApp* application, const PANEL_DEFINITION* descriptor) : C_IPCPanel(application, descriptor) {}

// m_Timer is left out of the list: the destructor deletes it, so two dialogs sharing one pointer
// would delete it twice. The copied m_TitleRef is pointed at this object's own m_Title by the next
// SetTitle.
C_Dialog::C_Dialog(const C_Dialog& other)
    : C_IPCPanel(other), m_Result(other.m_Result), m_KeepOpen(other.m_KeepOpen), m_LeftText(other.m_LeftText),
      m_RightText(other.m_RightText), m_TitleRef(other.m_TitleRef), m_Title(other.m_Title) {}

C_Dialog::~C_Dialog() { delete m_Timer; }

// A dialog with m_KeepOpen set refuses an unforced close and leaves the refusal in m_Result,
// replacing the result that was there.
bool C_Dialog::Close(OocWord, bool forced) {
    if (!forced && m_KeepOpen) {
        m_Result = DLG_RESULT_REFUSED_CLOSE;
        return false;
    }
    return C_IPCPanel::Close();
}

void C_Dialog::OnRaised() { SetTitle(m_Title); }

// The base call comes first because it sets up the dynamic record whose map is filled here. A map
// that is already present is kept.
void C_Dialog::MakeDynamic(C_PanelApp* application, std::uint16_t layout_id) {
    C_IPCPanel::MakeDynamic(application, layout_id);
    if (m_PnlDescriptor && !m_PnlDescriptor->map) DynamicRecord()->map = kDialogDefaultMap;
}

void C_Dialog::SetCloseAllFlag() {
    if (m_Application) m_Application->SetCloseAllWhenIdle();
}

// The m_KeepOpen test is needed although Close tests it too: a refused Close would overwrite the
// result just stored.
void C_Dialog::EndDialog(std::int32_t result) {
    m_Result = result;
    if (!m_KeepOpen) Close(0, false);
}

// The text is stored even while the panel is not open, and OnOpened then hands it to the button.
void C_Dialog::SetLeftText(const C_String& text) {
    m_LeftText = text;
    if (m_cPanel) GetChild(DLG_CHILD_LEFT).SetText(m_LeftText);
}

void C_Dialog::SetRightText(const C_String& text) {
    m_RightText = text;
    if (m_cPanel) GetChild(DLG_CHILD_RIGHT).SetText(m_RightText);
}

void C_Dialog::SetTitle(const C_String& text) {
    // OnRaised and OnOpened pass m_Title itself, which must not be assigned to itself. The
    // reference is set after the assignment because it takes the address of the new text.
    if (&text != &m_Title) m_Title = text;
    m_TitleRef.Set(ATTR_TEXT, ooc_ptr(m_Title.Raw()));
    if (!m_cPanel) return;
    C_IPCWidget la = GetChild(DLG_CHILD_TITLE);
    if (la.IsCreated()) la.SendEvent(WIDGETLA_ADD, ooc_ptr(&kTitleLabel), ooc_ptr(m_TitleRef.GetPacked()));
}

bool C_Dialog::OnOpened() {
    struct Key {
        std::uint16_t child;
        C_String* text;
    } keys[] = {{DLG_CHILD_LEFT, &m_LeftText}, {DLG_CHILD_RIGHT, &m_RightText}};
    // Text goes one of two ways for each button. A text set on the dialog is written to the
    // widget; otherwise the widget's current text is read back into the dialog, so that the IsSet
    // tests in OnNotification also hold for a button showing its creation text. A text id counts
    // as text without its length being asked.
    for (const Key& k : keys) {
        if (!m_cPanel) break;
        C_IPCWidget w = GetChild(k.child);
        if (!w.IsCreated()) continue;
        if (k.text->IsSet() && (k.text->IsTextId() || k.text->Length() > 0)) w.SetText(*k.text);
        else k.text->Assign(reinterpret_cast<const ucs2_char*>(w.GetAttribute(ATTR_TEXT)));
    }
    SetTitle(m_Title);
    return false;
}

// Translates a panel event into a dialog result and writes that result back over the event.
// DLG_EVENT_LEFT with a left text set, for example, leaves DLG_RESULT_SELECTED in both m_Result
// and *event. An event without a result keeps the earlier m_Result. The answer is false only when
// there is a result and m_KeepOpen is off.
bool C_Dialog::OnNotification(std::uint16_t* event, OocWord*, OocWord*) {
    // Once the application is closing everything, any notification counts as back, and the event
    // is left as it came.
    if (m_Application && m_Application->CloseAllWhenIdle()) {
        m_Result = DLG_RESULT_BACK;
        return true;
    }
    const std::int32_t previous = m_Result;
    m_Result = 0;
    switch (*event) {
        case DLG_EVENT_LEFT:
            if (m_LeftText.IsSet()) m_Result = DLG_RESULT_SELECTED;
            break;
        case DLG_EVENT_RIGHT:
            if (m_RightText.IsSet()) m_Result = DLG_RESULT_RIGHT;
            break;
        case DLG_EVENT_BACK:
            m_Result = DLG_RESULT_BACK;
            SetCloseAllFlag();
            break;
        case DLG_EVENT_SEND: m_Result = DLG_RESULT_SEND; break;
        default: break;
    }
    const bool no_result = m_Result == 0;
    if (no_result) m_Result = previous;
    else *event = static_cast<std::uint16_t>(m_Result);
    return m_KeepOpen ? true : no_result;
}

// ---- Item panels ----

C_ListItemPanel::C_ListItemPanel(C_PanelApp* application, std::uint16_t layout_id, std::uint16_t zone,
                                 const ucs2_char* text)
    : C_IPCPanel(application, static_cast<const PANEL_DEFINITION*>(nullptr)) {
    // The base was given no descriptor, so the dynamic one has to exist before AddLabel inserts a
    // child.
    MakeDynamic(application, layout_id);
    // Zone 0 means no label yet; C_TwoTextItemPanel passes it and adds its two labels itself.
    if (zone) AddLabel(0, zone, text);
}

// Frees in the reverse order of AddLabel, which makes the text reference, then a label from its
// packed record, and then inserts the label into the panel.
C_ListItemPanel::~C_ListItemPanel() {
    FreeDynamic();
    for (C_IPCWidget* w : m_Labels) delete w;
    for (C_TextRef* t : m_TextRefs) delete t;
}

// The reference gets the address of the text, so the text must outlive the item. A null text is
// replaced by the static empty one.
C_IPCWidget* C_ListItemPanel::AddLabel(std::uint16_t id, std::uint16_t zone, const ucs2_char* text) {
    auto* ref = new C_TextRef;
    ref->Set(ATTR_TEXT, ooc_ptr(text ? text : kEmptyText));
    m_TextRefs.push_back(ref);
    auto* label = new C_IPCWidget(id, &LabelWidget_Class.base, zone, ref->GetPacked());
    m_Labels.push_back(label);
    return InsertChild(-1, label);
}

C_TwoTextItemPanel::C_TwoTextItemPanel(C_PanelApp* application, const ucs2_char* text, const ucs2_char* text2)
    : C_ListItemPanel(application, 9, 0, nullptr) {
    AddLabel(135, 63, text);
    AddLabel(136, 65, text2);
}

// ---- C_ListDialog ----

const PANEL_DEFINITION* C_ListDialog::DescriptorFor(std::int32_t kind) {
    // Kinds 2 to 4 take the second descriptor, and any other value, -1 included, takes the first.
    // MakeItem groups the kinds in the same way when it chooses item layouts.
    return kind >= 2 && kind <= 4 ? &kListDialog2 : &kListDialog1;
}

C_ListDialog::C_ListDialog(C_PanelApp* application, std::int32_t kind)
    : C_Dialog(application, nullptr), m_ListPanel(application, static_cast<const PANEL_DEFINITION*>(nullptr)) {
    // The base was constructed without a descriptor; SetModel chooses it from the kind.
    SetModel(&m_OwnModel, kind);
}

C_ListDialog::C_ListDialog(C_PanelApp* application, const ucs2_char** texts, std::int16_t selection)
    : C_ListDialog(application, -1) {
    m_OwnModel.m_Texts = texts;
    m_OwnModel.m_Selection = m_OwnModel.m_FirstItem = selection;
}

C_ListDialog::C_ListDialog(C_PanelApp* application, const C_ListEntry* entries, std::int16_t selection)
    : C_ListDialog(application, -1) {
    m_OwnModel.m_Entries = entries;
    m_OwnModel.m_Selection = m_OwnModel.m_FirstItem = selection;
}

// Kind 3 makes MakeItem build items with two labels, which is what the second text of these
// entries needs.
C_ListDialog::C_ListDialog(C_PanelApp* application, const C_ListEntry2* entries, std::int16_t selection)
    : C_ListDialog(application, 3) {
    m_OwnModel.m_Entries2 = entries;
    m_OwnModel.m_Selection = m_OwnModel.m_FirstItem = selection;
}

C_ListDialog::C_ListDialog(C_PanelApp* application, C_ListDialogModel* model)
    : C_Dialog(application, nullptr), m_ListPanel(application, static_cast<const PANEL_DEFINITION*>(nullptr)) {
    // The model is borrowed: it is not deleted with the dialog, and -1 leaves the kind it already
    // has.
    SetModel(model, -1);
}

C_ListDialog::~C_ListDialog() {
    for (C_IPCWidget* w : m_Items) delete w;
    FreeOwnTexts();
    // The list member is not this dialog's to close: it leaves the stack.
    if (C_PanelApp::Alive(m_Application)) m_Application->ForgetPanel(&m_ListPanel);
    // The destructor of the list member runs after this body and then finds no application to turn
    // to. The application may itself be gone already, hence the Alive test above.
    m_ListPanel.m_Application = nullptr;
}

// Works only on an array built by AddString. Text ids in it are not allocated strings and are
// skipped, while every other entry is a copy made there.
void C_ListDialog::FreeOwnTexts() {
    if (!m_OwnsTexts || !m_Model->m_Texts) return;
    for (int i = 0; m_Model->m_Texts[i]; ++i) {
        if (!text_is_id(m_Model->m_Texts[i])) delete[] m_Model->m_Texts[i];
    }
    delete[] m_Model->m_Texts;
    m_Model->m_Texts = nullptr;
    m_OwnsTexts = 0;
}

// Puts the dialog into its starting state for a model. Null selects the dialog's own model, and
// kind -1 keeps the model's kind. The descriptor depends on the kind, so the kind is stored first.
// A model without a title leaves the dialog's title as it is.
void C_ListDialog::SetModel(C_ListDialogModel* model, std::int32_t kind) {
    m_Result = 0;
    m_Model = model ? model : &m_OwnModel;
    if (kind != -1) m_Model->m_Kind = kind;
    m_PnlDescriptor = DescriptorFor(m_Model->m_Kind);
    if (m_Model->m_Title.IsSet() && (m_Model->m_Title.IsTextId() || m_Model->m_Title.Length() > 0))
        m_Title = m_Model->m_Title;
    m_ScrollBarShown = 1;
    m_ShowCounter = 1;
    m_OwnsItems = 1;
    m_PassKeys = 1;
    m_ItemChain.clear();
    m_Focused = nullptr;
    m_OwnsTexts = 0;
    m_InsideRequest = 0;
}

void C_ListDialog::AddString(const ucs2_char* text) {
    if (m_ListPanel.m_cPanel && m_ScrollBarShown) {
        C_IPCWidget bar = GetChild(DLG_CHILD_SCROLLBAR);
        // The maximum is set before the text joins the model, hence the added 1.
        if (bar.IsCreated()) bar.SetAttribute(ATTR_SCROLL_MAXIMUM, static_cast<OocWord>(ItemCount() + 1));
    }
    // The texts are copied into an array of the dialog's own; a caller's
    // array is never freed here.
    const int n = m_Model->Count();
    // With two texts present the new array has 4 places: the two old ones, the new one and the
    // null that Count stops at. The model must hold plain texts or be empty, as the loop reads
    // m_Texts for every entry counted.
    auto** texts = new const ucs2_char*[static_cast<std::size_t>(n) + 2];
    for (int i = 0; i < n; ++i) {
        const ucs2_char* t = m_Model->m_Texts[i];
        // From the second call on the strings are already the dialog's own, so only their pointers
        // move to the new array.
        if (m_OwnsTexts || text_is_id(t)) {
            texts[i] = t;
        } else {
            const std::uint32_t len = ucs2_strlen(t);
            auto* copy = new ucs2_char[len + 1];
            std::memcpy(copy, t, (len + 1) * sizeof(ucs2_char));
            texts[i] = copy;
        }
    }
    if (text && text_is_id(text)) {
        texts[n] = text;
    } else {
        const std::uint32_t len = text ? ucs2_strlen(text) : 0;
        auto* copy = new ucs2_char[len + 1];
        if (text) std::memcpy(copy, text, len * sizeof(ucs2_char));
        copy[len] = 0;
        texts[n] = copy;
    }
    texts[n + 1] = nullptr;
    // Frees the old array but not its strings, which the new array now holds.
    if (m_OwnsTexts) delete[] m_Model->m_Texts;
    m_Model->m_Texts = texts;
    m_OwnsTexts = 1;
}

// A windowed list knows its size by its last index, so -1 means empty and gives 0; the signed cast
// keeps that value negative. Otherwise the shown entries of the model are counted.
int C_ListDialog::ItemCount() {
    if (m_ListPanel.m_cPanel && m_ListPanel.GetAttribute(LIST_ATTR_WINDOWED) != 0)
        return static_cast<int>(static_cast<std::int32_t>(m_ListPanel.GetAttribute(LIST_ATTR_LAST_INDEX))) + 1;
    int shown = 0;
    for (int i = 0, n = m_Model->Count(); i < n; ++i) shown += m_Model->Shown(i) ? 1 : 0;
    return shown;
}

std::uint16_t C_ListDialog::GetFocus() {
    if (m_ListPanel.m_cPanel) return static_cast<std::uint16_t>(m_ListPanel.GetAttribute(LIST_ATTR_FOCUS));
    return static_cast<std::uint16_t>(m_Model->m_Selection);
}

// Hidden entries count here, unlike in ItemCount, and a windowed list may hold more than the
// table. A model without entries gives 0 whatever the list holds.
int C_ListDialog::GetCount() {
    const int entries = m_Model->Count();
    if (entries == 0) return 0;
    return std::max(entries, ItemCount());
}

// The index is a table index, not a position among shown entries. The new item goes into m_Items,
// whose contents the destructor deletes.
C_IPCPanel* C_ListDialog::MakeItem(int index) {
    C_IPCPanel* item;
    switch (m_Model->m_Kind) {
        case 2:
        case 4: item = new C_ListItemPanel(m_Application, 7, 61, m_Model->Text(index)); break;
        case 3: item = new C_TwoTextItemPanel(m_Application, m_Model->Text(index), m_Model->Text2(index)); break;
        default: item = new C_ListItemPanel(m_Application, 19, 77, m_Model->Text(index)); break;
    }
    m_Items.push_back(item);
    return item;
}

// An item takes one of two ways. During a list request, or in an open list that is not windowed,
// it goes straight to the framework list. Otherwise, in a windowed list, it is stored among the
// panel's entries until DLG_EVENT_NEED makes ServeStored hand it over. A negative position appends
// after the items placed so far.
void C_ListDialog::AddChild(int position, C_IPCPanel* item) {
    if (!item || !m_ListPanel.m_cPanel) return;
    if (position < 0) position = m_ListChildren;
    const bool windowed = m_ListPanel.GetAttribute(LIST_ATTR_WINDOWED) != 0;
    if (m_InsideRequest || (!windowed && m_cPanel)) {
        // Ids start at 1, so position 0 gets id 1.
        item->m_Creation.id = static_cast<std::uint16_t>(position + 1);
        PANEL_CHILD_ENTRY entry = item->m_Creation;
        // In stored entries the slot holds the address of the item's wrapper, as ServeStored
        // shows. The copy handed to the framework goes out with it cleared.
        entry.slot = 0;
        void* list = m_ListPanel.m_cPanel;
        const auto* l = static_cast<const ListPanel*>(list);
        const std::uint8_t before = l->base.count;
        if (m_InsideRequest) {
            const PANEL_CHILD_ENTRY* items[] = {&entry};
            const LIST_ITEMS_REC rec = {position, 1, items};
            // On failure the item has not been adopted by this call, so one that came from outside
            // is still its caller's.
            if (!CL_CHECK(ooc_send1(list, PM_PS_LIST_SETITEMS, ooc_ptr(&rec)) != 0, "ret")) return;
        } else {
            // The list holds no item beyond its last one yet: each new item
            // is created at its index.
            ooc_send(list, PM_PS_LIST_CREATEITEM, static_cast<OocWord>(position), ooc_ptr(&entry), 0);
            // Whether the item was created is read from the growth of the child count, not from
            // the answer of the send.
            if (!CL_CHECK(l->base.count > before, "ret")) return;
        }
        BindItem(item, position);
        // The list now names the item: the dialog owns it from here on, so
        // that its release (or the dialog's end) deletes it.
        Adopt(item);
        ++m_ListChildren;
    } else if (windowed) {
        Adopt(item);
        m_ListPanel.InsertChild(-1, item);
        // The last index follows the stored entries: after the third one it is 2.
        m_ListPanel.SetAttribute(LIST_ATTR_LAST_INDEX, static_cast<OocWord>(m_ListPanel.m_Children - 1));
    }
    if (m_ScrollBarShown && m_cPanel) {
        C_IPCWidget bar = GetChild(DLG_CHILD_SCROLLBAR);
        if (bar.IsCreated()) bar.SetAttribute(ATTR_SCROLL_MAXIMUM, static_cast<OocWord>(ItemCount()));
    }
}

// Links a wrapper and its framework child both ways: the list keeps the wrapper as item data,
// which ItemData reads later, and the wrapper gets the child. When no child holds the index yet
// only the first link is made, and DLG_EVENT_TAKEN completes it.
void C_ListDialog::BindItem(C_IPCWidget* item, int position) {
    void* list = m_ListPanel.m_cPanel;
    ooc_send2(list, PM_PS_LIST_SETITEMDATA, static_cast<OocWord>(position), ooc_ptr(item));
    // The new framework child: the one holding the item's index.
    void* child = ListChildOf(position);
    if (!child) return;
    item->SetCoreWidget(child);
    if (auto* panel = dynamic_cast<C_IPCPanel*>(item)) panel->m_State = IPCPNL_STATE_OPEN;
    static_cast<CoreWidget*>(child)->reserved = static_cast<std::uint16_t>(position);
}

void C_ListDialog::ServeStored(std::int32_t first, std::int32_t count) {
    const PANEL_CHILD_ENTRY* stored = m_ListPanel.Entries();
    if (!stored || !m_ListPanel.m_cPanel || first < 0) return;
    // The request is cut to what is stored: first 3 and count 4 with five entries serves 3 and 4.
    for (std::int32_t i = first; i < first + count && i < m_ListPanel.m_Children; ++i) {
        auto* item = reinterpret_cast<C_IPCWidget*>(stored[i].slot);
        PANEL_CHILD_ENTRY entry = stored[i];
        // Each entry is sent alone, so the end mark that belongs to the whole stored table is
        // taken off.
        entry.zone = static_cast<std::uint16_t>(entry.zone & ~PANEL_ZONE_LAST);
        entry.slot = 0;
        const PANEL_CHILD_ENTRY* items[] = {&entry};
        const LIST_ITEMS_REC rec = {i, 1, items};
        if (!CL_CHECK(ooc_send1(m_ListPanel.m_cPanel, PM_PS_LIST_SETITEMS, ooc_ptr(&rec)) != 0, "ret")) continue;
        if (item) BindItem(item, i);
    }
}

// Items from MakeItem are in the list already. A second entry for one item would make the
// destructor delete it twice.
void C_ListDialog::Adopt(C_IPCWidget* item) {
    if (std::find(m_Items.begin(), m_Items.end(), item) == m_Items.end()) m_Items.push_back(item);
}

// Empties the list but deletes no wrappers: they stay in m_Items until the list releases them or
// the dialog ends.
void C_ListDialog::ClearItems() {
    if (m_ListPanel.m_Dynamic) m_ListPanel.SetChildren(nullptr);
    if (m_ListPanel.m_cPanel) m_ListPanel.SetAttribute(LIST_ATTR_LAST_INDEX, static_cast<OocWord>(-1));
}

// A negative value blanks the counter, which is how ShowCounter turns it off. The reference is set
// after the text has changed, as it takes the text's address.
void C_ListDialog::UpdateCounter(int value) {
    if (!m_cPanel) return;
    C_IPCWidget la = GetChild(DLG_CHILD_TITLE);
    if (!la.IsCreated()) return;
    if (value >= 0) {
        C_String digits;
        digits.SetNumber(value);
        const int length = digits.Length();
        char ascii[16];
        std::snprintf(ascii, sizeof ascii, "%d", value);
        m_Counter.SetScriptDigits(ascii, length);
    } else {
        m_Counter.Assign(kEmptyText);
    }
    m_CounterRef.Set(ATTR_TEXT, ooc_ptr(m_Counter.Raw()));
    la.SendEvent(WIDGETLA_ADD, ooc_ptr(&kCounterLabel), ooc_ptr(m_CounterRef.GetPacked()));
}

void* C_ListDialog::ListChildOf(int index) {
    const auto* l = static_cast<const ListPanel*>(m_ListPanel.m_cPanel);
    if (!l || !l->slots) return nullptr;
    for (unsigned i = 0; i < l->base.count && i < l->slot_records; ++i) {
        void* c = l->base.children[i];
        // A child's place in the array is not its item index; the slot record of the same place
        // holds that.
        if (c && !list_slot_empty(c) && l->slots[i].index == index) return c;
    }
    return nullptr;
}

C_IPCWidget* C_ListDialog::ItemData(int index) {
    if (!m_ListPanel.m_cPanel) return nullptr;
    auto* item = reinterpret_cast<C_IPCWidget*>(
        ooc_send1(m_ListPanel.m_cPanel, PM_PS_LIST_GETITEMDATA, static_cast<OocWord>(index)));
    // Only wrappers of this dialog are taken for items.
    return std::find(m_Items.begin(), m_Items.end(), item) != m_Items.end() ? item : nullptr;
}

void C_ListDialog::ShowItem() {
    if (!m_ListPanel.m_cPanel) return;
    const auto* l = static_cast<const ListPanel*>(m_ListPanel.m_cPanel);
    ooc_send2(m_ListPanel.m_cPanel, PM_PS_LIST_SHOWITEM, static_cast<OocWord>(l->focus), static_cast<OocWord>(l->top));
}

void C_ListDialog::Move(int step) {
    if (m_ListPanel.m_cPanel) ooc_send1(m_ListPanel.m_cPanel, PM_PS_LIST_MOVE, static_cast<OocWord>(step));
}

void C_ListDialog::SetWindowed(bool windowed) {
    if (!m_ListPanel.m_cPanel) return;
    m_ListPanel.SetAttribute(LIST_ATTR_WINDOWED, windowed ? 1 : 0);
    // Shows the list again with the focus and top it has now.
    ShowItem();
}

void C_ListDialog::ResetList(int last_index, int focus, std::uint16_t flags) {
    if (!CL_CHECK(m_ListPanel.m_cPanel != nullptr, "m_ListPanel.m_cPanel")) return;
    const auto* l = static_cast<const ListPanel*>(m_ListPanel.m_cPanel);
    int top = 0;
    // The top row is kept only with flag 0x8000 and a focus on or past the last visible row. With
    // 5 rows, focus 4 keeps it and focus 3 starts again from 0.
    if ((flags & 0x8000) && focus >= l->rows - 1) top = l->top;
    ooc_send(m_ListPanel.m_cPanel, PM_PS_LIST_RESET, static_cast<OocWord>(last_index), static_cast<OocWord>(focus),
             static_cast<OocWord>(top));
}

void C_ListDialog::ShowCounter(bool on) {
    UpdateCounter(on ? ItemCount() : -1);
    m_ShowCounter = on ? 1 : 0;
}

void C_ListDialog::SetFirstItem(int position) {
    // The model remembers the position even without an open list, and OnOpened applies it.
    m_Model->m_FirstItem = static_cast<std::int16_t>(position);
    if (m_ListPanel.m_cPanel) m_ListPanel.SetAttribute(LIST_ATTR_FIRST, static_cast<OocWord>(position));
}

void C_ListDialog::SetFocus(int position) {
    m_Model->m_Selection = static_cast<std::int16_t>(position);
    if (m_ListPanel.m_cPanel) m_ListPanel.SetAttribute(LIST_ATTR_FOCUS, static_cast<OocWord>(position));
}

void C_ListDialog::SetPassKeys(bool pass) {
    m_PassKeys = pass ? 1 : 0;
    if (!m_cPanel) return;
    C_IPCWidget absorb = GetChild(DLG_CHILD_ABSORB_KEYS);
    // Passing keys means not absorbing them, so the attribute is the inverse of the flag.
    if (absorb.IsCreated()) absorb.SetAttribute(ATTR_ABSORB, pass ? 0 : 1);
}

// Changes the model's selection from an entry value to a shown position before the items are made.
// With values 10, 20 and 30 and the second hidden, a selection of 30 becomes 1; OnNotification
// changes it back when the user selects. Plain texts use positions throughout, and -1 becomes 0
// there.
void C_ListDialog::BuildItems() {
    C_ListDialogModel& m = *m_Model;
    const int n = m.Count();
    if (m.m_Texts) {
        if (m.m_Selection == -1) m.m_Selection = 0;
    } else {
        const int position = m.PositionOf(m.m_Selection);
        if (position >= 0) m.m_Selection = static_cast<std::int16_t>(position);
    }
    if (m.m_FirstItem == -1) m.m_FirstItem = m.m_Selection;
    int position = 0;
    for (int i = 0; i < n; ++i) {
        if (!m.Shown(i)) continue;
        AddChild(position++, MakeItem(i));
    }
}

bool C_ListDialog::OnOpened() {
    C_Dialog::OnOpened();
    // The list must be attached before BuildItems, because AddChild does nothing without its
    // framework panel.
    if (m_cPanel && m_ListPanel.m_cPanel == nullptr) m_ListPanel.AttachChildPanel(this, DLG_CHILD_LIST);
    if (m_Model->Count() > 0) {
        BuildItems();
        SetFirstItem(m_Model->m_FirstItem);
        SetFocus(m_Model->m_Selection);
    }
    if (m_cPanel) {
        C_IPCWidget bar = GetChild(DLG_CHILD_SCROLLBAR);
        if (bar.IsCreated()) {
            bar.SetAttribute(ATTR_SCROLL_POSITION, static_cast<OocWord>(m_Model->m_Selection));
            bar.SetAttribute(ATTR_SCROLL_MAXIMUM, static_cast<OocWord>(ItemCount()));
            bar.SetAttribute(ATTR_ACTIVE_FLAG, m_ScrollBarShown);
            bar.SetAttribute(ATTR_SHOWN_FLAG, m_ScrollBarShown);
        }
    }
    if (m_ShowCounter) UpdateCounter(ItemCount());
    SetPassKeys(m_PassKeys != 0);
    m_ItemChain.clear();
    return false;
}

// Lets C_Dialog handle the event first and then adds the list's own events. The incoming code is
// kept in original because the base may overwrite *event. List events restore the earlier result
// and answer true; they never end the dialog from here.
bool C_ListDialog::OnNotification(std::uint16_t* event, OocWord* value1, OocWord* value2) {
    const std::int32_t previous = m_Result;
    m_Result = 0;
    const std::uint16_t original = *event;
    const bool dialog_taken = C_Dialog::OnNotification(event, value1, value2);
    // The back event has to be excluded: the base call has just set the close-all flag for it, and
    // it still has to go through as a result.
    if (m_Application && m_Application->CloseAllWhenIdle() && m_Result == DLG_RESULT_BACK &&
        original != DLG_EVENT_BACK) {
        return dialog_taken;
    }
    bool list_event = true;
    switch (original) {
        case DLG_EVENT_DIGIT:
            list_event = false;
            if (m_cPanel) {
                C_IPCWidget absorb = GetChild(DLG_CHILD_ABSORB_KEYS);
                if (absorb.IsCreated() && absorb.GetAttribute(ATTR_ABSORB) == 0) {
                    m_Result = DLG_RESULT_BACK;
                    *event = DLG_RESULT_BACK;
                }
            }
            break;
        case DLG_EVENT_NEED:
            // Items added to the windowed list are kept here and handed to
            // the list as it asks for them.
            ServeStored(static_cast<std::int32_t>(*value1), static_cast<std::int32_t>(*value2));
            // While this is set, AddChild hands items from OnItemsRequested directly to the list
            // instead of storing them.
            m_InsideRequest = 1;
            OnItemsRequested(*value1, *value2);
            m_InsideRequest = 0;
            *event = 572;
            break;
        case DLG_EVENT_TAKEN: {
            const auto first = static_cast<std::int32_t>(*value1);
            const auto count = static_cast<std::int32_t>(*value2);
            // Runs over the items that the list has taken and gives each wrapper its framework
            // child. Panels are then marked open and told so, while plain widgets receive the
            // attributes collected before they had a child. An index without a known wrapper or
            // child is passed over.
            for (std::int32_t i = first; first >= 0 && i < first + count; ++i) {
                C_IPCWidget* item = ItemData(i);
                void* child = ListChildOf(i);
                if (!item || !child) continue;
                if (auto* panel = dynamic_cast<C_IPCPanel*>(item)) {
                    panel->SetCoreWidget(child);
                    panel->m_State = IPCPNL_STATE_OPEN;
                    panel->OnOpened();
                } else {
                    item->SetCoreWidget(child);
                    if (item->m_Pending) item->SendEvent(WGT_SET_ATTRIBUTES, ooc_ptr(item->m_Pending->GetPacked()));
                }
            }
            OnItemsTaken(*value1, *value2);
            *event = 576;
            break;
        }
        case DLG_EVENT_DONE:
            OnRequestDone(*value1, *value2);
            *event = 573;
            break;
        case DLG_EVENT_FOCUS: {
            const auto focus = static_cast<std::int32_t>(*value2);
            // A negative focus changes neither selection nor counter. The counter starts at 1, so
            // focus 0 is shown as 1.
            if (focus >= 0) {
                m_Model->m_Selection = static_cast<std::int16_t>(focus);
                if (m_ShowCounter) UpdateCounter(focus + 1);
                if (m_ScrollBarShown && m_cPanel) {
                    C_IPCWidget bar = GetChild(DLG_CHILD_SCROLLBAR);
                    if (bar.IsCreated()) bar.SetAttribute(ATTR_SCROLL_POSITION, static_cast<OocWord>(focus + 1));
                }
            }
            OnFocusChanged(*value1, *value2);
            *event = 575;
            break;
        }
        case DLG_EVENT_RELEASED: {
            auto* item = reinterpret_cast<C_IPCWidget*>(*value2);
            // The word from the list is only compared as an address until it is found in m_Items.
            const auto it = std::find(m_Items.begin(), m_Items.end(), item);
            // The wrapper is deleted only when the panel stores no entries, since a stored entry
            // would still hold its address. *value2 is then cleared so that OnItemReleased does
            // not receive a pointer to a freed item.
            if (m_OwnsItems && item && it != m_Items.end() && m_ListPanel.m_Children == 0) {
                m_Items.erase(it);
                if (m_Focused == item) m_Focused = nullptr;
                delete item;
                *value2 = 0;
            } else if (item && it != m_Items.end()) {
                // A stored item stays for the list's next request; its
                // widget is gone.
                item->SetCoreWidget(nullptr);
            }
            OnItemReleased(*value1, *value2);
            *event = 574;
            break;
        }
        default: list_event = false; break;
    }
    if (list_event) {
        m_Result = previous;
        return true;
    }
    if (m_Result == 0) {
        m_Result = previous;
        return true;
    }
    if (m_Result == DLG_RESULT_SELECTED) {
        if (m_ListPanel.m_cPanel)
            m_Model->m_FirstItem = static_cast<std::int16_t>(m_ListPanel.GetAttribute(LIST_ATTR_FIRST));
        // Turns the selected position back into the entry's value, undoing BuildItems: with the
        // second of 10, 20 and 30 hidden, position 1 is index 2 and gives 30. An entry whose value
        // is -1 is reported by its index.
        if (m_Model->m_Entries || m_Model->m_Entries2) {
            const int index = m_Model->IndexAt(m_Model->m_Selection);
            if (index >= 0) {
                const std::int16_t value = m_Model->Value(index);
                m_Model->m_Selection = static_cast<std::int16_t>(value == -1 ? index : value);
            }
        }
        *event = DLG_RESULT_SELECTED;
    }
    return m_KeepOpen != 0;
}

bool C_ListDialog::Close(OocWord first, bool forced) { return C_Dialog::Close(first, forced); }

bool C_ListDialog::OnClosed() {
    m_ItemChain.clear();
    if (m_Application) m_Application->ForgetPanel(&m_ListPanel);
    // The list panel is a member and outlives the closing, so its state is reset by hand. OnOpened
    // attaches it again only if m_cPanel is null, and the zeroed child count makes appended items
    // start at position 0.
    m_ListPanel.m_cPanel = nullptr;
    m_ListPanel.m_CoreWidget = nullptr;
    m_ListPanel.m_State = IPCPNL_STATE_STOPPED;
    m_ListChildren = 0;
    return true;
}

// ---- C_NoteDialog ----

const PANEL_DEFINITION* C_NoteDialog::Descriptor() { return &kNotePanel; }

C_NoteDialog::C_NoteDialog(C_PanelApp* application, const C_String& text, const C_String& key_text)
    : C_IPCPanel(application, &kNotePanel), m_Text(text), m_KeyText(key_text) {}

bool C_NoteDialog::OnOpened() {
    if (!m_cPanel) return false;
    // The zones 25 and 111 are those of the button and the label in kNoteChildren.
    C_IPCWidget key = GetChildByZone(25);
    if (key.IsCreated()) {
        // The label keeps the text's address: the empty text is the note's own.
        if (!m_KeyText.IsSet()) m_KeyText.Assign(kEmptyText);
        key.SetText(m_KeyText);
    }
    C_IPCWidget note = GetChildByZone(111);
    if (note.IsCreated()) note.SetText(m_Text);
    return false;
}

// Both events close the note, and the event then becomes the result with false as the answer. A
// key press with an empty key text also closes it, but the event stays unchanged and the answer is
// true.
bool C_NoteDialog::OnNotification(std::uint16_t* event, OocWord*, OocWord*) {
    if (*event == NOTE_EVENT_BACK) {
        Close();
        *event = NOTE_RESULT_BACK;
        return false;
    }
    if (*event == NOTE_EVENT_KEY) {
        Close();
        if (m_KeyText.IsTextId() || m_KeyText.Length() > 0) {
            *event = NOTE_RESULT_KEY;
            return false;
        }
    }
    return true;
}
