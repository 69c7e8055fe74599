// The Java applications menu on a running UI task with the panel server: a
// recorder in the menu server's place sends the activations and keeps what
// the menu is told. Setting 22 at 0 hides the two download-link items once
// at start; each item starts its delegate with its start record and, while
// the delegate runs, further activations are refused; the explorer's end
// key closes the menu; the link delegate is waited for until it is deleted;
// the free-memory line follows the file services' sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "fs.h"
#include "java_deleg.h"
#include "java_explorer.h"
#include "java_info_deleg.h"
#include "java_link_deleg.h"
#include "java_manager_appl.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"
#include "user_setting.h"

namespace java_manager_appl_test {

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

constexpr int kMenu = 0;

java_manager_applApplication* J() { return java_manager_applApplication_get(); }

std::unique_ptr<PmmTestFolder> g_folder;

// A fresh folder for the permanent memory; the menu server and the manager
// routed to the running (UI) task.
void FreshFolderAndRoutes() {
    g_folder = std::make_unique<PmmTestFolder>();
    pmm_init();
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = here;
    routes[JAVA_MANAGER_APPL_OBJECT] = here;
    rec::UseRoutes();
}

// A fresh manager; `links` is user setting 22.
void Make(std::uint8_t links) {
    InUi([=] {
        if (!CM_ComMgr_Record(rec::Object(kMenu))) {
            FreshFolderAndRoutes();
            rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE);
        }
        ASSERT_EQ(user_setting_set(1), 0);
        ASSERT_EQ(user_setting_field_set(JAVA_MANAGER_LINKS_SETTING, 0, 0, links), 0);
        rec::Clear();
        java_manager_applApplication_Create(JAVA_MANAGER_APPL_OBJECT);
        ooc_send0(J(), CL_START);
    });
}

void Activate(std::uint16_t item, std::uint8_t type = JAVA_MENU_ACTIVATION) {
    InUi([=] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, JAVA_MANAGER_APPL_OBJECT,
                      {0, 0, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), type, 0, 0, 0});
    });
}

std::vector<Bytes> MenuMessages() {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kMenu)) out.push_back(m.payload);
    return out;
}

std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = J()->state; });
    return s;
}

// Whether an explorer can be made (one is made and ended again): without
// one an activation for it ends at once.
bool ExplorerAvailable() {
    bool made = false;
    InUi([&] {
        if (void* x = java_explorer_delegApplication_Create(0, Caller())) {
            made = true;
            ooc_send0(x, JAVA_DELEG_KILL);
        }
    });
    EXPECT_TRUE(SettleUntil([] { return !java_explorer_exists(); }));
    return made;
}

// The activation ended at once: nothing kept.
void EndedAtOnce() {
    EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
    InUi([] {
        EXPECT_EQ(J()->explorer, nullptr);
        EXPECT_EQ(J()->explorerStart, nullptr);
        EXPECT_EQ(J()->explorerExit, nullptr);
        EXPECT_EQ(J()->stack.depth, 0);
    });
}

// The explorer reports `value` (as its report would) and is ended.
void ExplorerEnds(std::uint8_t value) {
    InUi([=] {
        void* explorer = J()->explorer;
        std::uint8_t v = value;
        ooc_send1(J(), JAVA_EXPLORER_REPORT, ooc_ptr(&v));
        if (explorer) ooc_send0(explorer, JAVA_DELEG_KILL);
    });
    EXPECT_TRUE(SettleUntil([] { return !java_explorer_exists(); }));
}

// The info delegate, left with back on its panel, reports and ends itself.
void InfoLeft() {
    InUi([] {
        if (void* info = J()->infoDeleg) ooc_send(info, PANELAPP_NOTIFIED, JINFO_NTF_BACK, 0, 0);
    });
    EXPECT_TRUE(SettleUntil([] { return !java_info_exists(); }));
}

std::u16string Text(const ucs2_char* t) {
    std::u16string s;
    if (!t) return s;
    if (text_is_id(t)) t = text_get(t, 0);
    for (; t && *t && s.size() < 200; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// ---- Start ----

void SettingHidesTheLinkItemsOnce() {
    Make(0);
    EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
    const std::vector<Bytes> hidden = {{0, 5, 0, 3, 1, 0, 0, 0}, {0, 5, 0, 32, 1, 0, 0, 0}};
    EXPECT_EQ(MenuMessages(), hidden);
    // A second start changes nothing.
    InUi([] {
        rec::Clear();
        ooc_send0(J(), CL_START);
    });
    EXPECT_TRUE(MenuMessages().empty());

    Make(1);
    EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
    EXPECT_TRUE(MenuMessages().empty()) << "nothing is hidden";
}

// ---- The explorer ----

void ExplorerItems() {
    struct Case {
        const char* name;
        std::uint16_t item;
        std::uint8_t param;
        std::uint8_t exit;
        std::vector<Bytes> menu;
    };
    const Case cases[] = {
        {"applications, back", JAVA_MENU_ITEM_APPLICATIONS, JAVA_EXPLORER_APPLICATIONS, JAVA_EXPLORER_EXIT_BACK, {}},
        {"applications, end key", JAVA_MENU_ITEM_APPLICATIONS, JAVA_EXPLORER_APPLICATIONS, JAVA_EXPLORER_EXIT_END,
         {{0, 6}}},
        {"e-mail, back", JAVA_MENU_ITEM_EMAIL, JAVA_EXPLORER_EMAIL, JAVA_EXPLORER_EXIT_BACK, {}},
        {"e-mail, end key", JAVA_MENU_ITEM_EMAIL, JAVA_EXPLORER_EMAIL, JAVA_EXPLORER_EXIT_END, {{0, 6}}},
    };
    Make(1);
    const bool explorer = ExplorerAvailable();
    // The blocks in use after the first case (which loads what the
    // explorer shows once) stay so.
    unsigned blocks = 0;
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first && blocks == 0) blocks = LiveBlocks();
        first = false;
        Activate(c.item);
        if (!explorer) {
            EndedAtOnce();
            continue;
        }
        ASSERT_EQ(State(), JAVA_MANAGER_WAITING_EXPLORER);
        InUi([&] {
            ASSERT_NE(J()->explorer, nullptr);
            ASSERT_NE(J()->explorerStart, nullptr);
            EXPECT_EQ(*J()->explorerStart, c.param);
            EXPECT_EQ(J()->stack.depth, 1);
            EXPECT_EQ(J()->stack.ids[0], JAVA_MANAGER_CXT_APPLICATIONS);
        });
        // While it runs, activations are refused.
        void* first = nullptr;
        InUi([&] { first = J()->explorer; });
        Activate(JAVA_MENU_ITEM_APPLICATIONS);
        Activate(JAVA_MENU_ITEM_MEMORY);
        InUi([&] {
            EXPECT_EQ(J()->explorer, first);
            EXPECT_EQ(J()->infoDeleg, nullptr);
            rec::Clear();
        });
        ExplorerEnds(c.exit);
        EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
        EXPECT_EQ(MenuMessages(), c.menu);
        InUi([] {
            EXPECT_EQ(J()->explorerStart, nullptr);
            EXPECT_EQ(J()->explorerExit, nullptr);
            EXPECT_EQ(J()->stack.depth, 0);
        });
    }
    EXPECT_EQ(LiveBlocks(), blocks) << "the parameter blocks are freed";
}

// Items other than the five, other activation types and delegate reports
// in the wrong state change nothing.
void OtherActivationsAndStrayReports() {
    Make(1);
    Activate(JAVA_MENU_ITEM_APPLICATIONS, 1);
    Activate(JAVA_MENU_ITEM_MEMORY, 3);
    Activate(30);
    Activate(JAVA_MENU_ITEM_OPTIONS);
    EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
    InUi([] {
        EXPECT_EQ(J()->explorer, nullptr);
        EXPECT_EQ(J()->infoDeleg, nullptr);
        EXPECT_EQ(J()->linkDeleg, nullptr);
        std::uint8_t end = JAVA_EXPLORER_EXIT_END;
        ooc_send1(J(), JAVA_EXPLORER_REPORT, ooc_ptr(&end));
        ooc_send0(J(), JAVA_LINKS_REPORT);
        ooc_send0(J(), JAVA_LINKS_DELETED);
        ooc_send0(J(), JAVA_INFO_REPORT);
        // Messages 1 and 2 of the menu are only traced.
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, JAVA_MANAGER_APPL_OBJECT, {0, 1, 0, 31, 0, 1, 0, 0});
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, JAVA_MANAGER_APPL_OBJECT, {0, 2, 0, 31});
    });
    EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
    EXPECT_TRUE(MenuMessages().empty()) << "no stray end closes the menu";
    EXPECT_EQ(LinkDeleg_AliveForTest(), 0);
}

// When the explorer cannot be made (one exists already) the activation
// ends at once.
void ExplorerThatCannotBeMade() {
    Make(1);
    void* other = nullptr;
    InUi([&] { other = java_explorer_delegApplication_Create(0, Caller()); });
    const unsigned blocks = LiveBlocks();
    Activate(JAVA_MENU_ITEM_APPLICATIONS);
    EndedAtOnce();
    EXPECT_EQ(LiveBlocks(), blocks);
    InUi([&] {
        if (other) ooc_send0(other, JAVA_DELEG_KILL);
    });
    EXPECT_TRUE(SettleUntil([] { return !java_explorer_exists(); }));
}

// ---- The link delegate ----

// The delegate ended by itself (its kill): both reports reach the manager,
// and its list dialog is gone once its panel has closed.
void KillLinkDeleg(void* deleg) {
    InUi([deleg] {
        if (deleg) ooc_send0(deleg, LINK_DELEG_KILL);
    });
    EXPECT_TRUE(SettleUntil([] { return LinkDeleg_AliveForTest() == 0 && DialogFrame_LiveCount() == 0; }));
}

void LinkItems() {
    struct Case {
        const char* name;
        std::uint16_t item;
        std::uint16_t title;
        std::uint8_t mask;
    };
    const Case cases[] = {
        {"item 3", JAVA_MENU_ITEM_LINKS_SERVICES, JAVA_MANAGER_TEXT_LINKS_SERVICES, JAVA_MANAGER_LINKS_MASK_SERVICES},
        {"item 32", JAVA_MENU_ITEM_LINKS_OTHER, JAVA_MANAGER_TEXT_LINKS_OTHER, JAVA_MANAGER_LINKS_MASK_OTHER},
    };
    Make(1);
    // The link store's defaults and the text buffers are made at their first
    // use and kept: made here, they stay out of the block count.
    InUi([] {
        java_link_store_build_defaults();
        text_format(TEXT_ID(JAVA_MANAGER_TEXT_LINKS_OTHER), 0);
    });
    const unsigned blocks = LiveBlocks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Activate(c.item);
        EXPECT_EQ(State(), JAVA_MANAGER_WAITING_LINK_DELEG);
        void* deleg = nullptr;
        InUi([&] {
            deleg = J()->linkDeleg;
            ASSERT_NE(deleg, nullptr);
            ASSERT_NE(J()->linkStart, nullptr);
            EXPECT_EQ(J()->linkStart->title, TEXT_ID(c.title));
            EXPECT_EQ(J()->linkStart->category_mask, c.mask);
            EXPECT_EQ(J()->linkStart->start_flag, 0);
            EXPECT_EQ(J()->linkStart->options_mask, 0);
            EXPECT_EQ(LinkDeleg_ViewForTest(deleg).mask, c.mask);
            EXPECT_EQ(J()->linkFlag, c.item == JAVA_MENU_ITEM_LINKS_SERVICES ? 1 : 0);
        });
        // After its exit value the manager waits for its deletion, and
        // activations stay refused.
        InUi([] { ooc_send1(J(), JAVA_LINKS_REPORT, 1); });
        EXPECT_EQ(State(), JAVA_MANAGER_WAITING_SUICIDE);
        Activate(JAVA_MENU_ITEM_APPLICATIONS);
        EXPECT_EQ(State(), JAVA_MANAGER_WAITING_SUICIDE);
        InUi([] {
            EXPECT_EQ(J()->explorer, nullptr);
            ooc_send0(J(), JAVA_LINKS_DELETED);
        });
        EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
        InUi([] {
            EXPECT_EQ(J()->linkStart, nullptr);
            EXPECT_EQ(J()->stack.depth, 0);
        });
        KillLinkDeleg(deleg);  // the delegate's own end: already forgotten
        EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
    }
    // The delegate's own end sends both reports.
    Activate(JAVA_MENU_ITEM_LINKS_OTHER);
    void* deleg = nullptr;
    InUi([&] { deleg = J()->linkDeleg; });
    KillLinkDeleg(deleg);
    EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// ---- The free memory ----

// kB(a + b + c + d) - kB(c) - kB(d), never below 0.
TEST(JavaManagerAppl, FreeKilobytes) {
    struct Case {
        std::uint32_t a, b, c, d, kb;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {499, 0, 0, 0, 1},                // a non-zero size is at least 1 kB
        {1499, 0, 0, 0, 1},
        {1500, 0, 0, 0, 2},
        {2499, 0, 0, 0, 2},
        {0, 0, 1, 1, 0},                  // each 1-byte folder counts 1 kB: 1 - 2 is negative
        {0, 100000, 1, 1, 98},            // kB(100002) - 1 - 1
        {200000, 300000, 40000, 60000, 500},
        {0, 0, 1499, 1499, 1},            // 3 - (1 + 1)
        {0, 0, 1500, 1500, 0},            // 3 - (2 + 2) is negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        EXPECT_EQ(java_manager_appl_free_kb(c.a, c.b, c.c, c.d), c.kb);
    }
}

std::uint32_t Put(fs_id folder, const char16_t* name, std::uint32_t size) {
    fs_entry e{};
    for (unsigned i = 0; name[i] && i < 100; ++i) e.name[i] = name[i];
    e.type = 0x100001;
    e.size = size;
    void* data = size ? os_block_alloc(size) : nullptr;
    if (data) std::memset(data, 0x5A, size);
    fs_id id = 0;
    EXPECT_EQ(fs_file_create(&id, folder, &e, size, data), FS_OK);
    return id;
}

std::u16string Decimal(std::uint32_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

void MemoryItem() {
    Make(1);
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    InUi([&] {
        fs_id folder = 0;
        fs_entry f{};
        const char16_t name[] = u"suite";
        std::memcpy(f.name, name, sizeof name);
        f.type = 2;
        ASSERT_EQ(fs_folder_create(&folder, JAVA_MANAGER_FOLDER_APPLICATIONS, &f), FS_OK);
        Put(folder, u"a.jar", 12000);
        Put(JAVA_MANAGER_FOLDER_GAMES, u"g.jar", 2600);
        ASSERT_EQ(fs_drive_free_get(JAVA_MANAGER_FLASH_DRIVE, &a), FS_OK);
        ASSERT_EQ(fs_quota_left_get(JAVA_MANAGER_FOLDER_JAVA, &b), FS_OK);
        ASSERT_EQ(fs_tree_size_get(JAVA_MANAGER_FOLDER_APPLICATIONS, 1, &c), FS_OK);
        ASSERT_EQ(fs_tree_size_get(JAVA_MANAGER_FOLDER_GAMES, 1, &d), FS_OK);
        // The line's format is loaded from the language pack, and the
        // formatting buffers made, once.
        text_format(TEXT_ID(JAVA_MANAGER_TEXT_MEMORY_FREE), 0u);
        text_get(TEXT_ID(JAVA_MANAGER_TEXT_MEMORY_TITLE), 0);
    });
    EXPECT_EQ(c, 12000u);
    EXPECT_EQ(d, 2600u);
    const unsigned blocks = LiveBlocks();
    Activate(JAVA_MENU_ITEM_MEMORY);
    ASSERT_EQ(State(), JAVA_MANAGER_INFO_DELEG_ACTIVE);
    const std::u16string expected = u"Free memory: " + Decimal(java_manager_appl_free_kb(a, b, c, d)) + u" kB";
    InUi([&] {
        ASSERT_NE(J()->infoDeleg, nullptr);
        const JavaInfoStartParam* p = J()->infoStart;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->title, TEXT_ID(JAVA_MANAGER_TEXT_MEMORY_TITLE));
        EXPECT_EQ(p->texts[0], J()->text2);
        EXPECT_EQ(Text(p->texts[0]), expected);
        for (unsigned k = 1; k < JAVA_INFO_TEXTS; ++k) EXPECT_EQ(p->texts[k], nullptr);
        EXPECT_EQ(p->count, 1);
        EXPECT_EQ(J()->text1, nullptr);
        EXPECT_EQ(J()->stack.depth, 2);
        EXPECT_EQ(J()->stack.ids[0], JAVA_MANAGER_CXT_JAVA_SIM);
        EXPECT_EQ(J()->stack.ids[1], JAVA_MANAGER_CXT_SYSTEM_PROPS);
    });
    // Refused while it runs.
    Activate(JAVA_MENU_ITEM_LINKS_OTHER);
    EXPECT_EQ(LinkDeleg_AliveForTest(), 0);
    InfoLeft();
    EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
    InUi([] {
        EXPECT_EQ(J()->infoStart, nullptr);
        EXPECT_EQ(J()->text2, nullptr);
        EXPECT_EQ(J()->stack.depth, 0);
    });
    EXPECT_EQ(LiveBlocks(), blocks);
}

// ---- The phone's own menu ----

// The Java entry of the phone's menu on the menu server: with setting 22 at
// 0 its two link rows are hidden at the manager's start; the left soft key
// on a row reaches the manager as an activation of type 2 and starts the
// explorer.
void ThePhonesJavaMenu() {
    const bool explorer = ExplorerAvailable();
    InUi([] {
        FreshFolderAndRoutes();
        ASSERT_EQ(user_setting_set(1), 0);
        ASSERT_EQ(user_setting_field_set(JAVA_MANAGER_LINKS_SETTING, 0, 0, 0), 0);
        MenuServer_tree_use(nullptr, nullptr);
        MenuServer_create(MENU_SERVER_OBJECT);
        ASSERT_NE(MenuServer_object(), nullptr);
        ooc_send0(MenuServer_object(), CL_START);
        java_manager_applApplication_Create(JAVA_MANAGER_APPL_OBJECT);
        ooc_send0(J(), CL_START);
    });
    InUi([] { srvms_open_menu_request(0x0898, 0); });
    const auto shown = [](std::uint16_t id) {
        bool yes = false;
        InUi([&] { yes = MenuServer_open() && MenuServer_current() && menu_id(MenuServer_current()) == id; });
        return yes;
    };
    // The main menu opens at the Java entry; its left soft key enters it.
    ASSERT_TRUE(SettleUntil([&] { return shown(MENU_ROOT_MAIN); }));
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([&] { return shown(0x0898); }));
    InUi([] {
        EXPECT_EQ(menu_child_count(MenuServer_current()), 6u);
        EXPECT_EQ(menu_shown_count(MenuServer_current()), 4u) << "rows 3 and 32 are hidden";
        EXPECT_EQ(menu_child_id_at(MenuServer_current(), MenuServer_focused_index()), JAVA_MENU_ITEM_APPLICATIONS);
    });
    Key(0xE003);
    EXPECT_TRUE(SettleUntil([] { return J()->menuItem == JAVA_MENU_ITEM_APPLICATIONS; }));
    InUi([] { EXPECT_EQ(J()->activationType, JAVA_MENU_ACTIVATION); });
    if (!explorer) {
        EndedAtOnce();
        return;
    }
    EXPECT_EQ(State(), JAVA_MANAGER_WAITING_EXPLORER);
    ExplorerEnds(JAVA_EXPLORER_EXIT_END);
    EXPECT_EQ(State(), JAVA_MANAGER_WAITING_FOR_MENU);
}

TEST(JavaManagerAppl, SettingHidesTheLinkItemsOnce) { dialog_test::Run(SettingHidesTheLinkItemsOnce); }
TEST(JavaManagerAppl, ExplorerItems) { dialog_test::Run(ExplorerItems); }
TEST(JavaManagerAppl, OtherActivationsAndStrayReports) { dialog_test::Run(OtherActivationsAndStrayReports); }
TEST(JavaManagerAppl, ExplorerThatCannotBeMade) { dialog_test::Run(ExplorerThatCannotBeMade); }
TEST(JavaManagerAppl, LinkItems) { dialog_test::Run(LinkItems); }
TEST(JavaManagerAppl, MemoryItem) { dialog_test::Run(MemoryItem); }
TEST(JavaManagerAppl, ThePhonesJavaMenu) { dialog_test::Run(ThePhonesJavaMenu); }

}  // namespace

}  // namespace java_manager_appl_test
