// The phone's messages menu on the running UI task: the idle screen's
// select key opens the main menu and enters Messages, whose first page is
// drawn as the golden picture shows and whose shown rows follow each other
// in order; each row the messages application stands
// behind tells the application (a recorder at object 0xDF) its id and the
// kind of the event from the item's slot: 2 for "Select", 3 for the "Back"
// of an options menu's row. The options menus are opened by the
// application at a row, and their rows are hidden and shown by it. The
// message settings' rows of other owners report to theirs (recorders at
// 0xDE, the cell info display, and 0xE1, the voice message application,
// which also hears the message settings opened).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "menu_app_task.h"
#include "ui_scenario.h"
#include "SettingsChanged.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "editor_app.h"
#include "fw_test_support.h"
#include "gdi.h"
#include "golden.h"
#include "host/fatal.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "menu_server.h"
#include "pack_file.h"
#include "panel_app.h"
#include "panel_server.h"
#include "srvms_msgmenu.h"
#include "ui_services.h"
#include "zn.h"

namespace {

using namespace menu_app;

constexpr os_task_id kUi = 28;
constexpr std::uint16_t kClient = 0x24, kMessagesApp = MSGMENU_APP, kSettingsApp = 0xE0,
                        kCellInfoApp = MSGMENU_CELL_INFO_APP, kVoiceMailboxApp = MSGMENU_VOICE_MAILBOX_APP,
                        kMmsApp = MSGMENU_MMS_APP, kCbApp = MSGMENU_CB_APP;
constexpr std::uint16_t kKeyboard = 0x1B, kSettings = 0x41;
constexpr std::uint16_t kSelectKey = 0xE003, kRightSoftKey = 0xE004, kDown = 0xE008;

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[10];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_APP", 10, 0, 10};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

void Until(const std::function<bool()>& done, const char* what) { UntilWith(kLoop, done, what); }
void OnLogged() { Wake(); }

fwt::TestObj g_objs[7];
std::vector<fwt::Seen> g_seen;

void Request(const Bytes& bytes) { RequestFrom(&g_objs[0], bytes); }
std::uint16_t Highlighted() { return HighlightedBy(&g_objs[0], kClient, kLoop); }
void Settle() {
    for (int round = 0; round < 4; ++round) UiRound(kLoop);
}
void PressUntil(std::uint16_t key, std::uint16_t highlighted) {
    Press(key);
    Until([&] { return Highlighted() == highlighted; }, "the highlight");
    Settle();
}

std::uint8_t g_objects[0x140];

void Start() {
    zn_init();
    std::memset(g_objects, ZN_TASK_NONE, sizeof g_objects);
    for (std::uint16_t o : {17, 0x40, 0x3F, 0x6E, 0x6F, 0x70, 0x71, 0x72}) g_objects[o] = kUi;
    for (std::uint16_t o :
         {10, 0x24, 0x86, 0x8F, 0x7F, 0x77, 0x1B, 0x41, 0x1C, 0x30, 0x4A, 0x2B, 0xDF, 0xE0, 0xDE, 0xE1, 0xDA, 0xDB})
        g_objects[o] = kApp;
    zn_object_table_use(g_objects, sizeof g_objects);
    MenuServer_log_hook_set(OnLogged);
    ui_scenario::use_group("TEST_IDLE",
                           {PANEL_SERVER_OBJECT, EDITOR_APP_OBJECT, MENU_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS,
                            UI_SERVICE_SOFT_INDICATIONS, UI_SERVICE_NOTES, UI_SERVICE_INDICATORS},
                           kGroupDone);
    CM_TaskLoop_Init(kLoop);
    const std::uint16_t objects[] = {kClient, kMessagesApp, kSettingsApp, kCellInfoApp, kVoiceMailboxApp, kMmsApp,
                                     kCbApp};
    for (unsigned k = 0; k < 7; ++k) {
        fwt::TestObj* o = fwt::make_obj(&g_objs[k], objects[k], 0, &g_seen);
        o->hook = Keep;
        CM_ComMgr_SetReady(o);
    }
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    srvtone_tunecontrol_create(SRVTONE_OBJECT);
    ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
    Until([] { return g_group_done; }, "the group");
    Until([] { return Count("idle") > 0; }, "the idle panel");
    Until([] { return EditorApp_panel_state() == 1 && static_cast<PanelApp*>(EditorApp_object())->handle != 0; },
          "the idle editor's panel");
    kbd_server_power_state_indicate(0);
}

void RunScenario(void (*scenario)()) {
    MenuServer_tree_use(nullptr, nullptr);
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();
    EXPECT_EQ(ui_scenario::run(scenario, 1, ui_scenario::group_start()), 0);
}

// An owner's menu reports: {element, byte 4}.
std::vector<std::pair<int, int>> Reports(std::uint16_t owner = kMessagesApp) {
    std::vector<std::pair<int, int>> out;
    for (const Bytes& b : To(owner))
        if (b.size() == 8 && b[1] == 0x00) out.emplace_back(b[2] << 8 | b[3], b[4]);
    return out;
}
// An owner's item events: {element, byte 5}.
std::vector<std::pair<int, int>> Events(std::uint16_t owner) {
    std::vector<std::pair<int, int>> out;
    for (const Bytes& b : To(owner))
        if (b.size() == 8 && b[1] == 0x02) out.emplace_back(b[2] << 8 | b[3], b[5]);
    return out;
}

Bytes ItemRequest(std::uint8_t id, std::uint16_t item, std::uint8_t b4 = 0) {
    return Bytes{0, id, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), b4, 0, 0, 0};
}
// Request 0x04 (open the menu at an item), as the application sends it.
void OpenAt(std::uint16_t item) {
    Request(Bytes{0, 0x04, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item)});
    Until([&] { return Highlighted() == item; }, "the menu opened at the item");
    Settle();
}

// Messages' rows as the main menu's select key shows them.
constexpr std::uint16_t kMessagesRows[] = {36, 37, 39, 234, 235, 1152, 38, 1393, 1194, MSGMENU_MMS, 0x00E5, MSGMENU_CB};

void MessagesMenuScenario() {
    Start();
    const unsigned long asserts = host::assert_report_count();

    // Select on the idle screen: the main menu at Messages; select again
    // enters it at its first row.
    {
        const std::size_t filled = Count("filled " + std::to_string(MENU_ROOT_MAIN));
        Press(kSelectKey);
        Until([&] { return Count("filled " + std::to_string(MENU_ROOT_MAIN)) > filled; }, "the main menu");
    }
    Until([] { return Highlighted() == 0x0890; }, "Messages highlighted");
    Settle();
    {
        const std::size_t filled = Count("filled 2192");
        Press(kSelectKey);
        Until([&] { return Count("filled 2192") > filled; }, "the messages menu");
    }
    Until([] { return Highlighted() == kMessagesRows[0]; }, "the first row");
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("messages_menu", gdi_lcd_disp));
    EXPECT_TRUE(Reports().empty());

    // Down walks the rows in order; the hidden rows are not among them and
    // the last row wraps to the first.
    for (std::size_t k = 1; k <= std::size(kMessagesRows); ++k)
        PressUntil(kDown, kMessagesRows[k % std::size(kMessagesRows)]);

    // Each row the application stands behind, highlighted by the
    // application's open-at request: "Select" reports the row with kind 2;
    // an options row's right soft key ("Back") reports it with kind 3.
    struct Case {
        std::uint16_t item;
        bool back;  // an options menu's row
        std::uint16_t owner = kMessagesApp;
    };
    const Case cases[] = {
        {36, false},   {37, false},   {39, false},   {234, false},  {235, false},  {1152, false},
        {38, false},   {1393, false}, {1194, false}, {92, false},   {1790, false}, {1789, false},
        {1934, false}, {1935, false}, {1932, false}, {1933, false},
        {MSGMENU_CELL_INFO_ON, false, kCellInfoApp}, {MSGMENU_CELL_INFO_OFF, false, kCellInfoApp},
        {MSGMENU_VOICE_MAILBOX, false, kVoiceMailboxApp},
        {1876, false, kMmsApp}, {1877, false, kMmsApp}, {1888, false, kMmsApp}, {1893, false, kMmsApp},
        {1892, false, kMmsApp}, {1886, false, kMmsApp},
        {689, false, kCbApp}, {690, false, kCbApp}, {691, false, kCbApp}, {694, false, kCbApp},
        {695, false, kCbApp}, {696, false, kCbApp}, {697, false, kCbApp}, {698, false, kCbApp},
        {700, false, kCbApp}, {701, false, kCbApp},   {995, true},   {1033, true},
        {1035, true},  {1034, true},  {1037, true},  {1058, true},  {1920, true},  {1921, true},
        {1036, true},  {1038, true},  {1039, true},  {1040, true},  {1043, true},  {1060, true},
        {1915, true},  {1916, true},  {1917, true},  {1918, true},  {1919, true},  {996, true},
        {1044, true},  {1079, true},  {1922, true},  {1923, true},  {1047, true},  {1055, true},
        {1926, true},  {1927, true},  {1924, true},  {1925, true},  {1046, true},  {1048, true},
        {1050, true},  {1051, true},  {1054, true},  {1057, true},  {480, true},   {481, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item);
        OpenAt(c.item);
        GotClear();
        Press(kSelectKey);
        Until([&] { return !Reports(c.owner).empty(); }, "the report");
        EXPECT_EQ(Reports(c.owner).front(), (std::pair<int, int>{c.item, MSGMENU_SLOT_CHOSEN}));
        for (std::uint16_t other : {kMessagesApp, kCellInfoApp, kVoiceMailboxApp, kMmsApp, kCbApp})
            if (other != c.owner) EXPECT_TRUE(Reports(other).empty()) << "owner " << other;
        if (!c.back) continue;
        OpenAt(c.item);
        GotClear();
        Press(kRightSoftKey);
        Until([&] { return !Reports().empty(); }, "the back report");
        EXPECT_EQ(Reports().front(), (std::pair<int, int>{c.item, MSGMENU_SLOT_BACK}));
    }

    // The voice message application hears the message settings opened,
    // at whichever row (so that it writes the current mailbox number into
    // its row); the other menus' openings it does not hear.
    for (std::uint16_t at : {std::uint16_t{92}, MSGMENU_VOICE_MAILBOX, MSGMENU_CELL_INFO}) {
        SCOPED_TRACE(testing::Message() << "opened at " << at);
        OpenAt(36);
        GotClear();
        OpenAt(at);
        EXPECT_EQ(Events(kVoiceMailboxApp), (std::vector<std::pair<int, int>>{{at, 2}}));
        EXPECT_TRUE(Reports(kVoiceMailboxApp).empty());
        // The cell info display's setting, shown, asks for its value: the
        // row, its value's slot 1 and the shown flag; no one else is asked.
        Until([] { return !To(kCellInfoApp).empty(); }, "the question");
        EXPECT_EQ(To(kCellInfoApp), (std::vector<Bytes>{{0, 0x01, 0x03, 0x02, 1, 1, 0, 0}}));
        for (std::uint16_t other : {kMessagesApp, kSettingsApp, kVoiceMailboxApp})
            for (const Bytes& b : To(other)) EXPECT_NE(b[1], 0x01) << "owner " << other;
    }
    GotClear();
    OpenAt(36);
    OpenAt(MSGMENU_CELL_INFO_ON);
    EXPECT_TRUE(Events(kVoiceMailboxApp).empty());

    // The application hides a row of a message's options: the walk from
    // the row it opened at skips it; shown again, it is back.
    OpenAt(995);
    Request(ItemRequest(0x05, 1033, 1));
    Settle();
    PressUntil(kDown, 1035);
    Request(ItemRequest(0x05, 1033, 0));
    OpenAt(995);
    PressUntil(kDown, 1033);

    // The cell broadcast menu's read row, hidden until the application
    // shows it (a page stored): the walk from the service row goes to the
    // languages; shown, the walk meets it and its "Select" reports to the
    // cell broadcast application.
    OpenAt(MSGMENU_CB_SERVICE);
    PressUntil(kDown, 694);
    Request(ItemRequest(0x05, MSGMENU_CB_READ, 0));
    Settle();
    OpenAt(MSGMENU_CB_SERVICE);
    PressUntil(kDown, MSGMENU_CB_READ);
    GotClear();
    Press(kSelectKey);
    Until([] { return !Reports(kCbApp).empty(); }, "the read row's report");
    EXPECT_EQ(Reports(kCbApp).front(), (std::pair<int, int>{MSGMENU_CB_READ, MSGMENU_SLOT_CHOSEN}));

    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}

TEST(MessagesMenuOnTheUiTask, RowsFromTheMainMenuReportToTheMessagesApplication) { RunScenario(MessagesMenuScenario); }

}  // namespace
