// The class layer on a running UI task: an application started from the UI
// task's start table opens a list dialog whose frame is compared with a
// golden picture; keys from the keyboard server move its focus, choose and
// leave it; its title and counter reach the indicator service through
// WidgetLA; a note dialog reports its keys.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui_scenario.h"
#include "mtc.h"
#include "SettingsChanged.h"
#include "service_recorder.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "golden.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "opl_dialog.h"
#include "os_hw.h"
#include "layout.h"
#include "host/fatal.h"
#include "cm_timer.h"
#include "wgt_label.h"
#include "pack_file.h"
#include "panel_server.h"
#include "pnl_list.h"
#include "wgt_core.h"
#include "wgt_scrollbar.h"
#include "tasks.h"
#include "text.h"
#include "ybus_drv.h"
#include "zn.h"

namespace {

using pack_test::PackFile;

constexpr os_task_id kUi = 28;
constexpr os_task_id kApp = 18;
constexpr std::uint16_t kDriverObject = 0x24, kKeyboard = 0x1B, kSettings = 0x41, kClassApp = 0x7C;
constexpr SimWord kGroupDone = 1001, kMarker = 1003, kAppSignal = 1004;

// ---- The class-layer application in the UI task ----

struct Seen {
    std::uint16_t event;
    std::int16_t selection;
};
std::mutex g_lock;
std::vector<Seen> g_seen;
int g_closed = 0;
int g_opened = 0;
int g_item_data = 0;
C_ListDialog* g_dialog = nullptr;

const ucs2_char* T(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

C_ListEntry g_entries[13];
const char16_t* const kTexts[12] = {u"Alpha", u"Bravo",  u"Charlie", u"Delta", u"Echo", u"Foxtrot",
                                    u"Golf",  u"Hotel",  u"India",   u"Juliett", u"Kilo", u"Lima"};

// A list dialog that counts the times it is raised again.
int g_raised = 0;
class CountingListDialog : public C_ListDialog {
public:
    using C_ListDialog::C_ListDialog;
    void OnRaised() override {
        C_ListDialog::OnRaised();
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_raised;
    }
};

// A windowed list dialog of 30 items made on request, as the media lists
// fill theirs: the list asks for the items around its page and releases
// those that leave it.
constexpr int kWindowedItems = 30;
char16_t g_item_texts[kWindowedItems][10];
std::vector<std::pair<int, int>> g_requested;  // {first, count}
std::vector<int> g_released;                   // indices
int g_item_live = 0;                           // item wrappers alive

class CountedItem : public C_ListItemPanel {
public:
    CountedItem(C_PanelApp* application, const ucs2_char* text) : C_ListItemPanel(application, 19, 77, text) {
        ++g_item_live;
    }
    ~CountedItem() override { --g_item_live; }
};

class WindowedDialog : public C_ListDialog {
public:
    explicit WindowedDialog(C_PanelApp* application) : C_ListDialog(application, 1) {
        SetTitle(C_String(T(u"Windowed")));
    }
    bool OnOpened() override {
        C_ListDialog::OnOpened();
        SetWindowed(true);
        ResetList(kWindowedItems - 1, 0, 0);
        return false;
    }
    void OnItemsRequested(OocWord first, OocWord count) override {
        const auto f = static_cast<int>(first), n = static_cast<int>(count);
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_requested.emplace_back(f, n);
        }
        for (int i = f; i < f + n; ++i) AddChild(i, new CountedItem(m_Application, T(g_item_texts[i])));
    }
    void OnItemReleased(OocWord index, OocWord) override {
        std::lock_guard<std::mutex> lock(g_lock);
        g_released.push_back(static_cast<int>(index));
    }
};

// The media list's name-and-size rows (layout 15: the name in zone 73, the
// size right-aligned below it in zone 75) in the four-row list of kind 2,
// made on request as the media list makes its entry panels. The two zones
// share two rows (the name's descenders, the size's blank top): the size
// label goes in first, so that the name is drawn over it.
const char16_t* const kSizedNames[][2] = {
    {u"Holiday at the lake.jpg", u" 1023.9 kB"}, {u"tones", u" 12.5 MB"}, {u"Ring 2.mid", u" 0.1 kB"},
    {u"gpyqj.png", u" 2.0 kB"},                   {u"Logo.gif", u" 4.4 kB"},
};
constexpr int kSizedItems = 5;
class NameSizeItem : public C_ListItemPanel {
public:
    NameSizeItem(C_PanelApp* application, const ucs2_char* name, const ucs2_char* size)
        : C_ListItemPanel(application, 15, 0, nullptr) {
        AddLabel(136, 75, size);
        AddLabel(135, 73, name);
    }
};
class NameSizeDialog : public C_ListDialog {
public:
    explicit NameSizeDialog(C_PanelApp* application) : C_ListDialog(application, 2) {
        SetTitle(C_String(T(u"Gallery")));
    }
    bool OnOpened() override {
        C_ListDialog::OnOpened();
        SetWindowed(true);
        ResetList(kSizedItems - 1, 0, 0);
        return false;
    }
    void OnItemsRequested(OocWord first, OocWord count) override {
        const auto f = static_cast<int>(first), n = static_cast<int>(count);
        for (int i = f; i < f + n && i < kSizedItems; ++i)
            AddChild(i, new NameSizeItem(m_Application, T(kSizedNames[i][0]), T(kSizedNames[i][1])));
    }
};

// A windowed list whose 20 items are all added on opening: the dialog keeps
// them and hands the list those it asks for.
constexpr int kStoredItems = 20;
class StoredWindowedDialog : public C_ListDialog {
public:
    explicit StoredWindowedDialog(C_PanelApp* application) : C_ListDialog(application, 1) {
        SetTitle(C_String(T(u"Stored")));
    }
    bool OnOpened() override {
        C_ListDialog::OnOpened();
        SetWindowed(true);
        for (int i = 0; i < kStoredItems; ++i) AddChild(-1, new CountedItem(m_Application, T(g_item_texts[i])));
        return false;
    }
    void OnItemReleased(OocWord index, OocWord) override {
        std::lock_guard<std::mutex> lock(g_lock);
        g_released.push_back(static_cast<int>(index));
    }
};

// A dialog with a timer of its own: the expiry reaches the dialog.
struct Expiry {
    int dialog;
    std::uint8_t user;
    std::uint32_t at_ms;  // the phone's clock
};
std::vector<Expiry> g_expiries;
std::uint32_t g_armed_at = 0;
class TimerDialog : public C_Dialog {
public:
    TimerDialog(C_PanelApp* application, int number) : C_Dialog(application, C_NoteDialog::Descriptor()), m_Number(number) {}
    void Arm(std::uint8_t user, std::uint32_t milliseconds) {
        m_Timer = new C_Timer;
        m_Timer->Create(CM_TIMER_ONESHOT, user, this);
        m_Timer->Start(milliseconds);
    }
    void OnTimer(std::uint8_t user) override;

private:
    int m_Number;
};

// The application's default panel: the note layout with one label.
const AttrWord kDefaultLabel[] = {3, attr_long(ATTR_TEXT), ooc_ptr(u"Ready")};
const PANEL_CHILD_ENTRY kDefaultChildren[] = {
    {2, 0, &LabelWidget_Class.base, static_cast<std::uint16_t>(111 | PANEL_ZONE_LAST), 0, kDefaultLabel, nullptr, 0},
};
const PANEL_DEFINITION kDefaultPanel = {kDefaultChildren, nullptr, 0x180};

class ClassApp : public C_PanelApp {
public:
    ClassApp() : C_PanelApp(kClassApp, true) {
        m_DefaultDescriptor = &kDefaultPanel;
        CM_ComMgr_SetReady(&m_Framework);
    }
    void HandleMessage(C_EntityRef&, std::uint8_t* m) override {
        if (m[1] == 1) OpenList(m[2] != 0);
        if (m[1] == 2) OpenNote(m[2] != 0);
        if (m[1] == 4) {
            delete m_Windowed;
            m_Windowed = new WindowedDialog(this);
            g_dialog = m_Windowed;
            m_Windowed->Open();
        }
        if (m[1] == 5) OpenTwoText();
        if (m[1] == 10) {
            delete m_Windowed;
            m_Windowed = new StoredWindowedDialog(this);
            g_dialog = m_Windowed;
            m_Windowed->Open();
        }
        if (m[1] == 11) {
            delete m_Windowed;
            m_Windowed = new NameSizeDialog(this);
            g_dialog = m_Windowed;
            m_Windowed->Open();
        }
        if (m[1] == 6) ShowDefaultPanel(m[2] != 0);
        if (m[1] == 7) {
            // Dialog m[2] arms its timer for m[3] * 4 ms with user byte m[2].
            auto*& d = m_Timed[m[2] & 3];
            delete d;
            d = new TimerDialog(this, m[2]);
            g_armed_at = os_hw_time_ms_get();
            d->Arm(m[2], m[3] * 4u);
        }
        if (m[1] == 8) {
            // Dialog m[2] arms its timer and is deleted while it runs.
            auto* d = new TimerDialog(this, m[2]);
            d->Arm(m[2], m[3] * 4u);
            delete d;
        }
        if (m[1] == 9 && m_Windowed) m_Windowed->Close();
        if (m[1] == 3 && m_List) {
            // The item wrappers the list keeps, and a move of the list.
            int items = 0;
            for (int i = 0; i < 11; ++i) items += m_List->ItemData(i) != nullptr ? 1 : 0;
            const bool panels = dynamic_cast<C_ListItemPanel*>(m_List->ItemData(0)) != nullptr;
            m_List->Move(static_cast<std::int8_t>(m[2]));
            Signal([&] { g_item_data = panels ? items : -items; });
        }
    }
    void OpenList(bool keep_open) {
        for (int i = 0; i < 12; ++i) g_entries[i] = {T(kTexts[i]), static_cast<std::int16_t>(100 + i), 1};
        g_entries[1].shown = 0;
        g_entries[2].value = 7;
        g_entries[12] = {nullptr, 0, 0};
        delete m_List;
        m_List = new CountingListDialog(this, g_entries, 7);
        m_List->SetTitle(C_String(T(u"Pick one")));
        m_List->SetKeepOpen(keep_open);
        g_dialog = m_List;
        m_List->Open();
    }
    void OpenTwoText() {
        static const C_ListEntry2 entries[] = {
            {T(u"Anna"), T(u"+358 40 111"), 1, 1},  {T(u"Bertil"), T(u"+46 70 222"), 2, 1},
            {T(u"Cecilia"), T(u"Office"), 3, 0},    {T(u"David"), T(u"+47 90 333"), -1, 1},
            {T(u"Eva"), T(u"Home"), 5, 1},          {nullptr, nullptr, 0, 0},
        };
        delete m_TwoText;
        m_TwoText = new C_ListDialog(this, entries, 2);
        m_TwoText->SetTitle(C_String(T(u"Contacts")));
        g_dialog = m_TwoText;
        m_TwoText->Open();
    }
    void OpenNote(bool with_key) {
        delete m_Note;
        m_Note = new C_NoteDialog(this, C_String(T(u"Saved")), with_key ? C_String(TEXT_ID(2776)) : C_String());
        m_Note->Open();
    }
    void OnPanelOpened(C_IPCPanel*) override { Signal([] { ++g_opened; }); }
    void OnPanelNotification(C_IPCPanel* panel, std::uint16_t event, OocWord, OocWord) override {
        // Reports of a panel already closed (the list releasing its items)
        // come without a panel.
        if (!panel) return;
        const std::int16_t selection = panel == g_dialog ? g_dialog->Model()->m_Selection : std::int16_t{-99};
        Signal([&] { g_seen.push_back({event, selection}); });
    }
    void OnPanelClosed(C_IPCPanel*, std::uint8_t) override { Signal([] { ++g_closed; }); }

private:
    static void Signal(const std::function<void()>& change) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            change();
        }
        os_msg_send_no_wait(kApp, kAppSignal);
    }
    C_ListDialog* m_List = nullptr;
    C_NoteDialog* m_Note = nullptr;
    C_ListDialog* m_Windowed = nullptr;
    C_ListDialog* m_TwoText = nullptr;
    TimerDialog* m_Timed[4] = {};

public:
    C_IPCPanel* DefaultPanel() const { return m_DefaultPanel; }
};

void TimerDialog::OnTimer(std::uint8_t user) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_expiries.push_back({m_Number, user, os_hw_time_ms_get()});
    }
    os_msg_send_no_wait(kApp, kAppSignal);
}
ClassApp* g_class_app = nullptr;
void CreateClassApp(std::uint16_t) { g_class_app = new ClassApp; }

// ---- The driver's task ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_APP", 8, 0, 10};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};
bool g_group_done = false;
unsigned g_markers = 0;
unsigned g_signals = 0;

void Pump(const std::function<bool()>& until) {
    while (true) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (until()) return;
        }
        const SimWord w = os_msg_receive();
        if (w == kGroupDone) g_group_done = true;
        else if (w == kMarker) ++g_markers;
        else if (w == kAppSignal) ++g_signals;
        else CM_TaskLoop_Handle(kLoop, w);
    }
}
// Rounds of a marker through the driver's mailbox and an idle UI task.
void Settle() {
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
        const unsigned target = g_markers + 1;
        os_msg_send_no_wait(kApp, kMarker);
        Pump([&] { return g_markers >= target; });
    }
}

ConnLayer g_driver{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
OocWord DriverIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kDriverEvents[] = {{CL_MESSAGE_IN, DriverIn}, {0, nullptr}};
const OocClass kDriverClass = {&kDriverClass, &ConnLayer_Class, kDriverEvents, 1, sizeof(ConnLayer), "Driver"};

void ToClassApp(std::uint8_t id, std::uint8_t flag, std::uint8_t extra = 0) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    m[0] = 0, m[1] = id, m[2] = flag, m[3] = extra;
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kClassApp), &g_driver, 0x31, m);
}

void Key(std::uint16_t key) {
    kbd_server_key_event(key, 1);
    kbd_server_key_event(key, 0);
    Settle();
}

std::vector<Seen> SeenNow() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}

// The indicator add and update requests that reached the indicator
// service: {request, the label's widget id}.
std::vector<std::pair<int, int>> IndicatorRequests() {
    std::vector<std::pair<int, int>> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_INDICATORS || s.key != 0x0E50 || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        const auto* item = reinterpret_cast<const PANEL_CHILD_ENTRY*>(m.a1);
        out.emplace_back(m.code[1], item ? item->id : -1);
    }
    return out;
}

// ---- Set-up, as the panel server's own scenarios start ----

const CM_StartEntry kUiStart[] = {
    {PANEL_SERVER_OBJECT, 0, PanelServer_create},
    {UI_SERVICE_SOFT_NOTIFICATIONS, 0, service_recorder::create},
    {UI_SERVICE_SOFT_INDICATIONS, 0, service_recorder::create},
    {UI_SERVICE_NOTES, 0, service_recorder::create},
    {UI_SERVICE_INDICATORS, 0, service_recorder::create},
    {kClassApp, 1, CreateClassApp},
    {0, 0, nullptr},
};
std::uint8_t g_objects[0x140];

void StartScenario() {
    zn_init();
    std::memset(g_objects, ZN_TASK_NONE, sizeof g_objects);
    for (std::uint16_t o : {17, 0x40, 0x6E, 0x6F, 0x70, 0x71, static_cast<int>(kClassApp)}) g_objects[o] = kUi;
    for (std::uint16_t o : {10, static_cast<int>(kDriverObject), 0x1B, 0x41}) g_objects[o] = kApp;
    zn_object_table_use(g_objects, sizeof g_objects);
    ui_scenario::use_group("TEST_UI", {PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS,
                                       UI_SERVICE_NOTES, UI_SERVICE_INDICATORS},
                           kGroupDone);
    CM_TaskLoop_Init(kLoop);
    g_driver.cls = &kDriverClass;
    CM_ComMgr_Register(&g_driver, kDriverObject, 0);
    CM_ComMgr_SetReady(&g_driver);
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    Pump([] { return g_group_done; });
    ASSERT_EQ(PanelServer_state(), 3);
    kbd_server_power_state_indicate(0);
}

void RunScenario(void (*scenario)()) {
    PackFile::UseRunDirectoryPack();
    text_cache_reset_for_test();
    kavo_lcd_detect();
    tasks::ui_task_start_table_use(kUiStart);
    EXPECT_EQ(ui_scenario::run(scenario, 2, ui_scenario::group_start()), 0);
}

// ---- The scenario ----

void ListDialogScenario() {
    StartScenario();
    service_recorder::reset();
    ToClassApp(1, 0);
    Pump([] { return g_opened >= 1; });
    Settle();
    ASSERT_NE(g_dialog, nullptr);
    auto* list = static_cast<ListPanel*>(g_dialog->m_cPanel ? panel_child_by_id(static_cast<Panel*>(g_dialog->m_cPanel),
                                                                                   DLG_CHILD_LIST)
                                                            : nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(g_dialog->Model()->m_Selection, 1) << "value 7 stands at position 1 of the shown entries";
    EXPECT_EQ(list->focus, 1);
    EXPECT_EQ(list->base.count, 11) << "the eleven shown entries";
    EXPECT_TRUE(golden::MatchesGolden("class_list_dialog", gdi_lcd_disp));
    // The title (label 5) and the counter (label 33) were added through WidgetLA.
    const auto requests = IndicatorRequests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), std::make_pair(1, 5)), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), std::make_pair(1, 33)), requests.end());

    // Down moves the focus; the counter's request and the scroll bar follow.
    service_recorder::reset();
    Key(0xE008);
    EXPECT_EQ(list->focus, 2);
    EXPECT_EQ(g_dialog->Model()->m_Selection, 2);
    const auto after = IndicatorRequests();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().second, 33);
    void* bar = panel_child_by_id(static_cast<Panel*>(g_dialog->m_cPanel), DLG_CHILD_SCROLLBAR);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(CoreWidget_GetAttribute(bar, ATTR_SCROLL_POSITION), 3u) << "the scroll bar follows: focus + 1";
    EXPECT_TRUE(golden::MatchesGolden("class_list_dialog_down", gdi_lcd_disp));

    // The list keeps every item's wrapper as its user value; a move from
    // the application goes down a row.
    ToClassApp(3, 1);
    Pump([] { return g_item_data != 0; });
    Settle();
    EXPECT_EQ(g_item_data, 11);
    EXPECT_EQ(list->focus, 3);
    ToClassApp(3, static_cast<std::uint8_t>(-1));
    Settle();
    EXPECT_EQ(list->focus, 2);

    // The left soft key: 565 with the entry's value (position 2 is the
    // fourth entry, value 103).
    Key(0xE003);
    auto seen = SeenNow();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, DLG_RESULT_SELECTED);
    EXPECT_EQ(seen[0].selection, 103);

    // Back: 567, and the application's panels close when its message
    // handling unwinds.
    Key(0xE006);
    Pump([] { return g_closed >= 1; });
    seen = SeenNow();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].event, DLG_RESULT_BACK);

    // With keep-open set the choice keeps the dialog and nothing arrives.
    ToClassApp(1, 1);
    Pump([] { return g_opened >= 2; });
    Settle();
    Key(0xE003);
    EXPECT_EQ(SeenNow().size(), 2u);
    EXPECT_EQ(g_dialog->m_State, IPCPNL_STATE_OPEN);

    // The note dialog: 573 on back, 572 on its soft key.
    ToClassApp(2, 1);
    Pump([] { return g_opened >= 3; });
    Settle();
    Key(0xE006);
    Pump([] { return g_seen.size() >= 3; });
    EXPECT_EQ(SeenNow()[2].event, NOTE_RESULT_BACK);
    ToClassApp(2, 1);
    Pump([] { return g_opened >= 4; });
    Settle();
    Key(0xE004);
    Pump([] { return g_seen.size() >= 4; });
    EXPECT_EQ(SeenNow()[3].event, NOTE_RESULT_KEY);
    kt::finish();
}

TEST(ClassLayerOnTheUiTask, ListDialogFrameKeysResultsAndNote) { RunScenario(ListDialogScenario); }

ListPanel* ListOf(C_IPCPanel* dialog) {
    return static_cast<ListPanel*>(dialog && dialog->m_cPanel
                                       ? panel_child_by_id(static_cast<Panel*>(dialog->m_cPanel), DLG_CHILD_LIST)
                                       : nullptr);
}
template <class T>
T Locked(const T& value) {
    std::lock_guard<std::mutex> lock(g_lock);
    return value;
}

void FillItemTexts();

// A windowed list filled on request: the list asks for the items of its
// window, the dialog's subclass adds them inside the request, moves release
// the items that leave the window and the dialog deletes their wrappers.
void WindowedListScenario() {
    FillItemTexts();
    StartScenario();
    const unsigned long asserts = host::assert_report_count();
    ToClassApp(4, 0);
    Pump([] { return g_opened >= 1 && !g_requested.empty(); });
    Settle();
    ListPanel* list = ListOf(g_dialog);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowed, 1);
    EXPECT_EQ(list->last_index, kWindowedItems - 1);
    EXPECT_EQ(g_dialog->ItemCount(), kWindowedItems);
    // One request for the window of the page (7 rows, no cache at 30 items).
    EXPECT_EQ(Locked(g_requested), (std::vector<std::pair<int, int>>{{0, 7}}));
    EXPECT_EQ(list->valid.count, 7);
    EXPECT_EQ(g_item_live, 7);
    EXPECT_TRUE(golden::MatchesGolden("class_windowed_list", gdi_lcd_disp));
    void* bar = panel_child_by_id(static_cast<Panel*>(g_dialog->m_cPanel), DLG_CHILD_SCROLLBAR);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(CoreWidget_GetAttribute(bar, ATTR_SCROLL_MAXIMUM), static_cast<OocWord>(kWindowedItems));

    for (int k = 0; k < 8; ++k) Key(0xE008);
    // Within the page nothing changes hands; each line past it releases the
    // first item held and asks for the next one.
    EXPECT_EQ(list->focus, 8);
    EXPECT_EQ(list->top, 2);
    EXPECT_EQ(Locked(g_requested), (std::vector<std::pair<int, int>>{{0, 7}, {7, 1}, {8, 1}}));
    EXPECT_EQ(Locked(g_released), (std::vector<int>{0, 1}));
    EXPECT_EQ(g_item_live, 7) << "the released items' wrappers are deleted";
    EXPECT_EQ(g_dialog->ItemData(0), nullptr);
    EXPECT_NE(g_dialog->ItemData(8), nullptr);
    EXPECT_EQ(CoreWidget_GetAttribute(bar, ATTR_SCROLL_POSITION), 9u);
    EXPECT_TRUE(golden::MatchesGolden("class_windowed_list_down", gdi_lcd_disp));
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}
TEST(ClassLayerOnTheUiTask, WindowedListFilledOnRequest) { RunScenario(WindowedListScenario); }

void FillItemTexts() {
    for (int i = 0; i < kWindowedItems; ++i) {
        const std::u16string t = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                 (i >= 26 ? u"2" : u"");
        std::memcpy(g_item_texts[i], t.c_str(), (t.size() + 1) * sizeof(char16_t));
    }
}

// The windowed list with its items added up front: they stay the dialog's
// while the list releases and asks for them again.
void StoredWindowedScenario() {
    FillItemTexts();
    StartScenario();
    const unsigned long asserts = host::assert_report_count();
    ToClassApp(10, 0);
    Pump([] { return g_opened >= 1; });
    Settle();
    ListPanel* list = ListOf(g_dialog);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowed, 1);
    EXPECT_EQ(list->last_index, kStoredItems - 1);
    EXPECT_EQ(g_dialog->ItemCount(), kStoredItems);
    EXPECT_EQ(list->valid.count, 7);
    EXPECT_NE(g_dialog->ItemData(6), nullptr);
    EXPECT_TRUE(golden::MatchesGolden("class_stored_list", gdi_lcd_disp));
    for (int k = 0; k < 8; ++k) Key(0xE008);
    EXPECT_EQ(Locked(g_released), (std::vector<int>{0, 1}));
    EXPECT_EQ(list->top, 2);
    EXPECT_EQ(list->focus, 8);
    EXPECT_NE(g_dialog->ItemData(8), nullptr) << "the stored item handed over again";
    EXPECT_EQ(g_item_live, kStoredItems) << "the stored items stay";
    EXPECT_TRUE(golden::MatchesGolden("class_stored_list_down", gdi_lcd_disp));
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}
TEST(ClassLayerOnTheUiTask, WindowedListOfStoredItems) { RunScenario(StoredWindowedScenario); }

// The media list's name-and-size rows: four to a page, the name and the
// size of each in their own lines of the row.
// The names' descenders (g, p, y, q, j) stay whole in the focused row too.
void NameSizeScenario() {
    StartScenario();
    const unsigned long asserts = host::assert_report_count();
    ToClassApp(11, 0);
    Pump([] { return g_opened >= 1; });
    Settle();
    ListPanel* list = ListOf(g_dialog);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->valid.count, 4) << "four rows to a page";
    auto* item = dynamic_cast<C_ListItemPanel*>(g_dialog->ItemData(0));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->m_cPanel, nullptr);
    EXPECT_EQ(static_cast<const ZoneLayout*>(static_cast<Panel*>(item->m_cPanel)->layout)->layout_id, 15);
    EXPECT_TRUE(golden::MatchesGolden("media_name_size_list", gdi_lcd_disp));
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}
TEST(ClassLayerOnTheUiTask, MediaListNameAndSizeRows) { RunScenario(NameSizeScenario); }

// The two-text model: item panels of two labels; the hidden entry is not
// shown, and an entry of value -1 answers its own index.
void TwoTextScenario() {
    StartScenario();
    const unsigned long asserts = host::assert_report_count();
    ToClassApp(5, 0);
    Pump([] { return g_opened >= 1; });
    Settle();
    ListPanel* list = ListOf(g_dialog);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->base.count, 4) << "four shown entries";
    EXPECT_EQ(list->focus, 1) << "value 2 is the second shown entry";
    auto* item = dynamic_cast<C_TwoTextItemPanel*>(g_dialog->ItemData(0));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->m_cPanel, nullptr);
    EXPECT_EQ(static_cast<const ZoneLayout*>(static_cast<Panel*>(item->m_cPanel)->layout)->layout_id, 9);
    for (const std::uint16_t id : {135, 136}) EXPECT_TRUE(item->GetChild(id).IsCreated()) << id;
    EXPECT_TRUE(golden::MatchesGolden("class_two_text_list", gdi_lcd_disp));
    Key(0xE008);
    EXPECT_EQ(list->focus, 2);
    Key(0xE003);
    const auto seen = SeenNow();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, DLG_RESULT_SELECTED);
    EXPECT_EQ(seen[0].selection, 3) << "the fourth entry (value -1) answers its index";
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}
TEST(ClassLayerOnTheUiTask, TwoTextItemsAndTheirChoice) { RunScenario(TwoTextScenario); }

// The default panel: shown without reaching OnPanelOpened, closed when
// another panel opens and deleted on its closed report without
// OnPanelClosed; hidden on request.
void DefaultPanelScenario() {
    StartScenario();
    const unsigned long asserts = host::assert_report_count();
    ToClassApp(6, 1);
    Pump([] {
        C_IPCPanel* p = g_class_app->DefaultPanel();
        return p && p->m_State == IPCPNL_STATE_OPEN;
    });
    Settle();
    EXPECT_EQ(g_opened, 0);
    EXPECT_EQ(g_class_app->PanelCount(), 1);
    EXPECT_TRUE(golden::MatchesGolden("class_default_panel", gdi_lcd_disp));

    ToClassApp(1, 0);
    Pump([] { return g_opened >= 1; });
    Settle();
    EXPECT_EQ(g_class_app->DefaultPanel(), nullptr) << "closed when the list opened, then deleted";
    EXPECT_EQ(g_closed, 0) << "the default panel's close is not reported";
    EXPECT_EQ(g_class_app->TopRootPanel(), g_dialog);

    Key(0xE006);
    Pump([] { return g_closed >= 1; });
    ToClassApp(6, 1);
    Pump([] {
        C_IPCPanel* p = g_class_app->DefaultPanel();
        return p && p->m_State == IPCPNL_STATE_OPEN;
    });
    ToClassApp(6, 0);
    Pump([] { return g_class_app->DefaultPanel() == nullptr; });
    Settle();
    EXPECT_EQ(g_class_app->PanelCount(), 0);
    EXPECT_EQ(g_closed, 1);
    EXPECT_EQ(g_opened, 1);
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}
TEST(ClassLayerOnTheUiTask, DefaultPanelShownHiddenAndReplaced) { RunScenario(DefaultPanelScenario); }

// A panel closing on top of a dialog raises the dialog again: its title
// goes to the indicator service once more.
void RaisedAgainScenario() {
    StartScenario();
    const unsigned long asserts = host::assert_report_count();
    ToClassApp(1, 0);
    Pump([] { return g_opened >= 1; });
    Settle();
    EXPECT_EQ(g_raised, 0);
    ToClassApp(2, 1);
    Pump([] { return g_opened >= 2; });
    Settle();
    EXPECT_EQ(g_raised, 0);
    service_recorder::reset();
    Key(0xE006);
    Pump([] { return g_seen.size() >= 1; });
    Settle();
    EXPECT_EQ(SeenNow()[0].event, NOTE_RESULT_BACK);
    EXPECT_EQ(Locked(g_raised), 1);
    const auto requests = IndicatorRequests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), std::make_pair(1, 5)), requests.end())
        << "the title is shown again";
    EXPECT_TRUE(golden::MatchesGolden("class_list_dialog", gdi_lcd_disp)) << "the dialog as it opened";
    // The dialog closing leaves nothing to raise.
    Key(0xE006);
    Pump([] { return g_closed >= 2; });
    EXPECT_EQ(Locked(g_raised), 1);
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}
TEST(ClassLayerOnTheUiTask, ClosingTheTopPanelRaisesTheDialogBelow) { RunScenario(RaisedAgainScenario); }

// A dialog's own timer: the expiry reaches the dialog's OnTimer with the
// user byte after the started ticks of the phone's clock; a dialog deleted
// while its timer runs takes the timer with it.
void DialogTimerScenario() {
    StartScenario();
    const unsigned long asserts = host::assert_report_count();
    ToClassApp(7, 1, 3);  // 12 ms: 2 ticks
    Pump([] { return !g_expiries.empty(); });
    {
        std::lock_guard<std::mutex> lock(g_lock);
        EXPECT_EQ(g_expiries[0].dialog, 1);
        EXPECT_EQ(g_expiries[0].user, 1);
        EXPECT_GE(g_expiries[0].at_ms - g_armed_at, 10u) << "not before its two ticks";
    }
    ToClassApp(8, 2, 25);  // 100 ms, deleted at once
    ToClassApp(7, 3, 50);  // 200 ms
    Pump([] { return g_expiries.size() >= 2; });
    Settle();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ASSERT_EQ(g_expiries.size(), 2u);
        EXPECT_EQ(g_expiries[1].dialog, 3) << "the deleted dialog's timer never expired";
        EXPECT_EQ(g_expiries[1].user, 3);
        EXPECT_GE(g_expiries[1].at_ms - g_armed_at, 200u);
    }
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}
TEST(ClassLayerOnTheUiTask, DialogTimerReachesTheDialogAndEndsWithIt) { RunScenario(DialogTimerScenario); }

}  // namespace
