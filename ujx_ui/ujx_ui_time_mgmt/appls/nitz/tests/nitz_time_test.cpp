// The network time against the phone's time server: the time server in
// CORE_HI_TASK, started by the basic group, with RTC_TASK running the
// simulated clock; the application in the UI task with the real
// confirmation query, the menu server's side recorded by a stand-in of
// resource 0x18 and the network's time indication sent under resource 0x0A
// by a stand-in. "Ask first" chosen on the menu is written to the server,
// whose setting-changed indication the application follows; a network time
// given to the server then brings the question, and yes sets the clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SettingsItems.h"
#include "StandinServer.h"
#include "boot_test_support.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "confq_deleg.h"
#include "dialog_harness.h"
#include "kavo_rtc.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "nitz_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "text.h"
#include "time_msg.h"
#include "time_server.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace nitz_time_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kCoreHi = 17;
constexpr std::uint16_t kCoreHiCm = 14;
constexpr std::uint16_t kMenuObject = 0x3F, kNetObject = 0x7E;
constexpr std::uint8_t kMenuResource = 0x18, kNetResource = 0x0A, kTimeResource = 0x19;
constexpr std::uint16_t kKeyB = 0xE004;

// ---- The phone's time server ----

const std::uint16_t kBasicMembers[] = {TIME_SERVER_OBJECT};
const CM_GroupCm kBasicCms[] = {{kCoreHiCm, kBasicMembers, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 1, "BASIC"};

void TimeTasks(kt::Tables& t) {
    boot_test::builtin_task_rows(t, kCoreHi, "CORE_HI_TASK");
    t.task(RTC_TASK, "RTC_TASK", kavo_rtc_task, 100, 20, 0);
    t.timer(RTC_TIMER, "RTC_TIMER", RTC_TASK);
}

// ---- The stand-ins ----

StandinServer g_menu;
std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t*, std::uint16_t) { return 0; }

// The network's side: sends the network time indication under the
// network's resource (whose server the phone has elsewhere) and, as a
// client of the time server, reads the clock.
StandinServer g_net;
Bytes g_clock;  // the last 0x0B reply
std::uint16_t NetHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t key) {
    if (key == (kTimeResource << 8 | 0x0B)) g_clock.assign(p, p + kmf_payload_available(p));
    return 0;
}

nitzApplication* A() { return nitz_instance(); }

// The notes' text ids asked for so far (the note block read at once).
std::vector<std::uint16_t> g_notes;
std::size_t g_notes_read = 0;
void ReadNotes() {
    std::size_t n = 0;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        if (m.a2 == 0) continue;
        if (n++ < g_notes_read) continue;
        const auto* w = reinterpret_cast<const AttrWord*>(m.a2);
        g_notes.push_back(static_cast<std::uint16_t>(reinterpret_cast<const ucs2_char*>(w[2]) - TEXT_ID(0)));
    }
    g_notes_read = n;
}
bool NoteSeen(std::uint16_t text) {
    ReadNotes();
    for (std::uint16_t t : g_notes)
        if (t == text) return true;
    return false;
}

void Scenario() {
    ASSERT_TRUE(pmm_started());
    InUi([] {
        settings_items_clear_for_test();
        const std::uint8_t formats[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
        ASSERT_EQ(time_format_setting_write(formats), 0);
        ASSERT_EQ(time_source_write(TIME_SOURCE_NEVER_SET), 0);
        standin_server_create(&g_menu, kMenuObject, kMenuResource, MenuHandle);
        CM_ComMgr_SetReady(&g_menu);
        standin_server_create(&g_net, kNetObject, 0, NetHandle);
        CM_ComMgr_SetReady(&g_net);
        service_recorder::reset();
        nitzApplication_create(NITZ_OBJECT);
        ooc_send0(nitz_instance(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] { return A()->wait == NITZ_WAIT_IDLE; })) << "the server's settings reply";

    // "Ask first" chosen: written, confirmed, and followed from the
    // server's indication.
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        const std::uint8_t bytes[8] = {0, 0x00, NITZ_ITEM_ASK >> 8, NITZ_ITEM_ASK & 0xFF, 3, 0, 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
        CLProxy proxy{};
        CLProxy_Init(&proxy, &CLProxyMenu_Class, NITZ_OBJECT, kMenuResource, 0, 0);
        ConnLayer_SendResponse(&proxy, &g_menu, m);
    });
    ASSERT_TRUE(SettleUntil([] { return A()->wait == NITZ_WAIT_IDLE && A()->choice == NITZ_ITEM_ASK; }));
    ASSERT_TRUE(SettleUntil([] { return NoteSeen(NITZ_TXT_SET_ASK); }));

    // The network's time: 2003-05-17 12:00:00, zone 0.
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(13);
        const std::uint8_t bytes[13] = {0, 0x27, 0, 0, 0, 0, 3, 5, 17, 12, 0, 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
        CM_ComMgr_SendIndWithResource(&g_net, kNetResource, m);
    });
    ASSERT_TRUE(SettleUntil([] {
        auto* q = confq_deleg_top();
        return A()->wait == NITZ_WAIT_ASKING && q && PanelOf(q) &&
               (q->g.panel_state == SM_PANEL_OPEN_RELEASABLE || q->g.panel_state == SM_PANEL_OPEN_REPLACEABLE);
    })) << "the question";
    Key(kKeyB);  // yes
    ASSERT_TRUE(SettleUntil([] { return A()->wait == NITZ_WAIT_IDLE && confq_deleg_live() == 0; }));
    ASSERT_TRUE(SettleUntil([] { return NoteSeen(NITZ_TXT_TIME_SET); })) << "the set's note";
    EXPECT_FALSE(NoteSeen(NITZ_TXT_SET_OFF)) << "no error note";
    EXPECT_EQ(time_server_written_clock_state(), TIME_CLOCK_NETWORK);
    std::uint8_t source = 0;
    InUi([&source] { EXPECT_EQ(time_source_read(&source), 0); });
    EXPECT_EQ(source, 3);

    // The clock reads the network's time (within the minute the question
    // took on the phone's clock).
    InUi([] {
        g_clock.clear();
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t bytes[4] = {0, 0x0A, 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
        CM_ComMgr_SendToResource(kTimeResource, &g_net, m);
    });
    ASSERT_TRUE(SettleUntil([] { return !g_clock.empty(); }));
    ASSERT_GE(g_clock.size(), 16u);
    EXPECT_EQ(g_clock[2], 1);
    EXPECT_EQ(g_clock[8] << 8 | g_clock[9], 2003);
    EXPECT_EQ(g_clock[10], 5);
    EXPECT_EQ(g_clock[11], 17);
    EXPECT_EQ(g_clock[12], 12);
    EXPECT_LE(g_clock[13], 1);
    pmm_stop();
}

TEST(NitzTimeServer, AskFirstNetworkTimeQuestionYesSetsTheClock) {
    boot_test::standins_reset();
    kavo_rtc_seconds_set(0);
    PhoneExtras extras;
    extras.routes = {{TIME_SERVER_OBJECT, kCoreHi},
                     {kCoreHiCm, kCoreHi},
                     {kMenuObject, ui_scenario::kUi},
                     {kNetObject, ui_scenario::kUi},
                     {NITZ_OBJECT, ui_scenario::kUi}};
    extras.groups.push_back({1, &kBasic});
    extras.resume.push_back(kCoreHi);
    extras.resume.push_back(RTC_TASK);
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    dialog_test::Run(Scenario, TimeTasks);
}

}  // namespace
}  // namespace nitz_time_test
