// The media list: the folder browser of the file applications. A delegate
// of the class layer that its owner (the gallery, the file select delegate,
// the multiple-file receive delegate) creates with MML_Deleg_create, starts
// with DELEGATE_START and an MML_StartBlock, and then asks with the requests
// below. It shows one folder of the file system at a time in a list dialog
// (C_MML_ViewDlg), one entry panel per entry; folders are read and sorted in
// the gallery library's task while a wait note is shown. Results go to the
// owner as MML_RESULT, option queries as MML_OPTION_QUERY (both synchronous).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "cl_application.h"
#include "fs.h"
#include "mml_ui_data.h"
#include "opl_dialog.h"
#include "opl_string.h"

class C_MML_ViewDlg;
class C_MML_PreviewPnl;

// ---- Requests to the list ----
constexpr std::uint16_t MML_SHOW_FOLDER = 0xC022;     // a1 folder (0 current), a2 entry to focus, a3 index
constexpr std::uint16_t MML_REOPEN_OPTIONS = 0xC027;
constexpr std::uint16_t MML_MOVE_FOCUS = 0xC02A;      // a1 signed 16-bit count
constexpr std::uint16_t MML_ENTRY_COUNT = 0xC04A;
constexpr std::uint16_t MML_ENTRY_AT = 0xC04B;        // a1 index
constexpr std::uint16_t MML_CURRENT_FOLDER = 0xC04C;
constexpr std::uint16_t MML_FOCUSED_INDEX = 0xC04D;
constexpr std::uint16_t MML_FOCUSED_OBJECT = 0xC04E;
constexpr std::uint16_t MML_READ = 0xC034;            // runs in the gallery library's task
constexpr std::uint16_t MML_READ_DONE = 0xC035;

// ---- To the owner ----
constexpr std::uint16_t MML_OPTION_QUERY = 0x80B0;    // a1 focused entry, a2 const ucs2_char*** : slots
constexpr std::uint16_t MML_RESULT = 0x80B1;          // a1 type, a2 MML_Result* (types 0, 1, 2, 5, 6, 8)

constexpr OocWord MML_RESULT_SELECTED = 0;
constexpr OocWord MML_RESULT_OWNER_OPTION = 1;
constexpr OocWord MML_RESULT_SEND = 2;
constexpr OocWord MML_RESULT_BACK = 3;
constexpr OocWord MML_RESULT_EXIT = 4;
constexpr OocWord MML_RESULT_PREVIEW_STARTED = 5;
constexpr OocWord MML_RESULT_PREVIEW_STOPPED = 6;
constexpr OocWord MML_RESULT_VIEW_FAILED = 7;
constexpr OocWord MML_RESULT_ENDED = 8;
constexpr OocWord MML_RESULT_MOVED = 9;

// The record of results 0, 1, 2, 5, 6 and 8, allocated in phone memory; the
// owner takes it (and frees it).
struct MML_Result {
    std::uint32_t entry;   // the focused entry id
    std::uint32_t index;   // its index in the view
    std::uint32_t value;   // result 1: the index in the owner's option array
};
static_assert(sizeof(MML_Result) == 12);

// ---- Start block ----
constexpr std::uint8_t MML_FLAG_BACK_TO_PARENT = 0x01;
constexpr std::uint8_t MML_FLAG_BACK_TO_PARENT_2 = 0x02;
constexpr std::uint8_t MML_FLAG_NO_SORT = 0x04;
constexpr std::uint8_t MML_FLAG_SHOW_HIDDEN = 0x08;
constexpr std::uint8_t MML_FLAG_PREVIEW_MODE = 0x10;
constexpr std::uint8_t MML_FLAG_EXIT_KEY_AT_START = 0x20;

constexpr std::uint32_t MML_SORT_STORED = 11;
constexpr std::uint8_t MML_VIEW_NAME_ICON_0 = 0, MML_VIEW_NAME_ICON_1 = 1, MML_VIEW_NAME_ICON_2 = 2,
                       MML_VIEW_NAME_SIZE = 3, MML_VIEW_NO_PANELS = 4;

// Allocated by the owner in phone memory and sent with DELEGATE_START; the
// list copies it and frees it, with the select text when that is a string
// (a text id stays). The criteria stay the owner's and must live as long as
// the list.
struct MML_StartBlock {
    std::uint32_t folder;
    const fs_criterion* criteria;
    std::uint8_t criteria_count;
    std::uint32_t focus_entry;
    const ucs2_char* select_text;   // a text id, a string, or null
    std::int16_t preview_delay_ms;  // 0: no preview timer
    std::uint32_t sort_order;       // MML_SORT_STORED: the stored one
    std::uint8_t view_type;         // 0 becomes 3
    std::uint32_t show_word;        // passed to the first show of the start folder
    std::uint8_t flags;             // MML_FLAG_*
    std::uint8_t verb_mode;         // for the options list's MO_GET_VERBS
    std::uint8_t report_send;       // non-zero: the send key reports MML_RESULT_SEND
};

// ---- The read of a folder ----
constexpr std::uint8_t MML_READ_IDLE = 0;
constexpr std::uint8_t MML_READ_RUNNING = 1;
constexpr std::uint8_t MML_READ_SORT_CHANGED = 2;
constexpr std::uint8_t MML_READ_SHOWING = 3;
constexpr std::uint8_t MML_READ_CLOSE = 4;
constexpr std::uint8_t MML_READ_RESTORE = 5;
constexpr std::uint8_t MML_READ_FAILED = 6;

// Shared by the list (UI task) and the read (gallery task): the list leaves
// every field but `state` alone while a read runs.
struct MML_ReadRequest {
    fs_id folder = 0;
    fs_id focus_entry = 0;
    std::uint16_t focus_index = 0;
    std::atomic<std::uint8_t> state{MML_READ_IDLE};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;              // the result (phone memory)
    std::uint32_t previous_count = 0;
    fs_id* previous_ids = nullptr;     // kept while a new sort runs
    std::uint32_t word = 0;
    std::uint32_t previous_order = 0;
    std::uint8_t byte = 0;
    // What the read takes from the list.
    std::uint32_t sort_order = 0;
    const fs_criterion* criteria = nullptr;
    std::uint8_t criteria_count = 0;
    bool show_hidden = false;
    bool running = false;              // posted and not yet finished (UI task only)
};

// One shown entry of a folder while it is read and sorted.
struct MML_SortRecord {
    fs_id id;
    ucs2_char name[FS_NAME_UNITS + 1];
    std::uint32_t size;
    std::uint32_t date;
    std::uint32_t time;
    std::uint32_t kind;
    const std::atomic<std::uint8_t>* state;
    std::uint16_t index;   // in the folder listing
    std::uint32_t flags;   // low 4 bits the sort order; MML_SORT_PROTECTED
};
constexpr std::uint32_t MML_SORT_PROTECTED = 0x10;

// The comparison of two entries for a sort order (the order in the records'
// flags): negative when a goes first. Folders first; protected entries
// next, in listing order; then 2/3 size up/down, 4/5 kind up/down, 8 the
// later first, 9 the earlier first; otherwise and on ties by name (1
// descending, else ascending), then by listing position.
int MML_SortCompare(const MML_SortRecord& a, const MML_SortRecord& b);
// Fills a record from an entry record (the name folded as the comparison
// wants it: A to Z lower-cased in names of 8-bit characters).
void MML_SortRecordFill(MML_SortRecord& r, fs_id id, const fs_entry& entry, std::uint16_t index,
                        std::uint32_t order, const std::atomic<std::uint8_t>* state);
// The read of a folder as the gallery library's task runs it: lists the
// folder, sorts the shown entries and puts their ids into the request's
// result (state 6 when the folder cannot be listed). An abort of the sort
// (state 4 or 5 seen by a comparison) keeps the listing order. 1 sorted, 0
// aborted or failed.
int MML_ReadFolder(MML_ReadRequest& request);

// The sort dialog: its item for an order, and the new order when an item is
// chosen in the current order.
int MML_SortItemForOrder(std::uint32_t order);
std::uint32_t MML_SortOrderForItem(int item, std::uint32_t current);

// The option arrays built for the options list.
struct MML_OptionKind {
    std::uint16_t kind;   // 0 select, 1 the owner's, 2 the list's own
    std::uint16_t index;  // the owner's index; own items: 0 verbs, 2 "Sort"
};
constexpr std::uint16_t MML_OPTION_SELECT = 0, MML_OPTION_OWNER = 1, MML_OPTION_OWN = 2;
constexpr std::uint16_t MML_OWN_VERBS = 0, MML_OWN_SORT = 2;
struct MML_Options {
    const ucs2_char** texts = nullptr;  // new[]; slots of the owner's texts are borrowed
    MML_OptionKind* kinds = nullptr;    // new[]
    unsigned capacity = 0;
    unsigned count = 0;                 // the items counted for the options list
};
// Builds the options: the select item (when there is a select text and a
// media object), the owner's options in order, and at the owner's first
// null slot (kept when there is a media object or no entry is focused) the
// verbs slot and, unless no_sort, "Sort".
void MML_BuildOptions(MML_Options& out, const ucs2_char* select_text, bool has_object, bool entry_focused,
                      const ucs2_char* const* owner, unsigned owner_count, bool no_sort);
void MML_FreeOptions(MML_Options& options);

// The size text of an entry panel: " " and text 0x251 (kilobytes) or 0x252
// (megabytes) with the value formatted "%.1f". The caller frees it (delete[]).
ucs2_char* MML_SizeText(std::uint32_t bytes);

// Texts and layouts: mml_ui_data.h.

// ---- Commands from the view dialog to the list ----
constexpr std::uint16_t MML_CMD_FOCUS = 465;
constexpr std::uint16_t MML_CMD_VIEW_ENDED = 466;
constexpr std::uint16_t MML_CMD_SELECT_1 = 467;
constexpr std::uint16_t MML_CMD_SELECT = 468;
constexpr std::uint16_t MML_CMD_OWNER_COUNT = 469;
constexpr std::uint16_t MML_CMD_READ_SORTED = 470;
constexpr std::uint16_t MML_CMD_READ = 471;

// The focused entry as the view passes it to the list.
struct MML_Focused {
    fs_id entry = 0;
    fs_entry record{};
    std::uint16_t index = 0;
    void* object = nullptr;   // the entry's media object; null for none
};

// The non-volatile item of the list: record 0 the language the fixed
// folders were last named in, record 2 the sort order.
constexpr std::uint8_t MML_NVD_RESOURCE = 0x43;
constexpr std::uint32_t MML_NVD_LANGUAGE = 0x00E10000;
constexpr std::uint32_t MML_NVD_SORT_ORDER = 0x00E10002;

class MML_Deleg : public C_DelegateApp {
public:
    explicit MML_Deleg(void* owner);
    ~MML_Deleg() override;

    // Hooks of the framework.
    OocWord OnEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) override;
    void OnTimer(std::uint8_t user) override;
    void HandleMessage(C_EntityRef& sender, std::uint8_t* message) override;
    void OnPanelNotification(C_IPCPanel* panel, std::uint16_t event, OocWord value1, OocWord value2) override;
    void OnPanelClosed(C_IPCPanel* panel, std::uint8_t result) override;
    OocWord OnDelegateStart(DelegRPC& record) override;
    OocWord OnDelegateClose(DelegRPC& record) override;

    // Commands of the view dialog (the answer of 469 is the owner's count).
    OocWord Command(std::uint16_t command);
    void Close(std::uint16_t reason);

    // ---- For the view dialog ----
    const MML_StartBlock& Start() const { return m_Start; }
    const C_String& SelectText() const { return m_SelectText; }
    std::uint32_t SortOrder() const { return m_SortOrder; }
    MML_ReadRequest& Read() { return m_Read; }
    bool ReadDone() const { return m_ReadDone; }
    void TakeReadResult() { m_ReadDone = false; }
    C_MML_PreviewPnl* PreviewPanelOfThis() const;
    void StopPreview(bool report);

    // ---- For tests ----
    C_MML_ViewDlg* View() const { return m_pViewDlg; }
    C_ListDialog* SortDialog() const { return m_pOptionListDlg; }
    C_NoteDialog* WaitNote() const { return m_pWaitNote; }
    void* OptionsList() const { return m_pMMOptListDeleg; }
    std::uint16_t CloseReason() const { return m_CloseReason; }
    const MML_Options& Options() const { return m_Options; }
    void* PlayingPreview() const { return m_Playing; }
    // The options list's maker (the real delegate unless a test sets one).
    using OptListCreate = void* (*)(void* owner);
    static void SetOptListCreateForTest(OptListCreate create);

    static const C_EventTableEntry kRequests[];

private:
    OocWord OnOptListResult(DelegRPC& r);
    OocWord OnShowFolder(DelegRPC& r);
    OocWord OnReopenOptions(DelegRPC& r);
    OocWord OnCurrentFolder(DelegRPC& r);
    OocWord OnFocusedIndex(DelegRPC& r);
    OocWord OnEntryCount(DelegRPC& r);
    OocWord OnEntryAt(DelegRPC& r);
    OocWord OnFocusedObject(DelegRPC& r);
    OocWord OnMoveFocus(DelegRPC& r);
    OocWord OnRead(DelegRPC& r);
    OocWord OnReadDone(DelegRPC& r);

    void Report(OocWord type, std::uint32_t value = 0);
    OocWord QueryOwner(const ucs2_char*** array);
    void FreeOwnerOptions();
    void OpenOptions(std::uint16_t focus);
    void OptionChosen(unsigned index);
    void OpenSortDialog();
    void SortChosen(int item);
    void StartRead(std::uint16_t command);
    void ShowEntries();
    void CreateView();
    bool ReadNvd(std::uint32_t key);
    void WriteNvd(std::uint32_t key, std::uint8_t value);
    void ShowWaitNote(std::uint16_t text, std::uint16_t key);
    void CloseWaitNote();
    void RestartPreviewTimer();
    void StartPreview();
    void FinishClose();
    void CopyFocused();

    MML_StartBlock m_Start{};
    C_String m_SelectText;
    bool m_Started = false;
    C_MML_ViewDlg* m_pViewDlg = nullptr;
    std::uint16_t m_CloseReason = 0;
    bool m_Closing = false;
    void* m_pMMOptListDeleg = nullptr;
    const ucs2_char** m_OwnerOptions = nullptr;
    std::uint8_t m_OwnerCount = 0;
    MML_Focused m_Focused;
    MML_Options m_Options;
    C_ListDialog* m_pOptionListDlg = nullptr;
    const ucs2_char* m_SortTexts[5] = {};
    std::uint16_t m_ChosenOption = 0;
    C_Timer* m_PreviewTimer = nullptr;
    void* m_Playing = nullptr;
    std::uint8_t m_OwnerMoved = 0;
    C_NoteDialog* m_pWaitNote = nullptr;
    std::vector<C_NoteDialog*> m_ClosingNotes;  // wait notes asked to close
    MML_ReadRequest m_Read;
    bool m_ReadDone = false;
    std::uint32_t m_SortOrder = 0;
    std::uint8_t m_NvdAnswers = 0;  // answers still awaited before the view is made
    bool m_UserTaken = false;
    bool m_Finished = false;
    ucs2_char m_OptionTitle[FS_NAME_UNITS] = {};
};

// Creates a list for the owner (a framework object); returns the list's
// framework object, to which the owner sends its requests.
void* MML_Deleg_create(void* owner);
