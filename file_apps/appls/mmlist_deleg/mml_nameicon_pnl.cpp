// The media list's entry panels and its preview panel.
#include "mml_nameicon_pnl.h"

#include <cstring>

#include "host/fatal.h"
#include "mmlist_deleg.h"
#include "text.h"
#include "wgt_label.h"
#include "wgt_media.h"
#include "wgt_misc.h"

namespace {

// An empty string with static storage, so a label attribute can hold its address for as long as
// needed.
const ucs2_char kNoText[] = {0};

constexpr std::uint16_t kNameSizePanel = MML_LAYOUT_NAME_SIZE, kNameSizeIcon = MML_ZONE_SIZE_PANEL_ICON,
                        kNameSizeName = MML_ZONE_SIZE_PANEL_NAME, kNameSizeSize = MML_ZONE_SIZE_PANEL_SIZE;

// Lets the constructor pick the base panel's layout before m_ViewType is initialised. View type 2
// gives layout 21, any other value 19, so Create() has to refuse types above 2 itself.
std::uint16_t NameIconLayout(std::uint8_t view_type) { return mml_entry_layout(view_type).panel; }

}  // namespace

// ---- C_MML_FilePnl ----

C_MML_FilePnl::C_MML_FilePnl(C_PanelApp* application, std::uint16_t layout, fs_id id)
    : C_ListItemPanel(application, layout, 0, nullptr) {
    if (id != 0) m_Id = id;
    m_Source = CM_SourceId{m_Id, 1};
}

// Id 0 is a valid empty entry: it succeeds with m_Record still zeroed. The derived Create()
// methods call this first because their labels take the name and size from m_Record.
bool C_MML_FilePnl::Create() {
    if (m_Id == 0) return true;
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_entry_record_read(m_Id, FS_RECORD_ENTRY, &block, &size) != FS_OK || !block) return false;
    // Copies at most sizeof m_Record. A shorter stored record leaves the remaining fields at their
    // zero initial values.
    std::memcpy(&m_Record, block, std::min<std::uint32_t>(size, sizeof m_Record));
    // Forces a terminator, since a stored name may fill the whole array and the labels read it as
    // a terminated string.
    m_Record.name[FS_NAME_UNITS - 1] = 0;
    fs_free(block);
    return true;
}

void* C_MML_FilePnl::MediaObject() {
    if (!m_cPanel || !m_Icon) return nullptr;
    C_IPCWidget icon = GetChild(MML_ICON_WIDGET);
    // The cast below is unchecked, so the widget's class must be exactly MediaWidget_Class; any
    // other class gives null.
    if (!icon.IsCreated() || ooc_class_of(icon.m_CoreWidget) != &MediaWidget_Class.base) return nullptr;
    // The media widget reports its object to the panel's owner (MO_NOTIFY
    // 52) when asked with MEDIA_REPORT_OBJECT; the panel, which holds the
    // widget, reads it in place.
    return static_cast<MediaWidget*>(icon.m_CoreWidget)->object;
}

// The attribute list holds the address of m_Source, not a copy made here, so the panel must stay
// at its address while the icon uses it.
C_IPCWidget* C_MML_FilePnl::AddIcon(std::uint16_t zone, bool in_place) {
    auto* attributes = new C_AttributeList;
    attributes->Set(ATTR_MEDIA_SOURCE, ooc_ptr(&m_Source));
    if (in_place) attributes->Set(ATTR_MEDIA_IN_PLACE, 1);
    m_TextRefs.push_back(attributes);
    auto* icon = new C_IPCWidget(MML_ICON_WIDGET, &MediaWidget_Class.base, zone, attributes->GetPacked());
    m_Labels.push_back(icon);
    m_Icon = icon;
    return InsertChild(-1, icon);
}

// ---- C_MML_NameIconPnl ----

C_MML_NameIconPnl::C_MML_NameIconPnl(C_PanelApp* application, std::uint8_t view_type, fs_id id)
    : C_MML_FilePnl(application, NameIconLayout(view_type), id), m_ViewType(view_type) {}

bool C_MML_NameIconPnl::Create() {
    // Runs before the record is read: view type 3, for example, was given the name-only layout by
    // the constructor and is turned down here.
    if (m_ViewType > 2) {
        host::assert_report("C_MML_NameIconPnl::Create(): Unknown view type", __FILE__, __LINE__);
        return false;
    }
    if (!C_MML_FilePnl::Create()) return false;
    const MML_EntryLayout l = mml_entry_layout(m_ViewType);
    AddIcon(l.icon, false);
    auto* attributes = new C_AttributeList;
    if (m_ViewType == 0) {
        attributes->Set(ATTR_TEXT, ooc_ptr(TEXT_ID(MML_TEXT_VIEW0_NAME)));
        attributes->Set(ATTR_TEXT_ALIGN, 4);
    } else {
        // Points into m_Record itself, so the record must keep its place and content while the
        // label shows it.
        attributes->Set(ATTR_TEXT, ooc_ptr(m_Id ? reinterpret_cast<const ucs2_char*>(m_Record.name) : kNoText));
    }
    attributes->Set(ATTR_TEXT_TRUNCATION, 1);
    m_TextRefs.push_back(attributes);
    auto* name = new C_IPCWidget(MML_NAME_LABEL, &LabelWidget_Class.base, l.name, attributes->GetPacked());
    m_Labels.push_back(name);
    InsertChild(-1, name);
    return true;
}

// ---- C_MML_NameSizePnl ----

C_MML_NameSizePnl::C_MML_NameSizePnl(C_PanelApp* application, fs_id id)
    : C_MML_FilePnl(application, kNameSizePanel, id) {}

// m_SizeText comes from MML_SizeText() and is released here as an array; it stays null if Create()
// failed early, which delete[] accepts.
C_MML_NameSizePnl::~C_MML_NameSizePnl() { delete[] m_SizeText; }

bool C_MML_NameSizePnl::Create() {
    if (!C_MML_FilePnl::Create()) return false;
    AddIcon(kNameSizeIcon, true);
    std::uint32_t bytes = m_Record.size;
    // A folder shows the size of its tree instead of its record's size. If that query fails the
    // size falls back to 0 and the panel is still built.
    if (m_Id && m_Record.type == FS_TYPE_FOLDER) {
        bytes = 0;
        if (fs_tree_size_get(m_Id, 1, &bytes) != FS_OK) bytes = 0;
    }
    m_SizeText = MML_SizeText(bytes);
    AddLabel(MML_NAME_LABEL, kNameSizeName, m_Id ? reinterpret_cast<const ucs2_char*>(m_Record.name) : kNoText);
    AddLabel(MML_SIZE_LABEL, kNameSizeSize, m_SizeText ? m_SizeText : kNoText);
    return true;
}

// ---- C_MML_PreviewPnl ----

C_MML_PreviewPnl* C_MML_PreviewPnl::s_Panel = nullptr;
void* C_MML_PreviewPnl::s_Owner = nullptr;

namespace {
const AttrWord kAbsorbAttributes[] = {2, attr_short(ATTR_ABSORB, 0)};
const PANEL_CHILD_ENTRY kPreviewChildren[] = {
    {MML_ABSORB_WIDGET, 0, &AbsorbWidget_Class.base, static_cast<std::uint16_t>(MML_ZONE_PREVIEW | PANEL_ZONE_LAST), 0,
     kAbsorbAttributes, nullptr, 0},
};
// The whole screen.
const PANEL_DEFINITION kPreviewPanel = {kPreviewChildren, nullptr, MML_LAYOUT_PREVIEW};
}  // namespace

C_MML_PreviewPnl::C_MML_PreviewPnl(C_PanelApp* application) : C_IPCPanel(application, &kPreviewPanel) {}

bool C_MML_PreviewPnl::OnOpened() {
    SetAttribute(ATTR_ABSORB, 1);
    // Applies a switch made before the panel opened: SetBlocking(true) without a core panel only
    // sets m_Blocking, and this call passes it on to the widget.
    SetBlocking(m_Blocking);
    return false;
}

// Stores the state first, so it survives the early return when there is no panel yet.
void C_MML_PreviewPnl::SetBlocking(bool on) {
    m_Blocking = on;
    if (!m_cPanel) return;
    C_IPCWidget absorb = GetChild(MML_ABSORB_WIDGET);
    if (absorb.IsCreated()) absorb.SetAttribute(ATTR_ABSORB, on ? 1 : 0);
}
