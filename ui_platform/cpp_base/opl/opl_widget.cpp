// C_TextRef, C_AttributeList, C_IPCWidget and C_IPCPanel.
#include "opl_widget.h"

#include <cstring>

#include "cl_application.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "wgt_core.h"

// Yields the truth of expr, so callers can branch on a failed check and leave early after the
// report.
#define CL_CHECK(expr, text) ((expr) ? true : (::host::assert_report(text, __FILE__, __LINE__), false))

namespace {

// Ids from 0xC000 up are packed together with a 16-bit value in one word; lower ids take a word of
// their own and put the value in a second.
bool ShortId(std::uint16_t id) { return id >= 0xC000; }
unsigned Words(std::uint16_t id) { return ShortId(id) ? 1 : 2; }
// Packs one item at `at`.
void Pack(AttrWord* at, std::uint16_t id, OocWord value) {
    if (ShortId(id)) {
        at[0] = attr_short(id, static_cast<std::uint16_t>(value));
    } else {
        at[0] = attr_long(id);
        at[1] = static_cast<AttrWord>(value);
    }
}

}  // namespace

// ---- C_TextRef ----

C_TextRef::C_TextRef(const C_TextRef& other) { CopyFrom(other); }

C_TextRef& C_TextRef::operator=(const C_TextRef& other) {
    if (&other != this) {
        delete[] m_Packed;
        m_Packed = nullptr;
        CopyFrom(other);
    }
    return *this;
}

// Word 0 of a packed array counts all its words, itself included, and so gives the size to copy.
// An old array has to be freed before the call.
void C_TextRef::CopyFrom(const C_TextRef& other) {
    m_Value = other.m_Value;
    m_Id = other.m_Id;
    m_Count = other.m_Count;
    if (other.m_Packed) {
        const std::size_t words = other.m_Packed[0];
        m_Packed = new AttrWord[words];
        std::memcpy(m_Packed, other.m_Packed, words * sizeof(AttrWord));
    }
}

C_TextRef::~C_TextRef() { delete[] m_Packed; }

void C_TextRef::Set(std::uint16_t id, OocWord value) {
    m_Id = id;
    m_Value = value;
    if (!m_Packed) m_Packed = new AttrWord[3]{};
    m_Packed[0] = 1 + Words(id);
    Pack(m_Packed + 1, id, value);
    m_Count = static_cast<std::uint16_t>(m_Packed[0]);
}

// ---- C_AttributeList ----

void C_AttributeList::Set(std::uint16_t id, OocWord value) {
    // Walks item by item from word 1, as an item's size shows in its own first word. A match is
    // overwritten in place, which works because the test also demands the same size. An id that is
    // not found goes to Append.
    for (std::uint16_t i = 1; m_Packed && i < m_Count;) {
        const AttrWord item = m_Packed[i];
        const bool one_word = (item & 0xFFFFFFFFu) >= 0xC0000000u;
        if (attr_id_of(item) == id && one_word == ShortId(id)) {
            Pack(m_Packed + i, id, value);
            return;
        }
        i = static_cast<std::uint16_t>(i + (one_word ? 1 : 2));
    }
    Append(id, value);
}

// Does not look for the id, so a list can hold the same one twice; Set is the way to replace a
// value. The count starts at 1 for the count word: an empty list given a short id gets 2 words,
// and a long id after that makes 4. The array is reallocated, so a pointer taken from GetPacked
// before is stale afterwards.
void C_AttributeList::Append(std::uint16_t id, OocWord value) {
    const unsigned words = Words(id);
    const unsigned count = m_Packed ? m_Count : 1;
    auto* packed = new AttrWord[count + words]{};
    if (m_Packed) std::memcpy(packed, m_Packed, count * sizeof(AttrWord));
    delete[] m_Packed;
    m_Packed = packed;
    m_Count = static_cast<std::uint16_t>(count + words);
    m_Packed[0] = m_Count;
    Pack(m_Packed + count, id, value);
    m_Id = id;
    m_Value = value;
}

// ---- C_IPCWidget ----

namespace {
OocWord IWidgetTimer(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    C_IPCWidget::FromFramework(o)->OnTimer(static_cast<std::uint8_t>(a2));
    return 0;
}
const OocEvent kIWidgetEvents[] = {{CM_TIMER_EXPIRY, IWidgetTimer}, {0, nullptr}};
}  // namespace

const OocClass C_IWidget_Class = {&C_IWidget_Class, &Object_Class, kIWidgetEvents, 1, sizeof(OocObject), "C_IWidget"};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Steps back from the embedded m_IWidget to the C_IPCWidget around it. The argument must be the
// address of such a member; the address of a core widget would give a wrong result.
C_IPCWidget* C_IPCWidget::FromFramework(void* framework) {
    return reinterpret_cast<C_IPCWidget*>(static_cast<char*>(framework) - offsetof(C_IPCWidget, m_IWidget));
}
#pragma GCC diagnostic pop

C_IPCWidget::C_IPCWidget() = default;

// Records what InsertChild later copies into a panel entry; m_CoreWidget is not set here. The
// attributes pointer is stored as it is, so the array has to outlive its use.
C_IPCWidget::C_IPCWidget(std::uint16_t id, const OocClass* cls, std::uint16_t zone, const AttrWord* attributes,
                         const void* child_data, OocWord extra) {
    m_Creation.id = id;
    m_Creation.cls = cls;
    m_Creation.zone = zone;
    m_Creation.attributes = attributes;
    m_Creation.definition = static_cast<const PANEL_DEFINITION*>(child_data);
    m_Creation.slot = extra;
}

C_IPCWidget::C_IPCWidget(std::uint16_t id, const OocClass* cls, std::uint16_t zone, const C_TextRef& text)
    : C_IPCWidget(id, cls, zone, nullptr) {
    m_OwnText = text;
    m_Creation.attributes = m_OwnText.GetPacked();
}

C_IPCWidget::C_IPCWidget(C_IPCPanel* parent, void* core_widget, std::uint16_t id) {
    m_ParentPnl = parent;
    m_CoreWidget = core_widget;
    m_Creation.id = id;
}

C_IPCWidget::C_IPCWidget(const C_IPCWidget& other)
    : m_Creation(other.m_Creation), m_CoreWidget(other.m_CoreWidget), m_ParentPnl(other.m_ParentPnl),
      m_Word(other.m_Word), m_OwnText(other.m_OwnText) {
    if (other.m_Pending) m_Pending = new C_AttributeList(*other.m_Pending);
    // Attributes that pointed at other's packed words are turned to this object's own, or they
    // would dangle once other is destroyed.
    if (other.m_Creation.attributes == other.m_OwnText.GetPacked() && m_OwnText.GetPacked())
        m_Creation.attributes = m_OwnText.GetPacked();
}

C_IPCWidget::~C_IPCWidget() { delete m_Pending; }

C_PanelApp* C_IPCWidget::GetApplication() {
    if (!CL_CHECK(m_ParentPnl != nullptr, "m_ParentPnl != NULL")) return nullptr;
    return m_ParentPnl->m_Application;
}

OocWord C_IPCWidget::SendEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    if (!CL_CHECK(m_CoreWidget != nullptr, "m_CoreWidget != NULL")) return 0;
    const OocWord result = ooc_send(m_CoreWidget, event, a1, a2, a3);
    // Follows whatever event was sent, so GetAttribute, which comes through here, marks the widget
    // dirty too.
    Redraw();
    return result;
}

// Sends directly, since SendEvent would call Redraw again without end. Without a core widget
// nothing happens.
void C_IPCWidget::Redraw() {
    if (m_CoreWidget) ooc_send1(m_CoreWidget, WGT_SET_DIRTY, 1);
}

OocWord C_IPCWidget::SetAttribute(std::uint16_t id, OocWord value, OocWord extra) {
    return SendEvent(WGT_SET_ATTRIBUTE, id, value, extra);
}

void C_IPCWidget::SetAttribute(const C_AttributePair& pair) {
    if (!CL_CHECK(m_CoreWidget != nullptr, "m_CoreWidget != NULL")) return;
    ooc_send2(m_CoreWidget, WGT_SET_ATTRIBUTE, pair.id, pair.value);
    Redraw();
}

OocWord C_IPCWidget::GetAttribute(std::uint16_t id) { return SendEvent(WGT_GET_ATTRIBUTE, id); }

// Raw() hands over a held id unresolved. While there is no core widget the attribute is queued in
// m_Pending. Just the pointer is stored there, so the string has to stay alive and unchanged until
// the list is used.
void C_IPCWidget::SetText(const C_String& text) {
    if (m_CoreWidget) {
        ooc_send2(m_CoreWidget, WGT_SET_ATTRIBUTE, ATTR_TEXT, ooc_ptr(text.Raw()));
        Redraw();
        return;
    }
    if (!m_Pending) m_Pending = new C_AttributeList;
    m_Pending->Append(ATTR_TEXT, ooc_ptr(text.Raw()));
}

// ---- C_IPCPanel ----

C_IPCPanel::C_IPCPanel(C_PanelApp* application, const PANEL_DEFINITION* descriptor)
    : m_PnlDescriptor(descriptor), m_Application(application) {}

C_IPCPanel::C_IPCPanel(C_PanelApp* application, void* framework_panel)
    : C_IPCWidget(nullptr, framework_panel, 0), m_cPanel(framework_panel), m_Application(application) {}

C_IPCPanel::C_IPCPanel(const C_IPCPanel& other)
    : C_IPCWidget(other), m_LastChild(other.m_LastChild), m_PnlDescriptor(other.m_PnlDescriptor),
      m_cPanel(other.m_cPanel), m_Handle(other.m_Handle), m_Application(other.m_Application),
      m_Dynamic(other.m_Dynamic), m_Children(other.m_Children), m_State(other.m_State) {
    // Without a record and entries of its own, the copy would free the same memory as the source
    // in FreeDynamic. The entries are copied as they are, so their slots still name the same
    // wrappers.
    if (m_Dynamic && other.m_PnlDescriptor) {
        // The copy gets a descriptor record of its own for its entries.
        auto* record = new PANEL_DEFINITION(*other.m_PnlDescriptor);
        PANEL_CHILD_ENTRY* entries = nullptr;
        if (m_Children) {
            entries = new PANEL_CHILD_ENTRY[m_Children];
            std::memcpy(entries, other.m_PnlDescriptor->children, m_Children * sizeof(PANEL_CHILD_ENTRY));
        }
        record->children = entries;
        m_PnlDescriptor = record;
        if (m_Creation.definition == other.m_PnlDescriptor) m_Creation.definition = record;
    }
}

// A fixed descriptor is left alone. Wrappers are reached through the entries and the entries
// through the record, so they are freed in that order. Clearing m_PnlDescriptor makes a second
// call return at once.
void C_IPCPanel::FreeDynamic() {
    if (!m_Dynamic || !m_PnlDescriptor) return;
    PANEL_CHILD_ENTRY* entries = DynamicEntries();
    if (m_OwnsChildWrappers) {
        for (unsigned i = 0; entries && i < m_Children; ++i) delete reinterpret_cast<C_IPCWidget*>(entries[i].slot);
    }
    delete[] entries;
    m_Children = 0;
    delete DynamicRecord();
    m_PnlDescriptor = nullptr;
}

C_IPCPanel::~C_IPCPanel() {
    // A wrapper that outlives its application leaves it alone.
    if (!C_PanelApp::Alive(m_Application)) m_Application = nullptr;
    // An open panel is closed through the application before it is forgotten, and its dynamic
    // descriptor is freed after both. The check on m_Dynamic just reports; ClosePanel runs either
    // way.
    if (m_Application && m_Application->IsPanelInStack(this)) {
        if (m_Handle != 0 && m_State == IPCPNL_STATE_OPEN) {
            CL_CHECK(!m_Dynamic, "!m_Dynamic");
            m_Application->ClosePanel(this);
        }
        // The stack must not keep a deleted wrapper.
        m_Application->ForgetPanel(this);
    }
    FreeDynamic();
}

void C_IPCPanel::SetCoreWidget(void* panel) {
    m_CoreWidget = panel;
    m_cPanel = panel;
}

// The descriptor is created on demand before opening. In another state, such as
// IPCPNL_STATE_OPENING, nothing is done and the result is still true.
bool C_IPCPanel::Open() {
    if (!CL_CHECK(m_Application != nullptr, "m_Application != NULL")) return false;
    if (m_State == IPCPNL_STATE_INITIAL || m_State == IPCPNL_STATE_STOPPED) {
        if (!m_PnlDescriptor) OnCreateDescriptor();
        if (!CL_CHECK(m_PnlDescriptor != nullptr, "m_PnlDescriptor != NULL")) return false;
        m_Application->OpenPanel(this, 1, std::uint32_t{0});
    } else if (m_State == IPCPNL_STATE_OPEN) {
        m_Application->RaisePanel(this);
    }
    return true;
}

bool C_IPCPanel::Close() {
    if (m_State == IPCPNL_STATE_OPEN) {
        if (!CL_CHECK(m_Application != nullptr, "m_Application != NULL")) return false;
        m_Application->ClosePanel(this);
        return true;
    }
    if (m_State == IPCPNL_STATE_OPENING) {
        // While the panel is opening, the wish to close is noted in the state instead of calling
        // ClosePanel.
        m_State = IPCPNL_STATE_CLOSE_PENDING;
        return true;
    }
    return false;
}

// Replaces a fixed descriptor, or none, by an empty record of the panel's own; a second call on a
// dynamic panel is refused. The map is read before m_PnlDescriptor is overwritten. m_Creation is
// reset to id 0, so InsertChild of a parent gives the panel a number.
void C_IPCPanel::MakeDynamic(C_PanelApp* application, std::uint16_t layout_id) {
    if (!CL_CHECK(m_PnlDescriptor == nullptr || !m_Dynamic, "m_PnlDescriptor == NULL || !m_Dynamic")) return;
    const PANEL_MAP_ENTRY* map = m_PnlDescriptor ? m_PnlDescriptor->map : nullptr;
    if (application) m_Application = application;
    m_PnlDescriptor = new PANEL_DEFINITION{nullptr, map, layout_id};
    m_Creation = PANEL_CHILD_ENTRY{};
    m_Creation.cls = &Panel_Class.base;
    m_Creation.definition = m_PnlDescriptor;
    m_Dynamic = 1;
    m_Children = 0;
}

void C_IPCPanel::OnReply(C_EntityRef sender, std::uint8_t*) { sender.Release(); }

namespace {
bool StateAllowsChildren(std::uint8_t state) {
    return CL_CHECK(state == IPCPNL_STATE_INITIAL || state == IPCPNL_STATE_STOPPED,
                    "m_State == IPCPNL_STATE_INITIAL || m_State == IPCPNL_STATE_STOPPED");
}
}  // namespace

// The widget is returned even when the insertion is refused, so the result does not tell success.
// The entry gets pointers, not copies, so the widget must live as long as the entry is used.
C_IPCWidget* C_IPCPanel::InsertChild(int position, C_IPCWidget* widget) {
    if (!widget || !StateAllowsChildren(m_State)) return widget;
    if (!m_PnlDescriptor) {
        m_PnlDescriptor = new PANEL_DEFINITION{};
        m_Dynamic = 1;
    }
    if (!CL_CHECK(m_Dynamic != 0, "m_Dynamic")) return widget;  // a fixed descriptor is constant data
    const PANEL_CHILD_ENTRY* old = Entries();
    auto* entries = new PANEL_CHILD_ENTRY[m_Children + 1u]{};
    if (position < 0 || position > m_Children) position = m_Children;
    // From position on, j runs one ahead of i and leaves a gap: A B with position 1 becomes A _ B.
    // The last-entry mark is taken off all old entries because another entry may now be the final
    // one.
    for (int i = 0, j = 0; i < m_Children; ++i, ++j) {
        if (j == position) ++j;
        entries[j] = old[i];
        entries[j].zone &= static_cast<std::uint16_t>(~PANEL_ZONE_LAST);
    }
    PANEL_CHILD_ENTRY& e = entries[position];
    // A widget without an id is numbered by the new child count, so the third child gets 3
    // wherever it is inserted.
    if (widget->m_Creation.id == 0) widget->m_Creation.id = static_cast<std::uint16_t>(m_Children + 1);
    e.id = widget->m_Creation.id;
    e.cls = widget->m_Creation.cls;
    e.zone = static_cast<std::uint16_t>(widget->m_Creation.zone & ~PANEL_ZONE_LAST);
    e.attributes = widget->m_Creation.attributes;
    e.definition = widget->m_Creation.definition;
    e.slot = ooc_ptr(widget);
    widget->m_ParentPnl = this;
    ++m_Children;
    entries[m_Children - 1].zone |= PANEL_ZONE_LAST;
    delete[] old;
    DynamicRecord()->children = entries;
    return widget;
}

void C_IPCPanel::RemoveChild(int index) {
    if (!CL_CHECK(m_Children > 0 && index >= 0 && index < m_Children, "m_Children > 0 && index < m_Children") ||
        !StateAllowsChildren(m_State))
        return;
    const PANEL_CHILD_ENTRY* old = Entries();
    PANEL_CHILD_ENTRY* entries = nullptr;
    // With three children, the two that stay lie at 0 and 1, so the mark goes to m_Children - 2,
    // which is 1. Removing the sole child leaves children null. The wrapper named by the removed
    // slot is not deleted.
    if (m_Children > 1) {
        entries = new PANEL_CHILD_ENTRY[m_Children - 1u];
        for (int i = 0, j = 0; i < m_Children; ++i) {
            if (i != index) entries[j++] = old[i];
        }
        for (int i = 0; i < m_Children - 1; ++i) entries[i].zone &= static_cast<std::uint16_t>(~PANEL_ZONE_LAST);
        entries[m_Children - 2].zone |= PANEL_ZONE_LAST;
    }
    --m_Children;
    delete[] old;
    DynamicRecord()->children = entries;
}

void C_IPCPanel::SetChildren(const PANEL_CHILD_ENTRY* given) {
    if (!CL_CHECK(m_Dynamic && m_PnlDescriptor != nullptr, "m_Dynamic && m_PnlDescriptor != NULL")) return;
    delete[] Entries();
    DynamicRecord()->children = nullptr;
    unsigned n = 0;
    // Counting stops at an id of 0 or after an entry with PANEL_ZONE_LAST, whichever comes first;
    // the n++ in the test makes the marked entry count. NULL gives n 0 and a panel without
    // children.
    while (given && given[n].id != 0) {
        if (given[n++].zone & PANEL_ZONE_LAST) break;
    }
    PANEL_CHILD_ENTRY* entries = nullptr;
    if (n) {
        entries = new PANEL_CHILD_ENTRY[n];
        std::memcpy(entries, given, n * sizeof(PANEL_CHILD_ENTRY));
        // The copy has no ending entry: its last one carries the mark.
        entries[n - 1].zone |= PANEL_ZONE_LAST;
    }
    DynamicRecord()->children = entries;
    m_Children = static_cast<std::uint16_t>(n);
}

void C_IPCPanel::SetDescriptorData(const void* map) {
    if (!CL_CHECK(m_PnlDescriptor != nullptr, "m_PnlDescriptor != NULL")) return;
    if (m_Dynamic) DynamicRecord()->map = static_cast<const PANEL_MAP_ENTRY*>(map);
}

// Searches the children of the core panel, not the descriptor, so the core panel must exist. The
// first match wins and empty places are skipped. The match function and key must fit: ById and
// ByZone read a 16-bit value through key, while ByClass compares key itself.
void* C_IPCPanel::FindChild(bool (*match)(void*, const void*), const void* key) {
    if (!CL_CHECK(m_cPanel != nullptr, "m_cPanel != NULL")) return nullptr;
    const Panel* p = static_cast<const Panel*>(m_cPanel);
    for (unsigned i = 0; i < p->count; ++i) {
        if (p->children[i] && match(p->children[i], key)) return p->children[i];
    }
    return nullptr;
}

namespace {
bool ById(void* child, const void* key) {
    return static_cast<CoreWidget*>(child)->id == *static_cast<const std::uint16_t*>(key);
}
bool ByZone(void* child, const void* key) {
    // Bit 15 is left out on both sides, so 0x8003 and 0x0003 match.
    return (static_cast<CoreWidget*>(child)->zone & 0x7FFF) == (*static_cast<const std::uint16_t*>(key) & 0x7FFF);
}
bool ByClass(void* child, const void* key) { return ooc_class_of(child) == key; }
std::uint16_t IdOf(void* child) { return child ? static_cast<CoreWidget*>(child)->id : 0; }
}  // namespace

// The last child found is kept, so repeated calls for one id need no search. An unknown id gives
// an empty wrapper, on which SendEvent reports and returns 0.
C_IPCWidget C_IPCPanel::GetChild(std::uint16_t id) {
    void* child = nullptr;
    if (m_LastChild && IdOf(m_LastChild) == id) {
        child = m_LastChild;
    } else {
        child = FindChild(ById, &id);
        if (child) m_LastChild = child;
    }
    if (!child) return C_IPCWidget();
    return C_IPCWidget(this, child, id);
}

C_IPCWidget C_IPCPanel::GetChildByZone(std::uint16_t zone) {
    void* child = FindChild(ByZone, &zone);
    return child ? C_IPCWidget(this, child, IdOf(child)) : C_IPCWidget();
}

C_IPCWidget C_IPCPanel::GetChildByClass(const OocClass* cls) {
    void* child = FindChild(ByClass, cls);
    return child ? C_IPCWidget(this, child, IdOf(child)) : C_IPCWidget();
}

// An unknown id still gives a wrapper with parent and application set but no core panel; FindChild
// on it reports and returns null.
C_IPCPanel C_IPCPanel::GetChildPanel(std::uint16_t id) {
    void* child = FindChild(ById, &id);
    C_IPCPanel p(m_Application, child);
    p.m_ParentPnl = this;
    return p;
}

C_IPCPanel C_IPCPanel::GetChildPanelByClass(const OocClass* cls) {
    void* child = FindChild(ByClass, cls);
    C_IPCPanel p(m_Application, child);
    p.m_ParentPnl = this;
    return p;
}

// m_Application and m_ParentPnl are changed even when the child is not found. The core pointers
// are set before OnOpened runs, so that code can already reach the panel's children.
bool C_IPCPanel::AttachChildPanel(C_IPCPanel* source, std::uint16_t id) {
    if (!source) return false;
    m_Application = source->m_Application;
    m_ParentPnl = source;
    if (!CL_CHECK(m_Application != nullptr, "m_Application != NULL") || !source->m_cPanel) return false;
    void* child = source->FindChild(ById, &id);
    if (!child) return false;
    // The state stays: the child was opened with its parent, and a dynamic
    // child (a windowed list's stored items) still takes entries.
    m_CoreWidget = child;
    m_cPanel = child;
    m_Application->PushPanel(this, false);
    OnOpened();
    return true;
}

// Takes over the message: it is freed here when refused and otherwise passed to Send, so the
// caller must not use it afterwards. Its first byte must be below PANELAPP_PANEL_TRANSACT_BASE
// because the stack index is merged into the upper bits.
void C_IPCPanel::SendRequest(std::uint8_t resource, std::uint8_t* message) {
    if (!CL_CHECK(message != nullptr && message[0] < PANELAPP_PANEL_TRANSACT_BASE,
                  "pKMF != NULL && pKMF->transaction_number < PANELAPP_PANEL_TRANSACT_BASE")) {
        if (message) CM_KMFMes_Free(message);
        return;
    }
    if (!CL_CHECK(m_Application != nullptr, "m_Application != NULL")) {
        CM_KMFMes_Free(message);
        return;
    }
    const int index = m_Application->StackIndex(this);
    // A panel at index 2 turns transaction number 3 into 3 | 0x20, which is 0x23. An index of 0 or
    // below leaves the number unchanged.
    if (index > 0) message[0] = static_cast<std::uint8_t>(message[0] | index << 4);
    zn_resource_set(message - KMF_HEADER_SIZE, resource);
    C_UJXEntity* to = C_UJXEntity::ForResource(resource);
    if (!to) {
        CM_KMFMes_Free(message);
        return;
    }
    to->Send(m_Application->Framework(), message);
    delete to;
}
