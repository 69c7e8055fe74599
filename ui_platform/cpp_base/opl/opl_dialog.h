// The class layer's dialogs: C_Dialog (a panel with soft-key texts, a title
// and a result code), C_ListDialog (a list of model entries in a ListPanel
// child, with a counter and a scroll bar) with its item panels, and
// C_NoteDialog (a note text and one soft key).
#pragma once

#include <cstdint>
#include <vector>

#include "cl_application.h"
#include "opl_string.h"
#include "opl_widget.h"

// Results the dialogs report to their application as panel notifications.
constexpr std::uint16_t DLG_RESULT_SELECTED = 565;
constexpr std::uint16_t DLG_RESULT_RIGHT = 566;
constexpr std::uint16_t DLG_RESULT_BACK = 567;
constexpr std::uint16_t DLG_RESULT_SEND = 568;
constexpr std::uint16_t DLG_RESULT_REFUSED_CLOSE = 571;
constexpr std::uint16_t NOTE_RESULT_KEY = 572;
constexpr std::uint16_t NOTE_RESULT_BACK = 573;

// Panel notifications of the dialog descriptors' event maps.
constexpr std::uint16_t DLG_EVENT_LEFT = 443;
constexpr std::uint16_t DLG_EVENT_RIGHT = 444;
constexpr std::uint16_t DLG_EVENT_BACK = 445;
constexpr std::uint16_t DLG_EVENT_SEND = 446;
constexpr std::uint16_t DLG_EVENT_LEFT_KEY = 453;
constexpr std::uint16_t DLG_EVENT_RIGHT_KEY = 454;
constexpr std::uint16_t DLG_EVENT_DIGIT = 457;
constexpr std::uint16_t DLG_EVENT_NEED = 459;
constexpr std::uint16_t DLG_EVENT_TAKEN = 460;
constexpr std::uint16_t DLG_EVENT_DONE = 461;
constexpr std::uint16_t DLG_EVENT_FOCUS = 462;
constexpr std::uint16_t DLG_EVENT_RELEASED = 464;
constexpr std::uint16_t NOTE_EVENT_BACK = 244;
constexpr std::uint16_t NOTE_EVENT_KEY = 254;

// Child ids of the list dialog's panel.
constexpr std::uint16_t DLG_CHILD_TITLE = 140;
constexpr std::uint16_t DLG_CHILD_SCROLLBAR = 128;
constexpr std::uint16_t DLG_CHILD_RIGHT = 129;
constexpr std::uint16_t DLG_CHILD_LEFT = 131;
constexpr std::uint16_t DLG_CHILD_LIST = 137;
constexpr std::uint16_t DLG_CHILD_ABSORB_RELEASE = 133;
constexpr std::uint16_t DLG_CHILD_ABSORB_KEYS = 132;

// The model's entry forms.
struct C_ListEntry {
    const ucs2_char* text;  // null ends the array
    std::int16_t value;     // -1: the entry's index
    std::uint16_t shown;    // 0 hidden
};
struct C_ListEntry2 {
    const ucs2_char* text;  // null ends the array
    const ucs2_char* text2;
    std::int16_t value;
    std::uint16_t shown;
};

class C_ListDialogModel {
public:
    C_ListDialogModel() = default;
    C_ListDialogModel(const ucs2_char** texts, const C_String& title, std::int16_t selection, std::int32_t kind);
    C_ListDialogModel(const C_ListEntry* entries, const C_String& title, std::int16_t selection, std::int32_t kind);
    C_ListDialogModel(const C_ListEntry2* entries, const C_String& title, std::int16_t selection, std::int32_t kind);

    const C_ListEntry* m_Entries = nullptr;
    const ucs2_char** m_Texts = nullptr;
    const C_ListEntry2* m_Entries2 = nullptr;
    std::int16_t m_Selection = -1;
    std::int32_t m_Kind = 1;
    std::uint32_t m_Word = 0;
    C_String m_Title;
    std::int16_t m_FirstItem = -1;

    // Entries of the array in use, hidden ones included.
    int Count() const;
    bool Shown(int index) const;
    std::int16_t Value(int index) const;  // the stored value
    const ucs2_char* Text(int index) const;
    const ucs2_char* Text2(int index) const;
    // The position among the shown entries of the first shown entry whose
    // value is `value` (0 for -1 when something is shown); -1 when none.
    int PositionOf(std::int16_t value) const;
    // The index of the shown entry at `position`; -1 when none.
    int IndexAt(int position) const;
};

class C_Dialog : public C_IPCPanel {
public:
    C_Dialog(C_PanelApp* application, const PANEL_DEFINITION* descriptor);
    C_Dialog(const C_Dialog& other);
    ~C_Dialog() override;

    C_IPCWidget* Clone() override { return new C_Dialog(*this); }
    bool Close() override { return Close(0, false); }
    virtual bool Close(OocWord first, bool forced);
    void OnRaised() override;
    void MakeDynamic(C_PanelApp* application, std::uint16_t layout_id) override;
    bool OnOpened() override;
    bool OnNotification(std::uint16_t* event, OocWord* value1, OocWord* value2) override;
    bool OnClosed() override { return true; }
    virtual void EndDialog(std::int32_t result);
    virtual bool OnHook(OocWord argument) {
        (void)argument;
        return true;
    }

    void SetLeftText(const C_String& text);
    void SetRightText(const C_String& text);
    void SetTitle(const C_String& text);
    void SetCloseAllFlag();
    void SetKeepOpen(bool keep) { m_KeepOpen = keep ? 1 : 0; }
    std::int32_t Result() const { return m_Result; }
    // The result word that ended the dialog.
    std::int32_t GetResult() const { return m_Result; }

protected:
    std::int32_t m_Result = 0;
    std::uint8_t m_KeepOpen = 0;
    C_String m_LeftText;
    C_String m_RightText;
    C_TextRef m_TitleRef;
    C_String m_Title;
    C_Timer* m_Timer = nullptr;
};

// An item panel of the list: one label, or two for the two-text model.
class C_ListItemPanel : public C_IPCPanel {
public:
    C_ListItemPanel(C_PanelApp* application, std::uint16_t layout_id, std::uint16_t zone, const ucs2_char* text);
    ~C_ListItemPanel() override;

protected:
    std::vector<C_IPCWidget*> m_Labels;
    std::vector<C_TextRef*> m_TextRefs;
    C_IPCWidget* AddLabel(std::uint16_t id, std::uint16_t zone, const ucs2_char* text);
};
class C_TwoTextItemPanel : public C_ListItemPanel {
public:
    C_TwoTextItemPanel(C_PanelApp* application, const ucs2_char* text, const ucs2_char* text2);
};

class C_ListDialog : public C_Dialog {
public:
    C_ListDialog(C_PanelApp* application, std::int32_t kind);
    C_ListDialog(C_PanelApp* application, const ucs2_char** texts, std::int16_t selection);
    C_ListDialog(C_PanelApp* application, const C_ListEntry* entries, std::int16_t selection);
    C_ListDialog(C_PanelApp* application, const C_ListEntry2* entries, std::int16_t selection);
    C_ListDialog(C_PanelApp* application, C_ListDialogModel* model);
    ~C_ListDialog() override;

    using C_Dialog::Close;
    bool Close(OocWord first, bool forced) override;
    bool OnOpened() override;
    bool OnNotification(std::uint16_t* event, OocWord* value1, OocWord* value2) override;
    bool OnClosed() override;
    // Hooks for subclasses.
    virtual void OnItemsRequested(OocWord first, OocWord count) { (void)first, (void)count; }
    virtual void OnItemsTaken(OocWord first, OocWord count) { (void)first, (void)count; }
    virtual void OnFocusChanged(OocWord old_focus, OocWord new_focus) { (void)old_focus, (void)new_focus; }
    virtual void OnRequestDone(OocWord event, OocWord record) { (void)event, (void)record; }
    virtual void OnItemReleased(OocWord index, OocWord user) { (void)index, (void)user; }

    void SetModel(C_ListDialogModel* model, std::int32_t kind);
    void AddString(const ucs2_char* text);
    void AddChild(int position, C_IPCPanel* item);
    void ClearItems();
    void ShowCounter(bool on);
    void SetFirstItem(int position);
    void SetFocus(int position);
    void SetPassKeys(bool pass);
    int ItemCount();
    // The focused index: the list widget's while it exists, else the one
    // the dialog will open with.
    std::uint16_t GetFocus();
    // 0 without entries; else the larger of the entry count and the list's.
    int GetCount();
    C_ListDialogModel* Model() { return m_Model; }
    // The list's reset with a new last index and focus; with bit 15 of
    // flags the list keeps its first item when the focus is on its last row
    // or after it, else starts at 0.
    void ResetList(int last_index, int focus, std::uint16_t flags);
    // The item wrapper the list keeps for an index (null when none).
    C_IPCWidget* ItemData(int index);
    void ShowItem();
    void Move(int step);
    void SetWindowed(bool windowed);
    // The first of the two fixed descriptors for kinds 0, 1 and others,
    // the second for kinds 2 to 4.
    static const PANEL_DEFINITION* DescriptorFor(std::int32_t kind);

protected:
    void BuildItems();
    C_IPCPanel* MakeItem(int index);
    void UpdateCounter(int value);
    // The list's child that holds the item of an index, or null.
    void* ListChildOf(int index);
    void FreeOwnTexts();
    // Takes an item wrapper into the dialog's own (once).
    void Adopt(C_IPCWidget* item);
    // Gives the list the item's wrapper as its user value and binds the
    // wrapper to the list's child of that index.
    void BindItem(C_IPCWidget* item, int position);
    // Hands the list the stored items (windowed list) of a request.
    void ServeStored(std::int32_t first, std::int32_t count);

    std::uint8_t m_ScrollBarShown = 1;
    C_String m_Counter;
    C_TextRef m_CounterRef;
    std::uint8_t m_ShowCounter = 1;
    C_IPCPanel m_ListPanel;
    std::uint8_t m_OwnsItems = 1;
    C_ListDialogModel m_OwnModel;
    C_ListDialogModel* m_Model = &m_OwnModel;
    std::vector<C_IPCWidget*> m_ItemChain;
    std::vector<C_IPCWidget*> m_Items;  // every item wrapper made, owned while m_OwnsItems
    C_IPCWidget* m_Focused = nullptr;
    std::uint8_t m_PassKeys = 1;
    std::uint8_t m_InsideRequest = 0;
    std::uint8_t m_OwnsTexts = 0;
    int m_ListChildren = 0;
};

class C_NoteDialog : public C_IPCPanel {
public:
    C_NoteDialog(C_PanelApp* application, const C_String& text, const C_String& key_text);
    bool OnOpened() override;
    bool OnNotification(std::uint16_t* event, OocWord* value1, OocWord* value2) override;
    static const PANEL_DEFINITION* Descriptor();

protected:
    C_String m_Text;
    C_String m_KeyText;
};
