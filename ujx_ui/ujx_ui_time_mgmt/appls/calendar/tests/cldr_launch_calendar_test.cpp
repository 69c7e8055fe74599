// The calendar launcher with the real calendar on a running UI task: the
// real calendar server (on its fake time server), a scripted time server
// on resource 0x19, the menu server's activation sent as the menu server
// sends it and what the launcher tells the menu server recorded by a
// stand-in of resource 0x18; the month view driven by its keys.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "StandinServer.h"
#include "blank_app.h"
#include "cldr_launch.h"
#include "cldr_month.h"
#include "cldr_sably.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "time_text.h"
#include "todo_sably.h"
#include "ui_scenario.h"

namespace cldr_launch_calendar_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kServerObject = 0x44, kServerTime = 0x7E, kTimeObject = 0x1D, kMenuObject = 0x3F;
constexpr std::uint8_t kTimeResource = 0x19, kMenuResource = 0x18;
constexpr std::uint16_t kKeyBack = 0xE004;

// ---- The scripted time server: 2003-05-17 10:00, set ----

StandinServer g_time;
void Answer(void* sender, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    standin_server_answer(&g_time, sender, m);
}
std::uint16_t TimeHandle(StandinServer*, void* sender, std::uint8_t* p, std::uint16_t key) {
    if (kmf_payload_available(p) < 2) return 0;
    switch (key) {
    case kTimeResource << 8 | 0x0A:
        Answer(sender, {p[0], 0x0B, 1, 2, 1, 12, 1, 3, 0x07, 0xD3, 5, 17, 10, 0, 0, 0, 4, 4, 1, 0});
        break;
    case kTimeResource << 8 | 0x0C: Answer(sender, {p[0], 0x0D, 1, 0}); break;
    case kTimeResource << 8 | 0x1F:
        Answer(sender, {p[0], 0x20, 1, 2, 5, 8, 2, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 2, 0, 2});
        break;
    default: break;
    }
    return 0;
}

// ---- The menu server's side ----

StandinServer g_menu;
std::vector<std::uint16_t> g_returns;
std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t key) {
    if (key == (kMenuResource << 8 | 0x04) && kmf_payload_available(p) >= 4)
        g_returns.push_back(static_cast<std::uint16_t>(p[2] << 8 | p[3]));
    return 0;
}
void Activate(std::uint16_t item, std::uint8_t selection) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        const std::uint8_t bytes[8] = {0, 0, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                                       selection, 0, 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
        CLProxy proxy{};
        CLProxy_Init(&proxy, &CLProxyMenu_Class, CLDR_LAUNCH_OBJECT, kMenuResource, 0, 0);
        ConnLayer_SendResponse(&proxy, &g_menu, m);
    });
}

// Read between the UI task's rounds, the UI task idle.
bool MonthShown() {
    monthviewApplication* m = monthview_current();
    return cldr_sably_current() && m && m->state == MONTHVIEW_ST_SHOWN && PanelOf(m);
}
std::uint32_t MonthText() {
    std::uint32_t t = 0;
    InUi([&] { t = monthview_current() ? monthview_current()->start.text_id : 0; });
    return t;
}
bool Idle() {
    return !cldr_sably_current() && cldr_launch_instance()->state == CLDR_LAUNCH_S_IDLE &&
           !DialogOfClass(&blank_delegApplication_Class);
}

void (*g_body)() = nullptr;
bool g_real_menu = false;

// The phone: with the recording menu stand-in, or with the real menu
// server and the phone's own menu tree.
void RunPhone(void (*body)(), bool real_menu = false) {
    g_body = body;
    g_real_menu = real_menu;
    PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kServerTime, ui_scenario::kUi},
                     {kTimeObject, ui_scenario::kUi},   {kMenuObject, ui_scenario::kUi},
                     {CLDR_LAUNCH_OBJECT, ui_scenario::kUi}, {CLDR_SABLY_START_ID, ui_scenario::kUi},
                     {TODO_OBJECT, ui_scenario::kUi}};
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        ASSERT_TRUE(pmm_started());
        InUi([] {
            g_returns.clear();
            standin_server_create(&g_time, kTimeObject, kTimeResource, TimeHandle);
            CM_ComMgr_SetReady(&g_time);
            if (!g_real_menu) {
                standin_server_create(&g_menu, kMenuObject, kMenuResource, MenuHandle);
                CM_ComMgr_SetReady(&g_menu);
            } else {
                MenuServer_tree_use(nullptr, nullptr);
                MenuServer_create(MENU_SERVER_OBJECT);
                ooc_send0(MenuServer_object(), CL_START);
            }
            ASSERT_NE(cldr_test::ServerStartOnFakeTime(kServerObject, kServerTime), nullptr);
            const std::uint8_t formats[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
            time_format_setting_write(formats);
            sably_cldr_launchApplication_create(CLDR_LAUNCH_OBJECT);
            ooc_send0(cldr_launch_instance(), CL_START);
        });
        if (!::testing::Test::HasFatalFailure()) g_body();
        InUi([] { cldr_test::ServerStop(); });
        pmm_stop();
    });
}

// Selection 15 (the shortcut): the calendar's month view gives text 2746
// for its command 168, and Back there (exit code 0) returns to no item; a
// plain selection gives 2731 and returns to the calendar item.
TEST(CldrLaunchCalendar, ShortcutGivesItsTextAndNoReturnItem) {
    RunPhone([] {
        struct Case {
            std::uint8_t selection;
            std::uint32_t text;
            std::vector<std::uint16_t> returns;
        };
        const Case cases[] = {{15, 2746, {}}, {3, 2731, {379}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.selection);
            g_returns.clear();
            Activate(379, c.selection);
            ASSERT_TRUE(SettleUntil(MonthShown));
            EXPECT_EQ(MonthText(), c.text);
            Key(kKeyBack);
            ASSERT_TRUE(SettleUntil(Idle));
            EXPECT_EQ(g_returns, c.returns);
        }
    });
}

// The main menu's Organiser entry on the real menu server: its calendar
// row, focused, shows the day of the month the launcher read ("17" on
// 2003-05-17) under its text; its selection starts the calendar.
TEST(CldrLaunchCalendar, OrganiserCalendarRowShowsTheDay) {
    RunPhone(
        [] {
            InUi([] { srvms_open_menu_request(MENU_ROOT_MAIN, 0); });
            ASSERT_TRUE(SettleUntil([] { return MenuServer_open() && MenuServer_current(); }));
            EXPECT_EQ(menu_id(MenuServer_current()), MENU_ROOT_MAIN);
            Key(0xE007);  // up from the first row: the last shown, the Organiser
            ASSERT_TRUE(SettleUntil([] { return MenuServer_focused_index() == 8; }));
            Key(0xE003);
            ASSERT_TRUE(SettleUntil([] {
                return MenuServer_current() && menu_id(MenuServer_current()) == 0x0899 &&
                       cldr_launch_instance()->state == CLDR_LAUNCH_S_IDLE &&
                       cldr_launch_instance()->class4_registered == 1;
            }));
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(cldr_launch_day_text())), u"17");
            Settle();
            EXPECT_TRUE(golden::MatchesGolden("launch_organiser_calendar", gdi_lcd_disp));
            Key(0xE003);  // the calendar row's Select
            ASSERT_TRUE(SettleUntil(MonthShown));
            EXPECT_EQ(MonthText(), 2731u);
            Key(kKeyBack);
            ASSERT_TRUE(SettleUntil(Idle));
        },
        true);
}

// On the real menu server: the calendar row left (the menu server's
// notification 6 of the row) releases class 4 and its focus (9) asks the
// date again; the calendar left with the exit key ends the menu function
// (request 0x06), and the menu server closes the menus.
TEST(CldrLaunchCalendar, RowLeftAndTheExitKeyAsTheMenuServerTakesThem) {
    RunPhone(
        [] {
            InUi([] { srvms_open_menu_request(MENU_ROOT_MAIN, 0); });
            ASSERT_TRUE(SettleUntil([] { return MenuServer_open() && MenuServer_current(); }));
            Key(0xE007);
            ASSERT_TRUE(SettleUntil([] { return MenuServer_focused_index() == 8; }));
            Key(0xE003);
            ASSERT_TRUE(SettleUntil([] {
                return MenuServer_current() && menu_id(MenuServer_current()) == 0x0899 &&
                       cldr_launch_instance()->state == CLDR_LAUNCH_S_IDLE &&
                       cldr_launch_instance()->class4_registered == 1;
            }));
            Key(0xE008);  // down: the to-do row
            ASSERT_TRUE(SettleUntil([] { return cldr_launch_instance()->state == CLDR_LAUNCH_S_UNREGISTERED; }))
                << "the calendar row left";
            Key(0xE007);  // up: the calendar row again
            ASSERT_TRUE(SettleUntil([] { return cldr_launch_instance()->state == CLDR_LAUNCH_S_IDLE; }))
                << "the calendar row focused";
            Key(0xE003);
            ASSERT_TRUE(SettleUntil(MonthShown));
            Key(0xE002);  // the exit key in the month view
            EXPECT_TRUE(SettleUntil([] {
                return !cldr_sably_current() && !DialogOfClass(&blank_delegApplication_Class) && !MenuServer_open();
            })) << "the menus closed";
            // Closing them left the calendar row: class 4 released.
            EXPECT_TRUE(SettleUntil([] { return cldr_launch_instance()->state == CLDR_LAUNCH_S_UNREGISTERED; }));
        },
        true);
}

}  // namespace
}  // namespace cldr_launch_calendar_test
