// The media list's view dialog.
#include "mml_view_dlg.h"

#include <algorithm>
#include <cstring>

#include "host/fatal.h"
#include "mml_nameicon_pnl.h"
#include "os_mem.h"
#include "pnl_list.h"
#include "text.h"
#include "wgt_misc.h"

namespace {
// Views 3 and 4 take the platform's second list layout; 0 to 2 the first.
std::int32_t KindFor(std::uint8_t view_type) { return view_type >= MML_VIEW_NAME_SIZE ? 2 : 1; }
}  // namespace

// The folder is kept twice: m_StartFolder stays fixed and decides the right key and the way back,
// while m_Folder follows what is shown. Nothing is read until OnOpened calls ShowFolder.
C_MML_ViewDlg::C_MML_ViewDlg(MML_Deleg* list, const MML_StartBlock& start, fs_id folder)
    : C_ListDialog(list, KindFor(start.view_type)), m_List(list), m_Start(start), m_StartFolder(folder),
      m_Folder(folder), m_ViewType(start.view_type) {}

C_MML_ViewDlg::~C_MML_ViewDlg() { FreeIds(); }

void C_MML_ViewDlg::FreeIds() {
    if (m_Ids) os_block_dealloc(m_Ids);
    m_Ids = nullptr;
    m_Count = 0;
}

// After the hand-over Count() is 0 and EntryAt() returns 0 until the next read is shown.
// SortChosen uses this to keep the old order while a new sort runs.
fs_id* C_MML_ViewDlg::ReleaseIds(std::uint32_t* count) {
    fs_id* ids = m_Ids;
    *count = m_Count;
    m_Ids = nullptr;
    m_Count = 0;
    return ids;
}

bool C_MML_ViewDlg::OnOpened() {
    SetLeft(MML_TEXT_OPTIONS);
    C_ListDialog::OnOpened();
    // The list asks for its entry panels as it shows them.
    SetWindowed(true);
    if (m_Start.flags & MML_FLAG_PREVIEW_MODE) {
        C_IPCWidget absorb = GetChild(DLG_CHILD_ABSORB_KEYS);
        if (absorb.IsCreated()) absorb.SetAttribute(ATTR_ABSORB, 1);
    }
    if (!ShowFolder(m_StartFolder, m_Start.focus_entry, 0, m_Start.show_word)) EndDialog(MML_CMD_VIEW_ENDED);
    return false;
}

// Entry panels are made on request, so the focused entry can be without one; the cast then yields
// null, the same as for an empty list.
void* C_MML_ViewDlg::FocusedObject() {
    if (m_Count == 0) return nullptr;
    auto* panel = dynamic_cast<C_MML_FilePnl*>(ItemData(GetFocus()));
    return panel ? panel->MediaObject() : nullptr;
}

fs_id C_MML_ViewDlg::EntryAt(int index) const {
    if (index < 0 || !m_Ids || static_cast<std::uint32_t>(index) >= m_Count) return 0;
    return m_Ids[index];
}

void C_MML_ViewDlg::SetLeft(std::uint16_t key) {
    m_LeftKey = key;
    if (key == 0) SetLeftText(C_String());
    else if (key == 1) SetLeftText(m_List->SelectText());
    else SetLeftText(C_String(TEXT_ID(key)));
}

// Works in two passes. The first finds no finished read, stores the request and posts a read
// command. When the read ends, MML_Deleg::ShowEntries calls again with the same values, and that
// pass takes the ids and fills the list.
bool C_MML_ViewDlg::ShowFolder(fs_id folder, fs_id entry, std::uint16_t index, std::uint32_t word) {
    if (folder == 0) folder = m_Folder;
    m_List->StopPreview(false);
    // From here until the read's result is taken the view counts no entries, so FocusedObject and
    // MoveFocus do nothing in between.
    FreeIds();
    MML_ReadRequest& read = m_List->Read();
    if (!m_List->ReadDone()) {
        read.folder = folder;
        read.focus_entry = entry;
        read.focus_index = index;
        read.word = word;
        m_Folder = folder;
        // SortChosen sets the sort-changed state before calling in here; that state picks the
        // command whose wait note has a cancel key.
        m_List->Command(read.state.load() == MML_READ_SORT_CHANGED ? MML_CMD_READ_SORTED : MML_CMD_READ);
        return true;
    }
    m_List->TakeReadResult();
    m_Folder = folder;
    m_Ids = read.ids;
    m_Count = m_Ids ? read.count : 0;
    // The view now owns the block. Clearing the request's pointer keeps ShowEntries from freeing
    // it after this call.
    read.ids = nullptr;
    read.count = 0;
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_entry_record_read(folder, FS_RECORD_ENTRY, &block, &size) == FS_OK && block) {
        // The copy is bounded by the record's own size and by the struct, and the name's last unit
        // is forced to zero so that the title ends.
        std::memcpy(&m_FolderRecord, block, std::min<std::uint32_t>(size, sizeof m_FolderRecord));
        m_FolderRecord.name[FS_NAME_UNITS - 1] = 0;
        fs_free(block);
        SetTitle(C_String(reinterpret_cast<const ucs2_char*>(m_FolderRecord.name)));
    } else {
        m_FolderRecord = fs_entry{};
    }
    if (m_Count > 0) {
        // The index is held to the last entry: index 9 with 4 entries gives 3.
        int focus = std::min<int>(index, static_cast<int>(m_Count) - 1);
        // The entry id counts only while the index is 0. An id that is not found leaves the focus
        // on the first entry.
        if (entry != 0 && index == 0) {
            for (std::uint32_t i = 0; i < m_Count; ++i) {
                if (m_Ids[i] == entry) {
                    focus = static_cast<int>(i);
                    break;
                }
            }
        }
        // ResetList takes the last index, not the count: 5 entries pass 4, and an empty folder
        // passes -1.
        if (m_ListPanel.m_cPanel) ResetList(static_cast<int>(m_Count) - 1, focus, 0);
        m_Model->m_Selection = static_cast<std::int16_t>(focus);
        // Just id and index are known here; record and object stay blank until CopyFocused finds
        // the entry's panel.
        m_Focused = MML_Focused{};
        m_Focused.entry = m_Ids[focus];
        m_Focused.index = static_cast<std::uint16_t>(focus);
    } else {
        // Blanked before the owner count is asked below, because that command copies this struct
        // and names its entry to the owner, which is then 0.
        m_Focused = MML_Focused{};
        // No entries: the list drops what it showed.
        if (m_ListPanel.m_cPanel) ResetList(-1, 0, 0);
        SetLeft(m_List->Command(MML_CMD_OWNER_COUNT) != 0 ? MML_TEXT_OPTIONS : 0);
    }
    m_RightKey = (m_Start.flags & MML_FLAG_EXIT_KEY_AT_START) && folder == m_StartFolder ? MML_TEXT_EXIT : MML_TEXT_BACK;
    SetRightText(C_String(TEXT_ID(m_RightKey)));
    if (m_ListPanel.m_cPanel)
        m_ListPanel.SetAttribute(LIST_ATTR_HIGHLIGHT, m_Count > 0 && m_ViewType != MML_VIEW_NO_PANELS ? 1 : 0);
    if (m_Count > 0) UpdateLeftForFocus();
    return true;
}

void C_MML_ViewDlg::CopyFocused(bool with_entries) {
    const std::uint16_t focus = m_Count > 0 ? GetFocus() : 0;
    auto* panel = m_Count > 0 ? dynamic_cast<C_MML_FilePnl*>(ItemData(focus)) : nullptr;
    // Without a panel the record keeps its old contents, so readers must test entry for 0 before
    // using record, as UpdateLeftForFocus does.
    if (!panel) {
        m_Focused.entry = 0;
        m_Focused.index = 0;
        m_Focused.object = nullptr;
        return;
    }
    m_Focused.entry = panel->Id();
    m_Focused.index = panel->Id() != 0 ? focus : 0;
    m_Focused.record = panel->Record();
    m_Focused.object = with_entries ? panel->MediaObject() : nullptr;
}

void C_MML_ViewDlg::UpdateLeftForFocus() {
    // Must come before the count: the command copies the focused entry from this view and asks the
    // owner about that one.
    CopyFocused(m_Count > 0);
    const OocWord count = m_List->Command(MML_CMD_OWNER_COUNT);
    if (count == 0 && m_Focused.entry != 0 && m_Focused.record.type == FS_TYPE_FOLDER &&
        (m_Start.flags & MML_FLAG_BACK_TO_PARENT))
        SetLeft(MML_TEXT_OPEN);
    else if (count != 0)
        SetLeft(MML_TEXT_OPTIONS);
    else
        SetLeft(m_List->SelectText().IsSet() ? 1 : 0);
}

std::uint16_t C_MML_ViewDlg::MoveFocus(std::int16_t count) {
    if (!Running() || m_Count == 0 || count == 0) return 0;
    // The new index wraps round the entries, however far the count goes.
    const auto n = static_cast<std::int32_t>(m_Count);
    // With 5 entries, focus 4 and count 2 give 6 % 5 = 1; focus 1 and count -3 give -2, which the
    // next line turns into 3.
    const std::int32_t moved = (static_cast<std::int32_t>(GetFocus()) + count) % n;
    const auto index = static_cast<std::uint16_t>(moved < 0 ? moved + n : moved);
    // An entry without a panel would make the focus event blank m_Focused, so the next one is
    // swallowed and the id is set below from the index. The flag is set before Move so that an
    // event arriving during the move already meets it.
    if (!ItemData(index)) m_SkipFocusOnce = true;
    Move(count);
    m_Focused.entry = EntryAt(index);
    m_Focused.index = index;
    return index;
}

bool C_MML_ViewDlg::OnNotification(std::uint16_t* event, OocWord* value1, OocWord* value2) {
    // The base class may rewrite the event, so the original is kept: a focus change is handled
    // here even when the base has taken it.
    const std::uint16_t original = *event;
    const bool taken = C_ListDialog::OnNotification(event, value1, value2);
    std::uint16_t command = *event;
    if (original == DLG_EVENT_FOCUS) command = 575;
    else if (taken) return true;
    switch (command) {
        case DLG_RESULT_SELECTED:
        case DLG_RESULT_RIGHT:
        case DLG_RESULT_SEND:
        case 575:
        case DLG_EVENT_LEFT_KEY:
        // Done before the event goes on, because MML_Deleg::Command copies the focused entry out
        // of the view.
        case DLG_EVENT_RIGHT_KEY: CopyFocused(m_Count > 0); break;
        default: break;
    }
    switch (command) {
        case DLG_EVENT_LEFT_KEY:
        case DLG_EVENT_RIGHT_KEY: {
            auto* panel = dynamic_cast<C_MML_FilePnl*>(ItemData(GetFocus()));
            if (panel) panel->Offer(command);
            break;
        }
        case DLG_RESULT_SELECTED:
            // With the select text or Open on the left key, the press selects the entry. With
            // Options the event stays as it is, and the list opens its options.
            if (m_LeftKey == 1 || m_LeftKey == MML_TEXT_OPEN) command = MML_CMD_SELECT;
            break;
        case DLG_RESULT_RIGHT:
            if (m_Folder != m_StartFolder && (m_Start.flags & (MML_FLAG_BACK_TO_PARENT | MML_FLAG_BACK_TO_PARENT_2)) &&
                m_FolderRecord.parent != 0) {
                const fs_id left = m_Folder;
                // Passing the folder being left with index 0 puts the focus on it in the parent's
                // list. The event becomes a focus command, since DLG_RESULT_RIGHT would close the
                // media list.
                ShowFolder(m_FolderRecord.parent, left, 0, 0);
                command = MML_CMD_FOCUS;
            }
            break;
        case 575:
            if (m_SkipFocusOnce) {
                m_SkipFocusOnce = false;
                return true;
            }
            if (m_Count > 0) UpdateLeftForFocus();
            command = MML_CMD_FOCUS;
            break;
        default: break;
    }
    *event = command;
    return false;
}

void C_MML_ViewDlg::OnItemsRequested(OocWord first, OocWord count) {
    const auto f = static_cast<std::int32_t>(first), n = static_cast<std::int32_t>(count);
    // The test for i >= 0 ends the loop at once when the requested first index does not fit a
    // signed value.
    for (std::int32_t i = f; i >= 0 && i < f + n; ++i) {
        const fs_id id = EntryAt(i);
        if (id == 0) continue;
        C_MML_FilePnl* panel = nullptr;
        if (m_ViewType <= MML_VIEW_NAME_ICON_2) {
            panel = new C_MML_NameIconPnl(m_Application, m_ViewType, id);
        } else if (m_ViewType == MML_VIEW_NAME_SIZE) {
            panel = new C_MML_NameSizePnl(m_Application, id);
        } else {
            host::assert_report("C_MML_ViewDlg::OnNeedChildren(): Unknown view type", __FILE__, __LINE__);
            return;
        }
        if (!panel->Create()) {
            // A panel that could not be created never reaches AddChild, so it is deleted here and
            // its entry stays without one.
            delete panel;
            continue;
        }
        AddChild(i, panel);
    }
}
