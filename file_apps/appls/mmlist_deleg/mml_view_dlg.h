// The media list's view of one folder: a windowed list dialog whose items
// are entry panels made as the list asks for them. It keeps the shown
// entries' ids and the focused entry, turns the list dialog's results into
// the media list's commands, and passes them on to its MML_Deleg.
#pragma once

#include <cstdint>

#include "mmlist_deleg.h"
#include "opl_dialog.h"

class C_MML_ViewDlg : public C_ListDialog {
public:
    C_MML_ViewDlg(MML_Deleg* list, const MML_StartBlock& start, fs_id folder);
    ~C_MML_ViewDlg() override;

    bool OnOpened() override;
    bool OnNotification(std::uint16_t* event, OocWord* value1, OocWord* value2) override;
    void OnItemsRequested(OocWord first, OocWord count) override;
    // Shows a folder (0: the current one): asks the list for a read when no
    // finished read waits, else shows the read's entries. False when the
    // folder cannot be shown.
    virtual bool ShowFolder(fs_id folder, fs_id entry, std::uint16_t index, std::uint32_t word);
    // The entry id at an index of the shown entries, 0 when not below the count.
    virtual fs_id EntryAt(int index) const;

    fs_id Folder() const { return m_Folder; }
    std::uint32_t Count() const { return m_Count; }
    std::uint16_t FocusIndex() const { return m_Focused.index; }
    const MML_Focused& Focused() const { return m_Focused; }
    const fs_entry& FolderRecord() const { return m_FolderRecord; }
    std::uint8_t ViewType() const { return m_ViewType; }
    void SetSortOrder(std::uint32_t order) { m_SortOrder = order; }
    std::uint32_t SortOrderShown() const { return m_SortOrder; }
    // The owner moved the focus (request 0xC02A): the new index, 0 when
    // nothing moved.
    std::uint16_t MoveFocus(std::int16_t count);
    // Hands the shown entries' ids over (the caller frees them).
    fs_id* ReleaseIds(std::uint32_t* count);
    // The focused entry's media object now; null for none.
    void* FocusedObject();
    bool Running() const { return m_cPanel != nullptr && m_State == IPCPNL_STATE_OPEN; }
    // The left soft key's text now (for tests): 0 none, else the text id or 1
    // for the select text.
    std::uint16_t LeftKey() const { return m_LeftKey; }
    std::uint16_t RightKey() const { return m_RightKey; }

private:
    void CopyFocused(bool with_entries);
    void SetLeft(std::uint16_t key);
    void UpdateLeftForFocus();
    void FreeIds();

    MML_Deleg* m_List;
    MML_StartBlock m_Start;
    fs_id m_StartFolder;
    fs_id m_Folder;
    fs_entry m_FolderRecord{};
    fs_id* m_Ids = nullptr;
    std::uint32_t m_Count = 0;
    MML_Focused m_Focused;
    std::uint8_t m_ViewType;
    std::uint32_t m_SortOrder = 0;
    bool m_SkipFocusOnce = false;
    std::uint16_t m_LeftKey = 0;   // 0 none, MML_TEXT_OPTIONS, MML_TEXT_OPEN, 1 the select text
    std::uint16_t m_RightKey = 0;
};
