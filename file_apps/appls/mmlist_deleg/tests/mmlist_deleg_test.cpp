// The media list: its sort comparison, sort-order changes and option
// building as tables; then lists on a running UI task with the panel server,
// the gallery library's task and the non-volatile data server: folders read
// and shown in the stored or given order, the soft keys, the options list's
// request, sort changes, closing during a read, and the wait note's key
// during a sort change; and the Gallery driven by keys through the real
// media options list.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "MM_opt_list_deleg.h"
#include "MO_base.h"
#include "NvdServer.h"
#include "dialog_frame.h"
#include "opt_app.h"
#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "fs.h"
#include "fw_test_support.h"
#include "golden.h"
#include "host/fatal.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "mml_gallery_lib.h"
#include "mml_nameicon_pnl.h"
#include "mml_view_dlg.h"
#include "mmlist_deleg.h"
#include "os_hw.h"
#include "os_mem.h"
#include "pack_file.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "language_texts.h"
#include "service_recorder.h"
#include "sm_runtime.h"
#include "tasks.h"
#include "wgt_media.h"
#include "text.h"
#include "texts_en.h"
#include "ui_scenario.h"
#include "zn.h"

namespace {

const ucs2_char* T(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

std::u16string U(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

MML_SortRecord Rec(const char16_t* name, std::uint32_t kind, std::uint32_t size, std::uint32_t date,
                   std::uint32_t time, std::uint16_t index, std::uint32_t order, bool in_use = false) {
    fs_entry e{};
    for (unsigned i = 0; name[i] && i < FS_NAME_UNITS - 1; ++i) e.name[i] = name[i];
    e.type = kind, e.size = size, e.date = date, e.time = time, e.in_use = in_use ? 1 : 0;
    MML_SortRecord r{};
    MML_SortRecordFill(r, 100u + index, e, index, order, nullptr);
    return r;
}

// The names in the order the comparison puts them.
std::vector<std::u16string> Sorted(std::vector<MML_SortRecord> records) {
    std::sort(records.begin(), records.end(),
              [](const MML_SortRecord& a, const MML_SortRecord& b) { return MML_SortCompare(a, b) < 0; });
    std::vector<std::u16string> out;
    for (const MML_SortRecord& r : records) {
        std::u16string n;
        for (unsigned i = 0; r.name[i]; ++i) n += static_cast<char16_t>(r.name[i]);
        out.push_back(n);
    }
    return out;
}

constexpr std::uint32_t kImage = FS_TYPE_IMAGE | 1, kSound = FS_TYPE_SOUND | 1;
constexpr std::uint32_t D(int y, int m, int d) { return static_cast<std::uint32_t>(y << 16 | m << 8 | d); }

TEST(MediaListSort, OrdersFoldersProtectedEntriesAndKeys) {
    struct Case {
        std::uint32_t order;
        std::vector<std::u16string> expected;
    } cases[] = {
        // Folders first, then the protected entry, then by the key; names
        // without regard to the case of A to Z.
        {0, {u"zeta", u"alpha", u"lock", u"apple", u"banana", u"cherry"}},
        {1, {u"zeta", u"alpha", u"lock", u"cherry", u"banana", u"apple"}},
        {2, {u"zeta", u"alpha", u"lock", u"banana", u"apple", u"cherry"}},
        {3, {u"zeta", u"alpha", u"lock", u"cherry", u"apple", u"banana"}},
        {4, {u"zeta", u"alpha", u"lock", u"apple", u"cherry", u"banana"}},
        {5, {u"zeta", u"alpha", u"lock", u"banana", u"apple", u"cherry"}},
        // 8: the later first, 9: the earlier first; the folders keep their
        // own order by date too.
        {8, {u"alpha", u"zeta", u"lock", u"cherry", u"banana", u"apple"}},
        {9, {u"zeta", u"alpha", u"lock", u"apple", u"banana", u"cherry"}},
        {7, {u"zeta", u"alpha", u"lock", u"apple", u"banana", u"cherry"}},
    };
    for (const Case& c : cases) {
        // Listing order: lock, Cherry (name upper case), apple, banana, the folders.
        std::vector<MML_SortRecord> r = {
            Rec(u"lock", kImage, 1, D(2020, 1, 1), 0, 0, c.order, true),
            Rec(u"Cherry", kImage, 300, D(2024, 5, 1), 0, 1, c.order),
            Rec(u"apple", kImage, 200, D(2022, 1, 1), 0, 2, c.order),
            Rec(u"banana", kSound, 100, D(2023, 1, 1), 0x0A0000, 3, c.order),
            Rec(u"zeta", FS_TYPE_FOLDER, 0, D(2001, 1, 1), 0, 4, c.order),
            Rec(u"alpha", FS_TYPE_FOLDER, 0, D(2002, 1, 1), 0, 5, c.order),
        };
        std::vector<std::u16string> expected = c.expected;
        for (auto& e : expected) {
            if (e == u"cherry") e = u"cherry";
        }
        // Folders by name unless the key orders them: sizes and kinds equal.
        if (c.order != 8 && c.order != 9) {
            const bool down = c.order == 1;
            expected[0] = down ? u"zeta" : u"alpha";
            expected[1] = down ? u"alpha" : u"zeta";
        }
        EXPECT_EQ(Sorted(r), expected) << "order " << c.order;
    }
}

TEST(MediaListSort, ProtectedEntriesKeepTheirListingOrderAndTimesBreakDateTies) {
    std::vector<MML_SortRecord> r = {
        Rec(u"b", kImage, 5, D(2020, 1, 1), 0x010000, 0, 0, true),
        Rec(u"a", kImage, 9, D(2020, 1, 1), 0x020000, 1, 0, true),
        Rec(u"d", kImage, 1, D(2020, 1, 1), 0x010000, 2, 0),
        Rec(u"c", kImage, 1, D(2020, 1, 1), 0x020000, 3, 0),
    };
    EXPECT_EQ(Sorted(r), (std::vector<std::u16string>{u"b", u"a", u"c", u"d"}));
    for (auto& x : r) x.flags = (x.flags & ~0x0Fu) | 8;
    EXPECT_EQ(Sorted(r), (std::vector<std::u16string>{u"b", u"a", u"c", u"d"})) << "the later time first";
    for (auto& x : r) x.flags = (x.flags & ~0x0Fu) | 9;
    EXPECT_EQ(Sorted(r), (std::vector<std::u16string>{u"b", u"a", u"d", u"c"}));
    // A name with a character above 0xFF is compared as it is.
    MML_SortRecord wide = Rec(u"B\u0416", kImage, 1, 0, 0, 0, 0);
    EXPECT_EQ(wide.name[0], u'B');
    MML_SortRecord narrow = Rec(u"B\u00C4", kImage, 1, 0, 0, 0, 0);
    EXPECT_EQ(narrow.name[0], u'b');
    EXPECT_EQ(narrow.name[1], 0xC4) << "only A to Z are folded";
}

TEST(MediaListSort, SortDialogItemsAndNewOrders) {
    // Name twice: 0, 1, 0; date: 8, 9, 8; size from 0 gives 3, then 2, 3;
    // type 4, 5, 4.
    std::uint32_t order = 0;
    std::vector<std::uint32_t> seen;
    for (int item : {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}) seen.push_back(order = MML_SortOrderForItem(item, order));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 0, 8, 9, 8, 4, 5, 4, 3, 2, 3}));
    EXPECT_EQ(MML_SortOrderForItem(3, 0), 3u);
    EXPECT_EQ(MML_SortOrderForItem(0, 7), 0u);
    const std::pair<std::uint32_t, int> items[] = {{0, 0}, {1, 0}, {2, 3}, {3, 3}, {4, 2}, {5, 2},
                                                   {6, 0}, {7, 0}, {8, 1}, {9, 1}, {10, 0}, {11, 0}};
    for (const auto& [o, item] : items) EXPECT_EQ(MML_SortItemForOrder(o), item) << o;
}

struct OptionCase {
    const char* name;
    bool select;
    bool object;
    bool focused;
    std::vector<const char16_t*> owner;  // null: the verbs' place
    bool no_sort;
    std::vector<std::string> items;      // counted items: texts, "verbs", "sort"
};

std::string Item(const MML_Options& o, unsigned i) {
    const MML_OptionKind k = o.kinds[i];
    if (k.kind == MML_OPTION_OWN) return k.index == MML_OWN_SORT ? "sort" : "verbs";
    if (k.kind == MML_OPTION_SELECT) return "select";
    std::string out;
    for (const ucs2_char* p = o.texts[i]; p && *p; ++p) out += static_cast<char>(*p);
    return out + "#" + std::to_string(k.index);
}

TEST(MediaListOptions, BuildingTable) {
    const OptionCase cases[] = {
        {"select, owner with a place", true, true, true, {u"Send", nullptr, u"Erase"}, false,
         {"select", "Send#0", "verbs", "sort", "Erase#2"}},
        {"no sort: the verbs alone", true, true, true, {u"Send", nullptr, u"Erase"}, true,
         {"select", "Send#0", "verbs", "Erase#2"}},
        {"no media object: the place is dropped", true, false, true, {u"Send", nullptr, u"Erase"}, false,
         {"Send#0", "Erase#2"}},
        {"no entry focused: the place is kept", true, false, false, {nullptr, u"New"}, false,
         {"verbs", "sort", "New#1"}},
        {"no place: the own items are not counted", false, true, true, {u"Send"}, false, {"Send#0"}},
        {"a second place is dropped", false, true, true, {nullptr, u"A", nullptr}, false, {"verbs", "sort", "A#1"}},
        {"nothing", false, false, true, {}, false, {}},
    };
    for (const OptionCase& c : cases) {
        std::vector<const ucs2_char*> owner;
        for (const char16_t* t : c.owner) owner.push_back(t ? T(t) : nullptr);
        MML_Options o;
        MML_BuildOptions(o, c.select ? T(u"Pick") : nullptr, c.object, c.focused, owner.data(),
                         static_cast<unsigned>(owner.size()), c.no_sort);
        std::vector<std::string> items;
        for (unsigned i = 0; i < o.count; ++i) items.push_back(Item(o, i));
        EXPECT_EQ(items, c.items) << c.name;
        EXPECT_LE(o.count, o.capacity) << c.name;
        for (unsigned i = 0; i < o.count; ++i) {
            if (o.kinds[i].kind == MML_OPTION_OWN && o.kinds[i].index == MML_OWN_SORT)
                EXPECT_EQ(o.texts[i], TEXT_ID(MML_TEXT_SORT)) << c.name;
            if (o.kinds[i].kind == MML_OPTION_OWN && o.kinds[i].index == MML_OWN_VERBS)
                EXPECT_EQ(o.texts[i], nullptr) << c.name;
        }
        if (std::string(c.name) == "no place: the own items are not counted") {
            ASSERT_GE(o.capacity, 3u);
            EXPECT_EQ(o.kinds[1].kind, MML_OPTION_OWN) << "written behind the counted items";
            EXPECT_EQ(o.kinds[2].index, MML_OWN_SORT);
        }
        MML_FreeOptions(o);
    }
}

// ---- Size texts: two languages of the pack writer ----

constexpr std::uint8_t kEnglish = 35, kSecond = 16;

class TextsFixture {
public:
    TextsFixture() {
        std::vector<std::u16string> english = ppmgen::english_texts();
        std::vector<std::u16string> second = english;
        english[MML_TEXT_SIZE_KB] = u"%U kB";
        english[MML_TEXT_SIZE_MB] = u"%U MB";
        second[MML_TEXT_SIZE_KB] = u"%U KiB";
        second[MML_TEXT_SIZE_MB] = u"%U MiB";
        second[0x60A] = u",";
        texts_.use({{kEnglish, english}, {kSecond, second}});
        text_current_language = kEnglish;
    }
    ~TextsFixture() { text_current_language = kEnglish; }

private:
    ppmgen::LanguageTexts texts_;
};

TEST(MediaListSizeText, KilobytesBelowOneMegabyteMegabytesFromIt) {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    TextsFixture texts;
    const std::pair<std::uint32_t, std::u16string> cases[] = {
        {0, u" 0.0 kB"},          {1, u" 0.1 kB"},         {1023, u" 1.0 kB"},
        {0xFFFFF, u" 1024.0 kB"}, {0x100000, u" 1.1 MB"}, {10 * 0x100000 + 0x80000, u" 10.6 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        ucs2_char* t = MML_SizeText(bytes);
        EXPECT_EQ(U(t), text) << bytes;
        delete[] t;
    }
    // The second language's texts and decimal separator.
    text_current_language = kSecond;
    ucs2_char* t = MML_SizeText(0x100000);
    EXPECT_EQ(U(t), u" \u0661,\u0661 MiB") << "its digits too";
    delete[] t;
}

// ---- Lists on a running UI task ----

using pack_test::PackFile;
using ui_scenario::kApp;
using ui_scenario::kUi;

constexpr std::uint16_t kDriverObject = 0x24, kKeyboard = 0x1B, kSettings = 0x41, kOwnerObject = 0x7C;
constexpr SimWord kGroupDone = 1001, kMarker = 1003, kSignal = 1004;
// The driving task's own kernel timer: waiting on it lets the phone go
// idle, so that the gallery task (below the UI task's priority) runs.
constexpr os_timer_id kDriverTimer = 130;
unsigned g_ticks = 0;

std::mutex g_lock;
unsigned g_signals = 0;

struct Seen {
    OocWord type;
    MML_Result record;
    bool with_record;
};

// A fake options list: records the request it was sent, frees it at once.
struct FakeOptList {
    OocObject object;
    std::vector<std::string> items;
    std::u16string title;
    std::uint16_t flags = 0;
    std::uint8_t focus = 0, count = 0, verb_mode = 0;
    void* media_object = nullptr;
};
FakeOptList g_fake_optlist;
int g_optlists_made = 0;
void* g_optlist_owner = nullptr;
OocWord FakeOptListEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* f = reinterpret_cast<FakeOptList*>(o);
    if (id == MMOPT_REQUEST) {
        auto* r = ooc_as<MMOptListRequest>(a1);
        f->items.clear();
        for (unsigned i = 0; i < r->count; ++i) {
            const ucs2_char* t = r->items[i];
            if (!t) f->items.push_back("-");
            else if (text_is_id(t)) f->items.push_back("#" + std::to_string(*t));
            else {
                const std::u16string u = U(t);
                f->items.push_back(std::string(u.begin(), u.end()));
            }
        }
        f->title = text_is_id(r->title) ? u"#" + std::u16string(1, static_cast<char16_t>(*r->title)) : U(r->title);
        f->flags = r->flags, f->focus = r->focus, f->count = r->count, f->verb_mode = r->verb_mode;
        f->media_object = r->media_object;
        os_block_dealloc(r);
    } else if (id == MMOPT_TERMINATE) {
        ooc_send(g_optlist_owner, MMOPT_RESULT, MMOPT_ENDED, 0, 0);
    }
    return 0;
}
const OocEvent kFakeEvents[] = {{OOC_DEFAULT, FakeOptListEvent}, {0, nullptr}};
const OocClass kFakeOptListClass = {&kFakeOptListClass, &Object_Class, kFakeEvents, 1, sizeof(FakeOptList),
                                    "FakeOptList"};
void* MakeFakeOptList(void* owner) {
    ++g_optlists_made;
    g_optlist_owner = owner;
    g_fake_optlist.object.cls = &kFakeOptListClass;
    return &g_fake_optlist;
}

// The owner: starts lists, answers their option queries, records results.
class Owner : public C_Application {
public:
    Owner() : C_Application(kOwnerObject, true) {
        CM_ComMgr_SetReady(&m_Framework);
        PushEventTable(kTable);
    }
    OocWord OnQuery(DelegRPC& r) {
        ++queries;
        if (options.empty()) return 0;
        auto** array = static_cast<const ucs2_char**>(os_block_alloc(static_cast<std::uint32_t>(options.size() * sizeof(void*))));
        for (std::size_t i = 0; i < options.size(); ++i) array[i] = options[i];
        *ooc_as<const ucs2_char**>(r.arg2) = array;
        return options.size();
    }
    OocWord OnResult(DelegRPC& r) {
        Seen s{r.arg1, {}, r.arg2 != 0};
        if (auto* rec = ooc_as<MML_Result>(r.arg2)) {
            s.record = *rec;
            os_block_dealloc(rec);
        }
        {
            std::lock_guard<std::mutex> lock(g_lock);
            results.push_back(s);
        }
        if (r.arg1 == MML_RESULT_ENDED) list = nullptr;
        os_msg_send_no_wait(kApp, kSignal);
        return 0;
    }
    void HandleMessage(C_EntityRef&, std::uint8_t* m) override {
        if (m[1] != 1) return;
        std::function<void()>* f = nullptr;
        std::memcpy(&f, m + 8, sizeof f);
        (*f)();
        {
            std::lock_guard<std::mutex> lock(g_lock);
            ++g_signals;
        }
        os_msg_send_no_wait(kApp, kSignal);
    }
    std::vector<Seen> Results() {
        std::lock_guard<std::mutex> lock(g_lock);
        return results;
    }
    std::vector<const ucs2_char*> options;
    int queries = 0;
    void* list = nullptr;
    std::vector<Seen> results;
    static const C_EventTableEntry kTable[];
};
const C_EventTableEntry Owner::kTable[] = {C_EventBind(MML_OPTION_QUERY, &Owner::OnQuery),
                                           C_EventBind(MML_RESULT, &Owner::OnResult), C_EventEnd};

Owner* g_owner = nullptr;
void CreateOwner(std::uint16_t) { g_owner = new Owner; }

// ---- The driver's task ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_APP", 8, 0, 10};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};
bool g_group_done = false;
unsigned g_markers = 0;

void Pump(const std::function<bool()>& until) {
    while (!until()) {
        const SimWord w = os_msg_receive();
        if (w == kGroupDone) g_group_done = true;
        else if (w == kMarker) ++g_markers;
        else if (w == OS_TIMER_MSG_BASE + kDriverTimer) ++g_ticks;
        else if (w == kSignal) {
        } else CM_TaskLoop_Handle(kLoop, w);
    }
}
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

// Runs f in the UI task (in the owner's message handler) and waits for it.
void InUi(std::function<void()> f) {
    unsigned target;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        target = g_signals + 1;
    }
    std::function<void()>* p = &f;
    std::uint8_t* m = CM_KMFMes_Alloc(16);
    std::memset(m, 0, 16);
    m[1] = 1;
    std::memcpy(m + 8, &p, sizeof p);
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kOwnerObject), &g_driver, 0x31, m);
    Pump([&] {
        std::lock_guard<std::mutex> lock(g_lock);
        return g_signals >= target;
    });
}

template <class T>
T FromUi(const std::function<T()>& f) {
    T value{};
    InUi([&] { value = f(); });
    return value;
}

void Tick() {
    const unsigned target = g_ticks + 1;
    os_timer_start(kDriverTimer, 1);
    Pump([&] { return g_ticks >= target; });
}

// Waits for a condition read in the UI task, a tick of the phone's time at a
// time; the bound is a minute of the phone's time.
bool WaitFor(const std::function<bool()>& condition, int ticks = 12000) {
    for (int i = 0; i < ticks; ++i) {
        if (FromUi<bool>(condition)) return true;
        Tick();
    }
    return false;
}

const CM_StartEntry kUiStart[] = {
    {PANEL_SERVER_OBJECT, 0, PanelServer_create},
    {UI_SERVICE_SOFT_NOTIFICATIONS, 0, service_recorder::create},
    {UI_SERVICE_SOFT_INDICATIONS, 0, service_recorder::create},
    {UI_SERVICE_NOTES, 0, service_recorder::create},
    {UI_SERVICE_INDICATORS, 0, service_recorder::create},
    {NVD_STANDIN_OBJECT, 1, nvd_server_standin_start},
    {kOwnerObject, 1, CreateOwner},
    {0, 0, nullptr},
};
std::uint8_t g_objects[0x140];

void StartScenario() {
    pmm_init();
    fs_content_preload();
    zn_init();
    std::memset(g_objects, ZN_TASK_NONE, sizeof g_objects);
    for (std::uint16_t o : {17, 0x40, 0x6E, 0x6F, 0x70, 0x71, static_cast<int>(kOwnerObject),
                            static_cast<int>(NVD_STANDIN_OBJECT)})
        g_objects[o] = kUi;
    for (int o = 246; o < 0x140; ++o) g_objects[o] = kUi;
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

void EndScenario() {
    Settle();
    fs_stop();
    pmm_stop();
    kt::finish();
}

void RunScenario(void (*scenario)()) {
    PmmTestFolder folder;
    PackFile::UseRunDirectoryPack();
    text_cache_reset_for_test();
    kavo_lcd_detect();
    tasks::ui_task_start_table_use(kUiStart);
    g_group_done = false;
    g_markers = 0;
    g_signals = 0;
    g_owner = nullptr;
    g_ticks = 0;
    EXPECT_EQ(ui_scenario::run(scenario, 2, ui_scenario::group_start(),
                               [](kt::Tables& t) { t.timer(kDriverTimer, "DRIVER_TIMER", kApp); }),
              0);
    MML_Deleg::SetOptListCreateForTest(nullptr);
}

// ---- Files ----

fs_id MakeFile(fs_id folder, const std::u16string& name, std::uint32_t type, std::uint32_t size) {
    fs_entry e{};
    for (std::size_t i = 0; i < name.size() && i < FS_NAME_UNITS - 1; ++i) e.name[i] = name[i];
    e.type = type;
    std::vector<std::uint8_t> data(size, 0x5A);
    fs_id id = 0;
    EXPECT_EQ(fs_file_create(&id, folder, &e, size, size ? data.data() : nullptr), FS_OK);
    return id;
}
fs_id MakeFolder(fs_id parent, const std::u16string& name) {
    fs_entry e{};
    for (std::size_t i = 0; i < name.size() && i < FS_NAME_UNITS - 1; ++i) e.name[i] = name[i];
    e.type = FS_TYPE_FOLDER;
    fs_id id = 0;
    EXPECT_EQ(fs_folder_create(&id, parent, &e), FS_OK);
    return id;
}

// The fixed folders' language and the sort order as the lists store them
// (permanent memory keeps each record in a block of its own once written).
void StoreLanguage() {
    std::uint8_t language = text_current_language, order = 0;
    ASSERT_EQ(nvd_set_write(MML_NVD_LANGUAGE, 0, 1, 0xFFFF, &language), 0);
    ASSERT_EQ(nvd_set_write(MML_NVD_SORT_ORDER, 0, 1, 0xFFFF, &order), 0);
}

MML_Deleg* ListOf(void* framework) { return static_cast<MML_Deleg*>(C_UJXEntity::FromFramework(framework)); }

// Starts a list for the owner in the UI task; waits until its view shows the folder.
MML_Deleg* StartList(const MML_StartBlock& block, bool wait_shown = true) {
    MML_Deleg* list = nullptr;
    InUi([&] {
        void* fw = MML_Deleg_create(g_owner->Framework());
        ASSERT_NE(fw, nullptr);
        g_owner->list = fw;
        auto* s = static_cast<MML_StartBlock*>(os_block_alloc(sizeof(MML_StartBlock)));
        *s = block;
        list = ListOf(fw);
        ooc_send1(fw, DELEGATE_START, ooc_ptr(s));
    });
    if (wait_shown) {
        EXPECT_TRUE(WaitFor([&] {
            return list->View() && list->View()->Running() && !list->Read().running && !list->WaitNote();
        }));
    }
    return list;
}

std::vector<fs_id> Shown(MML_Deleg* list) {
    return FromUi<std::vector<fs_id>>([&] {
        std::vector<fs_id> out;
        if (!list->View()) return out;
        for (std::uint32_t i = 0; i < list->View()->Count(); ++i) out.push_back(list->View()->EntryAt(static_cast<int>(i)));
        return out;
    });
}

void CloseList(MML_Deleg* list) {
    InUi([&] { ooc_send0(list->Framework(), DELEGATE_CLOSE); });
    EXPECT_TRUE(WaitFor([] { return g_owner->list == nullptr; }));
}

MML_StartBlock Block(fs_id folder, std::uint32_t order);

// The first list of a run leaves the services' one-time blocks behind (the
// stored-order scenario shows that later lists leave none): a list opened
// and closed before the blocks are counted.
void FirstList(fs_id folder, std::uint8_t view_type = MML_VIEW_NAME_ICON_2, std::uint8_t flags = 0) {
    MML_StartBlock block = Block(folder, 0);
    block.view_type = view_type;
    block.flags = flags;
    MML_Deleg* list = StartList(block);
    CloseList(list);
    InUi([] {
        std::lock_guard<std::mutex> lock(g_lock);
        g_owner->results.clear();
    });
    Settle();
}

MML_StartBlock Block(fs_id folder, std::uint32_t order) {
    MML_StartBlock b{};
    b.folder = folder;
    b.sort_order = order;
    b.view_type = MML_VIEW_NAME_ICON_2;  // the icon (a media widget) beside the name
    return b;
}

std::vector<OocWord> Types() {
    std::vector<OocWord> out;
    for (const Seen& s : g_owner->Results()) out.push_back(s.type);
    return out;
}

// ---- Stored sort order, shown order, soft keys ----

void StoredOrderScenario() {
    StartScenario();
    const fs_id folder = MakeFolder(FS_GALLERY, u"Mixed");
    const fs_id alpha = MakeFile(folder, u"alpha", kImage, 10);
    const fs_id beta = MakeFile(folder, u"Beta", kImage, 3000);
    const fs_id gamma = MakeFile(folder, u"gamma", kSound, 500);
    const fs_id sub = MakeFolder(folder, u"sub");
    MakeFile(sub, u"inner", kImage, 5000);
    fs_entry hidden{};
    hidden.name[0] = 'h';
    hidden.type = kImage;
    hidden.hidden = 1;
    fs_id hidden_id = 0;
    ASSERT_EQ(fs_file_create(&hidden_id, folder, &hidden, 0, nullptr), FS_OK);
    // The stored order 3 (size, largest first) is read from the server:
    // the folder first whatever its size. (The records are written first:
    // permanent memory keeps them in blocks of its own.)
    std::uint8_t three = 3;
    ASSERT_EQ(nvd_set_write(MML_NVD_SORT_ORDER, 0, 1, 0xFFFF, &three), 0);
    // The folders were last named in no language (0xFF): the list stores
    // the current one.
    nvd_server_standin_reset();
    MML_Deleg* first = StartList(Block(folder, 0));
    CloseList(first);
    const auto named = nvd_server_standin_requests();
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[1][1], 0x07);
    EXPECT_EQ((std::vector<std::uint8_t>(named[1].begin() + 4, named[1].begin() + 12)),
              (std::vector<std::uint8_t>{0x00, 0xE1, 0x00, 0x00, 0, 0, 0, 1}));
    ASSERT_EQ(named[1].size(), 20u);
    EXPECT_EQ(named[1][16], text_current_language);
    InUi([] {
        std::lock_guard<std::mutex> lock(g_lock);
        g_owner->results.clear();
    });
    const std::uint32_t blocks = kt::live_blocks();
    nvd_server_standin_reset();
    EXPECT_TRUE(FromUi<bool>([] {
        C_UJXEntity* e = C_UJXEntity::ForResource(MML_NVD_RESOURCE);
        delete e;
        return e != nullptr;
    })) << "the data server";
    MML_Deleg* list = StartList(Block(folder, MML_SORT_STORED));
    EXPECT_EQ(Shown(list), (std::vector<fs_id>{sub, beta, gamma, alpha})) << "the hidden entry left out";
    EXPECT_EQ(FromUi<std::uint32_t>([&] { return list->SortOrder(); }), 3u);
    const auto requests = nvd_server_standin_requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0][1], 0x05);
    EXPECT_EQ((std::vector<std::uint8_t>(requests[0].begin() + 4, requests[0].begin() + 12)),
              (std::vector<std::uint8_t>{0x00, 0xE1, 0x00, 0x02, 0, 0, 0, 1}));
    EXPECT_EQ((std::vector<std::uint8_t>(requests[1].begin() + 4, requests[1].begin() + 8)),
              (std::vector<std::uint8_t>{0x00, 0xE1, 0x00, 0x00}));
    // The right-hand key: 0xAAB; the title the folder's name.
    EXPECT_EQ(FromUi<int>([&] { return list->View()->RightKey(); }), MML_TEXT_BACK);
    EXPECT_EQ(FromUi<int>([&] { return list->View()->FocusIndex(); }), 0);
    CloseList(list);

    EXPECT_EQ(Types(), (std::vector<OocWord>{MML_RESULT_ENDED}));

    // A stored value above 10 reads as 0 (by name); 10 is taken.
    for (const auto& [stored, expected] : {std::pair<std::uint8_t, std::uint32_t>{11, 0}, {10, 10}, {200, 0}}) {
        std::uint8_t v = stored;
        ASSERT_EQ(nvd_set_write(MML_NVD_SORT_ORDER, 0, 1, 0xFFFF, &v), 0);
        list = StartList(Block(folder, MML_SORT_STORED));
        EXPECT_EQ(FromUi<std::uint32_t>([&] { return list->SortOrder(); }), expected) << int(stored);
        EXPECT_EQ(Shown(list), (std::vector<fs_id>{sub, alpha, beta, gamma})) << int(stored);
        CloseList(list);

    }

    // A given order is not read; flag bit 5 gives 0xABA at the start
    // folder, hidden entries with bit 3; the focus entry given is focused.
    nvd_server_standin_reset();
    MML_StartBlock b = Block(folder, 2);
    b.flags = MML_FLAG_EXIT_KEY_AT_START | MML_FLAG_SHOW_HIDDEN;
    b.focus_entry = gamma;
    list = StartList(b);
    EXPECT_EQ(Shown(list), (std::vector<fs_id>{sub, hidden_id, alpha, gamma, beta}));
    EXPECT_EQ(FromUi<int>([&] { return list->View()->RightKey(); }), MML_TEXT_EXIT);
    EXPECT_EQ(FromUi<int>([&] { return list->View()->FocusIndex(); }), 3);
    const auto given = nvd_server_standin_requests();
    ASSERT_EQ(given.size(), 1u) << "only the language";
    EXPECT_EQ(given[0][7], 0x00);
    // The owner's requests.
    EXPECT_EQ(FromUi<OocWord>([&] { return ooc_send0(list->Framework(), MML_ENTRY_COUNT); }), 5u);
    EXPECT_EQ(FromUi<OocWord>([&] { return ooc_send1(list->Framework(), MML_ENTRY_AT, 4); }), beta);
    EXPECT_EQ(FromUi<OocWord>([&] { return ooc_send1(list->Framework(), MML_ENTRY_AT, 5); }), 0u);
    EXPECT_EQ(FromUi<OocWord>([&] { return ooc_send0(list->Framework(), MML_CURRENT_FOLDER); }), folder);
    // Into the sub-folder and back: the right key at a sub-folder with bit 0
    // returns to the parent... here without bits 0 and 1 it closes (back).
    InUi([&] { ooc_send(list->Framework(), MML_SHOW_FOLDER, sub, 0, 0); });
    EXPECT_TRUE(WaitFor([&] { return !list->Read().running && list->View()->Folder() == sub && !list->WaitNote(); }));
    EXPECT_EQ(Shown(list).size(), 1u);
    EXPECT_EQ(FromUi<int>([&] { return list->View()->RightKey(); }), MML_TEXT_BACK) << "not the start folder";
    CloseList(list);
    Settle();
    EXPECT_EQ(kt::live_blocks(), blocks);
    EndScenario();
}

TEST(MediaListOnUiTask, StoredSortOrderShownOrderAndKeys) { RunScenario(StoredOrderScenario); }

// ---- Empty folders, options and sort changes ----

void OptionsScenario() {
    StartScenario();
    MML_Deleg::SetOptListCreateForTest(MakeFakeOptList);
    const fs_id empty = MakeFolder(FS_GALLERY, u"Empty");
    const fs_id folder = MakeFolder(FS_GALLERY, u"Pics");
    StoreLanguage();
    const fs_id a = MakeFile(folder, u"a", kImage, 300);
    const fs_id b = MakeFile(folder, u"b", kImage, 100);
    const fs_id c = MakeFile(folder, u"c", kImage, 200);
    FirstList(empty);
    const std::uint32_t blocks = kt::live_blocks();

    // An empty folder: no focused entry; the left key 0xAD0 only when the
    // owner has options for it.
    for (bool with_options : {false, true}) {
        InUi([&] {
            g_owner->options.clear();
            if (with_options) g_owner->options = {T(u"New folder")};
        });
        MML_Deleg* list = StartList(Block(empty, 0));
        EXPECT_EQ(FromUi<int>([&] { return list->View()->LeftKey(); }), with_options ? MML_TEXT_OPTIONS : 0);
        EXPECT_EQ(FromUi<OocWord>([&] { return list->View()->Focused().entry; }), 0u);
        EXPECT_EQ(FromUi<OocWord>([&] { return ooc_send0(list->Framework(), MML_FOCUSED_OBJECT); }), 0u);
        CloseList(list);
    }

    // Options: the owner's "Send", the verbs' place, "Erase".
    InUi([&] { g_owner->options = {T(u"Send"), nullptr, T(u"Erase")}; });
    for (bool no_sort : {false, true}) {
        MML_StartBlock s = Block(folder, 0);
        s.flags = no_sort ? MML_FLAG_NO_SORT : 0;
        s.verb_mode = 3;
        MML_Deleg* list = StartList(s);
        EXPECT_EQ(Shown(list), (std::vector<fs_id>{a, b, c}));
        g_optlists_made = 0;
        InUi([&] { list->Command(DLG_RESULT_SELECTED); });
        ASSERT_EQ(g_optlists_made, 1);
        EXPECT_EQ(g_optlist_owner, list->Framework());
        void* object = FromUi<void*>([&] { return list->View()->FocusedObject(); });
        if (object) {
            EXPECT_EQ(g_fake_optlist.items, no_sort ? (std::vector<std::string>{"Send", "-", "Erase"})
                                                    : (std::vector<std::string>{"Send", "-", "#572", "Erase"}));
            EXPECT_EQ(g_fake_optlist.title, u"a");
            EXPECT_EQ(g_fake_optlist.media_object, object);
        } else {
            // No media object for the entry: the verbs' place is dropped.
            EXPECT_EQ(g_fake_optlist.items, (std::vector<std::string>{"Send", "Erase"}));
            EXPECT_EQ(g_fake_optlist.title, u"#" + std::u16string(1, char16_t(MML_TEXT_OPTIONS)));
        }
        EXPECT_EQ(g_fake_optlist.verb_mode, 3);
        EXPECT_EQ(g_fake_optlist.focus, 0);
        // The owner's "Erase" chosen: type 1 with the owner's index 2.
        const unsigned erase = static_cast<unsigned>(g_fake_optlist.items.size() - 1);
        InUi([&] {
            auto* r = static_cast<MMOptListResult*>(os_block_alloc(sizeof(MMOptListResult)));
            *r = MMOptListResult{static_cast<std::uint8_t>(erase), 0, {0, 0}, 0};
            ooc_send(list->Framework(), MMOPT_RESULT, MMOPT_OWNER_OPTION, ooc_ptr(r), 0);
        });
        const std::vector<Seen> seen = g_owner->Results();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().type, MML_RESULT_OWNER_OPTION);
        EXPECT_EQ(seen.back().record.value, 2u);
        EXPECT_EQ(seen.back().record.entry, a);
        // The options list ends.
        InUi([&] { ooc_send(list->Framework(), MMOPT_RESULT, MMOPT_ENDED, 0, 0); });
        EXPECT_EQ(FromUi<void*>([&] { return list->OptionsList(); }), nullptr);
        CloseList(list);
    }

    // "Sort" directly after the verbs; choosing it opens the sort dialog
    // with the current order's item; size from order 0 gives 3, then 2.
    InUi([&] { g_owner->options = {nullptr}; });
    MML_Deleg* list = StartList(Block(folder, 0));
    InUi([&] { list->Command(DLG_RESULT_SELECTED); });
    const bool has_object = FromUi<void*>([&] { return list->View()->FocusedObject(); }) != nullptr;
    if (has_object) {
        EXPECT_EQ(g_fake_optlist.items, (std::vector<std::string>{"-", "#572"}));
        const std::vector<std::pair<std::uint32_t, std::vector<fs_id>>> steps = {{3, {a, c, b}}, {2, {b, c, a}}};
        for (const auto& [order, shown] : steps) {
            InUi([&] {
                auto* r = static_cast<MMOptListResult*>(os_block_alloc(sizeof(MMOptListResult)));
                *r = MMOptListResult{1, 0, {0, 0}, 0};
                ooc_send(list->Framework(), MMOPT_RESULT, MMOPT_OWNER_OPTION, ooc_ptr(r), 0);
            });
            ASSERT_TRUE(WaitFor([&] { return list->SortDialog() && list->SortDialog()->m_State == IPCPNL_STATE_OPEN; }));
            EXPECT_EQ(FromUi<int>([&] { return list->SortDialog()->Model()->m_Selection; }),
                      order == 3 ? 0 : 3) << "the current order's item";
            nvd_server_standin_reset();
            InUi([&] {
                list->SortDialog()->Model()->m_Selection = 3;
                list->OnPanelNotification(list->SortDialog(), DLG_RESULT_SELECTED, 0, 0);
            });
            EXPECT_TRUE(WaitFor([&] { return !list->Read().running && !list->WaitNote() && !list->SortDialog(); }));
            EXPECT_EQ(FromUi<std::uint32_t>([&] { return list->SortOrder(); }), order);
            EXPECT_EQ(Shown(list), shown);
            // The new order is stored: key 00 E1 00 02, the value in byte 16.
            const auto writes = nvd_server_standin_requests();
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes.back()[1], 0x07);
            EXPECT_EQ((std::vector<std::uint8_t>(writes.back().begin() + 4, writes.back().begin() + 8)),
                      (std::vector<std::uint8_t>{0x00, 0xE1, 0x00, 0x02}));
            ASSERT_GE(writes.back().size(), 17u);
            EXPECT_EQ(writes.back()[16], order);
        }
        std::uint8_t stored = 0;
        EXPECT_EQ(nvd_set_read(MML_NVD_SORT_ORDER, 0, 1, 0xFFFF, &stored), 0);
        EXPECT_EQ(stored, 2);
    } else {
        EXPECT_EQ(g_fake_optlist.items, (std::vector<std::string>{})) << "nothing to offer";
    }
    InUi([&] { ooc_send(list->Framework(), MMOPT_RESULT, MMOPT_ENDED, 0, 0); });
    CloseList(list);
    Settle();
    EXPECT_EQ(kt::live_blocks(), blocks);
    EndScenario();
}

TEST(MediaListOnUiTask, EmptyFolderOptionsAndSortChanges) { RunScenario(OptionsScenario); }

// ---- A large folder: the UI task runs beside the sort; closing and
// cancelling during it ----

constexpr int kLarge = 200;

std::vector<fs_id> MakeLarge(fs_id folder) {
    std::vector<fs_id> ids;
    for (int i = 0; i < kLarge; ++i) {
        char16_t name[8];
        const int n = (i * 7919) % 1009;
        name[0] = u'f';
        name[1] = static_cast<char16_t>(u'0' + n / 1000);
        name[2] = static_cast<char16_t>(u'0' + n / 100 % 10);
        name[3] = static_cast<char16_t>(u'0' + n / 10 % 10);
        name[4] = static_cast<char16_t>(u'0' + n % 10);
        name[5] = 0;
        ids.push_back(MakeFile(folder, name, kImage, static_cast<std::uint32_t>(1 + (i * 31) % 97)));
    }
    return ids;
}

void LargeFolderScenario() {
    StartScenario();
    const fs_id folder = MakeFolder(FS_GALLERY, u"Large");
    StoreLanguage();
    MakeLarge(folder);
    FirstList(FS_GRAPHICS);
    const std::uint32_t blocks = kt::live_blocks();

    // Read and sorted in the gallery task while the UI task handles the
    // owner's messages: some are handled while the read still runs.
    MML_Deleg* list = StartList(Block(folder, 0), false);
    ASSERT_TRUE(WaitFor([&] { return list->Read().running; }, 400));
    int handled_during = 0;
    for (int i = 0; i < 50; ++i) handled_during += FromUi<bool>([&] { return list->Read().running; }) ? 1 : 0;
    EXPECT_GT(handled_during, 0) << "the UI task answered while the sort ran";
    ASSERT_TRUE(WaitFor([&] { return !list->Read().running && list->View() && list->View()->Count() == kLarge; }));
    const std::vector<fs_id> by_name = Shown(list);
    ASSERT_EQ(by_name.size(), static_cast<std::size_t>(kLarge));
    auto name_of = [](fs_id id) {
        void* block = nullptr;
        std::uint32_t size = 0;
        EXPECT_EQ(fs_record_read(id, FS_RECORD_ENTRY, &block, &size), FS_OK);
        fs_entry e{};
        std::memcpy(&e, block, sizeof e);
        fs_free(block);
        return std::u16string(reinterpret_cast<const char16_t*>(e.name));
    };
    for (std::size_t i = 1; i < by_name.size(); ++i) EXPECT_LE(name_of(by_name[i - 1]), name_of(by_name[i])) << i;

    // The wait note's key during a sort change: the previous order and its
    // entries come back.
    InUi([&] { g_owner->options = {nullptr}; });
    MML_Deleg::SetOptListCreateForTest(MakeFakeOptList);
    InUi([&] { list->Command(DLG_RESULT_SELECTED); });
    ASSERT_EQ(g_fake_optlist.items, (std::vector<std::string>{"-", "#572"})) << "the entry has a media object";
    InUi([&] {
        auto* r = static_cast<MMOptListResult*>(os_block_alloc(sizeof(MMOptListResult)));
        *r = MMOptListResult{1, 0, {0, 0}, 0};
        ooc_send(list->Framework(), MMOPT_RESULT, MMOPT_OWNER_OPTION, ooc_ptr(r), 0);
        ooc_send(list->Framework(), MMOPT_RESULT, MMOPT_ENDED, 0, 0);
    });
    ASSERT_TRUE(WaitFor([&] { return list->SortDialog() && list->SortDialog()->m_State == IPCPNL_STATE_OPEN; }));
    InUi([&] {
        list->SortDialog()->Model()->m_Selection = 3;
        list->OnPanelNotification(list->SortDialog(), DLG_RESULT_SELECTED, 0, 0);
    });
    ASSERT_TRUE(WaitFor([&] { return list->Read().running; }, 400));
    EXPECT_EQ(FromUi<std::uint8_t>([&] { return list->Read().state.load(); }), MML_READ_SORT_CHANGED);
    InUi([&] {
        ASSERT_NE(list->WaitNote(), nullptr);
        list->OnPanelNotification(list->WaitNote(), NOTE_RESULT_KEY, 0, 0);
    });
    ASSERT_TRUE(WaitFor([&] { return !list->Read().running && !list->WaitNote(); }));
    EXPECT_EQ(FromUi<std::uint32_t>([&] { return list->SortOrder(); }), 0u) << "the previous order";
    EXPECT_EQ(FromUi<std::uint32_t>([&] { return list->View()->SortOrderShown(); }), 0u);
    EXPECT_EQ(Shown(list), by_name) << "the previous entries";
    CloseList(list);

    // Closing during the read: the list closes after the read with close
    // reason 4 whatever reason it was asked with, and shows nothing.
    InUi([] { std::lock_guard<std::mutex> lock(g_lock); g_owner->results.clear(); });
    list = StartList(Block(folder, 0), false);
    ASSERT_TRUE(WaitFor([&] { return list->Read().running; }, 400));
    const int queries = FromUi<int>([] { return g_owner->queries; });
    InUi([&] { list->Command(DLG_RESULT_RIGHT); });  // back: reason 3 asked
    EXPECT_TRUE(WaitFor([] { return g_owner->list == nullptr; }));
    EXPECT_EQ(Types(), (std::vector<OocWord>{MML_RESULT_EXIT, MML_RESULT_ENDED}));
    // Shown entries would have asked the owner for the focused entry's options.
    EXPECT_EQ(FromUi<int>([] { return g_owner->queries; }), queries) << "the result was not shown";
    EXPECT_EQ(GalleryLib_Users(), 0u);
    Settle();
    EXPECT_EQ(kt::live_blocks(), blocks) << "every record freed";
    EndScenario();
}

TEST(MediaListOnUiTask, LargeFolderSortBesideTheUiTaskClosingAndCancelling) { RunScenario(LargeFolderScenario); }

// ---- Keys, focus moves, the preview, a folder that cannot be read ----

void Key(std::uint16_t key) {
    kbd_server_key_event(key, 1);
    kbd_server_key_event(key, 0);
    Settle();
}
constexpr std::uint16_t kKeyDown = 0xE008, kKeyLeftSoft = 0xE003;

std::uint32_t g_preview_asked_at = 0;

// A media object of the test's own that records the starts and stops it
// gets (UI task only); everything else is the base's.
struct PreviewCall {
    std::uint16_t event;
    OocWord a1;
};
std::vector<PreviewCall> g_preview_calls;
extern const OocClass RecordingMedia_Class;
OocWord RecordPreview(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    g_preview_calls.push_back({id, a1});
    return ooc_send_super(&RecordingMedia_Class, o, id, a1, a2, a3);
}
const OocEvent kRecordingEvents[] = {{MO_START, RecordPreview}, {MO_STOP, RecordPreview}, {0, nullptr}};
const OocClass RecordingMedia_Class = {&RecordingMedia_Class, &MediaObject_Class, kRecordingEvents, 2,
                                       sizeof(MediaObject), "Recording Media Object"};

// Gives the focused entry's media widget the recording object in place of
// the one it made (UI task).
void* AttachRecorder(MML_Deleg* list) {
    auto* panel = dynamic_cast<C_MML_FilePnl*>(list->View()->ItemData(list->View()->GetFocus()));
    if (!panel) return nullptr;
    C_IPCWidget icon = panel->GetChild(MML_ICON_WIDGET);
    if (!icon.IsCreated()) return nullptr;
    void* recorder = ooc_new(&RecordingMedia_Class, nullptr, 0, 0);
    if (recorder) ooc_send1(icon.m_CoreWidget, MEDIA_ATTACH, ooc_ptr(recorder));
    g_preview_calls.clear();
    return recorder;
}

void FocusAndPreviewScenario() {
    StartScenario();
    const fs_id folder = MakeFolder(FS_GALLERY, u"Walk");
    StoreLanguage();
    const fs_id a = MakeFile(folder, u"a", kImage, 30);
    const fs_id b = MakeFile(folder, u"b", kImage, 20);
    const fs_id sub = MakeFolder(folder, u"c-sub");
    const fs_id inner = MakeFile(sub, u"inner", kImage, 10);
    FirstList(FS_GRAPHICS);
    const std::uint32_t blocks = kt::live_blocks();
    InUi([] { g_owner->options.clear(); });

    // Down moves the focus through the list widget: the view's focus and
    // left key follow (no owner options: the select text).
    MML_StartBlock s = Block(folder, 0);
    s.select_text = TEXT_ID(MML_TEXT_SELECT);
    s.flags = MML_FLAG_BACK_TO_PARENT;
    s.preview_delay_ms = 100;
    MML_Deleg* list = StartList(s);
    EXPECT_EQ(Shown(list), (std::vector<fs_id>{sub, a, b}));
    Key(kKeyDown);
    EXPECT_TRUE(WaitFor([&] { return list->View()->FocusIndex() == 1; }));
    EXPECT_EQ(FromUi<int>([&] { return list->View()->LeftKey(); }), 1) << "the select text";

    // The preview timer (user byte 1, ticks of 5 ms) runs from the focus
    // change; its expiry starts the focused entry's media object.
    void* recorder = FromUi<void*>([&] { return AttachRecorder(list); });
    ASSERT_NE(recorder, nullptr);
    const std::uint32_t asked = os_hw_time_ms_get();
    InUi([&] { list->Command(MML_CMD_FOCUS); });
    EXPECT_TRUE(WaitFor([&] { return list->PlayingPreview() != nullptr; }));
    EXPECT_GE(os_hw_time_ms_get() - asked, 100u) << "not before the delay, in the phone's time";
    void* playing = FromUi<void*>([&] { return list->PlayingPreview(); });
    EXPECT_EQ(playing, recorder);
    EXPECT_EQ(playing, FromUi<void*>([&] { return list->View()->FocusedObject(); }));
    std::vector<Seen> seen = g_owner->Results();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().type, MML_RESULT_PREVIEW_STARTED);
    EXPECT_EQ(seen.back().record.entry, a);
    EXPECT_EQ(seen.back().record.index, 1u);
    // The left soft key selects: the preview stops first (MO_STOP with 1,
    // type 6), then type 0 for the entry.
    Key(kKeyLeftSoft);
    EXPECT_TRUE(WaitFor([&] { return list->PlayingPreview() == nullptr; }));
    bool started = false, stopped = false;
    for (const PreviewCall& c : FromUi<std::vector<PreviewCall>>([] { return g_preview_calls; })) {
        if (c.event == MO_START) started = true;
        if (c.event == MO_STOP) {
            stopped = true;
            EXPECT_EQ(c.a1, 1u);
        }
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(stopped);
    seen = g_owner->Results();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 2].type, MML_RESULT_PREVIEW_STOPPED);
    EXPECT_EQ(seen.back().type, MML_RESULT_SELECTED);
    EXPECT_EQ(seen.back().record.entry, a);

    // The owner moves the focus: the new index wraps round the entries, also
    // for counts beyond them; the next focus report is type 9.
    EXPECT_EQ(FromUi<OocWord>([&] { return ooc_send1(list->Framework(), MML_MOVE_FOCUS, 1); }), 2u);
    EXPECT_TRUE(WaitFor([&] {
        const auto r = g_owner->results;
        return !r.empty() && r.back().type == MML_RESULT_MOVED;
    }));
    EXPECT_EQ(FromUi<OocWord>([&] {
                  return ooc_send1(list->Framework(), MML_MOVE_FOCUS, static_cast<OocWord>(static_cast<std::uint16_t>(-5)));
              }),
              0u)
        << "2 - 5 wraps to 0";
    EXPECT_TRUE(WaitFor([&] { return list->View()->FocusIndex() == 0; }));
    // From 0 back by 5 of 3: 1 (adding the count once would give -2).
    EXPECT_EQ(FromUi<OocWord>([&] {
                  return ooc_send1(list->Framework(), MML_MOVE_FOCUS, static_cast<OocWord>(static_cast<std::uint16_t>(-5)));
              }),
              1u);
    EXPECT_TRUE(WaitFor([&] { return list->View()->FocusIndex() == 1; }));
    EXPECT_EQ(FromUi<OocWord>([&] { return ooc_send1(list->Framework(), MML_MOVE_FOCUS, 0); }), 0u) << "no move";
    EXPECT_EQ(FromUi<int>([&] { return list->View()->FocusIndex(); }), 1);
    InUi([&] { list->View()->MoveFocus(-1); });
    EXPECT_TRUE(WaitFor([&] { return list->View()->FocusIndex() == 0; }));

    // Into the sub-folder; with start flag bit 0 the right key returns to
    // the parent with the folder just left focused.
    InUi([&] { ooc_send(list->Framework(), MML_SHOW_FOLDER, sub, 0, 0); });
    EXPECT_TRUE(WaitFor([&] { return list->View()->Folder() == sub && !list->Read().running && !list->WaitNote(); }));
    EXPECT_EQ(Shown(list), (std::vector<fs_id>{inner}));
    InUi([&] {
        std::uint16_t event = DLG_EVENT_RIGHT;
        OocWord v1 = 0, v2 = 0;
        list->View()->OnNotification(&event, &v1, &v2);
        list->OnPanelNotification(list->View(), event, v1, v2);
    });
    EXPECT_TRUE(WaitFor([&] { return list->View()->Folder() == folder && !list->Read().running && !list->WaitNote(); }));
    EXPECT_EQ(FromUi<int>([&] { return list->View()->FocusIndex(); }), 0) << "the sub-folder, listed first";
    EXPECT_EQ(FromUi<fs_id>([&] { return list->View()->Focused().entry; }), sub);
    EXPECT_NE(g_owner->list, nullptr) << "still open";
    CloseList(list);
    // The widgets have gone; the recorder was never theirs.
    InUi([&] { ooc_send0(recorder, OOC_DELETE); });

    // A folder that cannot be listed: close reason 7.
    InUi([] {
        std::lock_guard<std::mutex> lock(g_lock);
        g_owner->results.clear();
    });
    list = StartList(Block(0x1FFFE, 0), false);
    EXPECT_TRUE(WaitFor([] { return g_owner->list == nullptr; }));
    EXPECT_EQ(Types(), (std::vector<OocWord>{MML_RESULT_VIEW_FAILED, MML_RESULT_ENDED}));
    Settle();
    EXPECT_EQ(kt::live_blocks(), blocks);
    EndScenario();
}

TEST(MediaListOnUiTask, FocusPreviewParentFolderAndUnreadableFolder) { RunScenario(FocusAndPreviewScenario); }

// ---- Name-and-size panels, preview mode, closing with the options open ----

void ViewsScenario() {
    StartScenario();
    const fs_id folder = MakeFolder(FS_GALLERY, u"Sizes");
    StoreLanguage();
    const fs_id sub = MakeFolder(folder, u"box");
    MakeFile(sub, u"in1", kImage, 1000);
    MakeFile(sub, u"in2", kImage, 1048);
    const fs_id file = MakeFile(folder, u"pic", kImage, 0x100000);
    FirstList(folder, MML_VIEW_NAME_SIZE, MML_FLAG_PREVIEW_MODE);
    const std::uint32_t blocks = kt::live_blocks();
    InUi([] { g_owner->options = {nullptr}; });
    MML_Deleg::SetOptListCreateForTest(MakeFakeOptList);

    // View type 0 in the block is type 3: name-and-size panels, a folder's
    // size its content's.
    MML_StartBlock s = Block(folder, 0);
    s.view_type = 0;
    s.flags = MML_FLAG_PREVIEW_MODE;
    MML_Deleg* list = StartList(s);
    EXPECT_EQ(Shown(list), (std::vector<fs_id>{sub, file}));
    EXPECT_EQ(FromUi<int>([&] { return list->View()->ViewType(); }), MML_VIEW_NAME_SIZE);
    struct Panel {
        fs_id id;
        bool name_size;
        std::uint32_t size;
    };
    EXPECT_TRUE(WaitFor([&] { return list->View()->ItemData(0) != nullptr && list->View()->ItemData(1) != nullptr; }));
    for (int i = 0; i < 2; ++i) {
        const Panel p = FromUi<Panel>([&] {
            auto* panel = dynamic_cast<C_MML_FilePnl*>(list->View()->ItemData(i));
            return Panel{panel ? panel->Id() : 0, dynamic_cast<C_MML_NameSizePnl*>(panel) != nullptr,
                         panel ? panel->Record().size : 0};
        });
        EXPECT_EQ(p.id, i == 0 ? sub : file);
        EXPECT_TRUE(p.name_size) << i;
    }
    // Preview mode: one preview panel for the phone, this list's; the
    // options list gets flag 0x400.
    EXPECT_TRUE(WaitFor([&] {
        return C_MML_PreviewPnl::s_Panel && C_MML_PreviewPnl::s_Owner == list &&
               C_MML_PreviewPnl::s_Panel->m_State == IPCPNL_STATE_OPEN;
    }));
    // Its blocking follows the indications while it is this list's: 0x0154
    // of resource 0x01 on, 0x0105 off; the panel server's 0x0E54 on when its
    // byte 9 is 0, off otherwise.
    struct Indication {
        std::uint8_t resource, id, byte9;
        bool blocking;
    } indications[] = {{0x01, 0x54, 0, true}, {0x01, 0x05, 0, false}, {0x0E, 0x54, 0, true},
                       {0x0E, 0x54, 1, false}, {0x02, 0x54, 0, false}};
    for (const Indication& ind : indications) {
        const bool blocking = FromUi<bool>([&] {
            std::uint8_t* m = CM_KMFMes_Alloc(12);
            std::memset(m, 0, 12);
            m[1] = ind.id;
            m[9] = ind.byte9;
            zn_resource_set(m - KMF_HEADER_SIZE, ind.resource);
            C_EntityRef sender;
            list->HandleMessage(sender, m);
            CM_KMFMes_Free(m);
            return C_MML_PreviewPnl::s_Panel->Blocking();
        });
        EXPECT_EQ(blocking, ind.blocking) << int(ind.resource) << " " << int(ind.id) << " " << int(ind.byte9);
    }
    InUi([&] { list->Command(DLG_RESULT_SELECTED); });
    EXPECT_EQ(g_fake_optlist.flags, 0x400);
    // Closing with the options list open ends the options list first.
    InUi([&] { ooc_send0(list->Framework(), DELEGATE_CLOSE); });
    EXPECT_TRUE(WaitFor([] { return g_owner->list == nullptr; }));
    EXPECT_EQ(C_MML_PreviewPnl::s_Panel, nullptr);
    EXPECT_EQ(C_MML_PreviewPnl::s_Owner, nullptr);
    EXPECT_EQ(Types(), (std::vector<OocWord>{MML_RESULT_ENDED}));
    Settle();
    EXPECT_EQ(kt::live_blocks(), blocks);
    EndScenario();
}

TEST(MediaListOnUiTask, NameAndSizePanelsPreviewModeAndClosingWithOptionsOpen) { RunScenario(ViewsScenario); }

// ---- The Gallery on the display ----

void GalleryPictureScenario() {
    StartScenario();
    StoreLanguage();
    MakeFile(FS_GALLERY, u"Beach", kImage, 3000);
    MakeFile(FS_GALLERY, u"cat", kImage, 100);
    MakeFile(FS_GALLERY, u"Dog", kSound, 1200);
    MakeFile(FS_GALLERY, u"eel", kImage, 0x180000);
    InUi([] { g_owner->options = {nullptr}; });
    MML_Deleg::SetOptListCreateForTest(MakeFakeOptList);
    MML_StartBlock s = Block(FS_GALLERY, 0);
    s.view_type = 0;  // name and size
    MML_Deleg* list = StartList(s);
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("mml_gallery", gdi_lcd_disp));
    // Down twice, then "Sort" by size from the options: the sort dialog
    // driven by its keys (size is its fourth item).
    Key(kKeyDown);
    Key(kKeyDown);
    EXPECT_TRUE(WaitFor([&] { return list->View()->FocusIndex() == 2; }));
    Key(kKeyLeftSoft);
    ASSERT_EQ(g_fake_optlist.items, (std::vector<std::string>{"-", "#572"}));
    InUi([&] {
        auto* r = static_cast<MMOptListResult*>(os_block_alloc(sizeof(MMOptListResult)));
        *r = MMOptListResult{1, 0, {0, 0}, 0};
        ooc_send(list->Framework(), MMOPT_RESULT, MMOPT_OWNER_OPTION, ooc_ptr(r), 0);
        ooc_send(list->Framework(), MMOPT_RESULT, MMOPT_ENDED, 0, 0);
    });
    ASSERT_TRUE(WaitFor([&] { return list->SortDialog() && list->SortDialog()->m_State == IPCPNL_STATE_OPEN; }));
    for (int i = 0; i < 3; ++i) Key(kKeyDown);
    Key(kKeyLeftSoft);
    EXPECT_TRUE(WaitFor([&] { return !list->SortDialog() && !list->Read().running && !list->WaitNote(); }));
    EXPECT_EQ(FromUi<std::uint32_t>([&] { return list->SortOrder(); }), 3u) << "size, largest first";
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("mml_gallery_by_size", gdi_lcd_disp));
    CloseList(list);
    EndScenario();
}

TEST(MediaListOnUiTask, TheGalleryOnTheDisplayAndSortedBySize) { RunScenario(GalleryPictureScenario); }

// ---- The Gallery with the real options list, by keys ----

constexpr std::uint16_t kKeyBack = 0xE004, kKeySend = 0xE005;

// The options list dialog, found among the UI task's dialogs.
opt_delegApplication* OptionsList() {
    for (std::uint16_t o = 246; o < 0x140; ++o) {
        void* d = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, o));
        if (!d) continue;
        const bool found = !CL_IsProxy(d) && ooc_class_of(d) == &opt_delegApplication_Class;
        ooc_send0(d, CL_RELEASE);
        if (found) return static_cast<opt_delegApplication*>(d);
    }
    return nullptr;
}

struct OptionsShown {
    std::vector<std::string> items;  // text ids as "#<hex>"
    int focus = -1;
    std::u16string title;
};

// Waits for the options list to be up and answers its texts and focus.
OptionsShown WaitForOptions() {
    OptionsShown out;
    EXPECT_TRUE(WaitFor([] {
        opt_delegApplication* l = OptionsList();
        return l && l->work && l->item_count > 0 && l->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }));
    Settle();
    InUi([&] {
        opt_delegApplication* l = OptionsList();
        if (!l || !l->work) return;
        out.focus = l->selected;
        out.title = U(l->work->title);
        for (unsigned i = 0; i < l->item_count; ++i) {
            const ucs2_char* t = l->work->items[i];
            if (text_is_id(t)) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "#%X", static_cast<unsigned>(t - TEXT_ID(0)));
                out.items.emplace_back(buf);
            } else {
                const std::u16string u = U(t);
                out.items.emplace_back(u.begin(), u.end());
            }
        }
    });
    return out;
}

bool NoOptions() {
    return WaitFor([] { return OptionsList() == nullptr && DialogFrame_LiveCount() == 0; });
}

void RealOptionsScenario() {
    StartScenario();
    StoreLanguage();
    const fs_id beach = MakeFile(FS_GALLERY, u"Beach", kImage, 3000);
    const fs_id cat = MakeFile(FS_GALLERY, u"cat", kImage, 100);
    const fs_id dog = MakeFile(FS_GALLERY, u"Dog", kSound, 1200);
    const fs_id eel = MakeFile(FS_GALLERY, u"eel", kImage, 0x180000);
    const fs_id fig = MakeFile(FS_GALLERY, u"fig", kImage, 50000);
    FirstList(FS_GALLERY, 0);
    const std::uint32_t blocks = kt::live_blocks();
    const unsigned long asserts = host::assert_report_count();
    // The owner's options with the place of the list's own items between
    // them; the real options list delegate and dialog.
    InUi([] { g_owner->options = {T(u"Send"), nullptr, T(u"Erase")}; });
    MML_Deleg::SetOptListCreateForTest(nullptr);
    MML_StartBlock s = Block(FS_GALLERY, 0);
    s.view_type = 0;  // name and size
    s.report_send = 1;
    MML_Deleg* list = StartList(s);
    // The Gallery's own folders first.
    const std::vector<fs_id> by_name = Shown(list);
    ASSERT_EQ(by_name.size(), 7u);
    const fs_id f1 = by_name[0], f2 = by_name[1];
    EXPECT_EQ(by_name, (std::vector<fs_id>{f1, f2, beach, cat, dog, eel, fig}));
    Key(kKeyDown);
    Key(kKeyDown);
    EXPECT_TRUE(WaitFor([&] { return list->View()->FocusIndex() == 2; }));

    // The left soft key: the owner's options before the place, there the
    // media object's verbs (the content is unsupported: no default verb,
    // "Details" of the media object base) and "Sort", the owner's options
    // after it; the owner's item 0 focused; the entry's name as the title.
    Key(kKeyLeftSoft);
    OptionsShown o = WaitForOptions();
    const std::vector<std::string> expected = {"Send", "#238", "#23C", "Erase"};
    EXPECT_EQ(o.items, expected);
    EXPECT_EQ(o.focus, 0) << "the owner's first option";
    EXPECT_EQ(o.title, u"Beach");
    EXPECT_TRUE(golden::MatchesGolden("mml_real_options", gdi_lcd_disp));

    // "Sort" by keys, then size in the sort dialog: the list sorted by size,
    // largest first.
    Key(kKeyDown);
    Key(kKeyDown);
    Key(kKeyLeftSoft);
    ASSERT_TRUE(WaitFor([&] { return list->SortDialog() && list->SortDialog()->m_State == IPCPNL_STATE_OPEN; }));
    EXPECT_TRUE(NoOptions()) << "the options list ended on the choice";
    // Back in the sort dialog: the options again, "Sort" focused; chosen
    // once more.
    Key(kKeyBack);
    o = WaitForOptions();
    EXPECT_FALSE(FromUi<bool>([&] { return list->SortDialog() != nullptr; }));
    EXPECT_EQ(o.items, expected);
    EXPECT_EQ(o.focus, 2) << "Sort";
    Key(kKeyLeftSoft);
    ASSERT_TRUE(WaitFor([&] { return list->SortDialog() && list->SortDialog()->m_State == IPCPNL_STATE_OPEN; }));
    EXPECT_TRUE(NoOptions());
    for (int i = 0; i < 3; ++i) Key(kKeyDown);
    Key(kKeyLeftSoft);
    EXPECT_TRUE(WaitFor([&] { return !list->SortDialog() && !list->Read().running && !list->WaitNote(); }));
    EXPECT_EQ(FromUi<std::uint32_t>([&] { return list->SortOrder(); }), 3u);
    EXPECT_EQ(Shown(list), (std::vector<fs_id>{f1, f2, eel, fig, beach, dog, cat}));
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("mml_real_options_by_size", gdi_lcd_disp));
    EXPECT_TRUE(g_owner->Results().empty()) << "the own items report nothing";

    // The options again; the owner's "Erase" chosen: type 1 with its index
    // in the owner's array.
    const fs_id focused = FromUi<fs_id>([&] { return list->View()->Focused().entry; });
    const int focus_index = FromUi<int>([&] { return list->View()->FocusIndex(); });
    Key(kKeyLeftSoft);
    o = WaitForOptions();
    EXPECT_EQ(o.items, expected);
    EXPECT_EQ(o.focus, 0);
    for (int i = 0; i < 3; ++i) Key(kKeyDown);
    Key(kKeyLeftSoft);
    EXPECT_TRUE(WaitFor([] { return !g_owner->Results().empty(); }));
    EXPECT_TRUE(NoOptions());
    std::vector<Seen> seen = g_owner->Results();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, MML_RESULT_OWNER_OPTION);
    ASSERT_TRUE(seen[0].with_record);
    EXPECT_EQ(seen[0].record.value, 2u) << "Erase, the owner's third slot";
    EXPECT_EQ(seen[0].record.entry, focused);
    EXPECT_EQ(seen[0].record.index, static_cast<std::uint32_t>(focus_index));

    // The owner asks for the options again: the last chosen item focused.
    InUi([&] { ooc_send0(list->Framework(), MML_REOPEN_OPTIONS); });
    o = WaitForOptions();
    EXPECT_EQ(o.items, expected);
    EXPECT_EQ(o.focus, 3) << "Erase";
    // Back from the options list: the list stays as it was, its soft keys
    // shown again; nothing reported.
    Key(kKeyBack);
    EXPECT_TRUE(NoOptions());
    Settle();
    EXPECT_NE(g_owner->list, nullptr);
    EXPECT_EQ(g_owner->Results().size(), 1u);
    EXPECT_TRUE(golden::MatchesGolden("mml_real_options_by_size", gdi_lcd_disp));

    // The send key with start byte 38 set: type 2 for the focused entry.
    Key(kKeySend);
    EXPECT_TRUE(WaitFor([] { return g_owner->Results().size() == 2; }));
    seen = g_owner->Results();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].type, MML_RESULT_SEND);
    EXPECT_EQ(seen[1].record.entry, focused);

    // Closed with the options list up: the options list goes first, then
    // the list ends.
    Key(kKeyLeftSoft);
    o = WaitForOptions();
    EXPECT_EQ(o.items, expected);
    InUi([] {
        std::lock_guard<std::mutex> lock(g_lock);
        g_owner->results.clear();
    });
    CloseList(list);
    EXPECT_TRUE(NoOptions());
    EXPECT_EQ(Types(), (std::vector<OocWord>{MML_RESULT_ENDED}));
    Settle();
    EXPECT_EQ(FromUi<unsigned>([] { return DialogFrame_LiveCount(); }), 0u);
    EXPECT_EQ(kt::live_blocks(), blocks) << "requests, results and the options freed";
    EXPECT_EQ(host::assert_report_count(), asserts) << "no assertion on the way";
    EndScenario();
}

TEST(MediaListOnUiTask, TheGalleryWithTheRealOptionsListByKeys) { RunScenario(RealOptionsScenario); }

}  // namespace
